/*
 * Checks the range functions through tables of cases: a case holds the arguments and the text
 * expected back, and RunCases sends it through a small wrapper to the function under test. Arrays
 * show as rows parted by semicolons, with texts in quotes, while messages and empty results show
 * bare, so successes and failures are compared in the same way. Where the host's size limit
 * decides, the expected message is taken from CheckHostArraySize. Long sorts have no fixed text
 * either: their expected order is computed with indexx. No call may leave a coerced copy behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "numeric/sorting.h"
#include "sheet/fake_host.h"
#include "sheet/sheet.h"

extern "C" {
HostValue* xlSort(HostValue*, HostValue*, HostValue*);
HostValue* xlResize(HostValue*, HostValue*, HostValue*);
HostValue* xlMakeVector(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                        HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                        HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlMakeMatrix(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                        HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                        HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlAppend(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlQVTranspose(HostValue*);
HostValue* xlMakeGrid(HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

using namespace fake_host::args;
// A row of n numbers 1, 2, ..., n.
std::vector<HostValue> Counting(int n) {
    std::vector<HostValue> row;
    for (int k = 1; k <= n; ++k) row.push_back(CellNum(k));
    return row;
}

class RangeFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept"; }
};

// One call and its result. The list may be shorter than the function's parameters: the rest then
// count as missing, which is how {two} alone tests the defaults of ColSort.
struct Case {
    const char* what;
    std::vector<Arg> args;
    // A borrowed pointer: a case that points into a std::string, as with tooLarge.c_str(), needs
    // that string alive and unchanged until RunCases is done.
    const char* expected;
};

void RunCases(const std::vector<Case>& cases, const std::function<std::string(const std::vector<Arg>&)>& call) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(c.args), c.expected);
        // Checked inside the loop so that a kept copy is blamed on the case that caused it; the
        // teardown alone could name only the test.
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }
}

// These wrappers give functions with different numbers of parameters the one signature RunCases
// takes. The template number is the full parameter count, so MakeMatrix passes 20: two sizes and
// eighteen values.
std::string Sort(const std::vector<Arg>& args) { return ShowCall<3>(xlSort, args); }
std::string Resize(const std::vector<Arg>& args) { return ShowCall<3>(xlResize, args); }
std::string MakeVector(const std::vector<Arg>& args) { return ShowCall<20>(xlMakeVector, args); }
std::string MakeMatrix(const std::vector<Arg>& args) { return ShowCall<20>(xlMakeMatrix, args); }
std::string Append(const std::vector<Arg>& args) { return ShowCall<4>(xlAppend, args); }
std::string Transpose(const std::vector<Arg>& args) { return ShowCall<1>(xlQVTranspose, args); }
std::string MakeGrid(const std::vector<Arg>& args) { return ShowCall<3>(xlMakeGrid, args); }

// ColSort reads its range by columns, and a column stops at its first empty or error cell. A gap
// therefore leaves columns of unequal length, here 3 and 1, which PermuteColumns refuses, even
// when the key column is the short one. A column that is empty at the top ends the reading
// altogether, so the columns before it still sort.
TEST_F(RangeFunctionsTest, ColSort) {
    const HostValue e = CellNil();
    // Column 1 is already ascending and column 2 is not (5, 9, 7), so a sort by the wrong column
    // shows. Descending by column 2 takes the row positions 1, 2, 0.
    const Arg three = Range({{CellNum(1), CellNum(5), CellText("x")},
                             {CellNum(2), CellNum(9), CellText("y")},
                             {CellNum(3), CellNum(7), CellText("z")}});
    const Arg two = Range({{CellNum(3), CellText("a")}, {CellNum(1), CellText("b")}, {CellNum(2), CellText("c")}});
    // The failure cases follow the order of the checks: Range, SortCol, its bounds, Ascend, and
    // last the shape. Any number but 0 means ascending, so -1 and 0.5 do too. TRUE counts as 1 for
    // SortCol but is refused for Ascend, as the two conversions treat logicals differently. The
    // five-row ties stay below the length at which the index sort gives up the order of equal
    // keys.
    const std::vector<Case> cases = {
        {"by column 2 descending, whole rows", {three, Num(2), Num(0)},
         R"({2, 9, "y"; 3, 7, "z"; 1, 5, "x"})"},
        {"defaults: column 1 ascending", {two}, R"({1, "b"; 2, "c"; 3, "a"})"},
        {"Ascend 0 descending", {two, Missing(), Num(0)}, R"({3, "a"; 2, "c"; 1, "b"})"},
        {"Ascend -1 ascending", {two, Missing(), Num(-1)}, R"({1, "b"; 2, "c"; 3, "a"})"},
        {"Ascend 0.5 ascending", {two, Missing(), Num(0.5)}, R"({1, "b"; 2, "c"; 3, "a"})"},
        {"Ascend from a one-cell range", {two, Missing(), Range({{CellNum(0)}})}, R"({3, "a"; 2, "c"; 1, "b"})"},
        {"SortCol 2.7 is column 2", {three, Num(2.7)}, R"({1, 5, "x"; 3, 7, "z"; 2, 9, "y"})"},
        {"SortCol TRUE is column 1", {two, Bool(true), Num(0)}, R"({3, "a"; 2, "c"; 1, "b"})"},
        // Keys "x", "9", "10", "a", "B" in byte order: "10" < "9" < "B" < "a" < "x".
        {"a text first sorts the column as texts",
         {Range({{CellText("x"), CellNum(1)},
                 {CellNum(9), CellNum(2)},
                 {CellNum(10), CellNum(3)},
                 {CellText("a"), CellNum(4)},
                 {CellText("B"), CellNum(5)}})},
         R"({10, 3; 9, 2; "B", 5; "a", 4; "x", 1})"},
        {"a number first sorts texts further down as 0",
         {Range({{CellNum(5), CellNum(1)}, {CellText("t"), CellNum(2)}, {CellNum(3), CellNum(3)},
                 {CellNum(-1), CellNum(4)}})},
         R"({-1, 4; "t", 2; 3, 3; 5, 1})"},
        {"logicals sort as 1 and 0",
         {Range({{CellBool(true), CellNum(1)}, {CellNum(0.5), CellNum(2)}, {CellBool(false), CellNum(3)}})},
         R"({0, 3; 0.5, 2; 1, 1})"},
        {"equal keys in five rows keep their order ascending",
         {Range({{CellNum(1), CellText("a")}, {CellNum(1), CellText("b")}, {CellNum(1), CellText("c")},
                 {CellNum(1), CellText("d")}, {CellNum(1), CellText("e")}})},
         R"({1, "a"; 1, "b"; 1, "c"; 1, "d"; 1, "e"})"},
        {"equal keys in five rows keep their order descending",
         {Range({{CellNum(1), CellText("a")}, {CellNum(2), CellText("b")}, {CellNum(1), CellText("c")},
                 {CellNum(2), CellText("d")}, {CellNum(1), CellText("e")}}),
          Missing(), Num(0)},
         R"({2, "b"; 2, "d"; 1, "a"; 1, "c"; 1, "e"})"},
        {"a single number", {Num(4)}, "{4}"},
        {"an array argument", {[] {
             // Static because the returned value holds only a pointer to the cells; a local array
             // would be gone by the time ColSort reads it. The four cells are two rows of two, row
             // by row.
             static std::array<HostValue, 4> cells;
             cells = {CellNum(2), CellText("p"), CellNum(1), CellText("q")};
             HostValue multi{};
             multi.type = kHostMulti;
             multi.val.array = HostArray{cells.data(), 2, 2};
             return multi;
         }},
         R"({1, "q"; 2, "p"})"},
        {"a gap in one column", {Range({{CellNum(3), CellNum(1)}, {CellNum(2), e}, {CellNum(1), CellNum(3)}})},
         "Range must be a rectangle"},
        {"a gap in the key column", {Range({{CellNum(3), CellNum(1)}, {e, CellNum(2)}, {CellNum(1), CellNum(3)}})},
         "Range must be a rectangle"},
        {"second column with an empty top is left out",
         {Range({{CellNum(3), e}, {CellNum(1), CellNum(8)}, {CellNum(2), CellNum(9)}})}, "{1; 2; 3}"},
        {"an error value ends a column", {Range({{CellNum(2), CellNum(1)}, {CellNum(1), CellErr(kHostErrNA)}})},
         "Range must be a rectangle"},
        {"Range missing", {Missing()}, "Err: Could not convert Range to a property value matrix."},
        {"Range an error value", {Error()}, "Err: Could not convert Range to a property value matrix."},
        {"Range with an empty top-left cell", {Range({{e, CellNum(1)}, {CellNum(2), CellNum(3)}})},
         "Err: Could not convert Range to a property value matrix."},
        {"SortCol a text", {two, Text("1")}, "Err: Could not convert SortCol to an integer."},
        {"SortCol beyond 32 bits", {two, Num(1e10)}, "Err: Could not convert SortCol to an integer."},
        {"SortCol an empty cell", {two, Range({{e}})}, "Err: Could not convert SortCol to an integer."},
        {"SortCol 0", {three, Num(0)}, "Err: SortCol is out of bounds"},
        {"SortCol -1", {three, Num(-1)}, "Err: SortCol is out of bounds"},
        {"SortCol 4 of three columns", {three, Num(4)}, "Err: SortCol is out of bounds"},
        {"SortCol tested before Ascend", {three, Num(4), Bool(true)}, "Err: SortCol is out of bounds"},
        {"Ascend TRUE", {two, Missing(), Bool(true)}, "Err: Could not convert Ascend to a float"},
        {"Ascend a text", {two, Num(1), Text("0")}, "Err: Could not convert Ascend to a float"},
        {"Ascend tested before the shape", {Range({{CellNum(3), CellNum(1)}, {CellNum(2), e}}), Num(1), Text("x")},
         "Err: Could not convert Ascend to a float"},
    };
    RunCases(cases, Sort);
}

// Beyond seven rows equal keys take the order of the index sort, which is
// not a stable sort: the rows come back in exactly the order indexx gives.
TEST_F(RangeFunctionsTest, ColSortOfLongRangesFollowsIndexx) {
    // Twenty keys with many ties, long enough to leave the lengths at which ties keep their order.
    // Each key is paired with its position in the second column, so the result shows which of the
    // equal rows came first.
    const std::vector<double> keys = {3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 0, 3, 1, 2, 5, 3, 3, 1};
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        std::vector<std::vector<HostValue>> rows;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            rows.push_back({CellNum(keys[i]), CellNum(static_cast<double>(i))});
        }
        std::vector<int> indx;
        std::string error;
        // The descending order comes from the reversed comparison, not from reading the ascending
        // result backwards, which could place ties differently.
        ASSERT_TRUE(indexx(keys, indx, ascending ? LessDouble : GreaterDouble, error)) << error;
        // The keys are chosen so that a stable sort would give another order.
        std::vector<int> stable(keys.size());
        std::iota(stable.begin(), stable.end(), 0);
        std::stable_sort(stable.begin(), stable.end(),
                         [&](int a, int b) { return ascending ? keys[a] < keys[b] : keys[a] > keys[b]; });
        ASSERT_NE(indx, stable);
        // Writes the expected result in the form ShowCall gives, key then position: ascending
        // starts with {0, 12 because the only 0 is at position 12, and descending with {5, 16.
        std::string expected = "{";
        for (std::size_t k = 0; k < indx.size(); ++k) {
            char row[64];
            std::snprintf(row, sizeof row, "%s%g, %d", k > 0 ? "; " : "", keys[indx[k]], indx[k]);
            expected += row;
        }
        expected += "}";
        EXPECT_EQ(Sort({Range(rows), Num(1), Num(ascending ? 1 : 0)}), expected);
    }
}

// Resize pads with empty texts and cuts what does not fit. Gaps act on the reading first: in the
// row 1, empty, 3 only the 1 is read, so at three columns the 3 gives way to padding. A row that
// begins with a gap ends the range, and the rows after it are lost too.
TEST_F(RangeFunctionsTest, Resize) {
    const HostValue e = CellNil();
    const Arg square = Range({{CellNum(1), CellNum(2)}, {CellNum(3), CellNum(4)}});
    // Three refused sizes: 70000 rows of one cell, 25 million cells, and both sides at the largest
    // int, whose product does not fit in 32 bits. Asserting each refusal first makes sure that the
    // case compares with the limit's own message.
    std::string tooLarge;
    ASSERT_FALSE(CheckHostArraySize(70000, 1, tooLarge));
    std::string tooManyCells;
    ASSERT_FALSE(CheckHostArraySize(5000, 5000, tooManyCells));
    std::string tooLargeBoth;
    ASSERT_FALSE(CheckHostArraySize(2147483647, 2147483647, tooLargeBoth));
    // Both sizes are read and checked before a 0 gives the empty text, so 0 rows with -2 columns
    // is still an error. Rows is judged in full before Cols is read, which is why -3 is reported
    // ahead of an unreadable Cols. Sizes drop their fraction, 2.9 to 2, and TRUE counts as 1.
    const std::vector<Case> cases = {
        {"2 by 2 to 3 by 3", {square, Num(3), Num(3)}, R"({1, 2, ""; 3, 4, ""; "", "", ""})"},
        {"to 1 by 1", {square, Num(1), Num(1)}, "{1}"},
        {"to 0 rows", {square, Num(0), Num(3)}, ""},
        {"to 0 columns", {square, Num(2), Num(0)}, ""},
        {"to 1 by 3", {square, Num(1), Num(3)}, R"({1, 2, ""})"},
        {"sizes truncated and from logicals", {square, Num(2.9), Bool(true)}, "{1; 3}"},
        {"a gap ends its row",
         {Range({{CellNum(1), e, CellNum(3)}, {CellNum(4), CellNum(5), CellNum(6)}}), Num(2), Num(3)},
         R"({1, "", ""; 4, 5, 6})"},
        {"a row beginning with a gap ends the range",
         {Range({{CellNum(1), CellNum(2)}, {e, CellNum(3)}, {CellNum(4), CellNum(5)}}), Num(3), Num(2)},
         R"({1, 2; "", ""; "", ""})"},
        {"texts are kept", {Range({{CellText("a"), CellBool(false)}}), Num(1), Num(2)}, R"({"a", 0})"},
        {"Range missing", {Missing(), Num(1), Num(1)}, "Err: Could not convert Range to a property value matrix."},
        {"Rows a text", {square, Text("2"), Num(1)}, "Err: Could not convert Rows to an integer."},
        {"Rows missing", {square, Missing(), Num(1)}, "Err: Could not convert Rows to an integer."},
        {"Rows beyond 32 bits", {square, Num(3e9), Num(1)}, "Err: Could not convert Rows to an integer."},
        {"Cols missing", {square, Num(1), Missing()}, "Err: Could not convert Cols to an integer."},
        {"Cols an empty cell", {square, Num(1), Range({{e}})}, "Err: Could not convert Cols to an integer."},
        {"Rows negative", {square, Num(-1), Num(2)}, "Err: Rows cannot be negative."},
        {"Rows negative before Cols is read", {square, Num(-3), Text("x")}, "Err: Rows cannot be negative."},
        {"Cols negative", {square, Num(2), Num(-1)}, "Err: Cols cannot be negative."},
        {"Cols negative with 0 rows", {square, Num(0), Num(-2)}, "Err: Cols cannot be negative."},
        // Too large for the host: the array maker's message, before anything is built.
        {"70000 rows", {square, Num(70000), Num(1)}, tooLarge.c_str()},
        {"25 million cells", {square, Num(5000), Num(5000)}, tooManyCells.c_str()},
        {"the largest sizes", {square, Num(2147483647), Num(2147483647)}, tooLargeBoth.c_str()},
    };
    RunCases(cases, Resize);
}

// Missing arguments are skipped, yet a reference to an empty cell fails, because it was given and
// holds no value. Each argument must be a single value, so a two-cell range fails as well.
TEST_F(RangeFunctionsTest, MakeVector) {
    const HostValue e = CellNil();
    std::vector<Arg> twenty;
    // Fills every parameter; together with the case that sets only the last, it would show an
    // argument dropped or out of place in the array xlMakeVector builds.
    for (int k = 1; k <= 20; ++k) twenty.push_back(Num(k));
    const std::vector<Case> cases = {
        {"left-out arguments add nothing", {Num(1), Missing(), Text("a"), Bool(true)}, R"({1, "a", 1})"},
        {"every argument left out", {}, ""},
        {"one-cell references", {Range({{CellNum(2.5)}}), Range({{CellText("b")}})}, R"({2.5, "b"})"},
        {"only the last argument",
         {Missing(), Missing(), Missing(), Missing(), Missing(), Missing(), Missing(), Missing(), Missing(),
          Missing(), Missing(), Missing(), Missing(), Missing(), Missing(), Missing(), Missing(), Missing(),
          Missing(), Text("z")},
         R"({"z"})"},
        {"all twenty", twenty, "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}"},
        {"a two-cell range", {Range({{CellNum(1), CellNum(2)}})}, "Problem coverting Val to PropertyValue"},
        {"a reference to an empty cell", {Num(1), Range({{e}})}, "Problem coverting Val to PropertyValue"},
        {"an error value", {Num(1), Missing(), Error()}, "Problem coverting Val to PropertyValue"},
    };
    RunCases(cases, MakeVector);
}

// MakeMatrix stops reading as soon as the last row is finished: an error value after that goes
// unnoticed, while a missing value before it is a failure and not a gap to skip. Values run on
// across arguments, so "a", then 2, 3, TRUE, 5 from a range, then 6 become the rows "a", 2, 3 and
// 1, 5, 6.
TEST_F(RangeFunctionsTest, MakeMatrix) {
    const HostValue e = CellNil();
    // 5 by 5 needs 25 values. The 18 available finish three rows and leave three values in a
    // fourth, so the function runs out of arguments.
    std::vector<Arg> eighteen = {Num(5), Num(5)};
    for (int k = 1; k <= 18; ++k) eighteen.push_back(Num(k));
    // 80000 values fill one row wider than the host takes.
    std::string tooWide;
    ASSERT_FALSE(CheckHostArraySize(1, 80000, tooWide));
    const std::vector<Case> cases = {
        {"one range of four", {Num(2), Num(2), Range({Counting(4)})}, "{1, 2; 3, 4}"},
        {"four single values", {Num(2), Num(2), Num(1), Num(2), Num(3), Num(4)}, "{1, 2; 3, 4}"},
        {"the first six of seven values, later arguments unread",
         {Num(2), Num(3), Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7), Error()}, "{1, 2, 3; 4, 5, 6}"},
        {"stops inside a range", {Num(1), Num(2), Range({Counting(5)}), Error()}, "{1, 2}"},
        {"values flow across arguments and rows",
         {Num(2), Num(3), Text("a"), Range({{CellNum(2), CellNum(3)}, {CellBool(true), CellNum(5)}}), Num(6)},
         R"({"a", 2, 3; 1, 5, 6})"},
        {"a range row ends at its gap",
         {Num(1), Num(3), Range({{CellNum(1), e, CellNum(9)}, {CellNum(2), CellNum(3), CellNum(4)}})},
         "{1, 2, 3}"},
        {"sizes truncated", {Num(1.9), Num(2.2), Num(7), Num(8)}, "{7, 8}"},
        {"a left-out Val before the matrix is full", {Num(2), Num(2), Num(1), Num(2), Num(3)},
         "Problem converting Val to a matrix"},
        {"an error Val", {Num(1), Num(1), Error()}, "Problem converting Val to a matrix"},
        {"18 values do not fill 5 by 5", eighteen, "MakeMatrix: Not enough Vals to fill matrix"},
        {"Rows a text", {Text("2"), Num(2), Num(1)}, "Problem converting Rows to an integer"},
        {"Rows missing", {Missing(), Num(2), Num(1)}, "Problem converting Rows to an integer"},
        {"Rows 0", {Num(0), Num(2), Num(1)}, "Rows <= 0 in MakeMatrix"},
        {"Rows -1 before Columns is read", {Num(-1), Text("x"), Num(1)}, "Rows <= 0 in MakeMatrix"},
        {"Columns missing", {Num(1), Missing(), Num(1)}, "Problem converting Columns to an integer"},
        {"Columns 0", {Num(1), Num(0), Num(1)}, "Columns <= 0 in MakeMatrix"},
        {"Columns -4", {Num(1), Num(-4), Num(1)}, "Columns <= 0 in MakeMatrix"},
        {"too wide for the host", {Num(1), Num(80000), Range({Counting(40000)}), Range({Counting(40000)})},
         tooWide.c_str()},
    };
    RunCases(cases, MakeMatrix);
}

// Unlike MakeMatrix, MakeGrid has no message of its own for a size of 0 or below: it reads Range
// first and then reports too few elements. So 0 by 0 with an unreadable Range gives the Range
// message.
TEST_F(RangeFunctionsTest, MakeGrid) {
    const HostValue e = CellNil();
    std::string tooWide;
    ASSERT_FALSE(CheckHostArraySize(1, 70000, tooWide));
    // Two range rows of 1, 2, 3 poured into width 2 give 1, 2, then 3, 1, then 2, 3. Values left
    // over are ignored, but a gap drops the rest of its row, so 1, empty, 2, 3 supplies one value
    // and cannot fill three cells.
    const std::vector<Case> cases = {
        {"2 by 3 from six", {Num(2), Num(3), Range({Counting(6)})}, "{1, 2, 3; 4, 5, 6}"},
        {"rows of the range in order", {Num(3), Num(2), Range({Counting(3), Counting(3)})}, "{1, 2; 3, 1; 2, 3}"},
        {"the remaining values ignored", {Num(1), Num(2), Range({Counting(3)})}, "{1, 2}"},
        {"a single value", {Num(1), Num(1), Text("q")}, R"({"q"})"},
        {"five values for six cells", {Num(2), Num(3), Range({Counting(5)})},
         "MakeGrid: Not enough elements in Range to fill grid"},
        {"a gap loses the rest of its row", {Num(1), Num(3), Range({{CellNum(1), e, CellNum(2), CellNum(3)}})},
         "MakeGrid: Not enough elements in Range to fill grid"},
        {"Columns 0", {Num(2), Num(0), Range({Counting(6)})}, "MakeGrid: Not enough elements in Range to fill grid"},
        {"Rows 0", {Num(0), Num(3), Range({Counting(6)})}, "MakeGrid: Not enough elements in Range to fill grid"},
        {"Rows -2", {Num(-2), Num(1), Range({Counting(6)})}, "MakeGrid: Not enough elements in Range to fill grid"},
        {"Rows a text", {Text("a"), Num(1), Range({Counting(6)})}, "Problem converting Rows to an integer"},
        {"Columns missing", {Num(1), Missing(), Range({Counting(6)})}, "Problem converting Columns to an integer"},
        {"Range missing", {Num(1), Num(1), Missing()}, "Problem reading Range"},
        {"Range read before the size is judged", {Num(0), Num(0), Error()}, "Problem reading Range"},
        {"too wide for the host", {Num(1), Num(70000), Range({Counting(35000), Counting(35000)})}, tooWide.c_str()},
    };
    RunCases(cases, MakeGrid);
}

// Append stacks the rows of its ranges and fills the shorter ones with empty texts up to the
// widest, 7, 8 becoming 7, 8, "". Range1 and Range2 are required; Range3 and Range4 may be missing
// independently of each other.
TEST_F(RangeFunctionsTest, Append) {
    const HostValue e = CellNil();
    const Arg wide = Range({Counting(3), {CellText("a"), CellText("b"), CellText("c")}});
    const Arg narrow = Range({{CellNum(7), CellNum(8)}});
    // Passed twice, these rows join to 80000, so the refusal concerns the stacked result and comes
    // after both ranges have been read.
    std::vector<std::vector<HostValue>> tall(40000, std::vector<HostValue>{CellNum(1)});
    std::string tooTall;
    ASSERT_FALSE(CheckHostArraySize(80000, 1, tooTall));
    const std::vector<Case> cases = {
        {"2 by 3 and 1 by 2", {wide, narrow}, R"({1, 2, 3; "a", "b", "c"; 7, 8, ""})"},
        {"all four", {narrow, Num(1), Text("x"), narrow}, R"({7, 8; 1, ""; "x", ""; 7, 8})"},
        {"Range4 without Range3", {narrow, Num(1), Missing(), Text("y")}, R"({7, 8; 1, ""; "y", ""})"},
        {"a gap ends its row", {Range({{CellNum(1), e, CellNum(2)}}), narrow}, R"({1, ""; 7, 8})"},
        {"Range1 missing", {Missing(), narrow}, "Append: Problem reading Range1"},
        {"Range1 before Range2", {Error(), Error()}, "Append: Problem reading Range1"},
        {"Range2 left out", {narrow}, "Append: Problem reading Range2"},
        {"Range2 an empty cell", {narrow, Range({{e}})}, "Append: Problem reading Range2"},
        {"Range3 an error value", {narrow, narrow, Error()}, "Append: Problem reading Range3"},
        {"Range4 an error value", {narrow, narrow, Missing(), Error()}, "Append: Problem reading Range4"},
        {"taller than the host takes", {Range(tall), Range(tall)}, tooTall.c_str()},
    };
    RunCases(cases, Append);
}

// QVTranspose reads by rows but, unlike the other range readers here, keeps empty cells as empty
// texts, and then lays each row out as a column. An error value still cuts: it ends its row, so
// the 3 after it is lost and the column is padded, and at the start of a row it ends the range,
// leaving only 1, 2.
TEST_F(RangeFunctionsTest, QVTranspose) {
    const HostValue e = CellNil();
    // A range of empty cells alone is therefore readable and gives two empty texts, where Append
    // reports an empty cell as a problem.
    const std::vector<Case> cases = {
        {"2 by 3 with an empty middle cell",
         {Range({{CellNum(1), e, CellNum(3)}, {CellNum(4), CellNum(5), CellNum(6)}})},
         R"({1, 4; "", 5; 3, 6})"},
        {"a single number", {Num(7)}, "{7}"},
        {"a row", {Range({{CellText("a"), CellBool(true), CellNum(2)}})}, R"({"a"; 1; 2})"},
        {"an error value ends its row",
         {Range({{CellNum(1), CellErr(kHostErrNA), CellNum(3)}, {CellNum(4), CellNum(5), CellNum(6)}})},
         R"({1, 4; "", 5; "", 6})"},
        {"a row beginning with an error value ends the range",
         {Range({{CellNum(1), CellNum(2)}, {CellErr(kHostErrNA), CellNum(3)}, {CellNum(4), CellNum(5)}})}, "{1; 2}"},
        {"empty cells only", {Range({{e, e}})}, R"({""; ""})"},
        {"Range missing", {Missing()}, "QVTranspose: Problem reading Range"},
        {"Range an error value", {Error()}, "QVTranspose: Problem reading Range"},
    };
    RunCases(cases, Transpose);
}

}  // namespace
