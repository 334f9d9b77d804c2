/*
 * Calls the exported fertility functions as the host would, with cells or references as arguments,
 * and compares the cells they return. The fixture stores one fertility, one population and one
 * mortality object whose results can be worked out by hand. Results go through Take, which also
 * frees them, and TearDown checks that coerced copies were given back. The tests cover the
 * defaults of optional arguments, the values, and the messages for arguments or objects that do
 * not work.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fertility/fertility_testing.h"
#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
// C linkage carries no parameter types, so a wrong parameter list here would still link. Keep
// these in step with the definitions by hand.
HostValue* xlFertRate(HostValue*, HostValue*, HostValue*);
HostValue* xlTotalFertRate(HostValue*);
HostValue* xlGetFertParams(HostValue*);
HostValue* xlNetReproRate(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlBirths(HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;
using namespace fertility_testing;

// "SheetFert": HYBRID_FERT from ages 15, 20, 25, 30 with rates 0.1, 0.2,
// 0.05, 0 (total 1.75, F(20) = 0.5, F(25) = 1.5); "SheetPop": 100 women per
// year of age on [0, 100); "SheetMort": nobody dies before 60.
class FertilityFunctionsTest : public ::testing::Test {
protected:
    // Reset comes first so that copies left by an earlier test cannot upset the count checked in
    // TearDown.
    void SetUp() override {
        FakeHost::Instance().Reset();
        // Each rate holds for five years: 5 * 0.1 = 0.5 by age 20, plus 5 * 0.2 makes 1.5 by 25,
        // plus 5 * 0.05 makes 1.75 by 30, after which nothing is added.
        m_Fert = Store(FertObject("SheetFert", {15, 20, 25, 30}, {0.1, 0.2, 0.05, 0.0}, "HYBRID_FERT"));
        m_Pop = Store(UniformPCurveObject("SheetPop", 100.0));
        m_Mort = Store(NoDeathsBefore60("SheetMort"));
    }
    // The pool outlives the test, so the objects are removed by name, including any that a test
    // stored again under the same name.
    void TearDown() override {
        ObjectPool::Instance().Delete("SheetFert", "FERTILITY");
        ObjectPool::Instance().Delete("SheetPop", "PCURVE");
        ObjectPool::Instance().Delete("SheetMort", "MORTALITY");
        EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0);
    }

    std::string m_Fert, m_Pop, m_Mort;
};

TEST_F(FertilityFunctionsTest, FertRateDefaultsItsIntervalToOneYear) {
    HostValue handle = CellText(m_Fert);
    HostValue age = CellNum(20.0);
    HostValue missing = CellMissing();
    HostValue one = CellNum(1.0);
    const double byDefault = NumberOf(Take(xlFertRate(&handle, &age, &missing)));
    // Exact equality is right here: both calls should do the same arithmetic, and a changed
    // default would show.
    EXPECT_EQ(byDefault, NumberOf(Take(xlFertRate(&handle, &age, &one))));
    // The node rate at 20 is the mean of the rates on either side, 0.1 and 0.2.
    EXPECT_GT(byDefault, 0.15);  // rising from the node rate 0.15 at 20
    HostValue five = CellNum(5.0);
    EXPECT_NEAR(NumberOf(Take(xlFertRate(&handle, &age, &five))), 0.2, 1e-15);  // (1.5 - 0.5) / 5
    HostValue zero = CellNum(0.0);
    EXPECT_NEAR(NumberOf(Take(xlFertRate(&handle, &age, &zero))), 0.15, 1e-15);  // the rate at 20
    // The same call through references, with the bare name in place of the stored handle. Reading
    // them makes the host hand out copies, which TearDown then counts.
    HostValue handleRef = FakeHost::Instance().Range({{CellText("SheetFert")}});
    HostValue ageRef = FakeHost::Instance().Range({{CellNum(20.0)}});
    EXPECT_EQ(NumberOf(Take(xlFertRate(&handleRef, &ageRef, &missing))), byDefault);
}

TEST_F(FertilityFunctionsTest, TotalFertRateAndGetFertParams) {
    HostValue handle = CellText(m_Fert);
    EXPECT_NEAR(NumberOf(Take(xlTotalFertRate(&handle))), 1.75, 1e-15);
    const Returned a = Take(xlGetFertParams(&handle));
    // The shape is asserted, not just expected, because the lookups below would reach past the
    // cells of a smaller result.
    ASSERT_EQ(a.type, kHostMulti);
    ASSERT_EQ(a.rows, 6);  // the names, then the nodes 15, 20, 25, 30, 31
    ASSERT_EQ(a.columns, 4);
    EXPECT_EQ(a.At(0, 0).text, "X");
    EXPECT_EQ(a.At(0, 1).text, "FR");
    EXPECT_EQ(a.At(0, 2).text, "C");
    EXPECT_EQ(a.At(0, 3).text, "SFR");
    EXPECT_EQ(a.At(5, 0).num, 31.0);
    // Row 0 holds the names and row 1 the node 15, so row 2 is the node 20.
    EXPECT_NEAR(a.At(2, 1).num, 0.15, 1e-15);
    // The last row's running sum is the total rate.
    EXPECT_NEAR(a.At(5, 3).num, 1.75, 1e-15);
}

// Nobody dies before 60 and births end by 31, so survival does not lower the result: it is the
// total rate divided by one plus the sex ratio.
TEST_F(FertilityFunctionsTest, NetReproRateDefaultsSexRatioAndEpsilon) {
    HostValue fert = CellText(m_Fert);
    HostValue mort = CellText(m_Mort);
    HostValue missing = CellMissing();
    HostValue ratio = CellNum(1.05);
    HostValue eps = CellNum(1e-6);
    const double byDefault = NumberOf(Take(xlNetReproRate(&fert, &mort, &missing, &missing)));
    EXPECT_EQ(byDefault, NumberOf(Take(xlNetReproRate(&fert, &mort, &ratio, &eps))));
    // With the default epsilon the result is held to one part in ten thousand, about 0.000085
    // here; the finer epsilon below is held to 1e-7.
    EXPECT_NEAR(byDefault, 1.75 / 2.05, 1e-4 * 1.75 / 2.05);
    HostValue fine = CellNum(1e-10);
    HostValue even = CellNum(1.0);
    EXPECT_NEAR(NumberOf(Take(xlNetReproRate(&fert, &mort, &missing, &fine))), 1.75 / 2.05, 1e-7);
    // A ratio of 1 halves the total: 0.875.
    EXPECT_NEAR(NumberOf(Take(xlNetReproRate(&fert, &mort, &even, &fine))), 1.75 / 2.0, 1e-7);
}

TEST_F(FertilityFunctionsTest, BirthsDefaultsEpsilon) {
    HostValue fert = CellText(m_Fert);
    HostValue pop = CellText(m_Pop);
    HostValue missing = CellMissing();
    HostValue eps = CellNum(1e-6);
    const double byDefault = NumberOf(Take(xlBirths(&fert, &pop, &missing)));
    // Passing the default value by hand must give the very same number; a changed default would
    // show here.
    EXPECT_EQ(byDefault, NumberOf(Take(xlBirths(&fert, &pop, &eps))));
    HostValue fine = CellNum(1e-10);
    EXPECT_NEAR(NumberOf(Take(xlBirths(&fert, &pop, &fine))), 175.0, 175.0 * 1e-7);  // 100 * 1.75
}

// The argument messages in the order the arguments are read, then the
// services' messages.
TEST_F(FertilityFunctionsTest, ArgumentsThatCannotBeReadGiveTheirMessages) {
    HostValue fert = CellText("SheetFert");
    HostValue mort = CellText("SheetMort");
    HostValue pop = CellText("SheetPop");
    // One number plays two parts: it cannot be read as a handle, yet it is a valid age.
    HostValue number = CellNum(3.0);
    HostValue text = CellText("three");
    // A reference to an empty cell is not a missing argument. It must give the conversion message
    // where a missing one would take the default.
    HostValue empty = FakeHost::Instance().Range({{CellNil()}});
    HostValue missing = CellMissing();
    // No such object is stored; the message must repeat the handle with its number.
    HostValue unknown = CellText("Nobody:2");
    // Reads well as a number, so it gets past the argument reading and meets the range checks of
    // the services.
    HostValue negative = CellNum(-1.0);
    struct Case {
        const char* what;
        HostValue* result;
        const char* message;
    };
    // The functions all run while this table is built, before the first result is read. Each must
    // therefore return storage of its own; a shared result cell would show the last message
    // everywhere.
    const Case cases[] = {
        {"FertRate handle", xlFertRate(&number, &number, &missing), "Err: Could not convert FertHandle to a string."},
        {"FertRate age", xlFertRate(&fert, &text, &missing), "Err: Could not convert Age to a float."},
        {"FertRate missing age", xlFertRate(&fert, &missing, &missing), "Err: Could not convert Age to a float."},
        {"FertRate interval", xlFertRate(&fert, &number, &text), "Err: Could not convert AgeInterval to a float."},
        {"FertRate empty interval", xlFertRate(&fert, &number, &empty),
         "Err: Could not convert AgeInterval to a float."},
        {"FertRate unknown", xlFertRate(&unknown, &number, &missing),
         "Err: Fertility object Nobody:2 does not exist in the pool."},
        {"TotalFertRate handle", xlTotalFertRate(&number), "Err: Could not convert FertHandle to a string."},
        {"TotalFertRate unknown", xlTotalFertRate(&unknown), "Err: Fertility object Nobody:2 does not exist in the pool."},
        {"GetFertParams handle", xlGetFertParams(&number), "Err: Could not convert FertHandle to a string."},
        {"GetFertParams unknown", xlGetFertParams(&unknown), "Err: Fertility object Nobody:2 does not exist in the pool."},
        {"NetReproRate handle", xlNetReproRate(&number, &mort, &missing, &missing),
         "Err: Could not convert FertHandle to string"},
        {"NetReproRate mortality", xlNetReproRate(&fert, &number, &missing, &missing),
         "Err: Could not convert MortHandle to string"},
        {"NetReproRate sex ratio", xlNetReproRate(&fert, &mort, &text, &missing),
         "Err: Could not convert SexRatio to a float"},
        {"NetReproRate empty sex ratio", xlNetReproRate(&fert, &mort, &empty, &missing),
         "Err: Could not convert SexRatio to a float"},
        {"NetReproRate epsilon", xlNetReproRate(&fert, &mort, &missing, &text),
         "Err: Could not convert Epsilon to a float"},
        {"NetReproRate bad sex ratio", xlNetReproRate(&fert, &mort, &negative, &missing),
         "SexRatio must be greater than -1"},
        {"NetReproRate bad epsilon", xlNetReproRate(&fert, &mort, &missing, &negative), "Epsilon must be positive"},
        {"NetReproRate unknown", xlNetReproRate(&fert, &unknown, &missing, &missing),
         "Err: Mortality object Nobody:2 does not exist in the pool."},
        {"Births handle", xlBirths(&number, &pop, &missing), "Err: Could not convert FertHandle to string"},
        {"Births population", xlBirths(&fert, &number, &missing), "Err: Could not convert PCurveHandle to string"},
        {"Births epsilon", xlBirths(&fert, &pop, &text), "Err: Could not convert Epsilon to a float"},
        {"Births empty epsilon", xlBirths(&fert, &pop, &empty), "Err: Could not convert Epsilon to a float"},
        {"Births bad epsilon", xlBirths(&fert, &pop, &negative), "Epsilon must be positive"},
        {"Births unknown", xlBirths(&unknown, &pop, &missing),
         "Err: Fertility object Nobody:2 does not exist in the pool."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Take frees the result, so a case can be read only once.
        EXPECT_EQ(TextOfReturned(Take(c.result)), c.message);
    }
}

TEST_F(FertilityFunctionsTest, MismatchAndBuildFailureReachTheCell) {
    // Same name and numbers as the fixture's curve, but another population, so the mismatch is the
    // only reason for Births to fail.
    Object other = UniformPCurveObject("SheetPop", 100.0);
    other.SetProperty("Population", {PropertyValue("NLB")});
    Store(other);
    HostValue fert = CellText("SheetFert");
    HostValue pop = CellText("SheetPop");
    HostValue missing = CellMissing();
    EXPECT_EQ(TextOfReturned(Take(xlBirths(&fert, &pop, &missing))),
              "FromPop in FertHandle does not match Pop in PCurveHandle");
    // Storing does not check the build method; the failure appears when a rate is asked for. The
    // bare name must now find this object, as the earlier one would answer with a number.
    Store(FertObject("SheetFert", {15, 20}, {0.1, 0.2}, "beers"));
    EXPECT_EQ(TextOfReturned(Take(xlTotalFertRate(&fert))), "Unknown BuildMethod beers");
}

}  // namespace
