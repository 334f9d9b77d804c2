/*
 * Survival fractions are generated here from laws with a chosen force and growth rate, and the
 * fitted tail must give back the parameters, fractions and person-years of those laws.
 * Person-years are checked against Boost's exponential integrals, or against closed forms where
 * the force is constant or zero. The later tests cover the edges of the fit: constant force, equal
 * fractions, tiny growth, an infinite last age and data that must be refused. Every test builds
 * its own tail and fits it before reading any curve value.
 */
#include "mortality/gompertz_tail.h"

#include <gtest/gtest.h>

#include <boost/math/special_functions/expint.hpp>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// l(x) / l(x0) of the law mu(x) = B e^(c (x - x0)).
double LawSF(double B, double c, double x0, double x) {
    // For x below x0 the result exceeds 1, which is how the tests work backwards from the last
    // node to the younger ones.
    return c == 0.0 ? std::exp(-B * (x - x0)) : std::exp(-(B / c) * std::expm1(c * (x - x0)));
}

// Independent reference (Boost.Math expint, test-only): the integral of l from
// x0 to +infinity for c > 0 is S0 e^(B/c) E1(B/c) / c.
double BoostOpenYears(double S0, double B, double c) {
    // S0 and B must both belong to the starting age of the integral. The plain e^(B/c) overflows
    // for large B/c, so this reference suits moderate ratios only.
    return S0 * std::exp(B / c) * boost::math::expint(1, B / c) / c;
}

// Ages ascend, and B is the force at x3, the age SolveParam takes as x0.
struct LawCase {
    const char* name;
    double B, c;
    double x1, x2, x3;
};
// Laws with rising and falling force, equal and unequal steps.
constexpr LawCase kLaws[] = {
    {"rising, equal steps", 0.08, 0.1, 80, 85, 90},
    {"rising, unequal steps", 0.2, 0.09, 85, 90, 100},
    {"falling", 0.3, -0.02, 90, 95, 100},
    {"small growth", 0.05, 1e-4, 70, 80, 90},
};

TEST(Gompertz, ThreePointFitRecoversTheLaw) {
    for (const LawCase& law : kLaws) {
        SCOPED_TRACE(law.name);
        const double x[3] = {law.x1, law.x2, law.x3};
        // In the falling case l(90) is about 0.5 e^3.32 = 13.8. A value above 1 does no harm,
        // because the solver uses only ratios of fractions.
        const double s[3] = {0.5 * LawSF(law.B, law.c, law.x3, law.x1), 0.5 * LawSF(law.B, law.c, law.x3, law.x2),
                             0.5};
        double G, L, B, c, x0, S0;
        std::string err;
        ASSERT_TRUE(SolveParam(x, s, G, L, B, c, x0, S0, err)) << err;
        EXPECT_NEAR(c, law.c, 1e-6);
        EXPECT_NEAR(B, law.B, 1e-6 * law.B);
        // Exact equality holds because x0 and S0 are copied from the third point, not solved for.
        EXPECT_EQ(x0, law.x3);
        EXPECT_EQ(S0, 0.5);
    }
}

TEST(Gompertz, FittedTailPassesThroughTheDataAndIntegratesLikeBoost) {
    // Law B = 0.08, c = 0.1 through ages 80, 85, 90 (l(90) = 0.4).
    const double B = 0.08, c = 0.1;
    // The node at 60 is not on the law. Fit reads only the last three nodes, so the loop below
    // starts at index 1.
    const std::vector<double> xend = {60, 80, 85, 90};
    const std::vector<double> sf = {0.9, 0.4 * LawSF(B, c, 90, 80), 0.4 * LawSF(B, c, 90, 85), 0.4};
    Gompertz tail;
    std::string err;
    ASSERT_TRUE(tail.Fit(xend, sf, err, 0.0)) << err;
    for (std::size_t i = 1; i < xend.size(); ++i) {
        double s = 0.0;
        ASSERT_TRUE(tail.SurvFrac(xend[i], s, err));
        EXPECT_NEAR(s, sf[i], 1e-12);
    }
    double years = 0.0;
    ASSERT_TRUE(tail.IntSurvFrac(90, kInf, years, err));
    // The reference takes the fitted B and C, not the chosen ones, so this checks the integral
    // apart from any error of the fit.
    EXPECT_NEAR(years, BoostOpenYears(0.4, tail.B(), tail.C()), 1e-10);
    // Between two finite ages: the difference of two Boost tails.
    ASSERT_TRUE(tail.IntSurvFrac(85, 95, years, err));
    // The reference needs the force at its own starting age: 0.08 e^-0.5 = 0.0485 at 85 and 0.08
    // e^0.5 = 0.132 at 95.
    const double mu85 = tail.B() * std::exp(-5 * tail.C());
    const double mu95 = tail.B() * std::exp(5 * tail.C());
    const double expected = BoostOpenYears(sf[2], mu85, tail.C()) - BoostOpenYears(0.4 * LawSF(B, c, 90, 95), mu95, tail.C());
    EXPECT_NEAR(years, expected, 1e-10);
    double dsf = 0.0;
    ASSERT_TRUE(tail.SurvFracDeriv(90, dsf, err));
    EXPECT_NEAR(dsf, -tail.B() * 0.4, 1e-12);
}

TEST(Gompertz, FallingForceIntegralMatchesBoostEiAndTheCapKeepsItFinite) {
    // Law B = 0.3, c = -0.02 fitted at 90, 95, 100; l(100) = 0.1.
    const double B = 0.3, c = -0.02;
    const std::vector<double> xend = {90, 95, 100};
    const std::vector<double> sf = {0.1 * LawSF(B, c, 100, 90), 0.1 * LawSF(B, c, 100, 95), 0.1};
    Gompertz tail;
    std::string err;
    ASSERT_TRUE(tail.Fit(xend, sf, err, 0.0)) << err;
    // Uncapped from 90 to 100: G S0 / c (Ei(v(100)) - Ei(v(90))), v(x) = (B/|c|) e^(c (x - x0)).
    double years = 0.0;
    ASSERT_TRUE(tail.IntSurvFrac(90, 100, years, err));
    // With c negative, v falls with age, from about 18.3 at 90 to 15 at 100. The Ei difference is
    // then negative, and dividing by c makes the years positive.
    const double v100 = B / 0.02, v90 = (B / 0.02) * std::exp(-c * 10);
    const double expected = std::exp(B / c) * 0.1 / c * (boost::math::expint(v100) - boost::math::expint(v90));
    EXPECT_NEAR(years, expected, 1e-9 * expected);
    ASSERT_TRUE(tail.IntSurvFrac(100, kInf, years, err));
    EXPECT_EQ(years, kInf);  // the law itself never dies out
    // No refit is needed: Fit records the cap's age, fraction and force whether or not the cap is
    // on.
    tail.SetOpenCap(true);
    ASSERT_TRUE(tail.IntSurvFrac(90, kInf, years, err));
    // Capped: the law to 100, then the force at 100 (= B) for ever: 0.1 / 0.3.
    EXPECT_NEAR(years, expected + 0.1 / B, 1e-9 * expected);
    double s = 0.0;
    // Age 110 lies past the cap age 100, so the force stays at B and l is 0.1 e^-3, about 0.005.
    ASSERT_TRUE(tail.SurvFrac(110, s, err));
    EXPECT_NEAR(s, 0.1 * std::exp(-tail.B() * 10), 1e-14);
}

// Survival falling at one constant force over the three points (0/0 at the
// Newton start): zero growth, finite integrals, any steps.
TEST(Gompertz, ConstantForceDataGiveZeroGrowth) {
    struct Case { const char* name; double x1, x2, x3; };
    const Case cases[] = {{"equal steps", 80, 85, 90}, {"unequal steps", 80, 85, 95}, {"single years", 97, 98, 99}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const double mu = 0.07;
        const std::vector<double> xend = {k.x1, k.x2, k.x3};
        const std::vector<double> sf = {std::exp(-mu * k.x1), std::exp(-mu * k.x2), std::exp(-mu * k.x3)};
        Gompertz tail;
        std::string err;
        ASSERT_TRUE(tail.Fit(xend, sf, err, 0.0)) << err;
        // Zero is exact because the fit assigns it on the constant-force path instead of solving
        // for it.
        EXPECT_EQ(tail.C(), 0.0);
        EXPECT_NEAR(tail.B(), mu, 1e-12);
        double years = 0.0;
        ASSERT_TRUE(tail.IntSurvFrac(k.x3, kInf, years, err));
        EXPECT_NEAR(years, sf[2] / mu, 1e-12);
    }
}

TEST(Gompertz, EqualFractionsGiveZeroForce) {
    Gompertz tail;
    std::string err;
    // CheckTail would refuse these fractions, but Fit accepts three equal ones as a law with no
    // deaths.
    ASSERT_TRUE(tail.Fit({80, 85, 90}, {0.3, 0.3, 0.3}, err, 0.0)) << err;
    // dsf starts at 1 so that a derivative left unwritten would fail the check for 0.
    double s = 0.0, years = 0.0, dsf = 1.0;
    ASSERT_TRUE(tail.SurvFrac(100, s, err));
    EXPECT_EQ(s, 0.3);
    ASSERT_TRUE(tail.SurvFracDeriv(100, dsf, err));
    EXPECT_EQ(dsf, 0.0);
    ASSERT_TRUE(tail.IntSurvFrac(90, 100, years, err));
    EXPECT_NEAR(years, 3.0, 1e-12);
}

TEST(Gompertz, SmallGrowthStaysFiniteAndNearTheConstantForce) {
    // c = 1e-7: e^(B/c) overflows, the scaled integrals do not.
    const double B = 0.05, c = 1e-7;
    // Growth over the 20 years is 2e-6, above the solver's zero-growth limit of 1e-9, so the
    // Newton solve runs here and not the constant-force shortcut.
    const std::vector<double> xend = {60, 70, 80};
    const std::vector<double> sf = {0.2 * LawSF(B, c, 80, 60), 0.2 * LawSF(B, c, 80, 70), 0.2};
    Gompertz tail;
    std::string err;
    ASSERT_TRUE(tail.Fit(xend, sf, err, 0.0)) << err;
    double years = 0.0;
    ASSERT_TRUE(tail.IntSurvFrac(80, kInf, years, err));
    ASSERT_TRUE(std::isfinite(years));
    EXPECT_NEAR(years, 0.2 / B, 1e-4);  // e(80) of the law differs from 1/B by O(c/B^2)
}

TEST(Gompertz, OpenFitReproducesTheOpenYears) {
    // Law B = 0.15, c = 0.1 at x0 = 90 with l(90) = 0.2; T from Boost.
    const double B = 0.15, c = 0.1;
    const double T = BoostOpenYears(0.2, B, c);
    const std::vector<double> xend = {80, 85, 90, kInf};
    // An open fit uses only ages 85 and 90 and the open years; the 0.5 at 80 and the final 0.0 do
    // not enter it.
    const std::vector<double> sf = {0.5, 0.2 * LawSF(B, c, 90, 85), 0.2, 0.0};
    Gompertz tail;
    std::string err;
    ASSERT_TRUE(tail.Fit(xend, sf, err, T)) << err;
    EXPECT_NEAR(tail.C(), c, 1e-6);
    EXPECT_NEAR(tail.B(), B, 1e-6);
    double years = 0.0, s = 0.0;
    ASSERT_TRUE(tail.IntSurvFrac(90, kInf, years, err));
    EXPECT_NEAR(years, T, 1e-6 * T);
    ASSERT_TRUE(tail.SurvFrac(85, s, err));
    // B is derived from the final c so that the loss from 85 to 90 is exact, hence a tighter
    // tolerance than for the years.
    EXPECT_NEAR(s, sf[1], 1e-12);
}

TEST(Gompertz, OpenRateNotAboveTheMeanForceGivesAConstantForce) {
    // ln(0.5/0.4) / 5 = 0.0446 per year against an open rate 0.4 / 10 = 0.04.
    Gompertz tail;
    std::string err;
    // Here e = 10 / 0.4 = 25 and h / (g e) = 5 / (0.223 * 25) = 0.90, not above 1, so B becomes 1
    // / 25. The open years are kept at the cost of the node at 85: the law gives 0.4 e^0.2 = 0.489
    // there, not 0.5.
    ASSERT_TRUE(tail.Fit({80, 85, 90, kInf}, {0.6, 0.5, 0.4, 0.0}, err, 10.0)) << err;
    EXPECT_EQ(tail.C(), 0.0);
    EXPECT_DOUBLE_EQ(tail.B(), 0.04);
    double years = 0.0;
    ASSERT_TRUE(tail.IntSurvFrac(90, kInf, years, err));
    EXPECT_NEAR(years, 10.0, 1e-12);
}

TEST(Gompertz, RefusesBadData) {
    // A null check means CheckTail must accept the data: it is not given the open years, so only
    // Fit can refuse them.
    struct Case { const char* name; std::vector<double> xend, sf; double openYears; const char* check; const char* fit; };
    const Case cases[] = {
        {"empty", {}, {}, 0, "SurvFrac data empty", "SurvFrac data empty"},
        {"two ages", {1, 2}, {0.9, 0.8}, 0, "Need at least three points to extrapolate",
         "Gompertz: Need at least three points to extrapolate"},
        {"flat closed", {1, 2, 3}, {0.9, 0.8, 0.8}, 0, "Non-decreasing survival fractions",
         "No solution to Gompertz equations"},
        {"flat open", {1, 2, kInf}, {0.8, 0.8, 0.0}, 5, "Non-decreasing survival fraction",
         "No solution to Gompertz equations"},
        {"open without years", {1, 2, kInf}, {0.9, 0.8, 0.0}, 0, nullptr,
         "Err: Gompertz: person-years lived in the open interval must be positive and finite."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Gompertz tail;
        std::string err;
        if (k.check != nullptr) {
            EXPECT_FALSE(tail.CheckTail(k.xend, k.sf, err));
            EXPECT_EQ(err, k.check);
        } else {
            EXPECT_TRUE(tail.CheckTail(k.xend, k.sf, err));
        }
        // Both calls can give the same text, as for empty data, so a message left from CheckTail
        // could hide a Fit that sets none.
        err.clear();
        EXPECT_FALSE(tail.Fit(k.xend, k.sf, err, k.openYears));
        EXPECT_EQ(err, k.fit);
    }
}

}  // namespace
