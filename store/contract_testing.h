// The rule the contract tests of the method families share: every name in a
// family's registry has a row in the family's contract table, except the
// names that tests register for their own stand-in methods, which begin
// with "TEST_". Rows are matched to names exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

}  // namespace contract_testing
