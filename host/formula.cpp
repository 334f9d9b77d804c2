/*
 * Reads formula text in one pass from left to right and builds a tree of Expr nodes, or stops at
 * the first fault with an error and a message. A single cursor is shared by the parsing methods:
 * each starts at the character that selected it and leaves the cursor just behind what it took.
 * Words are the hard case, since only the character after one tells a range, a call, a logical and
 * a cell apart. Calls recurse through their arguments, with the depth passed down as a parameter.
 * The free functions at the end read single literals and cell names, and the parser uses most of
 * them too.
 */
#include "host/formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "host/text_scan.h"

namespace {

// Letters then digits, each part optionally behind a "$".
bool LooksLikeCellName(std::string_view text) {
    // CellOf asks this only after ParseCellName has refused the word, to choose between two
    // errors. "IW1" and "A0" have the shape of a cell but lie outside the sheet, while "A1B" stops
    // at the "B" before the end and so counts as an unknown name.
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

// Recursive descent over one formula, each node parsed in place (a call's
// arguments straight into its list). Positions in messages count from the
// "=" as character 1.
class FormulaParser {
public:
    // Keeps a view of the text and a reference to the failure, so both must outlive the parser.
    // ParseFormula meets this by using the parser within one expression.
    FormulaParser(std::string_view text, ParseFailure& failure) : m_Text(text), m_Failure(failure) {}

    // One operand must use up the whole text apart from blanks. In "Foo(1))" the operand ends at
    // the first ")" and the second one is refused here. After a failure expr may be half filled,
    // so the caller has to drop it.
    bool Parse(Expr& expr) {
        SkipBlanks();
        if (AtEnd()) return Fail(CellError::Value, "the formula is empty");
        if (!ParseOperand(0, expr)) return false;
        SkipBlanks();
        if (!AtEnd()) return Fail(CellError::Value, "unexpected " + Here() + " after the formula");
        return true;
    }

private:
    bool AtEnd() const { return m_Pos >= m_Text.size(); }
    // The zero character at the end matches none of the characters the parser looks for, so
    // callers can compare without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : m_Text[m_Pos]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(m_Text[m_Pos])) ++m_Pos;
    }
    // Index 0 of m_Text is the character after the "=", which is character 2 of the formula; hence
    // the 2 added here and in the other messages. In "=F(1;2)" the ";" has index 3 and is reported
    // as character 5.
    std::string Here() const {
        const std::string what = AtEnd() ? std::string("end of formula")
                                         : Quoted(m_Text.substr(m_Pos, 1));
        return what + " at character " + std::to_string(m_Pos + 2);
    }
    // Returns false so that a parsing method can record the reason and leave in one statement.
    // Methods that return an optional call it for the record alone and then return empty.
    bool Fail(CellError error, std::string message) {
        m_Failure = ParseFailure{error, std::move(message)};
        return false;
    }

    // One character decides which method reads the operand. A sign belongs to a number and is not
    // an operator, so "-A1" goes to ParseNumber and fails there. Only calls can nest, so depth is
    // passed to ParseWord alone.
    bool ParseOperand(int depth, Expr& out) {
        SkipBlanks();
        const char c = Peek();
        if (c == '"') return ParseText(out);
        if (c == '{') return ParseArray(out);
        if (c == '#') return ParseError(out);
        if (IsDigit(c) || c == '.' || c == '+' || c == '-') return ParseNumber(out);
        if (IsLetter(c) || c == '_' || c == '$') return ParseWord(depth, out);
        return Fail(CellError::Value, "expected a value but found " + Here());
    }

    bool ParseNumber(Expr& out) {
        // Measures first and converts afterwards, which separates two errors. No digit at all is a
        // Value error, while a text with the shape of a number but no finite value, such as
        // "1e999" or "1.2.3", is a Num error.
        const std::size_t length = NumberLength(m_Text.substr(m_Pos));
        if (length == 0) return Fail(CellError::Value, "expected a number at character " + std::to_string(m_Pos + 2));
        const std::string_view digits = m_Text.substr(m_Pos, length);
        const std::optional<double> value = NumberOfWholeText(digits);
        if (!value) {
            return Fail(CellError::Num, "the number " + Quoted(digits) + " at character " +
                                            std::to_string(m_Pos + 2) + " is not a finite number");
        }
        m_Pos += length;
        out.kind = ExprKind::Number;
        out.number = *value;
        return true;
    }

    bool ParseText(Expr& out) {
        const std::size_t start = m_Pos;
        ++m_Pos;  // opening quote
        std::string text;
        // A text without doubled quotes, the usual one, is taken in one piece.
        const std::size_t close = m_Text.find('"', m_Pos);
        // The first quote closes the text unless another quote follows it directly. If one does,
        // or there is no quote at all, m_Pos has not moved yet and ReadQuotedRest reads the text
        // again from its first character.
        if (close != std::string_view::npos && (close + 1 >= m_Text.size() || m_Text[close + 1] != '"')) {
            text.assign(m_Text.substr(m_Pos, close - m_Pos));
            m_Pos = close + 1;
        } else if (!ReadQuotedRest(start, text)) {
            return false;
        }
        // Measured after the doubled quotes are merged, so each "" counts as one character towards
        // the limit.
        if (text.size() > kMaxTextLength) {
            return Fail(CellError::Value, "the text starting at character " + std::to_string(start + 2) +
                                              " is longer than 255 characters");
        }
        out.kind = ExprKind::Text;
        out.text = std::move(text);
        return true;
    }

    // The characters of a text from m_Pos to its closing quote, "" standing
    // for one quote.
    bool ReadQuotedRest(std::size_t start, std::string& text) {
        for (;;) {
            if (AtEnd()) return Fail(CellError::Value, "the text starting at character " +
                                                           std::to_string(start + 2) + " has no closing quote");
            // For a""b" the first quote is followed by another, so one quote is added and both are
            // passed. The last quote has no partner and ends the text.
            const char c = m_Text[m_Pos++];
            if (c != '"') {
                text += c;
            } else if (Peek() == '"') {
                text += '"';
                ++m_Pos;
            } else {
                return true;
            }
        }
    }

    bool ParseError(Expr& out) {
        // Error literals are "#" and up to six more characters ending in "!", "?" or "A".
        for (int e = 0; e <= static_cast<int>(CellError::Spill); ++e) {
            // Tries the errors by number, which relies on the enumerators running without gaps
            // from 0 to Spill. An error added behind Spill would not be recognised until this
            // bound and the one in ParseErrorLiteral are moved.
            const auto error = static_cast<CellError>(e);
            const std::string_view name = CellErrorText(error);
            if (EqualsNoCase(m_Text.substr(m_Pos, name.size()), name)) {
                // Only the literal itself is taken. Whatever follows it is left to the caller,
                // which accepts a separator or the end and refuses the rest.
                m_Pos += name.size();
                out.kind = ExprKind::Error;
                out.error = error;
                return true;
            }
        }
        return Fail(CellError::Value, "unknown error value at character " + std::to_string(m_Pos + 2));
    }

    // With "$" included, "$B$2" is read as one word. The ":" is left out on purpose, because
    // ParseWord recognises a range by finding it right behind a word.
    static bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '$'; }

    std::string_view ReadWord() {
        const std::size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsWordChar(m_Text[m_Pos])) ++m_Pos;
        return m_Text.substr(start, m_Pos - start);
    }

    // Takes the start of the word as a parameter, since the cursor is already behind the word when
    // the message is written.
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

    bool ParseWord(int depth, Expr& out) {
        const std::size_t start = m_Pos;
        const std::string_view word = ReadWord();
        // A range allows no blanks around its ":". This test comes before blanks are skipped, and
        // the second word is read directly behind the colon, so "A1: B2" fails with an empty
        // second word.
        if (Peek() == ':') {
            const std::optional<CellAddress> first = CellOf(word, start);
            if (!first) return false;
            ++m_Pos;
            const std::size_t secondStart = m_Pos;
            const std::string_view secondWord = ReadWord();
            if (secondWord.empty()) return Fail(CellError::Value, "expected a cell after \":\" but found " + Here());
            const std::optional<CellAddress> second = CellOf(secondWord, secondStart);
            if (!second) return false;
            SetReference(*first, *second, out);
            return true;
        }
        // Blanks may stand between a function name and its "(", so the parser looks past them. If
        // no "(" is there, the cursor returns to the end of the word.
        const std::size_t afterWord = m_Pos;
        SkipBlanks();
        if (Peek() == '(') return ParseCall(word, start, depth, out);
        m_Pos = afterWord;
        // Tested after the call, so "TRUE()" is a call, and before the cell, because CellOf would
        // report TRUE as an unknown name.
        if (const std::optional<bool> b = ParseBoolean(word)) {
            out.kind = ExprKind::Boolean;
            out.boolean = *b;
            return true;
        }
        const std::optional<CellAddress> cell = CellOf(word, start);
        if (!cell) return false;
        SetReference(*cell, *cell, out);
        return true;
    }

    // Orders rows and columns separately, so any two opposite corners give the same range.
    // "B10:A2" becomes rows 1 to 9 and columns 0 to 1, counted from zero, just like "A2:B10".
    static void SetReference(CellAddress a, CellAddress b, Expr& out) {
        out.kind = ExprKind::Reference;
        out.range = CellRect{std::min(a.row, b.row), std::max(a.row, b.row),
                             std::min(a.column, b.column), std::max(a.column, b.column)};
    }

    bool ParseCall(std::string_view name, std::size_t start, int depth, Expr& call) {
        // ReadWord accepts "$" for the sake of cells, so a word such as "$A$1" in front of a "("
        // has to be refused here.
        if (name.empty() || IsDigit(name.front()) || name.front() == '.' ||
            name.find('$') != std::string_view::npos) {
            return Fail(CellError::Value, "bad function name " + Quoted(name) + " at character " +
                                              std::to_string(start + 2));
        }
        // The outermost call has depth 0, so 64 nested calls use depths 0 to 63 and the next one
        // arrives with 64. Checking before any argument is parsed also bounds the recursion for
        // very long input.
        if (depth >= kMaxNesting) {
            return Fail(CellError::Value, "calls are nested more than 64 deep at character " +
                                              std::to_string(start + 2));
        }
        ++m_Pos;  // "("
        call.kind = ExprKind::Call;
        call.text = std::string(name);
        // A call without arguments has to be settled before the loop, because the loop adds an
        // argument as soon as it starts. This is why "F( )" has none but "F(,)" has two.
        SkipBlanks();
        if (Peek() == ')') {
            ++m_Pos;
            return true;
        }
        call.args.reserve(CountArguments());
        for (;;) {
            SkipBlanks();
            // An omitted argument stays Missing.
            Expr& arg = call.args.emplace_back();
            if (Peek() != ',' && Peek() != ')') {
                if (!ParseOperand(depth + 1, arg)) return false;
                SkipBlanks();
            }
            // A comma always leads to another argument. In "F(1,)" the second round adds a Missing
            // node and then meets the ")", which gives two arguments.
            if (Peek() == ',') {
                ++m_Pos;
                continue;
            }
            if (Peek() == ')') {
                ++m_Pos;
                return true;
            }
            return Fail(CellError::Value, "expected \",\" or \")\" in the arguments of " + Quoted(name) +
                                              " but found " + Here());
        }
    }

    // The arguments of the call whose "(" was just passed, counted ahead by
    // the commas outside texts, arrays and inner calls, so that its list is
    // allocated once. Only a size for the list: a malformed rest is found
    // by the parse.
    std::size_t CountArguments() const {
        // Starts at one because the caller has already dealt with an empty list. For
        // F(1,G(2,3),"a,b") the commas after 1 and after the inner call count, those inside the
        // call and the text do not, and the result is 3.
        std::size_t count = 1;
        int nesting = 0;
        bool inText = false;
        for (std::size_t i = m_Pos; i < m_Text.size(); ++i) {
            const char c = m_Text[i];
            if (inText) {
                inText = c != '"';  // a doubled quote leaves and enters again
            } else if (c == '"') {
                inText = true;
            } else if (c == '(' || c == '{') {
                ++nesting;
            } else if (c == ')' || c == '}') {
                // A closing bracket outside any inner one ends this call, and commas behind it
                // belong to an outer call.
                if (nesting == 0) break;
                --nesting;
            } else if (c == ',' && nesting == 0) {
                ++count;
            }
        }
        return count;
    }

    // An element of an array literal: a number, a text, a logical or an error.
    std::optional<CellValue> ParseArrayElement() {
        // Reuses the operand methods on a temporary node but does its own selection, since
        // ParseOperand would also accept cells, calls and inner arrays.
        SkipBlanks();
        const char c = Peek();
        Expr element;
        if (c == '"') {
            if (!ParseText(element)) return std::nullopt;
        } else if (c == '#') {
            if (!ParseError(element)) return std::nullopt;
        } else if (IsDigit(c) || c == '.' || c == '+' || c == '-') {
            if (!ParseNumber(element)) return std::nullopt;
        } else if (IsLetter(c)) {
            const std::size_t start = m_Pos;
            const std::optional<bool> b = ParseBoolean(ReadWord());
            if (!b) {
                // Goes back to the start of the word so that Here() names its first character and
                // not the one behind it.
                m_Pos = start;
                Fail(CellError::Value, "an array holds only numbers, texts, TRUE, FALSE and errors; found " + Here());
                return std::nullopt;
            }
            return CellValue(*b);
        } else {
            Fail(CellError::Value, "expected an array element but found " + Here());
            return std::nullopt;
        }
        // Logicals have already returned above, so the default case is reached only by an error.
        switch (element.kind) {
            case ExprKind::Number: return CellValue(element.number);
            case ExprKind::Text: return CellValue(std::move(element.text));
            default: return CellValue(element.error);
        }
    }

    bool ParseArray(Expr& out) {
        // Elements are collected row by row in one flat list. "{1,2;3,4}" gives two rows, two
        // columns and the cells 1, 2, 3, 4.
        const std::size_t start = m_Pos;
        ++m_Pos;  // "{"
        std::vector<CellValue> cells;
        std::size_t columns = 0;
        std::size_t rows = 0;
        std::size_t inRow = 0;
        for (;;) {
            std::optional<CellValue> element = ParseArrayElement();
            if (!element) return false;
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
            // The first row fixes the width and every later row is compared with it. In "{1,2;3}"
            // the width is 2, and the "}" closes a row of one element, which is refused.
            if (rows == 0) columns = inRow;
            if (inRow != columns) {
                return Fail(CellError::Value, "the rows of the array starting at character " +
                                                  std::to_string(start + 2) + " differ in length");
            }
            ++rows;
            inRow = 0;
            // Checked as each row closes, so too many rows stop the parse at once, while an
            // overlong row is read to its end first. RecordStorage::MakeArray narrows both sizes
            // to 16 bits and depends on this limit.
            if (rows > kMaxArrayExtent || columns > kMaxArrayExtent) {
                return Fail(CellError::Value, "the array starting at character " + std::to_string(start + 2) +
                                                  " has more than 65535 rows or columns");
            }
            // The "}" leaves only here, after the last row has passed the same checks as those
            // closed by ";".
            if (c == '}') break;
        }
        out.kind = ExprKind::Array;
        out.array = CellBlock{rows, columns, std::move(cells)};
        return true;
    }

    std::string_view m_Text;
    ParseFailure& m_Failure;
    // Index of the next unread character; it may equal the size of the text but does not exceed
    // it.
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
        // The whole text has to match, unlike in ParseError, which takes a literal from the front
        // of a longer text.
        if (EqualsNoCase(text, CellErrorText(error))) return error;
    }
    return std::nullopt;
}

std::size_t NumberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    // Points are not counted, so "1.2.3" measures 5 and is turned down later by NumberOfWholeText.
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        digits = digits || IsDigit(text[i]);
        ++i;
    }
    if (!digits) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with a second index, and the exponent is taken only if a digit follows.
        // "1e5" measures 3, but "1e" measures 1 and leaves the "e" unread.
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
    // One pass over the shape LooksLikeCellName checks; the counts stop
    // growing once they leave the sheet, so that long names cannot overflow.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    const std::size_t lettersFrom = i;
    long column = 0;
    for (; i < text.size() && IsLetter(text[i]); ++i) {
        // Letters count from A = 1 to Z = 26 with no zero digit, so "AA" is 26 + 1 = 27 and "IV"
        // is 9 * 26 + 22 = 256.
        if (column <= kMaxColumns) column = column * 26 + (Upper(text[i]) - 'A' + 1);
    }
    if (i == lettersFrom) return std::nullopt;
    if (i < text.size() && text[i] == '$') ++i;
    const std::size_t digitsFrom = i;
    long row = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (row <= kMaxRows) row = row * 10 + (text[i] - '0');
    }
    if (i == digitsFrom || i != text.size()) return std::nullopt;
    // Row 0 needs a test of its own, as "A0" would otherwise give row -1. The column is at least 1
    // because a letter is required.
    if (column > kMaxColumns || row > kMaxRows || row == 0) return std::nullopt;
    return CellAddress{static_cast<int>(row - 1), static_cast<int>(column - 1)};
}

std::optional<double> ParseNumberText(std::string_view text) {
    // Both tests are needed: an empty text measures 0, which equals its size, and
    // NumberOfWholeText reads the first character without asking. The measuring also keeps out
    // "inf" and "nan", which std::from_chars would accept.
    if (text.empty() || NumberLength(text) != text.size()) return std::nullopt;
    return NumberOfWholeText(text);
}

std::optional<double> NumberOfWholeText(std::string_view text) {
    bool negative = false;
    // std::from_chars takes a leading "-" but no "+", so the sign is removed here for both and
    // applied at the end.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code catches "1e999", which is too large for a double. The end pointer catches
    // "1.2.3", where the conversion stops after "1.2".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<Expr> ParseFormula(std::string_view text, ParseFailure& failure) {
    // The root node is created inside the optional, so the tree is built where it will be
    // returned.
    std::optional<Expr> expr(std::in_place);
    if (!FormulaParser(text, failure).Parse(*expr)) return std::nullopt;
    return expr;
}

