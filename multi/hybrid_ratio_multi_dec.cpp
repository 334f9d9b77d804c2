#include "multi/ratio_multi_dec.h"

bool HybridRatioMultiDecBuildMethod::Build(const DeathRatiosData& data, std::string& err) {
    SetCauseCodes(data);
    RatioTable table;
    if (!PrepareRatios(data, table, err)) return false;
    m_Curve.Build(std::move(table));
    return true;
}

bool HybridRatioMultiDecBuildMethod::GetSurvFracs(double x, std::vector<double>* out, std::string& err) const {
    int j = 0;
    double s = 0.0;
    if (!Locate(m_Curve.Table().ages, x, j, s, err)) return false;
    m_Curve.SurvFracs(j, s, *out);
    return true;
}

bool HybridRatioMultiDecBuildMethod::GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const {
    int j = 0;
    double s = 0.0;
    if (!Locate(m_Curve.Table().ages, x, j, s, err)) return false;
    m_Curve.SDSurvFracs(j, s, *out);
    return true;
}

namespace {
const bool kRegistered = RegisterClass<HybridRatioMultiDecBuildMethod>(MultiDecBuildMethodRegistry(), "HYBRID_RATIO");
}  // namespace
