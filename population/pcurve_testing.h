// Helpers for the tests of the population build methods: grouped rows built
// in code and the curve read back at an age.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "population/pcurve_build_method.h"

namespace pcurve_testing {

// Rows [start_i, end_i) of number_i persons, all used.
inline PCurveData Rows(const std::vector<double>& start, const std::vector<double>& end,
                       const std::vector<double>& number) {
    PCurveData data;
    data.m_N = static_cast<int>(start.size());
    data.m_X = start;
    data.m_Xend = end;
    data.m_Number = number;
    data.m_Use.assign(start.size(), 1.0);
    return data;
}

struct Point { double density; double cumulative; };
// n(x) and N(x) of a built method; a failure is a test failure.
inline Point At(const PCurveBuildMethod& method, double x) {
    Point p{0, 0};
    std::string err;
    EXPECT_TRUE(method.GetNumber(x, p.density, p.cumulative, err)) << err;
    return p;
}

// A column of a parameters table as numbers (empty when there is none).
inline std::vector<double> Column(const PropertyTable& table, const std::string& key) {
    const PropertyVector* values = table.Find(key);
    return values == nullptr ? std::vector<double>{} : ToDoubleVector(*values);
}

}  // namespace pcurve_testing
