/*
 * Splits a mortality curve's survival fraction among causes of death. Build reads the shares,
 * keeps the curve's address and passes the data to the derived class, whose table preparation
 * comes back to PrepareRatios here. A cause-list query goes through Values to the derived class's
 * vector of all causes, which the code table then adds or multiplies. Build and queries must see
 * the same curve, because the split formulas combine S at the table ages with S(x).
 */
#include "multi/ratio_multi_dec.h"

#include "numeric/interpolation.h"

bool RatioMultiDecBuildMethod::Build(const Object& obj, const Mortality& curve, std::string& err) {
    DeathRatiosData data;
    // The curve has to be set before the last step, since PrepareRatios refuses to run without it;
    // && stops at the first failure and keeps its message.
    return ReadDeathRatios(obj, data, err) && SetMortality(&curve, err) && Build(data, err);
}

bool RatioMultiDecBuildMethod::SetMortality(const Mortality* curve, std::string& err) {
    if (curve == nullptr) {
        err = "MultiDecBuildMethod: Null mortality pointer";
        return false;
    }
    // Only the address is kept, so the curve must outlive this object.
    m_Mortality = curve;
    return true;
}

const Mortality* RatioMultiDecBuildMethod::GetMortality(std::string& err) const {
    if (m_Mortality == nullptr) err = "MultiDecBuildMethod: Null mortality pointer";
    return m_Mortality;
}

void RatioMultiDecBuildMethod::SetCauseCodes(const DeathRatiosData& data) { m_CauseCodes.Set(data.m_Codes); }

bool RatioMultiDecBuildMethod::GetCauseIndex(const std::string& code, int& index, std::string& err) const {
    return m_CauseCodes.Index(code, index, err);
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
    // Needs sf and ratios filled first. With S = 1, 0.8, 0.5 and shares 0.2, 0.6, 0.5, the first
    // entry is 0.2 * 0.2 + 0.6 * 0.3 + 0.5 * 0.5 = 0.47.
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

ColumnValues RatioMultiDecBuildMethod::Values(
    bool (RatioMultiDecBuildMethod::*fetch)(double, std::vector<double>*, std::string&) const) const {
    // The member pointer names a virtual method, so the call lands in the derived class's
    // override.
    return [this, fetch](double x, std::vector<double>& out, std::string& err) { return (this->*fetch)(x, &out, err); };
}

bool RatioMultiDecBuildMethod::CauseSurvFrac(const std::string& causes, double x, double& out,
                                             std::string& err) const {
    return m_CauseCodes.Sum(causes, x, Values(&RatioMultiDecBuildMethod::GetSurvFracs), out, err);
}

bool RatioMultiDecBuildMethod::CauseSDSurvFrac(const std::string& causes, double x, double& out,
                                               std::string& err) const {
    return m_CauseCodes.Product(causes, x, Values(&RatioMultiDecBuildMethod::GetSDSurvFracs), out, err);
}
