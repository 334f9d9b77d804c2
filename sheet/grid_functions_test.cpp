/*
 * Calls xlGridToObject against a fake host and checks both the text it answers and the object it
 * leaves in the pool. Grid makes the call and reads the answer; Stored then fetches the object for
 * comparison. One test covers the messages of failing calls, one a grid of several blocks, and one
 * the effect of error values. The fixture resets the fake host before each test and checks for
 * kept copies after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"
#include "store/store_testing.h"

extern "C" {
// C linkage leaves the parameter types out of the symbol, so a changed signature in
// grid_functions.cpp must be repeated here by hand; the linker would not notice a mismatch.
HostValue* xlGridToObject(HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;
using store_testing::Doubles;
using store_testing::Stored;

// The arguments are taken by value so that their addresses stay good for the whole call.
std::string Grid(HostValue handle, HostValue type, HostValue grid) {
    return TakeText(xlGridToObject(&handle, &type, &grid));
}

class GridFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    // Runs after failing calls too, so a conversion that gives up early must still hand its
    // coerced copy back to the host.
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept"; }
    static HostValue Block(const std::vector<std::vector<HostValue>>& rows) { return FakeHost::Instance().Range(rows); }
};

TEST_F(GridFunctionsTest, Messages) {
    // The pool outlives a test, as SetUp resets only the host; a type name of its own keeps this
    // test's objects apart from the others.
    const std::string type = "GRID_SHEET_MESSAGES";
    const HostValue nil = CellNil();
    struct Case { const char* what; std::function<HostValue()> handle, type, grid; const char* message; };
    const auto name = [] { return CellText("G"); };
    const auto kind = [type] { return CellText(type); };
    const auto good = [] { return Block({{CellText("P"), CellNum(1)}}); };
    // Arguments are read in the order Handle, ObjectType, Grid and the first failure answers, so a
    // case with two bad arguments expects the message of the earlier one.
    const Case cases[] = {
        {"Handle a number", [] { return CellNum(1); }, kind, good, "Err: Could not convert Handle to a string."},
        {"Handle missing", [] { return CellMissing(); }, kind, good, "Err: Could not convert Handle to a string."},
        {"Handle before ObjectType", [] { return CellNum(1); }, [] { return CellNum(1); }, good,
         "Err: Could not convert Handle to a string."},
        {"ObjectType an empty cell", name, [] { return Block({{CellNil()}}); }, good,
         "Err: Could not convert ObjectType to a string"},
        {"ObjectType before Grid", name, [] { return CellBool(true); }, [] { return CellMissing(); },
         "Err: Could not convert ObjectType to a string"},
        {"Grid missing", name, kind, [] { return CellMissing(); },
         "Err: Could not convert Grid to a property value matrix."},
        {"Grid an error value", name, kind, [] { return CellErr(kHostErrValue); },
         "Err: Could not convert Grid to a property value matrix."},
        {"Grid with an error value top left", name, kind,
         [] { return Block({{CellErr(kHostErrNA), CellNum(1)}, {CellText("P"), CellNum(1)}}); },
         "Err: Could not convert Grid to a property value matrix."},
        {"Grid of empty cells", name, kind, [nil] { return Block({{nil, nil}, {nil, nil}}); },
         "Err: Grid does not have a valid body"},
        {"Grid a single text", name, kind, [] { return CellText("P"); }, "Err: Grid does not have a valid body"},
        {"Grid a body row without a value", name, kind,
         [] { return Block({{CellText("P"), CellNum(1)}, {CellText("Q"), CellText("")}}); },
         "Err: Grid does not have a valid body"},
    };
    // An object already stored under the handle makes side effects visible: a failed call that
    // stored anything would show in the counter or in the object.
    ObjectPool::Instance().Add("G", type, Object{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Grid(c.handle(), c.type(), c.grid()), c.message);
        EXPECT_EQ(ObjectPool::Instance().GetCounter("G", type), 0);
        EXPECT_EQ(Stored("G", type), Object{});
    }
}

TEST_F(GridFunctionsTest, BuildsTheObjectFromARange) {
    const std::string type = "GRID_SHEET_BUILD";
    const HostValue e = CellNil();
    // Blocks are separated by empty rows; the last block is cut at its
    // empty-text row (a row of empty texts is empty).
    const HostValue grid = Block({
        {e, e, e, e},
        {e, CellText("BuildMethod"), CellText("SPRAGUE"), e},
        {e, CellText("Open"), CellBool(true), CellNum(85)},
        {e, e, e, e},
        {e, e, CellText("Counts"), e},
        {CellText("Age"), CellText("Pop"), e, e},
        {CellNum(0), CellNum(100), e, CellText("note")},
        {CellNum(5), CellNum(90), e, e},
        {CellNum(10), e, e, e},
        {CellText(""), CellText(""), CellText(""), CellText("")},
        {CellText("Extra"), e, e, e},
        {CellText("X"), e, e, e},
        {CellText("3"), e, e, e},
    });
    // The answer is the handle with its counter: the 5 typed after the colon is dropped and a
    // first store gives 0. The lower-case type name finds the same objects as the upper-case one.
    EXPECT_EQ(Grid(CellText("Pop1:5"), CellText("grid_sheet_build"), grid), "Pop1:0");
    const Object& o = Stored("Pop1", type);
    EXPECT_EQ(o.m_Name, "Pop1");
    EXPECT_EQ(o.m_Type, type);
    EXPECT_EQ(o.m_Body.Keys(), (std::vector<std::string>{"BuildMethod", "Open"}));
    // TRUE arrives as the integer 1 and 85 as a double, because HostValueToPropertyValue tries the
    // boolean read before the number read.
    EXPECT_EQ(*o.m_Body.Find("Open"), (PropertyVector{PropertyValue(1), PropertyValue(85.0)}));
    EXPECT_EQ(o.m_Subtables.Keys(), (std::vector<std::string>{"Counts", "Extra"}));
    const PropertyTable& counts = *o.m_Subtables.Find("Counts");
    EXPECT_EQ(*counts.Find("Age"), Doubles({0, 5, 10}));
    // The empty cell beside 10 adds no value, so Pop is one shorter than Age.
    EXPECT_EQ(*counts.Find("Pop"), Doubles({100, 90}));
    // A text cell is kept as text, not parsed.
    EXPECT_EQ(*o.m_Subtables.Find("Extra")->Find("X"), (PropertyVector{PropertyValue("3")}));
}

TEST_F(GridFunctionsTest, ErrorValuesCutRowsAndTheGrid) {
    const std::string type = "GRID_SHEET_ERRORS";
    const HostValue e = CellNil();
    const HostValue na = CellErr(kHostErrNA);
    // The value row 0 | .02 | #N/A is cut before the Lx column: Lx holds the
    // one value above it. The row whose first cell is an error ends the grid,
    // so the table Late below it is never seen.
    const HostValue grid = Block({
        {CellText("P"), CellNum(1), e},
        {e, e, e},
        {CellText("Rates"), e, e},
        {CellText("Age"), CellText("Rate"), CellText("Lx")},
        {CellNum(0), CellNum(.01), CellNum(100)},
        {CellNum(1), CellNum(.02), na},
        {e, e, e},
        {na, e, e},
        {CellText("Late"), e, e},
        {CellText("Y"), e, e},
        {CellNum(1), e, e},
    });
    EXPECT_EQ(Grid(CellText("Err1"), CellText(type), grid), "Err1:0");
    const Object& o = Stored("Err1", type);
    // ASSERT rather than EXPECT, since the next line dereferences what Find returns for Rates.
    ASSERT_EQ(o.m_Subtables.Keys(), (std::vector<std::string>{"Rates"}));
    const PropertyTable& rates = *o.m_Subtables.Find("Rates");
    EXPECT_EQ(*rates.Find("Age"), Doubles({0, 1}));
    EXPECT_EQ(*rates.Find("Rate"), Doubles({.01, .02}));
    EXPECT_EQ(*rates.Find("Lx"), Doubles({100}));
}

}  // namespace
