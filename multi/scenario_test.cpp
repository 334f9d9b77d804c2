// Scenario mortality on constant ratios of the causes: the new object holds
// the single-decrement values of the causes at the source's ages.
#include "mortality/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::DeathRatesObject;
using mortality_testing::MakehamRate;
using mortality_testing::MortalityObject;
using mortality_testing::Numbers;
using mortality_testing::Store;

const std::vector<double> kAges = {0, 1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 85};

// Causes A and B in shares that change at 0, 20 and 60 (ages of the data,
// so that under a constant total force each cause's force is constant in
// every data interval, and the scenario's own rates and survival are exact).
Object WithRatios(Object obj) {
    obj.SetProperty("MultiDecBuildMethod", {PropertyValue("CONSTANT_RATIO")});
    PropertyTable& ratios = obj.m_Subtables.At("DeathRatios");
    ratios.At("Age") = Numbers({0, 20, 60});
    ratios.At("A") = Numbers({0.2, 0.6, 0.3});
    ratios.At("B") = Numbers({0.8, 0.4, 0.7});
    return obj;
}

void StoreScenario(const std::string& name, const std::string& scenario, const std::string& cause) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "RESULTS";
    obj.SetProperty("Scenario", {PropertyValue(scenario)});
    obj.SetProperty("Cause", {PropertyValue(cause)});
    Store(obj);
}

// Rates of the abridged ages, the last row open.
Object RatesSource(const std::string& name) {
    std::vector<double> rates;
    for (const double a : kAges) rates.push_back(a == 0 ? 0.01 : MakehamRate(a + 2.5));
    return WithRatios(DeathRatesObject(name, kAges, rates));
}

// Survival fractions at the abridged ages from 1, with an open interval of
// an expectation of life 6 at 85.
Object FractionsSource(const std::string& name) {
    std::vector<double> ages(kAges.begin() + 1, kAges.end()), sf;
    for (const double a : ages) sf.push_back(std::exp(-0.01 - 2e-4 * a - 3e-4 * (std::exp(0.1 * a) - 1)));
    Object obj = MortalityObject(name, "CONSTANT_FORCE", "SurvivalFractions", {{"Age", ages}, {"SurvivalFraction", sf}});
    obj.SetProperty("OpenLifeExp", {PropertyValue(6.0)});
    return WithRatios(obj);
}

double Measure(bool (*measure)(std::string_view, const std::string&, double, double&, std::string&),
               const std::string& handle, double x) {
    double out = std::nan("");
    std::string err;
    EXPECT_TRUE(measure(handle, "A", x, out, err)) << err;
    return out;
}

// The new curve's survival at each age is the source's single-decrement
// survival of cause A (the integrals of the measures are accurate to
// 1e-7), and its expectation of life at birth, open interval included, the
// years the causes alone leave, within 1e-5 relative: the integral over
// the whole curve crosses a kink of the survival at every age of the data,
// which holds it to 4.5e-7 (rates) and 1.5e-6 (fractions) of the years.
TEST(ScenarioMortality, NewCurveIsTheSingleDecrementCurve) {
    StoreScenario("ScnA", "multidec", "A");
    for (const bool fromRates : {true, false}) {
        SCOPED_TRACE(fromRates ? "death rates" : "survival fractions");
        const std::string source = fromRates ? "ScnRates" : "ScnFractions";
        Store(fromRates ? RatesSource(source) : FractionsSource(source));
        std::string handle, err;
        ASSERT_TRUE(CreateScenarioMort("ScnNew", source, "ScnA", err, handle)) << err;
        const Object* created = ObjectPool::Instance().Find("ScnNew", "MORTALITY");
        ASSERT_NE(created, nullptr);
        // Nothing is copied but the body and the data: no cause ratios.
        EXPECT_EQ(created->m_Subtables.Keys(),
                  std::vector<std::string>{fromRates ? "DeathRates" : "SurvivalFractions"});
        EXPECT_EQ(created->HasProperty("OpenLifeExp"), !fromRates);
        for (const double a : kAges) {
            SCOPED_TRACE(a);
            double s = 0;
            ASSERT_TRUE(SurvFrac(handle, a, s, err)) << err;
            EXPECT_NEAR(s, Measure(SDSurvFrac, source, a), 1e-6);
        }
        double e0 = 0, years = 0;
        ASSERT_TRUE(LifeExp(handle, 0, e0, err)) << err;
        ASSERT_TRUE(SDYearsLivedAfter(source, "A", 0, years, err)) << err;
        EXPECT_NEAR(e0, years, 1e-5 * years);
        ObjectPool::Instance().Delete(source, "MORTALITY");
    }
}

TEST(ScenarioMortality, CasesOfTheScenarioAndTheSource) {
    StoreScenario("ScnMulti", "MULTIDEC", "A,B");
    StoreScenario("ScnMigr", "Migration", "A");
    Store(RatesSource("ScnSource"));
    Store(DeathRatesObject("ScnPlain", {0, 1}, {0.01, 0.02}));
    Store(WithRatios(MortalityObject("ScnProbs", "CONSTANT_FORCE", "DeathProbabilities",
                                     {{"Age", {0, 1}}, {"Probability", {0.01, 0.02}}})));
    struct Case {
        const char* source;
        const char* scenario;
        const char* message;  // empty: stored
    };
    const Case cases[] = {
        {"ScnSource", "ScnMulti", ""},
        {"ScnSource", "ScnMigr", "Unknown scenario: MIGRATION"},
        {"ScnPlain", "ScnMulti", "Mortality object has no cause-specific data"},
        {"ScnProbs", "ScnMulti", "ScnProbs: unrecognized mortality type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.scenario);
        std::string handle, err;
        const bool stored = CreateScenarioMort("ScnOut", c.source, c.scenario, err, handle);
        EXPECT_EQ(stored, *c.message == '\0');
        if (stored) {
            EXPECT_EQ(handle.rfind("ScnOut:", 0), 0u) << handle;
        } else {
            EXPECT_EQ(err, c.message);
        }
        ObjectPool::Instance().Delete("ScnOut", "MORTALITY");
    }
    // Stored under the source's own name, the scenario replaces it: a higher
    // counter, and the new object has no causes for a second scenario.
    std::string handle, err;
    ASSERT_TRUE(CreateScenarioMort("ScnSource", "ScnSource", "ScnMulti", err, handle)) << err;
    EXPECT_EQ(handle, "ScnSource:1");
    EXPECT_FALSE(CreateScenarioMort("ScnSource", "ScnSource", "ScnMulti", err, handle));
    EXPECT_EQ(err, "Mortality object has no cause-specific data");
    for (const char* name : {"ScnSource", "ScnPlain", "ScnProbs"}) ObjectPool::Instance().Delete(name, "MORTALITY");
}

}  // namespace
