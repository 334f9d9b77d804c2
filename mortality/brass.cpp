/*
 * Fits a straight line between the logits of the data's survival and those of a standard curve,
 * and builds a curve from that line. The builds bring their data to survival nodes, rates and
 * probabilities by way of a constant-force curve, and meet in Fit, which calls FitLogits and then
 * BuildCurve. SetParametersTable skips the fit and enters at BuildCurve with a given line.
 * SetExtraInfo must run before these steps because they read the standard's handle from
 * m_Standard.
 */
#include "mortality/brass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/constant_force.h"
#include "mortality/measures.h"
#include "numeric/linear_algebra.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The curve's nodes are the whole ages up to this one.
constexpr int kLastAge = 120;

// Runs at program start and ties the name to the class; the constant exists only to make the call.
const bool kRegistered = RegisterMortBuildMethod<BrassMortBuildMethod>("BRASS");

}  // namespace

double BrassLogit(double l) {
    if (l == 0.0) return kInf;
    if (l == 1.0) return -kInf;
    // The logit rises as survival falls. For l = 0.8 it is 0.5 ln(0.25) = -0.693, and
    // BrassInverseLogit returns 1 / (1 + 0.25) = 0.8.
    return 0.5 * std::log((1.0 - l) / l);
}

double BrassInverseLogit(double y) { return 1.0 / (1.0 + std::exp(2.0 * y)); }

bool BrassMortBuildMethod::SetExtraInfo(std::string& err) {
    return ExtraInfoReader().Position(Text(m_Standard)).Read(m_ExtraInfo, err);
}

bool BrassMortBuildMethod::FitLogits(const std::vector<double>& standard, const std::vector<double>& data,
                                     double& alpha, double& beta, std::string& err) {
    std::vector<std::vector<double>> rows;
    std::vector<double> rhs;
    for (std::size_t k = 0; k < standard.size() && k < data.size(); ++k) {
        // The pair is dropped as a whole so that rows and rhs stay aligned. A node with survival
        // 1, such as one at age 0, has an infinite logit and would spoil the least squares.
        if (!std::isfinite(standard[k]) || !std::isfinite(data[k])) continue;
        // The constant 1 comes first, which makes line[0] the intercept Alpha and line[1] the
        // slope Beta.
        rows.push_back({1.0, standard[k]});
        rhs.push_back(data[k]);
    }
    if (rows.empty()) {
        err = "No finite logits";
        return false;
    }
    std::vector<double> line(2, 0.0);
    if (!LSQSolve(rows, rhs, line, err)) return false;
    // Data logits that do not vary lie on the flat line itself; the solver
    // would leave a slope of rounding size, of either sign.
    if (std::all_of(rhs.begin(), rhs.end(), [&](double y) { return y == rhs.front(); })) line = {rhs.front(), 0.0};
    alpha = line[0];
    beta = line[1];
    return true;
}

bool BrassMortBuildMethod::CurveNodes(double alpha, double beta, const std::string& standard,
                                      std::vector<double>& xend, std::vector<double>& sf, std::string& err) {
    xend.clear();
    sf.clear();
    for (int age = 0; age <= kLastAge; ++age) {
        double ls = 0.0;
        if (!SurvFrac(standard, age, ls, err)) return false;
        const double ys = BrassLogit(ls);
        // With Alpha 0.1, Beta 1 and a standard survival of 0.8, the logit -0.693 becomes -0.593
        // and l about 0.766. An infinite logit bypasses the line, since a Beta of 0 would turn it
        // into NaN and a negative one would flip its sign.
        const double l = BrassInverseLogit(std::isfinite(ys) ? alpha + beta * ys : ys);
        // Drops NaN as well, and finite logits so extreme that l rounds to 0 or 1: y = -20 already
        // gives exactly 1.
        if (!(l > 0.0 && l < 1.0)) continue;
        xend.push_back(age);
        sf.push_back(l);
    }
    return true;
}

bool BrassMortBuildMethod::Fit(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err) {
    std::vector<double> standard, data;
    for (std::size_t k = 0; k < xend.size() && k < sf.size(); ++k) {
        double ls = 0.0;
        if (!SurvFrac(m_Standard, xend[k], ls, err)) return false;
        standard.push_back(BrassLogit(ls));
        data.push_back(BrassLogit(sf[k]));
    }
    double alpha = 0.0, beta = 0.0;
    if (!FitLogits(standard, data, alpha, beta, err)) return false;
    // The flat line that FitLogits returns for equal data logits has a slope of exactly 0 and is
    // refused here, as is a NaN slope.
    if (!(beta > 0.0)) {
        err = "Err: BRASS: the fitted slope Beta = " + FormatNumber(beta) + " on the standard " + m_Standard +
              " is not positive, so the curve's survival would not fall with the standard's.";
        return false;
    }
    return BuildCurve(alpha, beta, err);
}

bool BrassMortBuildMethod::BuildCurve(double alpha, double beta, std::string& err) {
    std::vector<double> xend, sf;
    if (!CurveNodes(alpha, beta, m_Standard, xend, sf, err)) return false;
    auto curve = std::make_unique<HybridForceMortBuildMethod>();
    if (!curve->BuildFromSF(xend, sf, 0.0, err)) return false;
    // The handle is stored with the line, so GetParametersTable still names the standard of this
    // curve after m_Standard has changed.
    m_Fitted = {alpha, beta, m_Standard, std::move(curve)};
    return true;
}

bool BrassMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                       double /*openYears*/, std::string& err) {
    return SetExtraInfo(err) && Fit(xend, sf, err);
}

bool BrassMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    ConstantForceMortBuildMethod nodes;
    std::vector<double> xend, sf;
    return SetExtraInfo(err) && nodes.BuildFromDR(data, err) && nodes.GetSFNodes(xend, sf, err) &&
           Fit(xend, sf, err);
}

// openLifeExp matters only to the constant-force nodes; the line is fitted to their survival
// alone.
bool BrassMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    ConstantForceMortBuildMethod nodes;
    std::vector<double> xend, sf;
    return SetExtraInfo(err) && nodes.BuildFromDP(data, openLifeExp, err) && nodes.GetSFNodes(xend, sf, err) &&
           Fit(xend, sf, err);
}

bool BrassMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Fitted.curve->SF(x, sf, cumYears, err);
}

bool BrassMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!CheckBuilt(err)) return false;
    table.Clear();
    table.At("Alpha") = {PropertyValue(m_Fitted.alpha)};
    table.At("Beta") = {PropertyValue(m_Fitted.beta)};
    table.At("Standard") = {PropertyValue(m_Fitted.standard)};
    return true;
}

bool BrassMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<double> line;
    if (!ReadParameterValues(table, {{"Alpha"}, {"Beta"}}, {.method = "BRASS"}, line, err)) return false;
    const PropertyVector* standard = table.Find("Standard");
    // Assigned even when the table has no handle, so one from an earlier build does not carry
    // over. SetExtraInfo has to follow, or the table's handle would override the extra info's.
    m_Standard = standard != nullptr && !standard->empty() ? standard->front().ToString() : std::string();
    return SetExtraInfo(err) && BuildCurve(line[0], line[1], err);
}
