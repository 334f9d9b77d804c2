// The host's own cell values: what a worksheet cell holds once computed, the
// addresses and rectangles of cells, and the sheet's size limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Errors a cell can show. The first seven are the host's error codes; Cycle
// and Spill are the host's own, shown for circular formulas and for array
// results that would cover a non-empty cell or leave the sheet.
enum class CellError { Null, Div0, Value, Ref, Name, Num, NA, Cycle, Spill };

// The display text: "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?",
// "#NUM!", "#N/A", "#CYCLE!", "#SPILL!".
std::string_view CellErrorText(CellError error);
// The host error code passed to the add-in; Cycle and Spill have none and go
// as #VALUE!.
std::int16_t CellErrorCode(CellError error);
// The error of a host error code; unknown codes read as #VALUE!.
CellError CellErrorFromCode(std::int16_t code);

// Empty, a number (always finite), a text (at most kMaxTextLength bytes when
// it comes from the book), a logical or an error.
using CellValue = std::variant<std::monostate, double, std::string, bool, CellError>;

inline bool IsEmpty(const CellValue& value) { return std::holds_alternative<std::monostate>(value); }

// The sheet: rows 1 to 65535 and columns A to IV. A reference record carries
// the column in 8 bits and a coerced array its row count in 16 bits, which
// sets both limits.
inline constexpr int kMaxRows = 65535;
inline constexpr int kMaxColumns = 256;
// The longest text the add-in interface carries (a counted text's length byte).
inline constexpr std::size_t kMaxTextLength = 255;
// The largest array literal or add-in result, in rows and in columns (16-bit counts).
inline constexpr std::size_t kMaxArrayExtent = 65535;
// The most cells the host copies out of one add-in result or one range.
inline constexpr std::size_t kMaxBlockCells = std::size_t{kMaxRows} * kMaxColumns;

// Zero-based row and column.
struct CellAddress {
    int row = 0;
    int column = 0;
    bool operator==(const CellAddress&) const = default;
    auto operator<=>(const CellAddress&) const = default;
};

// A rectangle of cells, zero-based and inclusive: first <= last.
struct CellRect {
    int rowFirst = 0;
    int rowLast = 0;
    int columnFirst = 0;
    int columnLast = 0;
    bool operator==(const CellRect&) const = default;

    std::size_t Rows() const { return static_cast<std::size_t>(rowLast - rowFirst + 1); }
    std::size_t Columns() const { return static_cast<std::size_t>(columnLast - columnFirst + 1); }
    bool Contains(CellAddress cell) const {
        return cell.row >= rowFirst && cell.row <= rowLast && cell.column >= columnFirst &&
               cell.column <= columnLast;
    }
    bool Intersects(const CellRect& other) const {
        return rowFirst <= other.rowLast && other.rowFirst <= rowLast &&
               columnFirst <= other.columnLast && other.columnFirst <= columnLast;
    }
};

// A row-major block of values: an array literal, the cells of a range or an
// add-in result. One by one is a single value.
struct CellBlock {
    std::size_t rows = 1;
    std::size_t columns = 1;
    std::vector<CellValue> cells = std::vector<CellValue>(1);

    static CellBlock Single(CellValue value) {
        CellBlock block;
        block.cells[0] = std::move(value);
        return block;
    }
    bool IsSingle() const { return rows == 1 && columns == 1; }
    const CellValue& At(std::size_t row, std::size_t column) const {
        return cells[row * columns + column];
    }
    bool operator==(const CellBlock&) const = default;
};

// "A1" notation of a cell, e.g. "B3"; the column letters alone, e.g. "B".
std::string CellName(CellAddress cell);
std::string ColumnName(int column);
