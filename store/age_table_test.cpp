/*
 * Runs ReadAgeTable and ReadNumberProperty on small tables and objects built in memory and
 * compares results and error texts exactly, so a reworded message fails here. A valid four-row
 * table in shared constants is the base of the rate tests; a refused case changes, shortens or
 * leaves out one part of it. Loops over named cases cover the refusals, and separate tests cover
 * dropped rows, the row of unknown age, optional columns and numeric properties. Within a test the
 * spec, the output and the error text are often reused, so the order of calls matters there.
 */
#include "store/age_table.h"

#include <gtest/gtest.h>

#include "store/store_testing.h"

namespace {

using store_testing::Doubles;
using store_testing::Table;

// Takes v by value, so the shared constants stay as they are and the changed copy is returned. The
// index counts from 0 and must exist already; messages count rows from 1, so With(kValues, 2, ...)
// is reported as row 3.
PropertyVector With(PropertyVector v, std::size_t i, PropertyValue value) {
    v[i] = std::move(value);
    return v;
}

// Use is left at its default of true, so a Use column is read when the table has one. Strict order
// makes a repeated age an error as well as a falling one.
const AgeTableSpec kRates{.where = "DeathRates table in mortality M",
                          .noAge = "No Age column",
                          .columns = {{"Rate", "No Rate column"}},
                          .sizes = "Columns differ",
                          .order = AgeOrder::Strict,
                          .disorder = [](std::size_t row, double age, double previous) {
                              // The row arrives counted from 0. Ages go through PropertyValue
                              // because its text for 1.0 is "1", where std::to_string would give
                              // "1.000000" and the expected messages would not match.
                              return "Row " + std::to_string(row + 1) + ": age " + PropertyValue(age).ToString() +
                                     " after " + PropertyValue(previous).ToString();
                          }};

// Four rows with strictly rising ages and no negative value: unchanged, these columns pass kRates,
// so a refused case fails only for the part it alters.
const PropertyVector kAges = Doubles({0, 1, 5, 10});
const PropertyVector kValues = Doubles({0.02, 0.001, 0.0005, 0.0004});
const PropertyVector kUse = Doubles({1, 1, 1, 1});

// One refused table: what labels the case in the test output, and message is the complete expected
// error, not a fragment of it.
struct HostileCase {
    const char* what;
    PropertyTable table;
    const char* message;
};

// Hostile tables: texts where numbers belong, negative values, missing and ragged columns.
TEST(ReadAgeTable, RefusesHostileTables) {
    // The cases with Use 0 show that a dropped row is still checked for its age: "85+" in row 4 is
    // refused, and so is the second 1 in ages 0, 1, 1, 10, although neither row would be kept.
    const HostileCase cases[] = {
        {"no Age column", Table({{"Rate", kValues}}), "No Age column"},
        {"no value column", Table({{"Age", kAges}}), "No Rate column"},
        {"short value column", Table({{"Age", kAges}, {"Rate", Doubles({0.02})}}), "Columns differ"},
        {"short Use column", Table({{"Age", kAges}, {"Rate", kValues}, {"Use", Doubles({1})}}), "Columns differ"},
        {"negative rate", Table({{"Age", kAges}, {"Rate", With(kValues, 2, PropertyValue(-1.0))}}),
         "Err: Rate -1 at age 5 in row 3 of DeathRates table in mortality M is negative."},
        {"decimal comma", Table({{"Age", kAges}, {"Rate", With(kValues, 1, PropertyValue("0,002"))}}),
         "Err: Rate \"0,002\" at age 1 in row 2 of DeathRates table in mortality M is not a number."},
        {"empty value", Table({{"Age", kAges}, {"Rate", With(kValues, 0, PropertyValue())}}),
         "Err: Rate \"\" at age 0 in row 1 of DeathRates table in mortality M is not a number."},
        {"NaN text age", Table({{"Age", With(kAges, 1, PropertyValue("NaN"))}, {"Rate", kValues}}),
         "Err: Age \"NaN\" in row 2 of DeathRates table in mortality M is not a number."},
        {"text age in a dropped row",
         Table({{"Age", With(kAges, 3, PropertyValue("85+"))}, {"Rate", kValues}, {"Use", Doubles({1, 1, 1, 0})}}),
         "Err: Age \"85+\" in row 4 of DeathRates table in mortality M is not a number."},
        {"text Use", Table({{"Age", kAges}, {"Rate", kValues}, {"Use", With(kUse, 2, PropertyValue("yes"))}}),
         "Err: Use \"yes\" in row 3 of DeathRates table in mortality M is not a number."},
        {"falling age", Table({{"Age", Doubles({0, 5, 1, 10})}, {"Rate", kValues}}), "Row 3: age 1 after 5"},
        {"repeated age in a dropped row",
         Table({{"Age", Doubles({0, 1, 1, 10})}, {"Rate", kValues}, {"Use", Doubles({1, 1, 0, 1})}}),
         "Row 3: age 1 after 1"},
    };
    for (const HostileCase& c : cases) {
        // Adds the case's name to a failure report; without it all cases would fail at the same
        // place with nothing to tell them apart.
        SCOPED_TRACE(c.what);
        AgeTable read;
        // A marker that is in none of the tables: if the reader wrote any ages before failing, the
        // comparison below would show it.
        read.ages = {99.0};
        std::string err;
        EXPECT_FALSE(ReadAgeTable(c.table, kRates, read, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(read.ages, std::vector<double>{99.0});  // untouched
    }
}

TEST(ReadAgeTable, DroppedRowsKeepTheirAgesAndAreNotChecked) {
    // Use 0 or below drops a row: its age still counts, its value is not read as data.
    const PropertyTable table = Table({{"Age", kAges},
                                       {"Rate", Doubles({0.02, -5, 0.0005, 0.0004})},
                                       {"Use", Doubles({1, 0, -1, 2})}});
    AgeTable read;
    std::string err;
    // ASSERT rather than EXPECT, since the lines below index into vectors that are filled only on
    // success.
    ASSERT_TRUE(ReadAgeTable(table, kRates, read, err)) << err;
    EXPECT_EQ(read.ages, (std::vector<double>{0, 1, 5, 10}));
    EXPECT_EQ(read.use, (std::vector<double>{1, 0, -1, 2}));
    // Kept asks for a weight above 0, so weights 0 and -1 both drop their rows and 2 keeps its
    // own. The -5 in row 2 would be refused as negative if that row were kept.
    EXPECT_FALSE(read.Kept(1));
    EXPECT_FALSE(read.Kept(2));
    EXPECT_TRUE(read.Kept(3));
    // Only values of kept rows are compared; what stands in the place of a dropped row's value is
    // left open.
    EXPECT_EQ(read.values[0][0], 0.02);
    EXPECT_EQ(read.values[0][3], 0.0004);
    // A text in a dropped row's value is not data either.
    const PropertyTable text = Table({{"Age", kAges}, {"Rate", With(kValues, 1, PropertyValue("n/a"))},
                                      {"Use", Doubles({1, 0, 1, 1})}});
    EXPECT_TRUE(ReadAgeTable(text, kRates, read, err)) << err;
    // Zero stays valid.
    EXPECT_TRUE(ReadAgeTable(Table({{"Age", kAges}, {"Rate", Doubles({0, 0, 0, 0})}}), kRates, read, err)) << err;
}

TEST(ReadAgeTable, NotStatedRowIsTakenOut) {
    // Not const, because the end of the test clears the marker and reads the same table again.
    AgeTableSpec spec{.where = "Numbers table in pcurve P",
                      .noAge = "No Age",
                      .columns = {{"Number", "No Number"}},
                      .sizes = "sizes",
                      .notStated = "NOTSTATED"};
    // The marker is written in lower case here and in upper case in the spec, which checks that
    // case is ignored.
    const PropertyTable table = Table({{"Age", {PropertyValue(0.0), PropertyValue("notstated"), PropertyValue(5.0)}},
                                       {"Number", Doubles({100, 50, 80})}});
    AgeTable read;
    std::string err;
    ASSERT_TRUE(ReadAgeTable(table, spec, read, err)) << err;
    EXPECT_EQ(read.ages, (std::vector<double>{0, 5}));
    EXPECT_EQ(read.values[0], (std::vector<double>{100, 80}));
    // Original row numbers survive the removal: age 5 is now at index 1 but came from row 2,
    // counted from 0.
    EXPECT_EQ(read.rows, (std::vector<std::size_t>{0, 2}));
    ASSERT_TRUE(read.notStatedValues);
    EXPECT_EQ(read.notStatedValues->front(), 50.0);
    // The table has no Use column, so the row taken out gets weight 1.
    EXPECT_EQ(read.notStatedUse, 1.0);

    // Only the first marked row is taken out; a second one is read as an ordinary age and refused
    // as text. The row taken out still has its values checked, and its message shows the marker
    // where the age would stand.
    const HostileCase cases[] = {
        {"second not-stated row",
         Table({{"Age", {PropertyValue("NOTSTATED"), PropertyValue(0.0), PropertyValue("NOTSTATED")}},
                {"Number", Doubles({5, 100, 6})}}),
         "Err: Age \"NOTSTATED\" in row 3 of Numbers table in pcurve P is not a number."},
        {"negative not-stated number",
         Table({{"Age", {PropertyValue(0.0), PropertyValue("NOTSTATED")}}, {"Number", Doubles({100, -6})}}),
         "Err: Number -6 at age NOTSTATED in row 2 of Numbers table in pcurve P is negative."},
        {"negative count", Table({{"Age", Doubles({0, 5})}, {"Number", Doubles({100, -1})}}),
         "Err: Number -1 at age 5 in row 2 of Numbers table in pcurve P is negative."},
        {"thousands separator", Table({{"Age", Doubles({0, 5})}, {"Number", {PropertyValue(1.0), PropertyValue("4,750")}}}),
         "Err: Number \"4,750\" at age 5 in row 2 of Numbers table in pcurve P is not a number."},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadAgeTable(c.table, spec, read, err));
        EXPECT_EQ(err, c.message);
    }
    // Without the marker the text is an age that is not a number.
    spec.notStated.clear();
    EXPECT_FALSE(ReadAgeTable(table, spec, read, err));
    EXPECT_EQ(err, "Err: Age \"notstated\" in row 2 of Numbers table in pcurve P is not a number.");
}

TEST(ReadAgeTable, OptionalColumnsAndGivenMessages) {
    // DeathProb and LifeExp have no message for absence, which makes them optional; the false on
    // Deaths allows negative numbers.
    AgeTableSpec spec{.where = "LifeTable table of mortality L",
                      .noAge = "No Age",
                      .columns = {{"DeathProb"}, {"LifeExp"}, {"Deaths", "", false}},
                      .sizes = "sizes",
                      .use = false,
                      .notANumber = [](const std::string& column, std::size_t row, const PropertyValue&) {
                          // Only LifeExp gets a text of its own; the empty string for other
                          // columns leaves the reader's message in place.
                          return column == "LifeExp" ? "bad LifeExp in row " + std::to_string(row + 1) : std::string();
                      }};
    // An absent or empty optional column reads as absent; a Use column is not read when use is off.
    const PropertyTable table = Table({{"Age", Doubles({0, 1})},
                                       {"DeathProb", Doubles({0.01, 1})},
                                       {"LifeExp", {}},
                                       {"Use", {PropertyValue("ignored"), PropertyValue(0.0)}},
                                       {"Deaths", Doubles({-1, 2})}});
    AgeTable read;
    std::string err;
    ASSERT_TRUE(ReadAgeTable(table, spec, read, err)) << err;
    // Values are indexed by the order of columns in the spec, not in the table. The absent LifeExp
    // keeps an empty slot at 1, so Deaths stays at 2 although the table lists it last.
    EXPECT_EQ(read.values[0], (std::vector<double>{0.01, 1}));
    EXPECT_TRUE(read.values[1].empty());
    EXPECT_EQ(read.values[2], (std::vector<double>{-1, 2}));  // a column of any sign
    // Reading the Use column would have failed on "ignored" or dropped the second row for its 0;
    // instead both rows weigh 1.
    EXPECT_EQ(read.use, (std::vector<double>{1, 1}));
    // An optional column that has entries is checked like a required one: the "x" at index 1 is
    // reported as row 2.
    EXPECT_FALSE(ReadAgeTable(Table({{"Age", Doubles({0, 1})}, {"LifeExp", {PropertyValue(70.0), PropertyValue("x")}}}),
                              spec, read, err));
    EXPECT_EQ(err, "bad LifeExp in row 2");
    // One entry against two ages is a size error even in an optional column; only a column with no
    // entries counts as absent.
    EXPECT_FALSE(ReadAgeTable(Table({{"Age", Doubles({0, 1})}, {"DeathProb", Doubles({0.01})}}), spec, read, err));
    EXPECT_EQ(err, "sizes");
}

TEST(NumberProperty, TextIsRefusedAbsentIsEmpty) {
    Object obj;
    obj.m_Name = "M";
    // Starts with a value, so the first check proves that an absent property empties the optional
    // rather than leaving the old 3.
    std::optional<double> value = 3.0;
    std::string err;
    ASSERT_TRUE(ReadNumberProperty(obj, "OpenLifeExp", "mortality M", value, err));
    EXPECT_FALSE(value);
    obj.SetProperty("OpenLifeExp", {PropertyValue(4.5)});
    ASSERT_TRUE(ReadNumberProperty(obj, "OpenLifeExp", "mortality M", value, err));
    EXPECT_EQ(value, 4.5);
    obj.SetProperty("OpenLifeExp", {PropertyValue("4,5")});
    // A decimal comma fails outright; the text is not cut down to the 4 before it.
    EXPECT_FALSE(ReadNumberProperty(obj, "OpenLifeExp", "mortality M", value, err));
    EXPECT_EQ(err, "Err: OpenLifeExp \"4,5\" of mortality M is not a number.");
}

}  // namespace
