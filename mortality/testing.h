// Helpers for the tests of the mortality subsystem: mortality objects built
// in code and stored in the object store.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "store/object.h"

namespace mortality_testing {

inline PropertyVector Numbers(const std::vector<double>& values) {
    PropertyVector v;
    FromDoubleVector(v, values);
    return v;
}

// A "MORTALITY" object with "Population", "Date" and "BuildMethod" and one
// subtable of the given columns.
inline Object MortalityObject(const std::string& name, const std::string& buildMethod, const std::string& subtable,
                              std::initializer_list<std::pair<const char*, std::vector<double>>> columns) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "MORTALITY";
    obj.SetProperty("Population", {PropertyValue("Test")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue(buildMethod)});
    PropertyTable& table = obj.m_Subtables.At(subtable);
    for (const auto& column : columns) table.At(column.first) = Numbers(column.second);
    return obj;
}

// Death rates at the given ages (the last row is the open interval).
inline Object DeathRatesObject(const std::string& name, const std::vector<double>& ages,
                               const std::vector<double>& rates, const std::string& buildMethod = "CONSTANT_FORCE") {
    return MortalityObject(name, buildMethod, "DeathRates", {{"Age", ages}, {"Rate", rates}});
}

// Single years 0 .. lastAge at one rate, the last row open.
inline Object ConstantHazardObject(const std::string& name, double mu, int lastAge = 100) {
    std::vector<double> ages, rates;
    for (int a = 0; a <= lastAge; ++a) {
        ages.push_back(a);
        rates.push_back(mu);
    }
    return DeathRatesObject(name, ages, rates);
}

inline std::string Store(const Object& obj) { return ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj); }

inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace mortality_testing
