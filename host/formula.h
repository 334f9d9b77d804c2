// Formulas: "=Name(arg, ...)", where an argument is a number, a "quoted
// text", TRUE/FALSE, an error literal, a cell (B2, $B$2), a range (A2:B10),
// an array literal ({1,2;3,4}), a nested call, or nothing (an omitted
// argument). A formula may also be a lone constant, reference or array.
// Also the literals a formula shares with the fields of a book.
#pragma once

#include <cstddef>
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
    CellBlock array{0, 0, {}};   // Array; empty (no storage) for the other kinds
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

// The cell of "B2", "$B$2", "iv65535"; empty when the text is not a cell
// reference inside the sheet.
std::optional<CellAddress> ParseCellName(std::string_view text);

// A number written in decimal, with an optional sign and exponent ("-1.5e3",
// ".5"); surrounding blanks are not allowed. Empty when the text is not a
// finite number.
std::optional<double> ParseNumberText(std::string_view text);
// ParseNumberText of a non-empty text that NumberLength takes whole, without
// measuring it again.
std::optional<double> NumberOfWholeText(std::string_view text);

// The formula after its "=". On failure the answer is empty and failure says why.
std::optional<Expr> ParseFormula(std::string_view text, ParseFailure& failure);

// TRUE or FALSE in any case; empty for any other text.
std::optional<bool> ParseBoolean(std::string_view text);

// An error literal ("#N/A", "#DIV/0!", ...) in any case; empty for any other text.
std::optional<CellError> ParseErrorLiteral(std::string_view text);

// Length of the number at the start of text: sign, digits and point, then an
// exponent when one follows. Zero when no digit is there.
std::size_t NumberLength(std::string_view text);
