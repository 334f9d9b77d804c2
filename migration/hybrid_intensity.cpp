#include "migration/hybrid_intensity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "migration/constant_intensity.h"
#include "mortality/open_interval.h"
#include "numeric/interpolation.h"
#include "numeric/quadrature.h"
#include "numeric/special_functions.h"
#include "store/parameter_table.h"

namespace {

constexpr double kSqrtPi = 1.77245385090552;
// Relative accuracy of the person-years integrals.
constexpr double kIntegrationTolerance = 1e-7;
constexpr int kNewtonSteps = 20;
constexpr double kNewtonRelative = 1e-7;
// A Newton step below this is converged whatever the size of the solved
// value, so that a value that tends to 0 (a rate of 0) also stops.
constexpr double kNewtonAbsolute = 1e-10;
constexpr int kFixedPointSteps = 30;
constexpr double kFixedPointTolerance = 1e-10;

bool IsInfinite(double x) { return x == std::numeric_limits<double>::infinity(); }

std::string Format(double x) { return PropertyValue(x).ToString(); }

bool Integrate(const std::function<double(double)>& f, double a, double b, double& out, const std::string& label,
               std::string& err) {
    Integrator integrator;
    integrator.m_Tolerance = kIntegrationTolerance;
    integrator.m_Function = f;
    std::string message;
    if (!integrator.Integrate(a, b, out, message)) {
        err = label + message;
        return false;
    }
    return true;
}

// The new end value sEnd' of an interval that starts at base and ends with
// sEnd on the curve, when the curve's rate over the data interval is
// (sStart - sEnd) / years and the data's rate is r: the cumulative intensity
// from base is scaled by their ratio. A rate of 0 keeps base; a curve without
// migrants over the data gives no ratio, and r then holds from baseAge.
double ScaledEnd(double base, double baseAge, double endAge, double r, double sStart, double sEnd, double years) {
    if (r == 0.0) return base;
    if (sStart == sEnd) return base * std::exp(-r * (endAge - baseAge));
    return base / std::exp(r * std::log(base / sEnd) * years / (sStart - sEnd));
}

}  // namespace

void HybridIntensityMigrationBuildMethod::Reset(int n) {
    const std::size_t size = static_cast<std::size_t>(n);
    m_X.assign(size, 0.0);
    m_SF.assign(size, 0.0);
    m_Intensity.assign(size, 0.0);
    m_Curvature.assign(size, 0.0);
    m_SSF.assign(size, 0.0);
    m_OpenRate = 0.0;
    m_OpenSlope = 0.0;
}

bool HybridIntensityMigrationBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                      double openPersonYears, std::string& err) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in HybridIntensityMigrationBuildMethod::BuildFromSF.";
        return false;
    }
    if (xend.empty()) {
        err = "BuildFromSF: xend has zero size.";
        return false;
    }
    const bool open = IsInfinite(xend.back());
    const int k = static_cast<int>(xend.size()) - (open ? 1 : 0);  // closed intervals
    const int n = k + 1;                                          // nodes
    if (n < 2) {
        err = "HybridIntensity::BuildFromSF: Need at least two nodes";
        return false;
    }
    if (!CheckSFNodes(xend, sf, "HybridIntensityMigrationBuildMethod::BuildFromSF", err)) return false;
    if (open) {
        if (openPersonYears == 0.0) {
            err = "Zero person-years lived in open interval";
            return false;
        }
        if (!(openPersonYears > 0.0) || !std::isfinite(openPersonYears)) {
            err = "Err: Person-years lived in the open interval must be a positive number in "
                  "HybridIntensityMigrationBuildMethod::BuildFromSF, not " +
                  Format(openPersonYears) + ".";
            return false;
        }
    }
    Reset(n);
    m_OpenInterval = open;
    m_SF[0] = 1.0;
    for (int i = 0; i < k; ++i) {
        m_X[i + 1] = xend[i];
        m_SF[i + 1] = sf[i];
    }
    // Mean intensity and length of each closed interval.
    std::vector<double> mean(k), h(k);
    for (int j = 0; j < k; ++j) {
        h[j] = m_X[j + 1] - m_X[j];
        mean[j] = -std::log(m_SF[j + 1] / m_SF[j]) / h[j];
    }
    // Interior nodes: each neighbouring mean weighted by the other interval's
    // length, then kept in [0, twice the smaller mean] (the upper bound wins).
    for (int j = 1; j < k; ++j) {
        const double weighted = (h[j] * mean[j - 1] + h[j - 1] * mean[j]) / (h[j - 1] + h[j]);
        m_Intensity[j] = std::min(std::max(weighted, 0.0), 2.0 * std::min(mean[j - 1], mean[j]));
    }
    // The first interval is linear with mean m_0; the interior ones take the
    // curvature that gives their mean.
    m_Intensity[0] = 2.0 * mean[0] - m_Intensity[1];
    m_Curvature[0] = 0.0;
    for (int j = 1; j + 1 < k; ++j) {
        m_Curvature[j] = 12.0 / (h[j] * h[j]) * (0.5 * (m_Intensity[j] + m_Intensity[j + 1]) - mean[j]);
    }
    if (!open) {
        m_Intensity[k] = 2.0 * mean[k - 1] - m_Intensity[k - 1];
        m_Curvature[k - 1] = 0.0;
    } else {
        m_OpenRate = m_SF[k] / openPersonYears;
        SolveOpenIntensity(m_SF[k], true);
    }
    return CumulatePersonYears(err);
}

void HybridIntensityMigrationBuildMethod::SolveOpenIntensity(double sEnd, bool test) {
    const int n = NodeCount();
    const double h = m_X[n - 1] - m_X[n - 2];
    const double mean = -std::log(sEnd / m_SF[n - 2]) / h;
    const double start = m_Intensity[n - 2];
    const auto curvature = [&](double last) { return 12.0 / (h * h) * (0.5 * (start + last) - mean); };
    // With the last node value a + b s the last closed interval, of mean
    // `mean`, ends with the slope s of the open interval's line.
    double force = 0.0, slope = 0.0;
    std::string ignored;
    if (!SolveOpenForceSlope(0.5 * (3.0 * mean - start), 0.25 * h, m_OpenRate, force, slope, ignored)) {
        // A constant intensity in the open interval.
        m_Intensity[n - 1] = m_OpenRate;
        m_OpenSlope = 0.0;
        m_Curvature[n - 2] = curvature(m_OpenRate);
        return;
    }
    m_Intensity[n - 1] = force;
    m_OpenSlope = slope;
    m_Curvature[n - 2] = curvature(force);
    if (!test) return;
    // Where the last closed interval's quadratic turns inside the interval
    // below 0, start the open line at the interval's mean instead.
    const double k = m_Curvature[n - 2];
    const double turn = 0.5 * h - (m_Intensity[n - 1] - start) / (h * k);
    if (!(turn > 0.0 && turn < h) || !(start - 0.5 * k * turn * turn < 0.0)) return;
    double flatSlope = 0.0;
    if (SolveOpenSlope(m_OpenRate, mean, flatSlope, ignored)) {
        m_Intensity[n - 1] = mean;
        m_OpenSlope = flatSlope;
        m_Curvature[n - 2] = curvature(mean);
    }
}

bool HybridIntensityMigrationBuildMethod::CumulatePersonYears(std::string& err) {
    m_SSF[0] = 0.0;
    for (int i = 1; i < NodeCount(); ++i) {
        double years = 0.0;
        if (!IntSurvFrac(i - 1, m_X[i], years, err)) return false;
        m_SSF[i] = m_SSF[i - 1] + years;
    }
    return true;
}

double HybridIntensityMigrationBuildMethod::TailSlope() const {
    if (m_OpenInterval) return m_OpenSlope;
    const int n = NodeCount();
    if (n < 2) return 0.0;
    const double last = m_X[n - 1];
    double s = (m_Intensity[n - 1] - m_Intensity[n - 2]) / (last - m_X[n - 2]);
    // The chords from nodes n-3 and n-4 are not tried.
    for (int j = n - 5; s < 0.0 && j >= 0; --j) s = (m_Intensity[n - 1] - m_Intensity[j]) / (last - m_X[j]);
    return s > 0.0 ? s : 0.0;
}

double HybridIntensityMigrationBuildMethod::IntIntensity(int i, double x) const {
    const int n = NodeCount();
    if (i >= n - 1) {
        const double d = x - m_X[n - 1];
        return m_Intensity[n - 1] * d + 0.5 * TailSlope() * d * d;
    }
    const double h = m_X[i + 1] - m_X[i];
    const double t = x - m_X[i];
    return m_Intensity[i] * (t - t * t / (2.0 * h)) + m_Intensity[i + 1] * t * t / (2.0 * h) -
           0.5 * m_Curvature[i] * (h * t * t / 2.0 - t * t * t / 3.0);
}

bool HybridIntensityMigrationBuildMethod::IntSurvFrac(int i, double x, double& out, std::string& err) const {
    if (x > m_X[NodeCount() - 1]) return OpenPersonYears(x, out, err);
    if (x == m_X[i]) {
        out = 0.0;
        return true;
    }
    return Integrate([this, i](double t) { return SurvivalIn(i, t); }, m_X[i], x, out,
                     "HybridIntensity: IntSurvFrac. ", err);
}

bool HybridIntensityMigrationBuildMethod::OpenPersonYears(double x, double& out, std::string& err) const {
    const int n = NodeCount();
    const double mu = m_Intensity[n - 1];
    const double b = TailSlope();
    const bool toInfinity = IsInfinite(x);
    const double d = x - m_X[n - 1];
    double years = 0.0;
    if (b == 0.0) {
        if (toInfinity) {
            years = mu > 0.0 ? 1.0 / mu : std::numeric_limits<double>::infinity();
        } else {
            years = mu == 0.0 ? d : -std::expm1(-mu * d) / mu;
        }
    } else {
        // The integral of exp(-mu t - b t^2/2) over [0, d]: with g = sqrt(2b)
        // and z = mu/g it is sqrt(pi)/g (erfcx(z) - exp(-(mu d + b d^2/2))
        // erfcx(z + g d/2)). Written with 1/g in place of z/mu, it also holds
        // for mu = 0.
        const double g = std::sqrt(2.0 * b);
        const double z = mu / g;
        double scaled = ErfcScaled(z);
        if (!toInfinity) scaled -= std::exp(-(mu * d + 0.5 * b * d * d)) * ErfcScaled(z + 0.5 * g * d);
        years = kSqrtPi * scaled / g;
    }
    years *= m_SF[n - 1];
    // A tail without intensity never empties.
    if (!std::isfinite(years) || years < 0.0) {
        err = "Err: HybridIntensity: the intensity beyond age " + Format(m_X[n - 1]) + " (" + Format(mu) +
              ", slope " + Format(b) + ") gives no finite person-years lived.";
        return false;
    }
    out = years;
    return true;
}

bool HybridIntensityMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    const int n = NodeCount();
    if (IsInfinite(x)) {
        double tail = 0.0;
        if (!OpenPersonYears(x, tail, err)) return false;
        S = 0.0;
        SSF = m_SSF[n - 1] + tail;
        return true;
    }
    int i = 0;
    LocateIndex(m_X, x, i);
    i = std::max(i, 0);
    double years = 0.0;
    if (!IntSurvFrac(i, x, years, err)) return false;
    S = SurvivalIn(i, x);
    SSF = m_SSF[i] + years;
    return true;
}

bool HybridIntensityMigrationBuildMethod::MRToSF(const MigrationRateData& data, std::vector<double>& xend,
                                                 std::vector<double>& sf, double& openPersonYears, std::string& err) {
    ConstantIntensityMigrationBuildMethod constant;
    std::string message;
    if (!constant.BuildFromMR(data, message)) {
        err = "HybridIntensity: MRToSF step 1 (constant intensity curve from the rates). " + message;
        return false;
    }
    xend.resize(data.n);
    sf.resize(data.n);
    double previous = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        xend[i] = data.xend[i];
        double years = 0.0;
        if (!constant.SF(xend[i], sf[i], years, message)) {
            err = "HybridIntensity: MRToSF step 2 (survival fractions at the interval ends). " + message;
            return false;
        }
        if (IsInfinite(xend[i])) openPersonYears = previous / data.value[i];
        previous = sf[i];
    }
    return true;
}

bool HybridIntensityMigrationBuildMethod::CloseInterval(int i, std::string& err) {
    double years = 0.0;
    if (!IntSurvFrac(i, m_X[i + 1], years, err)) return false;
    m_SF[i + 1] = SurvivalIn(i, m_X[i + 1]);
    m_SSF[i + 1] = m_SSF[i] + years;
    return true;
}

namespace {

// One of the three Newton solvers of BuildFromMR. On the data interval
// [a, e] of rate r the residual F(p) = r (person-years in [a, e]) - (S(a) -
// S(e)) vanishes when the interval's migrants equal its rate times its
// person-years. survival(t) is S under the current p, dIntegral(t) the
// derivative of the cumulative intensity by p; dS/dp = -S dI/dp.
struct NewtonSolver {
    std::function<double(double)> survival;
    std::function<double(double)> dIntegral;
    const char* name;           // names the solver in the messages
    const char* integralLabel;  // prefixes a failed derivative integral
};

// p is the solved value, which survival reads.
bool SolveByNewton(const NewtonSolver& solver, double& p, double a, double e, double r, std::string& err) {
    const auto dSurvival = [&](double t) { return -solver.survival(t) * solver.dIntegral(t); };
    for (int step = 0; step < kNewtonSteps; ++step) {
        double years = 0.0, dYears = 0.0;
        if (!Integrate(solver.survival, a, e, years, "HybridIntensity: IntSurvFrac. ", err)) return false;
        if (!Integrate(dSurvival, a, e, dYears, solver.integralLabel, err)) return false;
        const double f = r * years + solver.survival(e) - solver.survival(a);
        const double df = r * dYears + dSurvival(e) - dSurvival(a);
        const double delta = f / df;
        if (!std::isfinite(delta)) {
            err = std::string("Err: HybridIntensity: ") + solver.name + " found no Newton step on the interval from age " +
                  Format(a) + " to " + Format(e) + ".";
            return false;
        }
        p -= delta;
        if (std::abs(delta) <= std::max(kNewtonRelative * std::abs(p), kNewtonAbsolute)) return true;
    }
    err = std::string(solver.name) + ": MAXITS exceeded";
    return false;
}

}  // namespace

bool HybridIntensityMigrationBuildMethod::SolveLoIntensity(int i, double a, double e, double r, std::string& err) {
    const double x0 = m_X[i], h = m_X[i + 1] - m_X[i];
    const NewtonSolver solver{
        [this, i](double x) { return SurvivalIn(i, x); },
        [x0, h](double x) { return (x - x0) - (x - x0) * (x - x0) / (2.0 * h); },
        "SolveLoIntensity",
        "HybridIntensity: IntDSurvFracDMulo. ",
    };
    return SolveByNewton(solver, m_Intensity[i], a, e, r, err);
}

bool HybridIntensityMigrationBuildMethod::SolveCurvature(int i, double a, double e, double r, std::string& err) {
    const double x0 = m_X[i], h = m_X[i + 1] - m_X[i];
    const NewtonSolver solver{
        [this, i](double x) { return SurvivalIn(i, x); },
        [x0, h](double x) {
            const double t = x - x0;
            return -0.5 * (h * t * t / 2.0 - t * t * t / 3.0);
        },
        "SolveCurvature",
        "HybridIntensity: IntDSurvFracDCurv. ",
    };
    return SolveByNewton(solver, m_Curvature[i], a, e, r, err);
}

bool HybridIntensityMigrationBuildMethod::SolveHiIntensity(int i, double a, double e, double r, std::string& err) {
    const double x0 = m_X[i], h = m_X[i + 1] - m_X[i];
    const NewtonSolver solver{
        [this, i](double x) { return SurvivalIn(i, x); },
        [x0, h](double x) { return (x - x0) * (x - x0) / (2.0 * h); },
        "SolveHiIntensity",
        "HybridIntensity: IntDSurvFracDMuhi. ",
    };
    return SolveByNewton(solver, m_Intensity[i + 1], a, e, r, err);
}

bool HybridIntensityMigrationBuildMethod::SolveIntensityCurveFromMR(double r, double a, std::string& err) {
    const int n = NodeCount();
    const int i = n - 2;
    const double x0 = m_X[i], x1 = m_X[n - 1], s0 = m_SF[i];
    double s1 = s0 * std::exp(-r * (x1 - x0));
    for (int step = 0; step < kFixedPointSteps; ++step) {
        SolveOpenIntensity(s1, false);
        const double sa = SurvivalIn(i, a);
        double pa = 0.0, p1 = 0.0;
        if (!IntSurvFrac(i, a, pa, err) || !IntSurvFrac(i, x1, p1, err)) return false;
        const double next = x0 < a ? ScaledEnd(s0, x0, x1, r, sa, s1, p1 - pa) : ScaledEnd(sa, a, x1, r, sa, s1, p1 - pa);
        if (!std::isfinite(next) || !(next > 0.0)) {
            err = "Err: HybridIntensity: SolveIntensityCurveFromMR gave the survival fraction " + Format(next) +
                  " at age " + Format(x1) + ".";
            return false;
        }
        if (std::abs(std::log(s1 / next)) / x1 < kFixedPointTolerance) return true;
        s1 = next;
    }
    err = "SolveIntensityCurveFromMR: MAXITS exceeded";
    return false;
}

bool HybridIntensityMigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    if (data.n == 0) {
        err = "BuildFromMR: mrates has zero size.";
        return false;
    }
    const bool open = !data.xend.empty() && IsInfinite(data.xend.back());
    const int k = static_cast<int>(data.n) - (open ? 1 : 0);
    const int n = k + 1;
    if (n < 2) {
        err = "HybridIntensity::BuildFromMR: Need at least two nodes";
        return false;
    }
    if (!CheckMigrationRateData(data, "HybridIntensityMigrationBuildMethod::BuildFromMR", err)) return false;
    double prevEnd = 0.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        if (data.x[i] < prevEnd) {
            err = "Overlapping intervals not allowed";
            return false;
        }
        prevEnd = data.xend[i];
    }
    Reset(n);
    m_OpenInterval = open;
    m_SF[0] = 1.0;
    for (int i = 0; i < k; ++i) m_X[i + 1] = data.xend[i];
    const std::vector<double>& rate = data.value;
    // Interior nodes from the weighted means, bounded by the rates scaled for
    // the share of each node interval that its data interval covers.
    for (int j = 1; j < k; ++j) {
        const double hBefore = m_X[j] - m_X[j - 1], hAfter = m_X[j + 1] - m_X[j];
        const double weighted = (hAfter * rate[j - 1] + hBefore * rate[j]) / (hBefore + hAfter);
        const double r = (m_X[j] - data.x[j - 1]) / hBefore;
        const double q = (m_X[j + 1] - data.x[j]) / hAfter;
        const double f1 = std::clamp(6.0 - r * (9.0 - 4.0 * r), 0.5, 6.0);
        const double f2 = std::clamp(q * (4.0 * q - 3.0), 0.5, 1.0);
        m_Intensity[j] = std::min(std::max(weighted, 0.0), 2.0 * std::min(rate[j - 1] / f1, rate[j] / f2));
    }
    m_Intensity[0] = rate[0];
    if (!SolveLoIntensity(0, data.x[0], data.xend[0], rate[0], err)) return false;
    m_Curvature[0] = 0.0;
    if (!CloseInterval(0, err)) return false;
    for (int i = 1; i <= n - 3; ++i) {
        m_Curvature[i] = m_Curvature[i - 1];
        if (!SolveCurvature(i, data.x[i], data.xend[i], rate[i], err)) return false;
        if (!CloseInterval(i, err)) return false;
    }
    const int last = n - 2;
    if (open) {
        m_OpenRate = rate[data.n - 1];
        if (!SolveIntensityCurveFromMR(rate[last], data.x[last], err)) return false;
    } else {
        m_Curvature[last] = 0.0;
        if (!SolveHiIntensity(last, data.x[last], data.xend[last], rate[last], err)) return false;
    }
    return CloseInterval(last, err);
}

bool HybridIntensityMigrationBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("SF"), m_SF);
    FromDoubleVector(table.At("Intensity"), m_Intensity);
    FromDoubleVector(table.At("Curvature"), m_Curvature);
    FromDoubleVector(table.At("SSF"), m_SSF);
    return true;
}

// The curve locates ages among the nodes and reads the last two for its tail.
bool HybridIntensityMigrationBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    const std::string invalid =
        "Err: The parameter table of HYBRID_INTENSITY needs at least two nodes, with finite values and strictly "
        "ascending X.";
    std::vector<std::vector<double>> v;
    if (!ReadParameterRows(table,
                           {{"X", ParameterValues::Ages},
                            {"SF", ParameterValues::Fraction},
                            {"Intensity", ParameterValues::NonNegative},
                            {"Curvature"},
                            {"SSF", ParameterValues::Cumulative}},
                           {.method = "HYBRID_INTENSITY",
                            .sizes = "X, SF, Intensity, Curvature, and SSF must have same size",
                            .ages = invalid},
                           v, err)) {
        return false;
    }
    if (v[0].size() < 2) {
        err = invalid;
        return false;
    }
    m_X = std::move(v[0]);
    m_SF = std::move(v[1]);
    m_Intensity = std::move(v[2]);
    m_Curvature = std::move(v[3]);
    m_SSF = std::move(v[4]);
    m_OpenInterval = false;
    m_OpenRate = 0.0;
    m_OpenSlope = 0.0;
    return true;
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<HybridIntensityMigrationBuildMethod>("HYBRID_INTENSITY");
}  // namespace
