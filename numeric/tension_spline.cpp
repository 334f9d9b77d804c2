/*
 * Interpolates data with a spline under tension, which becomes the ordinary cubic spline at
 * tension 0. SetData solves a tridiagonal system for the second derivatives at the knots, kept in
 * m_Z, and the evaluations combine these with the knot values on one interval. Tension and end
 * conditions must be set before SetData: the system is solved with the settings of that moment,
 * while the evaluations read the current tension. Evaluate and ValueAndDeriv locate the interval
 * first; integrals add a cached running total up to its left knot.
 */
#include "numeric/tension_spline.h"

#include <cmath>

namespace {

// Above this value of sigma*h the hyperbolic ratios are formed from
// exponentials, so that large tensions do not overflow sinh and cosh.
constexpr double kLargeArgument = 20.0;

// sinh(s*u) / sinh(s*h), s > 0.
double SinhRatio(double s, double u, double h) {
    if (s * h < kLargeArgument) return std::sinh(s * u) / std::sinh(s * h);
    // Numerator and denominator are both divided by exp(s*h), which leaves exponents that are not
    // positive for u in [0, h]. With s*h = 1000 and u = h/2 this gives about exp(-500), where
    // sinh(1000) would be infinite. The -expm1 term is 1 - exp(-2*s*h).
    return (std::exp(s * (u - h)) - std::exp(-s * (u + h))) / -std::expm1(-2.0 * s * h);
}

// cosh(s*u) / sinh(s*h), s > 0.
double CoshRatio(double s, double u, double h) {
    if (s * h < kLargeArgument) return std::cosh(s * u) / std::sinh(s * h);
    return (std::exp(s * (u - h)) + std::exp(-s * (u + h))) / -std::expm1(-2.0 * s * h);
}

// 1 / sinh(s*h), s > 0.
double InverseSinh(double s, double h) {
    if (s * h < kLargeArgument) return 1.0 / std::sinh(s * h);
    return 2.0 * std::exp(-s * h) / -std::expm1(-2.0 * s * h);
}

// (cosh(s*a) - 1) / sinh(s*h), without cancellation for small s*a.
double CoshMinusOneRatio(double s, double a, double h) {
    if (s * h < kLargeArgument) {
        // Uses cosh(t) - 1 = 2 sinh(t/2)^2. For t = 1e-9 cosh(t) rounds to 1 and the plain
        // difference would be 0, while this form keeps 5e-19.
        const double half = std::sinh(0.5 * s * a);
        return 2.0 * half * half / std::sinh(s * h);
    }
    return CoshRatio(s, a, h) - InverseSinh(s, h);
}

// (cosh(s*h) - cosh(s*b)) / sinh(s*h) with a = h - b.
double CoshDifferenceRatio(double s, double a, double b, double h) {
    if (s * h < kLargeArgument) {
        // The difference of two cosh as a product of sinh. The caller passes a, so the short
        // distance is not lost by subtracting b from h again.
        return 2.0 * std::sinh(0.5 * s * (h + b)) * std::sinh(0.5 * s * a) / std::sinh(s * h);
    }
    return 1.0 / std::tanh(s * h) - CoshRatio(s, b, h);
}

}  // namespace

void TensionSpline::SetTension(double sigma) {
    // A negative or NaN tension is ignored and the previous one stays. After a change, SetData has
    // to run again, or m_Z and the evaluation formulas belong to different tensions.
    if (sigma >= 0.0) m_Tension = sigma;  // false for NaN
}

void TensionSpline::SetLeftSlope(double slope) {
    // Giving a slope also ends the natural condition on that side; the later of the two calls
    // wins.
    m_LeftSlope = slope;
    m_LeftNatural = false;
}

void TensionSpline::SetRightSlope(double slope) {
    m_RightSlope = slope;
    m_RightNatural = false;
}

void TensionSpline::SetEndSlopes(double leftSlope, double rightSlope) {
    SetLeftSlope(leftSlope);
    SetRightSlope(rightSlope);
}

// Natural means a second derivative of 0 at that end; a slope given earlier is kept but not used.
void TensionSpline::SetLeftNatural() { m_LeftNatural = true; }
void TensionSpline::SetRightNatural() { m_RightNatural = true; }

void TensionSpline::SetNatural() {
    SetLeftNatural();
    SetRightNatural();
}

double TensionSpline::OffDiagonal(double h) const {
    const double s = m_Tension;
    // The general formula divides by s * s, so zero tension needs its limit: h = 3 gives 0.5 here
    // and 1 in Diagonal.
    if (s == 0.0) return h / 6.0;
    return (1.0 / h - s * InverseSinh(s, h)) / (s * s);
}

double TensionSpline::Diagonal(double h) const {
    const double s = m_Tension;
    if (s == 0.0) return h / 3.0;
    // For h > 0 this is larger than OffDiagonal, which makes the system diagonally dominant, so
    // SetData can eliminate without pivoting.
    return (s / std::tanh(s * h) - 1.0 / h) / (s * s);
}

void TensionSpline::RowCoefficients(double& a, double& b, double& c, double& d,
                                    const std::vector<double>& x, const std::vector<double>& y,
                                    int i) const {
    const int n = static_cast<int>(x.size());
    // The default row reads z(i) = 0. It serves natural ends and is also what an index out of
    // range or vectors of unequal size get.
    a = 0.0;
    b = 1.0;
    c = 0.0;
    d = 0.0;
    if (n < 2 || i < 0 || i > n - 1 || static_cast<int>(y.size()) != n) return;
    if (i == 0) {
        if (m_LeftNatural) return;
        const double h = x[1] - x[0];
        b = Diagonal(h);
        c = OffDiagonal(h);
        // The end row demands that the spline's slope at the first knot equal m_LeftSlope; the
        // last row does the same on the right with the signs turned.
        d = (y[1] - y[0]) / h - m_LeftSlope;
    } else if (i == n - 1) {
        if (m_RightNatural) return;
        const double h = x[n - 1] - x[n - 2];
        a = OffDiagonal(h);
        b = Diagonal(h);
        d = m_RightSlope - (y[n - 1] - y[n - 2]) / h;
    } else {
        const double hl = x[i] - x[i - 1];
        const double hr = x[i + 1] - x[i];
        a = OffDiagonal(hl);
        b = Diagonal(hl) + Diagonal(hr);
        c = OffDiagonal(hr);
        // An interior row makes the first derivative continuous at knot i. For x = 0, 1, 2, y = 0,
        // 1, 0 and no tension, the row is 1/6, 2/3, 1/6 with right side -1 - 1 = -2.
        d = (y[i + 1] - y[i]) / hr - (y[i] - y[i - 1]) / hl;
    }
}

bool TensionSpline::SetData(const std::vector<double>& x, const std::vector<double>& y,
                            std::string& message) {
    // Both refusals come before any member is written, so the previous spline survives them.
    if (y.size() != x.size()) {
        message = "Err: TensionSpline::SetData: x and y must have same size";
        return false;
    }
    if (x.empty()) {
        message = "Err: TensionSpline::SetData: no knots";
        return false;
    }
    const int n = static_cast<int>(x.size());
    // Holds the elimination factors first and the solution afterwards. For a single knot it stays
    // 0.
    std::vector<double> e(n, 0.0);
    if (n >= 2) {
        // Forward elimination to z(i) = e(i) z(i+1) + g(i), then back substitution.
        std::vector<double> g(n - 1, 0.0);
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        // With a natural left end e[0] and g[0] stay 0, which makes z(0) = 0.
        if (!m_LeftNatural) {
            RowCoefficients(a, b, c, d, x, y, 0);
            e[0] = -c / b;
            g[0] = d / b;
        }
        for (int i = 1; i <= n - 2; ++i) {
            RowCoefficients(a, b, c, d, x, y, i);
            const double den = a * e[i - 1] + b;
            e[i] = -c / den;
            g[i] = (d - a * g[i - 1]) / den;
        }
        if (!m_RightNatural) {
            RowCoefficients(a, b, c, d, x, y, n - 1);
            // Putting z(n-2) = e z(n-1) + g into the last row leaves z(n-1) as the one unknown.
            e[n - 1] = (d - a * g[n - 2]) / (a * e[n - 2] + b);
        } else {
            e[n - 1] = 0.0;
        }
        // Must run downwards, since e[i + 1] already has to be a solution when e[i] is
        // overwritten. In the example above with natural ends, g[1] = -2 / (2/3) = -3, giving z =
        // 0, -3, 0.
        for (int i = n - 2; i >= 0; --i) e[i] = e[i + 1] * e[i] + g[i];
    }
    bool badKnots = false;
    for (int i = 0; i + 1 < n; ++i) {
        const double h = x[i + 1] - x[i];
        // The negated test also catches NaN. Knots that do not ascend are no failure of SetData:
        // it returns true, and CheckInterval then refuses every evaluation.
        if (!(h > 0.0) || !std::isfinite(h)) badKnots = true;
    }
    m_BadKnots = badKnots;
    m_X = x;
    m_Y = y;
    m_Z = std::move(e);
    // The cached integrals belong to the old data; Integral rebuilds them on its next call.
    m_IntegralsStale = true;
    m_KnotIntegrals.clear();
    return true;
}

bool TensionSpline::CheckInterval(int i, int j, const char* name, double& h,
                                  std::string& message) const {
    const int n = static_cast<int>(m_Z.size());
    // The knots i and j need not be neighbours, but they must differ, so data with a single knot
    // cannot be evaluated.
    if (!m_BadKnots && i >= 0 && j >= 0 && i < n && j < n) {
        h = m_X[j] - m_X[i];
        if (h != 0.0) return true;
    }
    message = std::string(name) + ": Bad x vector";
    return false;
}

bool TensionSpline::Value(int i, int j, double x, double& result, std::string& message) const {
    double h = 0.0;
    if (!CheckInterval(i, j, "TensionSpline::Value", h, message)) return false;
    const double s = m_Tension;
    const double a = x - m_X[i];
    const double b = m_X[j] - x;
    const double zi = m_Z[i], zj = m_Z[j];
    if (s == 0.0) {
        result = zj * (a * a * a / h - a * h) / 6.0 + zi * (b * b * b / h - b * h) / 6.0 +
                 m_Y[i] * b / h + m_Y[j] * a / h;
        return true;
    }
    const double s2 = s * s;
    // At x = m_X[i] the first ratio is 0 and the second 1, so the zi / s2 terms cancel and m_Y[i]
    // remains. The example spline gives 0.1875 + 0.5 = 0.6875 at x = 0.5, by the cubic branch.
    result = (zj * SinhRatio(s, a, h) + zi * SinhRatio(s, b, h)) / s2 +
             (m_Y[i] - zi / s2) * b / h + (m_Y[j] - zj / s2) * a / h;
    return true;
}

bool TensionSpline::DerivValue(int i, int j, double x, double& result,
                               std::string& message) const {
    double h = 0.0;
    if (!CheckInterval(i, j, "TensionSpline::DerivValue", h, message)) return false;
    const double s = m_Tension;
    const double a = x - m_X[i];
    const double b = m_X[j] - x;
    const double zi = m_Z[i], zj = m_Z[j];
    if (s == 0.0) {
        result = zj * (3.0 * a * a / h - h) / 6.0 - zi * (3.0 * b * b / h - h) / 6.0 +
                 (m_Y[j] - m_Y[i]) / h;
        return true;
    }
    const double s2 = s * s;
    // The terms in b change sign because b shrinks as x grows.
    result = (zj * CoshRatio(s, a, h) - zi * CoshRatio(s, b, h)) / s -
             (m_Y[i] - zi / s2) / h + (m_Y[j] - zj / s2) / h;
    return true;
}

bool TensionSpline::IntegralValue(int i, int j, double x, double& result,
                                  std::string& message) const {
    double h = 0.0;
    if (!CheckInterval(i, j, "TensionSpline::Value", h, message)) return false;
    const double s = m_Tension;
    const double a = x - m_X[i];
    const double b = m_X[j] - x;
    const double zi = m_Z[i], zj = m_Z[j];
    if (s == 0.0) {
        const double h2 = h * h;
        result = zj * (a * a * a * a / (4.0 * h) - a * a * h / 2.0) / 6.0 +
                 zi * ((h2 * h2 - b * b * b * b) / (4.0 * h) - h * (h2 - b * b) / 2.0) / 6.0 +
                 m_Y[i] * (h2 - b * b) / (2.0 * h) + m_Y[j] * a * a / (2.0 * h);
        return true;
    }
    const double s2 = s * s;
    // The integral runs from m_X[i] to x, hence differences such as h * h - b * b, which vanish at
    // x = m_X[i].
    result = (zj * CoshMinusOneRatio(s, a, h) + zi * CoshDifferenceRatio(s, a, b, h)) / (s2 * s) +
             (m_Y[i] - zi / s2) * (h * h - b * b) / (2.0 * h) + (m_Y[j] - zj / s2) * a * a / (2.0 * h);
    return true;
}

bool TensionSpline::Integral(int i, int j, double x, double& result, std::string& message) {
    double piece = 0.0;
    if (!IntegralValue(i, j, x, piece, message)) return false;
    if (m_IntegralsStale) {
        const int n = static_cast<int>(m_X.size());
        // Built in a local vector, so a failure part way leaves the cache marked stale.
        std::vector<double> knots(n, 0.0);
        for (int k = 1; k < n; ++k) {
            double step = 0.0;
            if (!IntegralValue(k - 1, k, m_X[k], step, message)) return false;
            knots[k] = knots[k - 1] + step;
        }
        m_KnotIntegrals = std::move(knots);
        m_IntegralsStale = false;
    }
    // The area from the first knot to x. In the example each interval contributes 0.625, so x = 2
    // gives 1.25.
    result = m_KnotIntegrals[i] + piece;
    return true;
}

void TensionSpline::Interval(double x, int& lo, int& hi) const {
    const int n = static_cast<int>(m_X.size());
    lo = 0;
    hi = n - 1;
    if (n < 3) return;
    while (hi - lo > 1) {
        const int mid = (hi + lo) / 2;
        // A knot belongs to the interval on its right, except the last one. An x beyond either end
        // gets the end interval, whose formula then extrapolates.
        if (x < m_X[mid]) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
}

bool TensionSpline::Evaluate(double x, double& value, double& derivative, double& integral,
                             std::string& message) {
    // Results go to locals first, so a failure leaves all three outputs unchanged.
    double v = 0.0, d = 0.0, area = 0.0;
    int lo = 0, hi = 0;
    Interval(x, lo, hi);
    if (!Value(lo, hi, x, v, message)) return false;
    if (!DerivValue(lo, hi, x, d, message)) return false;
    if (!Integral(lo, hi, x, area, message)) return false;
    value = v;
    derivative = d;
    integral = area;
    return true;
}

bool TensionSpline::ValueAndDeriv(double x, double& value, double& derivative,
                                  std::string& message) const {
    double v = 0.0, d = 0.0;
    int lo = 0, hi = 0;
    // Leaves the integral cache alone, which is what lets this method be const.
    Interval(x, lo, hi);
    if (!Value(lo, hi, x, v, message)) return false;
    if (!DerivValue(lo, hi, x, d, message)) return false;
    value = v;
    derivative = d;
    return true;
}
