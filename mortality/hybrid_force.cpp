#include "mortality/hybrid_force.h"

#include <algorithm>
#include <cmath>

#include "mortality/constant_force.h"
#include "numeric/quadrature.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

constexpr int kNewtonMaxSteps = 20;
constexpr double kNewtonTolerance = 1e-7;
// Smallest step that ends a solve, whose root may be 0 (a curvature, or the
// upper force of a single closed interval): a relative test alone would
// never end there.
constexpr double kStepFloor = 1e-10;
constexpr int kOpenMaxPasses = 30;
constexpr double kOpenTolerance = 1e-10;
// How closely the open build's last row must keep its rate: relative, and
// absolute for a row without deaths.
constexpr double kRowTolerance = 1e-5;
constexpr double kRateFloor = 1e-12;
constexpr double kIntegrationTolerance = 1e-7;

const bool kRegistered = RegisterMortBuildMethod<HybridForceMortBuildMethod>("HYBRID_FORCE");

// Rows in order without overlap (none starting before age 0), each a
// non-empty interval of finite ages, the last alone allowed to be open, and
// finite rates.
bool CheckIntervals(const MortData& data, std::string& err) {
    double prevEnd = 0.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        if (prevEnd > data.x[i]) {
            err = "Overlapping intervals not allowed";
            return false;
        }
        const bool last = i + 1 == data.n;
        const bool endOk = std::isfinite(data.xend[i]) || (last && IsPositiveInfinity(data.xend[i]));
        if (!std::isfinite(data.x[i]) || !endOk || !(data.xend[i] > data.x[i])) {
            err = "Err: Age interval from " + FormatNumber(data.x[i]) + " to " + FormatNumber(data.xend[i]) +
                  " in HybridForceMortBuildMethod::BuildFromDR must be a non-empty interval of finite ages.";
            return false;
        }
        if (!std::isfinite(data.value[i])) {
            err = "Err: Death rate " + FormatNumber(data.value[i]) + " from age " + FormatNumber(data.x[i]) +
                  " in HybridForceMortBuildMethod::BuildFromDR is not a finite number.";
            return false;
        }
        prevEnd = data.xend[i];
    }
    return true;
}

}  // namespace

bool HybridForceMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                             double openYears, std::string& err) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in HybridForceMortBuildMethod::BuildFromSF.";
        return false;
    }
    if (xend.empty()) {
        err = "BuildFromSF: xend has zero size.";
        return false;
    }
    // Node 0 is age 0 with l = 1.
    std::vector<double> ages(xend.size() + 1, 0.0), fractions(sf.size() + 1, 1.0);
    std::copy(xend.begin(), xend.end(), ages.begin() + 1);
    std::copy(sf.begin(), sf.end(), fractions.begin() + 1);
    return m_Curve.ExtrapFromSF(ages, fractions, err, openYears);
}

bool HybridForceMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    if (data.n == 0) {
        err = "BuildFromDR: drates has zero size.";
        return false;
    }
    if (!CheckOpenRate(data, err)) return false;
    const int n = static_cast<int>(data.n);
    const bool open = IsPositiveInfinity(data.xend[n - 1]);
    const int nodes = open ? n : n + 1;
    if (nodes < 2) {
        err = "HybridForce::BuildFromDR: Need at least two nodes";
        return false;
    }
    if (!CheckIntervals(data, err)) return false;

    // Every start value is set here, so that a build depends on its data alone.
    m_Curve.Reset(nodes, open);
    HybridNodes& c = m_Curve.EditNodes();
    for (int i = 0; i + 1 < nodes; ++i) c.x[i + 1] = data.xend[i];

    // Interior node forces from the rates; the limits allow for data
    // intervals that cover only part of their node interval. With
    // contiguous data (shares 1) both factors are 1.
    std::vector<double> h(nodes - 1);
    for (int i = 0; i + 1 < nodes; ++i) h[i] = c.x[i + 1] - c.x[i];
    const std::vector<double>& mbar = data.value;
    for (int j = 1; j + 1 < nodes; ++j) {
        c.intensity[j] = (h[j] * mbar[j - 1] + h[j - 1] * mbar[j]) / (h[j - 1] + h[j]);
    }
    for (int j = 1; j + 1 < nodes; ++j) {
        const double a = (c.x[j] - data.x[j - 1]) / h[j - 1];
        const double b = (c.x[j + 1] - data.x[j]) / h[j];
        const double lo = std::min(std::max(6.0 - a * (9.0 - 4.0 * a), 0.5), 6.0);
        const double hi = std::min(std::max(b * (4.0 * b - 3.0), 0.5), 1.0);
        c.intensity[j] = std::min(std::max(c.intensity[j], 0.0), 2.0 * std::min(mbar[j - 1] / lo, mbar[j] / hi));
    }

    // The first interval is a straight line; its lower force is solved.
    c.intensity[0] = data.value[0];
    if (!SolveLoForce(0, data.value[0], data.x[0], data.xend[0], err)) return false;
    double years = 0.0;
    c.sf[1] = c.sf[0] * std::exp(-m_Curve.IntForce(0, data.xend[0]));
    if (!m_Curve.IntSurvFrac(0, data.xend[0], years, err)) return false;
    c.ssf[1] = years;

    // Middle intervals: the curvature carries the interval's rate.
    for (int j = 1; j + 2 < nodes; ++j) {
        c.curvature[j] = c.curvature[j - 1];
        if (!SolveCurvature(j, data.value[j], data.x[j], data.xend[j], err)) return false;
        c.sf[j + 1] = c.sf[j] * std::exp(-m_Curve.IntForce(j, data.xend[j]));
        if (!m_Curve.IntSurvFrac(j, data.xend[j], years, err)) return false;
        c.ssf[j + 1] = c.ssf[j] + years;
    }

    // The last finite interval: with open data its upper force, curvature and
    // the tail; otherwise a straight line whose upper force is solved. With a
    // single finite interval this solves the same interval a second time.
    const int last = nodes - 2;
    if (open) {
        c.openRate = data.value[n - 1];
        if (!SolveForceCurveFromDR(last, data.value[last], data.x[last], err)) return false;
    } else {
        c.curvature[last] = 0.0;
        if (!SolveHiForce(last, data.value[n - 1], data.x[n - 1], data.xend[n - 1], err)) return false;
        if (c.intensity[last + 1] < 0.0) {
            // The line would end in a negative force: the node force is 0
            // and the curvature carries the interval's rate instead.
            c.intensity[last + 1] = 0.0;
            if (!SolveCurvature(last, data.value[n - 1], data.x[n - 1], data.xend[n - 1], err)) return false;
        }
        c.sf[last + 1] = c.sf[last] * std::exp(-m_Curve.IntForce(last, c.x[last + 1]));
    }
    if (!m_Curve.IntSurvFrac(last, c.x[last + 1], years, err)) return false;
    c.ssf[last + 1] = c.ssf[last] + years;
    return true;
}

double HybridForceMortBuildMethod::DIntForce(Unknown unknown, int i, double t) const {
    const double h = m_Curve.Nodes().x[i + 1] - m_Curve.Nodes().x[i];
    const double u = t - m_Curve.Nodes().x[i];
    switch (unknown) {
        case Unknown::LowerForce: return u - u * u / (2.0 * h);
        case Unknown::UpperForce: return u * u / (2.0 * h);
        case Unknown::Curvature: break;
    }
    return -0.5 * (h * u * u / 2.0 - u * u * u / 3.0);
}

bool HybridForceMortBuildMethod::IntDSurvFrac(Unknown unknown, int i, double t, double& out,
                                              std::string& err) const {
    const double start = m_Curve.Nodes().x[i];
    if (t == start) {
        out = 0.0;
        return true;
    }
    Integrator integrator;
    integrator.m_Tolerance = kIntegrationTolerance;
    // d/dtheta of S(v) = S[i] exp(-IntForce(i, v)).
    integrator.m_Function = [this, unknown, i](double v) {
        return -m_Curve.Nodes().sf[i] * std::exp(-m_Curve.IntForce(i, v)) * DIntForce(unknown, i, v);
    };
    std::string message;
    if (!integrator.Integrate(start, t, out, message)) {
        err = std::string(unknown == Unknown::LowerForce ? "HybridForce: IntDSurvFracDMulo. "
                                                         : "HybridForce: IntDSurvFracDMuhi. ") +
              message;
        return false;
    }
    return true;
}

bool HybridForceMortBuildMethod::SolveInterval(Unknown unknown, int i, double m, double a, double b,
                                               std::string& err) {
    HybridNodes& c = m_Curve.EditNodes();
    double& theta = unknown == Unknown::LowerForce ? c.intensity[i]
                    : unknown == Unknown::UpperForce ? c.intensity[i + 1]
                                                      : c.curvature[i];
    for (int step = 0; step < kNewtonMaxSteps; ++step) {
        // Residual: rate times person-years minus deaths over [a, b].
        const double sa = c.sf[i] * std::exp(-m_Curve.IntForce(i, a));
        const double sb = c.sf[i] * std::exp(-m_Curve.IntForce(i, b));
        double ya = 0.0, yb = 0.0, dya = 0.0, dyb = 0.0;
        if (!m_Curve.IntSurvFrac(i, a, ya, err) || !m_Curve.IntSurvFrac(i, b, yb, err)) return false;
        if (!IntDSurvFrac(unknown, i, a, dya, err) || !IntDSurvFrac(unknown, i, b, dyb, err)) return false;
        const double g = m * (yb - ya) + (sb - sa);
        const double dsa = -sa * DIntForce(unknown, i, a);
        const double dsb = -sb * DIntForce(unknown, i, b);
        const double dg = m * (dyb - dya) + (dsb - dsa);
        const double change = -g / dg;
        theta += change;
        if (std::abs(change) <= std::max(kNewtonTolerance * std::abs(theta), kStepFloor)) return true;
    }
    err = unknown == Unknown::LowerForce ? "SolveLoForce: MAXITS exceeded"
          : unknown == Unknown::UpperForce ? "SolveHiForce: MAXITS exceeded"
                                            : "SolveCurvature: MAXITS exceeded";
    return false;
}

bool HybridForceMortBuildMethod::SolveLoForce(int i, double m, double a, double b, std::string& err) {
    return SolveInterval(Unknown::LowerForce, i, m, a, b, err);
}

bool HybridForceMortBuildMethod::SolveCurvature(int i, double m, double a, double b, std::string& err) {
    return SolveInterval(Unknown::Curvature, i, m, a, b, err);
}

bool HybridForceMortBuildMethod::SolveHiForce(int i, double m, double a, double b, std::string& err) {
    return SolveInterval(Unknown::UpperForce, i, m, a, b, err);
}

bool HybridForceMortBuildMethod::SolveForceCurveFromDR(int i, double m, double a, std::string& err) {
    HybridNodes& c = m_Curve.EditNodes();
    const double start = c.sf[i];
    const double end = c.x[i + 1];
    double s1 = start * std::exp(-m * (end - c.x[i]));
    for (int pass = 0; pass < kOpenMaxPasses; ++pass) {
        if (!m_Curve.SolveOpenTail(s1, false, err)) return false;
        const double sa = start * std::exp(-m_Curve.IntForce(i, a));
        double ya = 0.0, yb = 0.0;
        if (!m_Curve.IntSurvFrac(i, a, ya, err) || !m_Curve.IntSurvFrac(i, end, yb, err)) return false;
        // The curve's rate over the row moves the survival by the power m / mc.
        const double mc = (sa - s1) / (yb - ya);
        const double next = start * std::pow(s1 / start, m / mc);
        if (std::abs(std::log(s1 / next)) / end < kOpenTolerance) {
            // The pass also stands still where s1 = start, whatever the
            // curve's rate over the row: that is no solution, and neither is
            // a node whose survival rises above the one before.
            if (!(std::abs(mc - m) <= kRowTolerance * m + kRateFloor) || s1 > start) {
                err = "Err: HybridForceMortBuildMethod::BuildFromDR finds no force curve with the death rate " +
                      FormatNumber(m) + " from age " + FormatNumber(a) + " to " + FormatNumber(end) +
                      " before the open rate " + FormatNumber(c.openRate) + ": it ends with l = " +
                      FormatNumberApart(s1, start) + " at " + FormatNumber(end) + " after " + FormatNumber(start) +
                      " at " + FormatNumber(c.x[i]) + " and the rate " + FormatNumber(mc) + " over the row.";
                return false;
            }
            // The node keeps the survival the tail was solved for: the
            // integrated force gives it back only to the rounding of terms of
            // the size of the interval's length times its forces, which after
            // a row without deaths put l above its start (1 + 1e-13 at 5210).
            c.sf[i + 1] = s1;
            return true;
        }
        s1 = next;
    }
    err = "SolveForceCurveFromDR: MAXITS exceeded";
    return false;
}

bool HybridForceMortBuildMethod::InitSFFromDR(const MortData& data, std::vector<double>& xend,
                                              std::vector<double>& sf, double& openYears, std::string& err) {
    ConstantForceMortBuildMethod constant;
    std::string message;
    if (!constant.BuildFromDR(data, message)) {
        err = "HybridForce: Preprocessing failed at step 1. " + message;
        return false;
    }
    if (!NodesOnRateCurve(data, QueryOf(constant), xend, sf, openYears, message)) {
        err = "HybridForce: Preprocessing failed at step 2. " + message;
        return false;
    }
    return true;
}

bool HybridForceMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    double dsf = 0.0;
    return m_Curve.SF(x, sf, cumYears, dsf, err);
}

bool HybridForceMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_Curve.Nodes().x);
    FromDoubleVector(table.At("SF"), m_Curve.Nodes().sf);
    FromDoubleVector(table.At("Force"), m_Curve.Nodes().intensity);
    FromDoubleVector(table.At("Curvature"), m_Curve.Nodes().curvature);
    FromDoubleVector(table.At("SSF"), m_Curve.Nodes().ssf);
    // The tail, so that a restored open curve keeps its solved slope.
    table.At("Open") = {PropertyValue(m_Curve.Nodes().open ? 1 : 0)};
    table.At("OpenRate") = {PropertyValue(m_Curve.Nodes().openRate)};
    table.At("TailSlope") = {PropertyValue(m_Curve.Nodes().tailSlope)};
    return true;
}

bool HybridForceMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<std::vector<double>> v;
    const ParameterTableForm form{.method = "HYBRID_FORCE",
                                  .sizes = "X, SF, Force, Curvature, and SSF must have same size"};
    if (!ReadParameterRows(table,
                           {{"X", ParameterValues::AgesFromZero},
                            {"SF", ParameterValues::Fraction},
                            {"Force", ParameterValues::NonNegative},
                            {"Curvature"},
                            {"SSF", ParameterValues::Cumulative}},
                           form, v, err)) {
        return false;
    }
    // The tail, absent from tables of closed curves written before it was kept.
    std::vector<double> tail;
    if (!ReadParameterValues(table,
                             {{"Open", ParameterValues::Any, 0.0},
                              {"OpenRate", ParameterValues::NonNegative, 0.0},
                              {"TailSlope", ParameterValues::Any, 0.0}},
                             form, tail, err)) {
        return false;
    }
    // The tail and the interval search read the last two nodes and node 0.
    const std::size_t n = v[0].size();
    if (n < 2) {
        err = "Err: The parameter table of HYBRID_FORCE needs at least two nodes in X, SF, Force, Curvature, and "
              "SSF, not " + std::to_string(n) + ".";
        return false;
    }
    HybridNodes c;
    c.x = std::move(v[0]);
    c.sf = std::move(v[1]);
    c.intensity = std::move(v[2]);
    c.curvature = std::move(v[3]);
    c.ssf = std::move(v[4]);
    c.open = tail[0] != 0.0;
    c.openRate = tail[1];
    c.tailSlope = tail[2];
    m_Curve.Restore(std::move(c));
    return true;
}
