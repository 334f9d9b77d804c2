/*
 * Calls xlCloneObj and xlModifyObj as a host would, with arrays of cells passed by address, and
 * compares the returned text and the ObjectPool contents with what is expected. A case stores a
 * fresh Src, starts from arguments that are missing except for Handle and ObjectType, overwrites
 * the cells it is about, makes the call and checks. Failing calls must leave Src and its counter
 * alone and store no Dst; successful ones answer with name:counter. The pool is reached through
 * one shared instance, so each test uses an object type of its own to keep its Src and Dst apart
 * from those of the other tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"
#include "store/store_testing.h"

extern "C" {
// C linkage leaves the parameter types out of the symbol name, so a wrong count here would still
// link and then pass the wrong arguments. The count is 4 leading arguments plus 5 name and body
// pairs, 14 in all, and must agree with CloneArgs and Clone.
HostValue* xlCloneObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                      HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
// Three leading arguments plus 4 sets of 4 make 19, the size of ModifyArgs.
HostValue* xlModifyObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;
using store_testing::CloneSource;
using store_testing::Doubles;
using store_testing::Stored;
using store_testing::Table;

using CloneArgs = std::array<HostValue, 14>;
using ModifyArgs = std::array<HostValue, 19>;

// Argument positions of xlCloneObj: pair k (1 to 5) has its name at
// 2 + 2k and its body at 3 + 2k.
enum CloneArg { kCloneNew = 0, kCloneHandle = 1, kCloneType = 2, kCloneBody = 3 };
// Pair 1 gives 4 and pair 5 gives 12. A k of 0 would land on ObjectType, so k must start at 1.
std::size_t PairName(int k) { return static_cast<std::size_t>(2 + 2 * k); }
// Pair 5 gives 13, the last slot of CloneArgs; a k above 5 would run past the array.
std::size_t PairBody(int k) { return static_cast<std::size_t>(3 + 2 * k); }

// Argument positions of xlModifyObj: set s (1 to 4) starts at 4s - 1.
enum ModifyArg { kModifyNew = 0, kModifyHandle = 1, kModifyType = 2 };
// The values are offsets added to the start of a set, so their order must stay that of the
// arguments.
enum SetMember { kTable = 0, kColumn = 1, kRow = 2, kVals = 3 };
// Set 1 covers slots 3 to 6 and set 4 covers 15 to 18, the last one of ModifyArgs. For example,
// Vals of set 2 is 4 * 2 - 1 + 3 = 10.
std::size_t SetArg(int s, SetMember member) { return static_cast<std::size_t>(4 * s - 1 + member); }

// An argument left out is passed as the address of a missing cell, not as a null pointer. The
// array is taken by non-const reference because the entry point takes pointers to mutable values.
std::string Clone(CloneArgs& a) {
    return TakeText(xlCloneObj(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11],
                             &a[12], &a[13]));
}

std::string Modify(ModifyArgs& a) {
    return TakeText(xlModifyObj(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11],
                              &a[12], &a[13], &a[14], &a[15], &a[16], &a[17], &a[18]));
}

class CloneFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::Instance().Reset(); }
    // Runs after every test, so the error paths are held to the same balance as the successful
    // calls. The count covers all calls of a test; a failure here does not tell which case kept
    // the copy.
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0) << "a coerced copy was kept"; }

    // The outer list holds rows and the inner one the cells of a row. It is static so that the
    // case lambdas, which capture no this, can call it.
    static HostValue Block(const std::vector<std::vector<HostValue>>& rows) { return FakeHost::Instance().Range(rows); }
    // A range that was supplied but is blank, which the functions must tell apart from a missing
    // argument: a missing TableBody removes the subtable, a blank one is an error.
    static HostValue EmptyCells() { return Block({{CellNil(), CellNil()}, {CellNil(), CellNil()}}); }

    // Src stored afresh under type, and the arguments naming it.
    static CloneArgs CloneOf(const std::string& type) {
        // Src may still be in the pool from an earlier case of the same test. Tests that check a
        // counter therefore either delete Src before this or read the counter after it.
        ObjectPool::Instance().Add("Src", type, CloneSource("Src", type));
        CloneArgs a;
        // Filling first matters: slots that a case does not set must read as omitted arguments.
        a.fill(CellMissing());
        a[kCloneHandle] = CellText("Src");
        a[kCloneType] = CellText(type);
        return a;
    }
    static ModifyArgs ModifyOf(const std::string& type) {
        ObjectPool::Instance().Add("Src", type, CloneSource("Src", type));
        ModifyArgs a;
        a.fill(CellMissing());
        a[kModifyHandle] = CellText("Src");
        a[kModifyType] = CellText(type);
        return a;
    }
};

// ---- CloneObj

TEST_F(CloneFunctionsTest, CloneMessages) {
    const std::string type = "CLONE_SHEET_MESSAGES";
    // The text in what labels a failure, set changes the prepared arguments, and message is the
    // entire expected answer, compared exactly.
    struct Case { std::string what; std::function<void(CloneArgs&)> set; std::string message; };
    // Cases with two bad arguments fix the order of the checks. Handle is reported ahead of
    // NewHandle although it comes second in the argument list, and NewHandle ahead of ObjectType.
    std::vector<Case> cases = {
        {"Handle a number", [](CloneArgs& a) { a[kCloneHandle] = CellNum(1); },
         "Err: Could not convert Handle to a string"},
        {"Handle an empty cell", [](CloneArgs& a) { a[kCloneHandle] = Block({{CellNil()}}); },
         "Err: Could not convert Handle to a string"},
        {"Handle before NewHandle",
         [](CloneArgs& a) { a[kCloneHandle] = CellNum(1); a[kCloneNew] = CellNum(1); },
         "Err: Could not convert Handle to a string"},
        {"NewHandle a number", [](CloneArgs& a) { a[kCloneNew] = CellNum(1); },
         "Err: Could not convert NewHandle to a string"},
        {"NewHandle before ObjectType",
         [](CloneArgs& a) { a[kCloneNew] = CellBool(true); a[kCloneType] = CellNum(1); },
         "Err: Could not convert NewHandle to a string"},
        {"ObjectType a number", [](CloneArgs& a) { a[kCloneType] = CellNum(1); },
         "Err: Could not convert ObjectType to a string"},
        {"Body name a number",
         [](CloneArgs& a) { a[kCloneBody] = Block({{CellNum(1), CellNum(2)}}); },
         "Err: Could not convert Body to table"},
        {"Body name without a value",
         [](CloneArgs& a) { a[kCloneBody] = Block({{CellText("Sex"), CellText("M")}, {CellText("Age"), CellNil()}}); },
         "Err: Could not convert Body to table"},
        {"Body of empty cells", [](CloneArgs& a) { a[kCloneBody] = EmptyCells(); },
         "Err: Could not convert Body to table"},
        {"TableBody of empty cells does not remove",
         [](CloneArgs& a) { a[PairName(1)] = CellText("Weights"); a[PairBody(1)] = EmptyCells(); },
         "Err: Could not convert TableBody to a table"},
        {"TableBody column with an empty first value",
         [](CloneArgs& a) {
             a[PairName(1)] = CellText("Weights");
             // Column V has a heading but no value under it, which makes the whole table
             // unreadable. A column that merely ends early is accepted, as the Age column in the
             // reading test shows.
             a[PairBody(1)] = Block({{CellText("W"), CellText("V")}, {CellNum(1), CellNil()}});
         },
         "Err: Could not convert TableBody to a table"},
        {"a missing source", [](CloneArgs& a) { a[kCloneHandle] = CellText("Ghost:4"); },
         "Err: Object Ghost of type " + type + " does not exist in the pool"},
        {"conversion before a missing source",
         [](CloneArgs& a) {
             // Both the source and the third body are bad, and the answer names the body: the
             // arguments are converted before the pool is searched. ModifyObj does it the other
             // way round.
             a[kCloneHandle] = CellText("Ghost");
             a[PairName(3)] = CellText("T");
             a[PairBody(3)] = CellNum(1);
         },
         "Err: Could not convert TableBody3 to a table"},
    };
    // The lambdas run in the later loop, after k and suffix are gone, so they must capture k by
    // value.
    for (int k = 1; k <= 5; ++k) {
        // The first pair is named without a digit in the messages: TableBody, then TableBody2 to
        // TableBody5.
        const std::string suffix = k == 1 ? "" : std::to_string(k);
        cases.push_back({"TableName" + suffix + " a number",
                         [k](CloneArgs& a) {
                             // The pairs before are valid, so the failure is this pair's.
                             for (int j = 1; j < k; ++j) a[PairName(j)] = CellText("Weights");
                             a[PairName(k)] = CellNum(1);
                         },
                         "Err: Could not convert TableName" + suffix + " to a string"});
        // The pairs before k stay missing here. For k = 3 the answer must still name TableBody3,
        // so a gap does not end the reading of the pairs.
        cases.push_back({"TableBody" + suffix + " a number",
                         [k](CloneArgs& a) {
                             a[PairName(k)] = CellText("Weights");
                             // The heading cell holds a number, so the block has no usable column
                             // name.
                             a[PairBody(k)] = Block({{CellNum(1)}, {CellNum(2)}});
                         },
                         "Err: Could not convert TableBody" + suffix + " to a table"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloneArgs a = CloneOf(type);
        // Set before the case runs, so that a case can replace NewHandle, and so that a call that
        // wrongly succeeded would show up as a stored Dst.
        a[kCloneNew] = CellText("Dst");
        c.set(a);
        // Read after CloneOf has stored Src again, because that store may itself have changed the
        // counter.
        const int counter = ObjectPool::Instance().GetCounter("Src", type);
        EXPECT_EQ(Clone(a), c.message);
        EXPECT_EQ(Stored("Src", type), CloneSource("Src", type));
        EXPECT_EQ(ObjectPool::Instance().GetCounter("Src", type), counter);
        EXPECT_EQ(ObjectPool::Instance().Find("Dst", type), nullptr);
    }
}

TEST_F(CloneFunctionsTest, CloneReadsBodyByRowsAndTablesByColumns) {
    const std::string type = "CLONE_SHEET_READ";
    CloneArgs a = CloneOf(type);
    a[kCloneNew] = CellText("Dst");
    // Lower case on purpose: Src is stored under the upper-case type and must still be found, and
    // Dst must be readable under the upper-case type too.
    a[kCloneType] = CellText("clone_sheet_read");
    // Rows: sex takes one value (its row ends at the empty cell); New takes
    // two; the row with an empty first cell ends the body, so Ignored is
    // never read.
    a[kCloneBody] = Block({{CellText("sex"), CellText("Male"), CellNil()},
                           {CellText("New"), CellNum(1), CellBool(true)},
                           {CellNil(), CellNum(5), CellNil()},
                           {CellText("Ignored"), CellNum(1), CellNil()}});
    // Matches DeathRates regardless of case. The body replaces that subtable, while its key keeps
    // the source's spelling.
    a[PairName(1)] = CellText("deathrates");
    // Each column ends at its own first empty cell, so Rate gets two values and Age one; the
    // lengths need not agree.
    a[PairBody(1)] = Block({{CellText("Rate"), CellText("Age")}, {CellNum(.5), CellNum(0)}, {CellNum(.6), CellNil()}});
    a[PairBody(2)] = CellNum(5);  // no TableName2: never read
    // A name without a body removes the subtable.
    a[PairName(3)] = CellText("Weights");
    // Removing a subtable that is not there changes nothing and is no error, whereas ModifyObj
    // answers that it does not exist.
    a[PairName(4)] = CellText("Absent");
    // An assertion that ends the test, since everything below reads the stored Dst. A name new to
    // the pool starts at counter 0.
    ASSERT_EQ(Clone(a), "Dst:0");

    const Object& d = Stored("Dst", type);
    EXPECT_EQ(d.m_Name, "Dst");
    // Sex keeps its place and the source's spelling although the block says sex; New is appended
    // after the existing properties.
    EXPECT_EQ(d.m_Body.Keys(), (std::vector<std::string>{"BuildMethod", "Sex", "New"}));
    EXPECT_EQ(*d.m_Body.Find("Sex"), (PropertyVector{PropertyValue("Male")}));
    // The number is expected as a floating-point value and TRUE as the integer 1.
    EXPECT_EQ(*d.m_Body.Find("New"), (PropertyVector{PropertyValue(1.0), PropertyValue(1)}));
    EXPECT_EQ(d.m_Subtables.Keys(), (std::vector<std::string>{"DeathRates"}));
    const PropertyTable& rates = *d.m_Subtables.Find("DeathRates");
    EXPECT_EQ(rates.Keys(), (std::vector<std::string>{"Rate", "Age"}));
    EXPECT_EQ(*rates.Find("Rate"), Doubles({.5, .6}));
    EXPECT_EQ(*rates.Find("Age"), Doubles({0}));
    EXPECT_EQ(Stored("Src", type), CloneSource("Src", type));
}

TEST_F(CloneFunctionsTest, CloneWithoutNewHandleReplacesTheSource) {
    const std::string type = "CLONE_SHEET_SELF";
    struct Case { const char* what; HostValue newHandle; const char* handle; };
    const Case cases[] = {
        {"NewHandle missing", CellMissing(), "Src"},
        {"NewHandle missing, Handle with a counter", CellMissing(), "Src:0"},
        {"NewHandle the source's handle", CellText("Src:0"), "Src"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting Src lets its counter start again at 0, so that the clone's store makes it 1 in
        // every case. Without this the counter would carry over from the case before.
        ObjectPool::Instance().Delete("Src", type);
        CloneArgs a = CloneOf(type);
        a[kCloneNew] = c.newHandle;
        a[kCloneHandle] = CellText(c.handle);
        // Dropping Weights makes the replacement visible: the stored Src must have lost it.
        a[PairName(2)] = CellText("Weights");
        EXPECT_EQ(Clone(a), "Src:1");
        EXPECT_EQ(Stored("Src", type).m_Subtables.Keys(), (std::vector<std::string>{"DeathRates"}));
    }
}

// ---- ModifyObj

TEST_F(CloneFunctionsTest, ModifyMessages) {
    const std::string type = "MODIFY_SHEET_MESSAGES";
    struct Case { std::string what; std::function<void(ModifyArgs&)> set; std::string message; };
    // The checks run in another order than in CloneObj: NewHandle comes before Handle, and the
    // source is looked up before any set is converted. Each set is converted and applied before
    // the next is looked at, so an error in set 1 hides one in set 2. Message texts are compared
    // to the last space and full stop.
    std::vector<Case> cases = {
        {"NewHandle a number", [](ModifyArgs& a) { a[kModifyNew] = CellNum(1); },
         "Err: Could not convert NewHandle to a string."},
        {"NewHandle before Handle", [](ModifyArgs& a) { a[kModifyNew] = CellNum(1); a[kModifyHandle] = CellNum(1); },
         "Err: Could not convert NewHandle to a string."},
        {"Handle a number", [](ModifyArgs& a) { a[kModifyHandle] = CellNum(1); },
         "Err: Could not convert Handle to a string."},
        {"Handle an empty cell", [](ModifyArgs& a) { a[kModifyHandle] = Block({{CellNil()}}); },
         "Err: Could not convert Handle to a string."},
        {"ObjectType a number", [](ModifyArgs& a) { a[kModifyType] = CellNum(1); },
         "Err: Could not convert ObjectType to string."},
        {"a missing source", [](ModifyArgs& a) { a[kModifyHandle] = CellText("Ghost:1"); },
         "Err: Object Ghost of type " + type + " does not exist in the pool."},
        {"a missing source before the sets",
         [](ModifyArgs& a) { a[kModifyHandle] = CellText("Ghost"); a[SetArg(1, kTable)] = CellNum(1); },
         "Err: Object Ghost of type " + type + " does not exist in the pool."},
        {"Vals an empty cell does not drop",
         [](ModifyArgs& a) { a[SetArg(1, kColumn)] = CellText("Sex"); a[SetArg(1, kVals)] = Block({{CellNil()}}); },
         "Err: Problem converting Vals to property value vector."},
        {"a body property that does not exist",
         [](ModifyArgs& a) { a[SetArg(1, kColumn)] = CellText("Nope"); },
         "Err: Body does not have  property Nope."},
        {"a subtable that does not exist, without ColName",
         [](ModifyArgs& a) { a[SetArg(1, kTable)] = CellText("Nope"); },
         "Err: Subtable Nope does not exist."},
        {"a column that does not exist, without Vals",
         [](ModifyArgs& a) { a[SetArg(1, kTable)] = CellText("DeathRates"); a[SetArg(1, kColumn)] = CellText("Lx"); },
         "Err: Subtable DeathRates does not have a column called Lx."},
        {"set 1 fails before set 2 is converted",
         [](ModifyArgs& a) { a[SetArg(1, kColumn)] = CellText("Nope"); a[SetArg(2, kVals)] = CellErr(kHostErrNA); },
         "Err: Body does not have  property Nope."},
        {"set 3 names the column that set 2 dropped after set 1 wrote it",
         [](ModifyArgs& a) {
             // Sets build on each other's results: set 1 writes 9 to Rate, set 2 has no Vals and
             // so drops Rate, and set 3 then finds no such column. The checks in the loop below
             // show that neither the write nor the drop reached Src.
             a[SetArg(1, kTable)] = CellText("DeathRates");
             a[SetArg(1, kColumn)] = CellText("Rate");
             a[SetArg(1, kVals)] = CellNum(9);
             a[SetArg(2, kTable)] = CellText("DeathRates");
             a[SetArg(2, kColumn)] = CellText("Rate");
             a[SetArg(3, kTable)] = CellText("DeathRates");
             a[SetArg(3, kColumn)] = CellText("rate");
             a[SetArg(3, kVals)] = CellNum(1);
         },
         "Err: Subtable DeathRates does not have a column called rate."},
    };
    for (int s = 1; s <= 4; ++s) {
        const std::string suffix = s == 1 ? "" : std::to_string(s);
        // The sets before are valid, so the failure is this set's.
        const auto validBefore = [s](ModifyArgs& a) {
            for (int t = 1; t < s; ++t) {
                a[SetArg(t, kColumn)] = CellText("Sex");
                a[SetArg(t, kVals)] = CellText("Male");
            }
        };
        cases.push_back({"TableName" + suffix + " a number",
                         [=](ModifyArgs& a) { validBefore(a); a[SetArg(s, kTable)] = CellNum(1); },
                         "Err: Problem converting TableName" + suffix + " to a string."});
        cases.push_back({"ColName" + suffix + " a number",
                         [=](ModifyArgs& a) { validBefore(a); a[SetArg(s, kColumn)] = CellNum(1); },
                         "Err: Problem converting ColName" + suffix + " to a string."});
        cases.push_back({"RowNum" + suffix + " a text",
                         [=](ModifyArgs& a) {
                             validBefore(a);
                             a[SetArg(s, kColumn)] = CellText("Sex");
                             // A digit in a text cell is not taken as a number.
                             a[SetArg(s, kRow)] = CellText("1");
                         },
                         "Err: Problem converting RowNum" + suffix + " to integer."});
        cases.push_back({"Vals" + suffix + " two rows and two columns",
                         [=](ModifyArgs& a) {
                             validBefore(a);
                             a[SetArg(s, kColumn)] = CellText("Sex");
                             // Vals may be one row or one column, as the row test uses both; a
                             // block of two by two is neither.
                             a[SetArg(s, kVals)] = Block({{CellNum(1), CellNum(2)}, {CellNum(3), CellNum(4)}});
                         },
                         "Err: Problem converting Vals" + suffix + " to property value vector."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModifyArgs a = ModifyOf(type);
        a[kModifyNew] = CellText("Dst");
        c.set(a);
        const int counter = ObjectPool::Instance().GetCounter("Src", type);
        EXPECT_EQ(Modify(a), c.message);
        // For the later sets this also proves that the earlier, valid sets, which wrote Male to
        // Sex, left the stored source alone.
        EXPECT_EQ(Stored("Src", type), CloneSource("Src", type));
        EXPECT_EQ(ObjectPool::Instance().GetCounter("Src", type), counter);
        EXPECT_EQ(ObjectPool::Instance().Find("Dst", type), nullptr);
    }
}

// Rate is 0.1 0.2 0.3 0.4 before each call.
TEST_F(CloneFunctionsTest, ModifyRowNumAndValsAsRead) {
    const std::string type = "MODIFY_SHEET_ROWS";
    // The expected rate is the whole column after the call, so rows that must stay untouched are
    // checked too.
    struct Case { const char* what; HostValue row; std::function<HostValue()> vals; PropertyVector rate; };
    // RowNum counts from 0 and is truncated toward zero before it is compared with -1, so -0.5
    // means row 0 and not a fill. With -1 the values repeat down the column: 8 and 9 over four
    // rows give 8 9 8 9. Otherwise writing starts at RowNum and stops at the column's end, never
    // lengthening it: from row 2, the values 6 7 8 9 leave just 6 and 7 written.
    const Case cases[] = {
        {"RowNum -1, one value fills", CellNum(-1), [] { return CellNum(9); }, Doubles({9, 9, 9, 9})},
        {"RowNum -1, two values alternate", CellNum(-1),
         [] { return Block({{CellNum(8), CellNum(9)}}); }, Doubles({8, 9, 8, 9})},
        {"RowNum 2, four values: two dropped", CellNum(2),
         [] { return Block({{CellNum(6)}, {CellNum(7)}, {CellNum(8)}, {CellNum(9)}}); }, Doubles({.1, .2, 6, 7})},
        {"RowNum 4, at the length: nothing written", CellNum(4), [] { return CellNum(9); }, Doubles({.1, .2, .3, .4})},
        {"RowNum 1.9 starts at 1", CellNum(1.9), [] { return CellNum(9); }, Doubles({.1, 9, .3, .4})},
        {"RowNum -0.5 starts at 0, no fill", CellNum(-0.5), [] { return CellNum(9); }, Doubles({9, .2, .3, .4})},
        {"RowNum TRUE is 1", CellBool(true), [] { return CellNum(9); }, Doubles({.1, 9, .3, .4})},
        {"RowNum missing is 0", CellMissing(), [] { return CellNum(9); }, Doubles({9, .2, .3, .4})},
        {"Vals end at their first empty cell", CellNum(0),
         [] { return Block({{CellNum(7)}, {CellNum(8)}, {CellNil()}, {CellNum(9)}}); }, Doubles({7, 8, .3, .4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModifyArgs a = ModifyOf(type);
        // Set 2 is used with set 1 entirely missing, so a blank set must be skipped and not end
        // the reading.
        a[SetArg(2, kTable)] = CellText("deathrates");
        a[SetArg(2, kColumn)] = CellText("Rate");
        a[SetArg(2, kRow)] = c.row;
        a[SetArg(2, kVals)] = c.vals();
        // Src is not deleted between cases, so its counter differs from case to case; the test
        // relies just on the call raising it by one.
        const int counter = ObjectPool::Instance().GetCounter("Src", type);
        EXPECT_EQ(Modify(a), "Src:" + std::to_string(counter + 1));
        EXPECT_EQ(*Stored("Src", type).m_Subtables.Find("DeathRates")->Find("Rate"), c.rate);
    }
}

TEST_F(CloneFunctionsTest, ModifyDropsAndClears) {
    const std::string type = "MODIFY_SHEET_DROP";
    struct Case { const char* what; std::function<void(ModifyArgs&)> set; std::vector<std::string> body;
                  std::vector<std::string> tables; };
    // Which members of a set are present decides the action. Without Vals, ColName alone drops a
    // body property, TableName alone drops a subtable, and RowNum alone clears the body whatever
    // its value. Names match regardless of case, and a call with no sets still stores the object
    // and raises the counter.
    const Case cases[] = {
        {"ColName only drops the property", [](ModifyArgs& a) { a[SetArg(1, kColumn)] = CellText("sex"); },
         {"BuildMethod"}, {"DeathRates", "Weights"}},
        {"RowNum only clears the body", [](ModifyArgs& a) { a[SetArg(3, kRow)] = CellNum(2); },
         {}, {"DeathRates", "Weights"}},
        {"TableName only drops the subtable", [](ModifyArgs& a) { a[SetArg(4, kTable)] = CellText("WEIGHTS"); },
         {"BuildMethod", "Sex"}, {"DeathRates"}},
        {"no sets stores it again", [](ModifyArgs&) {}, {"BuildMethod", "Sex"}, {"DeathRates", "Weights"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores a full Src again, which undoes what the previous case dropped.
        ModifyArgs a = ModifyOf(type);
        c.set(a);
        const int counter = ObjectPool::Instance().GetCounter("Src", type);
        EXPECT_EQ(Modify(a), "Src:" + std::to_string(counter + 1));
        EXPECT_EQ(Stored("Src", type).m_Body.Keys(), c.body);
        EXPECT_EQ(Stored("Src", type).m_Subtables.Keys(), c.tables);
    }
    // TableName with ColName and no Vals drops one column. It stands outside the table because the
    // result shows in the subtable's own columns, not in the key lists compared above.
    ModifyArgs a = ModifyOf(type);
    a[SetArg(1, kTable)] = CellText("DeathRates");
    a[SetArg(1, kColumn)] = CellText("AGE");
    Modify(a);
    EXPECT_EQ(Stored("Src", type).m_Subtables.Find("DeathRates")->Keys(), (std::vector<std::string>{"Rate"}));
}

TEST_F(CloneFunctionsTest, ModifyWithNewHandleLeavesTheSource) {
    const std::string type = "MODIFY_SHEET_NEW";
    ModifyArgs a = ModifyOf(type);
    // The counter typed after the name is ignored: the new object is stored as Dst and starts at
    // 0, not 9.
    a[kModifyNew] = CellText("Dst:9");
    a[kModifyHandle] = CellText("Src:0");
    a[SetArg(1, kColumn)] = CellText("Sex");
    a[SetArg(1, kVals)] = CellText("Male");
    EXPECT_EQ(Modify(a), "Dst:0");
    EXPECT_EQ(Stored("Src", type), CloneSource("Src", type));
    // Src was stored once under this type, so any further store of it would show as a counter
    // above 0.
    EXPECT_EQ(ObjectPool::Instance().GetCounter("Src", type), 0);
    const Object& d = Stored("Dst", type);
    EXPECT_EQ(d.m_Name, "Dst");
    EXPECT_EQ(*d.m_Body.Find("Sex"), (PropertyVector{PropertyValue("Male")}));
    // Parts that no set names are carried over to the new object unchanged.
    EXPECT_EQ(d.m_Subtables, CloneSource("Src", type).m_Subtables);
}

}  // namespace
