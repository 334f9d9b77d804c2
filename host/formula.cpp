#include "host/formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "host/text_scan.h"

namespace {

// Letters then digits, each part optionally behind a "$".
bool LooksLikeCellName(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    const std::size_t lettersFrom = i;
    while (i < text.size() && IsLetter(text[i])) ++i;
    if (i == lettersFrom) return false;
    if (i < text.size() && text[i] == '$') ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > digitsFrom && i == text.size();
}

// Recursive descent over one formula. Positions in messages count from the
// "=" as character 1.
class FormulaParser {
public:
    FormulaParser(std::string_view text, ParseFailure& failure) : m_Text(text), m_Failure(failure) {}

    std::optional<Expr> Parse() {
        SkipBlanks();
        if (AtEnd()) return Fail(CellError::Value, "the formula is empty");
        std::optional<Expr> expr = ParseOperand(0);
        if (!expr) return std::nullopt;
        SkipBlanks();
        if (!AtEnd()) return Fail(CellError::Value, "unexpected " + Here() + " after the formula");
        return expr;
    }

private:
    bool AtEnd() const { return m_Pos >= m_Text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_Text[m_Pos]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(m_Text[m_Pos])) ++m_Pos;
    }
    std::string Here() const {
        const std::string what = AtEnd() ? std::string("end of formula")
                                         : Quoted(m_Text.substr(m_Pos, 1));
        return what + " at character " + std::to_string(m_Pos + 2);
    }
    std::nullopt_t Fail(CellError error, std::string message) {
        m_Failure = ParseFailure{error, std::move(message)};
        return std::nullopt;
    }

    std::optional<Expr> ParseOperand(int depth) {
        SkipBlanks();
        const char c = Peek();
        if (c == '"') return ParseText();
        if (c == '{') return ParseArray();
        if (c == '#') return ParseError();
        if (IsDigit(c) || c == '.' || c == '+' || c == '-') return ParseNumber();
        if (IsLetter(c) || c == '_' || c == '$') return ParseWord(depth);
        return Fail(CellError::Value, "expected a value but found " + Here());
    }

    std::optional<Expr> ParseNumber() {
        const std::size_t length = NumberLength(m_Text.substr(m_Pos));
        if (length == 0) return Fail(CellError::Value, "expected a number at character " + std::to_string(m_Pos + 2));
        const std::string_view digits = m_Text.substr(m_Pos, length);
        const std::optional<double> value = ParseNumberText(digits);
        if (!value) {
            return Fail(CellError::Num, "the number " + Quoted(digits) + " at character " +
                                            std::to_string(m_Pos + 2) + " is not a finite number");
        }
        m_Pos += length;
        Expr expr;
        expr.kind = ExprKind::Number;
        expr.number = *value;
        return expr;
    }

    std::optional<Expr> ParseText() {
        const std::size_t start = m_Pos;
        ++m_Pos;  // opening quote
        std::string text;
        for (;;) {
            if (AtEnd()) return Fail(CellError::Value, "the text starting at character " +
                                                           std::to_string(start + 2) + " has no closing quote");
            const char c = m_Text[m_Pos++];
            if (c != '"') {
                text += c;
            } else if (Peek() == '"') {
                text += '"';
                ++m_Pos;
            } else {
                break;
            }
        }
        if (text.size() > kMaxTextLength) {
            return Fail(CellError::Value, "the text starting at character " + std::to_string(start + 2) +
                                              " is longer than 255 characters");
        }
        Expr expr;
        expr.kind = ExprKind::Text;
        expr.text = std::move(text);
        return expr;
    }

    std::optional<Expr> ParseError() {
        // Error literals are "#" and up to six more characters ending in "!", "?" or "A".
        for (int e = 0; e <= static_cast<int>(CellError::Spill); ++e) {
            const auto error = static_cast<CellError>(e);
            const std::string_view name = CellErrorText(error);
            if (EqualsNoCase(m_Text.substr(m_Pos, name.size()), name)) {
                m_Pos += name.size();
                Expr expr;
                expr.kind = ExprKind::Error;
                expr.error = error;
                return expr;
            }
        }
        return Fail(CellError::Value, "unknown error value at character " + std::to_string(m_Pos + 2));
    }

    std::string_view ReadWord() {
        const std::size_t start = m_Pos;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_' || Peek() == '.' || Peek() == '$')) {
            ++m_Pos;
        }
        return m_Text.substr(start, m_Pos - start);
    }

    std::optional<CellAddress> CellOf(std::string_view word, std::size_t at) {
        if (std::optional<CellAddress> cell = ParseCellName(word)) return cell;
        if (LooksLikeCellName(word)) {
            Fail(CellError::Ref, "the reference " + Quoted(word) + " at character " + std::to_string(at + 2) +
                                     " is outside the sheet (A1 to IV65535)");
        } else {
            Fail(CellError::Name, "unknown name " + Quoted(word) + " at character " + std::to_string(at + 2));
        }
        return std::nullopt;
    }

    std::optional<Expr> ParseWord(int depth) {
        const std::size_t start = m_Pos;
        const std::string_view word = ReadWord();
        if (Peek() == ':') {
            const std::optional<CellAddress> first = CellOf(word, start);
            if (!first) return std::nullopt;
            ++m_Pos;
            const std::size_t secondStart = m_Pos;
            const std::string_view secondWord = ReadWord();
            if (secondWord.empty()) return Fail(CellError::Value, "expected a cell after \":\" but found " + Here());
            const std::optional<CellAddress> second = CellOf(secondWord, secondStart);
            if (!second) return std::nullopt;
            return Reference(*first, *second);
        }
        const std::size_t afterWord = m_Pos;
        SkipBlanks();
        if (Peek() == '(') return ParseCall(word, start, depth);
        m_Pos = afterWord;
        if (const std::optional<bool> b = ParseBoolean(word)) {
            Expr expr;
            expr.kind = ExprKind::Boolean;
            expr.boolean = *b;
            return expr;
        }
        const std::optional<CellAddress> cell = CellOf(word, start);
        if (!cell) return std::nullopt;
        return Reference(*cell, *cell);
    }

    static Expr Reference(CellAddress a, CellAddress b) {
        Expr expr;
        expr.kind = ExprKind::Reference;
        expr.range = CellRect{std::min(a.row, b.row), std::max(a.row, b.row),
                              std::min(a.column, b.column), std::max(a.column, b.column)};
        return expr;
    }

    std::optional<Expr> ParseCall(std::string_view name, std::size_t start, int depth) {
        if (name.empty() || IsDigit(name.front()) || name.front() == '.' ||
            name.find('$') != std::string_view::npos) {
            return Fail(CellError::Value, "bad function name " + Quoted(name) + " at character " +
                                              std::to_string(start + 2));
        }
        if (depth >= kMaxNesting) {
            return Fail(CellError::Value, "calls are nested more than 64 deep at character " +
                                              std::to_string(start + 2));
        }
        ++m_Pos;  // "("
        Expr call;
        call.kind = ExprKind::Call;
        call.text = std::string(name);
        SkipBlanks();
        if (Peek() == ')') {
            ++m_Pos;
            return call;
        }
        for (;;) {
            SkipBlanks();
            if (Peek() == ',' || Peek() == ')') {
                call.args.emplace_back();  // an omitted argument
            } else {
                std::optional<Expr> arg = ParseOperand(depth + 1);
                if (!arg) return std::nullopt;
                call.args.push_back(std::move(*arg));
                SkipBlanks();
            }
            if (Peek() == ',') {
                ++m_Pos;
                continue;
            }
            if (Peek() == ')') {
                ++m_Pos;
                return call;
            }
            return Fail(CellError::Value, "expected \",\" or \")\" in the arguments of " + Quoted(name) +
                                              " but found " + Here());
        }
    }

    // An element of an array literal: a number, a text, a logical or an error.
    std::optional<CellValue> ParseArrayElement() {
        SkipBlanks();
        const char c = Peek();
        std::optional<Expr> element;
        if (c == '"') {
            element = ParseText();
        } else if (c == '#') {
            element = ParseError();
        } else if (IsDigit(c) || c == '.' || c == '+' || c == '-') {
            element = ParseNumber();
        } else if (IsLetter(c)) {
            const std::size_t start = m_Pos;
            const std::optional<bool> b = ParseBoolean(ReadWord());
            if (!b) {
                m_Pos = start;
                return Fail(CellError::Value, "an array holds only numbers, texts, TRUE, FALSE and errors; found " + Here());
            }
            return CellValue(*b);
        } else {
            return Fail(CellError::Value, "expected an array element but found " + Here());
        }
        if (!element) return std::nullopt;
        switch (element->kind) {
            case ExprKind::Number: return CellValue(element->number);
            case ExprKind::Text: return CellValue(std::move(element->text));
            default: return CellValue(element->error);
        }
    }

    std::optional<Expr> ParseArray() {
        const std::size_t start = m_Pos;
        ++m_Pos;  // "{"
        std::vector<CellValue> cells;
        std::size_t columns = 0;
        std::size_t rows = 0;
        std::size_t inRow = 0;
        for (;;) {
            std::optional<CellValue> element = ParseArrayElement();
            if (!element) return std::nullopt;
            cells.push_back(std::move(*element));
            ++inRow;
            SkipBlanks();
            const char c = Peek();
            if (c == ',') {
                ++m_Pos;
                continue;
            }
            if (c != ';' && c != '}') {
                return Fail(CellError::Value, "expected \",\", \";\" or \"}\" in the array but found " + Here());
            }
            ++m_Pos;
            if (rows == 0) columns = inRow;
            if (inRow != columns) {
                return Fail(CellError::Value, "the rows of the array starting at character " +
                                                  std::to_string(start + 2) + " differ in length");
            }
            ++rows;
            inRow = 0;
            if (rows > kMaxArrayExtent || columns > kMaxArrayExtent) {
                return Fail(CellError::Value, "the array starting at character " + std::to_string(start + 2) +
                                                  " has more than 65535 rows or columns");
            }
            if (c == '}') break;
        }
        Expr expr;
        expr.kind = ExprKind::Array;
        expr.array = CellBlock{rows, columns, std::move(cells)};
        return expr;
    }

    std::string_view m_Text;
    ParseFailure& m_Failure;
    std::size_t m_Pos = 0;
};

}  // namespace

std::optional<bool> ParseBoolean(std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return std::nullopt;  // most fields are neither
    if (EqualsNoCase(text, "TRUE")) return true;
    if (EqualsNoCase(text, "FALSE")) return false;
    return std::nullopt;
}

std::optional<CellError> ParseErrorLiteral(std::string_view text) {
    if (text.empty() || text.front() != '#') return std::nullopt;  // every error text starts so
    for (int e = 0; e <= static_cast<int>(CellError::Spill); ++e) {
        const auto error = static_cast<CellError>(e);
        if (EqualsNoCase(text, CellErrorText(error))) return error;
    }
    return std::nullopt;
}

std::size_t NumberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        digits = digits || IsDigit(text[i]);
        ++i;
    }
    if (!digits) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}


std::optional<CellAddress> ParseCellName(std::string_view text) {
    if (!LooksLikeCellName(text)) return std::nullopt;
    std::size_t i = text.front() == '$' ? 1 : 0;
    long column = 0;
    for (; i < text.size() && IsLetter(text[i]); ++i) {
        column = column * 26 + (Upper(text[i]) - 'A' + 1);
        if (column > kMaxColumns) return std::nullopt;
    }
    if (text[i] == '$') ++i;
    long row = 0;
    for (; i < text.size(); ++i) {
        row = row * 10 + (text[i] - '0');
        if (row > kMaxRows) return std::nullopt;
    }
    if (row == 0) return std::nullopt;
    return CellAddress{static_cast<int>(row - 1), static_cast<int>(column - 1)};
}

std::optional<double> ParseNumberText(std::string_view text) {
    if (text.empty() || NumberLength(text) != text.size()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<Expr> ParseFormula(std::string_view text, ParseFailure& failure) {
    return FormulaParser(text, failure).Parse();
}

