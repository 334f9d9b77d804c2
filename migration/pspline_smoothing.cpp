/*
 * Smooths leaving probabilities over age with a penalised spline and keeps the result as a
 * hybrid-intensity curve, which answers the queries. SmoothRows works on given probability rows,
 * SmoothCurve on the one-year probabilities of a preliminary curve, such as the one made from
 * rates. Both read the settings, fit, replace the values that Replaces admits and end in
 * BuildFinal. Fit must come before Replaces, which reads the breakpoints that it stores.
 */
#include "migration/pspline_smoothing.h"

#include <algorithm>
#include <cmath>

#include "migration/probability_clamp.h"
#include "numeric/pspline.h"
#include "store/extra_info.h"
#include "store/text.h"

namespace {

// The relative tolerance of the smoother's search for the penalty.
constexpr double kPenaltyTolerance = 0.001;
// The resmoothing of a curve starts at MinAge, but not above this age.
constexpr double kLatestResmoothingStart = 60.0;

}  // namespace

PSplineSmoothingBase::PSplineSmoothingBase(std::string name, std::string className, double penalty)
    : m_Name(std::move(name)), m_ClassName(std::move(className)) {
    m_Settings.degree = 2;
    m_Settings.knotSpacing = 2.0;
    // A negative penalty is not used as such: it makes Fit search for one.
    m_Settings.penalty = penalty;
}

// The spline is fitted on this scale. In the log model x must be above 0, so callers leave out
// other values first.
double PSplineSmoothingBase::Transform(double x) const { return m_ModelType == 1 ? std::log(x) : x; }

double PSplineSmoothingBase::InverseTransform(double x) const { return m_ModelType == 1 ? std::exp(x) : x; }

bool PSplineSmoothingBase::ParseExtraInfo(std::string& err) {
    ExtraInfoReader reader;
    AddSplineKeys(reader, m_Settings).Key("MODELTYPE", Text([this](const std::string& value, std::string& e) {
        const std::string upper = ToUpper(value);
        if (upper != "LOG" && upper != "LINEAR") {
            e = "Unknown modeltype: " + value;
            return false;
        }
        m_ModelType = upper == "LOG" ? 1 : 0;
        return true;
    }));
    return reader.Read(GetExtraInfo(), err);
}

// Uses the given knots or spreads uniform ones from the start age to maxAge. The basis size is
// checked before the knots are set; count is a number of intervals, hence count + 1 knots.
bool PSplineSmoothingBase::Fit(double from, const std::vector<double>& x, const std::vector<double>& y,
                               PSpline& spline, std::string& err) {
    const int degree = m_Settings.degree;
    bool ok = false;
    if (m_Settings.knotsGiven) {
        ok = CheckSplineBasisSize(m_Name, m_Settings.knots.size(), degree, err) &&
             spline.SetKnots(m_Settings.knots, err);
    } else {
        int count = 0;
        ok = UniformKnotCount(m_Settings.maxAge - m_Settings.minAge, m_Settings.knotSpacing, count, err) &&
             CheckSplineBasisSize(m_Name, count + 1, degree, err) &&
             spline.SetUniformKnots(from, m_Settings.maxAge, count, err);
    }
    if (!ok) return false;
    m_Breakpoints = spline.GetBasis().GetBreakpoints();
    if (!spline.SetMinTol(kPenaltyTolerance, err)) return false;
    return m_Settings.penalty >= 0.0 ? spline.FitFixed(x, y, m_Settings.penalty, err) : spline.FitAuto(x, y, err);
}

// Given knots may cover fewer ages than the settings, and outside them the original value stays.
// In the log model a probability of 0 stays too, as it had no part in the fit.
bool PSplineSmoothingBase::Replaces(double from, double x, double p) const {
    const bool inKnots = !m_Breakpoints.empty() && x >= m_Breakpoints.front() && x <= m_Breakpoints.back();
    return x >= from && x <= m_Settings.maxAge && inKnots && (m_ModelType == 0 || p > 0.0);
}

bool PSplineSmoothingBase::Smoothed(const PSpline& spline, double x, double& p, std::string& err) const {
    double value = 0.0;
    if (!spline.Value(x, value, err)) return false;
    p = InverseTransform(value);
    return ClampMigrationProb(p, x, m_Name, err);
}

// Builds into a local curve first, so a failure leaves the earlier m_Curve in place.
bool PSplineSmoothingBase::BuildFinal(const MigrationProbData& rows, std::string& err) {
    HybridIntensityMigrationBuildMethod curve;
    if (!curve.BuildFromMP(rows, 0.0, err)) return false;
    m_Curve = std::move(curve);
    return true;
}

bool PSplineSmoothingBase::SmoothRows(const MigrationProbData& data, std::string& err) {
    if (!CheckMigrationProbData(data, m_Name, err) || !ParseExtraInfo(err)) return false;
    std::vector<double> x, y;
    for (std::size_t i = 0; i < data.n; ++i) {
        const double p = data.value[i];
        // Only rows lying wholly within the age limits shape the fit.
        if (data.x[i] < m_Settings.minAge || data.xend[i] > m_Settings.maxAge) continue;
        // Written as a negation so that NAN is dropped along with 0, whose logarithm is minus
        // infinity.
        if (m_ModelType == 1 && !(p > 0.0)) continue;
        x.push_back(data.x[i]);
        y.push_back(Transform(p));
    }
    PSpline spline(m_Settings.degree, m_Settings.penaltyOrder);
    if (!Fit(m_Settings.minAge, x, y, spline, err)) return false;
    MigrationProbData rows = data;
    // Marks the rows as used in the copy; those not replaced go into the curve with their given
    // value.
    rows.use.assign(data.n, 1.0);
    for (std::size_t i = 0; i < data.n; ++i) {
        if (Replaces(m_Settings.minAge, data.x[i], data.value[i]) && !Smoothed(spline, data.x[i], rows.value[i], err))
            return false;
    }
    return BuildFinal(rows, err);
}

bool PSplineSmoothingBase::SmoothCurve(const HybridIntensityMigrationBuildMethod& preliminary, std::string& err) {
    if (!ParseExtraInfo(err)) return false;
    const int maxAge = m_Settings.maxAge;
    std::vector<double> q(maxAge + 1, 0.0), x, y;
    for (int a = 0; a <= maxAge; ++a) {
        double s0 = 0.0, s1 = 0.0, years = 0.0;
        // Needs survival one year past maxAge for the last probability.
        if (!preliminary.SF(a, s0, years, err) || !preliminary.SF(a + 1.0, s1, years, err)) return false;
        // Must come before the division: nobody is left at this age, so no probability can be
        // derived.
        if (s0 == 0.0) {
            err = "PSpline: Zero survival fraction";
            return false;
        }
        // The share of those still present at a who leave within the year: 0.8 falling to 0.76
        // gives 0.04 / 0.8 = 0.05.
        q[a] = (s0 - s1) / s0;
        if (m_ModelType == 1 && !(q[a] > 0.0)) continue;
        x.push_back(a);
        y.push_back(Transform(q[a]));
    }
    // A MinAge of 65 starts at 60, one of 20 at 20.
    const double from = std::min(static_cast<double>(m_Settings.minAge), kLatestResmoothingStart);
    PSpline spline(m_Settings.degree, m_Settings.penaltyOrder);
    if (!Fit(from, x, y, spline, err)) return false;
    std::vector<double> smoothed = q;
    for (int a = 0; a <= maxAge; ++a) {
        if (Replaces(from, a, q[a]) && !Smoothed(spline, a, smoothed[a], err)) return false;
    }
    return BuildFinal(SingleYearRows(smoothed), err);
}

// Turns survival into probabilities first, so that it is smoothed just as given rows are.
bool PSplineSmoothingBase::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                       double /*openPersonYears*/, std::string& err) {
    MigrationProbData data;
    return ProbabilitiesFromSF(xend, sf, m_Name, data, err) && BuildFromMP(data, 0.0, err);
}

bool PSplineSmoothingBase::BuildFromMR(const MigrationRateData& data, std::string& err) {
    HybridIntensityMigrationBuildMethod preliminary;
    if (!PreliminaryFromMR(data, PreprocessingFailure(), preliminary, err)) return false;
    return SmoothCurve(preliminary, err);
}

bool PSplineSmoothingBase::BuildFromGP(const GroupedProbData& /*data*/, double /*openLifeExp*/, std::string& err) {
    err = "BuildFromGP not yet implemented for this buildmethod";
    return false;
}

// Reads the curve that the last successful build left.
bool PSplineSmoothingBase::DoSF(double x, double& S, double& SSF, std::string& err) const {
    return m_Curve.SF(x, S, SSF, err);
}
