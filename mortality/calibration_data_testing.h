// Calibration data built in code for the tests and benchmarks of the
// calibrated-spline methods: cubic B-splines on uniform breakpoints with full
// multiplicity at both ends, the grid 1, 2, ..., Omega, and the penalty
// c D'D of the second differences D of the coefficients (so that any theta
// linear in the basis index costs nothing), with M = K.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "store/object.h"

namespace cs_testing {

struct CSDataFixture {
    double firstBreakpoint = 0.0;
    double step = 10.0;
    int breakpointCount = 11;  // 0, 10, ..., 100
    int omega = 100;           // the grid 1 .. omega
    double penalty = 10.0;     // c
    int degree = 3;
    // Knot settings; absent: not stored (the reader's default, the degree).
    std::optional<int> lo = 0, mid = std::nullopt, hi = 0;
};

// The number of basis functions: clamped ends and simple interior breakpoints.
inline int BasisCount(const CSDataFixture& f) { return f.breakpointCount + f.degree - 1; }

// c D'D for K coefficients.
inline std::vector<std::vector<double>> SecondDifferencePenalty(int k, double c) {
    std::vector<std::vector<double>> s(k, std::vector<double>(k, 0.0));
    const double d[3] = {1.0, -2.0, 1.0};
    for (int row = 0; row + 2 < k; ++row) {
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) s[row + a][row + b] += c * d[a] * d[b];
        }
    }
    return s;
}

inline std::string ColumnName(int c) {
    std::string digits = std::to_string(c);
    return "COLUMN" + std::string(4 - digits.size(), '0') + digits;
}

inline PropertyTable Column0(const std::vector<double>& values) {
    PropertyTable table;
    FromDoubleVector(table.At("COLUMN0000"), values);
    return table;
}

inline PropertyTable MatrixColumns(const std::vector<std::vector<double>>& m) {
    PropertyTable table;
    for (std::size_t c = 0; c < m.size(); ++c) {
        PropertyVector& column = table.At(ColumnName(static_cast<int>(c)));
        for (const std::vector<double>& row : m) column.emplace_back(row[c]);
    }
    return table;
}

inline Object CSDataObject(const std::string& name, const CSDataFixture& f = {}) {
    Object o;
    o.m_Name = name;
    o.m_Type = "RESULTS";
    o.SetProperty("ResultsType", {PropertyValue("CSDATA")});
    o.SetProperty("BSplineDegree", {PropertyValue(f.degree)});
    if (f.lo) o.SetProperty("BSplineNumLo", {PropertyValue(*f.lo)});
    if (f.mid) o.SetProperty("BSplineNumMid", {PropertyValue(*f.mid)});
    if (f.hi) o.SetProperty("BSplineNumHi", {PropertyValue(*f.hi)});
    std::vector<double> breakpoints, ages;
    for (int j = 0; j < f.breakpointCount; ++j) breakpoints.push_back(f.firstBreakpoint + j * f.step);
    for (int a = 1; a <= f.omega; ++a) ages.push_back(a);
    o.SetSubtable("BSplineKnots", Column0(breakpoints));
    o.SetSubtable("Age", Column0(ages));
    o.SetSubtable("ShapeMatrix", MatrixColumns(SecondDifferencePenalty(BasisCount(f), f.penalty)));
    return o;
}

// Coefficients of the default fixture (13 functions): ln(force) about linear
// in the index, 3e-4 at age 0 to 0.3 at age 100, which the penalty does not
// see; and the same with a bump, which it does.
inline std::vector<double> LinearTheta() {
    std::vector<double> theta;
    for (int k = 0; k < 13; ++k) theta.push_back(std::log(3e-4) + k * std::log(1000.0) / 12);
    return theta;
}

inline std::vector<double> CurvedTheta() {
    std::vector<double> theta = LinearTheta();
    for (int k = 0; k < 13; ++k) theta[k] += 0.6 * std::sin(0.9 * k);
    return theta;
}

inline std::string StoreCSData(const std::string& name, const CSDataFixture& f = {}) {
    return ObjectPool::Instance().Add(name, "RESULTS", CSDataObject(name, f));
}

}  // namespace cs_testing
