// Helpers for the tests of the fertility subsystem: fertility, population
// and mortality objects built in code and stored in the object store.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "store/object.h"

namespace fertility_testing {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
// The women whose births are counted are "NL"; the births are "NLB".
inline constexpr const char* kFertPopulation = "NLB/NL";
inline constexpr const char* kFromPop = "NL";
inline constexpr int kDate = 20200101;

inline PropertyVector Numbers(const std::vector<double>& values) {
    PropertyVector v;
    FromDoubleVector(v, values);
    return v;
}

// A "FERTILITY" object with a "FertilityRates" subtable (the last row open);
// a "Use" column only when use is not empty.
inline Object FertObject(const std::string& name, const std::vector<double>& ages, const std::vector<double>& rates,
                         const std::string& buildMethod, const std::vector<double>& use = {}) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "FERTILITY";
    obj.SetProperty("Population", {PropertyValue(kFertPopulation)});
    obj.SetProperty("Date", {PropertyValue(kDate)});
    obj.SetProperty("BuildMethod", {PropertyValue(buildMethod)});
    PropertyTable& table = obj.m_Subtables.At("FertilityRates");
    table.At("Age") = Numbers(ages);
    table.At("Rate") = Numbers(rates);
    if (!use.empty()) table.At("Use") = Numbers(use);
    return obj;
}

// A "PCURVE" of density d on [0, 100) and nobody above (CONSTANT_DENSITY).
inline Object UniformPCurveObject(const std::string& name, double d, const std::string& method = "CONSTANT_DENSITY") {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "PCURVE";
    obj.SetProperty("Population", {PropertyValue(kFromPop)});
    obj.SetProperty("Date", {PropertyValue(kDate)});
    obj.SetProperty("BuildMethod", {PropertyValue(method)});
    PropertyTable& table = obj.m_Subtables.At("Numbers");
    table.At("Age") = Numbers({0.0, 100.0});
    table.At("Number") = Numbers({100.0 * d, 0.0});
    return obj;
}

// A "MORTALITY" object of CONSTANT_FORCE death rates by age (the last row open).
inline Object DeathRatesObject(const std::string& name, const std::vector<double>& ages,
                               const std::vector<double>& rates, const std::string& method = "CONSTANT_FORCE") {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "MORTALITY";
    obj.SetProperty("Population", {PropertyValue(kFromPop)});
    obj.SetProperty("Date", {PropertyValue(kDate)});
    obj.SetProperty("BuildMethod", {PropertyValue(method)});
    PropertyTable& table = obj.m_Subtables.At("DeathRates");
    table.At("Age") = Numbers(ages);
    table.At("Rate") = Numbers(rates);
    return obj;
}

// Nobody dies before 60: survival 1 on the whole fertile span.
inline Object NoDeathsBefore60(const std::string& name) { return DeathRatesObject(name, {0.0, 60.0}, {0.0, 0.05}); }

inline std::string Store(const Object& obj) { return ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj); }

// Rows starting at ages, each ending where the next starts, the last open
// (as the fertility reader makes them).
inline FertData FertRows(const std::vector<double>& ages, const std::vector<double>& rates) {
    FertData d;
    d.n = static_cast<int>(ages.size());
    d.x = ages;
    for (std::size_t i = 0; i < ages.size(); ++i) d.xend.push_back(i + 1 < ages.size() ? ages[i + 1] : kInf);
    d.use.assign(ages.size(), 1.0);
    d.fr = rates;
    return d;
}

// The two schedules of the cross-method tests, ages and rates (the last row
// open). Five-year: 15, 20, ..., 45. Single-year: 15 .. 49, a bell shape.
inline std::vector<double> FiveYearAges() { return {15, 20, 25, 30, 35, 40, 45}; }
inline std::vector<double> FiveYearRates() { return {0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003}; }
inline std::vector<double> SingleYearAges() {
    std::vector<double> ages;
    for (int a = 15; a <= 49; ++a) ages.push_back(a);
    return ages;
}
inline std::vector<double> SingleYearRates() {
    std::vector<double> rates;
    for (int a = 15; a <= 49; ++a) {
        const double z = (a - 29.5) / 6.0;
        rates.push_back(0.002 + 0.13 * std::exp(-0.5 * z * z));
    }
    return rates;
}

}  // namespace fertility_testing
