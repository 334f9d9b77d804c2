/*
 * Pins the numeric results and failure rules of the grid locators, polynomial, spline, vector and
 * matrix interpolators. Expected values come from four sources: polynomials the method must
 * reproduce, sums done by hand, reference numbers, and a second routine of the same header. Spline
 * tests first fill y2 with one of the builders, then evaluate it through SplineAt or splint, so a
 * wrong value there can stem from either step. Matrix tests share the grids kX and kY and build
 * their matrix afresh. The shared data is constant, so the tests may run in any order. Outputs
 * preset to odd values show whether a call wrote to them.
 */
#include "numeric/interpolation.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Vector = std::vector<double>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Sign, NegativeZeroPositiveAndNaN) {
    EXPECT_EQ(Sign(-2.5), -1.0);
    // The two zeros compare equal, so this accepts either zero as the result; the sign of a
    // returned zero is not pinned.
    EXPECT_EQ(Sign(-0.0), 0.0);
    EXPECT_EQ(Sign(0.0), 0.0);
    // Far below any usual tolerance yet still positive: a comparison with a small threshold
    // instead of exact zero would return 0 here.
    EXPECT_EQ(Sign(1e-300), 1.0);
    EXPECT_EQ(Sign(kNaN), 1.0);  // NaN is neither below nor equal to 0
}

struct LocateCase { Vector grid; double x; int expected; };
// On the descending {3, 2, 1}, 2.5 lies between nodes 0 and 1 and gives 0; 0.5 is past the end and
// gives n-1 = 2, while the end point 1 itself gives n-2 = 1. With the single node 5, index 0 is
// both the answer for the node and the n-1 answer for 6.
const LocateCase kLocateCases[] = {
    {{1, 2, 3}, 0.5, -1}, {{1, 2, 3}, 1, 0}, {{1, 2, 3}, 1.5, 0}, {{1, 2, 3}, 2, 1},
    {{1, 2, 3}, 2.5, 1},  {{1, 2, 3}, 3, 1}, {{1, 2, 3}, 4, 2},
    {{3, 2, 1}, 2.5, 0},  {{3, 2, 1}, 3.5, -1}, {{3, 2, 1}, 0.5, 2}, {{3, 2, 1}, 1, 1},
    {{5}, 5, 0},          {{5}, 4, -1},     {{5}, 6, 0},
    {{}, 1, -1},
    // An age that is not a number lies below every node (a search for the
    // last node at or below it would give the last interval).
    {{1, 2, 3}, kNaN, -1},
};

TEST(LocateIndex, IntervalIndexOnAscendingAndDescendingGrids) {
    for (const LocateCase& c : kLocateCases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.grid.size() << " x=" << c.x);
        // 99 is no expected index, so a call that leaves j unwritten fails the comparison.
        int j = 99;
        LocateIndex(c.grid, c.x, j);
        EXPECT_EQ(j, c.expected);
    }
}

TEST(HuntIndex, AgreesWithLocateIndexFromEveryGuess) {
    // Gaps grow from 1 to 13, so the distance from guess to answer varies widely. Only the first
    // grid can take HuntIndex's inline shortcut: descending nodes fail its comparisons, and two
    // nodes never satisfy j + 2 < n, so those grids go to HuntIndexFar.
    const Vector grids[] = {{0, 1, 2, 3, 5, 8, 13, 21, 34},
                            {34, 21, 13, 8, 5, 3, 2, 1, 0},
                            {2, 4}};
    for (const Vector& grid : grids) {
        const int n = static_cast<int>(grid.size());
        // Halves are exact in binary, so x hits each node exactly as well as points between nodes
        // and beyond both ends.
        for (double x = -2.0; x <= 36.0; x += 0.5) {
            int expected = 0;
            LocateIndex(grid, x, expected);
            // Guesses on both sides of the valid 0..n-1 are included, because callers may pass any
            // value in j.
            for (int guess = -3; guess <= n + 2; ++guess) {
                SCOPED_TRACE(testing::Message() << "grid0=" << grid[0] << " x=" << x
                                                << " guess=" << guess);
                // j carries the guess in and the index out, so it must be set again before each
                // call.
                int j = guess;
                HuntIndex(grid, x, j);
                const bool ascending = grid[0] <= grid[n - 1];
                // The upward hunt starts when (x >= guess point) matches the
                // direction, so on a descending grid the last point itself
                // hunts downwards.
                const bool huntsUpFromLast = ascending ? x >= grid[n - 1] : x < grid[n - 1];
                // Example on the ascending grid, n = 9: from guess 8, x = 34 stays at 8 although
                // LocateIndex gives 7 for the last point. At x = 36 the two agree on 8.
                if (guess == n - 1 && huntsUpFromLast) {
                    EXPECT_EQ(j, n - 1);  // returned at once
                } else {
                    EXPECT_EQ(j, expected);
                }
            }
        }
    }
}

// x = 3 lies outside the nodes, so this is an extrapolation. Neville's steps: the line through the
// first two points gives 4, the line through the last two gives 8, and they combine to (3*8 -
// 1*4)/2 = 10.
TEST(Polint, ParabolaThroughThreePoints) {
    // (0,1), (1,2), (2,5) lie on x^2 + 1, which is 10 at x = 3.
    double y = 0.0, dy = 0.0;
    std::string message;
    ASSERT_TRUE(polint({0, 1, 2}, {1, 2, 5}, 3.0, y, dy, message)) << message;
    EXPECT_NEAR(y, 10.0, 1e-12);
}

// Four points fix a cubic uniquely, so the result must equal f at any x, including -2 and 6
// outside the nodes.
TEST(Polint, CubicThroughFourUnevenPoints) {
    auto f = [](double x) { return 2.0 - x + 0.5 * x * x * x; };
    const Vector xa = {-1.0, 0.3, 1.7, 4.0};
    Vector ya;
    for (double x : xa) ya.push_back(f(x));
    for (double x : {-2.0, 0.0, 1.0, 3.3, 6.0}) {
        SCOPED_TRACE(x);
        double y = 0.0, dy = 0.0;
        std::string message;
        ASSERT_TRUE(polint(xa, ya, x, y, dy, message)) << message;
        // The bound grows with the size of the value: f(6) = 104 allows about 1e-8, f(0) = 2
        // allows 3e-10.
        EXPECT_NEAR(y, f(x), 1e-10 * (1.0 + std::abs(f(x))));
    }
}

TEST(Polint, SinglePointAndFailures) {
    double y = 0.0, dy = -7.0;
    std::string message;
    ASSERT_TRUE(polint({2.0}, {4.0}, 9.0, y, dy, message));
    EXPECT_EQ(y, 4.0);
    EXPECT_EQ(dy, -7.0);  // not written for one point

    // The successful call above set y to 4, so a fresh marker is needed to show that the failing
    // call does not write it.
    y = -1.0;
    EXPECT_FALSE(polint({0, 1, 1}, {1, 2, 3}, 0.5, y, dy, message));
    EXPECT_EQ(message, "Error in routine polint");
    EXPECT_EQ(y, -1.0);

    EXPECT_FALSE(polint({}, {}, 0.5, y, dy, message));
    EXPECT_FALSE(polint({0, 1}, {1}, 0.5, y, dy, message));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the text free. It sees the message of the last call only, the one with unequal
    // lengths.
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
}

// Evaluates the spline of y2 at x, failing the test on a splint failure.
double SplineAt(const Vector& x, const Vector& y, const Vector& y2, double t) {
    // ASSERT_TRUE cannot be used below, since it returns without a value from a function that must
    // return a double. After a failed splint the test therefore goes on with v = 0.
    double v = 0.0;
    std::string message;
    EXPECT_TRUE(splint(x, y, y2, t, v, message)) << message;
    return v;
}

// Reference curve for the spline tests. A cubic spline reproduces it exactly when the end
// conditions agree with it, so any error beyond rounding points to the equations. Its second
// derivative is -1.4 + 1.5x, not zero at the grid ends, so the natural spline would not do.
double Cubic(double x) { return 1.0 + 2.0 * x - 0.7 * x * x + 0.25 * x * x * x; }
// Derivative of Cubic; the coefficients must change together, here 2*0.7 = 1.4 and 3*0.25 = 0.75.
double CubicSlope(double x) { return 2.0 - 1.4 * x + 0.75 * x * x; }
// The third derivative of Cubic, 1.5 at every x, hence usable for both end intervals.
constexpr double kCubicThird = 6.0 * 0.25;

Vector Apply(double (*f)(double), const Vector& x) {
    Vector y;
    for (double v : x) y.push_back(f(v));
    return y;
}

TEST(SplineDerivs, NaturalSplineOfALineIsTheLine) {
    const Vector x = {0.0, 0.5, 2.0, 2.5, 4.0};
    const Vector y = {1.0, 2.0, 5.0, 6.0, 9.0};  // 1 + 2x
    // SplineDerivs takes the number of points from y2.size(), so the vector must have its length
    // before the call. The 99s show up if an entry is left unset.
    Vector y2(x.size(), 99.0);
    SplineDerivs(x, y, y2, true, 0.0, 0.0);
    for (double v : y2) EXPECT_NEAR(v, 0.0, 1e-12);
    // -1 and 5 lie outside the grid, where the end cubic is extended; for a line that is the same
    // line.
    for (double t : {-1.0, 0.25, 1.3, 3.9, 5.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(SplineAt(x, y, y2, t), 1.0 + 2.0 * t, 1e-12);
    }
}

TEST(SplineDerivs, NaturalSplineByHand) {
    // (0,0), (1,1), (2,0): the one interior equation 1/6*0 + 2/3*y2[1] + 1/6*0
    // = (0-1)/1 - (1-0)/1 = -2 gives y2[1] = -3. At 0.5 (a = b = 1/2):
    // 0.5 + (1/8 - 1/2)*(-3)/6 = 0.6875.
    const Vector x = {0, 1, 2}, y = {0, 1, 0};
    Vector y2(3);
    SplineDerivs(x, y, y2, true, 0.0, 0.0);
    EXPECT_NEAR(y2[0], 0.0, 1e-15);
    EXPECT_NEAR(y2[1], -3.0, 1e-14);
    EXPECT_NEAR(y2[2], 0.0, 1e-15);
    EXPECT_NEAR(SplineAt(x, y, y2, 0.5), 0.6875, 1e-14);
    Vector results;
    std::string message;
    // CubicSplineInterp builds the natural second derivatives itself, so it must agree with the
    // two-step route above. The data are symmetric about x = 1, hence the same value at 0.5 and
    // 1.5.
    ASSERT_TRUE(CubicSplineInterp(x, y, {0.5, 1.5}, results, message)) << message;
    EXPECT_NEAR(results[0], 0.6875, 1e-14);
    EXPECT_NEAR(results[1], 0.6875, 1e-14);
}

TEST(SplineDerivs, ClampedSplineWithExactSlopesReproducesACubic) {
    const Vector x = {-1.0, 0.2, 0.9, 2.4, 3.0, 4.5};
    const Vector y = Apply(Cubic, x);
    Vector y2(x.size());
    // With both end slopes given the interpolating spline is unique, and Cubic itself meets all
    // the conditions, so the spline is Cubic.
    SplineDerivs(x, y, y2, false, CubicSlope(x.front()), CubicSlope(x.back()));
    // Steps of 1/8 add up without rounding, so the loop reaches the last node 4.5 itself.
    for (double t = -1.0; t <= 4.5; t += 0.125) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(SplineAt(x, y, y2, t), Cubic(t), 1e-12);
    }
}

// SciPy 1.10.1 CubicSpline(x, y, bc_type) through y = sin x + x^2/10 at the
// uneven x below: bc_type "natural", "clamped" given as ((1, 0.4), (1, -0.8))
// (first derivatives 0.4 and -0.8 at the ends), and "not-a-knot"; second
// derivatives cs(x, 2) at the nodes and values cs(t) between them.
TEST(SplineDerivs, AgreeWithAnIndependentCubicSpline) {
    const Vector x = {0, 0.7, 1.5, 2.0, 3.2, 4.0};
    Vector y;
    for (double v : x) y.push_back(std::sin(v) + 0.1 * v * v);
    const Vector t = {0.2, 1.1, 1.9, 2.6, 3.7};
    struct Case { const char* name; Vector y2, values; };
    const Case cases[] = {
        {"natural",
         {0.0, -0.43656929400891664, -0.8282228291678819, -0.8506313430891448, 0.45522570596766676, 0.0},
         {0.20741725265381714, 1.0084480218479446, 1.308770297531769, 1.173048149039984,
          0.8734597530045639}},
        {"clamped",
         {3.1575113874044067, -1.255214359653411, -0.52112629697988, -1.1377012054355629,
          1.140633427537517, -2.9964338143296256},
         {0.1347450358489304, 1.0289099631862046, 1.3097583636224222, 1.137197741709875,
          0.9716289862827413}},
        {"not-a-knot",
         {-0.04650338144204523, -0.4204775178694087, -0.8478765309292506, -0.7741789357532425,
          0.24679959424984815, 0.9274519475852419},
         {0.20840109692060035, 1.0085904988728192, 1.3080100982578289, 1.1849257824343566,
          0.8429466652242134}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector y2(x.size());
        // A std::string makes the == below compare text; on const char* it would compare
        // addresses.
        const std::string name = c.name;
        if (name == "not-a-knot") {
            SplineDerivsNotAKnot(x, y, y2);
        } else {
            // The slopes 0.4 and -0.8 matter for the clamped case only; the natural case imposes
            // zero second derivatives instead.
            SplineDerivs(x, y, y2, name == "natural", 0.4, -0.8);
        }
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y2[i], c.y2[i], 1e-13) << i;
        // Values get a tighter bound than y2: an error e in the second derivatives moves the value
        // by at most h^2/8 * e, which is 0.18e on the widest interval, 1.2.
        for (std::size_t i = 0; i < t.size(); ++i) {
            EXPECT_NEAR(SplineAt(x, y, y2, t[i]), c.values[i], 1e-14) << t[i];
        }
    }
}

TEST(SplineDerivs, TooShortInputLeavesZeros) {
    Vector y2(3, 5.0);
    // n is 3 from y2 while x and y hold two points, so the input is outside the domain and the
    // fives must be replaced by zeros.
    SplineDerivs({0.0, 1.0}, {0.0, 1.0}, y2, true, 0.0, 0.0);  // y2 longer than x
    EXPECT_EQ(y2, Vector(3, 0.0));
}

TEST(SplineDerivsNotAKnot, ReproducesACubic) {
    // Four points are the fewest for which the not-a-knot rule applies; there both conditions
    // together make the whole spline one cubic.
    const Vector grids[] = {{0.0, 1.0, 2.5, 3.0}, {-1.0, 0.2, 0.9, 2.4, 3.0, 4.5, 5.0}};
    for (const Vector& x : grids) {
        SCOPED_TRACE(x.size());
        const Vector y = Apply(Cubic, x);
        Vector y2;
        SplineDerivsNotAKnot(x, y, y2);
        ASSERT_EQ(y2.size(), x.size());
        // Runs one unit past each end, so the extended end cubics are checked too.
        for (double t = x.front() - 1.0; t <= x.back() + 1.0; t += 0.25) {
            SCOPED_TRACE(t);
            EXPECT_NEAR(SplineAt(x, y, y2, t), Cubic(t), 1e-11);
        }
    }
}

TEST(SplineDerivsNotAKnot, ThreePointsGiveTheNaturalSpline) {
    Vector y2;
    // Same data as in the natural spline worked by hand, so the fallback must again give -3 in the
    // middle. y2 starts empty because this builder resizes it.
    SplineDerivsNotAKnot({0, 1, 2}, {0, 1, 0}, y2);
    ASSERT_EQ(y2.size(), 3u);
    EXPECT_NEAR(y2[1], -3.0, 1e-14);
}

TEST(SplineDerivsEndTerms, ThirdDerivativeAtTheEndsReproducesACubic) {
    const Vector grids[] = {{0.0, 1.5, 2.0}, {-1.0, 0.2, 0.9, 2.4, 3.0, 4.5}};
    for (const Vector& x : grids) {
        SCOPED_TRACE(x.size());
        const Vector y = Apply(Cubic, x);
        Vector y2;
        // On {0, 1.5, 2} the second derivatives are -1.4, 0.85 and 1.6, and both end rules hold:
        // 0.85 - 1.5*1.5 = -1.4 and 0.85 + 1.5*0.5 = 1.6.
        SplineDerivsEndTerms(x, y, y2, kCubicThird, kCubicThird);
        ASSERT_EQ(y2.size(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(y2[i], -1.4 + 1.5 * x[i], 1e-12);  // y'' of the cubic
        }
        for (double t = x.front(); t <= x.back(); t += 0.1) {
            SCOPED_TRACE(t);
            EXPECT_NEAR(SplineAt(x, y, y2, t), Cubic(t), 1e-12);
        }
    }
}

TEST(Splint, BadInput) {
    double y = 3.0;
    std::string message;
    EXPECT_FALSE(splint({1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}, 1.0, y, message));
    EXPECT_EQ(message, "Bad xa input to routine splint");
    EXPECT_EQ(y, 3.0);
    // The next call expects the same text, so without clearing, a failure that wrote no message
    // would still pass.
    message.clear();
    EXPECT_FALSE(splint({1.0}, {0.0}, {0.0}, 1.0, y, message));
    EXPECT_EQ(message, "Bad xa input to routine splint");
    message.clear();
    EXPECT_FALSE(splint({}, {}, {}, 1.0, y, message));
    EXPECT_EQ(message, "Bad xa input to routine splint");
}

TEST(Splint, AGuessedIntervalGivesTheBisectionsValue) {
    // Uneven nodes with a repeated pair (the zero-width interval is never
    // the answer inside); points below, at and between nodes, beyond the
    // end, in any order, and NaN. From every guess the value is the one of
    // the plain bisection, to the bit, and the interval is the bisection's:
    // the last k <= n - 2 with x_k <= x (0 below the grid).
    const Vector x = {0.0, 0.7, 1.5, 1.5, 2.0, 3.2, 4.0};
    // The repeated node 1.5 gets two different y values (indices 2 and 3), so choosing the wrong
    // one of the pair changes the result.
    Vector y(x.size()), y2(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = std::sin(x[i]) + 0.1 * i;
    // Arbitrary numbers, not the output of a builder: the test compares two ways of finding the
    // interval, and for that y2 need not belong to a true spline.
    y2 = {0.0, 0.3, -0.2, 0.4, 0.1, -0.5, 0.0};
    const Vector points = {-1.0, 0.0, 0.2, 0.7, 1.0, 1.5, 1.7, 2.0, 3.9, 4.0, 5.5, 2.5, 0.1,
                           std::nan("")};
    const int n = static_cast<int>(x.size());
    for (const double t : points) {
        SCOPED_TRACE(t);
        double plain = 0.0;
        std::string message;
        ASSERT_TRUE(splint(x, y, y2, t, plain, message)) << message;
        int expected = 0;
        // Stopping at n - 2 keeps k + 1 a valid node. For t = 1.5 the later of the equal nodes
        // wins, k = 3; for t = 5.5 the result stays at 5; for t = -1 nothing matches and 0
        // remains.
        for (int k = 0; k <= n - 2; ++k)
            if (x[k] <= t) expected = k;
        // Comparisons with NaN are false, so the loop leaves 0, whereas the bisection ends in the
        // last interval.
        if (std::isnan(t)) expected = n - 2;
        for (int guess = -2; guess <= n + 1; ++guess) {
            double hinted = 0.0;
            int klo = guess;
            ASSERT_TRUE(splint(x, y, y2, t, hinted, klo, message)) << message;
            EXPECT_EQ(klo, expected) << guess;
            if (std::isnan(t)) {
                // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
                EXPECT_TRUE(std::isnan(hinted));
            } else {
                EXPECT_EQ(hinted, plain) << guess;
            }
        }
    }
}

TEST(CubicSplineInterp, TargetsInAnyOrderGiveTheValuesOfSplint) {
    const Vector x = {0.0, 1.0, 2.5, 3.0, 4.5, 6.0}, y = {1.0, 2.0, 0.5, 0.0, 1.5, 1.0};
    Vector y2(x.size());
    SplineDerivs(x, y, y2, true, 0.0, 0.0);
    // After a rising run the targets jump back, repeat 5.0 and jump back again, so an interval
    // remembered from the previous target is often wrong and must be corrected.
    const Vector targets = {-0.5, 0.0, 0.3, 1.0, 1.1, 2.9, 6.0, 7.0, 2.0, 0.4, 5.0, 5.0, 3.0};
    Vector results;
    std::string message;
    ASSERT_TRUE(CubicSplineInterp(x, y, targets, results, message)) << message;
    ASSERT_EQ(results.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        double value = 0.0;
        ASSERT_TRUE(splint(x, y, y2, targets[i], value, message)) << message;
        // Exact equality holds only if the same interval and the same natural second derivatives
        // are used for each target.
        EXPECT_EQ(results[i], value) << targets[i];
    }
}

TEST(LinearInterp, ConstantBeyondBothEnds) {
    Vector results;
    std::string message;
    ASSERT_TRUE(LinearInterp({0, 1}, {10, 20}, {-1, 0.5, 1, 2}, results, message)) << message;
    EXPECT_EQ(results, (Vector{10, 15, 20, 20}));
}

TEST(LinearInterp, TargetsInAnyOrder) {
    // The search continues from the previous target, so the order must not
    // matter; each value is checked against the broken line by hand.
    const Vector grid = {0, 1, 3, 4, 10}, values = {0, 2, 4, 0, 6};
    // Two traced by hand: 9 lies 5/6 of the way from 4 to 10, giving 0 + 5/6*6 = 5; 3.5 is halfway
    // from 3 to 4, giving 2. The ends hold 6 at 11 and 0 at -4.
    const Vector targets = {9, 0.5, 3.5, 2, 11, -4, 1, 7};
    const Vector expected = {5, 1, 2, 3, 6, 0, 2, 3};
    Vector results;
    std::string message;
    ASSERT_TRUE(LinearInterp(grid, values, targets, results, message)) << message;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_NEAR(results[i], expected[i], 1e-14);
        double single = 0.0;
        ASSERT_TRUE(LinearInterpAt(grid, values, targets[i], single, message));
        EXPECT_EQ(single, results[i]);
    }
}

TEST(StepInterp, LeftValueOnEachIntervalAndTheLastPoint) {
    const Vector grid = {0, 1, 2}, values = {5, 6, 7};
    struct Row { double target, expected; };
    // The last two rows mark the edge case: 2, the last point, still belongs to the interval
    // before it and takes 6, and only a target beyond it takes 7.
    const Row rows[] = {{-1, 5}, {0, 5}, {0.5, 5}, {1, 6}, {1.5, 6}, {2, 6}, {3, 7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        Vector results;
        std::string message;
        ASSERT_TRUE(StepInterp(grid, values, {r.target}, results, message)) << message;
        EXPECT_EQ(results[0], r.expected);
    }
}

TEST(VectorInterp, EmptyGridAndMismatchedValuesFail) {
    Vector results = {1.0};
    std::string message;
    EXPECT_FALSE(StepInterp({}, {}, {1.0}, results, message));
    EXPECT_EQ(message, "Empty range");
    EXPECT_FALSE(LinearInterp({}, {}, {1.0}, results, message));
    EXPECT_EQ(message, "Empty range");
    // With no points the quadratic rule hands over to the linear one and that to the step rule,
    // which is why they share one message.
    EXPECT_FALSE(QuadraticInterp({}, {}, {1.0}, results, message));
    EXPECT_EQ(message, "Empty range");
    EXPECT_FALSE(CubicSplineInterp({}, {}, {1.0}, results, message));
    EXPECT_EQ(message, "Empty range");
    EXPECT_FALSE(LinearInterp({0, 1, 2}, {1, 2}, {1.0}, results, message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    // The vector set at the top must survive all five failures, neither resized nor overwritten.
    EXPECT_EQ(results, Vector{1.0});
}

TEST(VectorInterp, ShortGridsFallBack) {
    Vector results;
    std::string message;
    ASSERT_TRUE(CubicSplineInterp({2}, {7}, {0, 2, 5}, results, message));
    EXPECT_EQ(results, (Vector{7, 7, 7}));
    // At 3 the linear rule holds the end value 5; extending the line would give 7.
    ASSERT_TRUE(QuadraticInterp({0, 2}, {1, 5}, {1, 3}, results, message));
    EXPECT_EQ(results, (Vector{3, 5}));  // the linear rule
}

TEST(QuadraticInterp, ParabolaFromTheSecondPointOnAndAChordBefore) {
    // On x^2 every fitted curvature r_j (j >= 1) is exactly 2, so the pieces
    // from x1 on are x^2 itself (also beyond the last point); r_0 = 0 makes
    // the first piece the chord from (0,0) to (1,1).
    const Vector grids[] = {{0.0, 1.0, 2.5}, {0.0, 1.0, 2.5, 3.0, 4.5, 6.0}};
    for (const Vector& grid : grids) {
        SCOPED_TRACE(grid.size());
        Vector values;
        for (double x : grid) values.push_back(x * x);
        // On the three-point grid the targets from 2.9 on lie beyond the last node 2.5, so they
        // test the extended last parabola.
        const Vector targets = {-0.5, 0.25, 0.75, 1.0, 1.7, 2.9, 4.0, 6.0, 7.0};
        Vector results;
        std::string message;
        ASSERT_TRUE(QuadraticInterp(grid, values, targets, results, message)) << message;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const double t = targets[i];
            SCOPED_TRACE(t);
            // At -0.5 the expected value is -0.5: the first straight piece is extended below the
            // grid, not held constant as in LinearInterp.
            const double expected = t < 1.0 ? t : t * t;
            EXPECT_NEAR(results[i], expected, 1e-12);
        }
    }
}

// A 2 x 3 matrix: rows for y = 0, 10; columns for x = 1, 2, 4; the entries
// follow f(x, y) = 1 + 2x + 0.5y + 0.1xy, which the bilinear rule reproduces.
const Vector kX = {1, 2, 4};
const Vector kY = {0, 10};
double Surface(double x, double y) { return 1 + 2 * x + 0.5 * y + 0.1 * x * y; }
std::vector<Vector> SurfaceMatrix() {
    std::vector<Vector> m;
    // y must be the outer loop, since the matrix is indexed by row (y) first and column (x)
    // second.
    for (double y : kY) {
        Vector row;
        for (double x : kX) row.push_back(Surface(x, y));
        m.push_back(row);
    }
    return m;
}

TEST(Interp2D, EveryMethodReturnsTheEntryAtEveryNode) {
    const std::vector<Vector> m = SurfaceMatrix();
    // The last row and column need their own rule in methods 1 and 2. LocateIndex gives 0 for y =
    // 10, and taking row 0 would yield 3 at (1, 10) instead of 9.
    for (int method : {1, 2, 3, 5}) {
        for (std::size_t k = 0; k < kY.size(); ++k) {
            for (std::size_t j = 0; j < kX.size(); ++j) {
                SCOPED_TRACE(testing::Message() << "method " << method << " at (" << kX[j]
                                                << ", " << kY[k] << ")");
                double v = 0.0;
                std::string message;
                ASSERT_TRUE(Interp2D(kX, kY, m, kX[j], kY[k], method, v, message)) << message;
                EXPECT_NEAR(v, m[k][j], 1e-12);
            }
        }
    }
}

TEST(Interp2D, BilinearReproducesTheSurfaceInsideAndBeyond) {
    const std::vector<Vector> m = SurfaceMatrix();
    // Two points inside, one below and one above both grids, and one on the column x = 2 shared by
    // two cells. Outside, the nearest cell is extended: (6, 14) must give 1 + 12 + 7 + 8.4 = 28.4.
    const double points[][2] = {{1.5, 2.0}, {3.0, 7.5}, {0.0, -5.0}, {6.0, 14.0}, {2.0, 5.0}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
        double v = 0.0;
        std::string message;
        ASSERT_TRUE(Interp2D(kX, kY, m, p[0], p[1], 5, v, message)) << message;
        EXPECT_NEAR(v, Surface(p[0], p[1]), 1e-12);
    }
}

TEST(Interp2D, RowAndColumnRulesByHand) {
    const std::vector<Vector> m = SurfaceMatrix();  // rows (3, 5, 9) and (9, 12, 18)
    std::string message;
    double v = 0.0;
    // Method 1 at y = 5 takes row 0 and interpolates x = 3 between 5 and 9.
    ASSERT_TRUE(Interp2D(kX, kY, m, 3.0, 5.0, 1, v, message));
    EXPECT_NEAR(v, 7.0, 1e-12);
    // Method 2 at x = 3 takes column 1 (5, 12) and interpolates y = 5: 8.5.
    ASSERT_TRUE(Interp2D(kX, kY, m, 3.0, 5.0, 2, v, message));
    EXPECT_NEAR(v, 8.5, 1e-12);
    // The mean of 7 and 8.5. The surface itself is 11 at (3, 5), so a bilinear result could not
    // pass for any of these three.
    ASSERT_TRUE(Interp2D(kX, kY, m, 3.0, 5.0, 3, v, message));
    EXPECT_NEAR(v, 7.75, 1e-12);
    // Beyond the grid: the last row, held constant beyond the last x.
    ASSERT_TRUE(Interp2D(kX, kY, m, 9.0, 20.0, 1, v, message));
    EXPECT_NEAR(v, 18.0, 1e-12);
}

TEST(Interp2D, SingleColumnFallsBackToTheAverage) {
    const Vector x = {2.0}, y = {0.0, 10.0};
    const std::vector<Vector> m = {{4.0}, {8.0}};
    double bilinear = 0.0, average = 0.0;
    std::string message;
    ASSERT_TRUE(Interp2D(x, y, m, 5.0, 2.5, 5, bilinear, message)) << message;
    ASSERT_TRUE(Interp2D(x, y, m, 5.0, 2.5, 3, average, message)) << message;
    EXPECT_EQ(bilinear, average);
    EXPECT_NEAR(average, (4.0 + 5.0) / 2.0, 1e-12);  // row 0: 4; column: 4 + 0.25*4
}

TEST(Interp2D, BadMethodAndBadShapesFail) {
    const std::vector<Vector> m = SurfaceMatrix();
    double v = -1.0;
    std::string message;
    // 4 is the gap between the valid codes 1, 2, 3 and 5, so a plain range check would let it
    // through.
    EXPECT_FALSE(Interp2D(kX, kY, m, 1.0, 1.0, 4, v, message));
    EXPECT_EQ(message, "Unsupported InterpMethod");
    EXPECT_FALSE(Interp2D(kX, kY, m, 1.0, 1.0, 0, v, message));
    EXPECT_EQ(message, "Unsupported InterpMethod");
    for (int method : {1, 2, 3, 5}) {
        SCOPED_TRACE(method);
        message.clear();
        // One y label for two rows, then two x labels for three columns, then no data at all; each
        // method has to reject all three.
        EXPECT_FALSE(Interp2D(kX, {0.0}, m, 1.0, 1.0, method, v, message));
        EXPECT_EQ(message.rfind("Err: ", 0), 0u);
        message.clear();
        EXPECT_FALSE(Interp2D({1.0, 2.0}, kY, m, 1.0, 1.0, method, v, message));
        EXPECT_EQ(message.rfind("Err: ", 0), 0u);
        message.clear();
        EXPECT_FALSE(Interp2D({}, {}, {}, 1.0, 1.0, method, v, message));
        EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    }
    EXPECT_EQ(v, -1.0);
}

PropertyVector Numbers(const Vector& v) {
    PropertyVector out;
    for (double d : v) out.emplace_back(d);
    return out;
}

TEST(InterpMatrixValue, ShapesAndLabels) {
    // Two vectors (rows) of three values: 2 rows x 3 columns.
    const PropertyMatrix matrix = {Numbers({3, 5, 9}), Numbers({9, 12, 18})};
    double v = 0.0;
    std::string message;
    ASSERT_TRUE(InterpMatrixValue(Numbers(kX), Numbers(kY), matrix, 2.0, 10.0, 5, v, message))
        << message;
    EXPECT_NEAR(v, 12.0, 1e-12);
    // Swapped labels break both sizes, 2 against 3 columns and 3 against 2 rows. The expected text
    // shows that the column count is reported first.
    EXPECT_FALSE(InterpMatrixValue(Numbers(kY), Numbers(kX), matrix, 2.0, 10.0, 5, v, message));
    EXPECT_EQ(message, "InterpMatrixValue: Size(XRange) != Cols(Matrix)");
    // The braces make a vector with the one element 0, not an empty one, so here only the row
    // count is wrong.
    EXPECT_FALSE(InterpMatrixValue(Numbers(kX), Numbers({0}), matrix, 2.0, 10.0, 5, v, message));
    EXPECT_EQ(message, "InterpMatrixValue: Size(YRange) != Rows(Matrix)");
    // Both label counts fit the first row and the number of rows, so what remains wrong is the
    // shorter second row.
    EXPECT_FALSE(InterpMatrixValue(Numbers(kX), Numbers(kY), {Numbers({1, 2, 3}), Numbers({1})},
                                   2.0, 10.0, 5, v, message));
    EXPECT_EQ(message, "InterpMatrixValue: matrix badly formed");
    EXPECT_FALSE(InterpMatrixValue({}, {}, {}, 2.0, 10.0, 5, v, message));
    EXPECT_EQ(message, "InterpMatrixValue: Empty matrix");
    // One label matches the one row and no labels match its zero columns, so the sizes agree and
    // the matrix must still be refused as empty.
    EXPECT_FALSE(InterpMatrixValue({}, Numbers({1}), {PropertyVector{}}, 2.0, 10.0, 5, v, message));
    EXPECT_EQ(message, "InterpMatrixValue: Empty matrix");
    // The shapes are valid here, so the failure is about the method code and carries the same text
    // as Interp2D.
    EXPECT_FALSE(InterpMatrixValue(Numbers(kX), Numbers(kY), matrix, 2.0, 10.0, 4, v, message));
    EXPECT_EQ(message, "Unsupported InterpMethod");
}

}  // namespace
