/*
 * Calls the three population curve functions with fake host cells and checks the numbers, arrays
 * and message texts that come back. Before each test the fixture puts one small curve into the
 * shared object pool, and the tests reach it through its handle or its plain name; afterwards the
 * curve is deleted. Take turns each returned pointer into something the checks can read, and the
 * teardown makes sure that no coerced copy is still outstanding.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
// These repeat the definitions by hand. Names with C linkage carry no parameter types, so a wrong
// parameter list here could still link and go wrong only when run.
HostValue* xlNumber(HostValue*, HostValue*, HostValue*);
HostValue* xlTotalNumber(HostValue*);
HostValue* xlGetPCurveParams(HostValue*);
}

namespace {

using namespace fake_host;

// A PCURVE object "Pop" of rows [0, 5) 50 and [5, open) 100 with
// CONSTANT_DENSITY: density 10 below 5, 100/105 from 5 to 110.
class PopulationFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeHost::Instance().Reset();
        Object o;
        o.m_Name = "Pop";
        o.m_Type = "PCURVE";
        o.SetProperty("Population", {PropertyValue("NL")});
        o.SetProperty("Date", {PropertyValue(43831)});
        o.SetProperty("BuildMethod", {PropertyValue("CONSTANT_DENSITY")});
        PropertyTable numbers;
        numbers.At("Age") = {PropertyValue(0), PropertyValue(5)};
        numbers.At("Number") = {PropertyValue(50.0), PropertyValue(100.0)};
        o.SetSubtable("Numbers", numbers);
        // Add returns the handle text; the tests use both it and the bare name Pop, and both must
        // find this curve.
        m_Handle = ObjectPool::Instance().Add("Pop", "PCURVE", o);
    }
    void TearDown() override {
        // The pool outlives the fixture, so without this the curve would remain for the next test.
        ObjectPool::Instance().Delete("Pop", "PCURVE");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }

    std::string m_Handle;
};

TEST_F(PopulationFunctionsTest, NumberDefaultsItsIntervalToOneYear) {
    HostValue handle = CellText(m_Handle);
    HostValue age = CellNum(2.0);
    HostValue missing = CellMissing();
    EXPECT_DOUBLE_EQ(NumberOf(Take(xlNumber(&handle, &age, &missing))), 10.0);
    HostValue interval = CellNum(4.0);  // [2, 6): 3 * 10 + 1 * 100/105
    EXPECT_DOUBLE_EQ(NumberOf(Take(xlNumber(&handle, &age, &interval))), 30.0 + 100.0 / 105.0);
    // A given 0 is used as it stands and yields 0; only a missing argument turns into one year.
    HostValue zero = CellNum(0.0);
    EXPECT_EQ(NumberOf(Take(xlNumber(&handle, &age, &zero))), 0.0);
    // Arguments may come as one-cell references.
    HostValue ageRef = FakeHost::Instance().Range({{CellNum(2.0)}});
    HostValue handleRef = FakeHost::Instance().Range({{CellText("Pop")}});
    EXPECT_DOUBLE_EQ(NumberOf(Take(xlNumber(&handleRef, &ageRef, &missing))), 10.0);
}

TEST_F(PopulationFunctionsTest, TotalNumberIsTheWholePopulation) {
    HostValue handle = CellText("Pop");
    // 50 + 100, the sum of the Number column.
    EXPECT_DOUBLE_EQ(NumberOf(Take(xlTotalNumber(&handle))), 150.0);
}

TEST_F(PopulationFunctionsTest, GetPCurveParamsPutsOneParameterInEachColumn) {
    HostValue handle = CellText(m_Handle);
    const Returned a = Take(xlGetPCurveParams(&handle));
    ASSERT_EQ(a.type, kHostMulti);
    ASSERT_EQ(a.rows, 4);  // the names, then X = 0, 5, 110 and its companions
    ASSERT_EQ(a.columns, 3);
    EXPECT_EQ(a.At(0, 0).text, "X");
    EXPECT_EQ(a.At(0, 1).text, "AD");
    EXPECT_EQ(a.At(0, 2).text, "NUM");
    EXPECT_EQ(a.At(3, 0).num, 110.0);
    // Row 2 is X = 5, where the density drops to 100 people over the 105 years up to 110.
    EXPECT_DOUBLE_EQ(a.At(2, 1).num, 100.0 / 105.0);
    EXPECT_EQ(a.At(3, 2).num, 150.0);
}

// The argument messages in the order the arguments are read, then the
// lookup's message.
TEST_F(PopulationFunctionsTest, ArgumentsThatCannotBeReadGiveTheirMessages) {
    HostValue good = CellText("Pop");
    HostValue number = CellNum(3.0);
    HostValue text = CellText("three");
    HostValue empty = FakeHost::Instance().Range({{CellNil()}});
    // Missing is accepted for AgeInterval, which has a default, and is an error for Age, which has
    // none.
    HostValue missing = CellMissing();
    HostValue unknown = CellText("Nobody:2");
    EXPECT_EQ(TextOfReturned(Take(xlNumber(&number, &number, &missing))),
              "Err: Could not convert PCurveHandle to a string.");
    EXPECT_EQ(TextOfReturned(Take(xlNumber(&good, &text, &missing))), "Err: Could not convert Age to a float.");
    EXPECT_EQ(TextOfReturned(Take(xlNumber(&good, &missing, &missing))), "Err: Could not convert Age to a float.");
    EXPECT_EQ(TextOfReturned(Take(xlNumber(&good, &number, &text))), "Err: Could not convert AgeInterval to a float.");
    // A reference to an empty cell is read, not defaulted.
    EXPECT_EQ(TextOfReturned(Take(xlNumber(&good, &number, &empty))),
              "Err: Could not convert AgeInterval to a float.");
    EXPECT_EQ(TextOfReturned(Take(xlNumber(&unknown, &number, &missing))),
              "Err: PCurve object Nobody:2 does not exist in the pool.");
    EXPECT_EQ(TextOfReturned(Take(xlTotalNumber(&number))), "Err: Could not convert PCurveHandle to a string.");
    EXPECT_EQ(TextOfReturned(Take(xlTotalNumber(&unknown))), "Err: PCurve object Nobody:2 does not exist in the pool.");
    EXPECT_EQ(TextOfReturned(Take(xlGetPCurveParams(&number))), "Err: Could not convert PCurveHandle to a string.");
    EXPECT_EQ(TextOfReturned(Take(xlGetPCurveParams(&unknown))),
              "Err: PCurve object Nobody:2 does not exist in the pool.");
}

TEST_F(PopulationFunctionsTest, BuildFailureReachesTheCell) {
    // The pooled curve is copied, given an unknown method and added again under the same name, so
    // the bare handle Pop must now lead to the changed curve. The build's message reaches the cell
    // unaltered, with no Err: prefix.
    Object o = ObjectPool::Instance().Get("Pop", "PCURVE");
    o.SetProperty("BuildMethod", {PropertyValue("sprague")});
    ObjectPool::Instance().Add("Pop", "PCURVE", o);
    HostValue handle = CellText("Pop");
    EXPECT_EQ(TextOfReturned(Take(xlTotalNumber(&handle))), "Unknown BuildMethod sprague");
}

}  // namespace
