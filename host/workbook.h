// The workbook: a tab-separated text file, one line per worksheet row and
// one field per column (A, B, C, ...). A field is empty, a number, TRUE or
// FALSE, an error literal (#N/A, ...), a text (optionally in double quotes,
// "" standing for one quote) or a formula starting with "=" (host/formula.h).
#pragma once

#include <algorithm>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/cell.h"
#include "host/formula.h"

enum class SourceKind { Empty, Constant, Formula, Bad };

// A field of the book as read. Bad fields show their error (value) and were
// reported when the book was read.
struct SourceCell {
    SourceKind kind = SourceKind::Empty;
    CellValue value;   // Constant: the value; Bad: the error shown
    Expr formula;      // Formula
};

struct Workbook {
    std::string path;  // as given, for messages
    // Non-empty fields only, in row-major order (as the lines are read), each
    // address once.
    std::vector<std::pair<CellAddress, SourceCell>> cells;
    std::size_t badCells = 0;

    const SourceCell* Find(CellAddress cell) const {
        const auto it = std::lower_bound(cells.begin(), cells.end(), cell,
                                         [](const auto& entry, CellAddress a) { return entry.first < a; });
        return it == cells.end() || it->first != cell ? nullptr : &it->second;
    }
};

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
