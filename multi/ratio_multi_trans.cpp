/*
 * Splits a migration curve's survival fraction among destination populations. The curve is stored
 * before the derived class builds, because PrepareRatios samples it at each start age, and queries
 * later read it again through Locate. PopSurvFrac adds the listed populations' parts, while
 * PopSDSurvFrac multiplies their single-decrement fractions.
 */
#include "multi/ratio_multi_trans.h"

#include "numeric/interpolation.h"

bool RatioMultiTransBuildMethod::Build(const Object& obj, const Migration& curve, std::string& err) {
    MigrationRatiosData data;
    return ReadMigrationRatios(obj, data, err) && Build(data, curve, err);
}

bool RatioMultiTransBuildMethod::Build(const MigrationRatiosData& data, const Migration& curve, std::string& err) {
    // Holds an address, not a copy: the curve must stay alive as long as queries are made.
    m_Migration = &curve;
    return Build(data, err);
}

bool RatioMultiTransBuildMethod::CurveSF(double x, double& s, std::string& err) const {
    if (m_Migration == nullptr) {
        err = "MultiTrans curve has not been built";
        return false;
    }
    double years = 0.0;
    return m_Migration->GetSF(x, s, years, err);
}

bool RatioMultiTransBuildMethod::PrepareRatios(const MigrationRatiosData& data, RatioTable& table,
                                               std::string& err) const {
    // Only start ages go into the table, so each row is taken to run up to the next row's start; a
    // gap between rows would silently get the earlier row's shares.
    if (!data.IsContiguous()) {
        err = "Migration ratio data is not contiguous";
        return false;
    }
    if (data.m_NumRows == 0) {
        err = "MigrationRatios table has zero rows";
        return false;
    }
    if (data.m_NumCodes == 0) {
        err = "MigrationRatios table has zero columns";
        return false;
    }
    // Filled locally and moved out at the end, so a failing curve lookup leaves the caller's table
    // untouched.
    RatioTable prepared;
    prepared.ages = data.m_StartAges;
    prepared.sf.assign(data.m_StartAges.size(), 0.0);
    for (std::size_t i = data.m_StartAges.size(); i-- > 0;)
        if (!CurveSF(data.m_StartAges[i], prepared.sf[i], err)) return false;
    prepared.ratios = data.m_Ratios;
    prepared.survivors = CumulativeSurvivors(prepared.sf, prepared.ratios);
    table = std::move(prepared);
    return true;
}

bool RatioMultiTransBuildMethod::Locate(const std::vector<double>& ages, double x, int& j, double& s,
                                        std::string& err) const {
    // Survival comes first, so j is not set when the curve fails. With ages 0, 20, 40 and x = 25,
    // j becomes 1.
    if (!CurveSF(x, s, err)) return false;
    LocateIndex(ages, x, j);
    return true;
}

ColumnValues RatioMultiTransBuildMethod::Values(
    bool (RatioMultiTransBuildMethod::*fetch)(double, std::vector<double>*, std::string&) const) const {
    // The returned function captures this and must not outlive the method object.
    return [this, fetch](double x, std::vector<double>& out, std::string& err) { return (this->*fetch)(x, &out, err); };
}

bool RatioMultiTransBuildMethod::PopSurvFrac(const std::string& populations, double x, double& out,
                                             std::string& err) const {
    return m_PopulationCodes.Sum(populations, x, Values(&RatioMultiTransBuildMethod::GetSurvFracs), out, err);
}

bool RatioMultiTransBuildMethod::PopSDSurvFrac(const std::string& populations, double x, double& out,
                                               std::string& err) const {
    return m_PopulationCodes.Product(populations, x, Values(&RatioMultiTransBuildMethod::GetSDSurvFracs), out, err);
}
