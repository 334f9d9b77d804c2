/*
 * Builds a migration curve whose intensity within each node interval is a straight line between
 * its end values plus a quadratic bump, and fits it either to survival fractions or to interval
 * rates. Fractions go to the shared curve object in one call. Rates are fitted interval by
 * interval from age 0 upward: the interior node intensities are fixed first, then one free
 * parameter per interval is solved so that migrants equal rate times person-years, and the
 * interval is closed to give the next its starting survival. The solvers write their trial values
 * straight into the curve's nodes, which the survival function reads back, so the order of the
 * steps matters. The nodes can also be saved to and restored from a parameter table.
 */
#include "migration/hybrid_intensity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "migration/constant_intensity.h"
#include "numeric/quadrature.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

// Relative accuracy of the person-years integrals.
constexpr double kIntegrationTolerance = 1e-7;
constexpr int kNewtonSteps = 20;
constexpr double kNewtonRelative = 1e-7;
// A Newton step below this is converged whatever the size of the solved
// value, so that a value that tends to 0 (a rate of 0) also stops.
constexpr double kNewtonAbsolute = 1e-10;
constexpr int kFixedPointSteps = 30;
// Bounds the change between two passes in the mean yearly intensity from age 0 to the last node,
// not the change in the survival fraction itself.
constexpr double kFixedPointTolerance = 1e-10;

// A failure message is prefixed with label, so that the caller's message tells which of the
// integrals failed.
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
    // The exact comparison guards the division by sStart - sEnd below.
    if (sStart == sEnd) return base * std::exp(-r * (endAge - baseAge));
    // With base = sStart = 1, sEnd = 0.9, years = 4.75 and r = 0.03 the curve's own rate is 0.1 /
    // 4.75 = 0.02105. The cumulative intensity 0.10536 is scaled by 0.03 / 0.02105 = 1.425 to
    // 0.15014, and the new end value is 0.8606.
    return base / std::exp(r * std::log(base / sEnd) * years / (sStart - sEnd));
}

std::string TailFailure(double age, double intensity, double slope) {
    return "Err: HybridIntensity: the intensity beyond age " + FormatNumber(age) + " (" + FormatNumber(intensity) +
           ", slope " + FormatNumber(slope) + ") gives no finite person-years lived.";
}

std::string OpenRateFailure(double rate) {
    return "Err: Migration rate " + FormatNumber(rate) +
           " of the open interval must be a positive number in HybridIntensityMigrationBuildMethod.";
}

// The curve gets its message prefix and two failure texts from here, so that its errors carry this
// method's name.
const HybridCurvePolicy kMigrationPolicy = {HybridCurvePolicy::DipTest::kTurningPoint,
                                            HybridCurvePolicy::Order::kScaleFirst, "HybridIntensity: IntSurvFrac. ",
                                            TailFailure, OpenRateFailure};

}  // namespace

HybridIntensityMigrationBuildMethod::HybridIntensityMigrationBuildMethod() : m_Curve(kMigrationPolicy) {}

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
    const bool open = IsPositiveInfinity(xend.back());
    // For xend = {5, 10, +infinity} k is 2 and the nodes are 0, 5 and 10. A lone open interval
    // gives k = 0 and is refused below, as there is no second node.
    const std::size_t k = xend.size() - (open ? 1 : 0);  // closed intervals
    if (k + 1 < 2) {
        err = "HybridIntensity::BuildFromSF: Need at least two nodes";
        return false;
    }
    if (!CheckSFNodes(xend, sf, "HybridIntensityMigrationBuildMethod::BuildFromSF", err)) return false;
    if (open) {
        if (openPersonYears == 0.0) {
            err = "Zero person-years lived in open interval";
            return false;
        }
        // Written as a negated comparison so that NaN is refused too. The person-years are checked
        // for an open interval alone.
        if (!(openPersonYears > 0.0) || !std::isfinite(openPersonYears)) {
            err = "Err: Person-years lived in the open interval must be a positive number in "
                  "HybridIntensityMigrationBuildMethod::BuildFromSF, not " +
                  FormatNumber(openPersonYears) + ".";
            return false;
        }
    }
    // Node 0 is age 0 with S = 1.
    std::vector<double> ages(k + 1, 0.0), fractions(k + 1, 1.0);
    // Copying stops after k values, so the fraction given for an open interval is not used;
    // openPersonYears describes that interval instead.
    std::copy(xend.begin(), xend.begin() + static_cast<std::ptrdiff_t>(k), ages.begin() + 1);
    std::copy(sf.begin(), sf.begin() + static_cast<std::ptrdiff_t>(k), fractions.begin() + 1);
    return m_Curve.Build(ages, fractions, open, openPersonYears, err);
}

double HybridIntensityMigrationBuildMethod::TailSlope() const { return m_Curve.TailSlope(); }

bool HybridIntensityMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    double dsf = 0.0;
    return m_Curve.Evaluate(x, S, SSF, dsf, err);
}

// Goes through a constant intensity curve: it is built from the rates and then read at the
// interval ends. The prefix of a failure tells which of the two steps gave it.
bool HybridIntensityMigrationBuildMethod::MRToSF(const MigrationRateData& data, std::vector<double>& xend,
                                                 std::vector<double>& sf, double& openPersonYears, std::string& err) {
    ConstantIntensityMigrationBuildMethod constant;
    std::string message;
    if (!constant.BuildFromMR(data, message)) {
        err = "HybridIntensity: MRToSF step 1 (constant intensity curve from the rates). " + message;
        return false;
    }
    if (!NodesOnRateCurve(data, QueryOf(constant), xend, sf, openPersonYears, message)) {
        err = "HybridIntensity: MRToSF step 2 (survival fractions at the interval ends). " + message;
        return false;
    }
    return true;
}

// Fixes survival and cumulative person-years at node i + 1 from the solved interval i. Call it
// once the interval's intensities and curvature are final, and in ascending order, because ssf[i +
// 1] builds on ssf[i].
bool HybridIntensityMigrationBuildMethod::CloseInterval(int i, std::string& err) {
    HybridNodes& c = m_Curve.EditNodes();
    double years = 0.0;
    if (!m_Curve.IntSurvFrac(i, c.x[i + 1], years, err)) return false;
    c.sf[i + 1] = m_Curve.SurvivalIn(i, c.x[i + 1]);
    c.ssf[i + 1] = c.ssf[i] + years;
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
    // Does not depend on p, because the cumulative intensity is linear in each of the solved
    // parameters.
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
        // Positive when the rate asks for more migrants than the curve gives between a and e.
        const double f = r * years + solver.survival(e) - solver.survival(a);
        const double df = r * dYears + dSurvival(e) - dSurvival(a);
        const double delta = f / df;
        // A derivative of 0 gives an infinite or NaN step, which is caught here before it reaches
        // the nodes.
        if (!std::isfinite(delta)) {
            err = std::string("Err: HybridIntensity: ") + solver.name + " found no Newton step on the interval from age " +
                  FormatNumber(a) + " to " + FormatNumber(e) + ".";
            return false;
        }
        // p refers to a value inside the curve's nodes, so this update changes what survival
        // returns in the next step.
        p -= delta;
        // The relative limit rules while |p| is above 0.001; below that, 1e-7 |p| falls under the
        // absolute floor of 1e-10.
        if (std::abs(delta) <= std::max(kNewtonRelative * std::abs(p), kNewtonAbsolute)) return true;
    }
    err = std::string(solver.name) + ": MAXITS exceeded";
    return false;
}

}  // namespace

// Solves the intensity at the lower node with the upper one and the curvature held. Its weight
// falls linearly from 1 at x0 to 0 at x0 + h, which integrates to t - t^2 / (2h): 2.5 for t = h =
// 5.
bool HybridIntensityMigrationBuildMethod::SolveLoIntensity(int i, double a, double e, double r, std::string& err) {
    const std::vector<double>& x = m_Curve.Nodes().x;
    const double x0 = x[i], h = x[i + 1] - x[i];
    const NewtonSolver solver{
        [this, i](double t) { return m_Curve.SurvivalIn(i, t); },
        [x0, h](double x) { return (x - x0) - (x - x0) * (x - x0) / (2.0 * h); },
        "SolveLoIntensity",
        "HybridIntensity: IntDSurvFracDMulo. ",
    };
    return SolveByNewton(solver, m_Curve.EditNodes().intensity[i], a, e, r, err);
}

// Solves the curvature c with both node intensities held. It adds -c t (h - t) / 2 to the
// intensity, which is 0 at both nodes, so the neighbouring intervals still meet at the same
// values.
bool HybridIntensityMigrationBuildMethod::SolveCurvature(int i, double a, double e, double r, std::string& err) {
    const std::vector<double>& x = m_Curve.Nodes().x;
    const double x0 = x[i], h = x[i + 1] - x[i];
    const NewtonSolver solver{
        [this, i](double t) { return m_Curve.SurvivalIn(i, t); },
        [x0, h](double x) {
            const double t = x - x0;
            // Over the whole interval this is -h^3 / 12, about -10.42 for h = 5: a positive
            // curvature lowers the cumulative intensity and raises survival.
            return -0.5 * (h * t * t / 2.0 - t * t * t / 3.0);
        },
        "SolveCurvature",
        "HybridIntensity: IntDSurvFracDCurv. ",
    };
    return SolveByNewton(solver, m_Curve.EditNodes().curvature[i], a, e, r, err);
}

// Mirror of SolveLoIntensity: the upper node's weight rises from 0 to 1, which integrates to t^2 /
// (2h). The two derivatives add up to t.
bool HybridIntensityMigrationBuildMethod::SolveHiIntensity(int i, double a, double e, double r, std::string& err) {
    const std::vector<double>& x = m_Curve.Nodes().x;
    const double x0 = x[i], h = x[i + 1] - x[i];
    const NewtonSolver solver{
        [this, i](double t) { return m_Curve.SurvivalIn(i, t); },
        [x0, h](double x) { return (x - x0) * (x - x0) / (2.0 * h); },
        "SolveHiIntensity",
        "HybridIntensity: IntDSurvFracDMuhi. ",
    };
    return SolveByNewton(solver, m_Curve.EditNodes().intensity[i + 1], a, e, r, err);
}

// Fits the last closed interval together with the open tail by fixed-point iteration on s1, the
// survival at the last node. Each pass solves the tail for s1, compares the resulting rate over
// the data interval from a to x1 with r, and rescales s1.
bool HybridIntensityMigrationBuildMethod::SolveIntensityCurveFromMR(double r, double a, std::string& err) {
    const int n = NodeCount();
    const int i = n - 2;
    const HybridNodes& c = m_Curve.Nodes();
    const double x0 = c.x[i], x1 = c.x[n - 1], s0 = c.sf[i];
    // The starting value is what a constant intensity r over the node interval would give.
    double s1 = s0 * std::exp(-r * (x1 - x0));
    for (int step = 0; step < kFixedPointSteps; ++step) {
        if (!m_Curve.SolveOpenTail(s1, false, err)) return false;
        const double sa = m_Curve.SurvivalIn(i, a);
        double pa = 0.0, p1 = 0.0;
        if (!m_Curve.IntSurvFrac(i, a, pa, err) || !m_Curve.IntSurvFrac(i, x1, p1, err)) return false;
        // If the data start after the node, the intensity of the whole node interval is scaled
        // from s0, although the rate is compared over the data ages alone. Otherwise a is the node
        // itself.
        const double next = x0 < a ? ScaledEnd(s0, x0, x1, r, sa, s1, p1 - pa) : ScaledEnd(sa, a, x1, r, sa, s1, p1 - pa);
        // Also keeps the logarithm below defined, which needs a positive, finite value.
        if (!std::isfinite(next) || !(next > 0.0)) {
            err = "Err: HybridIntensity: SolveIntensityCurveFromMR gave the survival fraction " + FormatNumber(next) +
                  " at age " + FormatNumber(x1) + ".";
            return false;
        }
        // For x1 = 85 the logarithm of the ratio must be below 8.5e-9. On success the curve stays
        // as solved for s1, not for next.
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
    // The sizes are checked further down, so an empty xend must be ruled out before back() is
    // read.
    const bool open = !data.xend.empty() && IsPositiveInfinity(data.xend.back());
    const int k = static_cast<int>(data.n) - (open ? 1 : 0);
    const int n = k + 1;
    if (n < 2) {
        err = "HybridIntensity::BuildFromMR: Need at least two nodes";
        return false;
    }
    if (!CheckMigrationRateData(data, "HybridIntensityMigrationBuildMethod::BuildFromMR", err)) return false;
    double prevEnd = 0.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // Gaps pass this test. For data on [0, 5) and [7, 10) the nodes are 0, 5 and 10, and the
        // second rate is matched over ages 7 to 10 of the node interval from 5 to 10.
        if (data.x[i] < prevEnd) {
            err = "Overlapping intervals not allowed";
            return false;
        }
        prevEnd = data.xend[i];
    }
    // Must come before the node values are written. Node 0 is not filled in here, so its age,
    // survival and person-years are those Reset leaves.
    m_Curve.Reset(n, open);
    HybridNodes& c = m_Curve.EditNodes();
    for (int i = 0; i < k; ++i) c.x[i + 1] = data.xend[i];
    const std::vector<double>& rate = data.value;
    // Interior nodes from the weighted means, bounded by the rates scaled for
    // the share of each node interval that its data interval covers.
    for (int j = 1; j < k; ++j) {
        const double hBefore = c.x[j] - c.x[j - 1], hAfter = c.x[j + 1] - c.x[j];
        // Each rate is weighted by the other interval's length, so the shorter interval counts
        // more: lengths 5 and 10 with rates 0.02 and 0.05 give 0.03.
        const double weighted = (hAfter * rate[j - 1] + hBefore * rate[j]) / (hBefore + hAfter);
        const double r = (c.x[j] - data.x[j - 1]) / hBefore;
        const double q = (c.x[j + 1] - data.x[j]) / hAfter;
        const double f1 = std::clamp(6.0 - r * (9.0 - 4.0 * r), 0.5, 6.0);
        // The floor of 0.5 keeps the divisor positive, since q (4q - 3) is 0 or less for q up to
        // 0.75.
        const double f2 = std::clamp(q * (4.0 * q - 3.0), 0.5, 1.0);
        // Without gaps r = q = 1 and f1 = f2 = 1, so the cap is twice the smaller rate: equal
        // lengths with rates 0.01 and 0.10 average 0.055 and are cut to 0.02. A rate of 0 on
        // either side forces the node to 0.
        c.intensity[j] = std::min(std::max(weighted, 0.0), 2.0 * std::min(rate[j - 1] / f1, rate[j] / f2));
    }
    // Only a starting value for Newton. Node 0 has no rate before it to average with, so its
    // intensity is the free parameter of the first interval.
    c.intensity[0] = rate[0];
    if (!SolveLoIntensity(0, data.x[0], data.xend[0], rate[0], err)) return false;
    c.curvature[0] = 0.0;
    if (!CloseInterval(0, err)) return false;
    for (int i = 1; i <= n - 3; ++i) {
        // The curvature of the interval before serves as the Newton start. Both end intensities
        // are already fixed here, which leaves the curvature as the one unknown.
        c.curvature[i] = c.curvature[i - 1];
        if (!SolveCurvature(i, data.x[i], data.xend[i], rate[i], err)) return false;
        if (!CloseInterval(i, err)) return false;
    }
    // With a single closed interval this is interval 0 again, which is then solved and closed a
    // second time; CloseInterval assigns its results from node i, so nothing is counted twice.
    const int last = n - 2;
    if (open) {
        // Set before the tail is solved. With three rates, the last one open, last is 1: rate[1]
        // belongs to the final closed interval and rate[2] to the tail.
        c.openRate = rate[data.n - 1];
        if (!SolveIntensityCurveFromMR(rate[last], data.x[last], err)) return false;
    } else {
        // The last node got no averaged intensity above, so it is the free parameter and the
        // curvature can stay 0.
        c.curvature[last] = 0.0;
        if (!SolveHiIntensity(last, data.x[last], data.xend[last], rate[last], err)) return false;
    }
    return CloseInterval(last, err);
}

// The names must match those SetParametersTable reads. The open rate is not written.
bool HybridIntensityMigrationBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_Curve.Nodes().x);
    FromDoubleVector(table.At("SF"), m_Curve.Nodes().sf);
    FromDoubleVector(table.At("Intensity"), m_Curve.Nodes().intensity);
    FromDoubleVector(table.At("Curvature"), m_Curve.Nodes().curvature);
    FromDoubleVector(table.At("SSF"), m_Curve.Nodes().ssf);
    return true;
}

// The curve locates ages among the nodes and reads the last two for its tail.
bool HybridIntensityMigrationBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    const std::string invalid =
        "Err: The parameter table of HYBRID_INTENSITY needs at least two nodes, with finite values and strictly "
        "ascending X.";
    std::vector<std::vector<double>> v;
    // The rows arrive in v in the order listed here, which the moves below depend on. Curvature
    // carries no range, as it may be negative.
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
    // The nodes are gathered separately and handed over after every check, so a refused table
    // leaves the curve as it was.
    HybridNodes nodes;
    nodes.x = std::move(v[0]);
    nodes.sf = std::move(v[1]);
    nodes.intensity = std::move(v[2]);
    nodes.curvature = std::move(v[3]);
    nodes.ssf = std::move(v[4]);
    m_Curve.Restore(std::move(nodes));
    return true;
}

namespace {
// The constant exists for its initializer, which registers the method under this name during
// static initialization.
const bool kRegistered = RegisterMigrationBuildMethod<HybridIntensityMigrationBuildMethod>("HYBRID_INTENSITY");
}  // namespace

// Replaces the build's own message with the caller's failure text, so the cause of a failed
// preliminary curve is not reported.
bool PreliminaryFromMP(const MigrationProbData& data, const std::string& failure,
                       HybridIntensityMigrationBuildMethod& curve, std::string& err) {
    std::string ignored;
    if (curve.BuildFromMP(data, 0.0, ignored)) return true;
    err = failure;
    return false;
}

// The same for rates, through BuildFromMR; on failure curve may be left partly built, because the
// solvers work in its nodes.
bool PreliminaryFromMR(const MigrationRateData& data, const std::string& failure,
                       HybridIntensityMigrationBuildMethod& curve, std::string& err) {
    std::string ignored;
    if (curve.BuildFromMR(data, ignored)) return true;
    err = failure;
    return false;
}
