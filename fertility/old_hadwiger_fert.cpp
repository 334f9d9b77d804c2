#include <algorithm>
#include <cmath>
#include <span>

#include "fertility/hadwiger_fert.h"
#include "store/parameter_table.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HadwigerFertBuildMethod>("OLD_HADWIGER");

constexpr double kTolerance = 1e-9;

}  // namespace

HadwigerFertBuildMethod::HadwigerFertBuildMethod() : m_X(SampleAges()), m_FR(m_X.size(), 0.0) {}

double HadwigerFertBuildMethod::Integral(double a, double b, double R, double D, double T, double H) {
    return HadwigerCumulative(R, D, T, H, b) - HadwigerCumulative(R, D, T, H, a);
}

bool HadwigerFertBuildMethod::Moments(std::string& err) {
    const double tfr = Trapezoid(m_X, m_FR);
    if (tfr == 0.0) {
        err = "TFR = 0";
        return false;
    }
    if (std::none_of(m_FR.begin(), m_FR.end(), [](double r) { return r > 0.0; })) {
        err = "Mode <= 0";
        return false;
    }
    std::vector<double> xr(m_X.size()), xxr(m_X.size());
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        xr[i] = m_X[i] * m_FR[i];
        xxr[i] = m_X[i] * xr[i];
    }
    const double mean = Trapezoid(m_X, xr) / tfr;
    if (!(mean > 0.0)) {
        err = "Mean <= 0";
        return false;
    }
    const double var = Trapezoid(m_X, xxr) / tfr - mean * mean;
    if (!(var > 0.0)) {
        err = "Var <= 0";
        return false;
    }
    m_RScale = tfr;
    m_DScale = 1.0;
    m_TScale = mean;
    m_HScale = mean / std::sqrt(2.0 * var);
    return true;
}

bool HadwigerFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    std::vector<double> rates;
    if (!SmoothedRates(data, m_Hybrid, m_X, "HadwigerFertBuildMethod: preprocessing failed.", rates, err)) {
        return false;
    }
    m_FR = std::move(rates);
    if (!Moments(err)) return false;

    // Parameters R, D, T, H, each its start times y^2 from y = 1, optimised
    // in the order T, H, D, R.
    StagedFit fit({{m_RScale, FitTransform::Square(m_RScale), 3},
                   {m_DScale, FitTransform::Square(m_DScale), 2},
                   {m_TScale, FitTransform::Square(m_TScale), 0},
                   {m_HScale, FitTransform::Square(m_HScale), 1}});
    fit.SetTolerance(kTolerance);
    FitStage stage;
    stage.residualCount = static_cast<int>(m_X.size());
    stage.residuals = [this](std::span<const double> p, std::span<double> r) {
        for (std::size_t i = 0; i < m_X.size(); ++i) r[i] = HadwigerRate(p[0], p[1], p[2], p[3], m_X[i]) - m_FR[i];
    };
    double objective = 0.0;
    if (!fit.RunStage(stage, objective, err)) return false;
    const std::vector<double>& p = fit.Values();
    m_R = p[0];
    m_D = p[1];
    m_T = p[2];
    m_H = p[3];
    return true;
}

bool HadwigerFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    const double rate = HadwigerRate(m_R, m_D, m_T, m_H, x);
    const double cumulative = Integral(m_D, x, m_R, m_D, m_T, m_H);
    if (!CheckFiniteFertRate(rate, cumulative, err)) return false;
    f = rate;
    F = cumulative;
    return true;
}

bool HadwigerFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    table.At("R") = {PropertyValue(m_R)};
    table.At("D") = {PropertyValue(m_D)};
    table.At("T") = {PropertyValue(m_T)};
    table.At("H") = {PropertyValue(m_H)};
    return true;
}

bool HadwigerFertBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<double> v;
    if (!ReadParameterValues(table, {{"R"}, {"D"}, {"T"}, {"H"}},
                             {.emptyIsMissing = true, .missingStart = "Missing parameter: "}, v, err)) {
        return false;
    }
    m_R = v[0];
    m_D = v[1];
    m_T = v[2];
    m_H = v[3];
    return true;
}
