#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"
#include "calendar/curve_testing.h"

namespace {

using calendar_testing::Dates;
using calendar_testing::StoredObjects;
using calendar_testing::Table;
using curve_testing::CurveObject;
using store_testing::Doubles;

// A discount curve through 15 July 2024 and 15 January 2025.
Object DiscountObject(const std::string& name, const std::string& buildMethod) {
    Object o = CurveObject(name, buildMethod);
    // Under the ACT/365 basis of CurveObject these nodes lie at times 182 / 365 = 0.49863 and 366
    // / 365 = 1.00274.
    o.SetSubtable("DiscountFactors",
                  Table({{"Date", Dates({20240715, 20250115})}, {"DiscountFactor", Doubles({0.985, 0.969})}}));
    return o;
}

// The single Rate cell matters to TEST_FLAT_FORWARD, which takes it as its constant rate;
// TEST_NODES accepts a parameters table without reading it.
Object ParameterObject(const std::string& name, const std::string& buildMethod) {
    Object o = CurveObject(name, buildMethod);
    o.SetSubtable("Parameters", Table({{"Rate", Doubles({0.04})}}));
    return o;
}

// The message of a curve that must not build.
std::string BuildFailure(const Object& object) {
    std::string err;
    EXPECT_EQ(CreateCurve(object, err), nullptr);
    return err;
}

TEST(CurveBuildMethodRegistry, TheAddInRegistersNoMethod) {
    for (const std::string& name : CurveBuildMethodRegistry::Family::Names()) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(name.rfind("TEST_", 0), 0u) << name;
    }
}

TEST(Curve, ReadsTheCommonPropertiesInOrder) {
    struct Case {
        const char* dropped;  // this property and all after it are left out
        const char* message;
    };
    const Case kCases[] = {
        {"Currency", "Err: No currency property in curve C1"},
        {"ValuationDate", "Err: No valuationdate property in curve C1"},
        {"Cities", "Err: No cities property in curve C1"},
        {"DiscountBasis", "Err: No discountbasis property in curve C1"},
    };
    const char* const kOrder[] = {"Currency", "ValuationDate", "Cities", "DiscountBasis", "BuildMethod"};
    // One object for each class that CreateCurve can choose. The Cash table of the third is empty,
    // yet the expected messages are the same, so the common properties must be read before the
    // market is judged.
    for (const Object& full : {DiscountObject("C1", "TEST_NODES"), ParameterObject("C1", "TEST_NODES"),
                               [] {
                                   Object o = CurveObject("C1", "TEST_NODES");
                                   o.SetSubtable("Cash", PropertyTable());
                                   return o;
                               }()}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.dropped) + " of a " + full.m_Subtables.Keys().front());
            Object o = full;
            bool drop = false;
            for (const char* property : kOrder) {
                // Once set, drop stays set: for "Cities" the object keeps Currency and
                // ValuationDate and loses Cities, DiscountBasis and BuildMethod. The message must
                // name the first gap, not a later one.
                drop = drop || std::string(property) == c.dropped;
                if (drop) o.m_Body.Erase(property);
            }
            EXPECT_EQ(BuildFailure(o), c.message);
        }
        Object badDate = full;
        // The date is present but is text in a form the conversion rejects; CurveObject stores it
        // as the number 20240115. The conversion's message arrives unchanged, without the curve's
        // name.
        badDate.SetProperty("ValuationDate", {PropertyValue("15/01/2024")});
        EXPECT_EQ(BuildFailure(badDate), "Err: Problem converting property value to a date.");
    }
}

TEST(DiscountCurve, ReadsItsDiscountFactorTable) {
    struct Case {
        const char* label;
        PropertyTable table;
        const char* message;
    };
    // Three dates against two factors: the first two cases also have this mismatch but expect
    // another message, so the checks on which columns exist must come before the check on their
    // sizes.
    const PropertyVector three = Dates({20240715, 20250115, 20260115});
    const PropertyVector two = Doubles({0.985, 0.969});
    const Case kCases[] = {
        {"no factor column", Table({{"Date", three}, {"Factor", two}}),
         "Curve C2 has no DiscountFactor column in DiscountFactors table."},
        {"date and time", Table({{"Date", three}, {"Time", Doubles({1, 2, 3})}, {"DiscountFactor", two}}),
         "Curve C2 cannot have both a Date and a Time column in the DiscountFactors table."},
        {"neither", Table({{"DiscountFactor", two}}),
         "Curve C2 has neither a Date nor a Time column in the DiscountFactors table."},
        {"three dates, two factors", Table({{"Date", three}, {"DiscountFactor", two}}),
         "DiscountFactor and Date or Time column must have the same size"},
        {"a bad date", Table({{"Date", {PropertyValue(20240715), PropertyValue("2025-01-15")}}, {"DiscountFactor", two}}),
         "Err: Problem converting property value to a date."},
        {"a text factor", Table({{"Time", Doubles({1, 2})}, {"DiscountFactor", {PropertyValue(0.9), PropertyValue("x")}}}),
         R"(Err: Column DiscountFactor of table DiscountFactors in curve C2 holds "x" in row 2, which is not a number.)"},
        {"an empty time", Table({{"Time", {PropertyValue(1.0), PropertyValue()}}, {"DiscountFactor", two}}),
         "Err: Column Time of table DiscountFactors in curve C2 holds an empty cell in row 2, which is not a number."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Object o = CurveObject("C2", "TEST_NODES");
        o.SetSubtable("DiscountFactors", c.table);
        EXPECT_EQ(BuildFailure(o), c.message);
    }
    // SetObj is called directly because CreateCurve would answer "Unknown Curve type" for an
    // object without tables and never reach this message.
    DiscountCurve curve;
    std::string err;
    EXPECT_FALSE(curve.SetObj(CurveObject("C2", "TEST_NODES"), err));
    EXPECT_EQ(err, "Curve C2 has no DiscountFactors table");
    Object noMethod = DiscountObject("C2", "TEST_NODES");
    noMethod.m_Body.Erase("BuildMethod");
    EXPECT_EQ(BuildFailure(noMethod), "Err: No BuildMethod property in curve C2");
    EXPECT_EQ(BuildFailure(DiscountObject("C2", "BOOTSTRAP")), "DiscountCurve::SetObj - Unknown BuildMethod BOOTSTRAP");
}

TEST(DiscountCurve, MeasuresNodeDatesFromTheValuationDate) {
    Object o = CurveObject("C3", "TEST_NODES");
    // The first node is the valuation date itself, so its time is 0 and its factor 1.
    o.SetSubtable("DiscountFactors", Table({{"Date", Dates({20240115, 20240715, 20250115})},
                                            {"DiscountFactor", Doubles({1, 0.985, 0.969})}}));
    std::string err;
    const std::unique_ptr<Curve> curve = CreateCurve(o, err);
    ASSERT_NE(curve, nullptr) << err;
    std::vector<double> times, factors;
    ASSERT_TRUE(curve->GetDFCurve(times, factors, err)) << err;
    // 15 January to 15 July 2024 are 182 days; to 15 January 2025, 366.
    EXPECT_EQ(times, (std::vector<double>{0.0, 182.0 / 365, 366.0 / 365}));
    EXPECT_EQ(factors, (std::vector<double>{1, 0.985, 0.969}));
    EXPECT_EQ(curve->GetCurrency(), "EUR");
    EXPECT_EQ(curve->GetValuationDate(), FixedFromGregorian(2024, 1, 15));
    double factor = 0;
    // 20 July is 187 days on, time 0.51233. TEST_NODES answers with the nearest node, 15 July at
    // 0.49863, hence 0.985 with no interpolation.
    ASSERT_TRUE(curve->DiscountFactorAtDate(FixedFromGregorian(2024, 7, 20), factor, err)) << err;
    EXPECT_EQ(factor, 0.985);
    PropertyTable parameters;
    ASSERT_TRUE(curve->GetParametersTable(parameters, err)) << err;
    EXPECT_EQ(*parameters.Find("DiscountFactor"), Doubles({1, 0.985, 0.969}));

    // A fixed fraction gives every date, the valuation date too, its time.
    o.SetProperty("DiscountBasis", {PropertyValue("NUMBER_0.5")});
    const std::unique_ptr<Curve> fixed = CreateCurve(o, err);
    ASSERT_NE(fixed, nullptr) << err;
    // The vectors still hold the three nodes of the first curve; expecting exactly three times
    // shows that GetDFCurve replaces their contents and does not append.
    ASSERT_TRUE(fixed->GetDFCurve(times, factors, err)) << err;
    EXPECT_EQ(times, (std::vector<double>{0.5, 0.5, 0.5}));
}

TEST(Curve, AFactorThatIsNotFiniteIsNoAnswer) {
    std::string err;
    // The build succeeds, since TEST_NAN accepts any nodes; the NaN first appears when a factor is
    // asked for.
    const std::unique_ptr<Curve> curve = CreateCurve(DiscountObject("C4", "TEST_NAN"), err);
    ASSERT_NE(curve, nullptr) << err;
    // The 7 is a marker: it must survive the failed call, which shows that out is written only on
    // success.
    double factor = 7;
    EXPECT_FALSE(curve->DiscountFactorAtTime(1.5, factor, err));
    EXPECT_EQ(err, "Err: Curve C4 gives the discount factor nan at time 1.5.");
    EXPECT_EQ(factor, 7);
    EXPECT_FALSE(curve->DiscountFactorAtDate(FixedFromGregorian(2025, 1, 15), factor, err));
    EXPECT_EQ(err, "Err: Curve C4 gives the discount factor nan at time 1.00274.");
    std::vector<double> times, factors;
    // Fails at the first node, 182 / 365 = 0.49863, so that is the time in the message.
    EXPECT_FALSE(curve->GetDFCurve(times, factors, err));
    EXPECT_EQ(err, "Err: Curve C4 gives the discount factor nan at time 0.49863.");
    // The bootstrap reads a curve through the same check.
    EXPECT_FALSE(curve->DiscountFactor(2, factor, err));
    EXPECT_EQ(err, "Err: Curve C4 gives the discount factor nan at time 2.");
}

TEST(ParameterCurve, HandsItsParametersToTheBuildMethod) {
    std::string err;
    const std::unique_ptr<Curve> curve = CreateCurve(ParameterObject("P1", "TEST_FLAT_FORWARD"), err);
    ASSERT_NE(curve, nullptr) << err;
    double factor = 0;
    ASSERT_TRUE(curve->DiscountFactorAtTime(2, factor, err)) << err;
    // The rate 0.04 gives a node at time 1, and times beyond the last node go on at the last rate:
    // exp(-0.04 * 2) = exp(-0.08).
    EXPECT_DOUBLE_EQ(factor, std::exp(-0.08));
    PropertyTable parameters;
    ASSERT_TRUE(curve->GetParametersTable(parameters, err)) << err;
    // The table equals the curve's input. The build method's own table would hold Time and
    // DiscountFactor columns instead, so it is not the source here.
    EXPECT_EQ(parameters, Table({{"Rate", Doubles({0.04})}}));
    std::vector<double> times, factors;
    EXPECT_FALSE(curve->GetDFCurve(times, factors, err));
    EXPECT_EQ(err, "GetDFCurve not implemented for ParameterCurves.");

    Object noMethod = ParameterObject("P1", "TEST_FLAT_FORWARD");
    noMethod.m_Body.Erase("BuildMethod");
    EXPECT_EQ(BuildFailure(noMethod), "Err: No BuildMethod property in curve P1");
    EXPECT_EQ(BuildFailure(ParameterObject("P1", "NELSON_SIEGEL")),
              "ParameterCurve::SetObj - Unknown BuildMethod NELSON_SIEGEL");
    // As with DiscountCurve, the missing table can be reported only when SetObj is called without
    // CreateCurve.
    ParameterCurve bare;
    EXPECT_FALSE(bare.SetObj(CurveObject("P2", "TEST_FLAT_FORWARD"), err));
    EXPECT_EQ(err, "Curve P2 does not have a parameters table");
}

TEST(CreateCurve, ChoosesTheClassByTheTablesTheObjectHolds) {
    EXPECT_EQ(BuildFailure(CurveObject("T1", "TEST_NODES")), "Unknown Curve type");
    // Swaps make a Libor curve whatever else the object holds: here its
    // build method fails on the empty market.
    Object both = DiscountObject("T1", "TEST_NODES");
    both.SetSubtable("Swaps", PropertyTable());
    both.SetProperty("SwapBump", {PropertyValue("NO_BUMP")});
    // The DiscountFactors table alone would build with TEST_NODES, so this message shows that the
    // empty Swaps table took precedence.
    EXPECT_EQ(BuildFailure(both), "LiborCurveBuilder: market is empty");
}

// The pools are singletons that outlive a test, so objects left in them would be seen by later
// tests. TearDown deletes all three names whichever test ran; a new test that stores another name
// must add it to the list.
class CurvePoolTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"Pooled", "Broken", "Looped"}) ObjectPool::Instance().Delete(name, "CURVE");
    }
};

TEST_F(CurvePoolTest, BuildsOnRequestAndFollowsTheStore) {
    std::string err;
    // Nothing is stored yet. Get reports the name without the ":3" suffix, while GetCurve quotes
    // the whole handle.
    EXPECT_EQ(CurvePool::Instance().Get("Pooled:3", err), nullptr);
    EXPECT_EQ(err, "Err: Pooled does not exist in the curve pool");
    EXPECT_EQ(GetCurve("Pooled:3", err), nullptr);
    EXPECT_EQ(err, "Err: Curve Pooled:3 does not exist in the pool.");

    ObjectPool::Instance().Add("Pooled", "CURVE", DiscountObject("Pooled", "TEST_NODES"));
    // The curve is built at this request, not when the object was added. A handle with a suffix
    // and the bare name lead to the same curve, so the second request returns the same pointer.
    Curve* first = GetCurve("Pooled:0", err);
    ASSERT_NE(first, nullptr) << err;
    EXPECT_EQ(GetCurve("Pooled", err), first);  // kept
    double factor = 0;
    ASSERT_TRUE(first->DiscountFactorAtTime(0.5, factor, err)) << err;
    // Time 0.5 is nearest to the node at 0.49863, so the factor is the first one, 0.985 here and
    // 0.9 after the replacement.
    EXPECT_EQ(factor, 0.985);

    // Stored again with other factors: the next request builds anew.
    Object replaced = DiscountObject("Pooled", "TEST_NODES");
    replaced.SetSubtable("DiscountFactors",
                         Table({{"Date", Dates({20240715, 20250115})}, {"DiscountFactor", Doubles({0.9, 0.8})}}));
    ObjectPool::Instance().Add("Pooled", "CURVE", replaced);
    // The pointer in first is not used after the object has been replaced; fetch the curve again
    // after a store rather than keep the old pointer.
    Curve* second = GetCurve("Pooled", err);
    ASSERT_NE(second, nullptr) << err;
    ASSERT_TRUE(second->DiscountFactorAtTime(0.5, factor, err)) << err;
    EXPECT_EQ(factor, 0.9);

    // Deleting the stored object is enough: the curve built from it is no longer handed out,
    // though nothing was removed from the curve pool directly.
    ObjectPool::Instance().Delete("Pooled", "CURVE");
    EXPECT_EQ(CurvePool::Instance().Get("Pooled", err), nullptr);
    EXPECT_EQ(err, "Err: Pooled does not exist in the curve pool");
    EXPECT_EQ(GetCurve("Pooled", err), nullptr);
    EXPECT_EQ(err, "Err: Curve Pooled does not exist in the pool.");
}

TEST_F(CurvePoolTest, AFailedBuildIsTriedAgainOnEveryRequest) {
    ObjectPool::Instance().Add("Broken", "CURVE", DiscountObject("Broken", "BOOTSTRAP"));
    // Each attempt starts with an empty err, so the second message must come from a new build and
    // not from the first attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string err;
        EXPECT_EQ(GetCurve("Broken", err), nullptr);
        EXPECT_EQ(err, "DiscountCurve::SetObj - Unknown BuildMethod BOOTSTRAP");
    }
    // Storing a buildable object under the same name is all it takes to recover; the earlier
    // failures leave no mark on the name.
    ObjectPool::Instance().Add("Broken", "CURVE", DiscountObject("Broken", "TEST_NODES"));
    std::string err;
    EXPECT_NE(GetCurve("Broken", err), nullptr) << err;
}

// TEST_SELF asks GetCurve for "Looped" while "Looped" is still being built. The pool must refuse
// the inner request, or the two would call each other without end; its message then passes through
// the outer build unchanged.
TEST_F(CurvePoolTest, ACurveWhoseBuildAsksForItselfFails) {
    Object looped = CurveObject("Looped", "TEST_SELF");
    looped.SetSubtable("Parameters", Table({{"Curve", {PropertyValue("Looped")}}}));
    ObjectPool::Instance().Add("Looped", "CURVE", looped);
    std::string err;
    EXPECT_EQ(GetCurve("Looped", err), nullptr);
    EXPECT_EQ(err, PoolReentryMessage("Looped", "CURVE"));
}

}  // namespace
