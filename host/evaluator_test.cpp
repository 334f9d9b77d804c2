#include "host/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>

namespace {

// Worksheet functions written in the test, so that the evaluator is checked
// without any add-in:
//   SUM(x)         the sum of the numbers in x (a value, an array or a range)
//   SEQ(r, c)      an r by c array holding 1, 2, ... in row-major order
//   ECHO(x)        x itself; a range gives its cells, an omitted one "missing"
//   FILL(x, n)     a row of n copies of the value x
//   KIND(a, b, c)  "M", "V" or "R" per argument: Missing, Value or Range
class TestFunctions final : public FunctionHost {
public:
    std::optional<FunctionSignature> Find(std::string_view name) const override {
        std::string upper(name);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto it = kSignatures.find(upper);
        if (it == kSignatures.end()) return std::nullopt;
        return it->second;
    }

    CellBlock Call(std::size_t id, const std::vector<CallArgument>& args, const CellReader& sheet) override {
        ++calls;
        switch (id) {
            case 0: {
                double sum = 0.0;
                for (const CellValue& v : Cells(args[0], sheet).cells) {
                    if (const auto* x = std::get_if<double>(&v)) sum += *x;
                }
                return CellBlock::Single(sum);
            }
            case 1: {
                const auto rows = static_cast<std::size_t>(Number(args[0], sheet));
                const auto columns = static_cast<std::size_t>(Number(args[1], sheet));
                CellBlock block{rows, columns, {}};
                for (std::size_t i = 0; i < rows * columns; ++i) block.cells.emplace_back(static_cast<double>(i + 1));
                return block;
            }
            case 2:
                if (args[0].kind == CallArgument::Kind::Missing) return CellBlock::Single(std::string("missing"));
                return Cells(args[0], sheet);
            case 3: {
                const CellValue value = Cells(args[0], sheet).cells.front();
                const auto n = static_cast<std::size_t>(Number(args[1], sheet));
                return CellBlock{1, n, std::vector<CellValue>(n, value)};
            }
            default: {
                std::string kinds;
                for (const CallArgument& a : args) {
                    if (!kinds.empty()) kinds += ",";
                    kinds += a.kind == CallArgument::Kind::Missing ? "M" : a.kind == CallArgument::Kind::Value ? "V" : "R";
                }
                return CellBlock::Single(kinds);
            }
        }
    }

    int calls = 0;

private:
    static CellBlock Cells(const CallArgument& arg, const CellReader& sheet) {
        if (arg.kind == CallArgument::Kind::Value) return arg.value;
        if (arg.kind == CallArgument::Kind::Missing) return CellBlock{};
        CellBlock block{arg.range.Rows(), arg.range.Columns(), {}};
        for (int r = arg.range.rowFirst; r <= arg.range.rowLast; ++r) {
            for (int c = arg.range.columnFirst; c <= arg.range.columnLast; ++c) block.cells.push_back(sheet.Read({r, c}));
        }
        return block;
    }
    static double Number(const CallArgument& arg, const CellReader& sheet) {
        const CellValue v = Cells(arg, sheet).cells.front();
        return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
    }

    inline static const std::map<std::string, FunctionSignature> kSignatures = {
        {"SUM", {0, 1}}, {"SEQ", {1, 2}}, {"ECHO", {2, 1}}, {"FILL", {3, 2}}, {"KIND", {4, 3}}};
};

// Reads a book written with "|" between fields and "/" between rows.
Workbook Book(std::string text) {
    for (char& c : text) {
        if (c == '|') c = '\t';
        if (c == '/') c = '\n';
    }
    std::istringstream in(text);
    std::vector<std::string> messages;
    std::optional<Workbook> book = ReadWorkbook(in, "book.tsv", messages);
    EXPECT_TRUE(book.has_value());
    return book ? std::move(*book) : Workbook{};
}

struct Outcome {
    ComputedSheet sheet;
    std::string messages;
    int calls = 0;
    std::string Text() const {
        std::ostringstream out;
        WriteSheet(sheet, out);
        return out.str();
    }
    CellValue At(const char* name) const { return sheet.Read(*ParseCellName(name)); }
};

Outcome Compute(const std::string& text) {
    const Workbook book = Book(text);
    TestFunctions functions;
    std::ostringstream messages;
    Diagnostics diagnostics(messages);
    Outcome run{Evaluate(book, functions, diagnostics), {}, 0};
    run.messages = messages.str();
    run.calls = functions.calls;
    return run;
}

TEST(Evaluate, ComputesFormulasAfterTheCellsTheyReferTo) {
    // A1 needs B1, which needs C1: both are computed before they are read.
    const Outcome run = Compute("=SUM(B1)|=SUM(C1:D1)|2|3");
    EXPECT_EQ(run.At("A1"), CellValue(5.0));
    EXPECT_EQ(run.At("B1"), CellValue(5.0));
    EXPECT_EQ(run.calls, 2);  // each formula once
    EXPECT_EQ(run.Text(), "5\t5\t2\t3\n");
}

TEST(Evaluate, MatchesNamesWithoutRegardToCaseAndShowsNameForUnknownOnes) {
    const Outcome run = Compute("=sum(1)|=Nope(1)|=SUM(Nope(1))|=echo(A1)");
    EXPECT_EQ(run.At("A1"), CellValue(1.0));
    EXPECT_EQ(run.At("B1"), CellValue(CellError::Name));
    EXPECT_EQ(run.At("C1"), CellValue(CellError::Name));  // the outer call is not made either
    EXPECT_EQ(run.At("D1"), CellValue(1.0));
    EXPECT_EQ(run.calls, 2);
    EXPECT_TRUE(run.messages.empty());
}

TEST(Evaluate, PassesOmittedArgumentsAsMissingAndRefusesExtraOnes) {
    const Outcome run = Compute("=KIND(1)|=KIND(,A1)|=KIND(A1:B2,{1,2},SEQ(1,1))|=KIND(1,2,3,4)");
    EXPECT_EQ(run.At("A1"), CellValue(std::string("V,M,M")));
    EXPECT_EQ(run.At("B1"), CellValue(std::string("M,R,M")));
    EXPECT_EQ(run.At("C1"), CellValue(std::string("R,V,V")));  // a nested result goes as a value
    EXPECT_EQ(run.At("D1"), CellValue(CellError::Value));
    EXPECT_EQ(run.messages, "ombry: book.tsv: row 1, column D: KIND takes at most 3 arguments but is given 4\n");
}

// The calls are checked in the order written; an unknown function anywhere
// shows #NAME? without a message, also after a call with too many arguments.
TEST(Evaluate, GivesEachCallOnlyItsOwnArguments) {
    // The argument lists are kept from one call to the next: an array then
    // a single number in the same place, a value then nothing, a range, an
    // omitted one and a value after them, and a call nested in an argument.
    const Outcome run = Compute("=SUM({1,2,3})|=SUM(4)|=ECHO()|=ECHO(\"x\")|=KIND(A1,,5)|=KIND(,2)/=FILL(ECHO(7),2)");
    EXPECT_EQ(run.Text(), "6\t4\tmissing\tx\tR,M,V\tM,V,M\n7\t7\n");
}

TEST(Evaluate, UnknownFunctionWinsOverAnExcessCallBeforeIt) {
    const Outcome run = Compute("=KIND(1,2,3,4,Nope(1))|=FILL(KIND(1,2,3,4),ECHO(1,2))");
    EXPECT_EQ(run.At("A1"), CellValue(CellError::Name));
    EXPECT_EQ(run.At("B1"), CellValue(CellError::Value));
    EXPECT_EQ(run.messages, "ombry: book.tsv: row 1, column B: KIND takes at most 3 arguments but is given 4\n");
    EXPECT_EQ(run.calls, 0);
}

TEST(Evaluate, ShowsCycleOnEveryFormulaOfACycleWithoutCallingIt) {
    // A1 and B1 refer to each other; A2 to itself; A3's range holds A3; C1 only reads the cycle.
    const Outcome run = Compute("=ECHO(B1)|=ECHO(A1)|=ECHO(A1)/=SUM(A2)/=SUM(A1:A5)");
    EXPECT_EQ(run.At("A1"), CellValue(CellError::Cycle));
    EXPECT_EQ(run.At("B1"), CellValue(CellError::Cycle));
    EXPECT_EQ(run.At("A2"), CellValue(CellError::Cycle));
    EXPECT_EQ(run.At("A3"), CellValue(CellError::Cycle));
    EXPECT_EQ(run.At("C1"), CellValue(CellError::Cycle));  // passed on as a value
    EXPECT_EQ(run.calls, 1);                                 // only C1 was called
}

TEST(Evaluate, SpillsArraysToTheRightAndBelow) {
    const Outcome run = Compute("=SEQ(2,3)||||={\"a\";TRUE}");
    EXPECT_EQ(run.Text(), "1\t2\t3\t\ta\n4\t5\t6\t\tTRUE\n");
}

TEST(Evaluate, ShowsSpillWhereAnArrayWouldCoverACell) {
    // B2 holds 7 inside A1's two by two result.
    EXPECT_EQ(Compute("=SEQ(2,2)/|7").Text(), "#SPILL!\n\t7\n");
    // B1 spills first (row-major order) and covers B2, which A2's row would need.
    const Outcome run = Compute("|=SEQ(3,1)/=SEQ(1,3)");
    EXPECT_EQ(run.Text(), "\t1\n#SPILL!\t2\n\t3\n");
}

TEST(Evaluate, ShowsValueForAResultWithNoCells) {
    EXPECT_EQ(Compute("=SEQ(0,2)|=SEQ(2,0)").Text(), "#VALUE!\t#VALUE!\n");
}

TEST(Evaluate, ShowsSpillWhereAnArrayWouldLeaveTheSheet) {
    const std::string lastColumn = std::string(255, '|') + "=SEQ(1,2)";
    EXPECT_EQ(Compute(lastColumn).At("IV1"), CellValue(CellError::Spill));
    EXPECT_EQ(Compute(std::string(255, '|') + "=SEQ(2,1)").At("IV2"), CellValue(2.0));
    EXPECT_EQ(Compute(std::string(65534, '/') + "=SEQ(2,1)").At("A65535"), CellValue(CellError::Spill));
}

TEST(Evaluate, ReadsSpilledCellsAfterTheArrayIsComputed) {
    // A1's column spills into A2:A3, read by B1. In C1, the range D3:D4 is
    // covered by D2's result only: D2 must be computed before C1 reads.
    const Outcome run = Compute("=SEQ(3,1)|=SUM(A1:A3)|=SUM(D3:D4)/|||=SEQ(3,1)");
    EXPECT_EQ(run.At("B1"), CellValue(6.0));  // 1 + 2 + 3
    EXPECT_EQ(run.At("C1"), CellValue(5.0));  // 2 + 3
    EXPECT_EQ(run.At("D4"), CellValue(3.0));
}

TEST(Evaluate, ShowsCycleForAnArrayThatWouldSpillIntoItsOwnInput) {
    // A1 reads A2:A3 and its two-row result would cover A2.
    EXPECT_EQ(Compute("=ECHO(A2:A3)").Text(), "#CYCLE!\n");
    // A2 depends on A1, and its row would cover B2:C2, which A1 read as empty.
    const Outcome run = Compute("=SUM(B1:C2)|1|2/=FILL(A1,3)");
    EXPECT_EQ(run.At("A1"), CellValue(3.0));
    EXPECT_EQ(run.At("A2"), CellValue(CellError::Cycle));
    EXPECT_EQ(run.At("B2"), CellValue());
}

TEST(Evaluate, DoesNotTakeAFormulaNearAReadRangeForACycle) {
    // A2 depends on A1 and could spill into A1's range, but it gives one value.
    const Outcome run = Compute("=SUM(B1:C2)|1|2/=SUM(A1)|3");
    EXPECT_EQ(run.At("A1"), CellValue(6.0));
    EXPECT_EQ(run.At("A2"), CellValue(6.0));
}

TEST(Evaluate, PassesArraysAndShowsLoneReferences) {
    const Outcome run = Compute("=SUM({1,2;3,4})|=SUM(SEQ(2,2))|=A1|=B1:C1/x|=A2");
    EXPECT_EQ(run.At("A1"), CellValue(10.0));
    EXPECT_EQ(run.At("B1"), CellValue(10.0));
    EXPECT_EQ(run.At("C1"), CellValue(10.0));
    EXPECT_EQ(run.At("D1"), CellValue(10.0));  // D1:E1 is B1:C1
    EXPECT_EQ(run.At("E1"), CellValue(10.0));
    EXPECT_EQ(run.At("B2"), CellValue(std::string("x")));
}

TEST(Evaluate, ShowsABadCellAndComputesTheRest) {
    const Outcome run = Compute("=SUM(1|=SUM(A1)|=SUM(3)");
    EXPECT_EQ(run.At("A1"), CellValue(CellError::Value));
    EXPECT_EQ(run.At("B1"), CellValue(0.0));  // the error is passed on; SUM skips it
    EXPECT_EQ(run.At("C1"), CellValue(3.0));
}

TEST(Evaluate, FollowsLongChainsWithoutExhaustingTheStack) {
    // A1 = 1 and each row below adds the one above: A20000 needs 19999 formulas first.
    std::string text = "1";
    for (int row = 2; row <= 20000; ++row) text += "/=SUM(A" + std::to_string(row - 1) + ")";
    const Workbook book = Book(text);
    TestFunctions functions;
    std::ostringstream messages;
    Diagnostics diagnostics(messages);
    const ComputedSheet sheet = Evaluate(book, functions, diagnostics);
    EXPECT_EQ(sheet.Read({19999, 0}), CellValue(1.0));
    EXPECT_EQ(functions.calls, 19999);
}

struct FormatCase {
    double value;
    const char* text;
};
const FormatCase kFormats[] = {
    {0.1 + 0.2, "0.3"},  // 0.30000000000000004 to 15 digits
    {1.0 / 3.0, "0.333333333333333"},
    {2.5, "2.5"},
    {-7.0, "-7"},
    {-0.0, "0"},
    {1e20, "1e+20"},
    {123456789012345678.0, "1.23456789012346e+17"},
    {1e-7, "1e-07"},
};

TEST(FormatNumber, WritesUpTo15SignificantDigits) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber(c.value), c.text);
    }
}

// The sheets print numbers as "%.15g" did; the writer no longer goes
// through printf, so its text is checked against printf's on numbers of
// every magnitude: random bit patterns (every finite double, subnormals
// included), halfway cases at the 15th digit and the format's switch points.
TEST(FormatNumber, GivesExactlyWhatPrintfGivesWith15Digits) {
    std::vector<double> values = {1e15, 1e16, 999999999999999.0, 999999999999999.5, 9999999999999995.0,
                                  1e-4, 1e-5, 9.99999999999999e-5, 0.000123456789012345, 123456789012345678.0,
                                  0.1, 0.5, 2.5, 1.0 / 3, 2.0 / 3, 1e300, 1e-300,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(), 0.00507573999999995,
                                  1.00000000000000050, 1.2345678901234550, 76.8509368897103};
    std::mt19937_64 bits(20240601);
    while (values.size() < 200000) {
        const std::uint64_t pattern = bits();
        double x = 0.0;
        std::memcpy(&x, &pattern, sizeof x);
        if (std::isfinite(x)) values.push_back(x);
    }
    for (int e = -20; e <= 20; ++e) {
        for (int k = 1; k < 1000; k += 7) values.push_back(k * std::pow(10.0, e) + 0.5 * std::pow(10.0, e - 14));
    }
    // Whole numbers, written as integers below 1e15: small ones, powers of
    // ten and their neighbours, and both sides of 1e15 and of 2^53.
    for (int k = 1; k <= 2000; ++k) values.push_back(k);
    for (double p = 10.0; p <= 1e22; p *= 10.0) {
        for (const double d : {-2.0, -1.0, 0.0, 1.0, 2.0}) values.push_back(p + d);
    }
    for (const double d : {-4.0, -2.0, -1.0, 0.0, 1.0, 2.0, 4.0}) {
        values.push_back(1e15 + d);
        values.push_back(9007199254740992.0 + d);
    }
    // Numbers whose shortest digits are 16 ending in 4, 5 or 6 (the 5 a
    // halfway point of the 15-digit grid) and their neighbours, and runs
    // of nines that carry into the next power of ten when rounded.
    std::mt19937_64 digits(7);
    for (int k = 0; k < 20000; ++k) {
        char text[40];
        const auto mantissa = static_cast<unsigned long long>(digits() % 900000000000000ULL + 100000000000000ULL);
        const int exponent = static_cast<int>(digits() % 41) - 20;
        std::snprintf(text, sizeof text, "%llu%de%d", mantissa, 4 + k % 3, exponent - 15);
        const double x = std::strtod(text, nullptr);
        values.push_back(x);
        values.push_back(std::nextafter(x, 0.0));
        values.push_back(std::nextafter(x, 1e308));
    }
    for (int nines = 14; nines <= 17; ++nines) {
        for (int e = -8; e <= 18; ++e) {
            const double x = (1.0 - std::pow(10.0, -nines)) * std::pow(10.0, e);
            values.push_back(x);
            values.push_back(std::nextafter(x, 0.0));
        }
    }
    int differing = 0;
    for (const double v : values) {
        for (const double x : {v, -v}) {
            if (x == 0.0) continue;
            char expected[40];
            std::snprintf(expected, sizeof expected, "%.15g", x);
            if (FormatNumber(x) != expected && ++differing <= 5) {
                ADD_FAILURE() << "%.15g gives " << expected << ", FormatNumber " << FormatNumber(x);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(WriteSheet, EndsEachRowAfterItsLastValueAndKeepsTabsOutOfTexts) {
    ComputedSheet sheet;
    sheet.Set({0, 0}, std::string("a\tb"));
    sheet.Set({2, 2}, true);
    sheet.Set({2, 4}, CellError::NA);
    sheet.Set({3, 1}, std::string("gone"));
    sheet.Set({3, 1}, CellValue{});  // setting empty clears the cell
    std::ostringstream out;
    WriteSheet(sheet, out);
    EXPECT_EQ(out.str(), "a b\n\n\t\tTRUE\t\t#N/A\n");
}

// Cells given room up front and any others, set, cleared and read back, and
// written in row-major order with the others between them.
TEST(ComputedSheet, KeepsCellsWithRoomAndOthersInRowMajorOrder) {
    ComputedSheet sheet({{0, 0}, {0, 2}, {2, 1}, {4, 0}});
    sheet.Set({0, 2}, 3.0);
    sheet.Set({0, 1}, std::string("between"));  // not given room
    sheet.Set({2, 1}, true);
    sheet.Set({2, 3}, CellError::NA);            // after a cell with room, in its row
    sheet.Set({1, 5}, 1.5);                      // a row without room
    sheet.Set({4, 0}, 9.0);
    sheet.Set({4, 0}, CellValue{});              // cleared again
    sheet.Set({6, 2}, std::string("last"));      // beyond every row with room
    EXPECT_EQ(sheet.Read({0, 0}), CellValue{});
    EXPECT_EQ(sheet.Read({0, 1}), CellValue(std::string("between")));
    EXPECT_EQ(sheet.Read({0, 2}), CellValue(3.0));
    EXPECT_EQ(sheet.Read({2, 3}), CellValue(CellError::NA));
    EXPECT_EQ(sheet.Read({4, 0}), CellValue{});
    EXPECT_EQ(sheet.Read({9, 9}), CellValue{});
    std::ostringstream out;
    WriteSheet(sheet, out);
    EXPECT_EQ(out.str(), "\tbetween\t3\n\t\t\t\t\t1.5\n\tTRUE\t\t#N/A\n\n\n\n\t\tlast\n");
}

TEST(DisplayText, NamesEveryError) {
    const std::vector<std::pair<CellError, const char*>> errors = {
        {CellError::Null, "#NULL!"}, {CellError::Div0, "#DIV/0!"}, {CellError::Value, "#VALUE!"},
        {CellError::Ref, "#REF!"},   {CellError::Name, "#NAME?"},  {CellError::Num, "#NUM!"},
        {CellError::NA, "#N/A"},     {CellError::Cycle, "#CYCLE!"}, {CellError::Spill, "#SPILL!"}};
    for (const auto& [error, text] : errors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DisplayText(error), text);
    }
}

}  // namespace
