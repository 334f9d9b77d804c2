/*
 * Checks the fertility queries end to end, from objects put in the store to the numbers and
 * messages that come back, against hand-worked values and closed forms. The fixture's Keep stores
 * an object and returns the handle the queries take, and TearDown deletes what was kept. Two build
 * methods registered before the tests run fail above age 30, which lets a test provoke an error in
 * the middle of an integration. In the failure tests out starts at -1, so finding it unchanged
 * shows that a refused call wrote nothing.
 */
#include "fertility/fertility_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fertility/fertility_testing.h"
#include "mortality/constant_force.h"
#include "population/pcurve_build_method.h"

namespace {

using namespace fertility_testing;

// A density of 1 person per year that cannot be evaluated between 30 and
// +infinity, so that an integration over the fertile span meets a failure.
class FailingDensityPCurveBuildMethod final : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }
    bool DoBuildFromNumbers(const PCurveData&, std::string&) override { return true; }
    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override {
        // Both comparisons are strict, so age 30 itself still has a density and so does +infinity,
        // where the cumulative number is clamped to 100.
        if (x > 30.0 && x < kInf) {
            err = "Err: test density is undefined above 30";
            return false;
        }
        density = 1.0;
        cumulative = std::clamp(x, 0.0, 100.0);
        return true;
    }
};
// The constant matters only for its initializer, which registers the method during static
// initialization, so that objects naming it can be built once the tests start. The mortality
// method below uses the same name through its own registration function.
const bool kDensityRegistered = RegisterPCurveBuildMethod<FailingDensityPCurveBuildMethod>("TEST_FAILS_ABOVE_30");

// Constant-force survival that cannot be evaluated between 30 and +infinity.
class FailingSurvivalMortBuildMethod final : public ConstantForceMortBuildMethod {
protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override {
        if (x > 30.0 && x < kInf) {
            err = "Err: test survival is undefined above 30";
            return false;
        }
        // Outside the failing range the inherited survival is used unchanged, so results there are
        // those of an ordinary constant force.
        return ConstantForceMortBuildMethod::DoSF(x, sf, cumYears, err);
    }
};
const bool kSurvivalRegistered = RegisterMortBuildMethod<FailingSurvivalMortBuildMethod>("TEST_FAILS_ABOVE_30");

double Cum(const std::string& h, double x) {
    double out = 0.0;
    std::string err;
    // A helper that returns a value cannot use the ASSERT macros, which return void. A failed
    // query is therefore recorded, the helper returns 0 and the test carries on.
    EXPECT_TRUE(CumFertRate(h, x, out, err)) << err;
    return out;
}
double Tfr(const std::string& h) {
    double out = 0.0;
    std::string err;
    EXPECT_TRUE(TotalFertRate(h, out, err)) << err;
    return out;
}
double Rate(const std::string& h, double x, double n) {
    double out = 0.0;
    std::string err;
    EXPECT_TRUE(FertRate(h, x, n, out, err)) << err;
    return out;
}

// Relative tolerance with an absolute floor for values at 0.
void ExpectRelative(double actual, double expected, double relative) {
    // The tolerance scales with the expected value. For an expected 0 the floor leaves a tolerance
    // so small that practically only 0 passes, which is why a zero group is compared separately
    // further down.
    EXPECT_NEAR(actual, expected, relative * std::max(std::abs(expected), 1e-300)) << "expected " << expected;
}

// The store holds the objects of a test under distinct names; they are
// deleted afterwards.
class FertilityQueriesTest : public ::testing::Test {
protected:
    std::string Keep(const Object& obj) {
        // Noted before storing, so that the object is on the deletion list whatever Store does.
        // The type is kept as well because Delete needs both.
        m_Stored.emplace_back(obj.m_Name, obj.m_Type);
        return Store(obj);
    }
    void TearDown() override {
        // The store is a singleton that outlives each test, so objects left in it would still be
        // there for the next one.
        for (const auto& [name, type] : m_Stored) ObjectPool::Instance().Delete(name, type);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_Stored;
};

TEST_F(FertilityQueriesTest, FertRateAveragesOverTheIntervalOrGivesThePointRate) {
    // Ages 15, 20, 25, 30 with 0.1, 0.2, 0.05, 0: F(20) = 0.5, F(25) = 1.5.
    const std::string h = Keep(FertObject("QRate", {15, 20, 25, 30}, {0.1, 0.2, 0.05, 0.0}, "HYBRID_FERT"));
    EXPECT_NEAR(Rate(h, 20.0, 5.0), 0.2, 1e-15);
    // A negative n reads the interval backwards: (F(20) - F(25)) / -5 = (0.5 - 1.5) / -5 = 0.2,
    // the same as the line above.
    EXPECT_NEAR(Rate(h, 25.0, -5.0), 0.2, 1e-15);  // the average over [20, 25)
    EXPECT_EQ(Rate(h, 5.0, 5.0), 0.0);             // wholly below the first age
    EXPECT_NEAR(Rate(h, 20.0, 0.0), 0.15, 1e-15);  // the node rate (0.1 + 0.2) / 2
    EXPECT_NEAR(Cum(h, 25.0), 1.5, 1e-15);
    EXPECT_NEAR(Tfr(h), 1.75, 1e-15);  // 0.5 + 1.0 + 0.25 + 0
    double out = -1.0;
    std::string err;
    EXPECT_FALSE(FertRate("Nobody:4", 20.0, 1.0, out, err));
    EXPECT_EQ(err, "Err: Fertility object Nobody:4 does not exist in the pool.");
    EXPECT_FALSE(TotalFertRate("Nobody", out, err));
    EXPECT_EQ(err, "Err: Fertility object Nobody does not exist in the pool.");
    // A NaN age must be refused by the curve; only the refusal and the untouched out are checked,
    // not the wording.
    EXPECT_FALSE(FertRate(h, std::nan(""), 1.0, out, err));
    EXPECT_EQ(out, -1.0);
}

TEST_F(FertilityQueriesTest, WorkedExamplesOfTheMethods) {
    // Rows [15, 20) 0.1, [20, 25) 0.2, [25, 26) 0.05.
    EXPECT_NEAR(Tfr(Keep(FertObject("QEx1", {15, 20, 25}, {0.1, 0.2, 0.05}, "HYBRID_FERT"))), 1.55, 1e-15);
    // Rows [15, 20) 0.1, [20, 21) 0.05 as steps.
    const std::string c = Keep(FertObject("QEx2", {15, 20}, {0.1, 0.05}, "CONSTANT_FERT"));
    EXPECT_NEAR(Tfr(c), 0.55, 1e-15);
    // Two years into the first step, 2 * 0.1; the total above is 5 * 0.1 + 1 * 0.05.
    EXPECT_NEAR(Cum(c, 17.0), 0.2, 1e-15);
    // The closing age 21 still gives the last row's rate, while 25 gives 0. The cumulative rate
    // stays at 0.55 from 21 onwards.
    EXPECT_EQ(Rate(c, 21.0, 0.0), 0.05);
    EXPECT_NEAR(Cum(c, 21.0), 0.55, 1e-15);
    EXPECT_NEAR(Cum(c, 25.0), 0.55, 1e-15);
    EXPECT_EQ(Rate(c, 25.0, 0.0), 0.0);
}

struct Schedule {
    const char* name;
    std::vector<double> ages, rates;
};
std::vector<Schedule> Schedules() {
    // Each schedule is run with each method in kMethods, so the tests see both wide and one-year
    // rows.
    return {{"five-year", FiveYearAges(), FiveYearRates()}, {"single-year", SingleYearAges(), SingleYearRates()}};
}
constexpr const char* kMethods[] = {"HYBRID_FERT", "CONSTANT_FERT", "BEERS"};

// Row i's end, the open last row one year wide.
double RowEnd(const Schedule& s, std::size_t i) { return i + 1 < s.ages.size() ? s.ages[i + 1] : s.ages[i] + 1.0; }
// F(t) of the step function of the schedule.
double StepCumulative(const Schedule& s, double t) {
    double sum = 0.0;
    // A row adds its rate times the years it shares with the ages below t, and max keeps rows that
    // start above t from subtracting. For ages 15 and 20 with rates 0.1 and 0.05, t = 17 gives 0.1
    // * 2 + 0.05 * 0 = 0.2.
    for (std::size_t i = 0; i < s.ages.size(); ++i) sum += s.rates[i] * std::max(0.0, std::min(t, RowEnd(s, i)) - s.ages[i]);
    return sum;
}
double StepTotal(const Schedule& s) { return StepCumulative(s, kInf); }

// HYBRID_FERT and CONSTANT_FERT keep every row's total; BEERS regroups into
// five-year groups and keeps the group totals of the step function.
TEST_F(FertilityQueriesTest, EveryMethodKeepsTheTotalsOfItsData) {
    for (const Schedule& s : Schedules()) {
        for (const char* method : kMethods) {
            SCOPED_TRACE(std::string(s.name) + " " + method);
            // Schedule and method are both part of the name, so no object replaces another from
            // the same test.
            const std::string h = Keep(FertObject(std::string("QKeep") + s.name + method, s.ages, s.rates, method));
            // Converted to std::string because comparing two char pointers would compare
            // addresses, not text.
            if (std::string(method) != "BEERS") {
                for (std::size_t i = 0; i < s.ages.size(); ++i) {
                    SCOPED_TRACE(s.ages[i]);
                    // The rise of F across a row must equal rate times width, which pins the total
                    // of each row and not just the overall sum.
                    ExpectRelative(Cum(h, RowEnd(s, i)) - Cum(h, s.ages[i]), s.rates[i] * (RowEnd(s, i) - s.ages[i]),
                                   1e-12);
                }
                ExpectRelative(Tfr(h), StepTotal(s), 1e-12);
                continue;
            }
            // Everything below 20 is compared as one group, whatever the age at which the data
            // start.
            ExpectRelative(Cum(h, 20.0), StepCumulative(s, 20.0), 1e-12);
            for (int k = 1; k <= 7; ++k) {
                SCOPED_TRACE(k);
                // k = 1 is the group [20, 25) and k = 7 is [50, 55).
                const double group = StepCumulative(s, 20.0 + 5 * k) - StepCumulative(s, 15.0 + 5 * k);
                const double got = Cum(h, 20.0 + 5 * k) - Cum(h, 15.0 + 5 * k);
                if (group == 0.0) {
                    // An expected 0 needs an absolute tolerance, since the difference of two
                    // cumulative values can carry rounding error.
                    EXPECT_NEAR(got, 0.0, 1e-15);
                } else {
                    ExpectRelative(got, group, 1e-12);
                }
            }
            // The expected total stops at 55, where the last group ends.
            ExpectRelative(Tfr(h), StepCumulative(s, 55.0), 1e-12);
        }
    }
}

// Integrals at Epsilon 1e-10 against closed forms, to 1e-7 relative: births
// from a uniform density d are d times the total, and with survival 1 on
// the fertile span the net reproduction rate is the total over 1 + SexRatio.
TEST_F(FertilityQueriesTest, BirthsAndNetReproRateMatchTheTotalFertilityRate) {
    constexpr double kDensity = 1250.0;
    const std::string pop = Keep(UniformPCurveObject("QUniform", kDensity));
    const std::string mort = Keep(NoDeathsBefore60("QNoDeaths"));
    for (const Schedule& s : Schedules()) {
        for (const char* method : kMethods) {
            SCOPED_TRACE(std::string(s.name) + " " + method);
            const std::string h = Keep(FertObject(std::string("QInt") + s.name + method, s.ages, s.rates, method));
            // The total is read from the curve itself, so this test shows that integrating f
            // reproduces F. Whether F agrees with the data is the business of the test above.
            const double total = Tfr(h);
            double births = 0.0, nrr = 0.0, nrrEven = 0.0;
            std::string err;
            ASSERT_TRUE(Births(h, pop, 1e-10, births, err)) << err;
            // A constant density comes out of the integral, leaving 1250 times the integral of f.
            ExpectRelative(births, kDensity * total, 1e-7);
            ASSERT_TRUE(NetReproRate(h, mort, 1.05, 1e-10, nrr, err)) << err;
            ExpectRelative(nrr, total / 2.05, 1e-7);
            ASSERT_TRUE(NetReproRate(h, mort, 1.0, 1e-10, nrrEven, err)) << err;
            ExpectRelative(nrrEven, total / 2.0, 1e-7);
        }
    }
}

// CONSTANT_FERT at rate r on [20, 30) under a constant force mu:
// NRR = r (e^{-20 mu} - e^{-30 mu}) / (mu (1 + SexRatio)).
TEST_F(FertilityQueriesTest, NetReproRateUnderAConstantForce) {
    constexpr double r = 0.12;
    // The zero rate makes the open last row from 30 to 31 add nothing, so the closed form only
    // needs [20, 30). The rate drops from 0.12 to 0 inside the fertile span, so the integrator
    // also has to cope with a jump.
    const std::string h = Keep(FertObject("QStep", {20, 30}, {r, 0.0}, "CONSTANT_FERT"));
    for (double mu : {0.002, 0.02, 0.08}) {
        SCOPED_TRACE(mu);
        // The same rate at both ages gives a constant force, and mu in the name keeps the three
        // objects apart.
        const std::string mort = Keep(DeathRatesObject("QForce" + std::to_string(mu), {0.0, 100.0}, {mu, mu}));
        double nrr = 0.0;
        std::string err;
        ASSERT_TRUE(NetReproRate(h, mort, 1.05, 1e-10, nrr, err)) << err;
        // For mu = 0.02 this is 0.12 * (0.6703 - 0.5488) / (0.02 * 2.05), about 0.356.
        ExpectRelative(nrr, r * (std::exp(-20 * mu) - std::exp(-30 * mu)) / (mu * 2.05), 1e-7);
    }
}

TEST_F(FertilityQueriesTest, MismatchesAreFoundBeforeIntegrating) {
    const std::string h = Keep(FertObject("QMatch", {15, 20}, {0.1, 0.2}, "HYBRID_FERT"));
    // Curves whose evaluation fails inside the span: a mismatch is reported
    // before their first evaluation.
    Object otherPop = UniformPCurveObject("QOtherPop", 1.0, "TEST_FAILS_ABOVE_30");
    otherPop.SetProperty("Population", {PropertyValue("NLB")});
    Object otherDate = UniformPCurveObject("QOtherDate", 1.0, "TEST_FAILS_ABOVE_30");
    otherDate.SetProperty("Date", {PropertyValue(20200102)});
    Object mortPop = DeathRatesObject("QMortPop", {0.0}, {0.01}, "TEST_FAILS_ABOVE_30");
    mortPop.SetProperty("Population", {PropertyValue("nl")});
    Object mortDate = DeathRatesObject("QMortDate", {0.0}, {0.01}, "TEST_FAILS_ABOVE_30");
    mortDate.SetProperty("Date", {PropertyValue(20191231)});
    double out = -1.0;
    std::string err;
    EXPECT_FALSE(Births(h, Keep(otherPop), 1e-6, out, err));
    EXPECT_EQ(err, "FromPop in FertHandle does not match Pop in PCurveHandle");
    // Since populations are compared first, getting the date message also shows that the
    // populations matched.
    EXPECT_FALSE(Births(h, Keep(otherDate), 1e-6, out, err));
    EXPECT_EQ(err, "Date mismatch in FertHandle and PCurveHandle");
    EXPECT_FALSE(NetReproRate(h, Keep(mortPop), 1.05, 1e-6, out, err));
    EXPECT_EQ(err, "FromPop in FertHandle does not match Pop in MortHandle");
    EXPECT_FALSE(NetReproRate(h, Keep(mortDate), 1.05, 1e-6, out, err));
    EXPECT_EQ(err, "Date mismatch in FertHandle and MortHandle");
    EXPECT_FALSE(Births(h, "NoPop:1", 1e-6, out, err));
    EXPECT_EQ(err, "Err: PCurve object NoPop:1 does not exist in the pool.");
    EXPECT_FALSE(NetReproRate(h, "NoMort:1", 1.05, 1e-6, out, err));
    EXPECT_EQ(err, "Err: Mortality object NoMort:1 does not exist in the pool.");
    // Neither handle exists here; the fertility handle is looked up first, so its message is the
    // one returned.
    EXPECT_FALSE(Births("NoFert", "NoPop", 1e-6, out, err));
    EXPECT_EQ(err, "Err: Fertility object NoFert does not exist in the pool.");
    EXPECT_EQ(out, -1.0);
}

// A curve that cannot be evaluated inside the span gives its own message,
// not a number or the integrator's message.
TEST_F(FertilityQueriesTest, AFailureInsideTheIntegrandIsReported) {
    // The rows run on past 30, so the integration has to enter the ages where the two test curves
    // fail.
    const std::string h = Keep(FertObject("QFailing", {15, 20, 25, 30, 35}, {0.1, 0.2, 0.15, 0.1, 0.05}, "HYBRID_FERT"));
    const std::string pop = Keep(UniformPCurveObject("QFailingPop", 1.0, "TEST_FAILS_ABOVE_30"));
    const std::string mort = Keep(DeathRatesObject("QFailingMort", {0.0, 100.0}, {0.01, 0.01}, "TEST_FAILS_ABOVE_30"));
    double out = -1.0;
    std::string err;
    EXPECT_FALSE(Births(h, pop, 1e-6, out, err));
    EXPECT_EQ(err, "Err: test density is undefined above 30");
    EXPECT_FALSE(NetReproRate(h, mort, 1.05, 1e-6, out, err));
    EXPECT_EQ(err, "Err: test survival is undefined above 30");
    EXPECT_EQ(out, -1.0);
    // The same curves answer over a span that ends at 21.
    const std::string young = Keep(FertObject("QYoung", {15, 20}, {0.1, 0.2}, "HYBRID_FERT"));
    ASSERT_TRUE(Births(young, pop, 1e-10, out, err)) << err;
    // With a density of 1 the births equal the total fertility rate, 5 * 0.1 + 1 * 0.2 = 0.7.
    ExpectRelative(out, 0.7, 1e-7);
}

TEST_F(FertilityQueriesTest, RefusesEpsilonAndSexRatioThatCannotGiveAResult) {
    const std::string h = Keep(FertObject("QArgs", {15, 20}, {0.1, 0.2}, "CONSTANT_FERT"));
    const std::string pop = Keep(UniformPCurveObject("QArgsPop", 1.0));
    const std::string mort = Keep(NoDeathsBefore60("QArgsMort"));
    // The handles are valid, so epsilon is the only reason to refuse. Zero and the negative value
    // fail the sign test, NaN fails any comparison and infinity fails the finiteness test.
    for (double epsilon : {0.0, -1e-6, std::nan(""), kInf}) {
        SCOPED_TRACE(epsilon);
        double out = -1.0;
        std::string err;
        EXPECT_FALSE(Births(h, pop, epsilon, out, err));
        EXPECT_EQ(err, "Epsilon must be positive");
        EXPECT_FALSE(NetReproRate(h, mort, 1.05, epsilon, out, err));
        EXPECT_EQ(err, "Epsilon must be positive");
        EXPECT_EQ(out, -1.0);
    }
    // These make the divisor 1 + sexRatio zero, negative and NaN in turn.
    for (double sexRatio : {-1.0, -2.5, std::nan("")}) {
        SCOPED_TRACE(sexRatio);
        double out = -1.0;
        std::string err;
        EXPECT_FALSE(NetReproRate(h, mort, sexRatio, 1e-6, out, err));
        EXPECT_EQ(err, "SexRatio must be greater than -1");
        EXPECT_EQ(out, -1.0);
    }
    double out = 0.0;
    std::string err;
    // A negative ratio above -1 is accepted, because the divisor, here 0.5, is still positive; the
    // result is 1.4.
    ASSERT_TRUE(NetReproRate(h, mort, -0.5, 1e-10, out, err)) << err;
    ExpectRelative(out, 0.7 / 0.5, 1e-7);
}

TEST_F(FertilityQueriesTest, GetFertParamsGivesOneVectorPerParameter) {
    const std::string h = Keep(FertObject("QParams", {15, 20}, {0.1, 0.05}, "CONSTANT_FERT"));
    PropertyMatrix m;
    std::string err;
    ASSERT_TRUE(GetFertParams(h, m, err)) << err;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0][0].ToString(), "X");
    // Element 0 is the parameter's name, so the values start at index 1. The third age, 21, closes
    // the open last row.
    EXPECT_EQ(ToDoubleVector(PropertyVector(m[0].begin() + 1, m[0].end())), (std::vector<double>{15, 20, 21}));
    EXPECT_EQ(m[2][0].ToString(), "SFR");
    // Index 3 is the third value after the name, the cumulative rate at 21: 5 * 0.1 + 1 * 0.05 =
    // 0.55.
    EXPECT_NEAR(m[2][3].GetDouble(), 0.55, 1e-15);
    EXPECT_FALSE(GetFertParams("Nobody:1", m, err));
    EXPECT_EQ(err, "Err: Fertility object Nobody:1 does not exist in the pool.");
    const std::string beers = Keep(FertObject("QParamsBeers", {15, 20}, {0.1, 0.05}, "BEERS"));
    // The handle resolves and the curve builds, so this refusal comes from the curve's own method
    // and reaches the caller unchanged.
    EXPECT_FALSE(GetFertParams(beers, m, err));
    EXPECT_EQ(err, "GetParametersTable not implemented for this buildmethod.");
}

}  // namespace
