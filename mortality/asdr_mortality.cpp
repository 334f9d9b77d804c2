/*
 * Reads a mortality object's death rates and builds a survival curve from them. SetObj drives the
 * work: ReadDeathRates checks the table and turns it into rows, then the builder takes the rows
 * (SetData), the method (SetBuildMethod) and builds, in that order, before causes are attached.
 * The builder keeps the usable rows sorted by end age and owns the method, which AsdrMortality
 * also reaches through m_CurveMethod. The first failing step ends SetObj with its message in err.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/mortality_curve.h"
#include "numeric/sorting.h"
#include "store/numbers.h"

namespace {

// Adds to the four columns and n together, which must stay in step because rows are read by one
// index up to n.
void AppendRow(MortData& data, double x, double xend, double use, double value) {
    data.x.push_back(x);
    data.xend.push_back(xend);
    data.use.push_back(use);
    data.value.push_back(value);
    ++data.n;
}

// Ages must be finite and never fall: each row ends where the next begins.
// Equal ages are left to the duplicate test of the builder.
bool CheckAges(const std::vector<double>& ages, const std::string& name, std::string& err) {
    for (std::size_t i = 0; i < ages.size(); ++i) {
        // Tested before the order, since a NaN compares false with its neighbours and would pass
        // the test below.
        if (!std::isfinite(ages[i])) {
            err = "Err: Age " + FormatNumber(ages[i]) + " in DeathRates table in mortality " + name +
                  " is not a finite number.";
            return false;
        }
        // Ages 0, 1, 5, 5 pass here, while 0, 5, 1 fail with "age 1 follows age 5".
        if (i > 0 && ages[i] < ages[i - 1]) {
            err = "Err: Ages in DeathRates table in mortality " + name + " do not ascend: age " +
                  FormatNumber(ages[i]) + " follows age " + FormatNumber(ages[i - 1]) + ".";
            return false;
        }
    }
    return true;
}

}  // namespace

bool AsdrMortality::ReadDeathRates(MortData& data, std::string& err) const {
    const std::string& name = m_Obj.m_Name;
    AgeTable table;
    if (!ReadAgeColumns(m_Obj, "DeathRates", "Rate", table, err)) return false;
    const std::vector<double>& ages = table.ages;
    const std::vector<double>& rates = table.values[0];
    if (ages.empty()) {
        err = "Err: Empty DeathRates table in mortality " + name;
        return false;
    }
    if (!CheckAges(ages, name, err)) return false;

    for (std::size_t i = 0; i < ages.size(); ++i) {
        // Only rows that the table keeps need a finite rate; a row left out may hold anything.
        if (table.Kept(i) && !std::isfinite(rates[i])) {
            err = "Err: Rate " + FormatNumber(rates[i]) + " at age " + FormatNumber(ages[i]) +
                  " in DeathRates table in mortality " + name + " is not a finite number.";
            return false;
        }
    }
    AgeIntervals rows = table.KeptIntervals(0);
    // The caller's data is replaced only now, after the checks, so a failed read leaves it as it
    // was.
    data = MortData{};
    // The count is taken before rows.x is moved from on the next line.
    data.n = static_cast<std::uint32_t>(rows.x.size());
    data.x = std::move(rows.x);
    data.xend = std::move(rows.xend);
    data.use = std::move(rows.use);
    data.value = std::move(rows.value);
    return true;
}

bool AsdrMortality::SetObj(const Object& obj, std::string& err) {
    if (!ReadPopulationAndDate(obj, err)) return false;
    std::string methodName;
    std::vector<PropertyValue> extraInfo;
    if (!ReadBuildMethod(obj, "Err: No BuildMethod property in mortality object ", methodName, extraInfo, err)) {
        return false;
    }
    MortData data;
    if (!ReadDeathRates(data, err)) return false;
    if (!m_Builder.SetData(data, err) || !m_Builder.SetBuildMethod(methodName, extraInfo, err)) return false;
    // SetBuildMethod has just destroyed any earlier method, so the pointer is renewed at once,
    // before Build can fail and return with a stale one in place.
    m_CurveMethod = m_Builder.Method();  // queried from here on, as the builder holds it
    if (!m_Builder.Build(err)) return false;
    return AttachCauses(obj, err);
}

bool AsdrMortality::GetParametersTable(PropertyTable& table, std::string& err) const {
    const MortBuildMethod* method = m_Builder.Method();
    if (method == nullptr) {
        err = "Mortality curve has not been built yet";
        return false;
    }
    return method->GetParametersTable(table, err);
}

// Asks the curve for survival and cumulated years at the builder's end ages. When a query fails,
// the entries after the failing one are still 0.
bool AsdrMortality::GetSFCurve(std::vector<double>& ages, std::vector<double>& sf, std::vector<double>& cumYears,
                               std::string& err) const {
    ages = m_Builder.Xend();
    sf.assign(ages.size(), 0.0);
    cumYears.assign(ages.size(), 0.0);
    for (std::size_t i = 0; i < ages.size(); ++i) {
        if (!GetSF(ages[i], sf[i], cumYears[i], err)) return false;
    }
    return true;
}

bool AsdrMortalityBuilder::SetData(const MortData& data, std::string& err) {
    if (!CheckMortData(data, err)) return false;
    m_Xend.clear();
    std::vector<std::uint32_t> kept;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // Written as a negation so that a NaN use drops the row too.
        if (!(data.use[i] > 0.0)) continue;
        // Two kept rows ending at one age, or a row ending where it starts,
        // come from a repeated age.
        if (data.x[i] == data.xend[i] || std::find(m_Xend.begin(), m_Xend.end(), data.xend[i]) != m_Xend.end()) {
            err = "Err: Duplicate ages in mortality curve.";
            return false;
        }
        m_Xend.push_back(data.xend[i]);
        kept.push_back(i);
    }
    if (m_Xend.empty()) {
        err = "AsdrMortalityBuilder: no mortality rates";
        return false;
    }
    std::vector<int> order;
    Sorter().IndexSort(m_Xend, order);
    m_Data = MortData{};
    // order indexes m_Xend, which lacks the dropped rows, and kept leads back to the row in data.
    // If row 1 of three is dropped, kept is {0, 2}, so position 1 means row 2.
    for (const int k : order) {
        const std::uint32_t i = kept[static_cast<std::size_t>(k)];
        AppendRow(m_Data, data.x[i], data.xend[i], data.use[i], data.value[i]);
    }
    return true;
}

bool AsdrMortalityBuilder::SetBuildMethod(const std::string& name, const std::vector<PropertyValue>& extraInfo,
                                          std::string& err) {
    std::unique_ptr<MortBuildMethod> method = CreateMortBuildMethod(name, extraInfo);
    if (!method) {
        err = "AsdrMortalityBuilder::SetBuildMethod - Unknown BuildMethod " + name;
        return false;
    }
    // Replaced only when the name is known; an unknown one leaves the current method in place. The
    // old method is destroyed here, and pointers to it end with it.
    m_BuildMethod = std::move(method);
    return true;
}

// Needs a successful SetBuildMethod, and works on the rows that the last successful SetData
// stored.
bool AsdrMortalityBuilder::Build(std::string& err) {
    if (!m_BuildMethod) {
        err = "Mortality curve has not been built";
        return false;
    }
    return m_BuildMethod->BuildFromDR(m_Data, err);
}

