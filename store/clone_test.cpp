/*
 * Checks the copy and modify operations through the shared ObjectPool, and the helpers
 * WriteValues, ModifyBody and ModifySubtable on local values alone. A test that stores objects
 * first puts a CloneSource object under a type name used by no other test here, because nothing
 * empties the pool between tests and the expected counters start from 0. Success is judged by the
 * returned handle and the object read back. Failure is judged by the message, by an output handle
 * left as it was, and by equal snapshots of the pool taken before and after the call.
 */
#include "store/clone.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/grid.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace {

using store_testing::CloneSource;
using store_testing::Doubles;
using store_testing::Stored;
using store_testing::Table;

// Everything a caller can observe of the registry: the types, and under each
// the names with their objects and counters.
struct Snapshot {
    // Vectors compare element by element, so a change in the order in which the pool lists types
    // or names also counts as a difference.
    std::vector<std::string> types;
    // The counter stands beside the object because storing an equal object again changes nothing
    // but the counter; without it such a store would go unnoticed.
    std::vector<std::tuple<std::string, std::string, Object, int>> objects;
    bool operator==(const Snapshot&) const = default;
};

// Walks the pool by type, then by name, and holds the objects by value, so an earlier snapshot
// keeps its contents when the pool changes afterwards.
Snapshot TakeSnapshot() {
    ObjectPool& pool = ObjectPool::Instance();
    Snapshot s;
    s.types = pool.ListTypes();
    for (const std::string& type : s.types) {
        for (const std::string& name : pool.ListNames(type)) {
            s.objects.emplace_back(type, name, pool.Get(name, type), pool.GetCounter(name, type));
        }
    }
    return s;
}

// The object's own name and type match the key it is stored under. The first call for a name gives
// counter 0 and a second one gives 1, which the handle checks below rely on.
std::string Store(const std::string& name, const std::string& type) {
    return ObjectPool::Instance().Add(name, type, CloneSource(name, type));
}

// ---- CloneObj

TEST(CloneObj, CopiesUnderANewNameAndLeavesTheSourceAndItsHandle) {
    const std::string type = "CLONE_COPY";
    Store("Src", type);
    std::string handle, error;
    // Both names carry a counter and the type is in lower case. The 7 must be cut off and not
    // taken over, so the copy's handle starts at 0, and the type must still find the upper-case
    // one.
    ASSERT_TRUE(CloneObj("Dst:7", "Src:0", "clone_copy", std::nullopt, {}, {}, handle, error)) << error;
    EXPECT_EQ(handle, "Dst:0");
    // One expected object serves twice: as it is for the untouched source, then with only m_Name
    // changed for the copy.
    Object expected = CloneSource("Src", type);
    EXPECT_EQ(Stored("Src", type), expected);
    expected.m_Name = "Dst";
    EXPECT_EQ(Stored("Dst", type), expected);
    // Reading the source must not count as storing it: its counter stays 0, so the handle Src:0
    // remains the current one.
    EXPECT_EQ(ObjectPool::Instance().GetCounter("Src", type), 0);
}

// Source and target are the same name once the counter is cut off, so the store replaces the
// object and the counter goes from 0 to 1.
TEST(CloneObj, UnderItsOwnNameReplacesTheSourceAndRaisesTheCounter) {
    const std::string type = "CLONE_SELF";
    Store("Src", type);
    std::string handle, error;
    const PropertyTable body = Table({{"Sex", {PropertyValue("Male")}}});
    ASSERT_TRUE(CloneObj("Src:0", "Src", type, body, {}, {}, handle, error)) << error;
    EXPECT_EQ(handle, "Src:1");
    EXPECT_EQ((*Stored("Src", type).m_Body.Find("Sex"))[0].GetString(), "Male");
}

TEST(CloneObj, MergesBodyPropertiesKeepingPlaceAndLetterCase) {
    const std::string type = "CLONE_BODY";
    Store("Src", type);
    std::string handle, error;
    // NewProp comes first here but is new to the source, so it lands after the existing
    // properties. The lower-case buildmethod matches BuildMethod, whose value changes while its
    // spelling and first place stay.
    const PropertyTable body = Table({{"NewProp", Doubles({5})}, {"buildmethod", {PropertyValue("HELIGMAN_POLLARD")}}});
    ASSERT_TRUE(CloneObj("Dst", "Src", type, body, {}, {}, handle, error)) << error;
    const Object& copy = Stored("Dst", type);
    EXPECT_EQ(copy.m_Body.Keys(), (std::vector<std::string>{"BuildMethod", "Sex", "NewProp"}));
    EXPECT_EQ((*copy.m_Body.Find("BuildMethod"))[0].GetString(), "HELIGMAN_POLLARD");
    EXPECT_EQ((*copy.m_Body.Find("Sex"))[0].GetString(), "Female");
    EXPECT_EQ(*copy.m_Body.Find("NewProp"), Doubles({5}));
    // With both lists empty no pair is applied, so a change of the body must leave the subtables
    // equal to the source's.
    EXPECT_EQ(copy.m_Subtables, CloneSource("Src", type).m_Subtables);
}

TEST(CloneObj, SetsRemovesAndRepeatsSubtablesInOrder) {
    const std::string type = "CLONE_TABLES";
    Store("Src", type);
    const PropertyTable rates = Table({{"Rate", Doubles({.5})}, {"Age", Doubles({9})}});
    const PropertyTable extra = Table({{"X", Doubles({1, 2})}});
    std::string handle, error;
    // deathrates is replaced whole (its columns and their order); Weights is
    // removed; Absent is removed though it does not exist; Extra is set, then
    // removed; Late is removed, then set.
    const std::vector<std::string> names{"deathrates", "WEIGHTS", "Absent", "Extra", "Extra", "Late", "Late"};
    // Extra and Late each occur twice, in opposite order, so the result depends on applying the
    // pairs from left to right. Doing all removals last would lose Late, and doing them all first
    // would keep Extra.
    const std::vector<std::optional<PropertyTable>> tables{rates, std::nullopt, std::nullopt, extra,
                                                           std::nullopt, std::nullopt, extra};
    ASSERT_TRUE(CloneObj("Dst", "Src", type, std::nullopt, names, tables, handle, error)) << error;
    const Object& copy = Stored("Dst", type);
    // DeathRates keeps the source's spelling although the call wrote deathrates, and Late, which
    // the source lacks, follows it.
    EXPECT_EQ(copy.m_Subtables.Keys(), (std::vector<std::string>{"DeathRates", "Late"}));
    EXPECT_EQ(*copy.m_Subtables.Find("DeathRates"), rates);
    EXPECT_EQ(copy.m_Subtables.Find("DeathRates")->Keys(), (std::vector<std::string>{"Rate", "Age"}));
    EXPECT_EQ(*copy.m_Subtables.Find("Late"), extra);
}

TEST(CloneObj, UsesOnlyAsManyPairsAsBothListsHold) {
    const std::string type = "CLONE_UNEVEN";
    Store("Src", type);
    std::string handle, error;
    // Two names meet one table, so only pair 0 is used: Weights is removed, and DeathRates, which
    // has no partner, stays. Going on to index 1 would read past the end of the tables.
    ASSERT_TRUE(CloneObj("Dst", "Src", type, std::nullopt, {"Weights", "DeathRates"}, {std::nullopt}, handle,
                         error));
    EXPECT_EQ(Stored("Dst", type).m_Subtables.Keys(), (std::vector<std::string>{"DeathRates"}));
}

TEST(CloneObj, AbsentSourceNamesBaseNameAndUpperCaseType) {
    // The handle starts with a marker text, so that any write to it on the failing path shows up.
    std::string handle = "unchanged", error;
    EXPECT_FALSE(CloneObj("Dst", "Nobody:3", "clone_absent", std::nullopt, {}, {}, handle, error));
    // The text names the object without its counter 3. It ends without a period, while ModifyObj's
    // text for the same case ends with one; both are compared exactly.
    EXPECT_EQ(error, "Err: Object Nobody of type CLONE_ABSENT does not exist in the pool");
    EXPECT_EQ(handle, "unchanged");
}

// ---- The clone operations without a worksheet caller

TEST(CloneObjAs, CopiesReplacesBodyOrSetsOneSubtable) {
    const std::string type = "CLONE_AS";
    Store("Src", type);
    EXPECT_EQ(CloneObjAs("Plain:4", "Src:0", "clone_as"), "Plain:0");
    // Built under the name Plain, because a copy carries its new name inside the object as well as
    // in the key.
    Object expected = CloneSource("Plain", type);
    EXPECT_EQ(Stored("Plain", type), expected);

    const PropertyTable body = Table({{"Only", Doubles({1})}});
    EXPECT_EQ(CloneObjWithBody("Bodied", "Src", type, body), "Bodied:0");
    EXPECT_EQ(Stored("Bodied", type).m_Body, body);
    EXPECT_EQ(Stored("Bodied", type).m_Subtables, expected.m_Subtables);

    const PropertyTable table = Table({{"Q", Doubles({.25})}});
    // Here the target is the source itself. The two calls before stored under other names and left
    // its counter at 0, so this one makes it 1. The table name weights finds Weights, which keeps
    // its spelling and place.
    EXPECT_EQ(CloneObjWithSubtable("Src", "Src", type, "weights", table), "Src:1");
    EXPECT_EQ(*Stored("Src", type).m_Subtables.Find("Weights"), table);
    EXPECT_EQ(Stored("Src", type).m_Subtables.Keys(), (std::vector<std::string>{"DeathRates", "Weights"}));
}

// Without a source there is nothing to copy: the operations store nothing
// rather than an empty object under the source's name.
TEST(CloneObjAs, AbsentSourceStoresNothing) {
    // The whole pool is compared, so an entry under New or Ghost, or a new type CLONE_GHOST, would
    // show.
    const Snapshot before = TakeSnapshot();
    // These three operations have no error argument; the empty text is the one sign of failure.
    EXPECT_EQ(CloneObjAs("New", "Ghost", "CLONE_GHOST"), "");
    EXPECT_EQ(CloneObjWithBody("New", "Ghost", "CLONE_GHOST", PropertyTable{}), "");
    EXPECT_EQ(CloneObjWithSubtable("New", "Ghost", "CLONE_GHOST", "T", PropertyTable{}), "");
    EXPECT_EQ(TakeSnapshot(), before);
}

// ---- The write rule

TEST(WriteValues, FillsCyclicallyOrWritesFromARowWithoutChangingLength) {
    struct Case {
        const char* what;
        int row;
        PropertyVector values;
        PropertyVector expected;  // target before: 0 1 2 3
    };
    // For a negative row only the sign matters: -7 fills just as -1 does. With three values,
    // position 3 gets values[3 mod 3], the first one, 7. From row 2 the positions 2 and 3 take 6
    // and 7, and 8 and 9 find no place. Row 4 equals the length, so no position is left to write.
    const Case cases[] = {
        {"-1, one value fills", -1, Doubles({9}), Doubles({9, 9, 9, 9})},
        {"-1, two values alternate", -1, Doubles({8, 9}), Doubles({8, 9, 8, 9})},
        {"-7, three values repeat from the first", -7, Doubles({7, 8, 9}), Doubles({7, 8, 9, 7})},
        {"-1, more values than positions", -1, Doubles({5, 6, 7, 8, 9}), Doubles({5, 6, 7, 8})},
        {"0, two values", 0, Doubles({8, 9}), Doubles({8, 9, 2, 3})},
        {"2, four values: the last two dropped", 2, Doubles({6, 7, 8, 9}), Doubles({0, 1, 6, 7})},
        {"3, one value at the last position", 3, Doubles({9}), Doubles({0, 1, 2, 9})},
        {"4, at the length: nothing", 4, Doubles({9}), Doubles({0, 1, 2, 3})},
        {"1000, beyond: nothing", 1000, Doubles({9}), Doubles({0, 1, 2, 3})},
        {"no values: nothing", -1, {}, Doubles({0, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, since WriteValues changes its target in place.
        PropertyVector target = Doubles({0, 1, 2, 3});
        WriteValues(target, c.row, c.values);
        EXPECT_EQ(target, c.expected);
    }
}

TEST(WriteValues, CopiesTheWholeValueKindIncluded) {
    PropertyVector target = Doubles({1, 2});
    WriteValues(target, 1, {PropertyValue("text")});
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[1].GetKind(), PropertyKind::String);
    EXPECT_EQ(target[1].GetString(), "text");
    // The fill runs over a number at position 0 and a text at position 1; both must end as the
    // same int value, whatever they held before.
    WriteValues(target, -1, {PropertyValue(1)});
    EXPECT_EQ(target, (PropertyVector{PropertyValue(1), PropertyValue(1)}));
}

// ---- One set on a body or on subtables

TEST(ModifyBody, ClearsDropsOrWritesAnExistingProperty) {
    const PropertyTable start = CloneSource("B", "T").m_Body;
    // The three calls work on the same body one after another, so each expects what the one before
    // left: Sex is written, then dropped, then the rest is cleared.
    PropertyTable body = start;
    std::string error;
    ASSERT_TRUE(ModifyBody(body, "sex", 0, {PropertyValue("Male")}, false, false, error));
    EXPECT_EQ(body.Keys(), start.Keys());
    EXPECT_EQ((*body.Find("Sex"))[0].GetString(), "Male");
    ASSERT_TRUE(ModifyBody(body, "SEX", 0, {}, false, true, error));
    EXPECT_EQ(body.Keys(), (std::vector<std::string>{"BuildMethod"}));
    // With columnMissing set the whole body goes, although valuesMissing is false: the column flag
    // is decided first and the empty name is not looked up.
    ASSERT_TRUE(ModifyBody(body, "", 0, {}, true, false, error));
    EXPECT_TRUE(body.Empty());
}

TEST(ModifyBody, AbsentPropertyFailsEvenWithoutValues) {
    // Both values of the flag must fail alike: dropping an absent property is an error too, not a
    // silent success.
    for (const bool valuesMissing : {false, true}) {
        SCOPED_TRACE(valuesMissing);
        PropertyTable body = CloneSource("B", "T").m_Body;
        std::string error;
        EXPECT_FALSE(ModifyBody(body, "Age", 0, Doubles({1}), false, valuesMissing, error));
        // The two spaces before the word property belong to the text that is compared.
        EXPECT_EQ(error, "Err: Body does not have  property Age.");
        EXPECT_EQ(body, CloneSource("B", "T").m_Body);
    }
}

TEST(ModifySubtable, DropsTableOrColumnOrWritesAColumn) {
    const SubtableMap start = CloneSource("S", "T").m_Subtables;
    SubtableMap tables = start;
    std::string error;
    // Writing from row 1 with two values changes positions 1 and 2 and leaves .1 and .4 at the
    // ends. Table and column are both found whatever their letter case.
    ASSERT_TRUE(ModifySubtable(tables, "deathrates", "RATE", 1, Doubles({7, 8}), false, false, error));
    EXPECT_EQ(*tables.Find("DeathRates")->Find("Rate"), Doubles({.1, 7, 8, .4}));
    ASSERT_TRUE(ModifySubtable(tables, "DeathRates", "age", 0, {}, false, true, error));
    EXPECT_EQ(tables.Find("DeathRates")->Keys(), (std::vector<std::string>{"Rate"}));
    // The values given here have no effect, because a missing column drops the whole subtable.
    ASSERT_TRUE(ModifySubtable(tables, "WEIGHTS", "", 0, Doubles({1}), true, false, error));
    EXPECT_EQ(tables.Keys(), (std::vector<std::string>{"DeathRates"}));
}

TEST(ModifySubtable, AbsentTableOrColumnFails) {
    struct Case { const char* table; const char* column; bool columnMissing; bool valuesMissing; const char* message; };
    // The second row asks to drop a subtable that is absent, which fails as writing into it does.
    // The last row shows that the message repeats the caller's spelling, deathRates, and not the
    // stored one.
    const Case cases[] = {
        {"Nope", "Age", false, false, "Err: Subtable Nope does not exist."},
        {"Nope", "", true, true, "Err: Subtable Nope does not exist."},
        {"DeathRates", "Lx", false, false, "Err: Subtable DeathRates does not have a column called Lx."},
        {"deathRates", "Lx", false, true, "Err: Subtable deathRates does not have a column called Lx."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SubtableMap tables = CloneSource("S", "T").m_Subtables;
        std::string error;
        EXPECT_FALSE(ModifySubtable(tables, c.table, c.column, 0, Doubles({1}), c.columnMissing, c.valuesMissing,
                                    error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(tables, CloneSource("S", "T").m_Subtables);
    }
}

// ---- ModifyObj

// Sets as the worksheet reader makes them; here an empty column name or no
// values stand for the Missing argument.
Modification BodySet(const std::string& column, int row, const PropertyVector& values) {
    Modification m;
    m.m_ColumnName = column;
    m.m_ColumnMissing = column.empty();
    m.m_RowNumber = row;
    m.m_Values = values;
    m.m_ValuesMissing = values.empty();
    return m;
}

Modification TableSet(const std::string& table, const std::string& column, int row, const PropertyVector& values) {
    Modification m = BodySet(column, row, values);
    m.m_TableName = table;
    // A Modification starts with m_TableMissing true; unless it is cleared here, the set would
    // change the body instead of the subtable.
    m.m_TableMissing = false;
    return m;
}

TEST(ModifyObj, AppliesSetsInOrderAndReplacesTheSource) {
    const std::string type = "MODIFY_ORDER";
    Store("M", type);
    std::string handle, error;
    // Rate from position 2 gets 0.7 and 0.8 (0.9 falls past the end); then
    // every weight becomes 3; then Sex becomes Male.
    const std::vector<Modification> sets{TableSet("DeathRates", "Rate", 2, Doubles({.7, .8, .9})),
                                         TableSet("Weights", "W", -1, Doubles({3})),
                                         BodySet("Sex", 0, {PropertyValue("Male")})};
    ASSERT_TRUE(ModifyObj(std::nullopt, "M:0", "modify_order", sets, handle, error)) << error;
    EXPECT_EQ(handle, "M:1");
    const Object& m = Stored("M", type);
    EXPECT_EQ(m.m_Name, "M");
    EXPECT_EQ(m.m_Type, type);
    EXPECT_EQ(*m.m_Subtables.Find("DeathRates")->Find("Rate"), Doubles({.1, .2, .7, .8}));
    // Age is the column beside Rate in the same subtable; a write to one column must leave the
    // other alone.
    EXPECT_EQ(*m.m_Subtables.Find("DeathRates")->Find("Age"), Doubles({0, 1, 2, 3}));
    EXPECT_EQ(*m.m_Subtables.Find("Weights")->Find("W"), Doubles({3, 3}));
    EXPECT_EQ((*m.m_Body.Find("Sex"))[0].GetString(), "Male");
}

TEST(ModifyObj, NewNameLeavesTheSourceAndItsHandle) {
    const std::string type = "MODIFY_NEW";
    Store("M", type);
    std::string handle, error;
    // A BodySet without values drops the property, so Sex must be gone from N and still be present
    // in M. The 5 in the new name is cut off, hence the handle N:0.
    ASSERT_TRUE(ModifyObj(std::string("N:5"), "M", type, {BodySet("Sex", 0, {})}, handle, error)) << error;
    EXPECT_EQ(handle, "N:0");
    EXPECT_EQ(Stored("M", type), CloneSource("M", type));
    EXPECT_EQ(ObjectPool::Instance().GetCounter("M", type), 0);
    EXPECT_EQ(Stored("N", type).m_Name, "N");
    EXPECT_EQ(Stored("N", type).m_Body.Keys(), (std::vector<std::string>{"BuildMethod"}));
}

TEST(ModifyObj, WithoutSetsStoresTheObjectAgain) {
    const std::string type = "MODIFY_NONE";
    Store("M", type);
    std::string handle, error;
    ASSERT_TRUE(ModifyObj(std::nullopt, "M", type, {}, handle, error));
    // Storing an equal object still counts as a store, so the counter rises to 1 even though no
    // set was given.
    EXPECT_EQ(handle, "M:1");
    EXPECT_EQ(Stored("M", type), CloneSource("M", type));
}

TEST(ModifyObj, FirstFailureWinsAndNothingIsStored) {
    const std::string type = "MODIFY_FAIL";
    Store("M", type);
    Modification unread;
    // The other members keep their defaults, which by themselves mean clearing the body.
    // m_ReadError therefore has to be looked at before the flags.
    unread.m_ReadError = "Err: Problem converting Vals3 to property value vector.";
    struct Case { const char* what; std::vector<Modification> sets; const char* message; };
    // Each set works on what the sets before it left. In the first row set 2 drops Rate from the
    // working copy, so set 3 cannot find it, although the stored object still has that column.
    const Case cases[] = {
        {"set 2 drops the column set 1 wrote, set 3 names it",
         {TableSet("DeathRates", "Rate", 0, Doubles({1})), TableSet("DeathRates", "Rate", 0, {}),
          TableSet("DeathRates", "Rate", 0, Doubles({2}))},
         "Err: Subtable DeathRates does not have a column called Rate."},
        {"set 2 drops the table, set 3 a column of it",
         {TableSet("Weights", "W", 0, Doubles({2})), TableSet("Weights", "", 0, {}), TableSet("Weights", "W", 0, {})},
         "Err: Subtable Weights does not exist."},
        {"a set that did not convert, after sets that applied",
         {BodySet("Sex", 0, {PropertyValue("Male")}), TableSet("Weights", "", 0, {}), unread},
         "Err: Problem converting Vals3 to property value vector."},
        {"an earlier set's failure comes before a later set's conversion",
         {BodySet("Nope", 0, Doubles({1})), unread}, "Err: Body does not have  property Nope."},
        {"clearing the body, then naming a property",
         {BodySet("", 0, {}), BodySet("Sex", 0, {})}, "Err: Body does not have  property Sex."},
    };
    // All cases start from the same stored M. That works only because a failing call stores
    // nothing; otherwise one case would change the start of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before = TakeSnapshot();
        std::string handle = "unchanged", error;
        EXPECT_FALSE(ModifyObj(std::nullopt, "M", type, c.sets, handle, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(handle, "unchanged");
        EXPECT_EQ(TakeSnapshot(), before);
    }
}

TEST(ModifyObj, AbsentObjectMessageEndsWithAPeriod) {
    std::string handle, error;
    // The absent source is reported even though there are no sets to apply.
    EXPECT_FALSE(ModifyObj(std::nullopt, "Ghost:2", "modify_absent", {}, handle, error));
    EXPECT_EQ(error, "Err: Object Ghost of type MODIFY_ABSENT does not exist in the pool.");
}

// A failed call of any of the three operations leaves every object, every
// counter (so every handle) and the list of types as they were.
TEST(DerivedObjects, EveryFailureLeavesTheRegistryAsItWas) {
    const std::string type = "DERIVE_FAIL";
    Store("A", type);
    // The second store brings the counter to 1, so a failed call that set it back to 0 would be
    // noticed as well as one that raised it.
    Store("A", type);  // counter 1
    Store("B", type);
    // DeathRates has no column Lx, so this set fails wherever it is placed, after the sets before
    // it have been applied.
    Modification missingColumn = TableSet("DeathRates", "Lx", 0, Doubles({1}));
    struct Case { const char* what; std::function<bool(std::string&, std::string&)> call; };
    const Case cases[] = {
        {"CloneObj of an absent source onto a stored name",
         [&](std::string& h, std::string& e) {
             return CloneObj("A", "Ghost", type, Table({{"X", Doubles({1})}}), {"DeathRates"}, {std::nullopt}, h, e);
         }},
        {"CloneObj of an absent type",
         [&](std::string& h, std::string& e) { return CloneObj("A", "A", "NEVER_A_TYPE", std::nullopt, {}, {}, h, e); }},
        {"ModifyObj failing in its fourth set",
         [&](std::string& h, std::string& e) {
             // Three sets succeed on the working copies before the fourth fails: Sex is filled,
             // Weights dropped and Rate written. None of this may reach the pool.
             return ModifyObj(std::nullopt, "A:1", type,
                              {BodySet("Sex", -1, {PropertyValue("M")}), TableSet("Weights", "", 0, {}),
                               TableSet("DeathRates", "Rate", 0, Doubles({1})), missingColumn},
                              h, e);
         }},
        {"ModifyObj onto a stored new name",
         [&](std::string& h, std::string& e) {
             // B is already stored, so a failure here must keep both its object and its counter.
             return ModifyObj(std::string("B"), "A", type, {BodySet("Sex", 0, {}), missingColumn}, h, e);
         }},
        {"ModifyObj of an absent type",
         [&](std::string& h, std::string& e) { return ModifyObj(std::nullopt, "A", "NEVER_M_TYPE", {}, h, e); }},
        {"GridToObject without a valid body onto a stored name",
         [&](std::string& h, std::string& e) {
             return GridToObject("A:1", type, {{PropertyValue("Name")}}, h, e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before = TakeSnapshot();
        std::string handle = "unchanged", error;
        EXPECT_FALSE(c.call(handle, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(handle, "unchanged");
        EXPECT_EQ(TakeSnapshot(), before);
    }
    // The snapshots show that no single call changed anything; this fixes the absolute value, 1
    // from the two stores at the top.
    EXPECT_EQ(ObjectPool::Instance().GetCounter("A", type), 1);
}

}  // namespace
