#include "numeric/hybrid_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "numeric/interpolation.h"
#include "numeric/open_tail.h"
#include "numeric/quadrature.h"
#include "numeric/special_functions.h"
#include "store/numbers.h"

namespace {

constexpr double kSqrtPi = 1.77245385090552;
// Relative accuracy of the person-years integrals.
constexpr double kIntegrationTolerance = 1e-7;

using Order = HybridCurvePolicy::Order;

// The curvature that gives an interval of length h, starting at the value
// lo and ending at hi, the mean intensity mean.
double CurvatureFor(Order order, double lo, double hi, double mean, double h) {
    if (order == Order::kScaleFirst) return 12.0 / (h * h) * (0.5 * (lo + hi) - mean);
    return 12.0 * (0.5 * (lo + hi) - mean) / (h * h);
}

}  // namespace

bool HybridCurve::Build(const std::vector<double>& x, const std::vector<double>& sf, bool open, double openYears,
                        std::string& err) {
    if (x.size() != sf.size() || x.size() < 2) {
        err = "Err: HybridCurve::Build: needs at least two nodes, with as many survival fractions as ages.";
        return false;
    }
    const int n = static_cast<int>(x.size());
    Reset(n, open);
    m_Origin = x[0];
    m_Radix = sf[0];
    for (int i = 0; i < n; ++i) {
        m_Nodes.x[i] = x[i] - m_Origin;
        m_Nodes.sf[i] = sf[i] / m_Radix;
    }
    return Shape(openYears / m_Radix, err);
}

void HybridCurve::Reset(int n, bool open) {
    const std::size_t size = static_cast<std::size_t>(std::max(n, 0));
    m_Origin = 0.0;
    m_Radix = 1.0;
    m_Nodes.x.assign(size, 0.0);
    m_Nodes.sf.assign(size, 0.0);
    m_Nodes.intensity.assign(size, 0.0);
    m_Nodes.curvature.assign(size, 0.0);
    m_Nodes.ssf.assign(size, 0.0);
    if (size > 0) m_Nodes.sf[0] = 1.0;
    m_Nodes.open = open;
    m_Nodes.openRate = 0.0;
    m_Nodes.tailSlope = 0.0;
}

void HybridCurve::Restore(HybridNodes nodes) {
    m_Origin = 0.0;
    m_Radix = 1.0;
    m_Nodes = std::move(nodes);
}

bool HybridCurve::Shape(double openYears, std::string& err) {
    const int n = NodeCount();
    std::vector<double>& mu = m_Nodes.intensity;
    std::vector<double>& k = m_Nodes.curvature;
    std::vector<double> h(n - 1), mean(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        h[i] = m_Nodes.x[i + 1] - m_Nodes.x[i];
        mean[i] = -std::log(m_Nodes.sf[i + 1] / m_Nodes.sf[i]) / h[i];
    }
    // Interior nodes: each neighbouring mean weighted by the other interval's
    // length (the line through the interval midpoints), then kept in [0,
    // twice the smaller mean] (the upper bound wins).
    for (int j = 1; j + 1 < n; ++j) {
        const double weighted = (h[j] * mean[j - 1] + h[j - 1] * mean[j]) / (h[j - 1] + h[j]);
        mu[j] = std::min(std::max(weighted, 0.0), 2.0 * std::min(mean[j - 1], mean[j]));
    }
    // The first interval is a straight line with its mean (with two nodes
    // mu[1] is still 0 here); the interior ones take the curvature that gives
    // theirs.
    mu[0] = 2.0 * mean[0] - mu[1];
    for (int i = 1; i + 2 < n; ++i) k[i] = CurvatureFor(m_Policy->order, mu[i], mu[i + 1], mean[i], h[i]);
    if (!m_Nodes.open) {
        mu[n - 1] = 2.0 * mean[n - 2] - mu[n - 2];
        k[n - 2] = 0.0;
    } else {
        m_Nodes.openRate = m_Nodes.sf[n - 1] / openYears;
        if (!SolveOpenTail(m_Nodes.sf[n - 1], true, err)) return false;
    }
    return CumulateYears(err);
}

bool HybridCurve::CumulateYears(std::string& err) {
    m_Nodes.ssf[0] = 0.0;
    for (int i = 1; i < NodeCount(); ++i) {
        double years = 0.0;
        if (!IntSurvFrac(i - 1, m_Nodes.x[i], years, err)) return false;
        m_Nodes.ssf[i] = m_Nodes.ssf[i - 1] + years;
    }
    return true;
}

bool HybridCurve::SolveOpenTail(double sLast, bool check, std::string& err) {
    const double rate = m_Nodes.openRate;
    // The fallback below would install this rate as the tail intensity.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        err = m_Policy->openRateFailure(rate);
        return false;
    }
    const int n = NodeCount();
    std::vector<double>& mu = m_Nodes.intensity;
    const double h = m_Nodes.x[n - 1] - m_Nodes.x[n - 2];
    const double mean = -std::log(sLast / m_Nodes.sf[n - 2]) / h;
    const auto setLast = [&](double last, double slope) {
        mu[n - 1] = last;
        m_Nodes.curvature[n - 2] = CurvatureFor(m_Policy->order, mu[n - 2], last, mean, h);
        m_Nodes.tailSlope = slope;
    };
    // mu[n-1] = a + b s makes the slope of mu at the last node equal to the
    // tail slope s, given the curvature that keeps the interval's mean.
    double last = 0.0, slope = 0.0;
    std::string ignored;
    if (!SolveOpenForceSlope(0.5 * (3.0 * mean - mu[n - 2]), 0.25 * h, rate, last, slope, ignored)) {
        last = rate;  // a constant intensity in the open interval, tested for a dip like a solution
        slope = 0.0;
    }
    setLast(last, slope);
    if (!check || !DipsBelowZero(n - 2)) return true;
    double flatSlope = 0.0;
    // With u = t/h the interval's intensity is mu_0 (1-u)^2 + 2 (3 mean -
    // mu_0 - L) u (1-u) + L u^2 for the last node value L; mu_0 is at most
    // twice the mean, so any L in [0, mean] keeps it at or above 0. An open
    // rate far above the mean needs a tail steeper than slope 1.
    if (mean > 0.0 && (SolveOpenSlope(rate, mean, flatSlope, ignored) ||
                       SolveSteepOpenSlope(rate, mean, flatSlope, ignored))) {
        setLast(mean, flatSlope);
    } else if (mean == 0.0) {
        // No decrement in the interval (its node values are then 0 too): the
        // tail rises from 0, and E(0, s) = sqrt(pi / 2s) = 1/rate gives s.
        setLast(0.0, 0.5 * std::numbers::pi * rate * rate);
    }
    return true;
}

bool HybridCurve::DipsBelowZero(int i) const {
    const double h = m_Nodes.x[i + 1] - m_Nodes.x[i];
    const double f0 = m_Nodes.intensity[i], f1 = m_Nodes.intensity[i + 1], k = m_Nodes.curvature[i];
    // mu(t) = f0 + (f1 - f0) t/h - (k/2)(h t - t^2) turns at t = h/2 - (f1 - f0)/(k h).
    const double turn = 0.5 * h - (f1 - f0) / (k * h);
    if (m_Policy->dipTest == HybridCurvePolicy::DipTest::kTurningPoint) {
        return turn > 0.0 && turn < h && f0 - 0.5 * k * turn * turn < 0.0;
    }
    // A convex quadratic is smallest at its turning point; otherwise mu is
    // smallest at an end, and a negative end value is also negative just
    // inside the interval.
    if (k > 0.0 && turn > 0.0 && turn < h) return Intensity(i, m_Nodes.x[i] + turn) < 0.0;
    return std::min(f0, f1) < 0.0;
}

double HybridCurve::Intensity(int i, double t) const {
    const std::vector<double>& x = m_Nodes.x;
    const std::vector<double>& mu = m_Nodes.intensity;
    const int n = NodeCount();
    if (i >= n - 1) return mu[n - 1] + TailSlope() * (t - x[n - 1]);
    const double h = x[i + 1] - x[i];
    const double u = t - x[i];
    return (1.0 - u / h) * mu[i] + (u / h) * mu[i + 1] - 0.5 * m_Nodes.curvature[i] * (h * u - u * u);
}

double HybridCurve::IntIntensity(int i, double t) const {
    const std::vector<double>& x = m_Nodes.x;
    const std::vector<double>& mu = m_Nodes.intensity;
    const int n = NodeCount();
    if (i >= n - 1) {
        const double u = t - x[n - 1];
        return mu[n - 1] * u + 0.5 * TailSlope() * u * u;
    }
    const double h = x[i + 1] - x[i];
    const double u = t - x[i];
    const double upper = m_Policy->order == Order::kScaleFirst ? mu[i + 1] * u * u / (2.0 * h)
                                                              : (u * u / (2.0 * h)) * mu[i + 1];
    return (u - u * u / (2.0 * h)) * mu[i] + upper -
           0.5 * m_Nodes.curvature[i] * (h * u * u / 2.0 - u * u * u / 3.0);
}

double HybridCurve::SurvivalIn(int i, double t) const { return m_Nodes.sf[i] * std::exp(-IntIntensity(i, t)); }

double HybridCurve::TailSlope() const {
    if (m_Nodes.open) return m_Nodes.tailSlope;
    const std::vector<double>& x = m_Nodes.x;
    const std::vector<double>& mu = m_Nodes.intensity;
    const int n = NodeCount();
    if (n < 2) return 0.0;
    const double last = x[n - 1];
    double s = (mu[n - 1] - mu[n - 2]) / (last - x[n - 2]);
    // The chords from nodes n-3 and n-4 are not tried.
    for (int i = n - 5; s < 0.0 && i >= 0; --i) s = (mu[n - 1] - mu[i]) / (last - x[i]);
    return s > 0.0 ? s : 0.0;
}

bool HybridCurve::TailYears(double t, double& years, std::string& err) const {
    const int n = NodeCount();
    const double d = m_Nodes.intensity[n - 1];
    const double b = TailSlope();
    const double lastAge = m_Origin + m_Nodes.x[n - 1];
    if (b < 0.0) {
        err = m_Policy->tailFailure(lastAge, d, b);
        return false;
    }
    const bool toInfinity = IsPositiveInfinity(t);
    const double u = t - m_Nodes.x[n - 1];
    double result = 0.0;
    if (b == 0.0) {
        // (1 - exp(-d u)) / d without cancellation for small d u.
        result = toInfinity ? 1.0 / d : (d == 0.0 ? u : -std::expm1(-d * u) / d);
    } else {
        // The integral of exp(-d v - b v^2/2) over [0, u]: with g = sqrt(2b),
        // r = d/g and w = r + g u/2 it is sqrt(pi)/g (erfcx(r) - exp(r^2 - w^2)
        // erfcx(w)), where w^2 - r^2 = u (d + b u/2) is the integrated
        // intensity. This form holds also for d = 0.
        const double g = std::sqrt(2.0 * b);
        const double r = d / g;
        double scaled = ErfcScaled(r);
        const double integrated =
            m_Policy->order == Order::kScaleFirst ? d * u + 0.5 * b * u * u : u * (d + 0.5 * b * u);
        if (!toInfinity) scaled -= std::exp(-integrated) * ErfcScaled(r + 0.5 * g * u);
        result = kSqrtPi * scaled / g;
    }
    result *= m_Nodes.sf[n - 1];
    // A tail without intensity (d = 0, b = 0) lives for ever.
    if (!std::isfinite(result) || result < 0.0) {
        err = m_Policy->tailFailure(lastAge, d, b);
        return false;
    }
    years = result;
    return true;
}

bool HybridCurve::IntSurvFrac(int i, double t, double& years, std::string& err) const {
    if (t > m_Nodes.x[NodeCount() - 1]) return TailYears(t, years, err);
    if (t == m_Nodes.x[i]) {
        years = 0.0;
        return true;
    }
    Integrator integrator;
    integrator.m_Tolerance = kIntegrationTolerance;
    integrator.m_Function = [this, i](double v) { return SurvivalIn(i, v); };
    std::string message;
    if (!integrator.Integrate(m_Nodes.x[i], t, years, message)) {
        err = m_Policy->integralFailure + message;
        return false;
    }
    return true;
}

bool HybridCurve::Evaluate(double x, double& sf, double& cumYears, double& dsf, std::string& err) const {
    if (NodeCount() < 2) {
        err = "Err: HybridCurve::Evaluate: the curve is not built.";
        return false;
    }
    const double t = x - m_Origin;
    if (t < 0.0) {
        sf = cumYears = dsf = 0.0;
        return true;
    }
    const int n = NodeCount();
    if (t == 0.0) {
        sf = m_Radix;
        cumYears = 0.0;
        dsf = -m_Nodes.intensity[0] * m_Radix;
        return true;
    }
    if (IsPositiveInfinity(t)) {
        double tail = 0.0;
        if (!TailYears(t, tail, err)) return false;
        sf = dsf = 0.0;
        cumYears = (m_Nodes.ssf[n - 1] + tail) * m_Radix;
        return true;
    }
    int i = 0;
    LocateIndex(m_Nodes.x, t, i);
    i = std::max(i, 0);
    double years = 0.0;
    if (!IntSurvFrac(i, t, years, err)) return false;
    sf = SurvivalIn(i, t) * m_Radix;
    dsf = -Intensity(i, t) * sf;
    cumYears = (m_Nodes.ssf[i] + years) * m_Radix;
    return true;
}
