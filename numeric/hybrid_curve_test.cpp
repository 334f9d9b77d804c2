#include "numeric/hybrid_curve.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string TailText(double age, double intensity, double slope) {
    return "tail at " + std::to_string(age) + " " + std::to_string(intensity) + " " + std::to_string(slope);
}
std::string RateText(double rate) { return "rate " + std::to_string(rate); }

const HybridCurvePolicy kAnywhere = {HybridCurvePolicy::DipTest::kAnywhere, HybridCurvePolicy::Order::kScaleLast,
                                     "integral: ", TailText, RateText};
const HybridCurvePolicy kTurningPoint = {HybridCurvePolicy::DipTest::kTurningPoint,
                                         HybridCurvePolicy::Order::kScaleFirst, "integral: ", TailText, RateText};

struct Point {
    double sf = -1, years = -1, dsf = -1;
};

Point At(const HybridCurve& curve, double x) {
    Point p;
    std::string err;
    EXPECT_TRUE(curve.Evaluate(x, p.sf, p.years, p.dsf, err)) << "x = " << x << ": " << err;
    return p;
}

// S = exp(-0.1 x) at 0, 10, 20: every mean intensity is 0.1, so the curve is
// the constant intensity 0.1 (no curvature, a flat closed tail) and lives
// 1 / 0.1 = 10 years in all (closed form), under either policy.
TEST(HybridCurve, ConstantIntensityHasItsClosedForm) {
    for (const HybridCurvePolicy* policy : {&kAnywhere, &kTurningPoint}) {
        HybridCurve curve(*policy);
        std::string err;
        ASSERT_TRUE(curve.Build({0, 10, 20}, {1.0, std::exp(-1.0), std::exp(-2.0)}, false, 0.0, err)) << err;
        for (double x : {0.0, 3.0, 10.0, 17.5, 20.0, 35.0}) {
            SCOPED_TRACE(x);
            const Point p = At(curve, x);
            EXPECT_NEAR(p.sf, std::exp(-0.1 * x), 1e-14);
            EXPECT_NEAR(p.dsf, -0.1 * std::exp(-0.1 * x), 1e-14);
            EXPECT_NEAR(p.years, 10.0 * (1.0 - std::exp(-0.1 * x)), 1e-7);
        }
        EXPECT_EQ(curve.TailSlope(), 0.0);
        EXPECT_NEAR(At(curve, kInf).years, 10.0, 1e-7);
    }
}

// The origin and the radix scale the curve: nodes at 10, 20, 30 with S from
// 0.9 give 0.9 times the curve of the same shape from age 0 and S = 1.
TEST(HybridCurve, OriginAndRadixShiftAndScale) {
    const std::vector<double> shape = {1.0, 0.95, 0.7};
    HybridCurve unit(kAnywhere), shifted(kAnywhere);
    std::string err;
    ASSERT_TRUE(unit.Build({0, 10, 20}, shape, false, 0.0, err)) << err;
    ASSERT_TRUE(shifted.Build({10, 20, 30}, {0.9 * shape[0], 0.9 * shape[1], 0.9 * shape[2]}, false, 0.0, err));
    for (double x : {12.0, 25.0, 41.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(At(shifted, x).sf, 0.9 * At(unit, x - 10).sf, 1e-15);
        EXPECT_NEAR(At(shifted, x).years, 0.9 * At(unit, x - 10).years, 1e-14);
    }
    const Point before = At(shifted, 9.0);
    EXPECT_EQ(before.sf, 0.0);
    EXPECT_EQ(before.years, 0.0);
    EXPECT_EQ(At(shifted, 10.0).sf, 0.9);
}

// Rising survival before the last closed interval makes its first node
// value negative (-2 ln(1.05) / 10, the bound of the interior nodes). The
// slope-continuous open tail then leaves the intensity negative at the start
// of that interval with no turning point inside it: the test of the whole
// interval replaces the tail (the last node takes the interval's mean), the
// test of the turning point keeps it.
TEST(HybridCurve, DipTestsDifferOnANegativeStart) {
    const std::vector<double> x = {0, 10, 20}, sf = {1.0, 1.05, 0.9};
    const double openYears = 0.9 * 8.0;
    const double mean = -std::log(0.9 / 1.05) / 10.0;
    HybridCurve anywhere(kAnywhere), turning(kTurningPoint);
    std::string err;
    ASSERT_TRUE(anywhere.Build(x, sf, true, openYears, err)) << err;
    ASSERT_TRUE(turning.Build(x, sf, true, openYears, err)) << err;
    EXPECT_NEAR(anywhere.Intensity(1, 10.0), -0.2 * std::log(1.05), 1e-15);
    EXPECT_NEAR(anywhere.Intensity(1, 20.0), mean, 1e-15);
    EXPECT_NE(turning.Intensity(1, 20.0), anywhere.Intensity(1, 20.0));
    // Both hold the open interval's person-years and pass through the nodes.
    for (const HybridCurve* curve : {&anywhere, &turning}) {
        EXPECT_NEAR(At(*curve, 20.0).sf, 0.9, 1e-14);
        EXPECT_NEAR(At(*curve, kInf).years - At(*curve, 20.0).years, openYears, 1e-6 * openYears);
    }
}

// Nodes 0 and 20 with S = 1 and 0.8 (mean m = ln(1.25) / 20, so mu_0 = 2m),
// then an open interval of 0.05 years per survivor (rate 20, far above m).
// No tail slope in [0, 1] is steep enough, and the constant rate 20 as the
// last node value would take the interval far below 0 (its curvature keeps
// the mean m). The last node takes the mean instead: with u = t / 20 the
// intensity is m (2 - 4u + 3u^2), at least 2m/3 (at u = 2/3), and the tail
// needs a slope above 1 for its 0.05 years (scipy 1.10.1, brentq on
// sqrt(pi / 2s) erfcx(m / sqrt(2s)) = 0.05: s = 627.8722888525062).
TEST(HybridCurve, SteepOpenTailAfterASmallMeanStaysPositive) {
    const double m = std::log(1.25) / 20.0;
    for (const HybridCurvePolicy* policy : {&kAnywhere, &kTurningPoint}) {
        HybridCurve curve(*policy);
        std::string err;
        ASSERT_TRUE(curve.Build({0, 20}, {1.0, 0.8}, true, 0.8 * 0.05, err)) << err;
        for (int step = 0; step <= 40; ++step) {
            const double t = 0.5 * step, u = t / 20.0;
            SCOPED_TRACE(t);
            EXPECT_NEAR(curve.Intensity(0, t), m * (2.0 - 4.0 * u + 3.0 * u * u), 1e-15);
        }
        EXPECT_NEAR(curve.TailSlope(), 627.8722888525062, 3e-7 * 627.87);
        double previous = 1.0;
        for (int step = 1; step <= 210; ++step) {
            const double x = 0.1 * step;
            SCOPED_TRACE(x);
            const double sf = At(curve, x).sf;
            EXPECT_LE(sf, previous);
            EXPECT_GE(sf, 0.0);
            previous = sf;
        }
        EXPECT_NEAR(At(curve, 20.0).sf, 0.8, 1e-14);
        EXPECT_NEAR(At(curve, kInf).years - At(curve, 20.0).years, 0.04, 1e-6 * 0.04);
    }
}

// Failures carry the policy's words: a tail without intensity lives for
// ever, and an open rate that is not positive cannot start a tail.
TEST(HybridCurve, FailuresUseThePolicysMessages) {
    HybridCurve curve(kAnywhere);
    std::string err;
    ASSERT_TRUE(curve.Build({5, 15}, {1.0, 0.5}, false, 0.0, err)) << err;  // falls to 0 at 15
    double sf = 0, years = 0, dsf = 0;
    EXPECT_FALSE(curve.Evaluate(kInf, sf, years, dsf, err));
    EXPECT_EQ(err, TailText(15.0, 0.0, 0.0));

    HybridNodes nodes = curve.Nodes();
    nodes.open = true;
    nodes.openRate = 0.0;
    curve.Restore(nodes);
    EXPECT_FALSE(curve.SolveOpenTail(0.5, true, err));
    EXPECT_EQ(err, RateText(0.0));

    HybridCurve unbuilt(kAnywhere);
    EXPECT_FALSE(unbuilt.Evaluate(1.0, sf, years, dsf, err));
    EXPECT_FALSE(unbuilt.Build({0}, {1.0}, false, 0.0, err));
}

// A build that solves node values itself: Reset, values in place, then the
// person-years. The constant intensity 0.2 set by hand (no curvature)
// integrates in closed form: 5 (1 - exp(-2)) years to age 10.
TEST(HybridCurve, NodesSolvedInPlace) {
    HybridCurve curve(kTurningPoint);
    curve.Reset(3, false);
    HybridNodes& c = curve.EditNodes();
    c.x = {0.0, 5.0, 10.0};
    c.intensity = {0.2, 0.2, 0.2};
    c.sf[1] = std::exp(-1.0);
    c.sf[2] = std::exp(-2.0);
    std::string err;
    ASSERT_TRUE(curve.CumulateYears(err)) << err;
    EXPECT_NEAR(curve.Nodes().ssf[2], 5.0 * (1.0 - std::exp(-2.0)), 1e-7);
    EXPECT_NEAR(At(curve, 7.0).sf, std::exp(-1.4), 1e-15);
}

}  // namespace
