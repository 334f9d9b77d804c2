/*
 * Builds a curve from a prepared ratio table and splits survivors at an age by first locating its
 * interval; standard deviations are refused.
 */
#include "multi/ratio_multi_dec.h"

bool LinearRatioMultiDecBuildMethod::Build(const DeathRatiosData& data, std::string& err) {
    SetCauseCodes(data);
    RatioTable table;
    if (!PrepareRatios(data, table, err)) return false;
    // Must precede the move below, which may empty table.ages.
    m_Ages = table.ages;
    m_Curve.Build(std::move(table));
    return true;
}

bool LinearRatioMultiDecBuildMethod::GetSurvFracs(double x, std::vector<double>* out, std::string& err) const {
    int j = 0;
    double s = 0.0;
    if (!Locate(m_Ages, x, j, s, err)) return false;
    m_Curve.SurvFracs(j, s, *out);
    return true;
}

bool LinearRatioMultiDecBuildMethod::GetSDSurvFracs(double, std::vector<double>*, std::string& err) const {
    err = "SDSurvFrac not yet implemented";
    return false;
}
