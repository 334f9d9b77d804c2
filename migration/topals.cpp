/*
 * Fits a B-spline deviation from a standard schedule to observed rates or probabilities. Apart
 * from BuildFromGP, which is refused, the builds end in Fit, which reads the settings, prepares
 * basis, standard and weights, and lets the optimiser move the coefficients. Each trial passes
 * through Deviation, which has Schedule make a curve and compares it with the observations. The
 * steps share members, so their order matters: the settings come before the basis, m_X and
 * m_FromRates before the weights, and the saturated terms before the first trial. DoSF answers
 * from the curve of the last successful fit.
 */
#include "migration/topals.h"

#include <cmath>

#include "migration/migration_queries.h"
#include "migration/probability_clamp.h"
#include "migration/spline_settings.h"
#include "numeric/bspline.h"
#include "numeric/optimizer.h"
#include "population/pcurve_pool.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// The objective where it cannot be evaluated: far below any likelihood, so
// that Powell's method moves away from there.
constexpr double kFailedEvaluation = -1.0e10;

}  // namespace

TopalsMigrationBuildMethod::TopalsMigrationBuildMethod() : TopalsMigrationBuildMethod("TOPALS") {}

TopalsMigrationBuildMethod::TopalsMigrationBuildMethod(std::string name) : m_Name(std::move(name)) {
    // The defaults pass through the same setters as the extra-info keys; these literals are valid,
    // so the message is dropped.
    std::string ignored;
    SetKnots("0.0|15.0|25.0|60.0|90.0", ignored);
    SetDegree("1.0", ignored);
    SetPenalty("1.0", ignored);
}

bool TopalsMigrationBuildMethod::SetKnots(const std::string& text, std::string& err) {
    return ParseKnotList(text, m_Knots, err);
}

bool TopalsMigrationBuildMethod::SetDegree(const std::string& text, std::string& err) {
    double degree = 0.0;
    if (!ParseDouble(text, degree) || !std::isfinite(degree)) {
        err = "Problem converting B-Spline degree " + text + " to a number";
        return false;
    }
    // Both limits apply to the truncated degree: 1.9 counts as 1 and 20.7 as 20, while 0.5 counts
    // as 0 and is refused.
    if (std::trunc(degree) < 1.0) {
        err = "B-Spline degree " + text + " is less than 1";
        return false;
    }
    if (std::trunc(degree) > 20.0) {
        err = "Err: BSpline degree above 20: " + text;
        return false;
    }
    m_Degree = static_cast<int>(degree);
    return true;
}

bool TopalsMigrationBuildMethod::SetPenalty(const std::string& text, std::string& err) {
    double penalty = 0.0;
    if (!ParseDouble(text, penalty) || !std::isfinite(penalty)) {
        err = "Problem converting penalty " + text + " to a number";
        return false;
    }
    // A penalty of 0 switches off the roughness term in Deviation.
    m_Penalty = penalty;
    return true;
}

bool TopalsMigrationBuildMethod::SetModelType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper != "LOG" && upper != "LINEAR") {
        err = "Unknown modeltype: " + text;
        return false;
    }
    m_ModelType = upper == "LOG" ? 1 : 0;
    return true;
}

bool TopalsMigrationBuildMethod::ParseExtraInfo(std::string& err) {
    // The weights: a quoted text is a population-curve handle, anything else
    // a number that must be positive (an unquoted text arrives as 0).
    const ExtraInfoSetter weights{[this](const ExtraInfoElement& e, std::string& message) {
        if (e.stored.IsString()) {
            m_PopulationWeights = true;
            m_WeightHandle = e.text;
            return true;
        }
        const double w = e.stored.GetDouble();
        // Written as "not above 0" so that NaN is refused along with zero and negative numbers.
        if (!(w > 0.0) || !std::isfinite(w)) {
            message = "Problem parsing extrainfo element " + e.text;
            return false;
        }
        // Both forms set the flag, so a later build can go back from a handle to a constant.
        m_PopulationWeights = false;
        m_Weight = w;
        return true;
    }};
    const auto setter = [this](bool (TopalsMigrationBuildMethod::*set)(const std::string&, std::string&)) {
        return Text([this, set](const std::string& value, std::string& e) { return (this->*set)(value, e); });
    };
    return ExtraInfoReader()
        .Position(weights)
        .Position(Text(m_StandardHandle))
        .Key("KNOTS", setter(&TopalsMigrationBuildMethod::SetKnots))
        .Key("DEGREE", setter(&TopalsMigrationBuildMethod::SetDegree))
        .Key("PENALTY", setter(&TopalsMigrationBuildMethod::SetPenalty))
        .Key("MODELTYPE", setter(&TopalsMigrationBuildMethod::SetModelType))
        .Read(GetExtraInfo(), err);
}

bool TopalsMigrationBuildMethod::PrepareBasis(std::string& err) {
    if (m_Knots.size() < 2) {
        err = "BSplines: less than 2 knots";
        return false;
    }
    if (!CheckSplineBasisSize(m_Name, m_Knots.size(), m_Degree, err)) return false;
    BSplines basis(m_Degree);
    if (!basis.SetKnots(m_Knots, err)) return false;
    // Filled locally and moved in at the end, so that a missing standard or a failed row leaves
    // the last build's basis and standard whole.
    std::vector<std::vector<double>> rows(kGridAges, std::vector<double>(basis.GetCount(), 0.0));
    std::vector<double> standard(kGridAges, 0.0);
    for (int x = 0; x < kGridAges; ++x) {
        // The standard is looked up here once per build; the trials of the optimiser then read
        // m_Standard and do not go back to the pool.
        if (!MigrationProb(m_StandardHandle, x, 1.0, standard[x], err)) return false;
        if (!basis.Evaluate(x, rows[x], err)) return false;
    }
    m_BasisRows = std::move(rows);
    m_Standard = std::move(standard);
    return true;
}

bool TopalsMigrationBuildMethod::PrepareWeights(std::string& err) {
    std::vector<double> weights(m_X.size(), m_Weight);
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        if (m_PopulationWeights) {
            if (!Number(m_WeightHandle, m_X[i], m_Xend[i] - m_X[i], weights[i], err)) return false;
            // Fewer than one person count as one.
            if (weights[i] < 1.0) weights[i] = 1.0;
        }
        // Makes the weight one per year of age: 2500 persons in ages 5 to 10 become 500. An
        // infinite width gives 0, which Fit and Deviation test for. The floor of one person is
        // applied before this division, so a weight below 1 can result.
        if (!m_FromRates) weights[i] /= m_Xend[i] - m_X[i];
    }
    m_Weights = std::move(weights);
    return true;
}

bool TopalsMigrationBuildMethod::Schedule(const std::vector<double>& a, HybridIntensityMigrationBuildMethod& curve,
                                          std::string& err) const {
    std::vector<double> q(kGridAges, 0.0);
    for (int x = 0; x < kGridAges; ++x) {
        double eta = 0.0;
        for (std::size_t j = 0; j < a.size(); ++j) eta += m_BasisRows[x][j] * a[j];
        // With standard 0.03 and eta 0.2, LOG gives 0.03 * 1.2214 = 0.0366 and LINEAR 0.23; eta 0
        // gives the standard in both.
        q[x] = m_ModelType == 1 ? m_Standard[x] * std::exp(eta) : m_Standard[x] + eta;
        // Nothing bounds eta, so either form can leave the range of a probability; each value is
        // clamped before the curve is built from it.
        if (!ClampMigrationProb(q[x], x, m_Name, err)) return false;
    }
    return curve.BuildFromMP(SingleYearRows(q), 0.0, err);
}

bool TopalsMigrationBuildMethod::Evaluate(const std::vector<double>& a, HybridIntensityMigrationBuildMethod& curve,
                                          double& value) const {
    // Deviation returns the likelihood relative to the saturated one; adding m_Saturated inside
    // the test restores the full penalised value. If Deviation fails, nothing is added.
    return Deviation(a, curve, value) && std::isfinite(value += m_Saturated);
}

bool TopalsMigrationBuildMethod::Deviation(const std::vector<double>& a, HybridIntensityMigrationBuildMethod& curve,
                                           double& value) const {
    std::string ignored;
    if (!Schedule(a, curve, ignored)) return false;
    double likelihood = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        // A row that weighs nothing (an open interval from probabilities) adds nothing.
        if (m_Weights[i] == 0.0) continue;
        double s0 = 0.0, y0 = 0.0, s1 = 0.0, y1 = 0.0;
        if (!curve.SF(m_X[i], s0, y0, ignored) || !curve.SF(m_Xend[i], s1, y1, ignored)) return false;
        // For rates, the fall in S over the growth of the second SF value; for probabilities, S
        // falling from 1 to 0.95 gives 0.05.
        const double mu = m_FromRates ? (s0 - s1) / (y1 - y0) : 1.0 - s1 / s0;
        // With a positive weight and y > 0 this is 0 at mu = y and negative elsewhere: w 3000, y
        // 0.03 and mu 0.04 give about -4.1. Subtracting row by row keeps that small misfit from
        // being lost between two large totals.
        const double term = m_Weights[i] * (m_Values[i] * std::log(mu) - mu) - m_SaturatedTerms[i];
        // mu <= 0 has no logarithm: the schedule cannot be evaluated there.
        if (!std::isfinite(term)) return false;
        likelihood += term;
    }
    double roughness = 0.0;
    // Only steps between neighbours cost: 0.2, 0.2, 0.5 give 0.09, and equal coefficients give 0
    // whatever their level.
    for (std::size_t j = 1; j < a.size(); ++j) roughness += (a[j] - a[j - 1]) * (a[j] - a[j - 1]);
    value = likelihood - m_Penalty * roughness;
    return std::isfinite(value);
}

bool TopalsMigrationBuildMethod::Objective(const std::vector<double>& a, double& value) const {
    HybridIntensityMigrationBuildMethod curve;
    // The empty test guards front() before the first build, and the size test keeps Schedule from
    // reading past a basis row. The call uses its own curve and does not count in m_Evaluations.
    return !m_BasisRows.empty() && a.size() == m_BasisRows.front().size() && Evaluate(a, curve, value);
}

bool TopalsMigrationBuildMethod::Fit(const MigrationData& data, bool fromRates, std::string& err) {
    m_FromRates = fromRates;
    if (!ParseExtraInfo(err) || !PrepareBasis(err)) return false;
    m_X = data.x;
    m_Xend = data.xend;
    m_Values = data.value;
    if (!PrepareWeights(err)) return false;

    // The optimiser maximises the objective less the likelihood of a
    // schedule that meets every observation, sum w (y ln y - y): the same
    // maximiser, but Powell's relative tolerance then measures the misfit
    // that is left rather than the whole likelihood, which a fit 1% off
    // every value would meet.
    m_SaturatedTerms.assign(m_X.size(), 0.0);
    m_Saturated = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        const double y = m_Values[i];
        // For y = 0 the product 0 * ln 0 would be NaN, so the term stays at its limit 0. With w
        // 3000 and y 0.03 it is about -405.6, a hundred times the misfit of mu 0.04.
        if (m_Weights[i] != 0.0 && y > 0.0) m_SaturatedTerms[i] = m_Weights[i] * (y * std::log(y) - y);
        m_Saturated += m_SaturatedTerms[i];
    }
    // One curve serves all trials and is rebuilt in each; the objective holds it by reference, so
    // it must outlive Maximise.
    HybridIntensityMigrationBuildMethod working;
    m_Evaluations = 0;
    const ObjectiveFunction objective = [this, &working](const std::vector<double>& a) {
        ++m_Evaluations;
        double value = 0.0;
        return Deviation(a, working, value) ? value : kFailedEvaluation;
    };
    Optimizer optimizer;
    optimizer.m_Tolerance = 0.0001;
    // Zero coefficients make eta 0, so the search starts from the standard itself in both model
    // types.
    std::vector<double> a(m_BasisRows.front().size(), 0.0);
    double maximum = 0.0;
    if (!optimizer.Maximise(objective, a, maximum, err)) return false;
    HybridIntensityMigrationBuildMethod curve;
    double value = 0.0;
    // The optimiser can finish although every trial failed, as with a standard of zeros in LOG
    // form, and this second evaluation catches that. It also builds the curve that is kept, at the
    // final coefficients rather than those of the last trial.
    if (!Evaluate(a, curve, value)) {
        err = "TOPALS: objective could not be evaluated at the fitted coefficients";
        return false;
    }
    // Results are stored only from here on, so a failed fit keeps the earlier coefficients,
    // likelihood and curve.
    m_Coefficients = std::move(a);
    m_PenalizedLogLik = value;
    m_Curve = std::move(curve);
    return true;
}

bool TopalsMigrationBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                             double /*openPersonYears*/, std::string& err) {
    MigrationProbData data;
    return ProbabilitiesFromSF(xend, sf, m_Name, data, err) && BuildFromMP(data, 0.0, err);
}

bool TopalsMigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    return CheckMigrationRateData(data, m_Name, err) && Fit(data, true, err);
}

bool TopalsMigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                             std::string& err) {
    return CheckMigrationProbData(data, m_Name, err) && Fit(data, false, err);
}

bool TopalsMigrationBuildMethod::BuildFromGP(const GroupedProbData& /*data*/, double /*openLifeExp*/,
                                             std::string& err) {
    err = "BuildFromGP not yet implemented for this buildmethod";
    return false;
}

bool TopalsMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    return m_Curve.SF(x, S, SSF, err);
}

bool TopalsMigrationBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    table.At("StandardMigrationHandle") = {PropertyValue(m_StandardHandle)};
    PropertyVector weights;
    FromDoubleVector(weights, m_Coefficients);
    table.At("BSplineWeights") = weights;
    table.At("PenalizedLogLik") = {PropertyValue(m_PenalizedLogLik)};
    return true;
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<TopalsMigrationBuildMethod>("TOPALS");
}  // namespace
