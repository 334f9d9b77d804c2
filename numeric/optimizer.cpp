/*
 * Searches a parameter vector for a local minimum of a signed objective, so a maximum is found by
 * negating the function and then the result. The entry methods store the functions and the sign in
 * the object, then run powell or, given a gradient, dfpmin. Powell's path goes through
 * LineMinimise, which must store the current line before Bracket and brent sample it through
 * LineValue; dfpmin steps with lnsrch instead. Both poll SearchBudget between steps and, once it
 * is spent, return success with the point reached so far.
 */
#include "numeric/optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "numeric/line_search.h"
#include "numeric/search_budget.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Compared with a pass index that starts at 0, and only after the convergence test, so the pass
// with index 200 may still succeed.
constexpr int kPowellMaxPasses = 200;
// Absolute floor for minima at zero, where the relative tolerance vanishes: a drop from 1e-30 to 0
// counts as converged only because of it.
constexpr double kPowellTiny = 1e-25;
// Fractional tolerance of every line minimisation of powell.
constexpr double kLineTolerance = 1e-8;

constexpr int kBracketMaxExtensions = 1000;

constexpr double kEps = 2.220446049250313e-16;
constexpr int kDfpminMaxIterations = 200;
constexpr double kDfpminTolX = 4.0 * kEps;
// Multiplies the larger of the start point's length and n: a start at (3, 4) limits each step to
// length 500.
constexpr double kStepMax = 100.0;
constexpr double kAlf = 1e-4;             // sufficient decrease of lnsrch
constexpr double kLnsrchTolX = kEps;

// The length comes from a, so b must be at least as long; empty vectors give 0.
double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

// Directions are columns but the matrix is stored by rows, so one is gathered into a copy.
// LineMinimise can then overwrite it without changing the set.
std::vector<double> Column(const Matrix& m, std::size_t j) {
    std::vector<double> column(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) column[i] = m[i][j];
    return column;
}

void SetColumn(Matrix& m, std::size_t j, const std::vector<double>& column) {
    for (std::size_t i = 0; i < m.size(); ++i) m[i][j] = column[i];
}

// The signed objective along the optimizer's current line; it cannot fail.
LineFunction AlongLine(const Optimizer& optimizer) {
    // Holds a reference, so the optimizer must outlive the function, and each call reads the line
    // stored at that moment.
    return [&optimizer](double t, double& value, std::string&) {
        value = optimizer.LineValue(t);
        return true;
    };
}

// Checked up front because calling an empty std::function throws instead of reporting through
// error.
bool HasObjective(const ObjectiveFunction& objective, std::string& error) {
    if (objective) return true;
    error = "Err: Optimizer: no objective function given";
    return false;
}

}  // namespace

bool Optimizer::Minimise(const ObjectiveFunction& objective, std::vector<double>& p,
                         double& fret, std::string& error) {
    return RunPowell(objective, true, p, fret, error);
}

bool Optimizer::Maximise(const ObjectiveFunction& objective, std::vector<double>& p,
                         double& fret, std::string& error) {
    return RunPowell(objective, false, p, fret, error);
}

bool Optimizer::MinimiseWithGradient(const ObjectiveFunction& objective,
                                     const GradientFunction& gradient, std::vector<double>& p,
                                     double& fret, std::string& error) {
    return RunDfpmin(objective, gradient, true, p, fret, error);
}

bool Optimizer::MaximiseWithGradient(const ObjectiveFunction& objective,
                                     const GradientFunction& gradient, std::vector<double>& p,
                                     double& fret, std::string& error) {
    return RunDfpmin(objective, gradient, false, p, fret, error);
}

bool Optimizer::RunPowell(const ObjectiveFunction& objective, bool minimise, std::vector<double>& p,
                          double& fret, std::string& error) {
    if (!HasObjective(objective, error)) return false;
    m_Objective = objective;
    // Drops a gradient left by an earlier run on the same object.
    m_Gradient = nullptr;
    m_Minimise = minimise;
    const std::size_t n = p.size();
    Matrix xi(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) xi[i][i] = 1.0;
    int iter = 0;
    const bool found = powell(p, xi, m_Tolerance, iter, fret, error);
    // The search worked on negated values: a peak of 1 arrives here as -1. After a failure fret
    // keeps the signed value.
    if (found && !minimise) fret = -fret;
    return found;
}

bool Optimizer::RunDfpmin(const ObjectiveFunction& objective, const GradientFunction& gradient, bool minimise,
                          std::vector<double>& p, double& fret, std::string& error) {
    if (!HasObjective(objective, error)) return false;
    // Both functions are checked before any member is assigned, so a refused call leaves the
    // stored state as it was.
    if (!gradient) {
        error = "Err: Optimizer: no gradient function given";
        return false;
    }
    m_Objective = objective;
    m_Gradient = gradient;
    m_Minimise = minimise;
    int iter = 0;
    const bool found = dfpmin(p, m_Tolerance, iter, fret, error);
    if (found && !minimise) fret = -fret;
    return found;
}

double Optimizer::Objective(const std::vector<double>& x) const {
    // Evaluations of the objective all pass through here, so this one line charges the budget for
    // both methods.
    SearchBudget::Spend();
    const double value = m_Objective(x);
    return m_Minimise ? value : -value;
}

void Optimizer::ObjectiveGradient(const std::vector<double>& x, std::vector<double>& g) const {
    // Sizes and clears g first, so the callback can write by index and a component it skips stays
    // zero.
    g.assign(x.size(), 0.0);
    m_Gradient(x, g);
    if (!m_Minimise) {
        for (double& value : g) value = -value;
    }
}

bool Optimizer::powell(std::vector<double>& p, Matrix& xi, double ftol, int& iter, double& fret,
                       std::string& error) {
    const std::size_t n = p.size();
    if (xi.size() != n || std::any_of(xi.begin(), xi.end(),
                                      [n](const std::vector<double>& row) { return row.size() != n; })) {
        error = "Err: Optimizer::powell: the direction set must be n by n";
        return false;
    }
    fret = Objective(p);
    std::vector<double> pt = p;
    for (iter = 0;; ++iter) {
        if (SearchBudget::Spent()) return true;
        const double fp = fret;
        double del = 0.0;
        // The value n also survives a pass with NaN values, since no comparison with NaN holds,
        // and then blocks the direction exchange below.
        std::size_t ibig = n;  // none yet
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<double> xit = Column(xi, j);
            const double fptt = fret;
            if (SearchBudget::Spent()) return true;
            if (!LineMinimise(p, xit, fret, error)) return false;
            if (fptt - fret > del) {  // strictly: among equal decreases the first wins
                del = fptt - fret;
                ibig = j;
            }
        }
        // Compares the drop over the whole pass with the mean magnitude of the two values. An
        // empty p has no drop and returns in pass 0; NaN never satisfies the test and runs on to
        // the pass limit.
        if (2.0 * (fp - fret) <= ftol * (std::abs(fp) + std::abs(fret)) + kPowellTiny) {
            return true;
        }
        if (iter == kPowellMaxPasses) {
            error = "Optimizer::powell exceeding maximum iterations.";
            return false;
        }
        // Extrapolated point and the average direction of this pass.
        std::vector<double> ptt(n), xit(n);
        for (std::size_t j = 0; j < n; ++j) {
            // Goes as far again beyond p as the pass moved: from 1 to 3 gives 5. pt must be
            // overwritten last, since both lines above that use its old value.
            ptt[j] = 2.0 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        const double fptt = Objective(ptt);
        if (fptt < fp && ibig < n) {
            // Negative when the average direction is worth adopting. With fp = 10, fret = 4, del =
            // 3 and fptt = 1, t = 54 - 243 < 0 and it is taken; with fptt = 9, t = 198 - 3 > 0 and
            // the set stays.
            const double t = 2.0 * (fp - 2.0 * fret + fptt) * (fp - fret - del) * (fp - fret - del) -
                             del * (fp - fptt) * (fp - fptt);
            if (t < 0.0) {
                if (!LineMinimise(p, xit, fret, error)) return false;
                // The direction of largest decrease is dropped, as the new one largely contains it
                // and keeping both would push the set towards linear dependence. The last column
                // must move into the gap before it is overwritten, or it would be lost.
                SetColumn(xi, ibig, Column(xi, n - 1));
                SetColumn(xi, n - 1, xit);
            }
        }
    }
}

bool Optimizer::LineMinimise(std::vector<double>& p, std::vector<double>& xi, double& fret,
                             std::string& error) {
    m_LineSize = static_cast<int>(p.size());
    // LineValue needs a fixed origin and direction, so both are copied before the first
    // evaluation.
    m_LinePoint = p;
    m_LineDirection = xi;
    double ax = 0.0, bx = 1.0, cx = 0.0, fa = 0.0, fb = 0.0, fc = 0.0;
    if (!Bracket(ax, bx, cx, fa, fb, fc, error)) return false;
    double xmin = 0.0, fmin = 0.0;
    if (!brent(ax, bx, cx, kLineTolerance, xmin, fmin, error)) return false;
    // p changes only after bracketing and Brent have both succeeded, so a failure leaves it at the
    // start of this line. With xi = 2 and xmin = 0.5, xi becomes 1 and p moves by 1.
    for (std::size_t j = 0; j < p.size(); ++j) {
        xi[j] *= xmin;
        p[j] += xi[j];
    }
    fret = fmin;
    return true;
}

double Optimizer::LineValue(double t) const {
    std::vector<double> point(m_LinePoint.size());
    for (std::size_t j = 0; j < point.size(); ++j) point[j] = m_LinePoint[j] + t * m_LineDirection[j];
    return Objective(point);
}

bool Optimizer::Bracket(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
                        std::string& error) {
    LineBracket bracket;
    BracketEnd end = BracketEnd::kClosed;
    BracketMinimum(AlongLine(*this), ax, bx, kBracketMaxExtensions, bracket, end, error);
    // The bracket is copied out before the end state is tested, so the arguments are overwritten
    // on failure too.
    ax = bracket.a;
    bx = bracket.b;
    cx = bracket.c;
    fa = bracket.fa;
    fb = bracket.fb;
    fc = bracket.fc;
    // A line along which the objective falls without bound would extend the
    // bracket until the abscissae overflow.
    if (end != BracketEnd::kClosed) {
        error = "Err: Optimizer: no minimum found along a search line; "
                "the objective keeps decreasing";
        return false;
    }
    return true;
}

bool Optimizer::brent(double ax, double bx, double cx, double tol, double& xmin, double& fmin,
                      std::string& error) {
    LineMinimum minimum;
    const bool found = BrentMinimum(AlongLine(*this), ax, bx, cx, tol, minimum, error);
    xmin = minimum.x;
    fmin = minimum.value;
    return found;
}

bool Optimizer::dfpmin(std::vector<double>& p, double gtol, int& iter, double& fret,
                       std::string& error) {
    const std::size_t n = p.size();
    double fp = Objective(p);
    std::vector<double> g;
    ObjectiveGradient(p, g);
    iter = 0;
    fret = fp;
    // A start with a zero gradient (or no parameters) is a stationary point;
    // the line search could not descend from it.
    if (std::all_of(g.begin(), g.end(), [](double value) { return value == 0.0; })) return true;

    std::vector<std::vector<double>> hessin(n, std::vector<double>(n, 0.0));
    std::vector<double> xi(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The identity as inverse Hessian makes the first step plain steepest descent.
        hessin[i][i] = 1.0;
        xi[i] = -g[i];
    }
    const double stpmax = kStepMax * std::max(std::sqrt(Dot(p, p)), static_cast<double>(n));
    std::vector<double> pnew(n), dg(n), hdg(n);
    for (int its = 0; its < kDfpminMaxIterations; ++its) {
        if (SearchBudget::Spent()) return true;
        iter = its;
        bool check = false;
        // check needs no test here: after a fallback pnew equals p, the displacement is zero and
        // the step test below returns success. xi may come back shortened.
        if (!lnsrch(p, fp, g, xi, pnew, fret, stpmax, check, error)) return false;
        fp = fret;
        double test = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // xi turns from the proposed step into the actual displacement, which the update
            // needs, so it is taken before p is overwritten.
            xi[i] = pnew[i] - p[i];
            p[i] = pnew[i];
            test = std::max(test, std::abs(xi[i]) / std::max(std::abs(p[i]), 1.0));
        }
        if (test < kDfpminTolX) return true;

        // Keeps the old gradient before g is refilled; dg becomes the difference further down.
        dg = g;
        ObjectiveGradient(p, g);
        const double den = std::max(fret, 1.0);
        test = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            test = std::max(test, std::abs(g[i]) * std::max(std::abs(p[i]), 1.0) / den);
        }
        if (test < gtol) return true;

        for (std::size_t i = 0; i < n; ++i) dg[i] = g[i] - dg[i];
        for (std::size_t i = 0; i < n; ++i) hdg[i] = Dot(hessin[i], dg);
        const double fac = Dot(dg, xi);
        const double fae = Dot(dg, hdg);
        const double sumdg = Dot(dg, dg);
        const double sumxi = Dot(xi, xi);
        // Skip the BFGS update when it would not keep H positive definite.
        if (fac > std::sqrt(kEps * sumdg * sumxi)) {
            const double facInv = 1.0 / fac;
            const double fad = 1.0 / fae;
            std::vector<double> u(n);
            for (std::size_t i = 0; i < n; ++i) u[i] = facInv * xi[i] - fad * hdg[i];
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i; j < n; ++j) {
                    // Afterwards the matrix maps dg to xi. In one dimension with H = 1, xi = 1 and
                    // dg = 2, u is 0 and H becomes 1 + 0.5 - 1 = 0.5, the inverse of the curvature
                    // 2. Only the upper triangle is computed; mirroring keeps it symmetric.
                    hessin[i][j] += facInv * xi[i] * xi[j] - fad * hdg[i] * hdg[j] + fae * u[i] * u[j];
                    hessin[j][i] = hessin[i][j];
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) xi[i] = -Dot(hessin[i], g);
    }
    error = "too many iterations in dfpmin";
    return false;
}

bool Optimizer::lnsrch(const std::vector<double>& xold, double fold, const std::vector<double>& g,
                       std::vector<double>& step, std::vector<double>& x, double& f, double stpmax,
                       bool& check, std::string& error) const {
    const std::size_t n = xold.size();
    if (g.size() != n || step.size() != n) {
        error = "Err: Optimizer::lnsrch: point, gradient and step differ in size";
        return false;
    }
    check = false;
    // A start value that is not finite can never be improved on (NaN) or
    // would accept every trial (-inf).
    if (!std::isfinite(fold)) {
        error = "Err: Optimizer::lnsrch: the objective is not a finite number at the start of "
                "the line search";
        return false;
    }
    const double length = std::sqrt(Dot(step, step));
    if (length > stpmax) {
        // Scales the caller's vector in place, and before slope is taken, so that slope belongs to
        // the step really tried.
        for (double& value : step) value *= stpmax / length;
    }
    const double slope = Dot(g, step);
    if (!(slope < 0.0)) {  // not a descent direction (or NaN)
        error = "Roundoff problem in lnsrch.";
        return false;
    }
    double test = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        test = std::max(test, std::abs(step[i]) / std::max(std::abs(xold[i]), 1.0));
    }
    // Below this fraction the step no longer matters relative to x: a step of 0.5 from 10 gives
    // test = 0.05 and a limit of about 4.4e-15. test is not zero, because a negative slope needs a
    // nonzero component.
    const double alamin = kLnsrchTolX / test;
    double alam = 1.0, alam2 = 0.0, f2 = 0.0;
    x.resize(n);
    for (;;) {
        for (std::size_t i = 0; i < n; ++i) x[i] = xold[i] + alam * step[i];
        f = Objective(x);
        if (alam < alamin) {  // converged on x: the caller tests for that
            x = xold;
            f = fold;  // the value of the point returned, not of the last trial
            check = true;
            return true;
        }
        // With fold = 1 and slope = -4 a full step must reach 0.9996 or less. NaN fails the
        // comparison and leads to a shorter step.
        if (f <= fold + kAlf * alam * slope) return true;  // sufficient decrease
        double tmplam = 0.0;
        if (alam == 1.0) {
            // Minimum of the parabola through fold, slope and f. For a finite f the denominator is
            // positive, as the failed decrease test puts f above fold + slope.
            tmplam = -slope / (2.0 * (f - fold - slope));
        } else {
            // From the second backtrack on, a cubic is fitted to the last two trials: a and b are
            // its cubic and quadratic coefficients. alam and alam2 differ because each backtrack
            // at least halves the step.
            const double rhs1 = f - fold - alam * slope;
            const double rhs2 = f2 - fold - alam2 * slope;
            const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
            const double b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) /
                             (alam - alam2);
            if (a == 0.0) {
                tmplam = -slope / (2.0 * b);
            } else {
                const double disc = b * b - 3.0 * a * slope;
                // The cubic has no stationary point, so the step is simply halved.
                if (disc < 0.0) {
                    tmplam = 0.5 * alam;
                } else if (b <= 0.0) {
                    tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
                } else {
                    // The same root as in the branch above, rewritten so that a positive b is not
                    // subtracted from a nearly equal square root.
                    tmplam = -slope / (b + std::sqrt(disc));
                }
            }
            if (tmplam > 0.5 * alam) tmplam = 0.5 * alam;
        }
        // The trial just rejected becomes the second point of the next cubic, so it is saved
        // before alam changes.
        alam2 = alam;
        f2 = f;
        // A non-finite trial value (an objective undefined there) makes
        // tmplam NaN or 0; either way the step shrinks by 10, never to NaN.
        alam = tmplam > 0.1 * alam ? tmplam : 0.1 * alam;
    }
}
