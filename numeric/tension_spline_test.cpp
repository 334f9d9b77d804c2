/*
 * Holds the tension spline to answers known by other means: a straight line, the cubic spline at
 * zero tension and the broken line at large tension. It then checks that value, slope and integral
 * agree with one another, and ends with ignored settings and refused data. Each test that
 * evaluates sets the tension and end conditions first, then calls SetData, since configuration
 * takes effect only there. The tests share nothing but the constant knots.
 */
#include "numeric/tension_spline.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/interpolation.h"

namespace {

using Vector = std::vector<double>;

// The interval widths are 0.7, 0.8, 1.5, 0.4 and 1.6, all different, so a formula that took a
// neighbour's width would show up in the results.
const Vector kX = {0.0, 0.7, 1.5, 3.0, 3.4, 5.0};
const Vector kY = {1.0, 2.5, 0.5, 2.0, 2.2, -1.0};

struct Point { double value, derivative, integral; };

// The spline is not const because Evaluate may build the knot integrals. EXPECT is used because
// the ASSERT macros return without a value and so cannot stand in a function that returns a Point.
Point Eval(TensionSpline& spline, double x) {
    Point p{0, 0, 0};
    std::string message;
    EXPECT_TRUE(spline.Evaluate(x, p.value, p.derivative, p.integral, message)) << message;
    return p;
}

TEST(TensionSpline, StraightLineIsReproducedWithItsIntegral) {
    // y = 2 + 3x: z = 0; integral from 0 is 2x + 1.5x^2.
    const Vector x = {0.0, 1.0, 1.5, 4.0};
    Vector y;
    for (double v : x) y.push_back(2.0 + 3.0 * v);
    for (double sigma : {0.0, 0.5, 3.0}) {
        SCOPED_TRACE(sigma);
        TensionSpline spline;
        spline.SetTension(sigma);
        std::string message;
        ASSERT_TRUE(spline.SetData(x, y, message)) << message;
        for (double z : spline.SecondDerivatives()) EXPECT_NEAR(z, 0.0, 1e-14);
        // The points -1 and 5 lie outside the knots and test the extended end pieces. At 5 the
        // value is 2 + 15 = 17 and the integral 10 + 37.5 = 47.5; at -1 the integral is -2 + 1.5 =
        // -0.5.
        for (double t : {-1.0, 0.0, 0.3, 1.0, 2.7, 4.0, 5.0}) {
            SCOPED_TRACE(t);
            const Point p = Eval(spline, t);
            EXPECT_NEAR(p.value, 2.0 + 3.0 * t, 1e-12);
            EXPECT_NEAR(p.derivative, 3.0, 1e-12);
            EXPECT_NEAR(p.integral, 2.0 * t + 1.5 * t * t, 1e-12);
        }
    }
}

TEST(TensionSpline, InterpolatesWithContinuousSlope) {
    for (double sigma : {0.0, 0.3, 1.0, 4.0, 60.0}) {
        for (bool clamped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << " clamped " << clamped);
            TensionSpline spline;
            spline.SetTension(sigma);
            if (clamped) spline.SetEndSlopes(-2.0, 0.5);
            std::string message;
            ASSERT_TRUE(spline.SetData(kX, kY, message)) << message;
            for (std::size_t i = 0; i < kX.size(); ++i) {
                EXPECT_NEAR(Eval(spline, kX[i]).value, kY[i], 1e-12);
            }
            // The slope at an interior knot is taken from both adjoining intervals by naming them.
            // Evaluate picks a single interval for each x, so it could not show a jump between the
            // two.
            for (int i = 1; i + 1 < static_cast<int>(kX.size()); ++i) {
                double left = 0.0, right = 0.0;
                ASSERT_TRUE(spline.DerivValue(i - 1, i, kX[i], left, message));
                ASSERT_TRUE(spline.DerivValue(i, i + 1, kX[i], right, message));
                EXPECT_NEAR(left, right, 1e-10);
            }
            const Vector& z = spline.SecondDerivatives();
            if (clamped) {
                EXPECT_NEAR(Eval(spline, kX.front()).derivative, -2.0, 1e-10);
                EXPECT_NEAR(Eval(spline, kX.back()).derivative, 0.5, 1e-10);
            } else {
                // Compared exactly: a natural end has to be zero itself, not merely small after
                // the solve.
                EXPECT_EQ(z.front(), 0.0);
                EXPECT_EQ(z.back(), 0.0);
            }
        }
    }
}

TEST(TensionSpline, ZeroTensionIsTheCubicSplineAndSmallTensionTendsToIt) {
    // The natural cubic spline of the same points from SplineDerivs/splint.
    Vector y2(kX.size());
    SplineDerivs(kX, kY, y2, true, 0.0, 0.0);
    TensionSpline cubic, small;
    cubic.SetTension(0.0);
    // The widest interval is 1.6, so sigma^2 h^2 is at most about 2.6e-6 here, which fits the 1e-5
    // allowed below.
    small.SetTension(1e-3);
    std::string message;
    ASSERT_TRUE(cubic.SetData(kX, kY, message)) << message;
    ASSERT_TRUE(small.SetData(kX, kY, message)) << message;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        EXPECT_NEAR(cubic.SecondDerivatives()[i], y2[i], 1e-12);
    }
    // Runs half a unit past both ends, so the extrapolation is compared with the cubic as well.
    for (double t = -0.5; t <= 5.5; t += 0.1) {
        SCOPED_TRACE(t);
        double expected = 0.0;
        ASSERT_TRUE(splint(kX, kY, y2, t, expected, message));
        EXPECT_NEAR(Eval(cubic, t).value, expected, 1e-12);
        // The tension terms differ from the cubic by O(sigma^2 h^2).
        EXPECT_NEAR(Eval(small, t).value, expected, 1e-5);
    }
}

TEST(TensionSpline, LargeTensionTendsToTheBrokenLine) {
    auto brokenLine = [](double t) {
        double v = 0.0;
        std::string message;
        EXPECT_TRUE(LinearInterpAt(kX, kY, t, v, message));
        return v;
    };
    // Larger than any gap that can occur, so the first tension passes and each later one is
    // measured against its predecessor.
    double previousGap = 1e300;
    for (double sigma : {1.0, 10.0, 100.0, 1000.0, 1e5}) {
        SCOPED_TRACE(sigma);
        TensionSpline spline;
        spline.SetTension(sigma);
        std::string message;
        ASSERT_TRUE(spline.SetData(kX, kY, message)) << message;
        double gap = 0.0;
        for (double t = kX.front(); t <= kX.back(); t += 0.01) {
            const Point p = Eval(spline, t);
            // Needed before the maximum: std::max(gap, NaN) returns gap, so a NaN value would
            // otherwise go unnoticed. At sigma 1e5 the product sigma h reaches 160000, while exp
            // overflows a double a little above 709.
            ASSERT_TRUE(std::isfinite(p.value) && std::isfinite(p.integral));
            gap = std::max(gap, std::abs(p.value - brokenLine(t)));
        }
        EXPECT_LT(gap, previousGap);
        previousGap = gap;
    }
    EXPECT_LT(previousGap, 1e-4);
}

TEST(TensionSpline, DerivativeAndIntegralAgreeWithTheValue) {
    // Central differences of the value and of the integral, h = 1e-5: error
    // O(h^2 f''') plus rounding, well below 1e-6 for these data.
    TensionSpline spline;
    spline.SetTension(2.0);
    spline.SetEndSlopes(1.0, -1.0);
    std::string message;
    ASSERT_TRUE(spline.SetData(kX, kY, message)) << message;
    const double h = 1e-5;
    // The points 0.05, 0.25, .. 4.85 stay about 0.05 or more away from every knot, so t - h and t
    // + h fall in the same interval and no difference straddles a change of piece.
    for (double t = 0.05; t < 5.0; t += 0.2) {
        SCOPED_TRACE(t);
        const Point p = Eval(spline, t);
        const Point lo = Eval(spline, t - h), hi = Eval(spline, t + h);
        EXPECT_NEAR(p.derivative, (hi.value - lo.value) / (2 * h), 1e-6);
        EXPECT_NEAR(p.value, (hi.integral - lo.integral) / (2 * h), 1e-6);
    }
}

TEST(TensionSpline, KnotIntegralsAreSumsOverIntervalsAndBuiltOnce) {
    TensionSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetData(kX, kY, message)) << message;
    EXPECT_TRUE(spline.IntegralsStale());
    double sum = 0.0;
    for (int k = 1; k < static_cast<int>(kX.size()); ++k) {
        SCOPED_TRACE(k);
        double piece = 0.0;
        ASSERT_TRUE(spline.IntegralValue(k - 1, k, kX[k], piece, message));
        sum += piece;
        EXPECT_NEAR(Eval(spline, kX[k]).integral, sum, 1e-12);
        // The first pass builds the integrals; the flag must then stay false for the remaining
        // knots.
        EXPECT_FALSE(spline.IntegralsStale());
    }
    EXPECT_NEAR(Eval(spline, kX.front()).integral, 0.0, 1e-15);
    // The same points again still make the integrals stale: what is kept belongs to one SetData
    // call, not to equal data.
    ASSERT_TRUE(spline.SetData(kX, kY, message));
    EXPECT_TRUE(spline.IntegralsStale());
}

TEST(TensionSpline, NegativeOrNaNTensionIsIgnored) {
    TensionSpline reference, spline;
    reference.SetTension(5.0);
    spline.SetTension(5.0);
    spline.SetTension(-1.0);
    // NaN fails every ordered comparison, so it has to be refused just as a negative number is,
    // leaving 5 in place.
    spline.SetTension(std::nan(""));
    std::string message;
    ASSERT_TRUE(reference.SetData(kX, kY, message));
    ASSERT_TRUE(spline.SetData(kX, kY, message));
    EXPECT_EQ(Eval(spline, 2.2).value, Eval(reference, 2.2).value);

    // Guards the comparison above, which would also hold if tension had no effect at all. The
    // point 2.2 lies between the knots 1.5 and 3, since at a knot all tensions give the same
    // value.
    TensionSpline defaultTension;  // sigma 1 differs from sigma 5
    ASSERT_TRUE(defaultTension.SetData(kX, kY, message));
    EXPECT_NE(Eval(defaultTension, 2.2).value, Eval(reference, 2.2).value);
}

TEST(TensionSpline, NaturalAfterSlopeRestoresTheNaturalEnd) {
    TensionSpline spline;
    spline.SetLeftSlope(4.0);
    spline.SetLeftNatural();
    std::string message;
    ASSERT_TRUE(spline.SetData(kX, kY, message));
    EXPECT_EQ(spline.SecondDerivatives().front(), 0.0);
}

TEST(TensionSpline, BadKnotsFail) {
    TensionSpline spline;
    std::string message;
    double v = 0.0, d = 0.0, s = 0.0;
    EXPECT_FALSE(spline.Evaluate(1.0, v, d, s, message));  // no data yet
    EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");

    EXPECT_FALSE(spline.SetData({0, 1}, {0}, message));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    EXPECT_FALSE(spline.SetData({}, {}, message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);

    // SetData accepts a single knot; the failure comes only on evaluation, even at the knot
    // itself.
    ASSERT_TRUE(spline.SetData({2.0}, {3.0}, message));
    EXPECT_FALSE(spline.Evaluate(2.0, v, d, s, message));
    EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");
    EXPECT_FALSE(spline.ValueAndDeriv(2.0, v, d, message));
    EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");

    // A zero-width interval makes every second derivative NaN, so the sound
    // intervals fail as well instead of returning NaN as a value.
    ASSERT_TRUE(spline.SetData({0, 1, 1, 2}, {0, 1, 2, 3}, message));
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        // The previous pass ends with the very text expected first here, so without clearing, a
        // Value that failed without writing a message would pass.
        message.clear();
        EXPECT_FALSE(spline.Value(i, i + 1, 1.0, v, message));
        EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");
        EXPECT_FALSE(spline.DerivValue(i, i + 1, 1.0, v, message));
        EXPECT_EQ(message, "TensionSpline::DerivValue: Bad x vector");
        EXPECT_FALSE(spline.IntegralValue(i, i + 1, 1.0, v, message));
        EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");
        EXPECT_FALSE(spline.Integral(i, i + 1, 1.0, v, message));
        EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");
    }
    EXPECT_FALSE(spline.Evaluate(0.5, v, d, s, message));
    ASSERT_TRUE(spline.SetData({0, 2, 1}, {0, 1, 2}, message));  // not ascending
    EXPECT_FALSE(spline.ValueAndDeriv(0.5, v, d, message));
    EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");

    // With ascending knots set again, the refusals below can come only from the indices: 7 and 8
    // lie past the last knot 2, and -1 before the first.
    ASSERT_TRUE(spline.SetData({0, 1, 2}, {0, 1, 2}, message));
    EXPECT_FALSE(spline.Value(7, 8, 1.0, v, message));
    EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");
    EXPECT_FALSE(spline.Value(-1, 0, 1.0, v, message));
    EXPECT_EQ(message, "TensionSpline::Value: Bad x vector");
}

}  // namespace
