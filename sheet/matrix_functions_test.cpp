/*
 * Calls the three exported worksheet functions on a fake host and compares the text of each
 * answer, a value or an error message, with a literal. Most tests are tables of Case rows that
 * RunCases feeds to one of three thin wrappers, while the last one loops over points and methods
 * and parses the text back into a number. The fake host is one shared instance, so the fixture
 * resets it before each test. Its count of outstanding copies has to be back at 0 after every
 * table row and again at the end of the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"

extern "C" {
// These prototypes repeat the definitions by hand. With C linkage a symbol carries no parameter
// types, so a changed parameter list would still link and only misbehave at run time; change both
// places together.
HostValue* xlFillMatrix(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlInterpMatrixValue(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
// The order here is y, x, matrix, whereas xlInterpMatrixValue takes x before y.
HostValue* xlMatrixInterp(HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

using namespace fake_host::args;

// One worksheet row of numbers.
Arg Row(std::vector<double> xs) {
    // The numbers are captured by copy because the parameter is gone by the time the lambda runs.
    // The range is built anew on each call, so one Arg can serve many cases.
    return [xs] {
        std::vector<HostValue> row;
        for (double x : xs) row.push_back(CellNum(x));
        // The inner braces make row the single row of the range, so n numbers give a 1 by n block;
        // grids written as columns spell out one brace pair per cell instead.
        return FakeHost::Instance().Range({row});
    };
}

// The template argument equals the parameter count of the exported function. A case may list fewer
// arguments: those that stop before InterpMethod expect the same answer as method 1.
std::string Fill(const std::vector<Arg>& args) { return ShowCall<4>(xlFillMatrix, args); }
std::string InterpValue(const std::vector<Arg>& args) { return ShowCall<6>(xlInterpMatrixValue, args); }
std::string MatrixInterp(const std::vector<Arg>& args) { return ShowCall<3>(xlMatrixInterp, args); }

// One table row: args stand in the parameter order of the function under test, and what names the
// row in failure output.
struct Case {
    const char* what;
    std::vector<Arg> args;
    // A matrix answer is written in braces with commas between cells and semicolons between rows,
    // a single number stands bare, and a refused call shows its message. The comparison is on
    // exact text, so rounding or wording changes show up here.
    const char* expected;
};

class MatrixFunctionsTest : public ::testing::Test {
protected:
    // The instance outlives each test, so without the reset a count left by one test would be
    // reported against the next.
    void SetUp() override { FakeHost::Instance().Reset(); }
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept"; }

    // Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    static void RunCases(const std::vector<Case>& cases, std::string (*call)(const std::vector<Arg>&)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(call(c.args), c.expected);
            // Checked per row so that a kept copy is reported under the row that caused it; the
            // check in TearDown alone would name just the test.
            EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
        }
    }
};

TEST_F(MatrixFunctionsTest, FillMatrix) {
    const HostValue e = CellNil();
    const Arg x3 = Row({0, 1, 2});
    // A plain number serves as a grid of one point, which matches the one-row matrices below.
    const Arg y1 = Num(0);
    // x (0, 1, 2), y (0, 10):   1 _ _
    //                           _ _ 7
    // Method 1, rows first: row 0 copies 1 rightwards, row 1 copies 7
    //   leftwards; the column pass finds nothing left.
    // Method 2, columns first: column 0 gives (1, 1), column 2 (7, 7),
    //   column 1 stays empty; then each row (1, _, 7) gives 1/2*7 + 1/2*1 = 4.
    // Method 3: the cell means of both, (1+1)/2 = 1, (1+4)/2 = 2.5,
    //   (1+7)/2 = 4 in row 0 and (7+1)/2 = 4, (7+4)/2 = 5.5, (7+7)/2 = 7 in row 1.
    const Arg corners = Range({{CellNum(1), e, e}, {e, e, CellNum(7)}});
    // Only the number of y points matters with corners: its columns are filled by copying or not
    // at all, so the distance between 0 and 10 is never divided by.
    const Arg y2 = Range({{CellNum(0)}, {CellNum(10)}});
    // x (0, 1), y (0, 1, 4), column 0 (2, _, 12), column 1 empty. Method 2:
    //   column 0 at y 1: (4-1)/(4-0)*2 + (1-0)/(4-0)*12 = 1.5 + 3 = 4.5; then
    //   every row copies its one value into column 1.
    const Arg uneven = Range({{CellNum(2), e}, {e, e}, {CellNum(12), e}});
    // The uneven spacing shows that weights come from grid distances and not from cell positions:
    // counting cells would put 7, halfway between 2 and 12, where 4.5 is expected. Method 1
    // reaches the same matrix by another route, copying 2 and 12 across their rows, skipping the
    // empty middle row, then interpolating both columns.
    const Arg yUneven = Range({{CellNum(0)}, {CellNum(1)}, {CellNum(4)}});
    // Uneven x (0, 1, 4) with 0 and 8 gives 1/4*8 + 3/4*0 = 2. Equal x at neighbouring known cells
    // passes because the span is computed just for a missing cell between them. Several rows fix
    // the order of the checks: the row without values also asks for method 4, yet gets the message
    // about values, since those are counted before the method is chosen. With equal y and method 3
    // the row pass leaves the empty row alone, so the column pass is the one that fails.
    const std::vector<Case> cases = {
        {"a gap between two values", {x3, y1, Range({{CellNum(1), e, CellNum(3)}}), Num(1)}, "{1, 2, 3}"},
        {"InterpMethod left out is 1", {x3, y1, Range({{CellNum(1), e, CellNum(3)}})}, "{1, 2, 3}"},
        {"one value copied both ways", {x3, y1, Range({{e, CellNum(5), e}})}, "{5, 5, 5}"},
        {"a text cell is missing", {x3, y1, Range({{CellNum(1), CellText("t"), CellNum(3)}})}, "{1, 2, 3}"},
        {"a logical is a known value", {x3, y1, Range({{CellBool(true), e, CellNum(3)}})}, "{1, 2, 3}"},
        {"linear in uneven x", {Row({0, 1, 4}), y1, Range({{CellNum(0), e, CellNum(8)}})}, "{0, 2, 8}"},
        {"equal x of neighbouring known cells", {Row({1, 1, 2}), y1, Range({{CellNum(4), CellNum(6), e}})},
         "{4, 6, 6}"},
        {"method 1", {x3, y2, corners, Num(1)}, "{1, 1, 1; 7, 7, 7}"},
        {"method 2", {x3, y2, corners, Num(2)}, "{1, 4, 7; 1, 4, 7}"},
        {"method 2.9 is 2", {x3, y2, corners, Num(2.9)}, "{1, 4, 7; 1, 4, 7}"},
        {"method 3", {x3, y2, corners, Num(3)}, "{1, 2.5, 4; 4, 5.5, 7}"},
        {"method 2 in uneven y", {Row({0, 1}), yUneven, uneven, Num(2)}, "{2, 2; 4.5, 4.5; 12, 12}"},
        {"method 1 in uneven y", {Row({0, 1}), yUneven, uneven, Num(1)}, "{2, 2; 4.5, 4.5; 12, 12}"},
        {"a full matrix comes back as it is",
         {Row({0, 1}), y2, Range({{CellNum(1), CellNum(2)}, {CellNum(3), CellNum(4)}}), Num(3)},
         "{1, 2; 3, 4}"},
        {"equal x around a gap", {Row({1, 2, 1}), y1, Range({{CellNum(4), e, CellNum(6)}}), Num(1)},
         "Zero denominator in FillMatrixByRow"},
        {"equal y around a gap", {Num(0), Range({{CellNum(1)}, {CellNum(2)}, {CellNum(1)}}),
                                  Range({{CellNum(4)}, {e}, {CellNum(6)}}), Num(2)},
         "Zero denominator in FillMatrixByCol"},
        {"equal y around a gap, method 3", {Num(0), Range({{CellNum(1)}, {CellNum(2)}, {CellNum(1)}}),
                                            Range({{CellNum(4)}, {e}, {CellNum(6)}}), Num(3)},
         "Zero denominator in FillMatrixByCol"},
        {"method 4", {x3, y1, Range({{CellNum(1), e, CellNum(3)}}), Num(4)},
         "FillMatrix: Unsupported interpolaton method"},
        {"method 0", {x3, y1, Range({{CellNum(1), e, CellNum(3)}}), Num(0)},
         "FillMatrix: Unsupported interpolaton method"},
        {"no values", {x3, y1, Range({{e, e, e}}), Num(4)}, "FillMatrix: no values to iterpolate from"},
        {"texts only", {x3, y1, Range({{CellText("a"), e, CellText("b")}})},
         "FillMatrix: no values to iterpolate from"},
        {"an error value cuts a row",
         {x3, y2, Range({{CellNum(1), e, CellNum(3)}, {CellNum(1), CellErr(kHostErrNA), e}})},
         "Matrix badly formed"},
        {"XRange too long", {Row({0, 1, 2, 3}), y1, Range({{CellNum(1), e, CellNum(3)}})},
         "size(XRange) != Cols(Matrix)"},
        {"YRange too long", {x3, y2, Range({{CellNum(1), e, CellNum(3)}})}, "size(YRange) != Rows(Matrix)"},
        {"XRange missing", {Missing(), y1, Range({{CellNum(1)}})}, "Problem reading XRange"},
        {"XRange a block", {Range({{CellNum(0), CellNum(1)}, {CellNum(2), CellNum(3)}}), y1, Range({{CellNum(1)}})},
         "Problem reading XRange"},
        {"YRange an error value", {Num(0), Error(), Range({{CellNum(1)}})}, "Problem reading YRange"},
        {"Matrix missing", {Num(0), Num(0), Missing()}, "Problem reading Matrix"},
        {"Matrix an error value", {Num(0), Num(0), Error()}, "Problem reading Matrix"},
        {"InterpMethod a text", {Num(0), Num(0), Num(1), Text("1")}, "Problem reading InterpMethod"},
        {"InterpMethod beyond 32 bits", {Num(0), Num(0), Num(1), Num(1e12)}, "Problem reading InterpMethod"},
    };
    RunCases(cases, Fill);
}

// Unlike the fill, this function reads its matrix with empty cells disallowed, so a gap is an
// error here. The order of a grid is checked before its size is compared with the matrix, so the
// size cases need grids that are in order.
TEST_F(MatrixFunctionsTest, InterpMatrixValue) {
    const HostValue e = CellNil();
    // x (0, 1, 2), y (0, 10), rows (1, 2, 3) and (4, 5, 6): the plane
    // z = 1 + x + 0.3 y, so every method is exact inside the grid.
    const Arg xs = Row({0, 1, 2});
    const Arg ys = Range({{CellNum(0)}, {CellNum(10)}});
    const Arg plane = Range({{CellNum(1), CellNum(2), CellNum(3)}, {CellNum(4), CellNum(5), CellNum(6)}});
    // The same plane over descending grids.
    const Arg xsDown = Row({2, 1, 0});
    const Arg ysDown = Range({{CellNum(10)}, {CellNum(0)}});
    // Both directions are reversed together with the grids, so each value keeps its point: the
    // top-left 6 belongs to x 2 and y 10, as 1 + 2 + 3.
    const Arg planeDown = Range({{CellNum(6), CellNum(5), CellNum(4)}, {CellNum(3), CellNum(2), CellNum(1)}});
    // Outside the grid method 5 continues the plane: at (3, 20) it gives 1 + 3 + 6 = 10. The text
    // label turns x into (0, 0, 1), which is refused as a repeat and not as a reading problem.
    // Repeated x is refused for method 1 as well, because the grid check runs whatever the method.
    const std::vector<Case> cases = {
        // Method 1 at y = 0 takes row 0: 1 + 0.5 = 1.5.
        {"method 1", {xs, ys, plane, Num(0.5), Num(0), Num(1)}, "1.5"},
        {"method left out is 1", {xs, ys, plane, Num(0.5), Num(0)}, "1.5"},
        // Method 2 at x = 0.5 takes column 0 (1, 4): at y = 5, 2.5.
        {"method 2", {xs, ys, plane, Num(0.5), Num(5), Num(2)}, "2.5"},
        // Method 3: (row 0 at x 0.5, 1.5, + column 0 at y 5, 2.5) / 2.
        {"method 3", {xs, ys, plane, Num(0.5), Num(5), Num(3)}, "2"},
        // Bilinear on the plane: 1 + 0.5 + 1.5 = 3.
        {"method 5", {xs, ys, plane, Num(0.5), Num(5), Num(5)}, "3"},
        {"method 5 at a node", {xs, ys, plane, Num(2), Num(10), Num(5)}, "6"},
        {"method 5 extends the plane", {xs, ys, plane, Num(3), Num(20), Num(5)}, "10"},
        {"method 2.7 is 2", {xs, ys, plane, Num(0.5), Num(5), Num(2.7)}, "2.5"},
        // At the last y point method 1 takes the last row: 4 + 0.5.
        {"method 1 at the last row", {xs, ys, plane, Num(0.5), Num(10), Num(1)}, "4.5"},
        {"method 2 at the last column", {xs, ys, plane, Num(2), Num(5), Num(2)}, "4.5"},
        {"descending grids, method 5", {xsDown, ysDown, planeDown, Num(0.5), Num(5), Num(5)}, "3"},
        {"one point each way", {Num(3), Num(4), Num(9), Num(0), Num(0)}, "9"},
        {"labels swapped", {Row({0, 10}), Row({0, 1, 2}), plane, Num(0.5), Num(5)},
         "InterpMatrixValue: Size(XRange) != Cols(Matrix)"},
        {"YRange too short", {xs, Num(0), plane, Num(0.5), Num(5)},
         "InterpMatrixValue: Size(YRange) != Rows(Matrix)"},
        {"an empty cell cuts a row",
         {xs, ys, Range({{CellNum(1), CellNum(2), CellNum(3)}, {CellNum(4), e, CellNum(6)}}), Num(0.5), Num(5)},
         "InterpMatrixValue: matrix badly formed"},
        {"method 4", {xs, ys, plane, Num(0.5), Num(5), Num(4)}, "Unsupported InterpMethod"},
        {"repeated x", {Row({0, 1, 1}), ys, plane, Num(0.5), Num(5), Num(5)},
         "Err: XRange must be strictly ascending or strictly descending."},
        {"repeated x, method 1", {Row({0, 1, 1}), ys, plane, Num(1), Num(5), Num(1)},
         "Err: XRange must be strictly ascending or strictly descending."},
        {"unordered x", {Row({0, 2, 1}), ys, plane, Num(0.5), Num(5), Num(5)},
         "Err: XRange must be strictly ascending or strictly descending."},
        {"repeated y", {xs, Range({{CellNum(3)}, {CellNum(3)}}), plane, Num(0.5), Num(3), Num(5)},
         "Err: YRange must be strictly ascending or strictly descending."},
        {"a text label counts as 0", {Range({{CellText("a"), CellNum(0), CellNum(1)}}), ys, plane, Num(0.5), Num(5)},
         "Err: XRange must be strictly ascending or strictly descending."},
        {"XRange missing", {Missing(), ys, plane, Num(0.5), Num(5)}, "Problem reading XRange"},
        {"YRange missing", {xs, Missing(), plane, Num(0.5), Num(5)}, "Problem reading YRange"},
        {"Matrix with an empty top-left cell", {xs, ys, Range({{e, CellNum(2)}}), Num(0.5), Num(5)},
         "Problem reading Matrix"},
        {"XValue a text", {xs, ys, plane, Text("0.5"), Num(5)}, "Problem reading XValue"},
        {"YValue missing", {xs, ys, plane, Num(0.5), Missing()}, "Problem reading YValue"},
        {"InterpMethod an error value", {xs, ys, plane, Num(0.5), Num(5), Error()}, "Problem reading InterpMethod"},
    };
    RunCases(cases, InterpValue);
}

// There is no method argument: the function passes 5 to Interp2D itself, and both grids come out
// of the matrix, so their errors speak of its first row and column.
TEST_F(MatrixFunctionsTest, MatrixInterp) {
    const HostValue e = CellNil();
    // The corner is not used; x grid (0, 10), y grid (0, 1), values 1 2 / 3 4.
    const Arg example = Range({{e, CellNum(0), CellNum(10)}, {CellNum(0), CellNum(1), CellNum(2)},
                               {CellNum(1), CellNum(3), CellNum(4)}});
    // In the descending case the value columns are swapped along with the x points, so the answer
    // stays 2.5. Empty cells read as 0, which is harmless among the values but makes the x grid
    // (0, 0), a repeat. The unordered y case needs three points, since two different ones are
    // always in order. When both numbers are bad, YValue is reported because it is read first.
    const std::vector<Case> cases = {
        // Bilinear at the centre of the one cell: (1 + 2 + 3 + 4) / 4.
        {"the example", {Num(0.5), Num(5), example}, "2.5"},
        // YValue comes first: y 0 and x 10 is the top-right value.
        {"YValue before XValue", {Num(0), Num(10), example}, "2"},
        // Beyond the grid the plane goes on: x 20 at y 0 gives 1 + 2 * (2 - 1).
        {"extended linearly", {Num(0), Num(20), example}, "3"},
        {"the corner is not used",
         {Num(0.5), Num(5), Range({{CellText("x\\y"), CellNum(0), CellNum(10)}, {CellNum(0), CellNum(1), CellNum(2)},
                                   {CellNum(1), CellNum(3), CellNum(4)}})},
         "2.5"},
        {"a descending first row",
         {Num(0.5), Num(5), Range({{e, CellNum(10), CellNum(0)}, {CellNum(0), CellNum(2), CellNum(1)},
                                   {CellNum(1), CellNum(4), CellNum(3)}})},
         "2.5"},
        // Empty value cells count as 0: the top-right value is 0 here.
        {"an empty value cell is 0",
         {Num(0), Num(10), Range({{e, CellNum(0), CellNum(10)}, {CellNum(0), CellNum(1), e},
                                  {CellNum(1), CellNum(3), CellNum(4)}})},
         "0"},
        {"a 1 by 5 range", {Num(0), Num(0), Row({1, 2, 3, 4, 5})}, "Matrix must be at least 2x2"},
        {"a 2 by 1 range", {Num(0), Num(0), Range({{CellNum(1)}, {CellNum(2)}})}, "Matrix must be at least 2x2"},
        {"a single number", {Num(0), Num(0), Num(1)}, "Matrix must be at least 2x2"},
        {"an error value cuts a row",
         {Num(0), Num(0), Range({{e, CellNum(0), CellNum(10)}, {CellNum(0), CellErr(kHostErrNA), CellNum(2)}})},
         "Matrix badly formed"},
        {"repeated x",
         {Num(0.5), Num(5), Range({{e, CellNum(10), CellNum(10)}, {CellNum(0), CellNum(1), CellNum(2)},
                                   {CellNum(1), CellNum(3), CellNum(4)}})},
         "Err: The first row of Matrix must be strictly ascending or strictly descending."},
        {"repeated y",
         {Num(0.5), Num(5), Range({{e, CellNum(0), CellNum(10)}, {CellNum(1), CellNum(1), CellNum(2)},
                                   {CellNum(1), CellNum(3), CellNum(4)}})},
         "Err: The first column of Matrix must be strictly ascending or strictly descending."},
        {"an empty grid cell is 0 and repeats",
         {Num(0.5), Num(5), Range({{e, CellNum(0), e}, {CellNum(0), CellNum(1), CellNum(2)},
                                   {CellNum(1), CellNum(3), CellNum(4)}})},
         "Err: The first row of Matrix must be strictly ascending or strictly descending."},
        {"unordered y",
         {Num(0.5), Num(5), Range({{e, CellNum(0), CellNum(10)}, {CellNum(0), CellNum(1), CellNum(2)},
                                   {CellNum(2), CellNum(3), CellNum(4)}, {CellNum(1), CellNum(5), CellNum(6)}})},
         "Err: The first column of Matrix must be strictly ascending or strictly descending."},
        {"YValue and XValue both bad", {Text("y"), Text("x"), example}, "Problem reading YValue"},
        {"XValue missing", {Num(0), Missing(), example}, "Problem reading XValue"},
        {"Matrix missing", {Num(0), Num(0), Missing()}, "Problem reading Matrix"},
    };
    RunCases(cases, MatrixInterp);
}

// With well-ordered grids every method answers a finite number everywhere,
// inside and outside the grid.
TEST_F(MatrixFunctionsTest, InterpolationIsFiniteOnOrderedGrids) {
    const Arg xs = Row({0, 1, 2});
    const Arg ys = Range({{CellNum(0)}, {CellNum(10)}});
    const Arg plane = Range({{CellNum(1), CellNum(2), CellNum(3)}, {CellNum(4), CellNum(5), CellNum(6)}});
    // Method 4 is left out because it is refused as unsupported and would answer with a message.
    for (int method : {1, 2, 3, 5}) {
        // The points cover both sides beyond the grid, its two ends, an inner node and a place
        // between nodes; the y values do the same except for an inner node, which a grid of two
        // points lacks.
        for (double x : {-1.0, 0.0, 0.5, 1.0, 2.0, 3.0}) {
            for (double y : {-5.0, 0.0, 5.0, 10.0, 15.0}) {
                SCOPED_TRACE("method " + std::to_string(method) + " at (" + std::to_string(x) + ", " +
                             std::to_string(y) + ")");
                const std::string text = InterpValue({xs, ys, plane, Num(x), Num(y), Num(method)});
                double value = 0.0;
                // A message does not parse as a number and would leave value at 0.0, which the
                // finite check below would accept, so the test has to stop here.
                ASSERT_EQ(std::sscanf(text.c_str(), "%lf", &value), 1) << text;
                // Still needed after a successful parse, because sscanf also reads the texts nan
                // and inf as numbers.
                EXPECT_TRUE(std::isfinite(value)) << text;
            }
        }
    }
}

}  // namespace
