// Helpers for the tests of the smoothing, calibrated-spline and PTOPALS
// fertility methods: a method built from its build-method string, the mean
// rate of a curve over an interval, the schedules the references were
// computed on, and a small calibration-data object.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fertility/fertility_testing.h"
#include "store/object.h"

namespace smoothed_fert_testing {

// The method of the build-method text (name, then the extra info as the
// parser makes it), built from data; null with the message on failure.
inline std::unique_ptr<FertBuildMethod> BuiltFrom(const std::string& buildMethod, const FertData& data,
                                                  std::string& err) {
    std::string name;
    std::vector<PropertyValue> extraInfo;
    if (!ParseFertBuildMethod(buildMethod, name, extraInfo, err)) return nullptr;
    std::unique_ptr<FertBuildMethod> method = CreateFertBuildMethod(name);
    if (!method) {
        err = "not registered: " + name;
        return nullptr;
    }
    method->m_ExtraInfo = extraInfo;
    if (!method->BuildFromFR(data, err)) return nullptr;
    return method;
}

// (F(a + n) - F(a)) / n of a built method.
inline double MeanRate(const FertBuildMethod& m, double a, double n = 1.0) {
    double f0 = 0, F0 = 0, f1 = 0, F1 = 0;
    std::string err;
    EXPECT_TRUE(m.GetFR(a, f0, F0, err) && m.GetFR(a + n, f1, F1, err)) << err;
    return (F1 - F0) / n;
}

inline double Total(const FertBuildMethod& m) {
    double f = 0, F = 0;
    std::string err;
    EXPECT_TRUE(m.GetFR(std::numeric_limits<double>::infinity(), f, F, err)) << err;
    return F;
}

// Rows [x_i, xend_i) with use 1.
inline FertData Rows(const std::vector<double>& x, const std::vector<double>& xend, const std::vector<double>& fr) {
    FertData d;
    d.n = static_cast<int>(x.size());
    d.x = x;
    d.xend = xend;
    d.use.assign(x.size(), 1.0);
    d.fr = fr;
    return d;
}

// Single years [a, a + 1) from first on.
inline FertData OneYearRows(int first, const std::vector<double>& fr) {
    std::vector<double> x, xend;
    for (std::size_t i = 0; i < fr.size(); ++i) {
        x.push_back(first + static_cast<double>(i));
        xend.push_back(first + static_cast<double>(i) + 1.0);
    }
    return Rows(x, xend, fr);
}

// Single-year rates of ages 15 .. 49 (total 1.54706).
inline std::vector<double> Rates15To49() {
    return {0.01524, 0.01711, 0.01925, 0.02221, 0.02656, 0.03272, 0.04078, 0.05042, 0.06101,
            0.07163, 0.08132, 0.08922, 0.09468, 0.09736, 0.09723, 0.0945,  0.08959, 0.08301,
            0.07531, 0.06702, 0.05859, 0.05039, 0.0427,  0.03568, 0.02944, 0.024,   0.01935,
            0.01545, 0.01222, 0.00958, 0.00745, 0.00575, 0.0044,  0.00335, 0.00254};
}

// The same with zeros at 12, 13, 14 and 50 .. 54: single years 12 .. 54.
inline std::vector<double> Rates12To54() {
    std::vector<double> r = {0, 0, 0};
    for (double v : Rates15To49()) r.push_back(v);
    r.insert(r.end(), 5, 0.0);
    return r;
}

// Five-year rates 15-19 .. 45-49.
inline FertData FiveYearRows() {
    return Rows({15, 20, 25, 30, 35, 40, 45}, {20, 25, 30, 35, 40, 45, 50},
                {0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003});
}

using Matrix = std::vector<std::vector<double>>;

// The fixture's calibration data: quadratic B-splines on the breakpoints
// 12, 16, 20, 25, 30, 36, 44, 55, each once in the knots (the default
// settings 2, 2, 2): K = 5 functions that vanish at 12 and 55; calibration
// ages 12, 16, 20, 25, 30, 40, 55 (six intervals).
inline const std::vector<double> kBreakpoints = {12, 16, 20, 25, 30, 36, 44, 55};
inline const std::vector<double> kAges = {12, 16, 20, 25, 30, 40, 55};

// S(i, j) = 1 / (1 + |i - j|), symmetric positive definite.
inline Matrix Shape() {
    Matrix s(6, std::vector<double>(6));
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) s[i][j] = 1.0 / (1.0 + std::abs(i - j));
    }
    return s;
}

inline Object CSDataObject(const std::string& name, const Matrix& shape, const std::vector<double>& breakpoints = kBreakpoints,
                    const std::vector<double>& ages = kAges) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "RESULTS";
    obj.SetProperty("ResultsType", {PropertyValue("CSDATA")});
    obj.SetProperty("BSplineDegree", {PropertyValue(2)});
    obj.m_Subtables.At("BSplineKnots").At("COLUMN0000") = fertility_testing::Numbers(breakpoints);
    obj.m_Subtables.At("Age").At("COLUMN0000") = fertility_testing::Numbers(ages);
    PropertyTable& table = obj.m_Subtables.At("ShapeMatrix");
    for (std::size_t t = 0; t < shape.size(); ++t) {
        std::vector<double> column(shape.size());
        for (std::size_t i = 0; i < shape.size(); ++i) column[i] = shape[i][t];
        char key[32];
        std::snprintf(key, sizeof key, "COLUMN%04zu", t);
        table.At(key) = fertility_testing::Numbers(column);
    }
    return obj;
}

inline std::string StoreCSData(const std::string& name, const Matrix& shape) {
    fertility_testing::Store(CSDataObject(name, shape));
    return name;
}

}  // namespace smoothed_fert_testing
