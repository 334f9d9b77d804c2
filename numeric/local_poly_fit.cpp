#include "numeric/local_poly_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numeric/kernel_function.h"
#include "numeric/linear_algebra.h"

namespace LPolyUtils {
namespace {

// The powers (x - x0)^0 .. (x - x0)^p, each from the previous one.
void PowerRow(double d, int p, Vector& row) {
    row.resize(p + 1);
    row[0] = 1.0;
    for (int j = 1; j <= p; ++j) row[j] = row[j - 1] * d;
}

bool CheckLocalInput(const Vector& x, const Vector& y, double h, int p, std::string& error) {
    if (x.size() != y.size()) {
        error = "Err: LPolyUtils: x and y must have same size";
        return false;
    }
    if (p < 0) {
        error = "Err: LPolyUtils: the degree must be non-negative";
        return false;
    }
    if (!(h > 0.0) || !std::isfinite(h)) {
        error = "Err: LPolyUtils: the bandwidth must be finite and positive";
        return false;
    }
    return true;
}

// True when at least count distinct x carry a positive weight; otherwise the
// weighted normal matrix of degree count - 1 is singular, whatever rounding
// leaves on its diagonal.
bool HasDistinctSupport(const Vector& x, const Vector& w, int count) {
    Vector seen;
    for (std::size_t i = 0; i < x.size() && static_cast<int>(seen.size()) < count; ++i)
        if (w[i] > 0.0 && std::find(seen.begin(), seen.end(), x[i]) == seen.end())
            seen.push_back(x[i]);
    return static_cast<int>(seen.size()) >= count;
}

// The weighted normal equations of a local fit at x0, factorised by ludcmp,
// with beta solved in place.
struct LocalSystem {
    Vector weights;
    Matrix lu;
    std::vector<int> indx;
};

bool SolveLocalSystem(const Vector& x, const Vector& y, const KernelFunction& kernel, double h,
                      int p, double x0, LocalSystem& system, Vector& beta, std::string& error) {
    if (!CheckLocalInput(x, y, h, p, error)) return false;
    const std::size_t n = x.size();
    system.weights.resize(n);
    for (std::size_t i = 0; i < n; ++i) system.weights[i] = kernel.ScaledValue(h, x[i] - x0);
    if (!HasDistinctSupport(x, system.weights, p + 1)) {
        error = "Singular matrix in routine ludcmp";
        return false;
    }
    const int m = p + 1;
    system.lu.assign(m, Vector(m, 0.0));
    beta.assign(m, 0.0);
    Vector row;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = system.weights[i];
        if (w == 0.0) continue;
        PowerRow(x[i] - x0, p, row);
        for (int j = 0; j < m; ++j) {
            for (int k = 0; k <= j; ++k) system.lu[j][k] += w * row[j] * row[k];
            beta[j] += y[i] * w * row[j];
        }
    }
    for (int j = 0; j < m; ++j)
        for (int k = j + 1; k < m; ++k) system.lu[j][k] = system.lu[k][j];
    double parity = 1.0;
    return ludcmp(system.lu, system.indx, parity, error) &&
           LuBackSubstitute(system.lu, system.indx, beta, error);
}

// The data in ascending order of x (stable, so sorted data keep their order).
void SortByX(const Vector& x, const Vector& y, Vector& xs, Vector& ys) {
    std::vector<std::size_t> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    xs.resize(x.size());
    ys.resize(y.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        xs[i] = x[order[i]];
        ys[i] = y[order[i]];
    }
}

int MaxBlocks(std::size_t n) {
    return static_cast<int>(std::clamp<std::size_t>(n / 20, 1, 5));
}

// The sizes of N consecutive blocks of n observations: each block takes the
// integer part of the remaining count over the remaining blocks, so the last
// ones take the remainder.
std::vector<std::size_t> BlockSizes(std::size_t n, int blocks) {
    std::vector<std::size_t> sizes;
    std::size_t remaining = n;
    for (int left = blocks; left > 0; --left) {
        sizes.push_back(remaining / left);
        remaining -= sizes.back();
    }
    return sizes;
}

// Least-squares coefficients of the polynomial of degree q in x on
// [begin, end); when the normal equations fail and svdFallback is set, the
// SVD solution with threshold 1e-10 (given copies, as it overwrites them).
bool FitBlock(const Vector& xs, const Vector& ys, std::size_t begin, std::size_t end, int q,
              bool svdFallback, Vector& coef, std::string& error) {
    const Vector xb(xs.begin() + begin, xs.begin() + end);
    const Vector yb(ys.begin() + begin, ys.begin() + end);
    const Matrix design = DesignMatrix(xb, q, 0.0);
    coef.assign(q + 1, 0.0);
    if (LSQSolve(design, yb, coef, error)) return true;
    if (!svdFallback) return false;
    Matrix a = design;
    Vector b = yb;
    Matrix pseudoInverse;
    return SolveSvdGeneral(a, b, 1e-10, coef, pseudoInverse, error);
}

// Mallows' Cp choice of the block count from the residual sums rss[N-1]:
// Cp(N) = RSS_N (n - params Nmax) / RSS_Nmax - (n - 2 params N), the first
// strict minimum. When Nmax blocks fit exactly (RSS_Nmax = 0) Cp is
// undefined; its limit as RSS_Nmax falls to 0 picks the smallest N that fits
// exactly too.
int ChooseBlocks(const Vector& rss, double n, int params) {
    const int nMax = static_cast<int>(rss.size());
    const double last = rss[nMax - 1];
    if (!(last > 0.0)) {
        int blocks = 1;
        while (rss[blocks - 1] > 0.0) ++blocks;
        return blocks;
    }
    int best = 1;
    double bestCp = 0.0;
    for (int blocks = 1; blocks <= nMax; ++blocks) {
        const double cp = rss[blocks - 1] * (n - params * nMax) / last - (n - 2.0 * params * blocks);
        if (blocks == 1 || cp < bestCp) {
            best = blocks;
            bestCp = cp;
        }
    }
    return best;
}

// Residual sum and the sums of d[r1] d[r2] of the blocked fits with N blocks,
// d being the derivatives of each block's polynomial at its observations.
struct BlockSums {
    double rss = 0.0, cross = 0.0, mixed = 0.0;
};

bool SumBlocks(const Vector& xs, const Vector& ys, int blocks, int q, int r, int r2,
               bool svdFallback, BlockSums& sums, std::string& error) {
    sums = BlockSums();
    std::size_t begin = 0;
    Vector coef;
    for (const std::size_t size : BlockSizes(xs.size(), blocks)) {
        if (!FitBlock(xs, ys, begin, begin + size, q, svdFallback, coef, error)) return false;
        for (std::size_t i = begin; i < begin + size; ++i) {
            const Vector d = PolyDerivatives(coef, xs[i]);
            const double dr = r <= q ? d[r] : 0.0;
            const double dr2 = r2 <= q ? d[r2] : 0.0;
            sums.rss += (ys[i] - d[0]) * (ys[i] - d[0]);
            sums.cross += dr * dr;
            sums.mixed += dr * dr2;
        }
        begin += size;
    }
    return true;
}

// The blocked fits for N = 1 .. Nmax and the chosen N's sums.
bool ChooseBlockedFit(const Vector& x, const Vector& y, int q, int r, int r2, bool svdFallback,
                      const char* name, int& chosen, BlockSums& result, std::string& error) {
    if (x.size() != y.size()) {
        error = std::string("Err: ") + name + ": x and y must have same size";
        return false;
    }
    if (x.empty()) {
        error = SelectionFailure(std::string(name) + ": no observations");
        return false;
    }
    Vector xs, ys;
    SortByX(x, y, xs, ys);
    const int nMax = MaxBlocks(xs.size());
    std::vector<BlockSums> all(nMax);
    Vector rss(nMax);
    for (int blocks = 1; blocks <= nMax; ++blocks) {
        if (!SumBlocks(xs, ys, blocks, q, r, r2, svdFallback, all[blocks - 1], error)) return false;
        rss[blocks - 1] = all[blocks - 1].rss;
    }
    chosen = ChooseBlocks(rss, static_cast<double>(xs.size()), q + 1);
    result = all[chosen - 1];
    return true;
}

// A denominator must exceed tolerance: 0 for counts, and for sums of n
// rounded terms a small multiple of their scale, so that an interpolating fit
// (whose exact denominator is 0) does not divide by rounding noise.
bool CheckPositive(double denominator, double tolerance, const std::string& what,
                   std::string& error) {
    if (denominator > tolerance) return true;
    error = SelectionFailure(what + " is not positive");
    return false;
}

// Moment sums s_j = sum w_i (x_i - x0)^j (j = 0 .. sMax), t_j = sum w_i^2
// (x_i - x0)^j (j = 0 .. tMax) and b_j = sum w_i y_i (x_i - x0)^j (j = 0 .. p).
struct WeightedMoments {
    Vector weights, s, t, b;
};

WeightedMoments MomentSums(const Vector& x, const Vector& y, const KernelFunction& kernel, int p,
                           double x0, double h, int sMax, int tMax) {
    WeightedMoments m;
    m.weights.resize(x.size());
    m.s.assign(sMax + 1, 0.0);
    m.t.assign(tMax + 1, 0.0);
    m.b.assign(p + 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = kernel.ScaledValue(h, x[i] - x0);
        m.weights[i] = w;
        const double d = x[i] - x0;
        double power = 1.0;
        for (int j = 0; j <= sMax; ++j, power *= d) {
            m.s[j] += w * power;
            if (j <= tMax) m.t[j] += w * w * power;
            if (j <= p) m.b[j] += w * y[i] * power;
        }
    }
    return m;
}

Matrix Hankel(const Vector& moments, int p) {
    Matrix a(p + 1, Vector(p + 1));
    for (int j = 0; j <= p; ++j)
        for (int k = 0; k <= p; ++k) a[j][k] = moments[j + k];
    return a;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix c(a.size(), Vector(b[0].size(), 0.0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < b.size(); ++k)
            for (std::size_t j = 0; j < b[0].size(); ++j) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// beta and S^-1 of the local system S beta = b by SVD (threshold 1e-10).
bool SolveMomentSystem(const WeightedMoments& m, int p, Vector& beta, Matrix& sInverse,
                       std::string& error) {
    Matrix s = Hankel(m.s, p);
    Vector b = m.b;
    return SolveSvdGeneral(s, b, 1e-10, beta, sInverse, error);
}

bool CheckPointInput(const Vector& x, const Vector& y, double h, int p, const char* name,
                     std::string& error) {
    if (!CheckLocalInput(x, y, h, p, error)) return false;
    if (x.empty()) {
        error = SelectionFailure(std::string(name) + ": no observations");
        return false;
    }
    return true;
}

}  // namespace

std::string SelectionFailure(const std::string& cause) {
    return "Err: Cannot select a bandwidth: " + cause;
}

Matrix DesignMatrix(const Vector& x, int p, double x0) {
    Matrix design(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) PowerRow(x[i] - x0, std::max(p, 0), design[i]);
    return design;
}

bool LocalFit(const Vector& x, const Vector& y, const KernelFunction& kernel, double h, int p,
              double x0, Vector& beta, std::string& error) {
    LocalSystem system;
    return SolveLocalSystem(x, y, kernel, h, p, x0, system, beta, error);
}

bool LocalFitWithHat(const Vector& x, const Vector& y, const KernelFunction& kernel, double h,
                     int p, double x0, Vector& beta, Matrix& L, std::string& error) {
    LocalSystem system;
    if (!SolveLocalSystem(x, y, kernel, h, p, x0, system, beta, error)) return false;
    L.assign(p + 1, Vector(x.size(), 0.0));
    Vector r;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = system.weights[i];
        if (w == 0.0) continue;  // a zero right side solves to zero
        PowerRow(x[i] - x0, p, r);
        for (double& value : r) value *= w;
        if (!LuBackSubstitute(system.lu, system.indx, r, error)) return false;
        for (int j = 0; j <= p; ++j) L[j][i] = r[j];
    }
    return true;
}

bool LocalFitWithLevelWeights(const Vector& x, const Vector& y, const KernelFunction& kernel,
                              double h, int p, double x0, Vector& beta, Vector& level,
                              std::string& error) {
    LocalSystem system;
    if (!SolveLocalSystem(x, y, kernel, h, p, x0, system, beta, error)) return false;
    // L[0][i] = e_0' A^-1 X_i w_i = z' X_i w_i with z = A^-1 e_0, A being symmetric.
    Vector z(p + 1, 0.0);
    z[0] = 1.0;
    if (!LuBackSubstitute(system.lu, system.indx, z, error)) return false;
    level.assign(x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = system.weights[i];
        if (w == 0.0) continue;
        const double d = x[i] - x0;
        double power = 1.0, sum = 0.0;
        for (int j = 0; j <= p; ++j, power *= d) sum += z[j] * power;
        level[i] = w * sum;
    }
    return true;
}

bool GetDerivative(const Vector& beta, int v, double& value, std::string& error) {
    if (beta.empty()) {
        error = "LPolyUtils: Empty beta";
        return false;
    }
    if (v < 0) {
        error = "LPolyUtils: negative v";
        return false;
    }
    if (static_cast<std::size_t>(v) >= beta.size()) {
        value = 0.0;
        return true;
    }
    double factorial = 1.0;
    for (int k = 2; k <= v; ++k) factorial *= k;
    value = factorial * beta[v];
    return true;
}

Vector PolyDerivatives(const Vector& c, double t) {
    if (c.empty()) return {};
    const int m = static_cast<int>(c.size()) - 1;
    Vector d(m + 1, 0.0);
    d[0] = c[m];
    for (int i = m - 1; i >= 0; --i) {
        for (int k = m - i; k >= 1; --k) d[k] = t * d[k] + d[k - 1];
        d[0] = t * d[0] + c[i];
    }
    double factorial = 1.0;
    for (int k = 2; k <= m; ++k) {
        factorial *= k;
        d[k] *= factorial;
    }
    return d;
}

bool LocalDerivativesAndVariance(const KernelFunction& kernel, const Vector& x, const Vector& y,
                                 int p, int v, double h, Vector& d, double& sigma2,
                                 std::string& error) {
    if (!CheckPointInput(x, y, h, p, "LocalDerivativesAndVariance", error)) return false;
    const std::size_t n = x.size();
    d.assign(n, 0.0);
    double rss = 0.0;
    double denominator = static_cast<double>(n);
    Vector beta, level;
    for (std::size_t i = 0; i < n; ++i) {
        if (!LocalFitWithLevelWeights(x, y, kernel, h, p, x[i], beta, level, error) ||
            !GetDerivative(beta, v, d[i], error))
            return false;
        rss += (y[i] - beta[0]) * (y[i] - beta[0]);
        double squares = 0.0;
        for (const double l : level) squares += l * l;
        denominator += squares - 2.0 * level[i];
    }
    if (!CheckPositive(denominator, 1e-10 * static_cast<double>(n),
                       "LocalDerivativesAndVariance: the variance denominator n - 2 tr(S) + tr(S S')",
                       error))
        return false;
    sigma2 = rss / denominator;
    return true;
}

bool LocalDerivativesSimple(const KernelFunction& kernel, const Vector& x, const Vector& y, int p,
                            int v, double h, Vector& d, double& sigma2, std::string& error) {
    if (!CheckPointInput(x, y, h, p, "LocalDerivativesSimple", error)) return false;
    const std::size_t n = x.size();
    d.assign(n, 0.0);
    double rss = 0.0;
    Vector beta;
    for (std::size_t i = 0; i < n; ++i) {
        if (!LocalFit(x, y, kernel, h, p, x[i], beta, error) || !GetDerivative(beta, v, d[i], error))
            return false;
        rss += (y[i] - beta[0]) * (y[i] - beta[0]);
    }
    const double denominator = static_cast<double>(n) - p - 1.0;
    if (!CheckPositive(denominator, 0.0, "LocalDerivativesSimple: n - p - 1", error)) return false;
    sigma2 = rss / denominator;
    return true;
}

bool ThetaEstimator(const Vector& X, const Vector& dmr, const Vector& dms, double a, double b,
                    double c, double& theta, std::string& error) {
    if (dmr.size() != X.size() || dms.size() != X.size()) {
        error = "ThetaEstimator: X, dmr, and dms must have same size";
        return false;
    }
    if (X.empty()) {
        error = SelectionFailure("ThetaEstimator: no observations");
        return false;
    }
    const double lo = a + (b - a) * c;
    const double hi = b - (b - a) * c;
    double sum = 0.0;
    for (std::size_t i = 0; i < X.size(); ++i)
        if (lo < X[i] && X[i] < hi) sum += dmr[i] * dms[i];
    theta = sum / static_cast<double>(X.size());
    return true;
}

bool BlockedQuarticFit(const Vector& x, const Vector& y, double& theta22, double& theta24,
                       double& sigma2, std::string& error) {
    int blocks = 1;
    BlockSums sums;
    if (!ChooseBlockedFit(x, y, 4, 2, 4, false, "BlockedQuarticFit", blocks, sums, error))
        return false;
    const double n = static_cast<double>(x.size());
    if (!CheckPositive(n - 5.0 * blocks, 0.0, "BlockedQuarticFit: n - 5N", error)) return false;
    sigma2 = sums.rss / (n - 5.0 * blocks);
    theta22 = sums.cross / n;
    theta24 = sums.mixed / n;
    return true;
}

bool BlockedPolyFit(const Vector& x, const Vector& y, int q, int r, double& theta, double& sigma2,
                    std::string& error) {
    if (q < 0 || r < 0) {
        error = "Err: BlockedPolyFit: the degree and the derivative order must be non-negative";
        return false;
    }
    int blocks = 1;
    BlockSums sums;
    if (!ChooseBlockedFit(x, y, q, r, r, true, "BlockedPolyFit", blocks, sums, error)) return false;
    const double n = static_cast<double>(x.size());
    const double denominator = n - blocks * (q + 1.0);
    if (!CheckPositive(denominator, 0.0, "BlockedPolyFit: n - N(q + 1)", error)) return false;
    sigma2 = sums.rss / denominator;
    theta = sums.cross / n;
    return true;
}

bool RSCAtPoint(const Vector& x, const Vector& y, const KernelFunction& kernel, int p, double x0,
                double h, double& rsc, Vector& beta, double& sigma2, std::string& error) {
    if (!CheckPointInput(x, y, h, p, "RSCAtPoint", error)) return false;
    const WeightedMoments m = MomentSums(x, y, kernel, p, x0, h, 2 * p, 2 * p);
    Matrix sInverse;
    if (!SolveMomentSystem(m, p, beta, sInverse, error)) return false;
    double wrss = 0.0, weightSum = 0.0;
    Vector row;
    for (std::size_t i = 0; i < x.size(); ++i) {
        PowerRow(x[i] - x0, p, row);
        double fitted = 0.0;
        for (int j = 0; j <= p; ++j) fitted += beta[j] * row[j];
        wrss += m.weights[i] * (y[i] - fitted) * (y[i] - fitted);
        weightSum += m.weights[i];
    }
    const Matrix product = Multiply(sInverse, Hankel(m.t, p));
    double trace = 0.0;
    for (int j = 0; j <= p; ++j) trace += product[j][j];
    if (!CheckPositive(weightSum - trace, 1e-10 * weightSum,
                       "RSCAtPoint: the sum of weights less tr(S^-1 S*) at x0 = " +
                           std::to_string(x0),
                       error))
        return false;
    sigma2 = wrss / (weightSum - trace);
    const Matrix sandwich = Multiply(product, sInverse);
    rsc = sigma2 * (1.0 + (p + 1.0) * sandwich[0][0]);
    return true;
}

bool MSESolve(const Vector& x, const Vector& y, const KernelFunction& kernel, int p, double x0,
              double h, int a, const Vector& abeta, double sigma2, Vector& mse, Vector& beta,
              std::string& error) {
    if (!CheckPointInput(x, y, h, p, "MSESolve", error)) return false;
    if (a < 0) {
        error = "Err: MSESolve: the extra order must be non-negative";
        return false;
    }
    const WeightedMoments m = MomentSums(x, y, kernel, p, x0, h, 2 * p + a, 2 * p);
    Matrix sInverse;
    if (!SolveMomentSystem(m, p, beta, sInverse, error)) return false;
    if (abeta.size() != static_cast<std::size_t>(p + a + 1)) {
        error = "MSESolve: Size(abeta) != p+a+1";
        return false;
    }
    Vector biasRight(p + 1, 0.0);
    for (int k = 0; k <= p; ++k)
        for (int l = 1; l <= a; ++l) biasRight[k] += m.s[p + k + l] * abeta[p + l];
    const Matrix sandwich = Multiply(Multiply(sInverse, Hankel(m.t, p)), sInverse);
    mse.assign(p + 1, 0.0);
    for (int k = 0; k <= p; ++k) {
        double bias = 0.0;
        for (int j = 0; j <= p; ++j) bias += sInverse[k][j] * biasRight[j];
        mse[k] = bias * bias + sigma2 * sandwich[k][k];
    }
    return true;
}

}  // namespace LPolyUtils
