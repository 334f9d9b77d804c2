/*
 * Feeds small hand-made grids to GridToObject and to the two block parsers and compares the tables
 * that come out. The GridToObject tests read the stored object back from the object pool. That
 * pool is one instance shared by the whole program, so each of these tests uses a type name of its
 * own to keep clear of the others. The last two tests call the parsers directly to check what
 * GridToObject hides: how the row position moves and what becomes of the outputs.
 */
#include "store/grid.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "store/store_testing.h"

namespace {

using store_testing::Doubles;
using store_testing::Stored;

// Grid cells: E empty, S a text, N a number, B a logical (as the worksheet
// reader makes them: TRUE is Int 1).
const PropertyValue E{};
// S("") makes a text without characters, which counts as an empty cell just as E does.
PropertyValue S(const char* text) { return PropertyValue(text); }
PropertyValue N(double x) { return PropertyValue(x); }
PropertyValue B(bool b) { return PropertyValue(b ? 1 : 0); }

// A body of two properties and two subtables; every row has the width of the
// range (6) as the worksheet reader gives it.
PropertyMatrix ExampleGrid() {
    // By row index: body in 1 and 2, DeathRates in 4 to 8, Options in 11 to 13, empty rows between
    // them, 14 rows in all. Each block has its own indentation, and a subtable name need not stand
    // above its columns: DeathRates is in column 4, its column names start in column 0. The tests
    // below rely on these positions.
    return {
        {E, E, E, E, E, E},
        {E, E, S("BuildMethod"), S("TOPALS"), E, E},
        {E, E, S("Ages"), N(0), N(1), N(5)},
        {E, E, E, E, E, E},
        {E, E, E, E, S("DeathRates"), E},
        {S("Age"), S("Rate"), E, E, E, E},
        {N(0), N(.02), E, E, E, S("ignored")},
        {N(1), N(.002), E, E, E, E},
        {N(5), E, E, E, E, E},
        {E, E, E, E, E, E},
        {E, E, E, E, E, E},
        {E, S("Options"), E, E, E, E},
        {E, E, S("Sort"), S("Flag"), E, E},
        {E, N(9), B(true), B(false), E, E},
    };
}

TEST(GridCells, EmptyMeansEmptyOrTheEmptyText) {
    struct Case { const char* what; PropertyValue value; bool empty; };
    // Zero and FALSE are here because a test for a false value instead of an empty one would lose
    // them as data.
    const Case cases[] = {
        {"Empty", E, true},       {"empty text", S(""), true}, {"blank text", S(" "), false},
        {"zero", N(0), false},    {"FALSE", B(false), false},  {"text", S("x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsEmptyCell(c.value), c.empty);
    }
    // A row without cells has nothing that is not empty, so it separates blocks like any other
    // empty row.
    EXPECT_TRUE(IsEmptyRow({}));
    EXPECT_TRUE(IsEmptyRow({E, S(""), E}));
    EXPECT_FALSE(IsEmptyRow({E, S(""), N(0)}));
}

TEST(GridToObject, ReadsTheBodyAndEverySubtable) {
    const std::string type = "GRID_EXAMPLE";
    std::string handle, error;
    // BaseName cuts the counter off "G:3" and ToUpper raises the type, so the object is found
    // under "G" and "GRID_EXAMPLE".
    ASSERT_TRUE(GridToObject("G:3", "grid_example", ExampleGrid(), handle, error)) << error;
    // The counter comes from the pool, not from the name passed in: a first object gets 0,
    // whatever number the caller wrote.
    EXPECT_EQ(handle, "G:0");
    const Object& g = Stored("G", type);
    EXPECT_EQ(g.m_Name, "G");
    EXPECT_EQ(g.m_Type, type);
    EXPECT_EQ(g.m_Body.Keys(), (std::vector<std::string>{"BuildMethod", "Ages"}));
    EXPECT_EQ(*g.m_Body.Find("BuildMethod"), (PropertyVector{S("TOPALS")}));
    // The values run to the last cell of the row. With no empty cell after them, the row's length
    // ends the list.
    EXPECT_EQ(*g.m_Body.Find("Ages"), Doubles({0, 1, 5}));
    EXPECT_EQ(g.m_Subtables.Keys(), (std::vector<std::string>{"DeathRates", "Options"}));
    // Columns may end at different rows; the text right of the last column
    // name is not part of the table.
    const PropertyTable& rates = *g.m_Subtables.Find("DeathRates");
    EXPECT_EQ(rates.Keys(), (std::vector<std::string>{"Age", "Rate"}));
    EXPECT_EQ(*rates.Find("Age"), Doubles({0, 1, 5}));
    // Rate stops at row 8, where its cell is empty, while Age goes on to 5. Columns are not filled
    // up to equal length.
    EXPECT_EQ(*rates.Find("Rate"), Doubles({.02, .002}));
    // The cell left of the column names is not looked at; logicals stay Int.
    const PropertyTable& options = *g.m_Subtables.Find("Options");
    EXPECT_EQ(options.Keys(), (std::vector<std::string>{"Sort", "Flag"}));
    // The column names start at column 2, so the 9 in column 1 of the value row belongs to no
    // column.
    EXPECT_EQ(*options.Find("Sort"), (PropertyVector{B(true)}));
    EXPECT_EQ(*options.Find("Flag"), (PropertyVector{B(false)}));
}

TEST(GridToObject, AHandleWithACounterReplacesThatObject) {
    const std::string type = "GRID_REPLACE";
    std::string handle, error;
    ASSERT_TRUE(GridToObject("R", type, {{S("A"), N(1)}}, handle, error));
    ASSERT_EQ(handle, "R:0");
    // handle is both the name read and the output written. This works because GridToObject copies
    // the base name into the object before it assigns handle, as its last step before returning.
    ASSERT_TRUE(GridToObject(handle, type, {{S("A"), N(2)}}, handle, error));
    // Storing under an existing name raises the counter, from R:0 to R:1.
    EXPECT_EQ(handle, "R:1");
    EXPECT_EQ(*Stored("R", type).m_Body.Find("A"), Doubles({2}));
}

TEST(GridToObject, BodyOnlyAndRepeatedNames) {
    const std::string type = "GRID_REPEAT";
    // Names are compared without regard to case, so SEX meets Sex and TABLE meets Table. The two
    // tables have different columns on purpose: if they were merged, A and C would still be there
    // beside B.
    const PropertyMatrix grid = {
        {S("Sex"), S("F")},
        {S("SEX"), S("M"), S("X")},
        {S("Other"), N(1)},
        {E, E, E},
        {S("Table"), E, E},
        {S("A"), S("C"), E},
        {N(1), N(2), E},
        {E, E, E},
        {S("TABLE"), E, E},
        {S("B"), E, E},
        {N(3), E, E},
    };
    std::string handle, error;
    ASSERT_TRUE(GridToObject("Rep", type, grid, handle, error)) << error;
    const Object& r = Stored("Rep", type);
    // A repeated property keeps the first place and spelling and takes the
    // later values; a repeated subtable is replaced whole by the later one.
    EXPECT_EQ(r.m_Body.Keys(), (std::vector<std::string>{"Sex", "Other"}));
    EXPECT_EQ(*r.m_Body.Find("Sex"), (PropertyVector{S("M"), S("X")}));
    // ASSERT, because the next line dereferences the result of Find, which is null for a missing
    // name.
    ASSERT_EQ(r.m_Subtables.Keys(), (std::vector<std::string>{"Table"}));
    const PropertyTable& t = *r.m_Subtables.Find("Table");
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(*t.Find("B"), Doubles({3}));

    // An empty row before the body is skipped. The grid ends with the body, so the first attempt
    // at a subtable fails and the object is stored without any, which is a success.
    ASSERT_TRUE(GridToObject("Plain", type, {{E, E}, {S("Only"), N(4)}}, handle, error));
    EXPECT_TRUE(Stored("Plain", type).m_Subtables.Empty());
    EXPECT_EQ(*Stored("Plain", type).m_Body.Find("Only"), Doubles({4}));
}

TEST(GridToObject, ColumnNamesRepeatedInATableKeepTheFirstPlace) {
    const std::string type = "GRID_COLUMNS";
    // Columns are stored from left to right under names that ignore case. Column "a" therefore
    // writes over A: its {1} becomes {3}, while the key keeps its first spelling and place.
    const PropertyMatrix grid = {
        {S("P"), N(1)},
        {E, E, E},
        {S("T"), E, E},
        {S("A"), S("B"), S("a")},
        {N(1), N(2), N(3)},
    };
    std::string handle, error;
    ASSERT_TRUE(GridToObject("C", type, grid, handle, error)) << error;
    const PropertyTable& t = *Stored("C", type).m_Subtables.Find("T");
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(*t.Find("A"), Doubles({3}));
}

// Each grid fails in its body block; nothing is stored.
TEST(GridToObject, InvalidBodiesFail) {
    struct Case { const char* what; PropertyMatrix grid; };
    // One rule is broken per grid, mostly below a valid first row, to show that a single bad row
    // refuses the whole block. With a subtable directly under the body there is no empty row to
    // end the block, so its rows are read as properties. The names of the whole block are checked
    // before any values, so that grid fails at the 1 in its last row.
    const Case cases[] = {
        {"no rows", {}},
        {"only empty rows", {{E, E}, {S(""), E}}},
        {"a name without a value", {{S("A"), N(1)}, {S("B"), E}}},
        {"a number as name", {{S("A"), N(1)}, {N(2), N(1)}}},
        {"a logical as name", {{B(true), N(1)}}},
        {"a value after a gap", {{S("A"), N(1), E, N(2)}}},
        {"a row indented one column less", {{E, E, S("A"), N(1)}, {E, S("B"), N(1), E}}},
        {"a row indented one column more", {{E, S("A"), N(1), E}, {E, E, S("B"), N(1)}}},
        {"a subtable name directly under the body", {{S("A"), N(1)}, {S("Table"), E}, {S("Age"), E}, {N(1), E}}},
        {"a single text", {{S("Grid")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker text, since an empty handle could not show whether the failed call had written
        // to it.
        std::string handle = "unchanged", error;
        EXPECT_FALSE(GridToObject("Bad", "GRID_BADBODY", c.grid, handle, error));
        EXPECT_EQ(error, "Err: Grid does not have a valid body");
        EXPECT_EQ(handle, "unchanged");
        // GridToObject returns on a bad body before it reaches the pool, so nothing is found under
        // this name after any of the rows.
        EXPECT_EQ(ObjectPool::Instance().Find("Bad", "GRID_BADBODY"), nullptr);
    }
}

// Each grid holds a valid body, a good subtable "Good", then a block that is
// not a subtable, then another good block: the object keeps the body and
// "Good" and nothing after the bad block.
TEST(GridToObject, TheFirstInvalidSubtableEndsTheObjectSilently) {
    const PropertyVector gap{E, E, E};
    // Ends with an empty row, and tail begins with one, so the block under test stands alone.
    // Without them it would run together with Good or Late and fail for another reason.
    const PropertyMatrix head = {{S("P"), N(1), E}, gap, {S("Good"), E, E}, {S("X"), E, E}, {N(1), E, E}, gap};
    // Late is a valid subtable. Its absence from the result shows that reading stops at the bad
    // block and does not skip over it.
    const PropertyMatrix tail = {gap, {S("Late"), E, E}, {S("Y"), E, E}, {N(2), E, E}};
    struct Case { const char* what; PropertyMatrix block; };
    // The first two blocks have fewer than the three rows a subtable needs. In the gap case the
    // names end after A, and the B further right makes the row invalid. In the last case column B
    // ends at the second value row, and the 3 below that empty cell refuses the table.
    const Case cases[] = {
        {"no value row", {{S("T"), E, E}, {S("A"), S("B"), E}}},
        {"a name row alone", {{S("T"), E, E}}},
        {"a name row with two cells", {{S("T"), S("U"), E}, {S("A"), E, E}, {N(1), E, E}}},
        {"a number as subtable name", {{N(5), E, E}, {S("A"), E, E}, {N(1), E, E}}},
        {"a number as column name", {{S("T"), E, E}, {S("A"), N(2), E}, {N(1), N(1), E}}},
        {"a gap between column names", {{S("T"), E, E}, {S("A"), E, S("B")}, {N(1), E, N(1)}}},
        {"a column without a value", {{S("T"), E, E}, {S("A"), S("B"), E}, {N(1), E, E}}},
        {"a value under a gap", {{S("T"), E, E}, {S("A"), S("B"), E}, {N(1), N(1), E}, {N(2), E, E},
                                 {N(3), N(3), E}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyMatrix grid = head;
        grid.insert(grid.end(), c.block.begin(), c.block.end());
        grid.insert(grid.end(), tail.begin(), tail.end());
        std::string handle, error;
        // The call succeeds although a block is bad, since the body alone decides that. The same
        // name is stored in every turn, so each turn checks the object that replaced the one
        // before.
        ASSERT_TRUE(GridToObject("Stop", "GRID_STOP", grid, handle, error)) << error;
        const Object& o = Stored("Stop", "GRID_STOP");
        EXPECT_EQ(o.m_Subtables.Keys(), (std::vector<std::string>{"Good"}));
        EXPECT_EQ(*o.m_Body.Find("P"), Doubles({1}));
    }
}

TEST(GridToObject, EmptyTextsSeparateBlocksAndEndColumns) {
    const std::string type = "GRID_EMPTYTEXT";
    // The same layout as with E cells, but mostly with empty texts: the second row separates the
    // blocks, and the last cell of B ends that column.
    const PropertyMatrix grid = {
        {S("P"), N(1), S("")},
        {S(""), S(""), S("")},
        {S("T"), S(""), E},
        {S("A"), S("B"), S("")},
        {N(1), N(2), S("")},
        {N(3), S(""), S("")},
    };
    std::string handle, error;
    ASSERT_TRUE(GridToObject("Txt", type, grid, handle, error)) << error;
    const Object& o = Stored("Txt", type);
    EXPECT_EQ(*o.m_Body.Find("P"), Doubles({1}));
    const PropertyTable& t = *o.m_Subtables.Find("T");
    EXPECT_EQ(*t.Find("A"), Doubles({1, 3}));
    // The empty text that ends the column is not stored as a value.
    EXPECT_EQ(*t.Find("B"), Doubles({2}));
}

// A value row cut short by an error value is shorter than the column-name
// row: its missing cells count as empty and are never read.
TEST(GridToObject, CellsBeyondARowCutShortAreEmpty) {
    const std::string type = "GRID_SHORT";
    const PropertyMatrix base = {{S("P"), N(1), E, E}, {E, E, E, E}, {S("T"), E, E, E}};
    // An empty tables list means that T was refused. The body is valid in each grid, so the object
    // is stored either way.
    struct Case {
        const char* what;
        PropertyMatrix rows;  // the column-name row and the value rows
        std::vector<std::string> tables;
        PropertyVector c;  // column C of T when T is stored
    };
    // In the first case the last row has two cells, so C, at index 2, lies beyond its end and
    // stops at {1}. The second adds a row with a C value, which then stands below an empty cell,
    // and T is refused. In the last two a column has nothing in the first value row, which leaves
    // it without values.
    const Case cases[] = {
        {"the last row ends before C", {{S("A"), S("B"), S("C"), E}, {N(1), N(1), N(1), E}, {N(2), N(2)}},
         {"T"}, Doubles({1})},
        {"a row ends before C with a C value below", {{S("A"), S("B"), S("C"), E}, {N(1), N(1), N(1), E},
                                                      {N(2), N(2)}, {N(3), N(3), N(3), E}},
         {}, {}},
        {"the first value row ends before B", {{S("A"), S("B"), S("C"), E}, {N(1)}, {N(2), N(2), N(2), E}},
         {}, {}},
        {"columns right of a short first row", {{E, E, S("C"), S("D")}, {N(1)}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyMatrix grid = base;
        grid.insert(grid.end(), c.rows.begin(), c.rows.end());
        std::string handle, error;
        ASSERT_TRUE(GridToObject("Short", type, grid, handle, error)) << error;
        const Object& o = Stored("Short", type);
        EXPECT_EQ(o.m_Subtables.Keys(), c.tables);
        // Find would return null for T in the refused cases, so the columns are looked at only
        // when T is expected.
        if (!c.tables.empty()) {
            const PropertyTable& t = *o.m_Subtables.Find("T");
            EXPECT_EQ(*t.Find("A"), Doubles({1, 2}));
            EXPECT_EQ(*t.Find("B"), Doubles({1, 2}));
            EXPECT_EQ(*t.Find("C"), c.c);
        }
    }
}

TEST(ParseBlocks, SucceedReplacingOutputsAndAdvancingTheRow) {
    const PropertyMatrix grid = ExampleGrid();
    std::size_t row = 0;
    PropertyTable body;
    // Left over from an earlier use, as it were: success must replace the table, so Stale may not
    // appear among the keys below.
    body.At("Stale") = Doubles({1});
    ASSERT_TRUE(ParseBodyBlock(grid, row, body));
    EXPECT_EQ(row, 3u);  // the first empty row after the body
    EXPECT_EQ(body.Keys(), (std::vector<std::string>{"BuildMethod", "Ages"}));

    std::string name = "stale";
    PropertyTable table;
    table.At("Stale") = Doubles({1});
    ASSERT_TRUE(ParseSubtableBlock(grid, row, name, table));
    // The block covers rows 4 to 8, and row is left on the first of the two empty rows after it.
    // The next call skips both by itself.
    EXPECT_EQ(row, 9u);
    EXPECT_EQ(name, "DeathRates");
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Age", "Rate"}));
    ASSERT_TRUE(ParseSubtableBlock(grid, row, name, table));
    // No empty row follows the last block, so row ends at the grid's length, 14.
    EXPECT_EQ(row, grid.size());
    EXPECT_EQ(name, "Options");
    // With no rows left the parser returns false and row stays at the end, which is how the loop
    // in GridToObject finishes on a good grid.
    EXPECT_FALSE(ParseSubtableBlock(grid, row, name, table));
    EXPECT_EQ(row, grid.size());
}

TEST(ParseBlocks, FailLeavingOutputsAndRow) {
    // Both blocks are invalid: A has no value, and T has a row of column names but no value row.
    const PropertyMatrix grid = {{S("A"), E}, {E, E}, {S("T"), E}, {S("X"), E}};
    std::size_t row = 0;
    PropertyTable body;
    body.At("Kept") = Doubles({1});
    const PropertyTable before = body;
    EXPECT_FALSE(ParseBodyBlock(grid, row, body));
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(body, before);

    // Starts on the empty row before the block. The parser skips it to find the block at row 2,
    // but does so in a local variable, so row must still be 1 after the failure.
    row = 1;
    std::string name = "kept";
    PropertyTable table = before;
    EXPECT_FALSE(ParseSubtableBlock(grid, row, name, table));
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(table, before);
}

}  // namespace
