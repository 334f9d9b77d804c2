#include "mortality/hybrid_force_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/format.h"
#include "mortality/open_interval.h"
#include "numeric/interpolation.h"
#include "numeric/quadrature.h"
#include "numeric/special_functions.h"

namespace {

constexpr double kSqrtPi = 1.77245385090552;
// Relative accuracy of the person-years integrals.
constexpr double kIntegrationTolerance = 1e-7;

bool IsPositiveInfinity(double x) { return x == std::numeric_limits<double>::infinity(); }

// The n finite nodes must give finite, positive interval lengths and
// logarithms of survival ratios: ages finite and ascending, fractions
// finite and positive.
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, std::size_t n, std::string& err) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(xend[i]) || (i > 0 && !(xend[i] > xend[i - 1]))) {
            err = "Err: Node age " + FormatNumber(xend[i]) + " in HybridForce::BuildFromSF" +
                  (i > 0 ? " after age " + FormatNumber(xend[i - 1]) : std::string()) +
                  ": node ages must be finite and ascend.";
            return false;
        }
        if (!(sf[i] > 0.0) || !std::isfinite(sf[i])) {
            err = "Err: Survival fraction " + FormatNumber(sf[i]) + " at age " + FormatNumber(xend[i]) +
                  " in HybridForce::BuildFromSF must be a positive number.";
            return false;
        }
    }
    return true;
}

}  // namespace

void HybridForce::Resize(int n) {
    const std::size_t size = static_cast<std::size_t>(n);
    if (m_X.size() == size) return;
    m_X.resize(size);
    m_SF.resize(size);
    m_Force.resize(size);
    m_Curvature.resize(size);
    m_SSF.resize(size);
}

bool HybridForce::ExtrapFromSF(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                               double openYears) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in HybridForce::ExtrapFromSF.";
        return false;
    }
    if (xend.empty()) {
        err = "BuildFromSF: xend has zero size.";
        return false;
    }
    const bool open = IsPositiveInfinity(xend.back());
    const std::size_t n = xend.size() - (open ? 1 : 0);
    if (n < 2) {
        err = "HybridForce::BuildFromSF: Need at least two nodes";
        return false;
    }
    if (!CheckNodes(xend, sf, n, err)) return false;
    m_Open = open;
    m_X0 = xend[0];
    m_SF0 = sf[0];
    Resize(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
        m_X[i] = xend[i] - m_X0;
        m_SF[i] = sf[i] / m_SF0;
    }
    return BuildFromNodes(openYears / m_SF0, err);
}

bool HybridForce::BuildFromNodes(double openYears, std::string& err) {
    const int n = NodeCount();
    std::vector<double> h(n - 1), mbar(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        h[i] = m_X[i + 1] - m_X[i];
        mbar[i] = -std::log(m_SF[i + 1] / m_SF[i]) / h[i];
    }
    // Interior nodes: the line through the interval midpoints at (X, mean
    // force), then limited to [0, twice the smaller neighbouring mean].
    for (int j = 1; j + 1 < n; ++j) {
        m_Force[j] = (h[j] * mbar[j - 1] + h[j - 1] * mbar[j]) / (h[j - 1] + h[j]);
    }
    for (int j = 1; j + 1 < n; ++j) {
        m_Force[j] = std::min(std::max(m_Force[j], 0.0), 2.0 * std::min(mbar[j - 1], mbar[j]));
    }
    // With two nodes F[1] is not set above; it starts at 0 on every build so
    // that the curve depends on the data alone.
    if (n == 2) m_Force[1] = 0.0;
    // The first interval is a straight line with mean mbar[0].
    m_Force[0] = 2.0 * mbar[0] - m_Force[1];
    m_Curvature[0] = 0.0;
    for (int i = 1; i + 2 < n; ++i) {
        m_Curvature[i] = 12.0 * (0.5 * (m_Force[i] + m_Force[i + 1]) - mbar[i]) / (h[i] * h[i]);
    }
    m_Curvature[n - 1] = 0.0;
    m_TailSlope = 0.0;
    if (!m_Open) {
        m_OpenRate = 0.0;
        m_Force[n - 1] = 2.0 * mbar[n - 2] - m_Force[n - 2];
        m_Curvature[n - 2] = 0.0;
    } else {
        if (openYears == 0.0) {
            err = "Zero person-years lived in open interval";
            return false;
        }
        // Negative or unbounded years would give a negative or zero open rate.
        if (!(openYears > 0.0) || !std::isfinite(openYears)) {
            err = "Err: Person-years lived in open interval must be a positive number, not " +
                  FormatNumber(openYears * m_SF0) + ".";
            return false;
        }
        m_OpenRate = m_SF[n - 1] / openYears;
        if (!SolveOpenTail(m_SF[n - 1], err, true)) return false;
    }
    return CumulateYears(err);
}

bool HybridForce::CumulateYears(std::string& err) {
    m_SSF[0] = 0.0;
    for (int i = 1; i < NodeCount(); ++i) {
        double years = 0.0;
        if (!IntSurvFrac(i - 1, m_X[i], years, err)) return false;
        m_SSF[i] = m_SSF[i - 1] + years;
    }
    return true;
}

bool HybridForce::SolveOpenTail(double sLast, std::string& err, bool check) {
    // The fallback below would install this rate as the tail force.
    if (!(m_OpenRate > 0.0) || !std::isfinite(m_OpenRate)) {
        err = "Err: Death rate " + FormatNumber(m_OpenRate) +
              " of the open interval must be a positive number in HybridForce::SolveOpenTail.";
        return false;
    }
    const int n = NodeCount();
    const double h = m_X[n - 1] - m_X[n - 2];
    const double mbar = -std::log(sLast / m_SF[n - 2]) / h;
    const auto curvature = [&](double lastForce) {
        return 12.0 * (0.5 * (m_Force[n - 2] + lastForce) - mbar) / (h * h);
    };
    // F[n-1] = a + b s makes the force's slope at the last node equal to the
    // tail slope s, given the curvature that keeps the interval's mean.
    double force = 0.0, slope = 0.0;
    std::string solverMessage;
    if (!SolveOpenForceSlope(0.5 * (3.0 * mbar - m_Force[n - 2]), 0.25 * h, m_OpenRate, force, slope,
                             solverMessage)) {
        m_Force[n - 1] = m_OpenRate;
        m_Curvature[n - 2] = curvature(m_OpenRate);
        m_TailSlope = 0.0;
        return true;
    }
    m_Force[n - 1] = force;
    m_Curvature[n - 2] = curvature(force);
    m_TailSlope = slope;
    if (!check || !DipsBelowZero(n - 2)) return true;
    double flatSlope = 0.0;
    if (SolveOpenSlope(m_OpenRate, mbar, flatSlope, solverMessage)) {
        m_Force[n - 1] = mbar;
        m_Curvature[n - 2] = curvature(mbar);
        m_TailSlope = flatSlope;
    }
    return true;
}

bool HybridForce::DipsBelowZero(int i) const {
    const double h = m_X[i + 1] - m_X[i];
    const double f0 = m_Force[i], f1 = m_Force[i + 1], k = m_Curvature[i];
    // mu(t) = f0 + (f1 - f0) t/h - (k/2)(h t - t^2) is convex for k > 0,
    // with its turning point at t = h/2 - (f1 - f0)/(k h).
    if (k > 0.0) {
        const double turn = 0.5 * h - (f1 - f0) / (k * h);
        if (turn > 0.0 && turn < h) return Force(i, m_X[i] + turn) < 0.0;
    }
    // Otherwise the force is smallest at an end; a negative end value is
    // also negative just inside the interval.
    return std::min(f0, f1) < 0.0;
}

double HybridForce::Force(int i, double t) const {
    const int n = NodeCount();
    if (i >= n - 1) return m_Force[n - 1] + TailSlope() * (t - m_X[n - 1]);
    const double h = m_X[i + 1] - m_X[i];
    const double u = t - m_X[i];
    return (1.0 - u / h) * m_Force[i] + (u / h) * m_Force[i + 1] - 0.5 * m_Curvature[i] * (h * u - u * u);
}

double HybridForce::IntForce(int i, double t) const {
    const int n = NodeCount();
    if (i >= n - 1) {
        const double u = t - m_X[n - 1];
        return m_Force[n - 1] * u + 0.5 * TailSlope() * u * u;
    }
    const double h = m_X[i + 1] - m_X[i];
    const double u = t - m_X[i];
    return (u - u * u / (2.0 * h)) * m_Force[i] + (u * u / (2.0 * h)) * m_Force[i + 1] -
           0.5 * m_Curvature[i] * (h * u * u / 2.0 - u * u * u / 3.0);
}

double HybridForce::TailSlope() const {
    if (m_Open) return m_TailSlope;
    const int n = NodeCount();
    const double last = m_X[n - 1];
    double s = (m_Force[n - 1] - m_Force[n - 2]) / (last - m_X[n - 2]);
    // Nodes n-3 and n-4 are not tried.
    for (int i = n - 5; s < 0.0 && i >= 0; --i) s = (m_Force[n - 1] - m_Force[i]) / (last - m_X[i]);
    return s > 0.0 ? s : 0.0;
}

bool HybridForce::TailYears(double t, double& years, std::string& err) const {
    const int n = NodeCount();
    const double d = m_Force[n - 1];
    const double b = TailSlope();
    if (b < 0.0) {
        err = "HybridForceMBM: Force has negative slope in the tail";
        return false;
    }
    const bool toInfinity = IsPositiveInfinity(t);
    const double u = t - m_X[n - 1];
    double result = 0.0;
    if (b == 0.0) {
        // (1 - exp(-d u)) / d without cancellation for small d u.
        result = toInfinity ? 1.0 / d : (d == 0.0 ? u : -std::expm1(-d * u) / d);
    } else {
        // The integral of exp(-d v - b v^2/2) over [0, u]: with g = sqrt(2b),
        // r = d/g and w = r + g u/2 it is sqrt(pi)/g (erfcx(r) - exp(r^2 - w^2)
        // erfcx(w)), where w^2 - r^2 = u (d + b u/2) is the integrated force.
        // This form holds also for d = 0.
        const double g = std::sqrt(2.0 * b);
        const double r = d / g;
        double scaled = ErfcScaled(r);
        if (!toInfinity) scaled -= std::exp(-u * (d + 0.5 * b * u)) * ErfcScaled(r + 0.5 * g * u);
        result = kSqrtPi * scaled / g;
    }
    result *= m_SF[n - 1];
    // A tail without force (d = 0, b = 0) lives for ever.
    if (!std::isfinite(result) || result < 0.0) {
        err = "Err: HybridForce: the tail beyond age " + FormatNumber(m_X0 + m_X[n - 1]) + " (force " +
              FormatNumber(d) + ", slope " + FormatNumber(b) + ") gives no finite person-years lived.";
        return false;
    }
    years = result;
    return true;
}

bool HybridForce::IntSurvFrac(int i, double t, double& years, std::string& err) const {
    const int n = NodeCount();
    if (t > m_X[n - 1]) return TailYears(t, years, err);
    if (t == m_X[i]) {
        years = 0.0;
        return true;
    }
    Integrator integrator;
    integrator.m_Tolerance = kIntegrationTolerance;
    integrator.m_Function = [this, i](double v) { return m_SF[i] * std::exp(-IntForce(i, v)); };
    std::string message;
    if (!integrator.Integrate(m_X[i], t, years, message)) {
        err = "HybridForce: IntSurvFrac. " + message;
        return false;
    }
    return true;
}

bool HybridForce::SF(double x, double& sf, double& cumYears, double& dsf, std::string& err) const {
    if (std::isnan(x)) {
        err = "Err: HybridForce::SF: the age is not a number.";
        return false;
    }
    const double t = x - m_X0;
    if (t < 0.0) {
        sf = cumYears = dsf = 0.0;
        return true;
    }
    if (m_X.empty()) {
        err = "HybridForce:: m_X has zero size.";
        return false;
    }
    const int n = NodeCount();
    if (t == 0.0) {
        sf = m_SF0;
        cumYears = 0.0;
        dsf = -m_Force[0] * m_SF0;
        return true;
    }
    if (IsPositiveInfinity(t)) {
        double tail = 0.0;
        if (!TailYears(t, tail, err)) return false;
        sf = dsf = 0.0;
        cumYears = (m_SSF[n - 1] + tail) * m_SF0;
        return true;
    }
    int i = 0;
    LocateIndex(m_X, t, i);
    i = std::max(i, 0);
    double years = 0.0;
    if (!IntSurvFrac(i, t, years, err)) return false;
    sf = m_SF[i] * std::exp(-IntForce(i, t)) * m_SF0;
    dsf = -Force(i, t) * sf;
    cumYears = (m_SSF[i] + years) * m_SF0;
    return true;
}
