#include <gtest/gtest.h>

#include <limits>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
void xlAutoFree(HostValue*);
HostValue* xlNumber(HostValue*, HostValue*, HostValue*);
HostValue* xlTotalNumber(HostValue*);
HostValue* xlGetPCurveParams(HostValue*);
}

namespace {

struct Cell {
    std::uint16_t type = 0;
    double num = 0;
    std::string text;
};
struct Answer {
    std::uint16_t type = 0;
    int rows = 1;
    int columns = 1;
    std::vector<Cell> cells;
    const Cell& At(int r, int c) const { return cells[static_cast<std::size_t>(r * columns + c)]; }
};

Cell ReadCell(const HostValue& v) {
    Cell c{HostBaseType(v), 0, ""};
    if (c.type == kHostNum) c.num = v.val.num;
    if (c.type == kHostStr) c.text = TextOf(v);
    return c;
}

// The result read back into plain values, then handed to xlAutoFree.
Answer Take(HostValue* result) {
    Answer a;
    EXPECT_NE(result, nullptr);
    if (result == nullptr) return a;
    a.type = HostBaseType(*result);
    if (a.type == kHostMulti) {
        a.rows = result->val.array.rows;
        a.columns = result->val.array.columns;
        for (int k = 0; k < a.rows * a.columns; ++k) a.cells.push_back(ReadCell(result->val.array.values[k]));
    } else {
        a.cells.push_back(ReadCell(*result));
    }
    xlAutoFree(result);
    return a;
}

double NumberOf(const Answer& a) {
    EXPECT_EQ(a.type, kHostNum) << (a.cells.empty() ? "" : a.cells[0].text);
    return a.cells.empty() ? 0.0 : a.cells[0].num;
}
std::string TextOfAnswer(const Answer& a) {
    EXPECT_EQ(a.type, kHostStr);
    return a.cells.empty() ? "" : a.cells[0].text;
}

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
        m_Handle = ObjectPool::Instance().Add("Pop", "PCURVE", o);
    }
    void TearDown() override {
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
    HostValue zero = CellNum(0.0);
    EXPECT_EQ(NumberOf(Take(xlNumber(&handle, &age, &zero))), 0.0);
    // Arguments may come as one-cell references.
    HostValue ageRef = FakeHost::Instance().Range({{CellNum(2.0)}});
    HostValue handleRef = FakeHost::Instance().Range({{CellText("Pop")}});
    EXPECT_DOUBLE_EQ(NumberOf(Take(xlNumber(&handleRef, &ageRef, &missing))), 10.0);
}

TEST_F(PopulationFunctionsTest, TotalNumberIsTheWholePopulation) {
    HostValue handle = CellText("Pop");
    EXPECT_DOUBLE_EQ(NumberOf(Take(xlTotalNumber(&handle))), 150.0);
}

TEST_F(PopulationFunctionsTest, GetPCurveParamsPutsOneParameterInEachColumn) {
    HostValue handle = CellText(m_Handle);
    const Answer a = Take(xlGetPCurveParams(&handle));
    ASSERT_EQ(a.type, kHostMulti);
    ASSERT_EQ(a.rows, 4);  // the names, then X = 0, 5, 110 and its companions
    ASSERT_EQ(a.columns, 3);
    EXPECT_EQ(a.At(0, 0).text, "X");
    EXPECT_EQ(a.At(0, 1).text, "AD");
    EXPECT_EQ(a.At(0, 2).text, "NUM");
    EXPECT_EQ(a.At(3, 0).num, 110.0);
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
    HostValue missing = CellMissing();
    HostValue unknown = CellText("Nobody:2");
    EXPECT_EQ(TextOfAnswer(Take(xlNumber(&number, &number, &missing))),
              "Err: Could not convert PCurveHandle to a string.");
    EXPECT_EQ(TextOfAnswer(Take(xlNumber(&good, &text, &missing))), "Err: Could not convert Age to a float.");
    EXPECT_EQ(TextOfAnswer(Take(xlNumber(&good, &missing, &missing))), "Err: Could not convert Age to a float.");
    EXPECT_EQ(TextOfAnswer(Take(xlNumber(&good, &number, &text))), "Err: Could not convert AgeInterval to a float.");
    // A reference to an empty cell is read, not defaulted.
    EXPECT_EQ(TextOfAnswer(Take(xlNumber(&good, &number, &empty))),
              "Err: Could not convert AgeInterval to a float.");
    EXPECT_EQ(TextOfAnswer(Take(xlNumber(&unknown, &number, &missing))),
              "Err: PCurve object Nobody:2 does not exist in the pool.");
    EXPECT_EQ(TextOfAnswer(Take(xlTotalNumber(&number))), "Err: Could not convert PCurveHandle to a string.");
    EXPECT_EQ(TextOfAnswer(Take(xlTotalNumber(&unknown))), "Err: PCurve object Nobody:2 does not exist in the pool.");
    EXPECT_EQ(TextOfAnswer(Take(xlGetPCurveParams(&number))), "Err: Could not convert PCurveHandle to a string.");
    EXPECT_EQ(TextOfAnswer(Take(xlGetPCurveParams(&unknown))),
              "Err: PCurve object Nobody:2 does not exist in the pool.");
}

TEST_F(PopulationFunctionsTest, BuildFailureReachesTheCell) {
    Object o = ObjectPool::Instance().Get("Pop", "PCURVE");
    o.SetProperty("BuildMethod", {PropertyValue("sprague")});
    ObjectPool::Instance().Add("Pop", "PCURVE", o);
    HostValue handle = CellText("Pop");
    EXPECT_EQ(TextOfAnswer(Take(xlTotalNumber(&handle))), "Unknown BuildMethod sprague");
}

}  // namespace
