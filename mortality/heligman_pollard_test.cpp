#include "mortality/heligman_pollard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::kInf;

const char* const kKeys[] = {"A", "B", "C", "D", "E", "F", "G", "H", "K"};

PropertyTable Table(const HeligmanPollardParams& p) {
    const double values[] = {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H, p.K};
    PropertyTable table;
    for (int k = 0; k < 9; ++k) table.At(kKeys[k]) = {PropertyValue(values[k])};
    return table;
}

// l(1) .. l(last) of the law's own probabilities q(0) .. q(last - 1).
void LawSurvival(const HeligmanPollardParams& p, int last, std::vector<double>& xend, std::vector<double>& sf) {
    double running = 1.0;
    xend.clear();
    sf.clear();
    for (int age = 0; age < last; ++age) {
        running *= 1.0 - HeligmanPollard::EvalQ(p, age);
        xend.push_back(age + 1.0);
        sf.push_back(running);
    }
}

double LifeExpectancyAtBirth(const MortBuildMethod& method) {
    double sf = 0, years = 0;
    std::string err;
    EXPECT_TRUE(method.SF(kInf, sf, years, err)) << err;
    return years;
}

double OneYearQ(const MortBuildMethod& method, double x) {
    double s0 = 0, s1 = 0, years = 0;
    std::string err;
    EXPECT_TRUE(method.SF(x, s0, years, err) && method.SF(x + 1, s1, years, err)) << err;
    return 1.0 - s1 / s0;
}

// The curve the law itself defines, built without a fit.
void BuildTruth(const HeligmanPollardParams& p, HeligmanPollardMortBuildMethod& truth) {
    std::string err;
    ASSERT_TRUE(truth.SetParametersTable(Table(p), err)) << err;
}

void ExpectSameMortality(const MortBuildMethod& fitted, const MortBuildMethod& truth) {
    EXPECT_NEAR(LifeExpectancyAtBirth(fitted), LifeExpectancyAtBirth(truth), 0.1);
    for (int age = 0; age < 100; ++age) {
        SCOPED_TRACE(age);
        const double q = OneYearQ(truth, age);
        EXPECT_NEAR(OneYearQ(fitted, age), q, 0.02 * q);
    }
}

// Two parameter sets of the law: the first with the published Australian
// 1970-72 male values of A .. H (Heligman and Pollard 1980) and K = 1, the
// second a lower, later schedule whose probabilities stay below 1 to age 110.
struct Truth { const char* name; HeligmanPollardParams p; int lastAge; };
const Truth kTruths[] = {
    {"1970s males, ages 1-101", {0.0016, 0.0112, 0.1112, 0.00163, 16.71, 20.03, 0.0000502, 1.1074, 1.0}, 101},
    {"low mortality, ages 1-110", {0.0005, 0.02, 0.1, 0.0005, 10.0, 22.0, 0.00002, 1.105, 1.5}, 110},
};

TEST(HeligmanPollardMethod, FitRecoversTheLawFromItsOwnSurvival) {
    for (const Truth& t : kTruths) {
        SCOPED_TRACE(t.name);
        std::vector<double> xend, sf;
        LawSurvival(t.p, t.lastAge, xend, sf);
        HeligmanPollardMortBuildMethod fitted, truth;
        std::string err;
        ASSERT_TRUE(fitted.BuildFromSF(xend, sf, 0.0, err)) << err;
        BuildTruth(t.p, truth);
        ExpectSameMortality(fitted, truth);
    }
}

TEST(HeligmanPollardMethod, ParameterTableRebuildsTheSameCurve) {
    std::vector<double> xend, sf;
    LawSurvival(kTruths[1].p, 110, xend, sf);
    HeligmanPollardMortBuildMethod fitted;
    std::string err;
    ASSERT_TRUE(fitted.BuildFromSF(xend, sf, 0.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(fitted.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>(std::begin(kKeys), std::end(kKeys))));
    for (const std::string& key : table.Keys()) EXPECT_EQ(table.At(key).size(), 1u) << key;
    HeligmanPollardMortBuildMethod restored;
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    for (const double x : {0.0, 0.5, 1.0, 17.3, 64.0, 99.5, 100.0, 104.0, kInf}) {
        SCOPED_TRACE(x);
        double s1 = 0, y1 = 0, s2 = 0, y2 = 0;
        ASSERT_TRUE(fitted.SF(x, s1, y1, err) && restored.SF(x, s2, y2, err)) << err;
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(y1, y2);
    }
}

TEST(HeligmanPollardMethod, ProvisionalCurveFallsBackToConstantForce) {
    // Survival that ends at age 110: the hybrid-force curve refuses the zero
    // node, the constant-force curve takes it, and its one-year
    // probabilities at 0 .. 100 are those of the law.
    std::vector<double> xend, sf;
    LawSurvival(kTruths[1].p, 110, xend, sf);
    sf.back() = 0.0;
    HeligmanPollardMortBuildMethod fitted, truth;
    std::string err;
    ASSERT_TRUE(fitted.BuildFromSF(xend, sf, 0.0, err)) << err;
    BuildTruth(kTruths[1].p, truth);
    ExpectSameMortality(fitted, truth);
    // The final curve is the law's hybrid-force curve, still alive at 110.
    double s110 = 0, years = 0;
    ASSERT_TRUE(fitted.SF(110.0, s110, years, err)) << err;
    EXPECT_GT(s110, 0.0);
}

TEST(HeligmanPollardMethod, ZeroSurvivalBeforeAgeHundredFails) {
    HeligmanPollardMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromSF({10, 50, 60}, {0.9, 0.0, 0.0}, 0.0, err));
    EXPECT_EQ(err, "HeligmanPollard: Zero survival frac");
    EXPECT_FALSE(method.BuildFromSF({10, 5}, {0.9}, 0.0, err));
    EXPECT_EQ(err, "HeligmanPollardMortBuildMethod: preprocessing failed.");
}

TEST(HeligmanPollardMethod, FitsDeathRatesThroughTheObjectWithStartValues) {
    using namespace mortality_testing;
    // Single-year rates of the second law as constant forces, -ln(1 - q),
    // with the open row at 100.
    const HeligmanPollardParams& p = kTruths[1].p;
    std::vector<double> ages, rates;
    for (int age = 0; age <= 100; ++age) {
        ages.push_back(age);
        rates.push_back(-std::log(1.0 - HeligmanPollard::EvalQ(p, age)));
    }
    Store(DeathRatesObject("HPRates", ages, rates, "HELIGMAN_POLLARD:\"B=0.05\",\"k=2\""));
    double e0 = 0.0, q50 = 0.0;
    std::string err;
    ASSERT_TRUE(LifeExp("HPRates", 0.0, e0, err)) << err;
    ASSERT_TRUE(DeathProb("HPRates", 50.0, 1.0, q50, err)) << err;
    HeligmanPollardMortBuildMethod truth;
    BuildTruth(p, truth);
    EXPECT_NEAR(e0, LifeExpectancyAtBirth(truth), 0.1);
    EXPECT_NEAR(q50, OneYearQ(truth, 50), 0.02 * q50);
    PropertyMatrix params;
    ASSERT_TRUE(GetMortParams("HPRates", params, err)) << err;
    ASSERT_EQ(params.size(), 9u);
    EXPECT_EQ(params[8][0].GetString(), "K");

    // Without the quotes the elements are empty values.
    Store(DeathRatesObject("HPUnquoted", ages, rates, "HELIGMAN_POLLARD:B=0.05"));
    EXPECT_FALSE(LifeExp("HPUnquoted", 0.0, e0, err));
    EXPECT_EQ(err, "Problem parsing extra info element:");
}

// Schedules of one-year probabilities at ages 0 .. 100, each with the
// objective of the fit by Powell's method alone (the fit before the
// least-squares solver, run once with this data) and of the fit now (for the
// record). The shapes: m(x) = infant + Makeham + hump + Gompertz, with
// infant q0 at 0 and child exp(-childDecay (x - 1)) after, a Gaussian hump
// at humpAge, q = 1 - exp(-m); or the law itself at the given parameters.
// Noise multiplies q by exp(noise u), u uniform on (-1, 1) from a fixed
// linear congruential sequence.
struct Shape {
    double q0, child, childDecay, hump, humpAge, humpWidth, makeham, gompA, gompB, noise;
};
struct Schedule {
    const char* name;
    double powellObjective;
    double solverObjective;
    Shape shape;
    unsigned seed;
    HeligmanPollardParams law;  // used when H > 0
};
const Schedule kSchedules[] = {
    {"bench schedule", 1.2006606313e-03, 1.200343e-03, {0.005, 0.00045, 0.55, 0.00035, 21, 5, 0.00008, 0.000035, 0.095, 0.0}, 0, {}},
    {"bench, 5% noise", 1.9019053144e-03, 1.900905e-03, {0.005, 0.00045, 0.55, 0.00035, 21, 5, 0.00008, 0.000035, 0.095, 0.05}, 1, {}},
    {"bench, 15% noise", 5.4522951305e-03, 5.452294e-03, {0.005, 0.00045, 0.55, 0.00035, 21, 5, 0.00008, 0.000035, 0.095, 0.15}, 2, {}},
    {"no hump", 9.4668273534e-04, 9.466077e-04, {0.005, 0.00045, 0.55, 0.0, 21, 5, 0.00008, 0.000035, 0.095, 0.0}, 0, {}},
    {"strong male hump", 1.4331651165e-03, 1.431114e-03, {0.006, 0.0005, 0.5, 0.0012, 20, 4, 0.0001, 0.00004, 0.094, 0.0}, 0, {}},
    {"late wide hump", 1.2876967923e-03, 1.287648e-03, {0.005, 0.00045, 0.55, 0.0006, 26, 9, 0.00008, 0.000035, 0.095, 0.0}, 0, {}},
    {"high infant mortality", 6.3535030259e-03, 6.093789e-03, {0.04, 0.004, 0.35, 0.0008, 22, 7, 0.0003, 0.00008, 0.085, 0.0}, 0, {}},
    {"very high mortality", 4.8513909589e-03, 4.699146e-03, {0.12, 0.015, 0.3, 0.001, 25, 8, 0.002, 0.0002, 0.075, 0.0}, 0, {}},
    {"very low mortality", 9.8119102950e-04, 9.811742e-04, {0.002, 0.00015, 0.6, 0.00025, 20, 4, 0.00003, 0.000015, 0.105, 0.0}, 0, {}},
    {"steep ageing", 1.7888100474e-03, 1.788778e-03, {0.005, 0.00045, 0.55, 0.00035, 21, 5, 0.00008, 0.00001, 0.115, 0.0}, 0, {}},
    {"flat ageing", 1.2613203620e-03, 7.228539e-04, {0.005, 0.00045, 0.55, 0.00035, 21, 5, 0.00008, 0.0001, 0.07, 0.0}, 0, {}},
    {"female-like", 1.5869289001e-03, 1.581375e-03, {0.004, 0.00035, 0.55, 0.0001, 19, 4, 0.00005, 0.00002, 0.1, 0.0}, 0, {}},
    {"female-like, 10% noise", 5.1128506370e-03, 4.393487e-03, {0.004, 0.00035, 0.55, 0.0001, 19, 4, 0.00005, 0.00002, 0.1, 0.1}, 3, {}},
    {"high infant, 10% noise", 7.3905876701e-03, 7.375430e-03, {0.04, 0.004, 0.35, 0.0008, 22, 7, 0.0003, 0.00008, 0.085, 0.1}, 4, {}},
    {"male hump, 8% noise", 2.1696684664e-03, 2.167629e-03, {0.006, 0.0005, 0.5, 0.0012, 20, 4, 0.0001, 0.00004, 0.094, 0.08}, 5, {}},
    {"very low, 20% noise", 1.1324789116e-02, 1.132452e-02, {0.002, 0.00015, 0.6, 0.00025, 20, 4, 0.00003, 0.000015, 0.105, 0.2}, 6, {}},
    {"very high, 5% noise", 4.5507045989e-03, 4.549861e-03, {0.12, 0.015, 0.3, 0.001, 25, 8, 0.002, 0.0002, 0.075, 0.05}, 7, {}},
    {"Makeham-heavy", 2.0890887197e-04, 2.088937e-04, {0.005, 0.00045, 0.55, 0.00035, 21, 5, 0.001, 0.000035, 0.095, 0.0}, 0, {}},
    {"law: 1970s males, K 0", 3.4680668895e-28, 3.747006e-31, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0.0}, 0, {0.0016, 0.0112, 0.1112, 0.00163, 16.71, 20.03, 0.0000502, 1.1074, 0.0}},
    {"law: 1970s males, K 2", 7.7781539802e-28, 3.470855e-31, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0.0}, 0, {0.0016, 0.0112, 0.1112, 0.00163, 16.71, 20.03, 0.0000502, 1.1074, 2.0}},
    {"law: low mortality", 5.0842186928e-27, 1.231142e-32, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0.0}, 0, {0.0005, 0.02, 0.1, 0.0005, 10.0, 22.0, 0.00002, 1.105, 1.5}},
    {"law: 1970s males, 10% noise", 2.2478680534e-03, 2.247437e-03, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0.1}, 8, {0.0016, 0.0112, 0.1112, 0.00163, 16.71, 20.03, 0.0000502, 1.1074, 0.0}},
    {"law: broad hump", 8.4843069821e-29, 3.747287e-33, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0.0}, 0, {0.001, 0.01, 0.12, 0.002, 5.0, 25.0, 0.00003, 1.1, 0.5}},
    {"law: no hump", 3.6363098336e-04, 3.736215e-31, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0.0}, 0, {0.001, 0.01, 0.12, 0.0, 5.0, 25.0, 0.00003, 1.1, 0.5}},
};

std::vector<double> ScheduleQ(const Schedule& s) {
    std::vector<double> q;
    std::uint32_t state = s.seed;
    for (int x = 0; x <= 100; ++x) {
        const Shape& f = s.shape;
        double value = 0.0;
        if (s.law.H > 0.0) {
            value = HeligmanPollard::EvalQ(s.law, x);
        } else {
            const double infant = x == 0 ? f.q0 : f.child * std::exp(-f.childDecay * (x - 1));
            const double z = (x - f.humpAge) / f.humpWidth;
            value = -std::expm1(-(infant + f.makeham + f.hump * std::exp(-z * z) + f.gompA * std::exp(f.gompB * x)));
        }
        state = state * 1664525u + 1013904223u;
        const double u = 2.0 * (state >> 8) / 16777216.0 - 1.0;
        q.push_back(value * std::exp(f.noise * u));
    }
    return q;
}

// Never worse than Powell alone: equal to within its tolerance where both
// find the same minimum, lower where the solver finds a better one, and at
// round-off level (1e-31 rather than 1e-28) on the law's own values.
TEST(HeligmanPollardLaw, FitIsNeverWorseThanPowellAlone) {
    std::vector<double> ages;
    for (int x = 0; x <= 100; ++x) ages.push_back(x);
    for (const Schedule& s : kSchedules) {
        SCOPED_TRACE(s.name);
        HeligmanPollard model;
        std::string err;
        ASSERT_TRUE(model.SetData(ages, ScheduleQ(s), err)) << err;
        HeligmanPollardParams p;
        ASSERT_TRUE(model.Fit(p, err)) << err;
        const double objective = model.Objective(p);
        EXPECT_LE(objective, s.powellObjective * (1.0 + 1e-9));
        EXPECT_NEAR(objective, s.solverObjective, 1e-5 * s.solverObjective + 1e-28);
    }
}

// dq/dp against central differences, at the two laws above and at ages that
// reach every term (x = 0 has no accident term).
TEST(HeligmanPollardLaw, DerivativesMatchCentralDifferences) {
    for (const Truth& t : kTruths) {
        SCOPED_TRACE(t.name);
        for (const double x : {0.0, 1.0, 7.5, 20.0, 45.0, 90.0}) {
            SCOPED_TRACE(x);
            const std::array<double, 9> dq = HeligmanPollard::EvalDerivatives(t.p, x);
            for (int k = 0; k < 9; ++k) {
                SCOPED_TRACE(kKeys[k]);
                std::array<double, 9> v = {t.p.A, t.p.B, t.p.C, t.p.D, t.p.E, t.p.F, t.p.G, t.p.H, t.p.K};
                const double h = 1e-5 * std::max(std::abs(v[k]), 1e-3);
                const auto q = [&](double shift) {
                    std::array<double, 9> w = v;
                    w[k] += shift;
                    return HeligmanPollard::EvalQ({w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]}, x);
                };
                const double difference = (q(h) - q(-h)) / (2.0 * h);
                // Truncation O(h^2), and rounding of q (a few units of 1e-16 q) over h.
                EXPECT_NEAR(dq[k], difference, 1e-6 * std::abs(difference) + 1e-14 * q(0.0) / h);
            }
        }
    }
}

TEST(HeligmanPollardLaw, ValuesByHand) {
    const HeligmanPollardParams p{0.001, 0.01, 0.1, 0.001, 10.0, 20.0, 0.00005, 1.1, 0.0};
    // x = 0: no accident term and tanh(0) = 0, so A^(B^C) + G with
    // B^C = 0.01^0.1 = 0.6309573 and 0.001^0.6309573 = exp(-4.358492) = 0.0127976.
    EXPECT_NEAR(HeligmanPollard::EvalQ(p, 0.0), 0.012847583343822876, 1e-15);
    // x = F = 20: the accident term is D; 0.001^(20.01^0.1) = 8.952599e-5 and
    // G H^20 = 0.00005 * 6.727500 = 3.363750e-4.
    EXPECT_NEAR(HeligmanPollard::EvalQ(p, 20.0), 8.952598543033795e-05 + 0.001 + 0.00033637499746628054, 1e-15);
    // The aging term is divided by 1 + tanh(K G H^x): with K = 2 and G H^x = 0.5,
    // 0.5 / (1 + tanh(1)) = 0.5 / 1.7615942.
    const HeligmanPollardParams aging{0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0.5, 1.0, 2.0};
    EXPECT_NEAR(HeligmanPollard::EvalQ(aging, 30.0), 0.5 / (1.0 + std::tanh(1.0)), 1e-15);
}

TEST(HeligmanPollardLaw, DefaultStartValues) {
    HeligmanPollard model;
    HeligmanPollardParams p;
    model.GetStartValues(p);
    const double expected[] = {0.002, 0.03, 0.1, 0.0, 8.0, 32.0, 0.00002, 1.1, 1.0};
    const double actual[] = {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H, p.K};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(actual[k], expected[k]) << kKeys[k];
}

TEST(HeligmanPollardLaw, ExtraInfoSetsStartValues) {
    HeligmanPollard model;
    std::string err;
    ASSERT_TRUE(HeligmanPollardMortBuildMethod::SetExtraInfo(
        {PropertyValue("a=0.001"), PropertyValue("K=-0.5"), PropertyValue("H=1.2")}, model, err))
        << err;
    HeligmanPollardParams p;
    model.GetStartValues(p);
    EXPECT_EQ(p.A, 0.001);
    EXPECT_EQ(p.K, -0.5);
    EXPECT_EQ(p.H, 1.2);
    EXPECT_EQ(p.B, 0.03);  // not given
    EXPECT_TRUE(HeligmanPollardMortBuildMethod::SetExtraInfo({}, model, err));
}

TEST(HeligmanPollardLaw, ExtraInfoRefusals) {
    struct Case { PropertyValue element; const char* message; };
    const Case cases[] = {
        {PropertyValue("A=-0.1"), "Astart < 0.0"},
        {PropertyValue("G=-1"), "Gstart < 0.0"},
        {PropertyValue("A"), "Problem parsing extra info element:A"},
        {PropertyValue("A=1=2"), "Problem parsing extra info element:A=1=2"},
        {PropertyValue(), "Problem parsing extra info element:"},
        {PropertyValue(0.5), "Problem parsing extra info element:0.5"},
        {PropertyValue("A=x"), "Problem parsing value of extra info element :A=x"},
        {PropertyValue("Z=1"), "Unknown parameter in extra info element Z=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HeligmanPollard model;
        std::string err;
        EXPECT_FALSE(HeligmanPollardMortBuildMethod::SetExtraInfo({c.element}, model, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(HeligmanPollardLaw, ModelRefusals) {
    HeligmanPollard model;
    std::string err;
    EXPECT_FALSE(model.SetData({0, 1}, {0.01}, err));
    EXPECT_EQ(err, "HeligmanPollard: x and q must have same size");
    EXPECT_FALSE(model.SetTol(0.0, err));
    EXPECT_EQ(err, "HeligmanPollard: tol must be positive");
    EXPECT_FALSE(model.SetEstart(-2.0, err));
    EXPECT_EQ(err, "Estart < 0.0");
    EXPECT_TRUE(model.SetKstart(-3.0, err));
}

TEST(HeligmanPollardMethod, SetParametersTableRefusals) {
    const HeligmanPollardParams p = kTruths[0].p;
    for (const char* key : {"A", "K"}) {
        SCOPED_TRACE(key);
        PropertyTable missing = Table(p);
        missing.Erase(key);
        PropertyTable empty = Table(p);
        empty.At(key).clear();
        for (const PropertyTable* table : {&missing, &empty}) {
            HeligmanPollardMortBuildMethod method;
            std::string err;
            EXPECT_FALSE(method.SetParametersTable(*table, err));
            EXPECT_EQ(err, std::string("No ") + key + " property in parameter table");
        }
    }
    // G H^x reaches 1 near age 66 with G = 0.001 and H = 1.11 (K = 0): the
    // survival would turn negative.
    HeligmanPollardParams steep = p;
    steep.G = 0.001;
    steep.H = 1.11;
    steep.K = 0.0;
    HeligmanPollardMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.SetParametersTable(Table(steep), err));
    EXPECT_EQ(err.rfind("Heligman-Pollard post processing failed: the law gives the death probability ", 0), 0u)
        << err;
}

}  // namespace
