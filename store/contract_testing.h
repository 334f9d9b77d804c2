// What the contract tests of the method families share. The rule: every
// name in a family's registry has a row in the family's contract table,
// except the names that tests register for their own stand-in methods, which
// begin with "TEST_"; rows are matched to names exactly. The checks: a
// curve's two answers at probe ages (l and the years, n and N, f and F), a
// parameter table read back into a new method, a refused rebuild.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/object.h"

namespace contract_testing {

inline constexpr const char* kTestOnlyPrefix = "TEST_";

inline bool IsTestOnly(const std::string& name) { return name.rfind(kTestOnlyPrefix, 0) == 0; }

// The row of name, or null.
template <class Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], const std::string& name) {
    for (const Row& row : rows) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// Fails the calling test for each registered name without a row and each
// row without a registered method, naming them.
template <class Row, std::size_t N>
void ExpectOneRowPerMethod(const std::vector<std::string>& registered, const Row (&rows)[N]) {
    for (const std::string& name : registered) {
        if (IsTestOnly(name)) continue;
        EXPECT_NE(FindRow(rows, name), nullptr)
            << "Method " << name << " is registered but has no row in the contract table; add one.";
    }
    for (const Row& row : rows) {
        bool found = false;
        for (const std::string& name : registered) found = found || name == row.name;
        EXPECT_TRUE(found) << "Contract row " << row.name << " names no registered method.";
    }
}

// The registered names that have a row, in registry order.
template <class Row, std::size_t N>
std::vector<const Row*> RowsOfRegistered(const std::vector<std::string>& registered, const Row (&rows)[N]) {
    std::vector<const Row*> found;
    for (const std::string& name : registered) {
        if (const Row* row = FindRow(rows, name)) found.push_back(row);
    }
    return found;
}

// The one query of a family, such as MortBuildMethod::SF.
template <class Method>
using Query = bool (Method::*)(double, double&, double&, std::string&) const;

// A curve's two answers at each probe age; ok when every query succeeded.
struct Answers {
    bool ok = true;
    std::vector<double> first, second;
};

template <class Method>
Answers Probe(const Method& method, Query<Method> query, const std::vector<double>& ages) {
    Answers answers;
    for (double x : ages) {
        double a = 0, b = 0;
        std::string err;
        answers.ok = (method.*query)(x, a, b, err) && answers.ok;
        answers.first.push_back(a);
        answers.second.push_back(b);
    }
    return answers;
}

// The integral of the first answer over [a, b] by the mid-point rule on 1000
// panels: no panel reaches an end, where a step function jumps.
template <class Method>
double MidpointIntegral(const Method& method, Query<Method> query, double a, double b) {
    const int panels = 1000;
    const double h = (b - a) / panels;
    double sum = 0;
    for (int k = 0; k < panels; ++k) {
        double value = 0, other = 0;
        std::string err;
        EXPECT_TRUE((method.*query)(a + (k + 0.5) * h, value, other, err)) << err;
        sum += value;
    }
    return sum * h;
}

// A method whose row says it reads parameter tables (parameters) builds the
// same curve in fresh from built's table, within 1e-12 relative; any other
// refuses the table.
template <class Method>
void ExpectTableReadsBack(bool parameters, const Method& built, Method& fresh, Query<Method> query,
                          const std::vector<double>& ages) {
    PropertyTable table;
    std::string err;
    const bool gotTable = built.GetParametersTable(table, err);
    if (!parameters) {
        EXPECT_FALSE(fresh.SetParametersTable(table, err))
            << "the method reads a parameter table: set parameters = true in its row";
        return;
    }
    ASSERT_TRUE(gotTable) << err;
    ASSERT_TRUE(fresh.SetParametersTable(table, err)) << err;
    const Answers a = Probe(built, query, ages), b = Probe(fresh, query, ages);
    ASSERT_TRUE(a.ok && b.ok);
    for (std::size_t k = 0; k < ages.size(); ++k) {
        SCOPED_TRACE(ages[k]);
        EXPECT_NEAR(b.first[k], a.first[k], 1e-12 * std::abs(a.first[k]));
        EXPECT_NEAR(b.second[k], a.second[k], 1e-12 * std::abs(a.second[k]));
    }
}

// rebuild(method, err) tries to build method again from a record it may
// refuse. A refused rebuild gives a message and leaves the curve's answers
// exactly as they were; an accepted one is not judged here.
template <class Method, class Rebuild>
void ExpectRefusedRebuildKeepsTheCurve(Method& method, Query<Method> query, const std::vector<double>& ages,
                                       Rebuild rebuild) {
    const Answers before = Probe(method, query, ages);
    ASSERT_TRUE(before.ok);
    std::string err;
    if (rebuild(method, err)) return;
    EXPECT_FALSE(err.empty());
    const Answers after = Probe(method, query, ages);
    EXPECT_TRUE(after.ok);
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.second, before.second);
}

}  // namespace contract_testing
