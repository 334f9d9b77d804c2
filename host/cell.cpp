/*
 * Translates cell errors to display texts and host codes through one table, and writes zero-based
 * cell positions in letters and numbers.
 */
#include "host/cell.h"

#include <array>

#include "xll/xll.h"

namespace {

struct ErrorInfo {
    CellError error;
    std::string_view text;
    std::int16_t code;
};

// Rows must stand in the order of CellError, whose value is the index. #VALUE! must also precede
// Cycle and Spill, since the search by code takes the first match.
constexpr std::array<ErrorInfo, 9> kErrors = {{
    {CellError::Null, "#NULL!", kHostErrNull},
    {CellError::Div0, "#DIV/0!", kHostErrDiv0},
    {CellError::Value, "#VALUE!", kHostErrValue},
    {CellError::Ref, "#REF!", kHostErrRef},
    {CellError::Name, "#NAME?", kHostErrName},
    {CellError::Num, "#NUM!", kHostErrNum},
    {CellError::NA, "#N/A", kHostErrNA},
    {CellError::Cycle, "#CYCLE!", kHostErrValue},
    {CellError::Spill, "#SPILL!", kHostErrValue},
}};

}  // namespace

std::string_view CellErrorText(CellError error) {
    return kErrors[static_cast<std::size_t>(error)].text;
}

std::int16_t CellErrorCode(CellError error) {
    return kErrors[static_cast<std::size_t>(error)].code;
}

CellError CellErrorFromCode(std::int16_t code) {
    // Only the host's own seven codes come back; the host-only errors share #VALUE!'s code.
    for (const ErrorInfo& info : kErrors) {
        if (info.code == code) return info.error;
    }
    return CellError::Value;
}

// Letters count from 1 with no zero digit, hence the n - 1. Column 27 starts as n = 28: 27 % 26
// gives "B", then n = 1 puts "A" in front, making "AB".
std::string ColumnName(int column) {
    std::string name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

std::string CellName(CellAddress cell) {
    return ColumnName(cell.column) + std::to_string(cell.row + 1);
}
