/*
 * Exercises the field parser and the book reader through their public functions, mostly on texts
 * held in memory. Read wraps a string in a stream under the path book.tsv, so that messages can be
 * compared with their prefix. LoadWorkbook is tried on paths that it refuses before opening a
 * file.
 */
#include "host/workbook.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// For a Bad case value is the error the cell shows; for an Empty one it is a default CellValue.
struct FieldCase {
    std::string text;
    SourceKind kind;
    CellValue value;
};

TEST(ParseField, ClassifiesEveryKindOfField) {
    const std::vector<FieldCase> cases = {
        {"", SourceKind::Empty, {}},
        {"   ", SourceKind::Empty, {}},
        {"12", SourceKind::Constant, 12.0},
        {" -2.5 ", SourceKind::Constant, -2.5},
        {"TRUE", SourceKind::Constant, true},
        {"false", SourceKind::Constant, false},
        {"abc def", SourceKind::Constant, std::string("abc def")},
        {"\"12\"", SourceKind::Constant, std::string("12")},         // quoted digits stay text
        {"\"a\"\"b\"", SourceKind::Constant, std::string("a\"b")},  // "" is one quote
        {"\"\"", SourceKind::Constant, std::string()},
        {"#N/A", SourceKind::Constant, CellError::NA},
        {"#div/0!", SourceKind::Constant, CellError::Div0},
        {"12abc", SourceKind::Constant, std::string("12abc")},
        {std::string(255, 'x'), SourceKind::Constant, std::string(255, 'x')},
        {"\"open", SourceKind::Bad, CellError::Value},
        {"\"a\" b", SourceKind::Bad, CellError::Value},
        {"1e999", SourceKind::Bad, CellError::Num},
        {std::string(256, 'x'), SourceKind::Bad, CellError::Value},  // longer than a counted text
        {"=", SourceKind::Bad, CellError::Value},
        {"=IW1", SourceKind::Bad, CellError::Ref},
        {"=Foo", SourceKind::Bad, CellError::Name},
    };
    for (const FieldCase& c : cases) {
        // Cut to 20 characters, since two of the cases are 255 and 256 long.
        SCOPED_TRACE(c.text.substr(0, 20));
        ParseFailure failure;
        const SourceCell cell = ParseField(c.text, failure);
        EXPECT_EQ(cell.kind, c.kind);
        if (c.kind == SourceKind::Bad) {
            EXPECT_FALSE(failure.message.empty());
        }
        EXPECT_EQ(cell.value, c.value);
    }
}

std::optional<Workbook> Read(const std::string& text, std::vector<std::string>& messages) {
    std::istringstream in(text);
    return ReadWorkbook(in, "book.tsv", messages);
}

TEST(ReadWorkbook, ReadsTabSeparatedRowsWithCrLf) {
    std::vector<std::string> messages;
    // Row 1 holds 1 and a, row 2 a formula in B, row 3 nothing, and row 4 an x in D without a line
    // end: four cells in all.
    const std::optional<Workbook> book = Read("1\t\"a\"\r\n\t=F(A1)\r\n\n\t\t\tx", messages);
    ASSERT_TRUE(book.has_value());
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(book->cells.size(), 4u);
    EXPECT_EQ(book->Find({0, 0})->value, CellValue(1.0));
    EXPECT_EQ(book->Find({0, 1})->value, CellValue(std::string("a")));
    EXPECT_EQ(book->Find({1, 1})->kind, SourceKind::Formula);
    EXPECT_EQ(book->Find({3, 3})->value, CellValue(std::string("x")));
    // Blank fields are not stored, so A2 is not found.
    EXPECT_EQ(book->Find({1, 0}), nullptr);
}

TEST(ReadWorkbook, ReportsABadFieldByFileRowAndColumnAndReadsTheRest) {
    std::vector<std::string> messages;
    const std::optional<Workbook> book = Read("1\t2\n3\t4\t=F(1\n5", messages);
    ASSERT_TRUE(book.has_value());
    ASSERT_EQ(messages.size(), 1u);
    // rfind at position 0 tests for a prefix; the rest is the formula parser's wording and is left
    // open.
    EXPECT_EQ(messages[0].rfind("ombry: book.tsv: row 2, column C: malformed formula: ", 0), 0u) << messages[0];
    EXPECT_EQ(book->badCells, 1u);
    EXPECT_EQ(book->Find({1, 2})->value, CellValue(CellError::Value));
    EXPECT_EQ(book->Find({2, 0})->value, CellValue(5.0));
}

TEST(ReadWorkbook, RefusesLinesItCannotRead) {
    std::vector<std::string> messages;
    // The explicit length of 6 keeps the NUL and what follows it; a plain literal would end at the
    // NUL.
    EXPECT_FALSE(Read(std::string("1\n2\0x\n", 6), messages).has_value());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ombry: book.tsv: row 2: unreadable line: it holds a NUL byte");
}

TEST(ReadWorkbook, RefusesBooksLargerThanTheSheet) {
    std::vector<std::string> messages;
    // 256 tabs put the x at column index 256, the 257th column and the first beyond IV.
    const std::string columns257 = std::string(256, '\t') + "x";
    EXPECT_FALSE(Read(columns257, messages).has_value());
    EXPECT_NE(messages.back().find("at most 256 columns"), std::string::npos);
    // Trailing empty fields beyond IV are harmless.
    EXPECT_TRUE(Read("x" + std::string(300, '\t'), messages).has_value());

    messages.clear();
    // 65535 line ends put the 1 in row 65536, one too many; with 65534 below it lands in the last
    // allowed row.
    EXPECT_FALSE(Read(std::string(65535, '\n') + "1", messages).has_value());
    EXPECT_EQ(messages.back(), "ombry: book.tsv: row 65536: the sheet has at most 65535 rows");
    EXPECT_TRUE(Read(std::string(65534, '\n') + "1", messages).has_value());
}

TEST(LoadWorkbook, NamesAMissingFile) {
    std::vector<std::string> messages;
    EXPECT_FALSE(LoadWorkbook("/nonexistent/book.tsv", messages).has_value());
    EXPECT_EQ(messages.back(), "ombry: /nonexistent/book.tsv: no such file");
    // The root directory exists, so it passes the first check and is stopped by the second.
    EXPECT_FALSE(LoadWorkbook("/", messages).has_value());
    EXPECT_EQ(messages.back(), "ombry: /: not a regular file");
}

}  // namespace
