/*
 * Turns survival fractions and a duration measure into a curve that returns, for an age, both the
 * survival fraction l and the person-years lived up to it. Every build takes one path: the data
 * become LifeTableNodes, CheckNodes refuses nodes the formulas cannot take, and the virtual
 * BuildFromNodes fits the curve. The force method solves each interval once with ESolver, so that
 * DoSF needs only the stored L, s and b. The spline method instead reads l as the slope of the
 * cumulative years. Past the last node both can use ConstantTail, though the spline method tries a
 * Gompertz tail first.
 */
#include "mortality/hermite.h"

#include <cmath>
#include <limits>

#include "numeric/interpolation.h"
#include "numeric/special_functions.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHalfSqrtPi = 0.886226925452758;
// Caps the Newton steps in ESolver; the series before them runs a fixed ten passes.
constexpr int kMaxIts = 20;

// Initialising these constants makes the registration calls. The strings are the names callers
// pass to CreateMortBuildMethod, so renaming one breaks stored method strings.
const bool kForceRegistered = RegisterMortBuildMethod<HermiteForceMortBuildMethod>("HERMITE_FORCE");
const bool kSFRegistered = RegisterMortBuildMethod<HermiteSurvFracMortBuildMethod>("HERMITE_SF");

// K(w) = (sqrt(pi)/2) e^(w^2) erfc(w), the integral of e^(w^2 - t^2) over t > w.
double K(double w) { return kHalfSqrtPi * ErfcScaled(w); }

// Mean l over the interval, and its derivative in b, of the linear force
// with curvature b (b > 0) and sign s.
void MeanSurvival(double S0, double S1, double L, int s, double b, double& M, double& dM) {
    // With u running from 0 to 1, completing the square in H(u) = L u + s b^2 u (u - 1) gives H =
    // s (w^2 - w0^2), where w = w0 + b u. The mean of l = S0 e^(-H) is then an integral over w
    // divided by b: an erfc form for s = 1, a Dawson form for s = -1.
    const double l = s * L / (2.0 * b);
    const double w0 = l - b / 2.0, w1 = l + b / 2.0;
    const double dw0 = -s * L / (2.0 * b * b) - 0.5, dw1 = -s * L / (2.0 * b * b) + 0.5;
    if (s > 0) {
        const double k0 = K(w0), k1 = K(w1);
        M = (S0 * k0 - S1 * k1) / b;
        // Uses K'(w) = 2 w K(w) - 1; the -M comes from differentiating the factor 1 / b.
        dM = (-M + S0 * (2.0 * w0 * k0 - 1.0) * dw0 - S1 * (2.0 * w1 * k1 - 1.0) * dw1) / b;
    } else {
        const double d0 = DawsonIntegral(w0), d1 = DawsonIntegral(w1);
        M = (S1 * d1 - S0 * d0) / b;
        // The same derivative with Dawson's rule D'(w) = 1 - 2 w D(w).
        dM = (-M + S1 * (1.0 - 2.0 * w1 * d1) * dw1 - S0 * (1.0 - 2.0 * w0 * d0) * dw0) / b;
    }
}

// Nodes of a life table without a duration handle: the table's own
// frequency and duration measures.
bool NodesFromTable(const LifeTable& table, LifeTableNodes& nodes, std::string& err) {
    if (!table.HasFrequencyData()) {
        err = "Lifetable has no frequency data";
        return false;
    }
    if (!table.HasDurationData()) {
        err = "Lifetable has no duration data";
        return false;
    }
    const std::string frequency = table.FrequencyMeasure();
    const std::string duration = table.DurationMeasure();
    MortData intervals;
    DurationPoints points;
    // Fills intervals for the codes A and L, points for T and E. An unknown code fails here, which
    // is why the final return of each group below can take E as the only code left.
    const auto readDuration = [&]() {
        if (duration == "A") return table.GetSeparationFactors(intervals, err);
        if (duration == "L") return table.GetYearsLived(intervals, err);
        if (duration == "T") return table.GetYearsLivedAfter(points, err);
        if (duration == "E") return table.GetLifeExp(points, err);
        err = "Unknown duration measure: " + duration;
        return false;
    };
    // Death rates are combined with the durations directly, while the other frequencies first
    // become survival fractions. Either way the frequency data are read first, so their error is
    // the one reported when both are bad.
    if (frequency == "M") {
        MortData rates;
        if (!table.GetDeathRates(rates, err) || !readDuration()) return false;
        if (duration == "A") return SFFromDRAndSeparationFactors(rates, intervals, nodes, err);
        if (duration == "L") return SFFromDRAndYearsLived(rates, intervals, nodes, err);
        if (duration == "T") return SFFromDRAndYearsLivedAfter(rates, points, nodes, err);
        return SFFromDRAndLifeExp(rates, points, nodes, err);
    }
    std::vector<double> xend, sf;
    double openYears = 0.0;
    if (frequency == "Q") {
        MortData q;
        double openLifeExp = -1.0;
        if (!table.GetDeathProbs(q, openLifeExp, err) || !SFFromDeathProbs(q, openLifeExp, xend, sf, openYears, err)) {
            return false;
        }
    } else if (frequency == "L") {
        if (!table.GetSurvivalFractions(xend, sf, openYears, err)) return false;
    } else if (frequency == "D") {
        if (!table.GetDeathsAsSF(xend, sf, openYears, err)) return false;
    } else {
        err = "Build from frequency data " + frequency + " not yet implemented";
        return false;
    }
    if (!readDuration()) return false;
    if (duration == "A") return SFFromSFAndSeparationFactors(xend, sf, intervals, nodes, err);
    if (duration == "L") return SFFromSFAndYearsLived(xend, sf, intervals, nodes, err);
    if (duration == "T") return SFFromSFAndYearsLivedAfter(xend, sf, points, nodes, err);
    return SFFromSFAndLifeExp(xend, sf, points, nodes, err);
}

// Nodes every Hermite build needs: ages ascending from 0, l in (0, 1]
// never rising, years rising with age; a zero l at a finite node has no
// integrated force.
bool CheckNodes(const LifeTableNodes& nodes, std::string& err) {
    // The tests have the form !(a > b) so that a NaN fails them as well. An equal l passes,
    // because an interval may have no deaths.
    for (std::size_t i = 1; i < nodes.xend.size(); ++i) {
        if (!(nodes.xend[i] > nodes.xend[i - 1]) || !(nodes.sf[i] > 0.0) || !(nodes.sf[i] <= nodes.sf[i - 1]) ||
            !(nodes.cumYears[i] > nodes.cumYears[i - 1]) || !std::isfinite(nodes.cumYears[i])) {
            err = "Err: Hermite methods: node " + std::to_string(i) +
                  " needs an age above the one before, a positive survival fraction that does not rise, and "
                  "more person-years than the node before.";
            return false;
        }
    }
    if (!(nodes.openYears >= 0.0) || !std::isfinite(nodes.openYears)) {
        err = "Err: Hermite methods: the person-years lived in the open interval must be finite and not negative.";
        return false;
    }
    return true;
}

// Beyond the last node at the constant force m (m = 0: no deaths, the limit).
void ConstantTail(double S, double Y, double m, double t, double& sf, double& cumYears) {
    if (m == 0.0) {
        sf = S;
        cumYears = Y + S * t;
        return;
    }
    // At infinite t the years reach Y + S / m. With m = S / openYears that is Y + openYears: S =
    // 0.95 and 20 open years give m = 0.0475, and 0.95 / 0.0475 = 20.
    sf = std::isfinite(t) ? S * std::exp(-m * t) : 0.0;
    cumYears = Y + (S - sf) / m;
}

}  // namespace

bool ESolver(double x0, double x1, double S0, double S1, double Y0, double Y1, HermiteInterval& out,
             std::string& err) {
    const double h = x1 - x0;
    const double L = std::log(S0 / S1);
    const double e = (Y1 - Y0) / h;
    // No deaths in the interval: the constant force is 0 with mean l = S0.
    const double c = L == 0.0 ? S0 : (S0 - S1) / L;
    out.L = L;
    // c is the mean l under a constant force. More years than that mean later deaths and a rising
    // force (s = 1), fewer a falling one (s = -1). For S0 = 1 and S1 = 0.9, c = 0.1 / 0.10536 =
    // 0.9491.
    out.s = e > c ? 1 : (e < c ? -1 : 0);
    out.b = 0.0;
    if (out.s == 0) return true;
    std::vector<double> r;
    if (!ifunc(5, -L / 2.0, r, err)) return false;
    // With v = 2 u - 1 and q = s b^2 / 4, l is sqrt(S0 S1) e^(-L v / 2) e^(q (1 - v^2)). Expanding
    // the last factor makes 2 e / sqrt(S0 S1) the sum of r[k] q^k / k!, so g is what the terms
    // from k = 1 on must supply.
    const double g = 2.0 * e / std::sqrt(S0 * S1) - r[0];
    double q = g / r[1];
    double estimate = 0.0;
    for (int pass = 0; pass < 10; ++pass) {
        const double last = r[5] * q * q * q * q / 120.0;
        const double sum = r[1] + r[2] * q / 2.0 + r[3] * q * q / 6.0 + r[4] * q * q * q / 24.0 + last;
        // A fixed-point step: g divided by the series at the old q. The estimate halves the
        // relative size of the last term because b goes with the square root of q.
        q = g / sum;
        estimate = 0.5 * std::abs(last / sum);
    }
    double b = 2.0 * std::sqrt(std::abs(q));
    // Near b = 0 the closed forms in MeanSurvival subtract nearly equal terms and divide by b, so
    // the series result stands there whatever the estimate. Elsewhere it stands only if its last
    // term is negligible; if not, it is the start for Newton.
    if (std::abs(b) < 0.01 || estimate < 1e-7) {
        out.b = b;
        return true;
    }
    for (int its = 0; its < kMaxIts; ++its) {
        double M = 0.0, dM = 0.0;
        MeanSurvival(S0, S1, L, out.s, b, M, dM);
        const double step = (M - e) / dM;
        // The reflection keeps b from going negative, since the direction of the curvature is held
        // in s alone. A step that is not finite ends the loop and leads to the error below.
        b = std::abs(b - step);
        if (!std::isfinite(b)) break;
        if (std::abs(step) <= 1e-7 * b) {
            out.b = b;
            return true;
        }
    }
    err = "MAXITS exceed int ESolver";
    return false;
}

bool HermiteMortBuildMethodBase::ReadHandle(std::string& err) {
    if (m_ExtraInfo.empty()) {
        err = "Extra info does not specify a duration measure handle";
        return false;
    }
    if (!m_ExtraInfo[0].IsString()) {
        err = "Problem parsing extrainfo element " + m_ExtraInfo[0].ToString();
        return false;
    }
    m_DurationHandle = m_ExtraInfo[0].GetString();
    return true;
}

bool HermiteMortBuildMethodBase::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                             double openYears, std::string& err) {
    LifeTableNodes nodes;
    // The order matters: ReadHandle sets the m_DurationHandle that the next call reads, and
    // CheckNodes must pass before BuildFromNodes takes logarithms and divides by interval lengths.
    // The first failure stops the chain.
    return ReadHandle(err) && LifeTableFromDuration(xend, sf, openYears, m_DurationHandle, "RESULTS", nodes, err) &&
           CheckNodes(nodes, err) && BuildFromNodes(nodes, err);
}

bool HermiteMortBuildMethodBase::DoBuildFromDR(const MortData& data, std::string& err) {
    LifeTableNodes nodes;
    return ReadHandle(err) && LifeTableFromDuration(data, m_DurationHandle, "RESULTS", nodes, err) &&
           CheckNodes(nodes, err) && BuildFromNodes(nodes, err);
}

bool HermiteMortBuildMethodBase::BuildFromLifeTable(const LifeTable& table, std::string& err) {
    // Without extra info ReadHandle would refuse the build, so the path below goes round it.
    if (!m_ExtraInfo.empty()) return DefaultBuildFromLifeTable(*this, table, err);
    LifeTableNodes nodes;
    return NodesFromTable(table, nodes, err) && CheckNodes(nodes, err) && BuildFromNodes(nodes, err);
}

bool HermiteForceMortBuildMethod::BuildFromNodes(const LifeTableNodes& nodes, std::string& err) {
    const std::size_t n = nodes.xend.size();
    if (n < 2) {
        err = "BuildFromSF: less than two nodes";
        return false;
    }
    std::vector<HermiteInterval> intervals(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!ESolver(nodes.xend[i], nodes.xend[i + 1], nodes.sf[i], nodes.sf[i + 1], nodes.cumYears[i],
                     nodes.cumYears[i + 1], intervals[i], err)) {
            return false;
        }
    }
    // Members change only once every interval is solved, so a failed rebuild keeps the earlier
    // curve.
    m_X = nodes.xend;
    m_SF = nodes.sf;
    m_SSF = nodes.cumYears;
    m_Intervals = std::move(intervals);
    // With no open years the tail takes the last interval's death rate, deaths over person-years:
    // l falling from 0.8 to 0.7 in 7.5 years gives 0.1 / 7.5 = 0.0133. No deaths there give 0, the
    // flat case of ConstantTail.
    m_TailForce = nodes.openYears > 0.0
                      ? m_SF[n - 1] / nodes.openYears
                      : (m_SF[n - 2] - m_SF[n - 1]) / (m_SSF[n - 1] - m_SSF[n - 2]);
    return true;
}

bool HermiteForceMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    int j = 0;
    LocateIndex(m_X, x, j);
    if (j < 0) {
        err = "x < m_X[0]";
        return false;
    }
    const std::size_t n = m_X.size();
    if (!std::isfinite(x) || static_cast<std::size_t>(j) >= n - 1) {
        ConstantTail(m_SF[n - 1], m_SSF[n - 1], m_TailForce, x - m_X[n - 1], sf, cumYears);
        return true;
    }
    const std::size_t i = static_cast<std::size_t>(j);
    const HermiteInterval& in = m_Intervals[i];
    const double h = m_X[i + 1] - m_X[i];
    const double u = (x - m_X[i]) / h;
    // The curvature term vanishes at u = 0 and u = 1, so l at the nodes does not depend on b.
    sf = m_SF[i] * std::exp(-(in.L * u + in.s * in.b * in.b * u * (u - 1.0)));
    // Below b = 1e-4 the curvature changes l by at most b^2 / 4 = 2.5e-9
    // relative, less than the error of the erfc form's cancellation there.
    if (in.s == 0 || in.b < 1e-4) {
        // A constant force L / h; no deaths (L = 0) leave l flat.
        cumYears = m_SSF[i] + (in.L == 0.0 ? m_SF[i] * h * u : (m_SF[i] - sf) * h / in.L);
        return true;
    }
    // The substitution of MeanSurvival, stopped at u. At u = 0, w = w0 and no years are added; at
    // u = 1 the years added are h times the mean that ESolver matched.
    const double l = in.s * in.L / (2.0 * in.b);
    const double w0 = l - in.b / 2.0;
    const double w = l + (u - 0.5) * in.b;
    if (in.s > 0) {
        cumYears = m_SSF[i] + (m_SF[i] * K(w0) - sf * K(w)) * h / in.b;
    } else {
        cumYears = m_SSF[i] + (sf * DawsonIntegral(w) - m_SF[i] * DawsonIntegral(w0)) * h / in.b;
    }
    return true;
}

bool HermiteSurvFracMortBuildMethod::BuildFromNodes(const LifeTableNodes& nodes, std::string& err) {
    HermiteSpline spline;
    if (!spline.SetData(nodes.xend, nodes.cumYears, nodes.sf, err)) return false;
    std::vector<double> tailX = nodes.xend, tailS = nodes.sf;
    // Open data get an end node at infinite age with l = 0; closed data end at their last age.
    if (nodes.openYears > 0.0) {
        tailX.push_back(kInf);
        tailS.push_back(0.0);
    }
    std::string ignored;
    // A failed check is not yet an error, so its message is dropped: with open years the constant
    // force takes over, and only without them does the build stop below.
    if (m_UseGompertz) m_UseGompertz = m_Gompertz.CheckTail(tailX, tailS, ignored);
    Gompertz gompertz;
    if (m_UseGompertz) {
        if (!gompertz.Fit(tailX, tailS, err, nodes.openYears)) return false;
        // Decelerating closed data would otherwise give an infinite or NaN
        // life expectancy: hold the force beyond the last age.
        gompertz.SetOpenCap(true);
    }
    if (!(nodes.openYears > 0.0) && !m_UseGompertz) {
        err = "Non-positive person years lived in open interval";
        return false;
    }
    const std::size_t n = nodes.xend.size();
    m_Spline = spline;
    m_Gompertz = gompertz;
    m_GompertzOn = m_UseGompertz;
    m_LastX = nodes.xend[n - 1];
    m_LastSF = nodes.sf[n - 1];
    m_LastY = nodes.cumYears[n - 1];
    // The 0 does not reach ConstantTail, because a build without open years succeeds only with the
    // Gompertz tail.
    m_TailForce = nodes.openYears > 0.0 ? m_LastSF / nodes.openYears : 0.0;
    m_Built = true;
    return true;
}

bool HermiteSurvFracMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    if (x <= m_LastX) return m_Spline.Value(x, cumYears, sf, err);
    if (m_GompertzOn) {
        double years = 0.0;
        // IntSurvFrac covers only the ages from m_LastX to x, so the years up to the last node are
        // added afterwards.
        if (!m_Gompertz.SurvFrac(x, sf, err) || !m_Gompertz.IntSurvFrac(m_LastX, x, years, err)) return false;
        cumYears = m_LastY + years;
        return true;
    }
    ConstantTail(m_LastSF, m_LastY, m_TailForce, x - m_LastX, sf, cumYears);
    return true;
}
