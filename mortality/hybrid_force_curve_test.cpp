#include "mortality/hybrid_force_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Gompertz survival from age 10 with l(10) = 0.9: mu(x) = 0.002 e^(0.08 (x - 10)).
double Gompertz(double x) { return 0.9 * std::exp(-0.002 / 0.08 * std::expm1(0.08 * (x - 10.0))); }

const std::vector<double> kAges = {10, 11, 15, 20, 30, 40, 55, 70};

std::vector<double> GompertzAt(const std::vector<double>& ages) {
    std::vector<double> sf;
    for (const double x : ages) sf.push_back(std::isinf(x) ? 0.0 : Gompertz(x));
    return sf;
}

// Simpson of the Gompertz survival over [a, b], 20000 panels.
double GompertzYears(double a, double b) {
    const int panels = 20000;
    const double h = (b - a) / panels;
    double sum = Gompertz(a) + Gompertz(b);
    for (int k = 1; k < panels; ++k) sum += (k % 2 == 1 ? 4.0 : 2.0) * Gompertz(a + k * h);
    return sum * h / 3.0;
}

struct Point { double sf; double years; double dsf; };

Point At(const HybridForce& curve, double x) {
    Point p{-1, -1, -1};
    std::string err;
    EXPECT_TRUE(curve.SF(x, p.sf, p.years, p.dsf, err)) << "x = " << x << ": " << err;
    return p;
}

// Simpson over [a, b] of the curve's own survival (an integration independent of the curve's).
double YearsByQuadrature(const HybridForce& curve, double a, double b) {
    const int panels = 2000;
    const double h = (b - a) / panels;
    double sum = At(curve, a).sf + At(curve, b).sf;
    for (int k = 1; k < panels; ++k) sum += (k % 2 == 1 ? 4.0 : 2.0) * At(curve, a + k * h).sf;
    return sum * h / 3.0;
}

TEST(HybridForceCurve, PassesThroughEveryNodeAndIntegratesItsSurvival) {
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(kAges, GompertzAt(kAges), err, 0.0)) << err;
    double cumulated = 0.0;
    for (std::size_t i = 0; i < kAges.size(); ++i) {
        SCOPED_TRACE(kAges[i]);
        const Point p = At(curve, kAges[i]);
        EXPECT_NEAR(p.sf, Gompertz(kAges[i]), 1e-14);
        if (i > 0) cumulated += YearsByQuadrature(curve, kAges[i - 1], kAges[i]);
        EXPECT_NEAR(p.years, cumulated, 1e-7 * std::max(1.0, cumulated));
    }
    // Beyond the last node the closed tail continues smoothly.
    EXPECT_NEAR(At(curve, 80).years - At(curve, 70).years, YearsByQuadrature(curve, 70, 80), 1e-6);
}

TEST(HybridForceCurve, DerivativeIsMinusForceTimesSurvival) {
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(kAges, GompertzAt(kAges), err, 0.0)) << err;
    for (const double x : {10.5, 13.0, 25.0, 47.0, 69.0, 75.0}) {
        SCOPED_TRACE(x);
        const double h = 1e-5;
        const double difference = (At(curve, x + h).sf - At(curve, x - h).sf) / (2 * h);
        EXPECT_NEAR(At(curve, x).dsf, difference, 1e-8);
    }
}

TEST(HybridForceCurve, InteriorForcesStayWithinTheirLimits) {
    // A hump at 20-30 makes the midpoint line overshoot: mean forces from
    // the survival 1, 0.99, 0.9, 0.89, 0.88 over intervals of 10 years.
    const std::vector<double> ages = {0, 10, 20, 30, 40};
    const std::vector<double> sf = {1.0, 0.99, 0.9, 0.89, 0.88};
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(ages, sf, err, 0.0)) << err;
    for (int j = 1; j < 4; ++j) {
        SCOPED_TRACE(j);
        const double before = -std::log(sf[j] / sf[j - 1]) / 10.0;
        const double after = -std::log(sf[j + 1] / sf[j]) / 10.0;
        const double force = curve.Force(j, ages[j]);
        EXPECT_GE(force, 0.0);
        EXPECT_LE(force, 2.0 * std::min(before, after) + 1e-15);
    }
}

TEST(HybridForceCurve, TwoNodesGiveAStraightLineToZeroForce) {
    // mbar = ln 2 / 10: F[0] = 2 mbar, F[1] = 0, no curvature.
    const double mbar = std::log(2.0) / 10.0;
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF({0, 10}, {1.0, 0.5}, err, 0.0)) << err;
    EXPECT_NEAR(curve.Force(0, 0.0), 2 * mbar, 1e-15);
    EXPECT_NEAR(curve.Force(0, 5.0), mbar, 1e-15);
    EXPECT_NEAR(curve.Force(0, 10.0), 0.0, 1e-15);
    EXPECT_NEAR(At(curve, 10).sf, 0.5, 1e-15);
    // Without force beyond age 10 survival stays at 0.5: a finite query works,
    EXPECT_NEAR(At(curve, 30).years - At(curve, 10).years, 10.0, 1e-12);
    // but the person-years to infinity do not exist.
    double sf = 0, years = 0, dsf = 0;
    EXPECT_FALSE(curve.SF(kInf, sf, years, dsf, err));
    EXPECT_EQ(err, "Err: HybridForce: the tail beyond age 10 (force 0, slope 0) gives no finite person-years lived.");
}

TEST(HybridForceCurve, TwoNodeBuildDoesNotDependOnTheCurveBefore) {
    HybridForce fresh, reused;
    std::string err;
    ASSERT_TRUE(reused.ExtrapFromSF(kAges, GompertzAt(kAges), err, 0.0)) << err;
    ASSERT_TRUE(reused.ExtrapFromSF({0, 10}, {1.0, 0.5}, err, 0.0)) << err;
    ASSERT_TRUE(fresh.ExtrapFromSF({0, 10}, {1.0, 0.5}, err, 0.0)) << err;
    for (const double x : {2.0, 7.5, 10.0, 20.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(At(reused, x).sf, At(fresh, x).sf);
        EXPECT_EQ(At(reused, x).years, At(fresh, x).years);
    }
}

TEST(HybridForceCurve, FallingClosedTailIsFlat) {
    // Mean forces 0.01, 0.03, 0.02 over unit intervals: F[1] = 0.02 (limited
    // to twice 0.01), F[2] = 0.025 and F[3] = 2 * 0.02 - 0.025 = 0.015 falls
    // below F[2]; with four nodes there is no earlier chord to try, so the
    // tail slope is 0 and the tail force 0.015: the years beyond the last
    // node are S / 0.015.
    const std::vector<double> ages = {0, 1, 2, 3};
    const std::vector<double> sf = {1.0, std::exp(-0.01), std::exp(-0.04), std::exp(-0.06)};
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(ages, sf, err, 0.0)) << err;
    EXPECT_EQ(curve.TailSlope(), 0.0);
    const double lastForce = curve.Force(2, 3.0);
    EXPECT_NEAR(lastForce, 0.015, 1e-15);
    EXPECT_NEAR(curve.Force(3, 10.0), lastForce, 1e-15);
    EXPECT_NEAR(At(curve, kInf).years - At(curve, 3).years, sf[3] / lastForce, 1e-9 * sf[3] / lastForce);
    EXPECT_EQ(At(curve, kInf).sf, 0.0);
}

TEST(HybridForceCurve, OpenIntervalHoldsItsYearsWithAContinuousSlope) {
    std::vector<double> ages = kAges;
    ages.push_back(kInf);
    std::vector<double> sf = GompertzAt(ages);
    // The Gompertz years after 70, e(70) about 3.5.
    const double openYears = GompertzYears(70.0, 200.0);
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(ages, sf, err, openYears)) << err;
    EXPECT_NEAR(At(curve, 70).sf, Gompertz(70), 1e-14);
    EXPECT_NEAR(At(curve, kInf).years - At(curve, 70).years, openYears, 1e-6 * openYears);
    const double slope = curve.TailSlope();
    EXPECT_GT(slope, 0.0);
    // Relative ages: the last node is 60 years after the origin.
    const double h = 1e-6;
    EXPECT_NEAR((curve.Force(6, 60.0) - curve.Force(6, 60.0 - h)) / h, slope, 1e-5);
    EXPECT_NEAR(curve.Force(7, 60.0), curve.Force(6, 60.0), 1e-14);
}

TEST(HybridForceCurve, TailThatWouldDipBelowZeroKeepsTheMeanForce) {
    // A constant force 0.01 to age 60, then e(60) = 2 (open rate 0.5). The
    // slope-continuous solution needs F[2] = 0.01 + 2.5 s with s near 0.15
    // and a curvature that takes the force below 0 inside [50, 60]; instead
    // F[2] stays at the mean force 0.01 of that interval (so the interval is
    // flat) and the tail rises with the slope that gives e(60) = 2.
    const double l60 = std::exp(-0.6);
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF({0, 50, 60, kInf}, {1.0, std::exp(-0.5), l60, 0.0}, err, 2.0 * l60)) << err;
    for (double t = 50.0; t <= 60.0; t += 0.5) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(curve.Force(1, t), 0.01, 1e-15);
    }
    EXPECT_GT(curve.TailSlope(), 0.3);
    EXPECT_NEAR(At(curve, kInf).years - At(curve, 60).years, 2.0 * l60, 1e-6 * l60);
}

TEST(HybridForceCurve, UnmatchableOpenRateGivesAConstantTail) {
    // e = 1000 years after age 70 is more than any rising force from the
    // last node can give: the tail force is the open rate 1/1000.
    std::vector<double> ages = kAges;
    ages.push_back(kInf);
    const double openYears = 1000.0 * Gompertz(70);
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(ages, GompertzAt(ages), err, openYears)) << err;
    EXPECT_EQ(curve.TailSlope(), 0.0);
    EXPECT_NEAR(curve.Force(7, 90.0), 0.001, 1e-15);
    EXPECT_NEAR(At(curve, kInf).years - At(curve, 70).years, openYears, 1e-9 * openYears);
}

TEST(HybridForceCurve, AgesBeforeTheOriginGiveZeros) {
    HybridForce curve;
    std::string err;
    ASSERT_TRUE(curve.ExtrapFromSF(kAges, GompertzAt(kAges), err, 0.0)) << err;
    for (const double x : {-kInf, 0.0, 9.999}) {
        SCOPED_TRACE(x);
        const Point p = At(curve, x);
        EXPECT_EQ(p.sf, 0.0);
        EXPECT_EQ(p.years, 0.0);
        EXPECT_EQ(p.dsf, 0.0);
    }
    const Point origin = At(curve, 10.0);
    EXPECT_EQ(origin.sf, 0.9);
    EXPECT_EQ(origin.years, 0.0);
    EXPECT_NEAR(origin.dsf, -0.002 * 0.9, 2e-5);  // close to the Gompertz force at 10
}

TEST(HybridForceCurve, UnbuiltCurveRefusesQueries) {
    const HybridForce curve;
    double sf = 0, years = 0, dsf = 0;
    std::string err;
    for (const double x : {0.0, 5.0}) {
        SCOPED_TRACE(x);
        EXPECT_FALSE(curve.SF(x, sf, years, dsf, err));
        EXPECT_EQ(err, "HybridForce:: m_X has zero size.");
    }
    EXPECT_FALSE(curve.SF(std::nan(""), sf, years, dsf, err));
    EXPECT_EQ(err, "Err: HybridForce::SF: the age is not a number.");
}

struct BuildFailure {
    std::vector<double> xend;
    std::vector<double> sf;
    double openYears;
    const char* message;
};
const BuildFailure kBuildFailures[] = {
    {{0, 1}, {1.0}, 0.0, "Err: xend and sf must be same size in HybridForce::ExtrapFromSF."},
    {{}, {}, 0.0, "BuildFromSF: xend has zero size."},
    {{0, kInf}, {1.0, 0.0}, 5.0, "HybridForce::BuildFromSF: Need at least two nodes"},
    {{0, 1, kInf}, {1.0, 0.9, 0.0}, 0.0, "Zero person-years lived in open interval"},
    // Negative years would give a negative open rate and, through the
    // constant-tail fallback, a negative force.
    {{0, 1, kInf}, {1.0, 0.9, 0.0}, -2.0, "Err: Person-years lived in open interval must be a positive number, not -2."},
    {{0, 1, kInf}, {1.0, 0.9, 0.0}, kInf, "Err: Person-years lived in open interval must be a positive number, not inf."},
    {{0, 1, 1}, {1.0, 0.9, 0.8}, 0.0,
     "Err: Node age 1 in HybridForce::BuildFromSF after age 1: node ages must be finite and ascend."},
    {{0, 1, 2}, {1.0, 0.0, 0.0}, 0.0,
     "Err: Survival fraction 0 at age 1 in HybridForce::BuildFromSF must be a positive number."},
};

TEST(HybridForceCurve, BuildRefusals) {
    for (const BuildFailure& c : kBuildFailures) {
        SCOPED_TRACE(c.message);
        HybridForce curve;
        std::string err;
        EXPECT_FALSE(curve.ExtrapFromSF(c.xend, c.sf, err, c.openYears));
        EXPECT_EQ(err, c.message);
    }
}

}  // namespace
