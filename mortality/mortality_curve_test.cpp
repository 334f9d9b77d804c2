/*
 * Checks how curves are created from death rates or survival fractions: which objects are refused
 * and with what exact message, and which numbers the accepted ones give. Small valid objects are
 * built by helpers, and most refusal cases change one detail of such an object before passing it
 * to MortalityPool::CreateMortality. The accepted curves use few rows and constant forces, so the
 * expected survival and person-years can be worked out by hand. The last test goes through the
 * shared store instead, where it checks that a refused build changes nothing, and it deletes the
 * objects it stored.
 */
#include "mortality/mortality_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mortality/mortality_pool.h"
#include "mortality/scenario.h"
#include "mortality/testing.h"
#include "store/store_testing.h"

namespace {

using namespace mortality_testing;

// The fixed name R1 is what the expected messages quote for death-rate objects.
Object Rates(const std::vector<double>& ages, const std::vector<double>& rates) {
    return DeathRatesObject("R1", ages, rates);
}

// The fixed name S1 tells these objects from R1 in messages. The method is CONSTANT_FORCE, so a
// case that needs another one has to replace the BuildMethod property.
Object Fractions(const std::vector<double>& ages, const std::vector<double>& sf) {
    return MortalityObject("S1", "CONSTANT_FORCE", "SurvivalFractions", {{"Age", ages}, {"SurvivalFraction", sf}});
}

// Takes obj by value and changes that copy, so one const good object can serve as the start of
// many cases without one case affecting the next.
Object With(Object obj, const std::function<void(Object&)>& change) {
    change(obj);
    return obj;
}

// obj with cell row of column in table replaced by value.
Object WithCell(Object obj, const char* table, const char* column, std::size_t row, PropertyValue value) {
    // Rows count from 0 here but from 1 in the messages: a cell replaced at row 1 is reported as
    // "row 2".
    obj.m_Subtables.At(table).At(column).at(row) = std::move(value);
    return obj;
}

// One refused object with the complete message expected for it. The label what appears in the
// trace of a failing case and plays no part in the check.
struct Refusal {
    const char* what;
    Object obj;
    std::string message;
};

void ExpectRefusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so a message left by the case before cannot satisfy the
        // comparison.
        std::string err;
        EXPECT_EQ(MortalityPool::CreateMortality(c.obj, err), nullptr);
        // Compares the whole text, so rewording a message, or moving one check ahead of another
        // that also fails, shows up here.
        EXPECT_EQ(err, c.message);
    }
}

// Covers the steps of building a death-rate curve: common properties, method name, table shape,
// cell values and the death ratios at the end. A failure in any of these cases must make the whole
// creation return null, even when the curve itself could have been built, as in the last case.
TEST(AsdrMortality, RefusesBadObjectsWithTheirMessages) {
    // Three rows: [0, 1) at 0.01, [1, 5) at 0.002 and the open interval from 5 at 0.05. The open
    // row needs a positive rate because the years lived there are l(5) divided by the rate.
    const Object good = Rates({0, 1, 5}, {0.01, 0.002, 0.05});
    // A property erased and a property present without a value must give the same message, since
    // both leave nothing to read. Method names are matched by case, so "hermite_force" is unknown.
    // Text such as "0,002" must be refused outright, because reading it as some number would build
    // a plausible but wrong curve.
    ExpectRefusals({
        {"no Population", With(good, [](Object& o) { o.m_Body.Erase("Population"); }),
         "Err: No population property in mortality R1"},
        {"Population without value", With(good, [](Object& o) { o.SetProperty("Population", {}); }),
         "Err: No population property in mortality R1"},
        {"no Date", With(good, [](Object& o) { o.m_Body.Erase("Date"); }), "Err: No date property in mortality R1"},
        {"Date not a date", With(good, [](Object& o) { o.SetProperty("Date", {PropertyValue("soon")}); }),
         "Err: Problem converting property value to a date."},
        {"no BuildMethod", With(good, [](Object& o) { o.m_Body.Erase("BuildMethod"); }),
         "Err: No BuildMethod property in mortality object R1"},
        {"BuildMethod without value", With(good, [](Object& o) { o.SetProperty("BuildMethod", {}); }),
         "Err: No BuildMethod property in mortality object R1"},
        {"two colons", With(good, [](Object& o) { o.SetProperty("BuildMethod", {PropertyValue("A:1:2")}); }),
         "Problem parsing BuildMethod"},
        {"name in lower case",
         With(good, [](Object& o) { o.SetProperty("BuildMethod", {PropertyValue("hermite_force")}); }),
         "AsdrMortalityBuilder::SetBuildMethod - Unknown BuildMethod hermite_force"},
        {"no Age column", With(good, [](Object& o) { o.m_Subtables.At("DeathRates").Erase("Age"); }),
         "No Age column in DeathRates table in mortality R1"},
        {"no Rate column", With(good, [](Object& o) { o.m_Subtables.At("DeathRates").Erase("Rate"); }),
         "No Rate column in DeathRates table in mortality R1"},
        {"short Use column",
         With(good, [](Object& o) { o.m_Subtables.At("DeathRates").At("Use") = Numbers({1, 1}); }),
         "Columns Age, Rate, and Use (if present) must have the same size in mortality R1"},
        {"empty table", Rates({}, {}), "Err: Empty DeathRates table in mortality R1"},
        {"every Use 0", With(good, [](Object& o) { o.m_Subtables.At("DeathRates").At("Use") = Numbers({0, 0, 0}); }),
         "AsdrMortalityBuilder: no mortality rates"},
        {"repeated age of kept rows", Rates({0, 1, 1, 5}, {0.01, 0.002, 0.002, 0.05}),
         "Err: Duplicate ages in mortality curve."},
        {"ages fall", Rates({0, 5, 1}, {0.01, 0.002, 0.05}),
         "Err: Ages in DeathRates table in mortality R1 do not ascend: age 1 follows age 5."},
        {"age not finite", Rates({0, 1, kInf}, {0.01, 0.002, 0.05}),
         "Err: Age inf in DeathRates table in mortality R1 is not a finite number."},
        {"rate not a number", Rates({0, 1, 5}, {0.01, std::nan(""), 0.05}),
         "Err: Rate nan at age 1 in DeathRates table in mortality R1 is not a finite number."},
        // Hostile cells: a negative rate, texts where numbers belong.
        {"negative rate in an inner row", Rates({0, 1, 5, 10}, {0.01, -1, 0.002, 0.05}),
         "Err: Rate -1 at age 1 in row 2 of DeathRates table in mortality R1 is negative."},
        {"decimal comma", WithCell(good, "DeathRates", "Rate", 1, PropertyValue("0,002")),
         "Err: Rate \"0,002\" at age 1 in row 2 of DeathRates table in mortality R1 is not a number."},
        {"NaN text age after age 0", WithCell(good, "DeathRates", "Age", 1, PropertyValue("NaN")),
         "Err: Age \"NaN\" in row 2 of DeathRates table in mortality R1 is not a number."},
        {"text Use", WithCell(With(good, [](Object& o) { o.m_Subtables.At("DeathRates").At("Use") = Numbers({1, 1, 1}); }),
                              "DeathRates", "Use", 2, PropertyValue("1,0")),
         "Err: Use \"1,0\" in row 3 of DeathRates table in mortality R1 is not a number."},
        {"zero rate in the open row", Rates({0, 1, 5}, {0.01, 0.002, 0.0}),
         "Err: Death rate 0 in the open age interval from age 5 must be positive: the person years lived there "
         "would be infinite."},
        {"death ratios without a registered method",
         With(good, [](Object& o) { o.m_Subtables.At("DeathRatios").At("Age") = Numbers({0}); }),
         "Unknown MultiDecBuildMethod: CONSTANT_RATIO"},
    });
}

TEST(AsdrMortality, RefusesAnObjectWithoutDeathRates) {
    // SetObj is called directly because the pool picks the class from the data subtable and would
    // not give this object to AsdrMortality.
    AsdrMortality curve;
    std::string err;
    EXPECT_FALSE(curve.SetObj(Fractions({1}, {0.9}), err));
    EXPECT_EQ(err, "No DeathRates table in mort object S1");
}

TEST(AsdrMortality, DroppedRowLeavesAGapCoveredByTheNextRate) {
    Object obj = Rates({0, 1, 5}, {0.01, 0.5, 0.02});
    // Drops the row [1, 5) with its rate 0.5. Its start age still ends the first row at 1, so the
    // first rate is not stretched up to age 5.
    obj.m_Subtables.At("DeathRates").At("Use") = Numbers({1, 0, 1});
    std::string err;
    const auto curve = MortalityPool::CreateMortality(obj, err);
    ASSERT_NE(curve, nullptr) << err;
    std::vector<double> ages, sf, years;
    ASSERT_TRUE(curve->GetSFCurve(ages, sf, years, err)) << err;
    EXPECT_EQ(ages, (std::vector<double>{1, kInf}));  // rows [0, 1) and [5, +inf)
    // The rate 0.02 of [5, +inf) also holds on the gap [1, 5).
    double s5 = 0, y5 = 0;
    ASSERT_TRUE(curve->GetSF(5, s5, y5, err));
    // The exponent is 0.01 x 1 + 0.02 x 4 = 0.09, so l(5) is about 0.914. Had the dropped rate 0.5
    // been used, the exponent would be 2.01 and l(5) about 0.134.
    EXPECT_NEAR(s5, std::exp(-0.01 - 0.02 * 4), 1e-15);
    // Person-years over the whole life: about 0.995 in the first year, then l(1) / 0.02, about
    // 49.50, since one rate holds from age 1 onwards. The sum is about 50.50.
    EXPECT_NEAR(years[1], (1 - std::exp(-0.01)) / 0.01 + std::exp(-0.01) / 0.02, 1e-12);
}

TEST(AsdrMortality, ReportsItsPropertiesAndParameters) {
    Object obj = Rates({0, 1}, {0.01, 0.02});
    obj.SetProperty("Population", {PropertyValue("Females")});
    obj.SetProperty("Date", {PropertyValue(1000)});  // a serial number below 10^7
    std::string err;
    const auto curve = MortalityPool::CreateMortality(obj, err);
    ASSERT_NE(curve, nullptr) << err;
    EXPECT_EQ(curve->GetPopulation(), "Females");
    // Asks for no more than a positive day number, so the test does not depend on how a serial
    // number is converted.
    EXPECT_GT(curve->GetDate(), 0.0);
    PropertyTable table;
    ASSERT_TRUE(curve->GetParametersTable(table, err)) << err;
    // With a constant force in each interval the parameters are the input rates themselves, so an
    // exact comparison is right here.
    EXPECT_EQ(ToDoubleVector(table.At("Force")), (std::vector<double>{0.01, 0.02}));
    double out = 0;
    // The object has no death ratios, so no decrement method was attached. The curve still answers
    // survival queries, while both cause queries must fail with a message.
    EXPECT_FALSE(curve->CauseSurvFrac("A", 1, out, err));
    EXPECT_EQ(err, "Mortality object has no cause-specific data");
    EXPECT_FALSE(curve->SDSurvFrac("A", 1, out, err));
    EXPECT_EQ(err, "Mortality object has no cause-specific data");
}

TEST(SurvivalMortality, RefusesBadTablesWithTheirMessages) {
    // The row at age 0 restates l(0) = 1 and adds no node to the curve. That is why a table
    // holding that row alone counts as empty in the cases below.
    const Object good = Fractions({0, 1, 5}, {1, 0.99, 0.95});
    // The fractions must lie between 0 and 1 and may not rise, the ages must ascend strictly, and
    // a fraction of 0 must be the last row because nobody is left to survive further. An infinite
    // age is refused too: the open interval comes from OpenLifeExp and not from a row.
    ExpectRefusals({
        {"no SurvivalFraction column",
         With(good, [](Object& o) { o.m_Subtables.At("SurvivalFractions").Erase("SurvivalFraction"); }),
         "Mort object S1 has no SurvivalFraction column in SurvivalFractions table."},
        {"no Age column", With(good, [](Object& o) { o.m_Subtables.At("SurvivalFractions").Erase("Age"); }),
         "Mort object S1 has no Age column in SurvivalFractions table."},
        {"short Use column",
         With(good, [](Object& o) { o.m_Subtables.At("SurvivalFractions").At("Use") = Numbers({1}); }),
         "SurvivalFraction, Age and Use columns must have the same size"},
        // The table is read before the method: its error comes first.
        {"only age 0 and no BuildMethod",
         With(Fractions({0}, {1}), [](Object& o) { o.m_Body.Erase("BuildMethod"); }),
         "Empty SurvivalFractions table"},
        {"empty columns", Fractions({}, {}), "Empty SurvivalFractions table"},
        {"no BuildMethod", With(good, [](Object& o) { o.m_Body.Erase("BuildMethod"); }),
         "Err: No BuildMethod property in mortality object S1"},
        {"unknown method", With(good, [](Object& o) { o.SetProperty("BuildMethod", {PropertyValue("SPLINE")}); }),
         "SurvivalMortality::SetObj - Unknown BuildMethod SPLINE"},
        {"fraction rises", Fractions({1, 5, 10}, {0.99, 0.95, 0.97}),
         "Err: Survival fraction 0.97 at age 10 in SurvivalFractions table of mortality S1 rises above 0.95."},
        {"first fraction above l(0)", Fractions({1, 5}, {1.01, 0.95}),
         "Err: Survival fraction 1.01 at age 1 in SurvivalFractions table of mortality S1 is not between 0 and 1."},
        {"negative fraction", Fractions({1, 5}, {0.9, -0.1}),
         "Err: Survival fraction -0.1 at age 5 in SurvivalFractions table of mortality S1 is not between 0 and 1."},
        {"repeated age", Fractions({1, 5, 5}, {0.99, 0.95, 0.94}),
         "Err: Duplicate age 5 in SurvivalFractions table of mortality S1."},
        {"ages fall", Fractions({1, 5, 3}, {0.99, 0.95, 0.94}),
         "Err: Ages in SurvivalFractions table of mortality S1 do not ascend: age 3 follows age 5."},
        {"zero followed by rows", Fractions({1, 80, 90}, {0.99, 0.0, 0.0}),
         "Err: Survival fraction 0 at age 80 in SurvivalFractions table of mortality S1 is followed by further "
         "rows."},
        {"infinite age", Fractions({1, kInf}, {0.99, 0.0}),
         "Err: Age inf in SurvivalFractions table of mortality S1 is not a finite number (the open interval is "
         "given by OpenLifeExp)."},
        {"age not a number", Fractions({1, std::nan("")}, {0.99, 0.5}),
         "Err: An age in SurvivalFractions table of mortality S1 is not a number."},
        // A text age was read as 0 and its row silently left out.
        {"text age", WithCell(good, "SurvivalFractions", "Age", 2, PropertyValue("5,0")),
         "Err: Age \"5,0\" in row 3 of SurvivalFractions table of mortality S1 is not a number."},
        {"decimal comma", WithCell(good, "SurvivalFractions", "SurvivalFraction", 1, PropertyValue("0,99")),
         "Err: SurvivalFraction \"0,99\" at age 1 in row 2 of SurvivalFractions table of mortality S1 is not a "
         "number."},
        {"text OpenLifeExp", With(good, [](Object& o) { o.SetProperty("OpenLifeExp", {PropertyValue("12,5")}); }),
         "Err: OpenLifeExp \"12,5\" of mortality S1 is not a number."},
    });
}

TEST(SurvivalMortality, RefusesAnObjectWithoutTheTable) {
    // Called directly for the same reason as with AsdrMortality: the pool would choose another
    // class for an object with death rates.
    SurvivalMortality curve;
    std::string err;
    EXPECT_FALSE(curve.SetObj(Rates({0}, {0.1}), err));
    EXPECT_EQ(err, "Mort object R1 has no SurvivalFractions table");
}

TEST(SurvivalMortality, OpenLifeExpAddsTheOpenInterval) {
    Object obj = Fractions({0, 1, 5}, {1, 0.99, 0.95});
    // Ten more years of life on average for those who reach age 5, the last age in the table.
    obj.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    std::string err;
    const auto curve = MortalityPool::CreateMortality(obj, err);
    ASSERT_NE(curve, nullptr) << err;
    std::vector<double> ages, sf, years;
    ASSERT_TRUE(curve->GetSFCurve(ages, sf, years, err)) << err;
    // Age 0 is missing because it is no node, and the open interval adds a node at infinity where
    // l is 0.
    EXPECT_EQ(ages, (std::vector<double>{1, 5, kInf}));
    EXPECT_EQ(sf, (std::vector<double>{0.99, 0.95, 0.0}));
    // The years are counted per birth, not per survivor, so the 10 years are scaled by l(5): 10 x
    // 0.95 = 9.5.
    EXPECT_NEAR(years[2] - years[1], 10.0 * 0.95, 1e-12);  // openYears = OpenLifeExp x l(5)
    double s = 0, y = 0;
    ASSERT_TRUE(curve->GetSF(5, s, y, err));
    // Exact on purpose: at a node the curve must return the fraction from the table, without
    // rounding from interpolation.
    EXPECT_EQ(s, 0.95);
}

TEST(SurvivalMortality, NegativeOrEmptyOpenLifeExpIsNone) {
    // A negative number and a property without a value both mean that there is no open interval.
    // Neither is an error, unlike a text value.
    for (const PropertyVector& value : {PropertyVector{PropertyValue(-1.0)}, PropertyVector{}}) {
        Object obj = Fractions({0, 1, 5}, {1, 0.99, 0.95});
        obj.SetProperty("OpenLifeExp", value);
        std::string err;
        const auto curve = MortalityPool::CreateMortality(obj, err);
        ASSERT_NE(curve, nullptr) << err;
        std::vector<double> ages, sf, years;
        ASSERT_TRUE(curve->GetSFCurve(ages, sf, years, err)) << err;
        // The curve stops at the last age of the table, with no node at infinity.
        EXPECT_EQ(ages, (std::vector<double>{1, 5}));
    }
}

TEST(MortalityPoolCreate, ChoosesTheClassByTheFirstDataSubtable) {
    // DeathRates wins over any other data subtable.
    Object both = Rates({0, 1}, {0.01, 0.02});
    // Now the object has two data subtables, so the choice between the classes depends on their
    // precedence.
    both.m_Subtables.At("SurvivalFractions").At("Age") = Numbers({1});
    std::string err;
    const auto curve = MortalityPool::CreateMortality(both, err);
    ASSERT_NE(curve, nullptr) << err;
    // The two classes share one interface, so the dynamic type is what shows which of them was
    // chosen.
    EXPECT_NE(dynamic_cast<const AsdrMortality*>(curve.get()), nullptr);

    Object none = Rates({0}, {0.1});
    // Removes the one data subtable, which leaves nothing to choose a class by.
    none.m_Subtables.Erase("DeathRates");
    EXPECT_EQ(MortalityPool::CreateMortality(none, err), nullptr);
    EXPECT_EQ(err, "Unknown mortality type");
}

}  // namespace

namespace {

// Each hostile object is stored, then asked for: the build is refused with
// the reader's message, and the store holds what it held before the request.
TEST(MortalityReaders, RefusedBuildsLeaveTheStoreAsItWas) {
    // One object for each kind of bad input: a negative rate, a text age, a text fraction, and a
    // parameter table whose SF goes from 1 up to 2 with a force of -0.1 at age 5.
    const Object hostile[] = {
        Rates({0, 1, 5, 10}, {0.01, -1, 0.002, 0.05}),
        WithCell(Rates({0, 1, 5}, {0.01, 0.002, 0.05}), "DeathRates", "Age", 1, PropertyValue("NaN")),
        WithCell(Fractions({1, 5}, {0.99, 0.95}), "SurvivalFractions", "SurvivalFraction", 0, PropertyValue("0,99")),
        MortalityObject("P1", "HYBRID_FORCE", "Parameters",
                        {{"X", {0, 5, 10}}, {"SF", {1, 2, 1.9}}, {"Force", {0.01, -0.1, 0.01}}, {"Curvature", {0, 0, 0}},
                         {"SSF", {0, 7, 17}}}),
    };
    // A valid curve is stored and built first, so the end of the test can show that the refusals
    // did not disturb it.
    Store(Rates({0, 1, 5}, {0.01, 0.002, 0.05}));
    std::string err;
    const Mortality* good = GetMortality("R1", err);
    ASSERT_NE(good, nullptr) << err;
    int k = 0;
    // Copied in each round because the array is const and the object gets a new name.
    for (Object obj : hostile) {
        // Separate names, Hostile0 to Hostile3, keep each request from meeting an object or a
        // result of an earlier round.
        obj.m_Name = "Hostile" + std::to_string(k++);
        SCOPED_TRACE(obj.m_Name);
        Store(obj);
        // Taken after storing the bad object, so the snapshot includes it. What must not change is
        // the store's content through the request.
        const std::vector<store_testing::StoredEntry> before = store_testing::StoreSnapshot();
        EXPECT_EQ(GetMortality(obj.m_Name, err), nullptr);
        // rfind with start position 0 can match at the beginning alone, so this tests that the
        // message starts with "Err: ".
        EXPECT_EQ(err.rfind("Err: ", 0), 0u) << err;
        EXPECT_EQ(store_testing::StoreSnapshot(), before);
        // A scenario from the hostile source is refused and stores nothing.
        std::string handle;
        EXPECT_FALSE(CreateSDMortality("Scenario", obj.m_Name, "A", err, handle));
        EXPECT_EQ(store_testing::StoreSnapshot(), before);
        // The store outlives the test, so each bad object is removed before the next round.
        ObjectPool::Instance().Delete(obj.m_Name, "MORTALITY");
    }
    double sf = 0, years = 0;
    // Asks for R1 again instead of using the earlier pointer, so the lookup is tested after the
    // refusals as well as the curve.
    ASSERT_TRUE(GetMortality("R1", err) && GetMortality("R1", err)->GetSF(1, sf, years, err)) << err;
    // Age 1 ends the first row, so l(1) = exp(-0.01 x 1), about 0.990.
    EXPECT_NEAR(sf, std::exp(-0.01), 1e-15);
    // Leaves no R1 behind for other tests that run in the same process.
    ObjectPool::Instance().Delete("R1", "MORTALITY");
}

}  // namespace
