/*
 * Checks the spline against answers obtained without it: a cubic with its exact slopes, slopes
 * worked out by hand, and reference numbers from SciPy. Other tests walk along curves of monotone
 * data looking for a step back, or provoke failures and then ask the spline for a value to see
 * that the earlier curve is still there. Each test makes its own spline, so their order does not
 * matter. Builds that must succeed use ASSERT_TRUE, which ends the test before a missing curve is
 * evaluated.
 */
#include "numeric/hermite_spline.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Vector = std::vector<double>;

// The test cubic; CubicSlope below is its derivative, so the coefficients of the two must change
// together.
double Cubic(double x) { return 1.0 + 2.0 * x - 0.7 * x * x + 0.25 * x * x * x; }
double CubicSlope(double x) { return 2.0 - 1.4 * x + 0.75 * x * x; }

// Two values and two slopes determine a cubic, so every piece must be Cubic itself, whatever the
// interval widths, and the tolerances cover rounding only.
TEST(HermiteSpline, ExactSlopesReproduceACubicAndExtendLinearly) {
    const Vector x = {-1.0, 0.2, 0.9, 2.4, 3.0};
    Vector y, dy;
    for (double v : x) {
        y.push_back(Cubic(v));
        dy.push_back(CubicSlope(v));
    }
    HermiteSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetData(x, y, dy, message)) << message;
    for (double t = -1.0; t <= 3.0; t += 0.05) {
        SCOPED_TRACE(t);
        double value = 0.0, slope = 0.0;
        ASSERT_TRUE(spline.Value(t, value, slope, message)) << message;
        EXPECT_NEAR(value, Cubic(t), 1e-12);
        EXPECT_NEAR(slope, CubicSlope(t), 1e-11);
    }
    // Beyond the knots: the tangent lines at the end points.
    for (double t : {-3.0, -1.5, 3.5, 7.0}) {
        SCOPED_TRACE(t);
        // The sign of t is enough to choose the end, as the samples lie on both sides of the whole
        // grid. At t = 7 the tangent from x = 3 gives 7.45 + 4.55 * 4 = 25.65, far from the
        // cubic's own 66.45, so a continued end piece would be noticed.
        const double end = t < 0 ? x.front() : x.back();
        double value = 0.0, slope = 0.0;
        ASSERT_TRUE(spline.Value(t, value, slope, message)) << message;
        EXPECT_NEAR(value, Cubic(end) + CubicSlope(end) * (t - end), 1e-12);
        EXPECT_NEAR(slope, CubicSlope(end), 1e-12);
    }
}

TEST(HermiteSpline, MonotoneSlopesByHandOnUnevenData) {
    // x = (0, 1, 3), y = (0, 1, 2): h = (1, 2), delta = (1, 0.5).
    // Interior: hs = 3, w1 = 4/9, w2 = 5/9, d1 = 0.5 / (4/9 + 5/9 * 0.5) = 9/13.
    // Ends: d0 = ((2 + 2) * 1 - 1 * 0.5) / 3 = 7/6; d2 = ((4 + 1) * 0.5 - 2 * 1) / 3 = 1/6.
    Vector d;
    std::string message;
    // Two intervals are the fewest allowed; both end slopes then come from the same pair, taken in
    // opposite order.
    ASSERT_TRUE(HermiteSpline::MonotoneSlopes({1.0, 2.0}, {1.0, 0.5}, d, message)) << message;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_NEAR(d[0], 7.0 / 6.0, 1e-15);
    EXPECT_NEAR(d[1], 9.0 / 13.0, 1e-15);
    EXPECT_NEAR(d[2], 1.0 / 6.0, 1e-15);
}

// One call of EndSlope with its expected slope; why holds the arithmetic and also labels a failing
// row in the trace.
struct EndSlopeCase { double h1, h2, delta1, delta2, expected; const char* why; };
const EndSlopeCase kEndSlopes[] = {
    {1, 1, 1, 0.5, 1.25, "(3*1 - 0.5)/2, same signs: kept"},
    {1, 1, 1, 4, 0.0, "(3 - 4)/2 = -0.5 against delta1: 0"},
    {1, 1, 1, -5, 3.0, "(3 + 5)/2 = 4 > 3*delta1 at a turn: limited to 3"},
    {1, 1, -1, 5, -3.0, "mirror of the previous row"},
    {1, 1, 1, -1, 2.0, "(3 + 1)/2 = 2 <= 3 at a turn: kept"},
    {3, 1, 1, 0, 1.75, "zero delta2 is a turn but 7/4 <= 3"},
    {1, 1, 0, 2, 0.0, "(0 - 2)/2 against a zero delta1: 0"},
};

TEST(HermiteSpline, EndSlopeRules) {
    for (const EndSlopeCase& c : kEndSlopes) {
        SCOPED_TRACE(c.why);
        // No row expects 99, so a call that left d unwritten would fail.
        double d = 99.0;
        std::string message;
        ASSERT_TRUE(HermiteSpline::EndSlope(c.h1, c.h2, c.delta1, c.delta2, d, message));
        EXPECT_NEAR(d, c.expected, 1e-15);
    }
}

TEST(HermiteSpline, PlateauDataHaveZeroSlopeAtThePlateau) {
    // (0,0), (1,1), (2,1), (3,2): delta = (1, 0, 1), so both plateau ends
    // have slope 0; the end slopes are (3*1 - 0)/2 = 1.5.
    HermiteSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetMonotoneData({0, 1, 2, 3}, {0, 1, 1, 2}, message)) << message;
    struct Row { double x, value, slope; };
    // The last row lies inside the plateau: equal node values with zero slopes make both higher
    // coefficients 0, so the piece is constant at 1.
    const Row rows[] = {{0, 0, 1.5}, {1, 1, 0}, {2, 1, 0}, {3, 2, 1.5}, {1.5, 1, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        double value = 0.0, slope = 0.0;
        ASSERT_TRUE(spline.Value(r.x, value, slope, message)) << message;
        EXPECT_NEAR(value, r.value, 1e-14);
        EXPECT_NEAR(slope, r.slope, 1e-14);
    }
}

TEST(HermiteSpline, MonotoneDataGiveAMonotoneCurve) {
    // Steep steps between flat stretches: an ordinary cubic spline of these
    // points overshoots; the monotone slopes must not.
    const Vector sets[][2] = {
        {{0, 1, 2, 3, 4, 6, 7, 10}, {0, 0.1, 0.2, 5, 5.1, 10, 10, 10.5}},
        {{0, 0.5, 3, 3.2, 8}, {9, 8, 8, 1, 0}},  // decreasing
    };
    for (const auto& set : sets) {
        const Vector& x = set[0];
        const Vector& y = set[1];
        // Multiplying by -1 turns falling data into rising data, so the same two checks serve both
        // sets.
        const double direction = y.back() > y.front() ? 1.0 : -1.0;
        SCOPED_TRACE(direction);
        HermiteSpline spline;
        std::string message;
        ASSERT_TRUE(spline.SetMonotoneData(x, y, message)) << message;
        double previous = 0.0, slope = 0.0;
        ASSERT_TRUE(spline.Value(x.front(), previous, slope, message));
        // The narrowest interval, from 3 to 3.2, still gets about twenty samples at this step.
        for (double t = x.front() + 0.01; t <= x.back(); t += 0.01) {
            SCOPED_TRACE(t);
            double value = 0.0;
            ASSERT_TRUE(spline.Value(t, value, slope, message));
            // The small allowance is for rounding, which can move the value either way on a flat
            // stretch such as 6 to 7 in the first set.
            EXPECT_GE(direction * (value - previous), -1e-12);
            EXPECT_GE(direction * slope, -1e-12);
            previous = value;
        }
    }
}

// The interval slopes are 3, -2 and -0.5, so the sign changes at x = 1 and MonotoneSlopes leaves
// its initial 0 there. That 0 is never computed, which is why the slope is compared exactly.
TEST(HermiteSpline, LocalMaximumHasZeroSlope) {
    HermiteSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetMonotoneData({0, 1, 2, 4}, {0, 3, 1, 0}, message)) << message;
    // The slope starts at 1 so that the expected 0 must come from Value.
    double value = 0.0, slope = 1.0;
    ASSERT_TRUE(spline.Value(1.0, value, slope, message));
    EXPECT_NEAR(value, 3.0, 1e-14);
    EXPECT_EQ(slope, 0.0);
}

TEST(HermiteSpline, EndPointsReturnTheirValues) {
    HermiteSpline spline;
    std::string message;
    // Built through SetMonotoneDataFwd, so the test covers that name as well.
    ASSERT_TRUE(spline.SetMonotoneDataFwd({1, 2, 4, 7}, {3, 5, 4, 9}, message)) << message;
    double value = 0.0, slope = 0.0;
    ASSERT_TRUE(spline.Value(1.0, value, slope, message));
    EXPECT_NEAR(value, 3.0, 1e-14);
    ASSERT_TRUE(spline.Value(7.0, value, slope, message));
    EXPECT_NEAR(value, 9.0, 1e-13);
    // Below the grid: y0 + d0 (x - x0), d0 = ((2+2)*2 - 1*(-0.5))/3 = 17/6.
    ASSERT_TRUE(spline.Value(0.0, value, slope, message));
    // The data turn at x = 2, but 17/6 is below the limit 3 * 2 = 6, so the three-point slope is
    // kept.
    EXPECT_NEAR(slope, 17.0 / 6.0, 1e-14);
    EXPECT_NEAR(value, 3.0 - 17.0 / 6.0, 1e-14);
}

// SciPy 1.10.1 PchipInterpolator(x, y) on the data below, values p(t) and
// slopes p(t, 1): the interior slopes are the same weighted harmonic mean and
// SciPy's three-point end rule is the same as EndSlope, so the slopes agree at
// every point, ends included (SciPy extends the end cubics outside the grid,
// this spline straight lines, so only points inside the grid are compared).
TEST(HermiteSpline, MonotoneSlopesMatchPchip) {
    const Vector x = {0, 1, 2.5, 3, 4.5, 6}, y = {0, 1, 1.2, 3, 2.5, 2.6};
    // The zeros stand at x = 3 and 4.5, where the data turn. The last slope shows the limit at
    // work: the three-point rule gives (3 * 0.0667 + 0.3333) / 2 = 0.267, which is cut to 3 *
    // 0.0667 = 0.2.
    const Vector pchipSlopes = {1.3466666666666667, 0.2479338842975206, 0.304225352112676,
                                0.0, 0.0, 0.20000000000000018};
    struct Row { double t, value, slope; };
    // One point inside each of the five intervals, so every piece's coefficients are used. Between
    // the two zero slopes, t = 3.9 is 0.4 of the way back from 4.5 to 3 and the slope is 6 * 0.4 *
    // 0.6 * (-1/3) = -0.48.
    const Row rows[] = {
        {0.3, 0.39834016528925614, 1.272448484848485},
        {1.7, 1.0863783890979792, 0.061035450536090746},
        {2.8, 2.3810028169014075, 5.086647887323946},
        {3.9, 2.6759999999999997, -0.48},
        {5.2, 2.510162962962963, 0.04355555555555561},
    };
    HermiteSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetMonotoneData(x, y, message)) << message;
    // The slopes at the nodes come straight from MonotoneSlopes, so comparing them first tells a
    // wrong slope from a wrong piece.
    for (std::size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(x[i]);
        double value = 0.0, slope = 0.0;
        ASSERT_TRUE(spline.Value(x[i], value, slope, message)) << message;
        EXPECT_NEAR(slope, pchipSlopes[i], 1e-14);
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        double value = 0.0, slope = 0.0;
        ASSERT_TRUE(spline.Value(r.t, value, slope, message)) << message;
        EXPECT_NEAR(value, r.value, 1e-14);
        EXPECT_NEAR(slope, r.slope, 1e-13);
    }
}

TEST(HermiteSpline, FailuresKeepThePreviousCurve) {
    HermiteSpline spline;
    std::string message;
    double value = 0.0, slope = 0.0;
    EXPECT_FALSE(spline.Value(1.0, value, slope, message));
    EXPECT_EQ(message, "Empty grid");

    // These five refusals act on a spline that has never held data; the Value call after them must
    // still report an empty grid, which shows that none of them stored anything.
    EXPECT_FALSE(spline.SetData({0, 1, 2}, {0, 1}, {0, 0, 0}, message));
    EXPECT_EQ(message, "X, Y and DY must have same size");
    EXPECT_FALSE(spline.SetData({0, 1, 2}, {0, 1, 2}, {0, 0}, message));
    EXPECT_EQ(message, "X, Y and DY must have same size");
    EXPECT_FALSE(spline.SetData({0, 1}, {0, 1}, {0, 0}, message));
    EXPECT_EQ(message, "N < 3");
    EXPECT_FALSE(spline.SetMonotoneData({0, 1, 2}, {0, 1}, message));
    EXPECT_EQ(message, "X and Y must have same size");
    EXPECT_FALSE(spline.SetMonotoneData({0, 1}, {0, 1}, message));
    EXPECT_EQ(message, "N < 3");
    EXPECT_FALSE(spline.Value(1.0, value, slope, message));
    EXPECT_EQ(message, "Empty grid");

    // The line y = x gives 1.5 at 1.5, whereas the refused data that follow would give 5.
    ASSERT_TRUE(spline.SetData({0, 1, 2}, {0, 1, 2}, {1, 1, 1}, message));
    EXPECT_FALSE(spline.SetData({0, 1}, {5, 5}, {0, 0}, message));
    ASSERT_TRUE(spline.Value(1.5, value, slope, message));
    EXPECT_NEAR(value, 1.5, 1e-15);

    message.clear();
    EXPECT_FALSE(spline.SetData({0, 1, 1}, {0, 1, 2}, {1, 1, 1}, message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    // Cleared because the previous message already starts with the same prefix and would satisfy
    // the next check by itself.
    message.clear();
    EXPECT_FALSE(spline.SetMonotoneData({0, 2, 1}, {0, 1, 2}, message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    ASSERT_TRUE(spline.Value(1.5, value, slope, message));
    EXPECT_NEAR(value, 1.5, 1e-15);

    Vector d;
    EXPECT_FALSE(HermiteSpline::MonotoneSlopes({1.0}, {1.0}, d, message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
}

// On an interval of 1e200 the coefficients over h^2 and h^3 are lost (h^2
// overflows) and the piece from -20 overshot its end node 12 on the way: a
// monotone fertility curve fell. Refused, the earlier curve kept; at 1e50
// the same nodes build and every piece ends at its node.
TEST(HermiteSpline, NodesTooFarApartForTheCubicPieces) {
    HermiteSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetData({0, 1, 2}, {0, 1, 2}, {1, 1, 1}, message));
    // The first interval has slope 3.2e-199 and its end slope is twice that. With the curvature
    // lost to underflow the piece would rise by 64, from -20 to 44, instead of ending at 12.
    EXPECT_FALSE(spline.SetMonotoneData({-1e200, 2e-200, 1}, {-20, 12, 12}, message));
    EXPECT_EQ(message, "Err: HermiteSpline: the nodes at -1e+200 and 2e-200 are too far apart for its cubic pieces");
    EXPECT_FALSE(spline.SetData({0, 1e200, 2e200}, {0, 1, 3}, {0, 0, 0}, message));
    EXPECT_EQ(message, "Err: HermiteSpline: the nodes at 0 and 1e+200 are too far apart for its cubic pieces");
    double value = 0.0, slope = 0.0;
    ASSERT_TRUE(spline.Value(1.5, value, slope, message));
    EXPECT_NEAR(value, 1.5, 1e-15);

    ASSERT_TRUE(spline.SetMonotoneData({-1e50, 2e-50, 1}, {-20, 12, 12}, message)) << message;
    double previous = -20.0;
    // The samples are spread over many orders of magnitude because an even step could not reach
    // both the wide interval and the one from 2e-50 to 1.
    for (const double x : {-1e50, -5e49, -1e49, -1e40, 0.0, 2e-50, 0.5, 1.0}) {
        ASSERT_TRUE(spline.Value(x, value, slope, message));
        EXPECT_GE(value, previous - 1e-12) << x;
        EXPECT_LE(value, 12.0 + 1e-12) << x;
        previous = value;
    }
    // Here value still holds the result at x = 1, the last node.
    EXPECT_NEAR(value, 12.0, 1e-12);
}

}  // namespace
