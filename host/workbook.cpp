/*
 * Turns tab-separated text into a Workbook, working down from the file to the single field.
 * LoadWorkbook vets the path and opens the file, ReadWorkbook takes the stream line by line, and
 * ReadLine splits a line with ForEachField and passes its non-blank fields to ParseField. Failures
 * come in two grades: a malformed field becomes a Bad cell with a message and reading goes on,
 * while a NUL byte, a field beyond the sheet or a stream error drops the whole book. Cells are
 * appended in reading order, which the binary search in Workbook::Find depends on.
 */
#include "host/workbook.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <system_error>

#include "host/text_scan.h"

namespace {

SourceCell BadCell(CellError error) {
    SourceCell cell;
    cell.kind = SourceKind::Bad;
    cell.value = error;
    return cell;
}

SourceCell ConstantCell(CellValue value) {
    SourceCell cell;
    cell.kind = SourceKind::Constant;
    cell.value = std::move(value);
    return cell;
}

// A field in double quotes: the text between them, "" standing for one quote.
SourceCell ParseQuotedField(std::string_view field, ParseFailure& failure) {
    std::string text;
    // Starts past the opening quote, which ParseField has already seen. For "a""b" the doubled
    // quote at 2 and 3 adds one quote, the one at 5 ends the loop, and i is 6, the size of the
    // field.
    std::size_t i = 1;
    for (;;) {
        if (i >= field.size()) {
            failure = {CellError::Value, "the quoted text has no closing quote"};
            return BadCell(failure.error);
        }
        const char c = field[i++];
        if (c != '"') {
            text += c;
        } else if (i < field.size() && field[i] == '"') {
            text += '"';
            ++i;
        } else {
            break;
        }
    }
    // i stands just past the closing quote, so anything left is an error: "a" b stops at 3 of 5.
    if (i != field.size()) {
        failure = {CellError::Value, "unexpected text after the closing quote"};
        return BadCell(failure.error);
    }
    // Measured after doubled quotes are merged, so the raw field may be longer than the limit.
    if (text.size() > kMaxTextLength) {
        failure = {CellError::Value, "the text is longer than 255 characters"};
        return BadCell(failure.error);
    }
    return ConstantCell(std::move(text));
}

// Calls field(column, text) for each tab-separated field of the line in
// order, until it answers false; a line ending with CR LF loses the CR.
// False when a call answered false.
template <class Field>
bool ForEachField(std::string_view line, Field field) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Most fields are short or empty, so the tabs are looked for here rather
    // than by a library search per field.
    std::size_t from = 0;
    // A line with n tabs gives n + 1 calls, so an empty line still gives one call with an empty
    // text.
    for (std::size_t column = 0;; ++column) {
        std::size_t tab = from;
        while (tab < line.size() && line[tab] != '\t') ++tab;
        if (!field(column, line.substr(from, tab - from))) return false;
        if (tab == line.size()) return true;
        from = tab + 1;
    }
}

// row counts from 1 here, whereas CellMessage takes an address counting from 0.
std::string LineMessage(const std::string& path, std::size_t row, std::string_view what) {
    return "ombry: " + path + ": row " + std::to_string(row) + ": " + std::string(what);
}

// Reads one line into the book; false when the line cannot be read at all.
bool ReadLine(std::string_view line, std::size_t rowIndex, Workbook& book, std::vector<std::string>& messages) {
    // Tested before the line is split, so no cell of such a line is stored.
    if (line.find('\0') != std::string_view::npos) {
        messages.push_back(LineMessage(book.path, rowIndex + 1, "unreadable line: it holds a NUL byte"));
        return false;
    }
    return ForEachField(line, [&](std::size_t column, std::string_view field) {
        // Blank fields leave before the limits are tested, so trailing tabs or blank lines beyond
        // the sheet do no harm.
        if (Trim(field).empty()) return true;
        if (rowIndex >= static_cast<std::size_t>(kMaxRows)) {
            messages.push_back(LineMessage(book.path, rowIndex + 1, "the sheet has at most 65535 rows"));
            return false;
        }
        if (column >= static_cast<std::size_t>(kMaxColumns)) {
            messages.push_back(LineMessage(book.path, rowIndex + 1,
                                           "the sheet has at most 256 columns (A to IV); this row has a field in column " +
                                               std::to_string(column + 1)));
            return false;
        }
        const CellAddress cell{static_cast<int>(rowIndex), static_cast<int>(column)};
        ParseFailure failure;
        SourceCell parsed = ParseField(field, failure);
        // The Bad cell is still stored below, so a lookup of its address finds the error instead
        // of an empty cell.
        if (parsed.kind == SourceKind::Bad) {
            messages.push_back(CellMessage(book.path, cell, failure.message));
            ++book.badCells;
        }
        book.cells.emplace_back(cell, std::move(parsed));
        return true;
    });
}

}  // namespace

// The order of the tests decides the kind: quotes come before booleans and numbers, so "12" in
// quotes stays text, and plain text is what remains.
SourceCell ParseField(std::string_view field, ParseFailure& failure) {
    const std::string_view text = Trim(field);
    if (text.empty()) return SourceCell{};
    if (text.front() == '=') {
        std::optional<Expr> formula = ParseFormula(text.substr(1), failure);
        if (!formula) {
            // Only the message gets the prefix; the error kind stays the parser's own, so =IW1
            // shows Ref and =Foo shows Name.
            failure.message = "malformed formula: " + failure.message;
            return BadCell(failure.error);
        }
        SourceCell cell;
        cell.kind = SourceKind::Formula;
        cell.formula = std::move(*formula);
        return cell;
    }
    if (text.front() == '"') return ParseQuotedField(text, failure);
    if (const std::optional<bool> b = ParseBoolean(text)) return ConstantCell(*b);
    if (const std::optional<CellError> e = ParseErrorLiteral(text)) return ConstantCell(*e);
    // A number must span the whole text: 12abc falls through to text, while 1e999 has the form of
    // a number but no finite value and is Bad.
    if (NumberLength(text) == text.size()) {
        if (const std::optional<double> x = NumberOfWholeText(text)) return ConstantCell(*x);
        failure = {CellError::Num, "the number " + Quoted(text) + " is not a finite number"};
        return BadCell(failure.error);
    }
    if (text.size() > kMaxTextLength) {
        failure = {CellError::Value, "the text is longer than 255 characters"};
        return BadCell(failure.error);
    }
    return ConstantCell(std::string(text));
}

std::string CellMessage(const std::string& path, CellAddress cell, std::string_view what) {
    return "ombry: " + path + ": row " + std::to_string(cell.row + 1) + ", column " +
           ColumnName(cell.column) + ": " + std::string(what);
}

std::optional<Workbook> ReadWorkbook(std::istream& in, const std::string& path,
                                     std::vector<std::string>& messages) {
    Workbook book;
    book.path = path;
    std::string line;
    for (std::size_t row = 0; std::getline(in, line); ++row) {
        if (!ReadLine(line, row, book, messages)) return std::nullopt;
    }
    // getline ends the loop at the end of the input as well as on a failure; bad() tells the
    // failure apart.
    if (in.bad()) {
        messages.push_back("ombry: " + path + ": read error");
        return std::nullopt;
    }
    return book;
}

std::optional<Workbook> LoadWorkbook(const std::string& path, std::vector<std::string>& messages) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        messages.push_back("ombry: " + path + ": no such file");
        return std::nullopt;
    }
    // On some platforms a directory can be opened as a stream and fails only when read, so it is
    // refused here by name.
    if (!std::filesystem::is_regular_file(path, ec)) {
        messages.push_back("ombry: " + path + ": not a regular file");
        return std::nullopt;
    }
    // Binary mode leaves line ends untouched on every platform; ForEachField drops the CR.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        messages.push_back("ombry: " + path + ": cannot open the file");
        return std::nullopt;
    }
    return ReadWorkbook(in, path, messages);
}
