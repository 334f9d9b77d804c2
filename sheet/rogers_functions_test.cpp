/*
 * Calls the three worksheet functions of migration with return as the host would and checks their
 * numbers, handles and messages. The fixture puts four objects in the shared pool before each test
 * and removes them afterwards. Their probabilities are flat over age, so each expected value
 * follows from a short recursion or a power. The two fitting tests rewrite rfTarget and then read
 * its table back from the pool, because the worksheet answer is only a handle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
// Names with C linkage carry no parameter types, so a declaration here that disagrees with the
// definition would still link. Change both together.
HostValue* xlMultiYearMigrationProb(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlCreateOneYearMig(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlCalibReturnMigration(HostValue*, HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

PropertyVector Numbers(const std::vector<double>& values) {
    PropertyVector v;
    FromDoubleVector(v, values);
    return v;
}

// Builds an object with the one subtable MigrationProbabilities. Columns are stored as given, so
// the caller must pass them with equal lengths.
Object Migration(const std::string& name, std::initializer_list<std::pair<const char*, std::vector<double>>> columns) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "MIGRATION";
    obj.SetProperty("Population", {PropertyValue("NLD/NL")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue("CONSTANT_INTENSITY")});
    PropertyTable& table = obj.m_Subtables.At("MigrationProbabilities");
    for (const auto& column : columns) table.At(column.first) = Numbers(column.second);
    return obj;
}

// Flat one-year objects over ages 0 .. 100, and five-year rows to 50.
class RogersFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeHost::Instance().Reset();
        std::vector<double> ages;
        for (int a = 0; a <= 100; ++a) ages.push_back(a);
        Add(Migration("rfLeave", {{"Age", ages}, {"Probability", std::vector<double>(ages.size(), 0.1)}}));
        Add(Migration("rfBack", {{"Age", ages}, {"Probability", std::vector<double>(ages.size(), 0.5)}}));
        std::vector<double> start, end;
        for (int i = 0; i < 10; ++i) {
            start.push_back(5.0 * i);
            end.push_back(5.0 * i + 5.0);
        }
        // Five years of leaving 0.1 and returning 0.5, by the away recursion.
        double s = 1.0;
        // s is the chance of being present, starting at 1. Those away return with 0.5 and those
        // present stay with 0.9, so s runs 0.9, 0.86, 0.844, 0.8376, 0.83504 and the five-year
        // probability 1 - s is 0.16496.
        for (int k = 0; k < 5; ++k) s = (1.0 - s) * 0.5 + s * 0.9;
        Add(Migration("rfMulti", {{"StartAge", start}, {"EndAge", end},
                                  {"Probability", std::vector<double>(10, 1.0 - s)}}));
        // The 0.2 is only a starting value. It differs from both fitted answers, 0.40951 and
        // 0.96875, so a call that left the table alone would fail the tests.
        Add(Migration("rfTarget", {{"StartAge", start}, {"EndAge", end},
                                   {"Probability", std::vector<double>(10, 0.2)}}));
    }
    void TearDown() override {
        // The pool outlives a test, and both fitting tests expect rfTarget:1 from their first call
        // whichever of them runs first.
        for (const char* name : {"rfLeave", "rfBack", "rfMulti", "rfTarget"})
            ObjectPool::Instance().Delete(name, "MIGRATION");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }
    static void Add(const Object& obj) { ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj); }
};

// One-year 0.1 and return 0.5: 0.1 after one year, 0.1 * 0.5 + 0.9 * 0.1
// = 0.14 after two; 1.5 years take two steps.
TEST_F(RogersFunctionsTest, MultiYearMigrationProb) {
    // A handle is accepted with its count, as rfLeave:0, or as the bare name.
    HostValue one = CellText("rfLeave:0"), back = CellText("rfBack"), age = CellNum(30.0);
    struct Case { HostValue interval; double expected; };
    // An interval of zero or less answers 0, not an error.
    Case cases[] = {{CellMissing(), 0.1}, {CellNum(2.0), 0.14}, {CellNum(1.5), 0.14}, {CellNum(0.0), 0.0},
                    {CellNum(-1.0), 0.0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_NEAR(NumberOf(Take(xlMultiYearMigrationProb(&one, &back, &age, &c.interval))), c.expected, 1e-12);
    }
}

TEST_F(RogersFunctionsTest, ArgumentMessages) {
    // An error cell converts neither to text nor to a number, so it serves as the bad value in
    // every position. Each call has one bad argument, which ties the message to that position. The
    // names need not suit the function, since reading fails before any object is looked up.
    HostValue text = CellText("rfLeave"), num = CellNum(3.0), bad = CellErr(7), missing = CellMissing();
    EXPECT_EQ(TakeText(xlMultiYearMigrationProb(&bad, &text, &num, &missing)),
              "Err: Could not convert OneYearHandle to a string.");
    EXPECT_EQ(TakeText(xlMultiYearMigrationProb(&text, &bad, &num, &missing)),
              "Err: Could not convert ReturnHandle to a string.");
    EXPECT_EQ(TakeText(xlMultiYearMigrationProb(&text, &text, &bad, &missing)),
              "Err: Could not convert Age to a float.");
    EXPECT_EQ(TakeText(xlMultiYearMigrationProb(&text, &text, &num, &bad)),
              "Err: Could not convert AgeInterval to a float.");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&bad, &text, &text, &missing)),
              "Err: Could not convert OneYearHandle to a string");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&text, &bad, &text, &missing)),
              "Err: Could not convert MultiYearHandle to a string");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&text, &text, &bad, &missing)),
              "Err: Could not convert ReturnHandle to a string");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&text, &text, &text, &bad)),
              "Err: Could not convert ExtraInfoString to a string");
    EXPECT_EQ(TakeText(xlCalibReturnMigration(&bad, &text, &text, &missing)),
              "Err: Could not convert ReturnHandle to a string");
    EXPECT_EQ(TakeText(xlCalibReturnMigration(&text, &bad, &text, &missing)),
              "Err: Could not convert OneYearHandle to a string");
    EXPECT_EQ(TakeText(xlCalibReturnMigration(&text, &text, &bad, &missing)),
              "Err: Could not convert MultiYearHandle to a string");
    EXPECT_EQ(TakeText(xlCalibReturnMigration(&text, &text, &text, &bad)),
              "Err: Could not convert ExtraInfoString to a string");
    // This argument reads well as text, so the message comes from the pool lookup and must reach
    // the cell unchanged.
    HostValue nobody = CellText("rfNobody");
    EXPECT_EQ(TakeText(xlMultiYearMigrationProb(&nobody, &text, &num, &missing)),
              "Err: Migration object rfNobody does not exist in the pool.");
}

// Each successful call stores the object again, so its handle counts up.
TEST_F(RogersFunctionsTest, CreateOneYearMigReturnsTheNewHandle) {
    HostValue target = CellText("rfTarget"), multi = CellText("rfMulti:0"), back = CellText("rfBack"),
              missing = CellMissing(), extra = CellText("\"MAXITS=20\"");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&target, &multi, &back, &missing)), "rfTarget:1");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&target, &multi, &back, &extra)), "rfTarget:2");
    // The multi-year rows came from one-year 0.1: five years of it.
    const PropertyTable& table =
        *ObjectPool::Instance().Find("rfTarget", "MIGRATION")->m_Subtables.Find("MigrationProbabilities");
    // The multi-year rows of 0.16496 include people who left and came back. Taking out the return
    // of 0.5 gives a yearly 0.1, and over five years without return 1 - 0.9^5 = 0.40951.
    for (double p : ToDoubleVector(*table.Find("Probability"))) EXPECT_NEAR(p, 1.0 - std::pow(0.9, 5), 1e-6);
    HostValue wrong = CellText("\"MAXITS=-1\"");
    EXPECT_EQ(TakeText(xlCreateOneYearMig(&target, &multi, &back, &wrong)), "Negative MaxIts: -1");
    // The rejected option must leave the stored object alone, so the count stays at 2 from the two
    // good calls.
    EXPECT_EQ(ObjectPool::Instance().GetCounter("rfTarget", "MIGRATION"), 2);
}

TEST_F(RogersFunctionsTest, CalibReturnMigrationReturnsTheNewHandle) {
    HostValue target = CellText("rfTarget"), one = CellText("rfLeave"), multi = CellText("rfMulti"),
              extra = CellText("\"PENALTY=1\"");
    EXPECT_EQ(TakeText(xlCalibReturnMigration(&target, &one, &multi, &extra)), "rfTarget:1");
    // The rows came from return 0.5: five years of it.
    const PropertyTable& table =
        *ObjectPool::Instance().Find("rfTarget", "MIGRATION")->m_Subtables.Find("MigrationProbabilities");
    // The expected value is 1 - 0.5^5 = 0.96875, checked to 1e-4 where the one-year fit is held to
    // 1e-6.
    for (double p : ToDoubleVector(*table.Find("Probability"))) EXPECT_NEAR(p, 1.0 - std::pow(0.5, 5), 1e-4);
}

}  // namespace
