// The workbook: a tab-separated text file, one line per worksheet row and
// one field per column (A, B, C, ...). A field is empty, a number, TRUE or
// FALSE, an error literal (#N/A, ...), a text (optionally in double quotes,
// "" standing for one quote) or a formula starting with "=".
//
// Formulas: "=Name(arg, ...)", where an argument is a number, a "quoted
// text", TRUE/FALSE, an error literal, a cell (B2, $B$2), a range (A2:B10),
// an array literal ({1,2;3,4}), a nested call, or nothing (an omitted
// argument). A formula may also be a lone constant, reference or array.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cell.h"

enum class ExprKind { Missing, Number, Text, Boolean, Error, Reference, Array, Call };

// One node of a parsed formula; only the fields of its kind are meaningful.
struct Expr {
    ExprKind kind = ExprKind::Missing;
    double number = 0.0;
    std::string text;            // Text: the text; Call: the function name as written
    bool boolean = false;
    CellError error = CellError::Value;
    CellRect range;              // Reference: a single cell is a one-by-one range
    CellBlock array;             // Array
    std::vector<Expr> args;      // Call
};

// Calls nest at most this deep (the host's own limit).
inline constexpr int kMaxNesting = 64;

// Why a formula or field could not be read: the error the cell shows and a
// message without file or cell.
struct ParseFailure {
    CellError error = CellError::Value;
    std::string message;
};

enum class SourceKind { Empty, Constant, Formula, Bad };

// A field of the book as read. Bad fields show their error (value) and were
// reported when the book was read.
struct SourceCell {
    SourceKind kind = SourceKind::Empty;
    CellValue value;   // Constant: the value; Bad: the error shown
    Expr formula;      // Formula
};

struct Workbook {
    std::string path;                          // as given, for messages
    std::map<CellAddress, SourceCell> cells;   // non-empty fields only, in row-major order
    std::size_t badCells = 0;

    const SourceCell* Find(CellAddress cell) const {
        const auto it = cells.find(cell);
        return it == cells.end() ? nullptr : &it->second;
    }
};

// The cell of "B2", "$B$2", "iv65535"; empty when the text is not a cell
// reference inside the sheet.
std::optional<CellAddress> ParseCellName(std::string_view text);

// A number written in decimal, with an optional sign and exponent ("-1.5e3",
// ".5"); surrounding blanks are not allowed. Empty when the text is not a
// finite number.
std::optional<double> ParseNumberText(std::string_view text);

// The formula after its "=". On failure the answer is empty and failure says why.
std::optional<Expr> ParseFormula(std::string_view text, ParseFailure& failure);

// One field; blanks around it are ignored. A field that cannot be read is Bad
// and failure says why.
SourceCell ParseField(std::string_view field, ParseFailure& failure);

// Prefix of every message about one cell: "ombry: PATH: row 3, column B: ".
std::string CellMessage(const std::string& path, CellAddress cell, std::string_view what);

// Reads a book from a stream. Messages about bad fields go to messages and the
// book is still read; a line that cannot be read (a NUL byte) or a book larger
// than the sheet makes the answer empty, with the reason in messages.
std::optional<Workbook> ReadWorkbook(std::istream& in, const std::string& path,
                                     std::vector<std::string>& messages);
// The same from a file; a file that cannot be opened gives an empty answer.
std::optional<Workbook> LoadWorkbook(const std::string& path, std::vector<std::string>& messages);
