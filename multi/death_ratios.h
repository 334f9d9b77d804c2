// The "DeathRatios" subtable of a mortality object: by age, how the deaths
// divide among causes; and the grammar of the cause lists that select them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/object.h"

// The validated content of a "DeathRatios" subtable.
struct DeathRatiosData {
    std::int32_t m_NumRows = 0;
    std::int32_t m_NumCodes = 0;
    std::vector<std::string> m_Codes;          // cause column names, upper case, in column order
    std::vector<double> m_Ages;                // the "Age" column, not decreasing
    std::vector<std::vector<double>> m_Ratios;  // one row per age, scaled to sum 1
};

// Every column but "Age" and "Use" (in any case) is a cause; a "Use"
// column is skipped. Ages must be finite and must not decrease; ratios
// must be numbers, not negative, and not all 0 in a row.
bool ReadDeathRatios(const Object& obj, DeathRatiosData& out, std::string& err);

// A comma-separated list of codes, optionally led by one "~" (complement:
// every cause but those listed). Nothing is trimmed; codes are upper-cased
// and kept once, in order of first appearance.
bool ParseCauseCodes(const std::string& text, std::vector<std::string>& codes, bool& complement,
                     std::string& err);
