#include <algorithm>
#include <span>

#include "fertility/gamma_fert.h"
#include "store/parameter_table.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<GammaFertBuildMethod>("OLD_GAMMA");

constexpr double kScale = 0.1;
constexpr double kTolerance = 1e-9;

}  // namespace

GammaFertBuildMethod::GammaFertBuildMethod() : m_X(SampleAges()), m_FR(m_X.size(), 0.0) {}

double GammaFertBuildMethod::Integral(double a, double b, double R, double B, double C, double D) {
    return GammaFertModel::Cumulative(R, B, C, D, b) - GammaFertModel::Cumulative(R, B, C, D, a);
}

bool GammaFertBuildMethod::StartValues(double& R0, double& B0, double& C0, double& D0, std::string& err) const {
    const auto positive = std::find_if(m_FR.begin(), m_FR.end(), [](double r) { return r > 0.0; });
    if (positive == m_FR.end()) {
        err = "ASFRs are all zero";
        return false;
    }
    D0 = m_X[positive - m_FR.begin()];
    B0 = 2.0;
    C0 = 2.0;
    R0 = Trapezoid(m_X, m_FR) / Integral(m_X.front(), m_X.back(), 1.0, B0, C0, D0);
    return true;
}

bool GammaFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    std::vector<double> rates;
    if (!SmoothedRates(data, m_Hybrid, m_X, "GammaFertBuildMethod: preprocessing failed.", rates, err)) {
        return false;
    }
    m_FR = std::move(rates);
    double R0 = 0.0, B0 = 0.0, C0 = 0.0, D0 = 0.0;
    if (!StartValues(R0, B0, C0, D0, err)) return false;

    // Parameters R, B, C, D, each 0.1 y^2, optimised in the order D, C, B, R.
    StagedFit fit({{R0, FitTransform::Square(kScale), 3},
                   {B0, FitTransform::Square(kScale), 2},
                   {C0, FitTransform::Square(kScale), 1},
                   {D0, FitTransform::Square(kScale), 0}});
    fit.SetTolerance(kTolerance);
    FitStage stage;
    stage.residualCount = static_cast<int>(m_X.size());
    stage.residuals = [this](std::span<const double> p, std::span<double> r) {
        for (std::size_t i = 0; i < m_X.size(); ++i) r[i] = GammaFertModel::Rate(p[0], p[1], p[2], p[3], m_X[i]) - m_FR[i];
    };
    double objective = 0.0;
    if (!fit.RunStage(stage, objective, err)) return false;
    const std::vector<double>& p = fit.Values();
    m_R = p[0];
    m_B = p[1];
    m_C = p[2];
    m_D = p[3];
    return true;
}

bool GammaFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    const double rate = GammaFertModel::Rate(m_R, m_B, m_C, m_D, x);
    const double cumulative = Integral(m_D, x, m_R, m_B, m_C, m_D);
    if (!CheckFiniteFertRate(rate, cumulative, err)) return false;
    f = rate;
    F = cumulative;
    return true;
}

bool GammaFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    table.At("R") = {PropertyValue(m_R)};
    table.At("B") = {PropertyValue(m_B)};
    table.At("C") = {PropertyValue(m_C)};
    table.At("D") = {PropertyValue(m_D)};
    return true;
}

bool GammaFertBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<double> v;
    if (!ReadParameterValues(table, {{"R"}, {"B"}, {"C"}, {"D"}}, {.emptyIsMissing = true}, v, err)) return false;
    m_R = v[0];
    m_B = v[1];
    m_C = v[2];
    m_D = v[3];
    return true;
}
