/*
 * Finds the grid interval that holds a value and interpolates tables in one or two dimensions by
 * steps, straight lines, parabolas, cubic splines or a single polynomial. The one-dimensional
 * table functions check the sizes, find each target's interval, starting from that of the target
 * before, and evaluate one formula there. Splines take two stages: a SplineDerivs function fills
 * the second derivatives at the nodes, then splint combines them with the node values. The
 * two-dimensional functions reduce to linear interpolation along a row or a column, or weigh the
 * four corners of a cell. Functions with a message argument return false and fill it on failure;
 * nothing is kept between calls.
 */
#include "numeric/interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using Vector = std::vector<double>;
using Matrix = std::vector<std::vector<double>>;

// Signed, because the index arithmetic runs down to -1, the index of a value before the grid.
int Size(const Vector& v) { return static_cast<int>(v.size()); }

// Bisection between jl and ju (jl < ju, either may lie one past the grid),
// then the end-point rules shared by both locators.
int BisectIndex(const Vector& grid, double x, int jl, int ju, bool ascending) {
    // The middle lies strictly between jl and ju, so the limits -1 and n are never read as grid
    // points. On {0, 10, 20} with x = 12, the bracket (-1, 3) becomes (1, 3), then (1, 2), and the
    // result is 1. Comparing the test with ascending turns it round for a descending grid.
    while (ju - jl > 1) {
        const int jm = (ju + jl) / 2;
        if ((x >= grid[jm]) == ascending) {
            jl = jm;
        } else {
            ju = jm;
        }
    }
    return jl;
}

// Solves the tridiagonal system sub[i]*u[i-1] + diag[i]*u[i] + sup[i]*u[i+1]
// = rhs[i] by elimination without pivoting (the spline systems are
// diagonally dominant or nearly so).
Vector SolveTridiagonal(const Vector& sub, Vector diag, const Vector& sup, Vector rhs) {
    // Needs at least one equation. diag and rhs are taken by value because the elimination
    // overwrites them. sub[0] and sup[m - 1] are never read, so a caller must first fold the terms
    // they stand for into the other coefficients.
    const int m = Size(diag);
    for (int i = 1; i < m; ++i) {
        const double f = sub[i] / diag[i - 1];
        diag[i] -= f * sup[i - 1];
        rhs[i] -= f * rhs[i - 1];
    }
    Vector u(m);
    u[m - 1] = rhs[m - 1] / diag[m - 1];
    // Back substitution runs from the last unknown down, since each one needs its upper neighbour
    // already solved.
    for (int i = m - 2; i >= 0; --i) {
        u[i] = (rhs[i] - sup[i] * u[i + 1]) / diag[i];
    }
    return u;
}

// The interior spline equations for y2[1..n-2]:
// h(i-1)/6 y2[i-1] + (x(i+1)-x(i-1))/3 y2[i] + h(i)/6 y2[i+1] = slope jump.
struct InteriorSystem {
    // Entry i - 1 belongs to node i. sub[0] and the last sup multiply y2[0] and y2[n-1], which are
    // no unknowns of the system; the end condition of each caller replaces them.
    Vector sub, diag, sup, rhs;
};

// Needs n of at least 3 and neighbouring nodes at different x. For x = {0, 1, 2} and y = {0, 1, 4}
// the single row is 1/6, 2/3, 1/6 with right side 3 - 1 = 2.
InteriorSystem MakeInteriorSystem(const Vector& x, const Vector& y, int n) {
    InteriorSystem s;
    const int m = n - 2;
    s.sub.assign(m, 0.0);
    s.diag.assign(m, 0.0);
    s.sup.assign(m, 0.0);
    s.rhs.assign(m, 0.0);
    for (int i = 1; i <= n - 2; ++i) {
        const double hl = x[i] - x[i - 1];
        const double hr = x[i + 1] - x[i];
        s.sub[i - 1] = hl / 6.0;
        s.diag[i - 1] = (x[i + 1] - x[i - 1]) / 3.0;
        s.sup[i - 1] = hr / 6.0;
        s.rhs[i - 1] = (y[i + 1] - y[i]) / hr - (y[i] - y[i - 1]) / hl;
    }
    return s;
}

// The grid is tested for emptiness first, so callers may read values[0] and grid[n - 1] once this
// passes. The order of the grid is not tested.
bool CheckGridAndValues(const Vector& grid, const Vector& values, std::string& message) {
    if (grid.empty()) {
        message = "Empty range";
        return false;
    }
    if (values.size() != grid.size()) {
        message = "Err: Grid and values must have same size";
        return false;
    }
    return true;
}

// The interval index of each target, searched from the previous one.
std::vector<int> TargetIndices(const Vector& grid, const Vector& targets) {
    std::vector<int> indices(targets.size());
    // -1 means no earlier interval for the first target. Afterwards j carries over, which pays off
    // when the targets are sorted.
    int j = -1;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        HuntIndex(grid, targets[i], j);
        indices[i] = j;
    }
    return indices;
}

// Second derivatives r of the quadratic pieces (see QuadraticInterp).
Vector QuadraticCurvatures(const Vector& x, const Vector& y) {
    // Needs at least three points. s holds the chord slopes, and r[j] is the constant second
    // derivative on interval j.
    const int n = Size(x);
    Vector h(n - 1), s(n - 1), r(n - 1, 0.0);
    for (int j = 0; j < n - 1; ++j) {
        h[j] = x[j + 1] - x[j];
        s[j] = (y[j + 1] - y[j]) / h[j];
    }
    // The last two intervals share one parabola through the last three points. For y = x^2 at 0,
    // 1, 2, 3 the chord slopes are 1, 3, 5 and both entries are (5 - 3) / 1 = 2.
    r[n - 2] = r[n - 3] = (s[n - 2] - s[n - 3]) / ((x[n - 1] - x[n - 3]) / 2.0);
    for (int j = n - 3; j >= 2; --j) {
        // Makes the slope continuous at node j: piece j - 1 ends with slope s[j-1] + h[j-1] r[j-1]
        // / 2, and piece j starts with s[j] - h[j] r[j] / 2. Each step needs r[j], hence the
        // downward loop.
        r[j - 1] = (s[j] - s[j - 1] - 0.5 * h[j] * r[j]) / (0.5 * h[j - 1]);
    }
    // The first interval is a straight line. With three points this replaces the value just set
    // for r[n - 3], so only the second interval is curved.
    r[0] = 0.0;
    return r;
}

// Each row is measured, not just the first, because the callers index m[k][j] without further
// checks.
bool CheckMatrix(const Vector& xGrid, const Vector& yGrid, const Matrix& m,
                 std::string& message) {
    if (xGrid.empty() || yGrid.empty()) {
        message = "Err: Interp2D: Empty grid";
        return false;
    }
    if (m.size() != yGrid.size()) {
        message = "Err: Interp2D: Matrix must have one row per y grid point";
        return false;
    }
    for (const Vector& row : m) {
        if (row.size() != xGrid.size()) {
            message = "Err: Interp2D: Matrix must have one value per x grid point in each row";
            return false;
        }
    }
    return true;
}

// The row (or column) index for methods 1 and 2: the interval's lower point,
// the first below the grid, and the last point itself at or above it, so
// that a query on the last grid line returns that line's values.
int LineIndex(const Vector& grid, double v) {
    const int n = Size(grid);
    int k = 0;
    LocateIndex(grid, v, k);
    // The bisection gives n - 2 for the last point, which would select the line before it. A
    // one-point grid needs no correction, as its only line is 0.
    if (n >= 2 && v == grid[n - 1]) k = n - 1;
    return k < 0 ? 0 : k;
}

// The cell index for the bilinear rule, clamped to 0..n-2.
int CellIndex(const Vector& grid, double v) {
    // Needs at least two points. The clamp keeps both k and k + 1 inside the grid, so a value
    // outside it uses the nearest cell.
    const int n = Size(grid);
    int k = 0;
    LocateIndex(grid, v, k);
    if (k < 0) k = 0;
    if (k > n - 2) k = n - 2;
    return k;
}

}  // namespace

// NaN fails both comparisons and gives 1; negative zero gives 0.
double Sign(double x) {
    if (x < 0.0) return -1.0;
    if (x == 0.0) return 0.0;
    return 1.0;
}

// On {0, 10, 20} the values -5, 0, 10, 20 and 25 give -1, 0, 1, 1 and 2: -1 before the grid, n - 1
// beyond it, and the last point counted in the last interval. The direction of the grid is read
// from its two ends, so the points between must be in order.
void LocateIndexByBisection(const std::vector<double>& grid, double x, int& j) {
    const int n = Size(grid);
    if (n == 0) {
        j = -1;
        return;
    }
    // NaN compares false: the bisection gives -1 for it.
    const int jl = BisectIndex(grid, x, -1, n, grid[0] <= grid[n - 1]);
    // The first point is tested before the last: on a one-point grid both are the same, and the
    // other branch would give n - 2 = -1.
    if (x == grid[0]) {
        j = 0;
    } else if (x == grid[n - 1]) {
        j = n - 2;
    } else {
        j = jl;
    }
}

// Takes j as a guess and replaces it with the index found. The search widens a bracket from the
// guess with doubling steps and then bisects it, so the cost grows with the distance from the
// guess and not with the size of the grid.
void HuntIndexFar(const std::vector<double>& grid, double x, int& j) {
    const int n = Size(grid);
    if (n == 0) {
        j = -1;
        return;
    }
    const bool ascending = grid[0] <= grid[n - 1];
    int jl = j;
    int ju = 0;
    // A guess outside the grid is no help, so the bracket is the whole grid, with limits one past
    // either end.
    if (jl < 0 || jl > n - 1) {
        jl = -1;
        ju = n;
    } else if ((x >= grid[jl]) == ascending) {
        // Hunt upwards with doubling steps.
        if (jl == n - 1) return;
        // The return above leaves jl below n - 1, so this point exists.
        ju = jl + 1;
        int step = 1;
        // jl stays on the near side of x while ju moves on. On the grid 0, 1, ..., 9 with x = 6
        // and guess 0, ju goes 1, 3, 7, and the bisection works between 3 and 7.
        while ((x >= grid[ju]) == ascending) {
            jl = ju;
            step += step;
            ju = jl + step;
            if (ju > n - 1) {
                ju = n;
                break;
            }
        }
    } else {
        // Hunt downwards with doubling steps.
        // Below the first point; on a descending grid the first point itself
        // arrives here and keeps index 0, as in LocateIndex.
        if (jl == 0) {
            j = x == grid[0] ? 0 : -1;
            return;
        }
        ju = jl;
        jl = jl - 1;
        int step = 1;
        while ((x < grid[jl]) == ascending) {
            ju = jl;
            step += step;
            // A step this long would reach index 0 or before it. The bracket then opens to -1, so
            // that the bisection can also find x to lie before the grid.
            if (step >= ju) {
                jl = -1;
                break;
            }
            jl = ju - step;
        }
    }
    jl = BisectIndex(grid, x, jl, ju, ascending);
    // The end-point rules of LocateIndexByBisection. The first point is assigned last, so that it
    // wins on a one-point grid, where n - 2 is -1.
    if (x == grid[n - 1]) jl = n - 2;
    if (x == grid[0]) jl = 0;
    j = jl;
}

// Neville's scheme: starts from the value of the nearest node and adds one correction for each
// higher degree, up to the polynomial through all points. dy receives the last correction, a
// measure of the error, and is left alone for a single point. On failure y and dy keep their
// values.
bool polint(const std::vector<double>& xa, const std::vector<double>& ya, double x,
            double& y, double& dy, std::string& message) {
    const int n = Size(xa);
    if (n == 0 || ya.size() != xa.size()) {
        message = "Err: polint: xa and ya must have same non-zero size";
        return false;
    }
    int ns = 0;
    double dif = std::abs(x - xa[0]);
    for (int i = 1; i < n; ++i) {
        const double dift = std::abs(x - xa[i]);
        // A tie keeps the earlier node: for x = 1.5 on {0, 1, 2} the start is node 1.
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
    }
    Vector c = ya;
    Vector d = ya;
    double value = ya[ns];
    --ns;
    double correction = 0.0;
    for (int m = 1; m < n; ++m) {
        // c and d hold the corrections of the current degree and are updated in place. Going
        // upwards, c[i + 1] is still that of the degree before when it is read.
        for (int i = 0; i < n - m; ++i) {
            const double ho = xa[i] - x;
            const double hp = xa[i + m] - x;
            const double w = c[i + 1] - d[i];
            // Equal abscissas leave no polynomial through the points, and the division below would
            // be by zero.
            if (ho - hp == 0.0) {
                message = "Error in routine polint";
                return false;
            }
            const double den = w / (ho - hp);
            d[i] = hp * den;
            c[i] = ho * den;
        }
        // Chooses the path through the table that stays centred on x. When ns is -1 the first
        // branch is taken, so d[-1] is never read. For {0, 1, 4} at {0, 1, 2} and x = 1.5 the
        // value goes 1, then 1 + 0.5, then 1.5 + 0.75 = 2.25.
        if (2 * (ns + 1) < n - m) {
            correction = c[ns + 1];
        } else {
            correction = d[ns];
            --ns;
        }
        value += correction;
    }
    y = value;
    if (n > 1) dy = correction;
    return true;
}

void SplineDerivs(const std::vector<double>& x, const std::vector<double>& y,
                  std::vector<double>& y2, bool natural, double yp1, double ypn) {
    // The length of y2 on entry sets the number of nodes, so the caller must size it first. Fewer
    // than two nodes, or a shorter x or y, give zeros.
    const int n = Size(y2);
    if (n < 2 || Size(x) < n || Size(y) < n) {
        y2.assign(y2.size(), 0.0);
        return;
    }
    Vector u(n - 1);
    double qn = 0.0;
    double un = 0.0;
    if (natural) {
        // Natural ends have second derivative 0; yp1 and ypn are then not used, and qn and un stay
        // 0. Otherwise they are the slopes the spline takes at its first and last node.
        y2[0] = u[0] = 0.0;
    } else {
        y2[0] = -0.5;
        u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
        qn = 0.5;
        un = (3.0 / (x[n - 1] - x[n - 2])) *
             (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    // Forward elimination. Until the back substitution, y2 holds the factor that ties each unknown
    // to the next one and u holds the reduced right side. On a strictly ascending grid sig lies
    // between 0 and 1 and p stays above 1, so no division is by zero.
    for (int i = 1; i <= n - 2; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    // Turns the factors into second derivatives from the last node down. For x = {0, 1, 2}, y =
    // {0, 1, 4} and natural ends, y2[1] = -0.25 * 0 + 3 = 3.
    for (int k = n - 2; k >= 0; --k) {
        y2[k] = y2[k] * y2[k + 1] + u[k];
    }
}

// a and b are the third derivatives on the first and last interval: y2[0] = y2[1] - a h0 and
// y2[n-1] = y2[n-2] + b hn. With both 0 the end pieces are parabolas, and {0, 1, 4} at {0, 1, 2}
// gives 2 everywhere, the curve x^2. Fewer than three points, or too few values, leave zeros.
void SplineDerivsEndTerms(const std::vector<double>& x, const std::vector<double>& y,
                          std::vector<double>& y2, double a, double b) {
    const int n = Size(x);
    y2.assign(x.size(), 0.0);
    if (n < 3 || Size(y) < n) return;
    InteriorSystem s = MakeInteriorSystem(x, y, n);
    const int m = n - 2;
    const double h0 = x[1] - x[0];
    const double hn = x[n - 1] - x[n - 2];
    // Puts the end relations into the first and last equation, which removes y2[0] and y2[n-1].
    // With three points both changes fall on the same row, so they must add up and not overwrite.
    s.diag[0] += h0 / 6.0;
    s.rhs[0] += a * h0 * h0 / 6.0;
    s.diag[m - 1] += hn / 6.0;
    s.rhs[m - 1] -= b * hn * hn / 6.0;
    const Vector u = SolveTridiagonal(s.sub, s.diag, s.sup, s.rhs);
    for (int i = 0; i < m; ++i) y2[i + 1] = u[i];
    y2[0] = y2[1] - a * h0;
    y2[n - 1] = y2[n - 2] + b * hn;
}

// The third derivative is continuous at the second and the last but one node, so the first two
// intervals share one cubic, as do the last two. Cubic data are reproduced: x^3 at 0, 1, 2, 3
// gives y2 = 0, 6, 12, 18. Below four points the natural spline is used.
void SplineDerivsNotAKnot(const std::vector<double>& x, const std::vector<double>& y,
                          std::vector<double>& y2) {
    const int n = Size(x);
    y2.assign(x.size(), 0.0);
    if (n < 4) {
        SplineDerivs(x, y, y2, true, 0.0, 0.0);
        return;
    }
    if (Size(y) < n) return;
    InteriorSystem s = MakeInteriorSystem(x, y, n);
    const int m = n - 2;
    const double h0 = x[1] - x[0];
    const double hn = x[n - 1] - x[n - 2];
    // y2[0] extrapolated linearly from y2[1], y2[2]; y2[n-1] from y2[n-2], y2[n-3].
    const double left = (x[2] - x[1]);
    const double right = (x[n - 2] - x[n - 3]);
    // Each extrapolated end value depends on two unknowns, so its share goes to the neighbouring
    // coefficient as well as to the diagonal.
    s.diag[0] += h0 / 6.0 * (x[2] - x[0]) / left;
    s.sup[0] -= h0 / 6.0 * (x[1] - x[0]) / left;
    s.diag[m - 1] += hn / 6.0 * (x[n - 1] - x[n - 3]) / right;
    s.sub[m - 1] -= hn / 6.0 * (x[n - 1] - x[n - 2]) / right;
    const Vector u = SolveTridiagonal(s.sub, s.diag, s.sup, s.rhs);
    for (int i = 0; i < m; ++i) y2[i + 1] = u[i];
    // Must follow the solution, with the same extrapolation that was folded into the equations.
    y2[0] = ((x[2] - x[0]) * y2[1] - (x[1] - x[0]) * y2[2]) / left;
    y2[n - 1] = ((x[n - 1] - x[n - 3]) * y2[n - 2] - (x[n - 1] - x[n - 2]) * y2[n - 3]) / right;
}

bool splint(const std::vector<double>& xa, const std::vector<double>& ya,
            const std::vector<double>& y2a, double x, double& y, std::string& message) {
    // -1 is no guess, so the whole grid is bisected; the interval found is dropped.
    int klo = -1;
    return splint(xa, ya, y2a, x, y, klo, message);
}

namespace {

// The interval of x as the bisection of splint finds it (xa ascending, n >=
// 2), the search started from the guess klo: interval k is the answer when
// x is not below its start (or k = 0) and is below its end (or k = n - 2),
// by the bisection's own test.
int SplineInterval(const std::vector<double>& xa, double x, int klo) {
    const int n = Size(xa);
    // The first interval has no lower limit and the last no upper one, so values outside the grid
    // belong to the end pieces. On a sorted grid exactly one interval fits, so the guess affects
    // the speed but not the answer.
    const auto fits = [&](int k) {
        return (k == 0 || !(xa[k] > x)) && (k == n - 2 || xa[k + 1] > x);
    };
    if (klo >= 0 && klo <= n - 2 && fits(klo)) return klo;
    // Ascending targets often move on by just one interval.
    if (klo >= 0 && klo < n - 2 && fits(klo + 1)) return klo + 1;
    klo = 0;
    int khi = n - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if (xa[k] > x) {
            khi = k;
        } else {
            klo = k;
        }
    }
    return klo;
}

// The spline's value on interval klo; false for a zero-width interval.
inline bool SplineValue(const std::vector<double>& xa, const std::vector<double>& ya,
                        const std::vector<double>& y2a, int klo, double x, double& y) {
    const int khi = klo + 1;
    const double h = xa[khi] - xa[klo];
    if (h == 0.0) return false;
    // a and b are the weights of the two nodes and add up to 1. Both cubic factors vanish at the
    // nodes, so the curve passes through the given values. Outside the grid one weight is
    // negative, and the end cubic is continued.
    const double a = (xa[khi] - x) / h;
    const double b = (x - xa[klo]) / h;
    y = a * ya[klo] + b * ya[khi] +
        ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6.0;
    return true;
}

// Two nodes are the least that make an interval; the order of xa is not tested.
bool SplineInputFits(const std::vector<double>& xa, const std::vector<double>& ya,
                     const std::vector<double>& y2a, std::string& message) {
    if (xa.size() >= 2 && ya.size() == xa.size() && y2a.size() == xa.size()) return true;
    message = "Bad xa input to routine splint";
    return false;
}

}  // namespace

bool splint(const std::vector<double>& xa, const std::vector<double>& ya,
            const std::vector<double>& y2a, double x, double& y, int& klo, std::string& message) {
    if (!SplineInputFits(xa, ya, y2a, message)) return false;
    // klo is updated for the caller's next call, even if the evaluation then fails.
    klo = SplineInterval(xa, x, klo);
    if (SplineValue(xa, ya, y2a, klo, x, y)) return true;
    message = "Bad xa input to routine splint";
    return false;
}

bool StepInterp(const std::vector<double>& grid, const std::vector<double>& values,
                const std::vector<double>& targets, std::vector<double>& results,
                std::string& message) {
    if (!CheckGridAndValues(grid, values, message)) return false;
    const std::vector<int> indices = TargetIndices(grid, targets);
    results.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // A target before the grid has index -1 and no point to its left, so it takes the first
        // value.
        results[i] = indices[i] < 0 ? values[0] : values[indices[i]];
    }
    return true;
}

bool LinearInterp(const std::vector<double>& grid, const std::vector<double>& values,
                  const std::vector<double>& targets, std::vector<double>& results,
                  std::string& message) {
    if (!CheckGridAndValues(grid, values, message)) return false;
    const int n = Size(grid);
    // A single point has no interval to draw a line in.
    if (n < 2) return StepInterp(grid, values, targets, results, message);
    const std::vector<int> indices = TargetIndices(grid, targets);
    results.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const int j = indices[i];
        const double t = targets[i];
        // Beyond either end the nearest value is held constant; the line is not extended.
        if (j < 0) {
            results[i] = values[0];
        } else if (j >= n - 1) {
            results[i] = values[n - 1];
        } else {
            const double h = grid[j + 1] - grid[j];
            // For nodes 0 and 10 with values 2 and 4, t = 2.5 gives 2.5 * 4 / 10 + 7.5 * 2 / 10 =
            // 2.5.
            results[i] = (t - grid[j]) * values[j + 1] / h + (grid[j + 1] - t) * values[j] / h;
        }
    }
    return true;
}

bool QuadraticInterp(const std::vector<double>& grid, const std::vector<double>& values,
                     const std::vector<double>& targets, std::vector<double>& results,
                     std::string& message) {
    if (!CheckGridAndValues(grid, values, message)) return false;
    const int n = Size(grid);
    if (n < 3) return LinearInterp(grid, values, targets, results, message);
    const Vector r = QuadraticCurvatures(grid, values);
    const std::vector<int> indices = TargetIndices(grid, targets);
    results.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        int j = indices[i];
        // Unlike LinearInterp, targets outside the grid continue the end pieces: the straight
        // first one or the last parabola.
        if (j < 0) j = 0;
        if (j > n - 2) j = n - 2;
        const double t = targets[i];
        const double h = grid[j + 1] - grid[j];
        const double line = (t - grid[j]) * values[j + 1] / h + (grid[j + 1] - t) * values[j] / h;
        // The correction is zero at both nodes. For x^2 at 0, 1, 2, 3 and t = 2.5 the chord gives
        // 6.5, less 0.5 * 2 * 0.5 * 0.5 = 0.25, which is 6.25.
        results[i] = line - 0.5 * r[j] * (grid[j + 1] - t) * (t - grid[j]);
    }
    return true;
}

bool CubicSplineInterp(const std::vector<double>& grid, const std::vector<double>& values,
                       const std::vector<double>& targets, std::vector<double>& results,
                       std::string& message) {
    if (!CheckGridAndValues(grid, values, message)) return false;
    if (grid.size() < 2) return StepInterp(grid, values, targets, results, message);
    Vector y2(grid.size());
    SplineDerivs(grid, values, y2, true, 0.0, 0.0);
    // splint at each target, its search started from the previous target's
    // interval.
    Vector out(targets.size());
    int interval = -1;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        interval = SplineInterval(grid, targets[i], interval);
        if (!SplineValue(grid, values, y2, interval, targets[i], out[i])) {
            message = "Bad xa input to routine splint";
            return false;
        }
    }
    results = std::move(out);
    return true;
}

bool LinearInterpAt(const std::vector<double>& grid, const std::vector<double>& values,
                    double target, double& result, std::string& message) {
    Vector out;
    if (!LinearInterp(grid, values, Vector{target}, out, message)) return false;
    result = out[0];
    return true;
}

// y only selects a row and is not interpolated; the result is linear in x along that row.
bool InterpRowLinear(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                     const std::vector<std::vector<double>>& m, double x, double y,
                     double& result, std::string& message) {
    if (!CheckMatrix(xGrid, yGrid, m, message)) return false;
    return LinearInterpAt(xGrid, m[LineIndex(yGrid, y)], x, result, message);
}

bool InterpColumnLinear(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                        const std::vector<std::vector<double>>& m, double x, double y,
                        double& result, std::string& message) {
    if (!CheckMatrix(xGrid, yGrid, m, message)) return false;
    const int j = LineIndex(xGrid, x);
    // Rows are stored whole, so a column has to be copied out before it can serve as a value
    // vector.
    Vector column(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) column[i] = m[i][j];
    return LinearInterpAt(yGrid, column, y, result, message);
}

// With grids {0, 10} both ways and rows {0, 10} and {20, 30}, the point (5, 5) gives 5 along the
// row and 10 along the column, hence 7.5; InterpBilinear gives 15. result is written only when
// both parts succeed.
bool InterpAverage(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                   const std::vector<std::vector<double>>& m, double x, double y,
                   double& result, std::string& message) {
    double byRow = 0.0;
    double byColumn = 0.0;
    if (!InterpRowLinear(xGrid, yGrid, m, x, y, byRow, message)) return false;
    if (!InterpColumnLinear(xGrid, yGrid, m, x, y, byColumn, message)) return false;
    result = (byRow + byColumn) / 2.0;
    return true;
}

bool InterpBilinear(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                    const std::vector<std::vector<double>>& m, double x, double y,
                    double& result, std::string& message) {
    if (!CheckMatrix(xGrid, yGrid, m, message)) return false;
    // A single row or column has no cell with four corners.
    if (xGrid.size() < 2 || yGrid.size() < 2) {
        return InterpAverage(xGrid, yGrid, m, x, y, result, message);
    }
    const int k = CellIndex(yGrid, y);
    const int j = CellIndex(xGrid, x);
    // f and g are the position within the cell, from 0 to 1, and the four corner weights add up to
    // 1. Outside the grid they leave that range, and the end cell is extrapolated.
    const double f = (x - xGrid[j]) / (xGrid[j + 1] - xGrid[j]);
    const double g = (y - yGrid[k]) / (yGrid[k + 1] - yGrid[k]);
    result = m[k][j] * (1.0 - f) * (1.0 - g) + m[k][j + 1] * f * (1.0 - g) +
             m[k + 1][j] * (1.0 - f) * g + m[k + 1][j + 1] * f * g;
    return true;
}

// The method numbers 1, 2, 3 and 5 have a case; 4, like any other number, fails with the message
// and leaves result alone.
bool Interp2D(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
              const std::vector<std::vector<double>>& m, double x, double y, int method,
              double& result, std::string& message) {
    switch (method) {
        case 1: return InterpRowLinear(xGrid, yGrid, m, x, y, result, message);
        case 2: return InterpColumnLinear(xGrid, yGrid, m, x, y, result, message);
        case 3: return InterpAverage(xGrid, yGrid, m, x, y, result, message);
        case 5: return InterpBilinear(xGrid, yGrid, m, x, y, result, message);
        default: message = "Unsupported InterpMethod"; return false;
    }
}

bool InterpMatrixValue(const PropertyVector& xRange, const PropertyVector& yRange,
                       const PropertyMatrix& matrix, double x, double y, int method,
                       double& result, std::string& message) {
    // Tested before the counts are used, since one row count and one column count describe the
    // whole matrix only when it is rectangular.
    if (!IsRectangular(matrix)) {
        message = "InterpMatrixValue: matrix badly formed";
        return false;
    }
    const std::size_t rows = ColumnCount(matrix);
    const std::size_t cols = RowCount(matrix);
    if (rows == 0 || cols == 0) {
        message = "InterpMatrixValue: Empty matrix";
        return false;
    }
    if (xRange.size() != cols) {
        message = "InterpMatrixValue: Size(XRange) != Cols(Matrix)";
        return false;
    }
    if (yRange.size() != rows) {
        message = "InterpMatrixValue: Size(YRange) != Rows(Matrix)";
        return false;
    }
    return Interp2D(ToDoubleVector(xRange), ToDoubleVector(yRange), ToDoubleMatrix(matrix), x, y,
                    method, result, message);
}
