// Fixtures of the TOPALS and PTOPALS tests: a standard curve and population
// curves stored in the object store for the length of a test.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "mortality/testing.h"

namespace topals_testing {

using mortality_testing::Numbers;

// The standard's one-year death rate at age a.
inline double StandardRate(int a) { return (a == 0 ? 0.005 : 0.0) + 3e-4 + 2e-5 * std::exp(0.095 * a); }

inline std::vector<double> Ages(int first, int last) {
    std::vector<double> ages;
    for (int a = first; a <= last; ++a) ages.push_back(a);
    return ages;
}

// Stores an object for the lifetime of the guard.
class Stored {
public:
    explicit Stored(const Object& obj) : m_Name(obj.m_Name), m_Type(obj.m_Type) { mortality_testing::Store(obj); }
    ~Stored() { ObjectPool::Instance().Delete(m_Name, m_Type); }
    Stored(const Stored&) = delete;
    Stored& operator=(const Stored&) = delete;

private:
    std::string m_Name, m_Type;
};

// A standard of one-year rates at ages 0 .. 110 (the last row open) held by
// a constant-force curve, whose DeathRate over [a, a + 1) is the rate itself.
inline Object StandardObject(const std::string& name, double (*rate)(int) = StandardRate) {
    std::vector<double> rates;
    for (int a = 0; a <= 110; ++a) rates.push_back(rate(a));
    return mortality_testing::DeathRatesObject(name, Ages(0, 110), rates);
}

// A PCURVE of numbers[a] persons in each year a (constant density), the
// last row open.
inline Object OneYearPCurve(const std::string& name, const std::vector<double>& numbers) {
    Object pop;
    pop.m_Name = name;
    pop.m_Type = "PCURVE";
    pop.SetProperty("Population", {PropertyValue("NL")});
    pop.SetProperty("Date", {PropertyValue(20200101)});
    pop.SetProperty("BuildMethod", {PropertyValue("CONSTANT_DENSITY")});
    pop.m_Subtables.At("Numbers").At("Age") = Numbers(Ages(0, static_cast<int>(numbers.size()) - 1));
    pop.m_Subtables.At("Numbers").At("Number") = Numbers(numbers);
    return pop;
}

}  // namespace topals_testing
