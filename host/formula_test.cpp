/*
 * Checks the formula parser and its literal readers through their public functions, mostly with
 * tables of inputs and expected results. Valid formulas go through MustParse, which reports a
 * failed parse and still hands back a node. Faulty ones are checked for the error and for a part
 * of the message. The limits on nesting and array size are tried on both sides, with texts built
 * at run time.
 */
#include "host/formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Rows and columns count from zero, and they are compared only when ok is true.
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
        // Asserted and not merely expected, because reading an empty optional below would be
        // undefined. The trace names the text that failed.
        ASSERT_EQ(cell.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*cell, (CellAddress{c.row, c.column}));
        }
    }
}

// The opposite direction of ParseCellName: index 25 is still the single letter Z, and 26 is the
// first column with two letters.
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
// The refused texts fail at different stages. "1e", "inf" and "--1" do not have the shape of a
// number over their whole length, while "1e999" and "1.2.3" do and fail only in the conversion.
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
            // Exact comparison is sound here, since each accepted value in the table can be held
            // by a double without rounding.
            EXPECT_EQ(*x, c.value);
        }
    }
}

// Uses EXPECT because the ASSERT macros work only in functions that return void. After a failed
// parse the caller gets a Missing node without arguments, so its own checks fail without touching
// an empty optional.
Expr MustParse(const std::string& text) {
    ParseFailure failure;
    std::optional<Expr> expr = ParseFormula(text, failure);
    EXPECT_TRUE(expr.has_value()) << text << ": " << failure.message;
    return expr ? std::move(*expr) : Expr{};
}

// Texts with and without doubled quotes (each "" one quote), and texts that
// hold the commas, brackets and braces that separate and nest arguments.
TEST(ParseFormula, ReadsTextsWithDoubledQuotesAndSeparators) {
    struct TextCase {
        const char* formula;
        std::vector<std::string> texts;
    };
    const TextCase cases[] = {
        {"F(\"plain\")", {"plain"}},
        {"F(\"\")", {""}},
        {"F(\"a\"\"b\")", {"a\"b"}},
        {"F(\"\"\"\")", {"\""}},
        {"F(\"x\"\"\", \"y\")", {"x\"", "y"}},
        {"F(\"a,b\", \"(\", \")\", \"{;}\")", {"a,b", "(", ")", "{;}"}},
        {"F(\"\"\"(,\"\"\", G(\")\"), \"z\")", {"\"(,\"", ")", "z"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.formula);
        const Expr call = MustParse(c.formula);
        // Guards the indexing below, and shows that a comma inside a text did not split an
        // argument.
        ASSERT_EQ(call.args.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            // A nested call stands for its one text argument.
            const Expr& arg = call.args[i].kind == ExprKind::Call ? call.args[i].args.at(0) : call.args[i];
            EXPECT_EQ(arg.kind, ExprKind::Text);
            EXPECT_EQ(arg.text, c.texts[i]);
        }
    }
}

TEST(ParseFormula, ReadsEveryKindOfArgument) {
    // The blank between two commas is the eighth argument, so Missing is expected at index 7, and
    // the values after it show that the list goes on correctly.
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
    // A CellRect lists first row, last row, first column and last column, all from zero. B2 is
    // therefore 1, 1, 1, 1, and A2:B10 is 1, 9, 0, 1.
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

// count is the length of the whole argument list, and missing says how many of those were omitted.
struct ArgumentCountCase {
    const char* text;
    std::size_t count;
    std::size_t missing;
};
// Once there is a comma, the list has one argument more than it has commas. Without one, blanks
// alone make no argument, so "F( )" expects zero.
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
    // The corners are given in reverse and must yield the same rectangle as A2:B10.
    EXPECT_EQ(MustParse("B10:A2").range, (CellRect{1, 9, 0, 1}));
    EXPECT_EQ(MustParse("$a$1:b$2").range, (CellRect{0, 1, 0, 1}));
    EXPECT_EQ(MustParse(" 42 ").number, 42.0);
    EXPECT_EQ(MustParse("{\"x\", FALSE}").array, (CellBlock{1, 2, {std::string("x"), false}}));
    EXPECT_EQ(MustParse("{1;2;3}").array, (CellBlock{3, 1, {1.0, 2.0, 3.0}}));
    // Blanks are allowed before the "(" and around each argument, and the inner call must keep its
    // own argument list.
    const Expr nested = MustParse("outer ( inner(A1) , 2 )");
    ASSERT_EQ(nested.args.size(), 2u);
    EXPECT_EQ(nested.args[0].text, "inner");
    EXPECT_EQ(nested.args[0].args[0].range, (CellRect{0, 0, 0, 0}));
}

// The text is a std::string because one case is put together at run time. Only part of each
// message is compared, so the rest of its wording may change.
struct BadFormulaCase {
    std::string text;
    CellError error;
    const char* messagePart;
};

TEST(ParseFormula, RejectsMalformedFormulasWithAReason) {
    // "Foo 1" is a Name error because no "(" follows, so Foo is tried as a cell. "F(A0)" is a Ref
    // error, since A0 has the shape of a cell but no such row exists.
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
        // Shortened so that the case with 256 letters does not flood the output.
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

// Nested(2) gives "F(F(1))", so depth is the number of calls and the number inside is not counted.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "F(";
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    return text;
}

TEST(ParseFormula, LimitsNestingTo64Calls) {
    ParseFailure failure;
    // 64 is the deepest nesting allowed and 65 the first refused, so a limit shifted by one in
    // either direction fails here.
    EXPECT_TRUE(ParseFormula(Nested(64), failure).has_value()) << failure.message;
    EXPECT_FALSE(ParseFormula(Nested(65), failure).has_value());
    EXPECT_NE(failure.message.find("nested more than 64"), std::string::npos);
    // These calls are never closed, yet the parser goes from the outside inwards and meets the
    // depth limit long before the end of the text.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "F(";
    EXPECT_FALSE(ParseFormula(deep, failure).has_value());  // stops at the limit, no deep recursion
}

// One column with the given number of rows: ColumnArray(3) is "{1;1;1}".
std::string ColumnArray(std::size_t rows) {
    std::string text = "{";
    for (std::size_t i = 0; i < rows; ++i) text += i == 0 ? "1" : ";1";
    return text + "}";
}

TEST(ParseFormula, RefusesArraysBeyond65535RowsOrColumns) {
    ParseFailure failure;
    // The largest array must be accepted in full, and one more row must be refused.
    const std::optional<Expr> largest = ParseFormula(ColumnArray(65535), failure);
    ASSERT_TRUE(largest.has_value()) << failure.message;
    EXPECT_EQ(largest->array.rows, 65535u);
    EXPECT_FALSE(ParseFormula(ColumnArray(65536), failure).has_value());
    EXPECT_NE(failure.message.find("more than 65535"), std::string::npos);
    // The first element and 65535 more make a single row of 65536 columns, which tests the other
    // half of the limit.
    std::string wide = "{1";
    for (int i = 0; i < 65535; ++i) wide += ",1";
    EXPECT_FALSE(ParseFormula(wide + "}", failure).has_value());
    EXPECT_NE(failure.message.find("more than 65535"), std::string::npos);
}

}  // namespace
