// Helpers for the tests of the mortality subsystem: mortality objects built
// in code and stored in the object store.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "mortality/mort_build_method.h"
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

// Death rates of rows that start at the given ages, the last row open: the
// rate infant at the first row, rate(mid-age) at the others (the open
// row's at its start plus 5).
inline MortData RateRows(const std::vector<double>& ages, double infant, double (*rate)(double)) {
    MortData d;
    for (std::size_t i = 0; i < ages.size(); ++i) {
        const bool open = i + 1 == ages.size();
        d.x.push_back(ages[i]);
        d.xend.push_back(open ? kInf : ages[i + 1]);
        d.use.push_back(1);
        d.value.push_back(i == 0 ? infant : rate(open ? ages[i] + 5 : (ages[i] + ages[i + 1]) / 2));
    }
    d.n = static_cast<std::uint32_t>(ages.size());
    return d;
}

// Single ages 0 .. last, and the abridged ages 0, 1, 5, 10, .., 85.
inline std::vector<double> SingleAges(int last) {
    std::vector<double> ages;
    for (int a = 0; a <= last; ++a) ages.push_back(a);
    return ages;
}
inline std::vector<double> AbridgedAges() {
    std::vector<double> ages = {0, 1};
    for (int a = 5; a <= 85; a += 5) ages.push_back(a);
    return ages;
}

// A Gompertz-Makeham rate, 0.02% plus 0.003% rising 10% a year: about 1.1
// at 105, so that l falls to about 2e-8 by 110 on single years.
inline double MakehamRate(double age) { return 2e-4 + 3e-5 * std::exp(0.1 * age); }

// A realistic schedule of central death rates at age x: infant and
// childhood decline, an accident hump near 21 and a Gompertz rise of 9.5% a
// year (e0 about 77).
inline double RealisticRate(int x) {
    const double infant = x == 0 ? 0.005 : 0.00045 * std::exp(-0.55 * (x - 1));
    const double hump = 0.00035 * std::exp(-std::pow((x - 21) / 5.0, 2));
    return infant + 0.00008 + hump + 0.000035 * std::exp(0.095 * x);
}

// Single years 0 .. 100 of that schedule and the open row from 101: its
// rates, or its probabilities 1 - exp(-m) (1 in the open row); without the
// row at skippedAge (a gap) when that is one of the ages.
inline MortData RealisticSingleYears(bool probabilities, int skippedAge = -1) {
    MortData data;
    for (int x = 0; x <= 101; ++x) {
        if (x == skippedAge) continue;
        const bool open = x == 101;
        data.x.push_back(x);
        data.xend.push_back(open ? kInf : x + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(!probabilities ? RealisticRate(x) : open ? 1.0 : -std::expm1(-RealisticRate(x)));
        ++data.n;
    }
    return data;
}

}  // namespace mortality_testing
