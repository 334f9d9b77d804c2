#include "numeric/optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr int kPowellMaxPasses = 200;
constexpr double kPowellTiny = 1e-25;
// Fractional tolerance of every line minimisation of powell.
constexpr double kLineTolerance = 1e-8;

constexpr double kGold = 1.618034;        // golden ratio: default magnification
constexpr double kGlimit = 100.0;         // largest parabolic magnification
constexpr double kTiny = 1e-20;           // smallest divisor of the parabolic step
constexpr int kBracketMaxExtensions = 1000;

constexpr int kBrentMaxIterations = 100;
constexpr double kCGold = 0.381966;       // 1 - 1/golden ratio
constexpr double kZeps = 2.220446049250313e-19;

constexpr double kEps = 2.220446049250313e-16;
constexpr int kDfpminMaxIterations = 200;
constexpr double kDfpminTolX = 4.0 * kEps;
constexpr double kStepMax = 100.0;
constexpr double kAlf = 1e-4;             // sufficient decrease of lnsrch
constexpr double kLnsrchTolX = kEps;

// |a| with the sign of b, b = 0 counting as positive.
double WithSignOf(double a, double b) { return b >= 0.0 ? std::abs(a) : -std::abs(a); }

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

std::vector<double> Column(const Matrix& m, std::size_t j) {
    std::vector<double> column(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) column[i] = m[i][j];
    return column;
}

void SetColumn(Matrix& m, std::size_t j, const std::vector<double>& column) {
    for (std::size_t i = 0; i < m.size(); ++i) m[i][j] = column[i];
}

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
    m_Gradient = nullptr;
    m_Minimise = minimise;
    const std::size_t n = p.size();
    Matrix xi(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) xi[i][i] = 1.0;
    int iter = 0;
    const bool found = powell(p, xi, m_Tolerance, iter, fret, error);
    if (found && !minimise) fret = -fret;
    return found;
}

bool Optimizer::RunDfpmin(const ObjectiveFunction& objective, const GradientFunction& gradient, bool minimise,
                          std::vector<double>& p, double& fret, std::string& error) {
    if (!HasObjective(objective, error)) return false;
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
    const double value = m_Objective(x);
    return m_Minimise ? value : -value;
}

void Optimizer::ObjectiveGradient(const std::vector<double>& x, std::vector<double>& g) const {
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
        const double fp = fret;
        double del = 0.0;
        std::size_t ibig = n;  // none yet
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<double> xit = Column(xi, j);
            const double fptt = fret;
            if (!LineMinimise(p, xit, fret, error)) return false;
            if (fptt - fret > del) {  // strictly: among equal decreases the first wins
                del = fptt - fret;
                ibig = j;
            }
        }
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
            ptt[j] = 2.0 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        const double fptt = Objective(ptt);
        if (fptt < fp && ibig < n) {
            const double t = 2.0 * (fp - 2.0 * fret + fptt) * (fp - fret - del) * (fp - fret - del) -
                             del * (fp - fptt) * (fp - fptt);
            if (t < 0.0) {
                if (!LineMinimise(p, xit, fret, error)) return false;
                SetColumn(xi, ibig, Column(xi, n - 1));
                SetColumn(xi, n - 1, xit);
            }
        }
    }
}

bool Optimizer::LineMinimise(std::vector<double>& p, std::vector<double>& xi, double& fret,
                             std::string& error) {
    m_LineSize = static_cast<int>(p.size());
    m_LinePoint = p;
    m_LineDirection = xi;
    double ax = 0.0, bx = 1.0, cx = 0.0, fa = 0.0, fb = 0.0, fc = 0.0;
    if (!Bracket(ax, bx, cx, fa, fb, fc, error)) return false;
    double xmin = 0.0, fmin = 0.0;
    if (!brent(ax, bx, cx, kLineTolerance, xmin, fmin, error)) return false;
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
    fa = LineValue(ax);
    fb = LineValue(bx);
    if (fb > fa) {  // go downhill from a to b
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    cx = bx + kGold * (bx - ax);
    fc = LineValue(cx);
    for (int extension = 0; fb > fc; ++extension) {
        // A line along which the objective falls without bound would extend
        // the bracket until the abscissae overflow.
        if (extension == kBracketMaxExtensions || !std::isfinite(cx)) {
            error = "Err: Optimizer: no minimum found along a search line; "
                    "the objective keeps decreasing";
            return false;
        }
        const double r = (bx - ax) * (fb - fc);
        const double q = (bx - cx) * (fb - fa);
        const double s = WithSignOf(std::max(std::abs(q - r), kTiny), q - r);
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * s);
        const double ulim = bx + kGlimit * (cx - bx);
        double fu = 0.0;
        if ((bx - u) * (u - cx) > 0.0) {  // parabolic u between b and c
            fu = LineValue(u);
            if (fu < fc) {  // minimum between b and c
                ax = bx;
                bx = u;
                fa = fb;
                fb = fu;
                return true;
            }
            if (fu > fb) {  // minimum between a and u
                cx = u;
                fc = fu;
                return true;
            }
            u = cx + kGold * (cx - bx);
            fu = LineValue(u);
        } else if ((cx - u) * (u - ulim) > 0.0) {  // between c and its limit
            fu = LineValue(u);
            if (fu < fc) {
                bx = cx;
                cx = u;
                u = cx + kGold * (cx - bx);
                fb = fc;
                fc = fu;
                fu = LineValue(u);
            }
        } else if ((u - ulim) * (ulim - cx) >= 0.0) {  // at or beyond the limit
            u = ulim;
            fu = LineValue(u);
        } else {
            u = cx + kGold * (cx - bx);
            fu = LineValue(u);
        }
        ax = bx;
        bx = cx;
        cx = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
    return true;
}

bool Optimizer::brent(double ax, double bx, double cx, double tol, double& xmin, double& fmin,
                      std::string& error) {
    double a = std::min(ax, cx);
    double b = std::max(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = LineValue(x);
    double fw = fx, fv = fx;
    fmin = fx;
    double d = 0.0, e = 0.0;
    for (int iteration = 0; iteration < kBrentMaxIterations; ++iteration) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::abs(x) + kZeps;
        const double tol2 = 2.0 * tol1;
        if (std::abs(x - xm) <= tol2 - 0.5 * (b - a)) {
            xmin = x;
            fmin = fx;
            return true;
        }
        bool golden = true;
        if (std::abs(e) > tol1) {  // try a parabola through x, w, v
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::abs(q);
            const double etemp = e;
            e = d;
            if (!(std::abs(p) >= std::abs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
                golden = false;
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = WithSignOf(tol1, xm - x);
            }
        }
        if (golden) {
            e = (x >= xm) ? a - x : b - x;
            d = kCGold * e;
        }
        const double u = std::abs(d) >= tol1 ? x + d : x + WithSignOf(tol1, d);
        const double fu = LineValue(u);
        if (fu <= fx) {
            (u >= x ? a : b) = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
            fmin = fx;
        } else {
            (u < x ? a : b) = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    error = "Too many iterations in brent";
    xmin = x;
    return false;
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
        hessin[i][i] = 1.0;
        xi[i] = -g[i];
    }
    const double stpmax = kStepMax * std::max(std::sqrt(Dot(p, p)), static_cast<double>(n));
    std::vector<double> pnew(n), dg(n), hdg(n);
    for (int its = 0; its < kDfpminMaxIterations; ++its) {
        iter = its;
        bool check = false;
        if (!lnsrch(p, fp, g, xi, pnew, fret, stpmax, check, error)) return false;
        fp = fret;
        double test = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            xi[i] = pnew[i] - p[i];
            p[i] = pnew[i];
            test = std::max(test, std::abs(xi[i]) / std::max(std::abs(p[i]), 1.0));
        }
        if (test < kDfpminTolX) return true;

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
        if (f <= fold + kAlf * alam * slope) return true;  // sufficient decrease
        double tmplam = 0.0;
        if (alam == 1.0) {
            tmplam = -slope / (2.0 * (f - fold - slope));
        } else {
            const double rhs1 = f - fold - alam * slope;
            const double rhs2 = f2 - fold - alam2 * slope;
            const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
            const double b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) /
                             (alam - alam2);
            if (a == 0.0) {
                tmplam = -slope / (2.0 * b);
            } else {
                const double disc = b * b - 3.0 * a * slope;
                if (disc < 0.0) {
                    tmplam = 0.5 * alam;
                } else if (b <= 0.0) {
                    tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
                } else {
                    tmplam = -slope / (b + std::sqrt(disc));
                }
            }
            if (tmplam > 0.5 * alam) tmplam = 0.5 * alam;
        }
        alam2 = alam;
        f2 = f;
        // A non-finite trial value (an objective undefined there) makes
        // tmplam NaN or 0; either way the step shrinks by 10, never to NaN.
        alam = tmplam > 0.1 * alam ? tmplam : 0.1 * alam;
    }
}
