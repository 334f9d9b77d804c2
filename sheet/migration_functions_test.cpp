/*
 * Drives the three migration worksheet functions through a fake host and checks the numbers or
 * message texts that come back in the cell. A base fixture puts one object in the shared pool, and
 * a derived fixture copies it and adds destination weights, so base set-up has to run first. Each
 * test builds its arguments as host values, calls the exported function and passes the result
 * through Take. Numeric tests compare with values worked out by hand from the fixture's
 * probabilities, and the message tests show which check speaks first. Tear-down removes the
 * objects and requires the host's count of outstanding copies to be zero.
 */
#include <gtest/gtest.h>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
// C linkage leaves parameter types out of the linked name, so these declarations must be kept in
// step with the definitions by hand.
HostValue* xlMigrationProb(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlMigrationRatio(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlGetMigrationParams(HostValue*);
}

namespace {

using namespace fake_host;

PropertyVector Numbers(const std::vector<double>& values) {
    PropertyVector v;
    FromDoubleVector(v, values);
    return v;
}

// A MIGRATION object "Mig" of one-year probabilities 0.1, 0.2 and 0.25 from
// age 0 with CONSTANT_INTENSITY.
class MigrationFunctionsTest : public ::testing::Test {
protected:
    // The host is reset before anything is built, so that no test starts from what an earlier one
    // left in it.
    void SetUp() override {
        FakeHost::Instance().Reset();
        Object o;
        o.m_Name = "Mig";
        o.m_Type = "MIGRATION";
        o.SetProperty("Population", {PropertyValue("BE/NL")});
        o.SetProperty("Date", {PropertyValue(43831)});
        o.SetProperty("BuildMethod", {PropertyValue("CONSTANT_INTENSITY")});
        PropertyTable probabilities;
        // The two columns are matched row by row: 0.1 belongs to [0, 1), 0.2 to [1, 2) and 0.25 to
        // [2, 3). Both need the same length.
        probabilities.At("Age") = Numbers({0, 1, 2});
        probabilities.At("Probability") = Numbers({0.1, 0.2, 0.25});
        o.SetSubtable("MigrationProbabilities", probabilities);
        m_Handle = ObjectPool::Instance().Add("Mig", "MIGRATION", o);
    }
    void TearDown() override {
        // The pool is shared by the whole test program, so the object would outlive the test if it
        // were not deleted here. The copy count is checked last, after every call of the test has
        // been made, so a result that is not given back shows up here.
        ObjectPool::Instance().Delete("Mig", "MIGRATION");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }

    // The handle that Add returned. Tests pass either this or the bare name "Mig", and both find
    // the object.
    std::string m_Handle;
};

TEST_F(MigrationFunctionsTest, MigrationProbDefaultsItsIntervalToOneYear) {
    HostValue handle = CellText(m_Handle);
    HostValue age = CellNum(1.0);
    HostValue missing = CellMissing();
    // With AgeInterval Missing the interval is [1, 2), whose probability is the second row, 0.2.
    EXPECT_NEAR(NumberOf(Take(xlMigrationProb(&handle, &age, &missing, &missing))), 0.2, 1e-15);
    HostValue zero = CellNum(0.0);
    HostValue two = CellNum(2.0);
    // [0, 2): 1 - 0.9 x 0.8.
    EXPECT_NEAR(NumberOf(Take(xlMigrationProb(&handle, &zero, &two, &missing))), 0.28, 1e-15);
    // An interval of length zero gives exactly 0, hence EXPECT_EQ rather than a tolerance.
    EXPECT_EQ(NumberOf(Take(xlMigrationProb(&handle, &age, &zero, &missing))), 0.0);
    // Arguments may come as one-cell references.
    HostValue handleRef = FakeHost::Instance().Range({{CellText("Mig")}});
    HostValue ageRef = FakeHost::Instance().Range({{CellNum(1.0)}});
    EXPECT_NEAR(NumberOf(Take(xlMigrationProb(&handleRef, &ageRef, &missing, &missing))), 0.2, 1e-15);
}

TEST_F(MigrationFunctionsTest, ToPopAsksForTheDestinations) {
    // The object names no destinations in a MigrationRatios table.
    HostValue handle = CellText(m_Handle);
    HostValue age = CellNum(1.0);
    HostValue missing = CellMissing();
    HostValue toPop = CellText("BE");
    // All arguments read well, and "BE" even occurs in the object's Population, so the message
    // comes from the measure by destination and not from reading ToPop.
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&handle, &age, &missing, &toPop))),
              "Migration object has no multi-transition data");
}

// "MigDest": the curve of "Mig" whose moves go a quarter to A and three
// quarters to B at every age.
class DestinationFunctionsTest : public MigrationFunctionsTest {
protected:
    void SetUp() override {
        MigrationFunctionsTest::SetUp();
        // The base SetUp must have added "Mig" before this. The local object is a copy, so
        // renaming it and changing its properties leaves "Mig" as it was while the probabilities
        // are carried over.
        Object o = ObjectPool::Instance().Get("Mig", "MIGRATION");
        o.m_Name = "MigDest";
        o.SetProperty("Population", {PropertyValue("NL")});
        PropertyTable ratios;
        // The columns hold weights, not shares. The rows 1:3, 2:6 and 0.5:1.5 have different sums
        // (4, 8 and 2) but each gives A 0.25 and B 0.75, so the test depends on the weights being
        // scaled by their row sum.
        ratios.At("Age") = Numbers({0, 1, 2});
        ratios.At("A") = Numbers({1, 2, 0.5});
        ratios.At("B") = Numbers({3, 6, 1.5});
        o.SetSubtable("MigrationRatios", ratios);
        ObjectPool::Instance().Add("MigDest", "MIGRATION", o);
    }
    void TearDown() override {
        // The derived object goes first and the base tear-down last, so that the base check of
        // outstanding copies covers the whole test.
        ObjectPool::Instance().Delete("MigDest", "MIGRATION");
        MigrationFunctionsTest::TearDown();
    }
};

TEST_F(DestinationFunctionsTest, MigrationProbAndMigrationRatioByDestination) {
    HostValue handle = CellText("MigDest");
    HostValue age = CellNum(1.0);
    HostValue two = CellNum(2.0);
    HostValue missing = CellMissing();
    HostValue a = CellText("A");
    HostValue notA = CellText("~a");
    // Without ToPop the probability of migrating, with it a quarter of it.
    EXPECT_NEAR(NumberOf(Take(xlMigrationProb(&handle, &age, &missing, &missing))), 0.2, 1e-15);
    // The probability 0.2 at age 1 times A's share 0.25 gives 0.05.
    EXPECT_NEAR(NumberOf(Take(xlMigrationProb(&handle, &age, &missing, &a))), 0.05, 1e-15);
    EXPECT_NEAR(NumberOf(Take(xlMigrationRatio(&handle, &age, &missing, &a))), 0.25, 1e-15);
    // "~a" asks for everything but A, and the lower case still matches the column "A". What
    // remains is B's 0.75, the same over two years as over one because the shares do not vary with
    // age.
    EXPECT_NEAR(NumberOf(Take(xlMigrationRatio(&handle, &age, &two, &notA))), 0.75, 1e-15);
    // MigrationRatio needs its ToPop.
    HostValue blank = CellText("  ");
    HostValue unknown = CellText("Z");
    // A Missing ToPop fails while it is being read. A blank one does read as a text, so the next
    // message comes from MigrationRatio itself, and an unknown code is refused when it is looked
    // up.
    EXPECT_EQ(TextOfReturned(Take(xlMigrationRatio(&handle, &age, &missing, &missing))),
              "Err: Could not convert ToPop to a string");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationRatio(&handle, &age, &missing, &blank))),
              "Err: ToPop is blank in MigrationRatio");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationRatio(&handle, &age, &missing, &unknown))), "Unknown population code: Z");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&handle, &age, &missing, &unknown))), "Unknown population code: Z");
    HostValue number = CellNum(3.0);
    EXPECT_EQ(TextOfReturned(Take(xlMigrationRatio(&number, &age, &missing, &a))),
              "Err: Could not convert MigrationHandle to a string.");
}

TEST_F(MigrationFunctionsTest, GetMigrationParamsPutsOneParameterInEachColumn) {
    HostValue handle = CellText(m_Handle);
    const Returned a = Take(xlGetMigrationParams(&handle));
    ASSERT_EQ(a.type, kHostMulti);
    ASSERT_EQ(a.rows, 4);  // the names, then the three ends 1, 2, 3
    ASSERT_EQ(a.columns, 4);
    EXPECT_EQ(a.At(0, 0).text, "Xend");
    EXPECT_EQ(a.At(0, 1).text, "Intensity");
    EXPECT_EQ(a.At(0, 2).text, "SF");
    EXPECT_EQ(a.At(0, 3).text, "SSF");
    EXPECT_EQ(a.At(3, 0).num, 3.0);
    // Row 2 is the end at age 2, so SF is 0.9 x 0.8 = 0.72.
    EXPECT_NEAR(a.At(2, 2).num, 0.72, 1e-15);
}

// The argument messages in the order the arguments are read, then the
// lookup's and the build's messages.
TEST_F(MigrationFunctionsTest, ArgumentsThatCannotBeReadGiveTheirMessages) {
    HostValue good = CellText("Mig");
    HostValue number = CellNum(3.0);
    HostValue text = CellText("three");
    HostValue error = CellErr(7);
    HostValue empty = FakeHost::Instance().Range({{CellNil()}});
    HostValue missing = CellMissing();
    HostValue unknown = CellText("Nobody:2");
    // Handle and Age are both wrong here, and the handle's message wins because it is read first.
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&number, &number, &missing, &missing))),
              "Err: Could not convert MigrationHandle to a string.");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&good, &text, &missing, &missing))),
              "Err: Could not convert Age to a float.");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&good, &missing, &missing, &missing))),
              "Err: Could not convert Age to a float.");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&good, &number, &text, &missing))),
              "Err: Could not convert AgeInterval to a float.");
    // A reference to an empty cell is not Missing, so it does not take the default of 1. In the
    // same way the error value given as ToPop below counts as present and fails.
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&good, &number, &empty, &missing))),
              "Err: Could not convert AgeInterval to a float.");
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&good, &number, &missing, &error))),
              "Err: Could not convert ToPop to a string");
    // The lookup fails after all arguments have been read, and its message repeats the handle as
    // it was given, suffix included.
    EXPECT_EQ(TextOfReturned(Take(xlMigrationProb(&unknown, &number, &missing, &missing))),
              "Err: Migration object Nobody:2 does not exist in the pool.");
    EXPECT_EQ(TextOfReturned(Take(xlGetMigrationParams(&number))),
              "Err: Could not convert MigrationHandle to a string.");
    EXPECT_EQ(TextOfReturned(Take(xlGetMigrationParams(&unknown))),
              "Err: Migration object Nobody:2 does not exist in the pool.");
}

TEST_F(MigrationFunctionsTest, BuildFailureReachesTheCell) {
    Object o = ObjectPool::Instance().Get("Mig", "MIGRATION");
    // The method name is matched by case, so the lower-case form is unknown. Adding under the same
    // name and type replaces the fixture's object, and the failure is seen when the parameters are
    // asked for.
    o.SetProperty("BuildMethod", {PropertyValue("constant_intensity")});
    ObjectPool::Instance().Add("Mig", "MIGRATION", o);
    HostValue handle = CellText("Mig");
    EXPECT_EQ(TextOfReturned(Take(xlGetMigrationParams(&handle))),
              "AsmpMigration::SetObj - Unknown BuildMethod constant_intensity");
}

}  // namespace
