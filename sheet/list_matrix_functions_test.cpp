/*
 * Calls the exported worksheet functions as the host would and compares the whole answer, written
 * out as text, with an expected literal. In that text commas part the cells of a row, semicolons
 * part the rows, and texts stand in quotes; a failed call shows its message instead. Most tests
 * are tables of cases, each with a name, arguments and the expected text, run by RunCases through
 * a wrapper for the function. Ranges are built as references, so the calls also exercise coercion,
 * and the count of copies still held must return to zero.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"

extern "C" {
// With C linkage the linker does not compare parameter lists, so a change to either function's
// parameters must be repeated here by hand.
HostValue* xlMatrixToList(HostValue*, HostValue*, HostValue*);
HostValue* xlListToMatrix(HostValue*, HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;
using namespace fake_host::args;

class ListMatrixTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept"; }
};

// The arguments may be fewer than the function takes. The ones left off must arrive as Missing:
// ListToMatrix falls back to "NUMBER" only then, and a null label type would fail to convert.
struct Case {
    const char* what;
    std::vector<Arg> args;
    const char* expected;
};

void RunCases(const std::vector<Case>& cases, const std::function<std::string(const std::vector<Arg>&)>& call) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(c.args), c.expected);
        // Checked after each case, so a copy left behind is reported under the name of that case;
        // TearDown could only name the test.
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }
}

std::string ListToMatrix(const std::vector<Arg>& args) { return ShowCall<4>(xlListToMatrix, args); }
std::string MatrixToList(const std::vector<Arg>& args) { return ShowCall<3>(xlMatrixToList, args); }

// A one-column range of the cells.
Arg Column(std::vector<HostValue> cells) {
    // One row per cell, so the list readers see a single column.
    std::vector<std::vector<HostValue>> rows;
    for (const HostValue& cell : cells) rows.push_back({cell});
    return Range(rows);
}

Arg Numbers(std::initializer_list<double> xs) {
    std::vector<HostValue> cells;
    for (double x : xs) cells.push_back(CellNum(x));
    return Column(cells);
}

Arg Texts(std::initializer_list<const char*> texts) {
    std::vector<HostValue> cells;
    for (const char* t : texts) cells.push_back(CellText(t));
    return Column(cells);
}

TEST_F(ListMatrixTest, ListToMatrixPlacesEachValueAtItsLabels) {
    // In the first case the row keys 2, 1, 2 sort to 1, 2 and the column keys to 10, 20. "a" lands
    // at 2 and 10, "b" at 1 and 10, "c" at 2 and 20; nothing is listed for 1 and 20, so that cell
    // shows as an empty text.
    const Arg abc = Texts({"a", "b", "c"});
    // Keys decide only order and matching, while the labels shown are the ones passed in. As texts
    // "10" comes before "100" and "100" before "9", yet they are shown as numbers. Where several
    // labels share a key, the last one listed is shown: 45000 replaces 20230315 in the date case,
    // and "r" stands for "p" and "q" where texts are read as numbers.
    const std::vector<Case> cases = {
        {"numbers", {Numbers({2, 1, 2}), Numbers({10, 10, 20}), abc}, R"({"", 10, 20; 1, "b", ""; 2, "a", "c"})"},
        {"numbers by name", {Numbers({2, 1, 2}), Numbers({10, 10, 20}), abc, Text("number")},
         R"({"", 10, 20; 1, "b", ""; 2, "a", "c"})"},
        {"a later value replaces an earlier one", {Numbers({1, 1}), Numbers({5, 5}), Texts({"x", "y"})},
         R"({"", 5; 1, "y"})"},
        // Texts have the key 0 as numbers and share one row.
        {"texts as numbers", {Texts({"p", "q", "r"}), Numbers({1, 2, 3}), abc, Text("NuMbEr")},
         R"({"", 1, 2, 3; "r", "a", "b", "c"})"},
        {"strings in text order", {Numbers({10, 9, 100}), Numbers({1, 1, 1}), abc, Text("String")},
         R"({"", 1; 10, "a"; 100, "c"; 9, "b"})"},
        {"upper and lower case differ", {Texts({"b", "B", "a"}), Numbers({1, 1, 1}), abc, Text("STRING")},
         R"({"", 1; "B", "b"; "a", "c"; "b", "a"})"},
        // 20230315 and serial 45000 are the same day.
        {"dates", {Column({CellNum(20230315), CellText("G:20230101"), CellNum(45000)}), Numbers({1, 1, 2}), abc,
                   Text("date")},
         R"({"", 1, 2; "G:20230101", "b", ""; 45000, "a", "c"})"},
        // 20 business days of no city are 20 days.
        {"intervals", {Texts({"1D", "1D", "1D"}), Texts({"3W", "20D", "20B"}), abc, Text("INTERVAL")},
         R"({"", "20B", "3W"; "1D", "c", "a"})"},
        // Twelve Julian months from day 1 (3 January of year 1 in that
        // calendar) reach 1 January of year 2, as one Gregorian year does:
        // one row, the later label and value kept.
        {"intervals of other calendars", {Texts({"1Y", "J:12M", "1M"}), Texts({"1D", "1D", "1D"}), abc,
                                          Text("Interval")},
         R"({"", "1D"; "1M", "c"; "J:12M", "b"})"},
        {"one value", {Num(3), Text("k"), Num(7)}, R"({"", "k"; 3, 7})"},
    };
    RunCases(cases, ListToMatrix);
}

TEST_F(ListMatrixTest, ListToMatrixFailsWithTheArgumentsMessage) {
    const Arg three = Numbers({1, 2, 3});
    // The list reader stops at the empty cell and reports success with one value. The fault
    // therefore shows up as unequal sizes, not as a problem reading the values.
    const Arg gap = Column({CellNum(1), CellNil(), CellNum(3)});
    // The arguments are read in order, then the sizes are compared, and only then is the label
    // type looked up and the labels converted, rows before columns. Each case leaves everything
    // checked earlier valid, so that the message it names is the one reached.
    const std::vector<Case> cases = {
        {"row labels", {Missing(), three, three}, "ListToMatrix: Probem reading RowLabels"},
        {"column labels", {three, Error(), three}, "ListToMatrix: Problem reading ColumnLabels"},
        {"values", {three, three, Range({{CellNum(1), CellNum(2)}, {CellNum(3), CellNum(4)}})},
         "ListToMatrix: Problem reading Values"},
        {"label type", {three, three, three, Num(1)}, "ListToMatrix: Problem converting LabelType to a string"},
        {"a gap in the values", {three, three, gap},
         "ListToMatrix: RowLabels, ColumnLabels, and Values must have same size"},
        {"unknown label type", {three, three, three, Text("Dates")}, "ListToMatrix: Unknown labeltype :Dates"},
        {"row date", {Texts({"G:2023-01-01"}), Num(1), Num(1), Text("DATE")},
         R"(Problem converting RowLabel "G:2023-01-01" to a date)"},
        {"column date", {Num(45000), Texts({"soon"}), Num(1), Text("DATE")},
         R"(Problem converting ColumnLabel "soon" to a date)"},
        {"row interval", {Texts({"M1"}), Num(1), Num(1), Text("INTERVAL")},
         R"(Problem converting RowLabel"M1"to an interval)"},
        {"column interval", {Texts({"1M"}), Num(1), Num(1), Text("INTERVAL")},
         "Problem converting ColumnLabel 1.0000000000 to an interval"},
    };
    RunCases(cases, ListToMatrix);
}

// n labels 1 ... n in one column.
Arg Counting(int n) {
    // All labels differ, so each makes a row or column of its own.
    std::vector<HostValue> cells;
    for (int k = 1; k <= n; ++k) cells.push_back(CellNum(k));
    return Column(cells);
}

TEST_F(ListMatrixTest, OversizedResultsAreRefusedBeforeTheyAreBuilt) {
    // 5,000 distinct labels each way would make 25,010,001 cells.
    const Arg labels = Counting(5000);
    // 5001 is within the limits for rows and for columns, so it is the total number of cells that
    // refuses this one.
    EXPECT_EQ(ListToMatrix({labels, labels, labels}),
              "Err: Array of 5001 rows and 5001 columns is too large (at most 65535 rows, 65535 columns and "
              "16777216 cells).");
    // The size follows from the labels alone: 5000 times 5000 pairs make 25,000,000 rows, however
    // small the matrix is.
    EXPECT_EQ(MatrixToList({labels, labels, Num(1)}),
              "Err: Array of 25000000 rows and 3 columns is too large (at most 65535 rows, 65535 columns and "
              "16777216 cells).");
}

TEST_F(ListMatrixTest, MatrixToListListsEveryLabelPair) {
    // Two row labels and three column labels give six triples whatever the matrix holds. Pairs
    // outside its single row of two cells get an empty value, and in the second case the cells 8,
    // 9 and 10 have no labels and are left out.
    const std::vector<Case> cases = {
        {"labels beyond the matrix", {Numbers({1, 2}), Texts({"a", "b", "c"}), Range({{CellNum(7), CellNum(8)}})},
         R"({1, "a", 7; 1, "b", 8; 1, "c", ""; 2, "a", ""; 2, "b", ""; 2, "c", ""})"},
        {"cells beyond the labels", {Num(1), Num(2), Range({{CellNum(7), CellNum(8)}, {CellNum(9), CellNum(10)}})},
         "{1, 2, 7}"},
        {"row labels", {Error(), Num(1), Num(1)}, "Problem reading RowLabels"},
        {"column labels", {Num(1), Missing(), Num(1)}, "Problem reading ColumnLabels"},
        {"matrix", {Num(1), Num(1), Missing()}, "Problem reading Matrix"},
    };
    RunCases(cases, MatrixToList);
}

TEST_F(ListMatrixTest, MatrixToListUndoesListToMatrix) {
    // The matrix of the first test: {"", 10, 20; 1, "b", ""; 2, "a", "c"}.
    const std::string matrix = ListToMatrix({Numbers({2, 1, 2}), Numbers({10, 10, 20}), Texts({"a", "b", "c"})});
    // Fatal on a mismatch, because the ranges below are copied by hand from this matrix and would
    // prove nothing about another one.
    ASSERT_EQ(matrix, R"({"", 10, 20; 1, "b", ""; 2, "a", "c"})");
    // Its first column and row without the corner, and the rest; the cell
    // left empty comes back as an empty text.
    EXPECT_EQ(MatrixToList({Numbers({1, 2}), Numbers({10, 20}),
                            Range({{CellText("b"), CellText("")}, {CellText("a"), CellText("c")}})}),
              R"({1, 10, "b"; 1, 20, ""; 2, 10, "a"; 2, 20, "c"})");
}

}  // namespace
