#include "mortality/linear_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "mortality/sf_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using sf_testing::At;
using sf_testing::Point;

// The rate of [a, b) of the curve: deaths over person-years.
double RateOf(const MortBuildMethod& m, double a, double b) {
    const Point p = At(m, a), q = At(m, b);
    return (p.sf - q.sf) / (q.years - p.years);
}

TEST(LinearSF, SwitchesToAConstantForceWhereRateTimesLengthReaches19) {
    // 0.4 x 5 = 2 >= 1.9 in row 2: linear in rows 0 and 1, exponential from row 2.
    const MortData data{4, {0, 1, 5, 10}, {1, 5, 10, kInf}, {1, 1, 1, 1}, {0.01, 0.02, 0.4, 0.5}};
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(data, err)) << err;
    const Point s1 = At(m, 1), s3 = At(m, 3), s5 = At(m, 5), s75 = At(m, 7.5), s10 = At(m, 10);
    EXPECT_NEAR(s3.sf, (s1.sf + s5.sf) / 2, 1e-14);
    EXPECT_NEAR(s75.sf, std::sqrt(s5.sf * s10.sf), 1e-14);
    for (std::uint32_t i = 0; i + 1 < data.n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(RateOf(m, data.x[i], data.xend[i]), data.value[i], 1e-6 * data.value[i]);
    }
    const Point inf = At(m, kInf);
    EXPECT_NEAR(inf.years - s10.years, s10.sf / 0.5, 1e-6);  // the open rate
}

TEST(LinearSF, EachBuildFromRatesDecidesItsOwnSwitchRow) {
    LinearSurvFracMortBuildMethod m;
    std::string err;
    // First a build that switches at row 0 ...
    ASSERT_TRUE(m.BuildFromDR(MortData{2, {0, 1}, {1, kInf}, {1, 1}, {2.0, 0.5}}, err)) << err;
    // ... then closed low rates: no row reaches 1.9, every interval is linear.
    ASSERT_TRUE(m.BuildFromDR(MortData{2, {0, 1}, {1, 5}, {1, 1}, {0.01, 0.02}}, err)) << err;
    const Point s1 = At(m, 1), half = At(m, 0.5);
    EXPECT_NEAR(half.sf, (1 + s1.sf) / 2, 1e-14);
}

TEST(LinearSF, ZeroDeathIntervalsAndNegativeAges) {
    // Row 0 switches (2 x 1 >= 1.9); row 1 has no deaths: a zero force.
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(MortData{3, {0, 1, 5}, {1, 5, kInf}, {1, 1, 1}, {2.0, 0.0, 0.1}}, err)) << err;
    const Point s1 = At(m, 1), s3 = At(m, 3), s5 = At(m, 5);
    EXPECT_EQ(s3.sf, s1.sf);
    EXPECT_NEAR(s3.years - s1.years, 2 * s1.sf, 1e-12);
    EXPECT_NEAR(s5.years - s1.years, 4 * s1.sf, 1e-12);
    double sf = 7, years = 7;
    ASSERT_TRUE(m.SF(-1, sf, years, err));
    EXPECT_EQ(sf, 0.0);
    EXPECT_EQ(years, 0.0);
}

TEST(LinearSF, NodesAndOpenYearsAreExact) {
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF({1, 5, kInf}, {0.98, 0.96, 0}, 10, err)) << err;
    const Point s1 = At(m, 1), s5 = At(m, 5), inf = At(m, kInf);
    EXPECT_EQ(s1.sf, 0.98);
    EXPECT_EQ(s1.years, 0.99);         // (1 + 0.98) / 2
    EXPECT_EQ(s5.years, 0.99 + 3.88);  // 4 (0.98 + 0.96) / 2
    EXPECT_NEAR(inf.years - s5.years, 10, 1e-12);
    EXPECT_EQ(inf.sf, 0.0);
}

TEST(LinearSF, Refusals) {
    LinearSurvFracMortBuildMethod m;
    LinearInvSurvFracMortBuildMethod inv;
    std::string err;
    EXPECT_FALSE(m.BuildFromSF({}, {}, 0, err));
    EXPECT_EQ(err, "Empty survival curve");
    double sf = 0, years = 0;
    EXPECT_FALSE(m.SF(1, sf, years, err));
    EXPECT_EQ(err, "LinearSurvFracMortBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(inv.SF(1, sf, years, err));
    EXPECT_EQ(err, "LinearInvSurvFracMortBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(inv.BuildFromSF({1, 2}, {0.9}, 0, err));
    EXPECT_FALSE(inv.BuildFromSF({1, kInf}, {0.9, 0}, 0, err));
    EXPECT_EQ(err, "Err: LinearInvSurvFracMortBuildMethod: the person-years lived in the open interval must be positive.");
    EXPECT_FALSE(m.BuildFromSF({1, 2}, {0.9, 0.95}, 0, err));
}

// A closed curve goes on beyond its last node at its last interval's force:
// an l that does not fall there would give infinite years, as for
// CONSTANT_FORCE. A probability of 5e-52 leaves l at 1 in double precision.
TEST(LinearSF, AClosedCurveWhoseLastIntervalDoesNotFallIsRefused) {
    const char* message =
        "Err: The survival fraction does not fall over the last age interval, to age 5: the person years lived "
        "beyond it would be infinite.";
    const char* fromProbability =
        "Err: The survival fraction does not fall over the last age interval, to age 1: the person years lived "
        "beyond it would be infinite.";
    LinearSurvFracMortBuildMethod linear;
    LinearInvSurvFracMortBuildMethod inverse;
    for (MortBuildMethod* m : {static_cast<MortBuildMethod*>(&linear), static_cast<MortBuildMethod*>(&inverse)}) {
        std::string err;
        EXPECT_FALSE(m->BuildFromSF({1, 5}, {0.9, 0.9}, 0, err));
        EXPECT_EQ(err, message);
        EXPECT_FALSE(m->BuildFromDP(MortData{1, {0}, {1}, {1}, {5.01012e-52}}, -1, err));
        EXPECT_EQ(err, fromProbability);
        // Falling by one unit in the last place is a fall, and the curve ends.
        ASSERT_TRUE(m->BuildFromSF({1, 5}, {0.9, std::nextafter(0.9, 0.0)}, 0, err)) << err;
        double sf = 0, years = 0;
        ASSERT_TRUE(m->SF(kInf, sf, years, err)) << err;
        EXPECT_TRUE(std::isfinite(years));
    }
}

// Where l falls by a few units in its last places, between ages a < b the
// curve lives between (b - a) l(b) and (b - a) l(a) years: bounds some 1e-14
// apart, here held to the rounding of the summed years. Forming the years
// from the difference of two fractions within rounding of each other lived
// up to 0.9% too many per tenth of a year beyond the last node after a
// probability of 1.012e-13 in [5, 6) (both methods), and 0.44% too many
// between LINEAR_INVSF nodes that fall by 1e-13 at l = 0.7.
TEST(LinearSF, TinyFallsLiveNoMoreThanTheIntervalTimesL) {
    LinearSurvFracMortBuildMethod linear;
    LinearInvSurvFracMortBuildMethod inverse;
    for (MortBuildMethod* m : {static_cast<MortBuildMethod*>(&linear), static_cast<MortBuildMethod*>(&inverse)}) {
        SCOPED_TRACE(m == &linear ? "LINEAR_SF" : "LINEAR_INVSF");
        for (int build = 0; build < 2; ++build) {
            SCOPED_TRACE(build == 0 ? "probability in [5, 6)" : "nodes at l = 0.7");
            std::string err;
            if (build == 0) {
                ASSERT_TRUE(m->BuildFromDP(MortData{1, {5}, {6}, {1}, {1.012e-13}}, -1, err)) << err;
            } else {
                const double l = 0.7;
                ASSERT_TRUE(m->BuildFromSF({1, 2, 3, 4}, {l, l * (1 - 1e-13), l * (1 - 2e-13), l * (1 - 3e-13)}, 0,
                                           err))
                    << err;
            }
            Point prev = At(*m, 0);
            for (int k = 1; k <= 100; ++k) {
                const double x = k / 10.0;
                SCOPED_TRACE(x);
                const Point p = At(*m, x);
                const double lived = p.years - prev.years, rounding = 8e-16 * p.years;
                EXPECT_LE(p.sf, prev.sf);
                EXPECT_LE(lived, 0.1 * prev.sf + rounding);
                EXPECT_GE(lived, 0.1 * p.sf - rounding);
                prev = p;
            }
        }
    }
}

// No deaths in [30, 95): nobody leaves, so l stays l(30) exactly and each
// survivor lives a year per year, Y(x) - Y(30) = (x - 30) l(30). Weighting
// the two equal nodes put l(66) a unit in the last place above l(65), a
// death rate of -1.1e-16 over [65, 66).
TEST(LinearSF, NoDeathsBetweenNodesKeepSurvivalExactly) {
    const MortData data{4, {25, 30, 95, 100}, {30, 95, 100, kInf}, {1, 1, 1, 1}, {0.000884213, 0.0, 0.421841, 0.695174}};
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(data, err)) << err;
    const Point s30 = At(m, 30);
    ASSERT_EQ(At(m, 95).sf, s30.sf);  // the bootstrap's nodes are equal
    for (int k = 0; k <= 650; ++k) {
        const double x = 30 + k / 10.0;
        SCOPED_TRACE(x);
        const Point p = At(m, x);
        EXPECT_EQ(p.sf, s30.sf);
        EXPECT_NEAR(p.years - s30.years, (x - 30) * s30.sf, 1e-13);
    }
    EXPECT_EQ(RateOf(m, 65, 66), 0.0);
}

// Where the nodes differ by a few units in the last place, l still falls
// (or stays) at every step of a fine grid and ends on the next node.
TEST(LinearSF, FallsWithinRoundingNeverRise) {
    const double s0 = 0.97410331021442942;
    for (const int units : {1, 9, 96}) {
        SCOPED_TRACE(units);
        double s1 = s0;
        for (int u = 0; u < units; ++u) s1 = std::nextafter(s1, 0.0);
        LinearSurvFracMortBuildMethod m;
        std::string err;
        ASSERT_TRUE(m.BuildFromSF({30, 95, 100}, {s0, s1, 0.5}, 0, err)) << err;
        double prev = At(m, 30).sf;
        EXPECT_EQ(prev, s0);
        for (int k = 1; k <= 6500; ++k) {
            const double l = At(m, 30 + k / 100.0).sf;
            ASSERT_LE(l, prev) << "at " << 30 + k / 100.0;
            ASSERT_GE(l, s1);
            prev = l;
        }
        EXPECT_EQ(At(m, 95).sf, s1);
    }
}

TEST(LinearInvSF, ReciprocalIsLinearAndZeroDeathsStayFinite) {
    LinearInvSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF({10, 20, 30, kInf}, {0.9, 0.9, 0.5, 0}, 5, err)) << err;
    const Point s10 = At(m, 10), s12 = At(m, 12), s25 = At(m, 25), s30 = At(m, 30);
    EXPECT_NEAR(1 / At(m, 4).sf, 1 + 0.4 * (1 / 0.9 - 1), 1e-14);
    EXPECT_NEAR(s12.sf, 0.9, 1e-15);
    EXPECT_NEAR(s12.years - s10.years, 1.8, 1e-12);
    EXPECT_NEAR(1 / s25.sf, (1 / 0.9 + 1 / 0.5) / 2, 1e-13);
    // Years over [20, 30): ln(S0/S1) / h, h = (1/0.5 - 1/0.9) / 10.
    EXPECT_NEAR(s30.years - At(m, 20).years, std::log(0.9 / 0.5) / ((2 - 1 / 0.9) / 10), 1e-12);
    EXPECT_NEAR(At(m, kInf).years - s30.years, 5, 1e-12);
    double sf = 7, years = 7;
    ASSERT_TRUE(m.SF(-2, sf, years, err));
    EXPECT_EQ(years, 0.0);
}

// One-year rates at ages 0 .. 99 as a record of closed rows.
MortData OneYearRows(const std::vector<double>& rates) {
    MortData d;
    for (std::size_t a = 0; a < rates.size(); ++a) {
        d.x.push_back(static_cast<double>(a));
        d.xend.push_back(static_cast<double>(a + 1));
        d.use.push_back(1);
        d.value.push_back(rates[a]);
    }
    d.n = static_cast<std::uint32_t>(rates.size());
    return d;
}

// m(a) = 5e-5 exp(0.1 a) at ages 0 .. 99 (1.0 at 99), with the rates from
// age switchAge on raised to 2, 2.5, 3, ... (at least 1.9: a constant force).
std::vector<double> Gompertz(int switchAge) {
    std::vector<double> rates;
    for (int a = 0; a < 100; ++a) {
        rates.push_back(a < switchAge ? 5e-5 * std::exp(0.1 * a) : 2.0 + 0.5 * (a - switchAge));
    }
    return rates;
}

// The direct build lands where the bootstrap of a build from the same rates
// converges: l and the years at every node and half-way between, on a
// Gompertz schedule and on one that switches to a constant force at age 96
// (largest deviations 7.2e-7 and 7.4e-7 on l, the bootstrap's own
// convergence).
TEST(LinearSF, DirectOneYearBuildIsTheBootstrapsFixedPoint) {
    for (int switchAge : {100, 96}) {
        SCOPED_TRACE(switchAge);
        const std::vector<double> rates = Gompertz(switchAge);
        LinearSurvFracMortBuildMethod direct, bootstrap;
        std::string err;
        ASSERT_TRUE(direct.BuildFromOneYearRates(rates, err)) << err;
        ASSERT_TRUE(bootstrap.BuildFromDR(OneYearRows(rates), err)) << err;
        for (int k = 1; k <= 200; ++k) {
            const double x = k / 2.0;
            SCOPED_TRACE(x);
            const Point d = At(direct, x), b = At(bootstrap, x);
            EXPECT_NEAR(d.sf, b.sf, 1e-6 * b.sf);
            EXPECT_NEAR(d.years, b.years, 1e-6 * b.years);
        }
        // Each year's rate, up to the rounding of the differences of the years
        // (at 99, l is 1e-10 of the years lived so far).
        for (int a = 0; a < 100; ++a) {
            SCOPED_TRACE(a);
            EXPECT_NEAR(RateOf(direct, a, a + 1), rates[a], 1e-6 * rates[a]);
        }
    }
}

// Each direct build decides its own switch row, and a refused one leaves
// the curve it had.
TEST(LinearSF, DirectOneYearBuildSwitchesAndRefuses) {
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromOneYearRates({0.01, 2.0, 0.5}, err)) << err;
    // Row 1 reaches 1.9: constant force from there on, also in row 2.
    EXPECT_NEAR(At(m, 1).sf, 1.99 / 2.01, 1e-15);
    EXPECT_NEAR(At(m, 2.5).sf, 1.99 / 2.01 * std::exp(-2.0 - 0.25), 1e-15);
    ASSERT_TRUE(m.BuildFromOneYearRates({0.01, 0.5}, err)) << err;
    const Point s1 = At(m, 1), s2 = At(m, 2);
    EXPECT_NEAR(At(m, 1.5).sf, (s1.sf + s2.sf) / 2, 1e-15);
    for (double bad : {-0.01, std::nan(""), kInf}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m.BuildFromOneYearRates({0.01, bad}, err));
        EXPECT_NE(err.find("Err: LinearSurvFracMortBuildMethod: one-year death rate "), std::string::npos) << err;
        EXPECT_EQ(At(m, 2).sf, s2.sf);
    }
    EXPECT_FALSE(m.BuildFromOneYearRates({}, err));
    EXPECT_EQ(err, "Empty survival curve");
}

// A rate so high that exp(-m) underflows leaves l = 0 at the end of its
// year: the curve still answers at the node before (l there, not
// infinity x 0) and beyond, where nobody is left and no years are added.
// The years of that year are below l(1) / 1000.
TEST(LinearSF, SurvivalThatUnderflowsToZeroStillAnswers) {
    LinearSurvFracMortBuildMethod m;
    std::string err;
    const double l1 = 1.99 / 2.01, y1 = (1 + l1) / 2;
    // A fall to within rounding of the whole of l (exp(-40) = 4e-18) keeps
    // its force: l(1.5) = l(1) exp(-20), never 0 between two nodes above 0.
    ASSERT_TRUE(m.BuildFromOneYearRates({0.01, 40, 0.5}, err)) << err;
    EXPECT_NEAR(At(m, 1.5).sf, l1 * std::exp(-20.0), 1e-12 * l1 * std::exp(-20.0));
    EXPECT_NEAR(At(m, 2).sf, l1 * std::exp(-40.0), 1e-12 * l1 * std::exp(-40.0));
    EXPECT_NEAR(At(m, 1.5).years - y1, l1 * (1 - std::exp(-20.0)) / 40, 1e-12);
    for (const std::vector<double>& rates : {std::vector<double>{0.01, 1000}, std::vector<double>{0.01, 1000, 1000}}) {
        SCOPED_TRACE(rates.size());
        ASSERT_TRUE(m.BuildFromOneYearRates(rates, err)) << err;
        EXPECT_NEAR(At(m, 1).sf, l1, 1e-15);
        EXPECT_NEAR(At(m, 1).years, y1, 1e-15);
        for (double x : {1.5, 2.0, 2.5, 3.0, 50.0, kInf}) {
            SCOPED_TRACE(x);
            const Point p = At(m, x);
            EXPECT_EQ(p.sf, 0.0);
            EXPECT_GE(p.years, y1);
            EXPECT_LE(p.years, y1 + l1 / 1000);
        }
    }
}

TEST(LinearSF, CreatedByName) {
    for (const char* name : {"LINEAR_SF", "LINEAR_INVSF"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(CreateMortBuildMethod(name, {}), nullptr);
    }
}

}  // namespace
