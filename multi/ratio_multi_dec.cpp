#include "multi/ratio_multi_dec.h"

#include <algorithm>

#include "numeric/interpolation.h"

bool RatioMultiDecBuildMethod::Build(const Object& obj, const Mortality& curve, std::string& err) {
    DeathRatiosData data;
    return ReadDeathRatios(obj, data, err) && SetMortality(&curve, err) && Build(data, err);
}

bool RatioMultiDecBuildMethod::SetMortality(const Mortality* curve, std::string& err) {
    if (curve == nullptr) {
        err = "MultiDecBuildMethod: Null mortality pointer";
        return false;
    }
    m_Mortality = curve;
    return true;
}

const Mortality* RatioMultiDecBuildMethod::GetMortality(std::string& err) const {
    if (m_Mortality == nullptr) err = "MultiDecBuildMethod: Null mortality pointer";
    return m_Mortality;
}

void RatioMultiDecBuildMethod::SetCauseCodes(const DeathRatiosData& data) {
    m_CauseCodes.Clear();
    for (std::size_t i = 0; i < data.m_Codes.size(); ++i) m_CauseCodes.At(data.m_Codes[i]) = static_cast<int>(i);
}

bool RatioMultiDecBuildMethod::GetCauseIndex(const std::string& code, int& index, std::string& err) const {
    const int* found = m_CauseCodes.Find(code);
    if (found == nullptr) {
        err = "Unknown cause code: " + code;
        return false;
    }
    index = *found;
    return true;
}

bool RatioMultiDecBuildMethod::PrepareRatios(const DeathRatiosData& data, RatioTable& table,
                                             std::string& err) const {
    if (data.m_NumRows == 0) {
        err = "DeathRatios table has zero rows";
        return false;
    }
    if (data.m_NumCodes == 0) {
        err = "DeathRatios table has zero columns";
        return false;
    }
    if (m_Mortality == nullptr) {
        err = "Mortality not set";
        return false;
    }
    table.ages = data.m_Ages;
    table.sf.assign(data.m_Ages.size(), 0.0);
    for (std::size_t i = data.m_Ages.size(); i-- > 0;) {
        double cumYears = 0.0;
        if (!m_Mortality->GetSF(data.m_Ages[i], table.sf[i], cumYears, err)) return false;
    }
    table.ratios = data.m_Ratios;
    table.survivors = CumulativeSurvivors(table.sf, table.ratios);
    return true;
}

bool RatioMultiDecBuildMethod::Locate(const std::vector<double>& ages, double x, int& j, double& s,
                                      std::string& err) const {
    const Mortality* curve = GetMortality(err);
    if (curve == nullptr) return false;
    LocateIndex(ages, x, j);
    double cumYears = 0.0;
    return curve->GetSF(x, s, cumYears, err);
}

bool RatioMultiDecBuildMethod::SelectCauses(const std::vector<std::string>& codes, bool complement,
                                            std::vector<int>& indices, std::string& err) const {
    std::vector<int> listed;
    for (const std::string& code : codes) {
        int index = 0;
        if (!GetCauseIndex(code, index, err)) return false;
        listed.push_back(index);
    }
    if (!complement) {
        indices = listed;
        return true;
    }
    indices.clear();
    for (int k = 0; k < static_cast<int>(m_CauseCodes.Size()); ++k)
        if (std::find(listed.begin(), listed.end(), k) == listed.end()) indices.push_back(k);
    return true;
}

bool RatioMultiDecBuildMethod::SelectedValues(const std::string& causes, double x, FetchValues fetch,
                                              std::vector<double>& values, std::vector<int>& indices,
                                              std::string& err) const {
    std::vector<std::string> codes;
    bool complement = false;
    if (!ParseCauseCodes(causes, codes, complement, err)) return false;
    return (this->*fetch)(x, &values, err) && SelectCauses(codes, complement, indices, err);
}

bool RatioMultiDecBuildMethod::CauseSurvFrac(const std::string& causes, double x, double& out,
                                             std::string& err) const {
    std::vector<double> values;
    std::vector<int> indices;
    if (!SelectedValues(causes, x, &RatioMultiDecBuildMethod::GetSurvFracs, values, indices, err)) return false;
    out = 0.0;
    for (int k : indices) out += values[k];
    return true;
}

bool RatioMultiDecBuildMethod::CauseSDSurvFrac(const std::string& causes, double x, double& out,
                                               std::string& err) const {
    std::vector<double> values;
    std::vector<int> indices;
    if (!SelectedValues(causes, x, &RatioMultiDecBuildMethod::GetSDSurvFracs, values, indices, err)) return false;
    out = 1.0;
    for (int k : indices) out *= values[k];
    return true;
}
