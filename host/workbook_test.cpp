#include "host/workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

struct CellNameCase {
    const char* text;
    bool ok;
    int row;
    int column;
};
// AA is the 27th column; IV is 9 * 26 + 22 = 256, the last one.
constexpr CellNameCase kCellNames[] = {
    {"A1", true, 0, 0},          {"b2", true, 1, 1},       {"$C$3", true, 2, 2},   {"Z9", true, 8, 25},
    {"AA1", true, 0, 26},        {"IV65535", true, 65534, 255}, {"IW1", false, 0, 0}, {"A65536", false, 0, 0},
    {"A0", false, 0, 0},         {"A", false, 0, 0},       {"1", false, 0, 0},     {"A1B", false, 0, 0},
    {"$$A1", false, 0, 0},       {"AAAAAAAAAAAAAAAAAAAA1", false, 0, 0}, {"A99999999999999999999", false, 0, 0},
};

TEST(ParseCellName, ReadsA1ReferencesInsideTheSheet) {
    for (const CellNameCase& c : kCellNames) {
        SCOPED_TRACE(c.text);
        const std::optional<CellAddress> cell = ParseCellName(c.text);
        ASSERT_EQ(cell.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*cell, (CellAddress{c.row, c.column}));
        }
    }
}

TEST(CellName, WritesColumnLettersAndOneBasedRows) {
    EXPECT_EQ(CellName({0, 0}), "A1");
    EXPECT_EQ(CellName({9, 25}), "Z10");
    EXPECT_EQ(CellName({0, 26}), "AA1");
    EXPECT_EQ(CellName({65534, 255}), "IV65535");
}

struct NumberCase {
    const char* text;
    bool ok;
    double value;
};
constexpr NumberCase kNumbers[] = {
    {"12", true, 12},    {"-1.5e3", true, -1500}, {".5", true, 0.5},   {"+7", true, 7},    {"3.", true, 3},
    {"1e", false, 0},    {"1e999", false, 0},     {"", false, 0},      {"1.2.3", false, 0}, {"0x10", false, 0},
    {"inf", false, 0},   {"nan", false, 0},       {" 1", false, 0},    {"-", false, 0},    {"--1", false, 0},
};

TEST(ParseNumberText, ReadsFiniteDecimalNumbersOnly) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.text);
        const std::optional<double> x = ParseNumberText(c.text);
        ASSERT_EQ(x.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*x, c.value);
        }
    }
}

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

Expr MustParse(const std::string& text) {
    ParseFailure failure;
    std::optional<Expr> expr = ParseFormula(text, failure);
    EXPECT_TRUE(expr.has_value()) << text << ": " << failure.message;
    return expr ? std::move(*expr) : Expr{};
}

TEST(ParseFormula, ReadsEveryKindOfArgument) {
    const Expr call = MustParse("Foo(1, \"a,b\", TRUE, B2, A2:B10, {1,2;3,4}, Bar(), , #N/A, -2.5e1)");
    ASSERT_EQ(call.kind, ExprKind::Call);
    EXPECT_EQ(call.text, "Foo");
    ASSERT_EQ(call.args.size(), 10u);
    EXPECT_EQ(call.args[0].kind, ExprKind::Number);
    EXPECT_EQ(call.args[0].number, 1.0);
    EXPECT_EQ(call.args[1].kind, ExprKind::Text);
    EXPECT_EQ(call.args[1].text, "a,b");
    EXPECT_EQ(call.args[2].kind, ExprKind::Boolean);
    EXPECT_TRUE(call.args[2].boolean);
    EXPECT_EQ(call.args[3].kind, ExprKind::Reference);
    EXPECT_EQ(call.args[3].range, (CellRect{1, 1, 1, 1}));
    EXPECT_EQ(call.args[4].kind, ExprKind::Reference);
    EXPECT_EQ(call.args[4].range, (CellRect{1, 9, 0, 1}));
    EXPECT_EQ(call.args[5].kind, ExprKind::Array);
    EXPECT_EQ(call.args[5].array, (CellBlock{2, 2, {1.0, 2.0, 3.0, 4.0}}));
    EXPECT_EQ(call.args[6].kind, ExprKind::Call);
    EXPECT_EQ(call.args[6].text, "Bar");
    EXPECT_TRUE(call.args[6].args.empty());
    EXPECT_EQ(call.args[7].kind, ExprKind::Missing);
    EXPECT_EQ(call.args[8].kind, ExprKind::Error);
    EXPECT_EQ(call.args[8].error, CellError::NA);
    EXPECT_EQ(call.args[9].number, -25.0);
}

struct ArgumentCountCase {
    const char* text;
    std::size_t count;
    std::size_t missing;
};
constexpr ArgumentCountCase kArgumentCounts[] = {
    {"F()", 0, 0}, {"F( )", 0, 0}, {"F(,)", 2, 2}, {"F(1,)", 2, 1}, {"F(,1)", 2, 1}, {"F( , , )", 3, 3}, {"F(1)", 1, 0},
};

TEST(ParseFormula, CountsOmittedArguments) {
    for (const ArgumentCountCase& c : kArgumentCounts) {
        SCOPED_TRACE(c.text);
        const Expr call = MustParse(c.text);
        ASSERT_EQ(call.args.size(), c.count);
        const auto missing = std::count_if(call.args.begin(), call.args.end(),
                                           [](const Expr& e) { return e.kind == ExprKind::Missing; });
        EXPECT_EQ(static_cast<std::size_t>(missing), c.missing);
    }
}

TEST(ParseFormula, NormalisesRangesAndAcceptsLoneValues) {
    EXPECT_EQ(MustParse("B10:A2").range, (CellRect{1, 9, 0, 1}));
    EXPECT_EQ(MustParse("$a$1:b$2").range, (CellRect{0, 1, 0, 1}));
    EXPECT_EQ(MustParse(" 42 ").number, 42.0);
    EXPECT_EQ(MustParse("{\"x\", FALSE}").array, (CellBlock{1, 2, {std::string("x"), false}}));
    EXPECT_EQ(MustParse("{1;2;3}").array, (CellBlock{3, 1, {1.0, 2.0, 3.0}}));
    const Expr nested = MustParse("outer ( inner(A1) , 2 )");
    ASSERT_EQ(nested.args.size(), 2u);
    EXPECT_EQ(nested.args[0].text, "inner");
    EXPECT_EQ(nested.args[0].args[0].range, (CellRect{0, 0, 0, 0}));
}

struct BadFormulaCase {
    std::string text;
    CellError error;
    const char* messagePart;
};

TEST(ParseFormula, RejectsMalformedFormulasWithAReason) {
    const std::vector<BadFormulaCase> cases = {
        {"", CellError::Value, "empty"},
        {"Foo(1", CellError::Value, "expected \",\" or \")\""},
        {"Foo(1 2)", CellError::Value, "expected \",\" or \")\""},
        {"Foo(1))", CellError::Value, "after the formula"},
        {"Foo 1", CellError::Name, "unknown name"},
        {"{1,2;3}", CellError::Value, "differ in length"},
        {"{1,,2}", CellError::Value, "expected an array element"},
        {"{1,A1}", CellError::Value, "array holds only"},
        {"{1,2", CellError::Value, "in the array"},
        {"F(\"abc)", CellError::Value, "no closing quote"},
        {"F(IW1)", CellError::Ref, "outside the sheet"},
        {"F(A1:A65536)", CellError::Ref, "outside the sheet"},
        {"F(A0)", CellError::Ref, "outside the sheet"},
        {"F(1e999)", CellError::Num, "not a finite number"},
        {"$A$1(1)", CellError::Value, "bad function name"},
        {"F(#FOO)", CellError::Value, "unknown error value"},
        {"F(A1:)", CellError::Value, "expected a cell"},
        {"F(@)", CellError::Value, "expected a value"},
        {"F(\"" + std::string(256, 'x') + "\")", CellError::Value, "longer than 255"},
    };
    for (const BadFormulaCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        ParseFailure failure;
        EXPECT_FALSE(ParseFormula(c.text, failure).has_value());
        EXPECT_EQ(failure.error, c.error);
        EXPECT_NE(failure.message.find(c.messagePart), std::string::npos) << failure.message;
    }
}

TEST(ParseFormula, NamesThePositionOfTheFault) {
    ParseFailure failure;
    ASSERT_FALSE(ParseFormula("F(1;2)", failure));  // the "=" is character 1, so ";" is character 5
    EXPECT_NE(failure.message.find("\";\" at character 5"), std::string::npos) << failure.message;
}

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "F(";
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    return text;
}

TEST(ParseFormula, LimitsNestingTo64Calls) {
    ParseFailure failure;
    EXPECT_TRUE(ParseFormula(Nested(64), failure).has_value()) << failure.message;
    EXPECT_FALSE(ParseFormula(Nested(65), failure).has_value());
    EXPECT_NE(failure.message.find("nested more than 64"), std::string::npos);
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "F(";
    EXPECT_FALSE(ParseFormula(deep, failure).has_value());  // stops at the limit, no deep recursion
}

std::string ColumnArray(std::size_t rows) {
    std::string text = "{";
    for (std::size_t i = 0; i < rows; ++i) text += i == 0 ? "1" : ";1";
    return text + "}";
}

TEST(ParseFormula, RefusesArraysBeyond65535RowsOrColumns) {
    ParseFailure failure;
    const std::optional<Expr> largest = ParseFormula(ColumnArray(65535), failure);
    ASSERT_TRUE(largest.has_value()) << failure.message;
    EXPECT_EQ(largest->array.rows, 65535u);
    EXPECT_FALSE(ParseFormula(ColumnArray(65536), failure).has_value());
    EXPECT_NE(failure.message.find("more than 65535"), std::string::npos);
    std::string wide = "{1";
    for (int i = 0; i < 65535; ++i) wide += ",1";
    EXPECT_FALSE(ParseFormula(wide + "}", failure).has_value());
    EXPECT_NE(failure.message.find("more than 65535"), std::string::npos);
}

std::optional<Workbook> Read(const std::string& text, std::vector<std::string>& messages) {
    std::istringstream in(text);
    return ReadWorkbook(in, "book.tsv", messages);
}

TEST(ReadWorkbook, ReadsTabSeparatedRowsWithCrLf) {
    std::vector<std::string> messages;
    const std::optional<Workbook> book = Read("1\t\"a\"\r\n\t=F(A1)\r\n\n\t\t\tx", messages);
    ASSERT_TRUE(book.has_value());
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(book->cells.size(), 4u);
    EXPECT_EQ(book->Find({0, 0})->value, CellValue(1.0));
    EXPECT_EQ(book->Find({0, 1})->value, CellValue(std::string("a")));
    EXPECT_EQ(book->Find({1, 1})->kind, SourceKind::Formula);
    EXPECT_EQ(book->Find({3, 3})->value, CellValue(std::string("x")));
    EXPECT_EQ(book->Find({1, 0}), nullptr);
}

TEST(ReadWorkbook, ReportsABadFieldByFileRowAndColumnAndReadsTheRest) {
    std::vector<std::string> messages;
    const std::optional<Workbook> book = Read("1\t2\n3\t4\t=F(1\n5", messages);
    ASSERT_TRUE(book.has_value());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("ombry: book.tsv: row 2, column C: malformed formula: ", 0), 0u) << messages[0];
    EXPECT_EQ(book->badCells, 1u);
    EXPECT_EQ(book->Find({1, 2})->value, CellValue(CellError::Value));
    EXPECT_EQ(book->Find({2, 0})->value, CellValue(5.0));
}

TEST(ReadWorkbook, RefusesLinesItCannotRead) {
    std::vector<std::string> messages;
    EXPECT_FALSE(Read(std::string("1\n2\0x\n", 6), messages).has_value());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ombry: book.tsv: row 2: unreadable line: it holds a NUL byte");
}

TEST(ReadWorkbook, RefusesBooksLargerThanTheSheet) {
    std::vector<std::string> messages;
    const std::string columns257 = std::string(256, '\t') + "x";
    EXPECT_FALSE(Read(columns257, messages).has_value());
    EXPECT_NE(messages.back().find("at most 256 columns"), std::string::npos);
    // Trailing empty fields beyond IV are harmless.
    EXPECT_TRUE(Read("x" + std::string(300, '\t'), messages).has_value());

    messages.clear();
    EXPECT_FALSE(Read(std::string(65535, '\n') + "1", messages).has_value());
    EXPECT_EQ(messages.back(), "ombry: book.tsv: row 65536: the sheet has at most 65535 rows");
    EXPECT_TRUE(Read(std::string(65534, '\n') + "1", messages).has_value());
}

TEST(LoadWorkbook, NamesAMissingFile) {
    std::vector<std::string> messages;
    EXPECT_FALSE(LoadWorkbook("/nonexistent/book.tsv", messages).has_value());
    EXPECT_EQ(messages.back(), "ombry: /nonexistent/book.tsv: no such file");
    EXPECT_FALSE(LoadWorkbook("/", messages).has_value());
    EXPECT_EQ(messages.back(), "ombry: /: not a regular file");
}

}  // namespace
