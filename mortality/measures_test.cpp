/*
 * Checks the mortality measures and the scenario builder against answers that can be worked out by
 * hand. A test makes an object, adds cause data through WithCauses where it needs them, and passes
 * it to Store, whose handle the measures take. The cause data are served by ProportionalCauses,
 * which is registered by name during static initialisation and so is there before a test runs.
 * Constant-force curves go through tables that pair a measure with its closed form; the remaining
 * tests fix refusals, messages and edge ages. The tests share one object pool and some expect
 * version 0 in a handle, so each test stores under names of its own.
 */
#include "mortality/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mortality/mortality_curve.h"
#include "mortality/mortality_pool.h"
#include "mortality/multi_dec.h"
#include "mortality/scenario.h"
#include "mortality/testing.h"
#include "store/text.h"

namespace {

using namespace mortality_testing;

// Causes acting in fixed proportions of the total force: each column of
// "DeathRatios" is a cause code holding its share. Then Sc(x) = share S(x)
// for the listed causes and their single-decrement survival is S(x)^share.
class ProportionalCauses final : public MultiDecBuildMethod {
public:
    // The curve is kept by address and queried later, so it must outlive this object. The
    // "DeathRatios" subtable must be present, because the result of Find is dereferenced at once;
    // a subtable without columns is the case reported as an error.
    bool Build(const Object& obj, const Mortality& curve, std::string& err) override {
        m_Curve = &curve;
        const PropertyTable& ratios = *obj.m_Subtables.Find("DeathRatios");
        for (const std::string& code : ratios.Keys()) m_Shares.At(code) = *ratios.Find(code);
        if (m_Shares.Empty()) {
            err = "Err: no causes";
            return false;
        }
        return true;
    }
    // GetSF also hands back the person-years, which are not needed here and land in y. On failure
    // out keeps its old value. With share 0.25 and S = 0.8 the answer is 0.2.
    bool CauseSurvFrac(const std::string& causes, double x, double& out, std::string& err) const override {
        double share = 0, s = 0, y = 0;
        if (!Share(causes, share, err) || !m_Curve->GetSF(x, s, y, err)) return false;
        out = share * s;
        return true;
    }
    // Raising S to the share is the same as multiplying the force by it: S = 0.5 with share 0.25
    // gives 0.8409. A share of 0 gives 1 at every age, as nobody would die if that cause acted
    // alone.
    bool CauseSDSurvFrac(const std::string& causes, double x, double& out, std::string& err) const override {
        double share = 0, s = 0, y = 0;
        if (!Share(causes, share, err) || !m_Curve->GetSF(x, s, y, err)) return false;
        out = std::pow(s, share);
        return true;
    }

private:
    // Adds up the shares of a comma-separated list; a leading '~' asks for all causes but those
    // listed, so "~A" with A = 0.25 gives 0.75. The complement is taken from 1, which is right
    // only when the shares in the table sum to 1. A code listed twice counts twice. After an
    // unknown code share holds a partial sum, so callers return before using it.
    bool Share(const std::string& causes, double& share, std::string& err) const {
        const bool complement = !causes.empty() && causes[0] == '~';
        share = 0;
        for (const std::string& code : Split(complement ? causes.substr(1) : causes, ',')) {
            const PropertyVector* found = m_Shares.Find(code);
            if (found == nullptr) {
                err = "Unknown cause code: " + code;
                return false;
            }
            share += found->front().GetDouble();
        }
        if (complement) share = 1 - share;
        return true;
    }
    // Not owned; set by Build and null until then, so Build must come before a query.
    const Mortality* m_Curve = nullptr;
    PropertyTable m_Shares;
};
// The name must match the one WithCauses writes into "MultiDecBuildMethod", since that text is the
// only link between an object and this class.
const bool kRegistered = RegisterClass<ProportionalCauses>(MultiDecBuildMethodRegistry(), "TEST_PROPORTIONAL");

// Takes the object by value, so the caller's copy stays without causes. A and B sum to 1, which
// the '~' form relies on, and Z is a known cause of which nobody dies.
Object WithCauses(Object obj, double shareA) {
    obj.SetProperty("MultiDecBuildMethod", {PropertyValue("TEST_PROPORTIONAL")});
    PropertyTable& ratios = obj.m_Subtables.At("DeathRatios");
    ratios.At("A") = Numbers({shareA});
    ratios.At("B") = Numbers({1 - shareA});
    ratios.At("Z") = Numbers({0.0});
    return obj;
}

constexpr double kMu = 0.02;

// One row of a test table: the measure to call and the answer it should give. Measures that take
// only an age ignore n, so that all rows share one signature.
struct Measure {
    const char* name;
    std::function<bool(const std::string&, double, double, double&, std::string&)> run;
    std::function<double(double, double)> closedForm;  // of (x, n) for S(x) = exp(-mu x)
};

// Survival under the constant force. Because E(x + n) / E(x) = E(n), it also serves as the chance
// of living n more years from any age, which is why some closed forms below ignore x.
double E(double x) { return std::exp(-kMu * x); }

// Closed forms of a constant force mu: S = e^(-mu x), Y(x) = (1 - S)/mu,
// Y(+inf) = 1/mu, so e(x) = 1/mu = 50 and YearsLivedAfter(10) = 50 e^-0.2.
const Measure kTotalMeasures[] = {
    {"SurvFrac", [](auto& h, double x, double, double& o, auto& e) { return SurvFrac(h, x, o, e); },
     [](double x, double) { return E(x); }},
    {"DeathDist", [](auto& h, double x, double, double& o, auto& e) { return DeathDist(h, x, o, e); },
     [](double x, double) { return 1 - E(x); }},
    {"Deaths", [](auto& h, double x, double n, double& o, auto& e) { return Deaths(h, x, n, o, e); },
     [](double x, double n) { return E(x) - E(x + n); }},
    {"DeathProb", [](auto& h, double x, double n, double& o, auto& e) { return DeathProb(h, x, n, o, e); },
     [](double, double n) { return 1 - E(n); }},
    {"DeathRate", [](auto& h, double x, double n, double& o, auto& e) { return DeathRate(h, x, n, o, e); },
     [](double, double) { return kMu; }},
    {"SurvProb", [](auto& h, double x, double n, double& o, auto& e) { return SurvProb(h, x, n, o, e); },
     [](double, double n) { return E(n); }},
    {"YearsLived", [](auto& h, double x, double n, double& o, auto& e) { return YearsLived(h, x, n, o, e); },
     [](double x, double n) { return (E(x) - E(x + n)) / kMu; }},
    {"YearsLivedAfter", [](auto& h, double x, double, double& o, auto& e) { return YearsLivedAfter(h, x, o, e); },
     [](double x, double) { return E(x) / kMu; }},
    {"LifeExp", [](auto& h, double x, double, double& o, auto& e) { return LifeExp(h, x, o, e); },
     [](double, double) { return 1 / kMu; }},
};

// Cause A takes a quarter of the force: Sc = S/4, Sd = e^(-k x) with k = mu/4.
constexpr double kK = kMu / 4;
// The share 1/4 stays in measures set against the whole population, such as DeathsByCause, but
// cancels in DeathDistByCause, which looks only at those who die of A: 1 - (S/4)/(1/4) = 1 - S.
// The single-decrement rows use k = 0.005 instead, under which a person at birth would live 200
// years on average.
const Measure kCauseMeasures[] = {
    {"SurvFracByCause",
     [](auto& h, double x, double, double& o, auto& e) { return SurvFracByCause(h, "A", x, o, e); },
     [](double x, double) { return E(x) / 4; }},
    {"DeathDistByCause",
     [](auto& h, double x, double, double& o, auto& e) { return DeathDistByCause(h, "A", x, o, e); },
     [](double x, double) { return 1 - E(x); }},
    {"DeathsByCause",
     [](auto& h, double x, double n, double& o, auto& e) { return DeathsByCause(h, "A", x, n, o, e); },
     [](double x, double n) { return (E(x) - E(x + n)) / 4; }},
    {"DeathProbByCause",
     [](auto& h, double x, double n, double& o, auto& e) { return DeathProbByCause(h, "A", x, n, o, e); },
     [](double, double n) { return (1 - E(n)) / 4; }},
    {"DeathRateByCause",
     [](auto& h, double x, double n, double& o, auto& e) { return DeathRateByCause(h, "A", x, n, o, e); },
     [](double, double) { return kMu / 4; }},
    {"DyingProb", [](auto& h, double x, double, double& o, auto& e) { return DyingProb(h, "A", x, o, e); },
     [](double, double) { return 0.25; }},
    {"DyingProb of all but A",
     [](auto& h, double x, double, double& o, auto& e) { return DyingProb(h, "~A", x, o, e); },
     [](double, double) { return 0.75; }},
    {"SDSurvFrac", [](auto& h, double x, double, double& o, auto& e) { return SDSurvFrac(h, "A", x, o, e); },
     [](double x, double) { return std::exp(-kK * x); }},
    {"SDYearsLived",
     [](auto& h, double x, double n, double& o, auto& e) { return SDYearsLived(h, "A", x, n, o, e); },
     [](double x, double n) { return (std::exp(-kK * x) - std::exp(-kK * (x + n))) / kK; }},
    {"SDYearsLivedAfter",
     [](auto& h, double x, double, double& o, auto& e) { return SDYearsLivedAfter(h, "A", x, o, e); },
     [](double x, double) { return std::exp(-kK * x) / kK; }},
};

// An age and an interval width in years. The widths in kPoints must be above 0, because DeathRate
// answers 0 for a zero width and not the constant force its closed form gives.
struct Point { double x; double n; };
// Inside the single years, across the start of the open interval at 100,
// beyond it, and the ages either side of 40 where SDYearsLivedAfter splits.
constexpr Point kPoints[] = {{0, 1}, {10, 1}, {10.5, 2.5}, {30, 5}, {50, 0.25}, {99.5, 1}, {150, 10}};

// Runs each measure at each point. An ASSERT failure leaves only this helper, so the calling test
// carries on with its next statement.
void ExpectClosedForms(const std::string& handle, const Measure* measures, std::size_t count, double tolerance) {
    for (std::size_t m = 0; m < count; ++m) {
        for (const Point& p : kPoints) {
            SCOPED_TRACE(std::string(measures[m].name) + " at x = " + std::to_string(p.x) +
                         ", n = " + std::to_string(p.n));
            // No closed form in the tables is negative, so a measure that returns true without
            // writing out fails the comparison.
            double out = -1;
            std::string err;
            ASSERT_TRUE(measures[m].run(handle, p.x, p.n, out, err)) << err;
            const double expected = measures[m].closedForm(p.x, p.n);
            // The tolerance is relative for answers above 1 and absolute below: at 1e-12 an
            // expected 50 may be off by 5e-11, an expected 0.02 by 1e-12. A purely relative bound
            // would be too strict for answers near 0.
            EXPECT_NEAR(out, expected, tolerance * std::max(1.0, std::abs(expected)));
        }
    }
}

TEST(Measures, ConstantHazardGivesTheClosedForms) {
    const std::string h = Store(ConstantHazardObject("MeasConst", kMu));
    ExpectClosedForms(h, kTotalMeasures, std::size(kTotalMeasures), 1e-12);
    double out = 0;
    std::string err;
    // These values are written out instead of coming from the table, so they also guard against a
    // wrong closed form there: 50 e^-0.2 = 40.9365 years lived after age 10.
    ASSERT_TRUE(YearsLivedAfter(h, 10, out, err)) << err;
    EXPECT_NEAR(out, 50 * std::exp(-0.2), 1e-12);
    ASSERT_TRUE(LifeExp(h, 0, out, err)) << err;
    EXPECT_NEAR(out, 50, 1e-12);
}

TEST(Measures, CauseAndSingleDecrementMeasuresGiveTheClosedForms) {
    // The share 0.25 must agree with the quarter written into kCauseMeasures and kK.
    const std::string h = Store(WithCauses(ConstantHazardObject("MeasCauses", kMu), 0.25));
    // The single-decrement integrals are adaptive Runge-Kutta at accuracy 1e-7.
    ExpectClosedForms(h, kCauseMeasures, std::size(kCauseMeasures), 1e-6);
}

// Asking for the rate over exactly one input row must give that row's rate back. The schedule
// includes a row of rate 0, from 10 to 20, where the curve is flat; this is allowed because later
// rows still bring deaths.
TEST(Measures, PiecewiseConstantScheduleReproducesEveryRate) {
    const std::vector<double> ages{0, 1, 5, 10, 20, 40, 60, 80, 85};
    const std::vector<double> rates{0.03, 0.002, 0.0005, 0.0, 0.001, 0.004, 0.02, 0.09, 0.2};
    const std::string h = Store(DeathRatesObject("MeasSchedule", ages, rates));
    for (std::size_t i = 0; i < ages.size(); ++i) {
        SCOPED_TRACE(ages[i]);
        // Width of row i: 4 years for the row from 1 to 5, and infinite for the last, which is
        // open from 85.
        const double n = i + 1 < ages.size() ? ages[i + 1] - ages[i] : kInf;
        // One of the expected rates is 0, so a start value of 0 would hide a call that wrote
        // nothing.
        double rate = -1;
        std::string err;
        ASSERT_TRUE(DeathRate(h, ages[i], n, rate, err)) << err;
        EXPECT_NEAR(rate, rates[i], 1e-14);
    }
}

TEST(Measures, TwoRateScheduleHasItsLifeExpectancy) {
    // 0.01 on [0, 10), 0.02 on [10, +inf): e0 = (1 - e^-0.1)/0.01 + e^-0.1/0.02 = 54.7581.
    const std::string h = Store(DeathRatesObject("MeasTwoRates", {0, 10}, {0.01, 0.02}));
    double e0 = 0, l20 = 0;
    std::string err;
    ASSERT_TRUE(LifeExp(h, 0, e0, err)) << err;
    EXPECT_NEAR(e0, (1 - std::exp(-0.1)) / 0.01 + std::exp(-0.1) / 0.02, 1e-12);
    // Ten years at 0.01 and ten at 0.02 add up to a cumulative force of 0.3, so l(20) = e^-0.3 =
    // 0.7408.
    ASSERT_TRUE(SurvFrac(h, 20, l20, err));
    EXPECT_NEAR(l20, std::exp(-0.3), 1e-15);
}

// An interval of no width has a known answer for any curve, so it must succeed even with a handle
// that names no object.
TEST(Measures, ZeroIntervalsAnswerWithoutLookingTheHandleUp) {
    std::string err;
    double out = -1;
    const std::string nobody = "MeasNobody";
    using Fn = bool (*)(std::string_view, double, double, double&, std::string&);
    // The casts give the three functions one pointer type, so that a single loop can call them.
    for (const Fn f : {Fn(&Deaths), Fn(&DeathProb), Fn(&DeathRate)}) {
        ASSERT_TRUE(f(nobody, 10, 0, out, err));
        EXPECT_EQ(out, 0.0);
    }
    // SurvProb answers 1 for a negative width too, not only for 0.
    for (const double n : {0.0, -1.0}) {
        ASSERT_TRUE(SurvProb(nobody, 10, n, out, err));
        EXPECT_EQ(out, 1.0);
    }
    // With a width of 1 the object is needed, and the failure shows that the handle really was
    // absent in the calls above.
    EXPECT_FALSE(DeathRate(nobody, 10, 1, out, err));
    EXPECT_EQ(err, "Err: Mortality object MeasNobody does not exist in the pool.");
}

// Measures conditional on being alive at x divide by l(x), which is 0 at age 50 here, so they must
// fail with a message instead of returning NaN or infinity.
TEST(Measures, ZeroSurvivalIsRefusedWhereItDivides) {
    // l(20) = 0.5 and l(40) = 0: nobody lives beyond 20 (an infinite force after it).
    Object obj = MortalityObject("MeasEnds", "CONSTANT_FORCE", "SurvivalFractions",
                                 {{"Age", {20, 40}}, {"SurvivalFraction", {0.5, 0.0}}});
    const std::string h = Store(WithCauses(obj, 0.25));
    double out = -1;
    std::string err;
    EXPECT_FALSE(DeathProb(h, 50, 1, out, err));
    EXPECT_EQ(err, "Zero survival fraction in DeathProb for mort curve " + h);
    // The cause forms are expected to report the same text as DeathProb, without their own names.
    // Changing that wording affects all three measures.
    EXPECT_FALSE(DeathProbByCause(h, "A", 50, 1, out, err));
    EXPECT_EQ(err, "Zero survival fraction in DeathProb for mort curve " + h);
    EXPECT_FALSE(DyingProb(h, "A", 50, out, err));
    EXPECT_EQ(err, "Zero survival fraction in DeathProb for mort curve " + h);
    EXPECT_FALSE(SurvProb(h, 50, 1, out, err));
    EXPECT_EQ(err, "Zero survival fraction in SurvProb for mort curve " + h);
    EXPECT_FALSE(LifeExp(h, 50, out, err));
    EXPECT_EQ(err, "Zero survival fraction for mort curve " + h);
    // No years are lived after 40: the rate there is 0.
    ASSERT_TRUE(DeathRate(h, 50, 1, out, err)) << err;
    EXPECT_EQ(out, 0.0);
}

// Rows (15, 0.015) and (40, 0.814), closed at 450: l is 4e-23 at 50 and
// 5e-318 at 77.9, below the rounding of the person-years (integrated to 1e-7
// in each interval). The quotient gave -1.4e13 at 50 and +infinity at 77.9;
// both are refused, and where l is still large the expectation is answered.
TEST(Measures, LifeExpIsRefusedWhereLIsBelowTheRoundingOfTheYears) {
    Object obj = MortalityObject("MeasTinyL", "HYBRID_FORCE", "DeathRates",
                                 {{"Age", {15, 40, 450}}, {"Rate", {0.015, 0.814, 0.0}}, {"Use", {1, 1, 0}}});
    const std::string h = Store(obj);
    double out = -1;
    std::string err;
    // At age 20 only the lower force has acted for most of the time and l is far from 0, so an
    // answer is due. The bounds are loose because the test is about being answered at all.
    ASSERT_TRUE(LifeExp(h, 20, out, err)) << err;
    EXPECT_GT(out, 0.0);
    EXPECT_LT(out, 20.0);
    for (const double x : {50.0, 77.9}) {
        SCOPED_TRACE(x);
        // As l(0) = 1, the chance of surviving from 0 to x is l(x) itself. It is read here to
        // build the number that the message must quote.
        double s = 0;
        ASSERT_TRUE(SurvProb(h, 0, x, s, err)) << err;
        EXPECT_LT(s, 1e-20);
        // Reset before the call so that the check after it proves a refusal leaves out untouched.
        out = -1;
        EXPECT_FALSE(LifeExp(h, x, out, err));
        EXPECT_EQ(err, "Err: LifeExp: the survival fraction " + FormatNumber(s) + " at age " + FormatNumber(x) +
                           " of mort curve " + h + " is too small for a life expectancy: the years still to live " +
                           "are lost in the rounding of the person-years.");
        EXPECT_EQ(out, -1);
    }
}

TEST(Measures, SingleDecrementYearsBeforeFortyCountWhenNobodyLivesBeyond) {
    // Sd = S^(1/4) = exp(-k x) on [0, 20) with k = ln 2 / 80, and 0 from 20 on,
    // so Sd(40) = 0 and the years after 10 are those of [10, 20].
    Object obj = MortalityObject("MeasSDEnds", "CONSTANT_FORCE", "SurvivalFractions",
                                 {{"Age", {20, 40}}, {"SurvivalFraction", {0.5, 0.0}}});
    const std::string h = Store(WithCauses(obj, 0.25));
    // S(20) = 0.5 means a total force of ln 2 / 20 = 0.03466 per year, and the quarter share
    // leaves ln 2 / 80 = 0.00866.
    const double k = std::log(2.0) / 80;
    double out = -1;
    std::string err;
    ASSERT_TRUE(SDYearsLivedAfter(h, "A", 10, out, err)) << err;
    double below = -1;
    // The interval from 10 to 40 ends exactly where SDYearsLivedAfter splits. As nothing is lived
    // beyond, the two results must be equal to the last bit, hence EXPECT_EQ and no tolerance.
    ASSERT_TRUE(SDYearsLived(h, "A", 10, 30, below, err)) << err;
    EXPECT_EQ(out, below);
    // The step of Sd at age 20 lies inside one integrator step, which holds
    // the result to about 1e-6 relative rather than the accuracy 1e-7.
    const double closed = (std::exp(-10 * k) - std::exp(-20 * k)) / k;  // 8.78401
    EXPECT_NEAR(out, closed, 1e-5 * closed);
    ASSERT_TRUE(SDYearsLived(h, "A", 10, 0, out, err)) << err;
    EXPECT_EQ(out, 0.0);
}

TEST(Measures, CauseFormsNeedCauseData) {
    // This object does not pass through WithCauses, so it names no multi-decrement method and has
    // no "DeathRatios".
    const std::string h = Store(ConstantHazardObject("MeasNoCauses", kMu, 3));
    double out = 0;
    std::string err;
    EXPECT_FALSE(SurvFracByCause(h, "A", 1, out, err));
    EXPECT_EQ(err, "Mortality object has no cause-specific data");
    EXPECT_FALSE(SDYearsLivedAfter(h, "A", 30, out, err));
    EXPECT_EQ(err, "Mortality object has no cause-specific data");
    const std::string withCauses = Store(WithCauses(ConstantHazardObject("MeasCauseZ", kMu, 3), 0.25));
    // Z is a known cause with share 0, so dividing by those who ever die of it would be 0/0. That
    // is a different refusal from the unknown code Q below.
    EXPECT_FALSE(DeathDistByCause(withCauses, "Z", 10, out, err));
    EXPECT_EQ(err, "Err: Nobody dies of the causes Z in mort curve MeasCauseZ:0, so their death distribution is "
                   "undefined.");
    // The text comes from ProportionalCauses::Share and must reach the caller unchanged.
    EXPECT_FALSE(SDSurvFrac(withCauses, "Q", 10, out, err));
    EXPECT_EQ(err, "Unknown cause code: Q");
}

TEST(Measures, SurvFracCurveAndParametersComeFromTheCurve) {
    const std::string h = Store(DeathRatesObject("MeasNodes", {0, 1, 5}, {0.02, 0.001, 0.05}));
    std::vector<double> ages, sf, years;
    std::string err;
    ASSERT_TRUE(SurvFracCurve(h, ages, sf, years, err)) << err;
    // Nodes sit at the ends of the intervals, so the start ages 0, 1, 5 become 1, 5 and infinity.
    EXPECT_EQ(ages, (std::vector<double>{1, 5, kInf}));
    // l(5) takes one year at 0.02 and four at 0.001, so the exponent is -0.024.
    EXPECT_NEAR(sf[1], std::exp(-0.02 - 0.004), 1e-15);
    PropertyMatrix params;
    ASSERT_TRUE(GetMortParams(h, params, err)) << err;
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[1][0], PropertyValue("Force"));
    EXPECT_EQ(params[1].size(), 4u);  // the name and three forces
    // Column 0 holds the row's name, so column 2 is the second force, that of the interval from 1
    // to 5.
    EXPECT_EQ(params[1][2].GetDouble(), 0.001);
}

// Puts a scenario into the pool under the type RESULTS, the type CreateScenarioMort names when it
// cannot find one. The tests need only this side effect and ignore the returned object.
Object Scenario(const std::string& name, const std::string& scenario, const std::string& cause) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "RESULTS";
    obj.SetProperty("Scenario", {PropertyValue(scenario)});
    obj.SetProperty("Cause", {PropertyValue(cause)});
    ObjectPool::Instance().Add(name, "RESULTS", obj);
    return obj;
}

TEST(ScenarioMortality, SingleDecrementRatesOfTheCauses) {
    Store(WithCauses(DeathRatesObject("ScenSource", {0, 1, 5}, {kMu, kMu, kMu}), 0.25));
    Scenario("ScenOnlyA", "multidec", "A");
    std::string handle, err;
    // The version in the requested name is dropped: "ScenNew:7" is stored as "ScenNew:0". The
    // source handle works with its version here and without it further down.
    ASSERT_TRUE(CreateScenarioMort("ScenNew:7", "ScenSource:0", "ScenOnlyA", err, handle)) << err;
    EXPECT_EQ(handle, "ScenNew:0");
    const Object* created = ObjectPool::Instance().Find("ScenNew", "MORTALITY");
    ASSERT_NE(created, nullptr);
    // The new object has neither the build method for causes nor their ratios. It is an ordinary
    // curve whose rates already reflect the single cause.
    EXPECT_EQ(created->m_Body.Keys(), (std::vector<std::string>{"Population", "Date", "BuildMethod"}));
    EXPECT_EQ(created->m_Subtables.Keys(), std::vector<std::string>{"DeathRates"});
    // Sd = exp(-mu x / 4): every interval, the open one too, has the rate mu / 4.
    const std::vector<double> rates = ToDoubleVector(*created->m_Subtables.Find("DeathRates")->Find("Rate"));
    ASSERT_EQ(rates.size(), 3u);
    // The tolerance is 2e-8 around a rate of 0.005, wide enough for rates that come from numerical
    // integration.
    for (const double r : rates) EXPECT_NEAR(r, kMu / 4, 1e-6 * kMu);
    double rate = 0;
    ASSERT_TRUE(DeathRate(handle, 2, 1, rate, err)) << err;
    EXPECT_NEAR(rate, kMu / 4, 1e-6 * kMu);
    ASSERT_TRUE(CreateScenarioMort("ScenNew", "ScenSource", "ScenOnlyA", err, handle)) << err;
    EXPECT_EQ(handle, "ScenNew:1");  // stored again under the same name
}

// A source given as survival fractions yields fractions, not rates. Cause B has the share 1 - 0.5,
// so each fraction becomes its square root: 0.9 turns into 0.9487 and 0.8 into 0.8944.
TEST(ScenarioMortality, SurvivalFractionSourceGivesSingleDecrementFractions) {
    Object source = MortalityObject("ScenSFSource", "CONSTANT_FORCE", "SurvivalFractions",
                                    {{"Age", {10, 20}}, {"SurvivalFraction", {0.9, 0.8}}});
    Store(WithCauses(source, 0.5));
    Scenario("ScenHalf", "MULTIDEC", "B");
    std::string handle, err;
    ASSERT_TRUE(CreateScenarioMort("ScenSFNew", "ScenSFSource", "ScenHalf", err, handle)) << err;
    const Object* created = ObjectPool::Instance().Find("ScenSFNew", "MORTALITY");
    ASSERT_NE(created, nullptr);
    const std::vector<double> sf =
        ToDoubleVector(*created->m_Subtables.Find("SurvivalFractions")->Find("SurvivalFraction"));
    EXPECT_NEAR(sf[0], std::sqrt(0.9), 1e-15);
    EXPECT_NEAR(sf[1], std::sqrt(0.8), 1e-15);
}

// Fixes the order of the checks as well as their wording, because several cases have more than one
// fault.
TEST(ScenarioMortality, RefusesWithTheMessageOfTheFirstFault) {
    Store(ConstantHazardObject("ScenPlain", kMu, 3));
    Object probabilities = MortalityObject("ScenProbs", "CONSTANT_FORCE", "DeathProbabilities", {{"Age", {0}}});
    Store(probabilities);
    Scenario("ScenMigr", "Migration", "A");
    Scenario("ScenA", "MULTIDEC", "A");
    struct Case { const char* mort; const char* scenario; std::string message; };
    // ScenPlain has no cause data, yet a bad or absent scenario is reported first. ScenProbs has
    // none either, but its unsupported kind of data is named before that. The message for
    // "ScenAbsent:2" quotes the name without its version.
    const Case cases[] = {
        {"ScenPlain", "ScenMigr", "Unknown scenario: MIGRATION"},
        {"ScenPlain", "ScenMissing", "Err: Object ScenMissing of type RESULTS does not exist in the pool"},
        {"ScenAbsent:2", "ScenA", "No mortality object with handle ScenAbsent in the object pool"},
        {"ScenPlain", "ScenA", "Mortality object has no cause-specific data"},
        {"ScenProbs", "ScenA", "ScenProbs: unrecognized mortality type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A refusal must neither write the handle nor store anything. All cases use the same
        // target name, so an object left behind by one of them would be found.
        std::string handle = "untouched", err;
        EXPECT_FALSE(CreateScenarioMort("ScenRefused", c.mort, c.scenario, err, handle));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(handle, "untouched");
        EXPECT_EQ(ObjectPool::Instance().Find("ScenRefused", "MORTALITY"), nullptr);
    }
}

}  // namespace
