/*
 * Checks the mortality worksheet functions from end to end: objects are made with the sheet's own
 * create function, measured through the exported functions, and compared with closed formulas or
 * exact message texts. Helpers turn short argument lists into full calls padded with Missing
 * values. Most numeric cases use a constant force of mortality, for which every life-table measure
 * has a simple exponential form. The remaining tests cover table-shaped answers, replacing and
 * deleting objects, the order of checks and failures that surface late. The object pool outlives a
 * single test, so each test creates objects under names of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sheet/fake_host.h"
#include "sheet/sheet.h"
#include "store/store.h"

extern "C" {
// CreateObj has 19 parameters, and CreateRates pads its argument list to that same number. Names
// with C linkage carry no parameter types, so these lists have to be kept equal to the definitions
// by hand.
HostValue* xlCreateObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlDeleteObjs(HostValue*, HostValue*);
HostValue* xlSurvFrac(HostValue*, HostValue*, HostValue*);
HostValue* xlDeathRate(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlDeaths(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlDeathProb(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlSurvProb(HostValue*, HostValue*, HostValue*);
HostValue* xlYearsLived(HostValue*, HostValue*, HostValue*);
HostValue* xlYearsLivedAfter(HostValue*, HostValue*);
HostValue* xlLifeExp(HostValue*, HostValue*);
HostValue* xlGetMortParams(HostValue*);
HostValue* xlDeathDist(HostValue*, HostValue*, HostValue*);
HostValue* xlDyingProb(HostValue*, HostValue*, HostValue*);
HostValue* xlSDSurvFrac(HostValue*, HostValue*, HostValue*);
HostValue* xlSDYearsLived(HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlSDYearsLivedAfter(HostValue*, HostValue*, HostValue*);
HostValue* xlCreateScenarioMort(HostValue*, HostValue*, HostValue*);
}

namespace {

using namespace fake_host;

// The constant yearly force of mortality behind most expected values; E uses it as well.
constexpr double kMu = 0.02;

class MortalityFunctionsTest : public ::testing::Test {
protected:
    // Objects are not deleted between tests here. Creating a name a second time gives the suffix
    // ":1", as the replacement test shows, so a new test that expects ":0" needs a name not used
    // before.
    void SetUp() override { FakeHost::Instance().Reset(); }
    // Fails a test that leaves a returned value with the host; the tests pass their results
    // through Take.
    void TearDown() override { EXPECT_EQ(FakeHost::Instance().outstandingCopies, 0); }

    HostValue Range(const std::vector<std::vector<HostValue>>& rows) { return FakeHost::Instance().Range(rows); }

    // A MORTALITY object made by CreateObj: body Population, Date and
    // BuildMethod, and a DeathRates table of single years 0 .. lastAge at
    // rate mu (the last row open), or of the given ages and rates.
    std::string CreateRates(const std::string& name, const std::vector<double>& ages, const std::vector<double>& rates,
                            const std::string& method = "CONSTANT_FORCE") {
        // Ages and rates are paired by index, and the loop follows the ages, so rates must be at
        // least as long.
        std::vector<std::vector<HostValue>> table;
        for (std::size_t i = 0; i < ages.size(); ++i) table.push_back({CellNum(ages[i]), CellNum(rates[i])});
        // In order: name, type, the body's property names, their values, the table's name, its
        // header row and its data. These are 7 of the 19 arguments, and the other 12 are filled up
        // as Missing.
        std::vector<HostValue> args{CellText(name),
                                    CellText("Mortality"),
                                    Range({{CellText("Population")}, {CellText("Date")}, {CellText("BuildMethod")}}),
                                    Range({{CellText("Total")}, {CellNum(20200101)}, {CellText(method)}}),
                                    CellText("DeathRates"),
                                    Range({{CellText("Age"), CellText("Rate")}}),
                                    Range(table)};
        // The text is the new handle, such as "SheetLife:0". If creation fails it is the message
        // instead, which the callers' ASSERT_EQ then prints.
        return Take(CallPadded<19>(xlCreateObj, std::move(args))).Text();
    }
    std::string CreateConstant(const std::string& name, double mu, int lastAge = 100) {
        std::vector<double> ages, rates;
        // Runs up to and including lastAge, so the default makes 101 rows, 0 to 100. The last row
        // is open and carries the same rate on to higher ages.
        for (int a = 0; a <= lastAge; ++a) {
            ages.push_back(a);
            rates.push_back(mu);
        }
        return CreateRates(name, ages, rates);
    }
};

// Every argument as a record; Missing where left out.
Returned Call(HostValue* (*f)(HostValue*, HostValue*), std::vector<HostValue> values) {
    // The overloads are chosen by the number of parameters of the function passed in, and the
    // padding count must equal that number. One-argument functions have no overload and are called
    // directly through Take.
    return Take(CallPadded<2>(f, std::move(values)));
}
Returned Call(HostValue* (*f)(HostValue*, HostValue*, HostValue*), std::vector<HostValue> values) {
    return Take(CallPadded<3>(f, std::move(values)));
}
Returned Call(HostValue* (*f)(HostValue*, HostValue*, HostValue*, HostValue*), std::vector<HostValue> values) {
    return Take(CallPadded<4>(f, std::move(values)));
}

// Survival from birth to age x under the constant force. Because the force does not change, E(n)
// is also the probability of surviving n more years from any age.
double E(double x) { return std::exp(-kMu * x); }

// The call takes the handle as a parameter so that the same case can be run with several spellings
// of one handle.
struct LifeTableCase {
    const char* name;
    std::function<Returned(const HostValue& handle)> call;
    double expected;
};

// With a constant force the results depend little on age: DeathProb at 30 over 5 years is 1 -
// E(5), with no 30 in it. YearsLivedAfter at 10 is 50 x e^(-0.2), about 40.94. Age 120 lies beyond
// the last row at 100, so that case relies on the open row and still gives 50.
TEST_F(MortalityFunctionsTest, ConstantHazardLifeTable) {
    ASSERT_EQ(CreateConstant("SheetLife", kMu), "SheetLife:0");
    // S = e^(-mu x), rate mu, e(x) = 1/mu = 50; AgeInterval defaults to 1 and LifeExp's Age to 0.
    const LifeTableCase cases[] = {
        {"SurvFrac", [](const HostValue& h) { return Call(xlSurvFrac, {h, CellNum(10)}); }, E(10)},
        {"DeathRate", [](const HostValue& h) { return Call(xlDeathRate, {h, CellNum(30)}); }, kMu},
        {"DeathRate over 10", [](const HostValue& h) { return Call(xlDeathRate, {h, CellNum(30), CellNum(10)}); }, kMu},
        {"Deaths", [](const HostValue& h) { return Call(xlDeaths, {h, CellNum(30)}); }, E(30) - E(31)},
        {"DeathProb", [](const HostValue& h) { return Call(xlDeathProb, {h, CellNum(30)}); }, 1 - E(1)},
        {"DeathProb over 5", [](const HostValue& h) { return Call(xlDeathProb, {h, CellNum(30), CellNum(5)}); },
         1 - E(5)},
        {"SurvProb", [](const HostValue& h) { return Call(xlSurvProb, {h, CellNum(30)}); }, E(1)},
        {"YearsLived", [](const HostValue& h) { return Call(xlYearsLived, {h, CellNum(30)}); },
         (E(30) - E(31)) / kMu},
        {"YearsLivedAfter", [](const HostValue& h) { return Call(xlYearsLivedAfter, {h, CellNum(10)}); },
         50 * std::exp(-0.2)},
        {"LifeExp at birth", [](const HostValue& h) { return Call(xlLifeExp, {h}); }, 50},
        {"LifeExp at 120", [](const HostValue& h) { return Call(xlLifeExp, {h, CellNum(120)}); }, 50},
        {"DeathDist", [](const HostValue& h) { return Call(xlDeathDist, {h, CellNum(10)}); }, 1 - E(10)},
    };
    // All three spellings must find the object. The number after the colon does not select a
    // version: ":7" was never created and still gives the same answers.
    for (const char* handle : {"SheetLife", "SheetLife:0", "SheetLife:7"}) {
        for (const LifeTableCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " of " + handle);
            const Returned a = c.call(CellText(handle));
            // The type is asserted first, so that a message in place of a number is printed and
            // the comparison is not attempted.
            ASSERT_EQ(a.type, kHostNum) << a.Text();
            // The tolerance is absolute for expected values up to 1 and relative above that: 1e-12
            // for a probability, 5e-11 for a life expectancy of 50.
            EXPECT_NEAR(a.Num(), c.expected, 1e-12 * std::max(1.0, c.expected));
        }
    }
}

// The object exists and is valid, so each message must come from reading the arguments. In the
// SDYearsLived interval case the cause "A" would fail later for want of cause data, yet the
// interval's message appears because all arguments are read before the measure is called.
TEST_F(MortalityFunctionsTest, ArgumentsThatDoNotReadGiveTheirMessages) {
    ASSERT_EQ(CreateConstant("SheetArgs", kMu, 3), "SheetArgs:0");
    const HostValue h = CellText("SheetArgs");
    const HostValue age = CellNum(1);
    const HostValue one = CellNum(1);
    const HostValue number = CellNum(3);
    // The lambdas capture the values above by reference, which holds because they are run inside
    // this test. The GetMortParams case copies its argument since the function takes a pointer to
    // a non-const value.
    struct Case { const char* what; std::function<Returned()> call; std::string message; };
    const Case cases[] = {
        {"handle a number", [&] { return Call(xlDeathRate, {number, age}); },
         "Err: Could not convert MortHandle to a string."},
        {"age a text of digits", [&] { return Call(xlSurvFrac, {h, CellText("40")}); },
         "Err: Could not convert Age to a float."},
        {"age missing where required", [&] { return Call(xlYearsLivedAfter, {h}); },
         "Err: Could not convert Age to a float."},
        {"interval an empty cell", [&] { return Call(xlDeathRate, {h, age, Range({{CellNil()}})}); },
         "Err: Could not convert AgeInterval to a float."},
        {"DeathRate cause", [&] { return Call(xlDeathRate, {h, age, one, number}); },
         "Err: Could not convert Cause to a string"},
        {"Deaths cause", [&] { return Call(xlDeaths, {h, age, one, number}); },
         "Err: Could not convert Cause to a string"},
        {"DeathProb cause", [&] { return Call(xlDeathProb, {h, age, one, number}); },
         "Err: Could not convert Cause to a string"},
        {"SurvFrac cause", [&] { return Call(xlSurvFrac, {h, age, number}); },
         "Err: Coudl not convert Cause to a string"},
        {"DeathDist cause", [&] { return Call(xlDeathDist, {h, age, number}); },
         "Err: Coudl not convert Cause to a string"},
        {"DyingProb cause missing", [&] { return Call(xlDyingProb, {h, CellMissing(), age}); },
         "Err: Coudl not convert Cause to a string"},
        {"SDSurvFrac cause missing", [&] { return Call(xlSDSurvFrac, {h, CellMissing(), age}); },
         "Err: Coudl not convert Cause to a string"},
        {"SDYearsLived cause missing", [&] { return Call(xlSDYearsLived, {h, CellMissing(), age}); },
         "Err: Could not convert Cause to a string."},
        {"SDYearsLivedAfter cause missing", [&] { return Call(xlSDYearsLivedAfter, {h, CellMissing(), age}); },
         "Err: Could not convert Cause to a string."},
        {"SDYearsLived interval", [&] { return Call(xlSDYearsLived, {h, CellText("A"), age, CellText("x")}); },
         "Err: Could not convert AgeInterval to a float."},
        {"scenario new handle", [&] { return Call(xlCreateScenarioMort, {number, h, h}); },
         "Err: Could not convert NewMortHandle to a string"},
        {"scenario handle", [&] { return Call(xlCreateScenarioMort, {h, number, h}); },
         "Err: Could not convert MortHandle to a string"},
        {"scenario scenario", [&] { return Call(xlCreateScenarioMort, {h, h, CellMissing()}); },
         "Err: Could not convert ScenarioHandle to a string"},
        {"GetMortParams handle", [&] { HostValue n = number; return Take(xlGetMortParams(&n)); },
         "Err: Could not convert MortHandle to a string."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole text is compared, because the Cause messages differ from function to function
        // by a spelling or a full stop.
        EXPECT_EQ(c.call().Text(), c.message);
    }
}

TEST_F(MortalityFunctionsTest, AgeFromAOneCellRange) {
    // The rows stop at age 3, so age 40 falls in the open last row, where the same rate still
    // gives E(40).
    ASSERT_EQ(CreateConstant("SheetRange", kMu, 3), "SheetRange:0");
    const Returned a = Call(xlSurvFrac, {CellText("SheetRange"), Range({{CellNum(40)}})});
    EXPECT_NEAR(a.Num(), E(40), 1e-15) << a.Text();
}

TEST_F(MortalityFunctionsTest, SurvFracWithoutAgeGivesTheNodeTable) {
    // The rates apply to [0, 1), [1, 5) and 5 onwards. Steps of unequal length make a mix-up of
    // ages and row numbers visible.
    ASSERT_EQ(CreateRates("SheetNodes", {0, 1, 5}, {0.02, 0.001, 0.05}), "SheetNodes:0");
    // The cause is not read without an age, whatever it holds.
    for (const HostValue cause : {CellMissing(), CellNum(3)}) {
        // A number does not read as a cause, so getting the table for CellNum(3) shows that the
        // cause was never looked at.
        const Returned a = Call(xlSurvFrac, {CellText("SheetNodes"), CellMissing(), cause});
        ASSERT_EQ(a.type, kHostMulti) << a.Text();
        ASSERT_EQ(a.rows, 3);
        ASSERT_EQ(a.columns, 3);
        // The rows start with the end of the first interval, age 1, and not with age 0.
        EXPECT_EQ(a.At(0, 0).num, 1.0);
        EXPECT_EQ(a.At(1, 0).num, 5.0);
        EXPECT_NEAR(a.At(1, 1).num, std::exp(-0.024), 1e-15);  // l(5) = e^-(0.02 + 4 x 0.001)
        EXPECT_NEAR(a.At(0, 2).num, (1 - std::exp(-0.02)) / 0.02, 1e-14);  // Y(1)
    }
}

TEST_F(MortalityFunctionsTest, GetMortParamsPutsEachParameterInAColumn) {
    ASSERT_EQ(CreateRates("SheetParams", {0, 1, 5}, {0.02, 0.001, 0.05}), "SheetParams:0");
    HostValue h = CellText("SheetParams");
    const Returned a = Take(xlGetMortParams(&h));
    ASSERT_EQ(a.type, kHostMulti) << a.Text();
    // One row of names and three of values, one for each of the three rates.
    ASSERT_EQ(a.rows, 4);
    ASSERT_EQ(a.columns, 4);
    EXPECT_EQ(a.At(0, 0).text, "Xend");
    EXPECT_EQ(a.At(0, 1).text, "Force");
    EXPECT_EQ(a.At(0, 2).text, "SF");
    EXPECT_EQ(a.At(0, 3).text, "SSF");
    // Row 0 holds the names, so row 2 is the second interval, [1, 5), with its rate of 0.001.
    EXPECT_EQ(a.At(2, 1).num, 0.001);
}

TEST_F(MortalityFunctionsTest, ReplacingAndDeletingTakeEffectAtOnce) {
    ASSERT_EQ(CreateConstant("SheetSwap", 0.01, 5), "SheetSwap:0");
    // This read comes before the replacement on purpose: if a curve kept from it were used again,
    // the next rate would still be 0.01.
    EXPECT_NEAR(Call(xlDeathRate, {CellText("SheetSwap"), CellNum(2)}).Num(), 0.01, 1e-15);
    ASSERT_EQ(CreateConstant("SheetSwap", 0.04, 5), "SheetSwap:1");
    // The handle ":0" was given out for the first object but now reads the replacement, so cells
    // that hold an older handle see the new rates.
    EXPECT_NEAR(Call(xlDeathRate, {CellText("SheetSwap:0"), CellNum(2)}).Num(), 0.04, 1e-15);
    // Life expectancy is 1 / 0.04 = 25.
    EXPECT_NEAR(Call(xlLifeExp, {CellText("SheetSwap:1")}).Num(), 25.0, 1e-12);
    HostValue handle = CellText("SheetSwap");
    HostValue type = CellText("MORTALITY");
    Take(xlDeleteObjs(&handle, &type));
    // After the deletion the lookup fails, even though the same object was measured just before,
    // and the message repeats the handle as it was passed.
    EXPECT_EQ(Call(xlDeathRate, {CellText("SheetSwap:1"), CellNum(2)}).Text(),
              "Err: Mortality object SheetSwap:1 does not exist in the pool.");
}

TEST_F(MortalityFunctionsTest, ZeroIntervalsAndFailedBuilds) {
    // No object has this name, so a number in the answers below shows that the interval is tested
    // before the pool is searched.
    const HostValue nobody = CellText("SheetNobody");
    for (const auto f : {xlDeathRate, xlDeaths, xlDeathProb}) {
        // Nobody dies in an interval of length zero, so the three death measures give exactly 0.
        EXPECT_EQ(Call(f, {nobody, CellNum(5), CellNum(0)}).Num(), 0.0);
    }
    // A negative interval is treated like an empty one: survival over it is certain, so the answer
    // is 1 and not an error.
    EXPECT_EQ(Call(xlSurvProb, {nobody, CellNum(5), CellNum(-2)}).Num(), 1.0);
    // With the interval left out n is 1, so the object is needed and its absence is reported.
    EXPECT_EQ(Call(xlDeathRate, {nobody, CellNum(5)}).Text(),
              "Err: Mortality object SheetNobody does not exist in the pool.");
    // Creation accepts the unknown method and returns a handle. The failure appears at the first
    // measure, when the curve has to be built, with the builder's own message in the cell.
    ASSERT_EQ(CreateRates("SheetBad", {0, 1}, {0.1, 0.2}, "hermite_force"), "SheetBad:0");
    EXPECT_EQ(Call(xlSurvFrac, {CellText("SheetBad"), CellNum(1)}).Text(),
              "AsdrMortalityBuilder::SetBuildMethod - Unknown BuildMethod hermite_force");
}

TEST_F(MortalityFunctionsTest, CauseMeasuresWithoutCauseData) {
    // The object has a DeathRates table and no data by cause. The arguments below all read well,
    // so the message comes from the measures themselves.
    ASSERT_EQ(CreateConstant("SheetNoCause", kMu, 3), "SheetNoCause:0");
    const HostValue h = CellText("SheetNoCause");
    const HostValue a = CellText("A");
    const std::string message = "Mortality object has no cause-specific data";
    EXPECT_EQ(Call(xlSurvFrac, {h, CellNum(1), a}).Text(), message);
    EXPECT_EQ(Call(xlDeathRate, {h, CellNum(1), CellMissing(), a}).Text(), message);
    EXPECT_EQ(Call(xlDyingProb, {h, a, CellNum(1)}).Text(), message);
    EXPECT_EQ(Call(xlSDYearsLived, {h, a, CellNum(1)}).Text(), message);
    EXPECT_EQ(Call(xlSDYearsLivedAfter, {h, a, CellNum(30)}).Text(), message);

    // The scenario is put straight into the pool, without CreateObj. It names a cause, so applying
    // it needs the cause data that the source object lacks.
    Object scenario;
    scenario.m_Name = "SheetScenario";
    scenario.m_Type = "RESULTS";
    scenario.SetProperty("Scenario", {PropertyValue("MULTIDEC")});
    scenario.SetProperty("Cause", {PropertyValue("A")});
    ObjectPool::Instance().Add(scenario.m_Name, scenario.m_Type, scenario);
    EXPECT_EQ(Call(xlCreateScenarioMort, {CellText("SheetNew"), h, CellText("SheetScenario")}).Text(), message);
    // The failed call must leave nothing behind: no object may be stored under the new name.
    EXPECT_EQ(ObjectPool::Instance().Find("SheetNew", "MORTALITY"), nullptr);
}

}  // namespace
