/*
 * Tests the Beers routines by what they must preserve and by weights worked out by hand, not by
 * stored output. GroupTotals samples a function for the subdivision routines and PointValues for
 * the point routines, so a result can be compared with the function itself year by year. Small
 * tables pair routines with names, and SCOPED_TRACE puts the name or the data size into a failure
 * message. The ordinary forms are held to exact reproduction, the modified ones to the smoothed
 * sums they should give.
 */
#include "numeric/beers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Vector = std::vector<double>;
using Routine = std::function<bool(const Vector&, Vector&, std::string&)>;

// The std::function member gives the routines one type, so a test can loop over ordinary and
// modified forms alike; name serves the failure trace.
struct Named { const char* name; Routine routine; };
// The order matters: the minimum-size test uses one index for this table and for its list of
// messages.
const Named kSubdivisions[] = {{"Beers", BeersInterpolate}, {"ModBeers", ModBeersInterpolate}};
const Named kPointRoutines[] = {{"Beers", BeersInterpolatePoints},
                                {"ModBeers", ModBeersInterpolatePoints}};

// Group totals of f over years 5g .. 5g+4.
Vector GroupTotals(const std::function<double(double)>& f, int groups) {
    // Adds five samples at whole years rather than integrating, so a subdivision can be compared
    // with f(i) directly: group 1 is f(5) + f(6) + f(7) + f(8) + f(9).
    Vector totals;
    for (int g = 0; g < groups; ++g) {
        double sum = 0.0;
        for (int r = 0; r < 5; ++r) sum += f(5.0 * g + r);
        totals.push_back(sum);
    }
    return totals;
}

// Samples f at years 0, 5, ..., 5(points - 1); six points end at year 25.
Vector PointValues(const std::function<double(double)>& f, int points) {
    Vector values;
    for (int j = 0; j < points; ++j) values.push_back(f(5.0 * j));
    return values;
}

TEST(Beers, MinimumSizesAndOutputLengths) {
    const std::string messages[] = {"Beers: Must have at least five groups",
                                    "ModBeers: Must have at least five groups"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kSubdivisions[k].name);
        // The 7.0 is a marker: finding it unchanged after the refused call shows that a failure
        // leaves the caller's output alone.
        Vector values = {7.0};
        std::string message;
        EXPECT_FALSE(kSubdivisions[k].routine(Vector(4, 1.0), values, message));
        EXPECT_EQ(message, messages[k]);
        EXPECT_EQ(values, Vector{7.0});
        EXPECT_FALSE(kSubdivisions[k].routine(Vector{}, values, message));
        ASSERT_TRUE(kSubdivisions[k].routine(Vector(5, 1.0), values, message));
        EXPECT_EQ(values.size(), 25u);
        ASSERT_TRUE(kSubdivisions[k].routine(Vector(8, 1.0), values, message));
        EXPECT_EQ(values.size(), 40u);
    }
    for (const Named& r : kPointRoutines) {
        SCOPED_TRACE(r.name);
        Vector values;
        std::string message;
        EXPECT_FALSE(r.routine(Vector(5, 1.0), values, message));
        EXPECT_EQ(message, "Beers: Must have at least six points");  // both routines
        ASSERT_TRUE(r.routine(Vector(6, 1.0), values, message));
        // Points bound the years instead of filling them, so six give 5 * 6 - 4 = 26 values and
        // nine give 41.
        EXPECT_EQ(values.size(), 26u);
        ASSERT_TRUE(r.routine(Vector(9, 1.0), values, message));
        EXPECT_EQ(values.size(), 41u);
    }
}

TEST(Beers, ConstantDataStayConstant) {
    // Every subdivision row sums to 0.2 and every point row to 1.
    for (int n : {5, 6, 7, 11}) {
        SCOPED_TRACE(n);
        for (const Named& r : kSubdivisions) {
            SCOPED_TRACE(r.name);
            Vector values;
            std::string message;
            ASSERT_TRUE(r.routine(Vector(n, 50.0), values, message));
            // A total of 50 spread evenly over five years is 50 * 0.2 = 10 a year.
            for (double v : values) EXPECT_NEAR(v, 10.0, 1e-12);
        }
        for (const Named& r : kPointRoutines) {
            SCOPED_TRACE(r.name);
            Vector values;
            std::string message;
            // The point routines need one entry more than the subdivisions, so n + 1 keeps the
            // smallest case, n = 5, acceptable.
            ASSERT_TRUE(r.routine(Vector(n + 1, 3.0), values, message));
            for (double v : values) EXPECT_NEAR(v, 3.0, 1e-12);
        }
    }
}

TEST(BeersInterpolate, KeepsEveryGroupTotal) {
    const Vector groups = {1200, 950, 1010, 870, 400, 655, 300, 90, 12};
    for (std::size_t n = 5; n <= groups.size(); ++n) {
        SCOPED_TRACE(n);
        // Growing prefixes put the same total in different positions: 400 is the last group at n =
        // 5 and an inner one at n = 9.
        const Vector g(groups.begin(), groups.begin() + n);
        Vector values;
        std::string message;
        ASSERT_TRUE(BeersInterpolate(g, values, message)) << message;
        for (std::size_t k = 0; k < n; ++k) {
            double sum = 0.0;
            for (int r = 0; r < 5; ++r) sum += values[5 * k + r];
            // Rounding grows with the data, so the tolerance is scaled by the largest total.
            EXPECT_NEAR(sum, g[k], 1e-12 * 1200);
        }
    }
}

TEST(BeersInterpolate, GroupsOfACubicGiveBackTheCubic) {
    // The multipliers with four decimals are exact for cubics; a quartic is
    // not reproduced, which shows the test can fail.
    auto cubic = [](double x) { return 0.5 + 0.3 * x - 0.02 * x * x + 0.0007 * x * x * x; };
    for (int n : {5, 6, 9}) {
        SCOPED_TRACE(n);
        Vector values;
        std::string message;
        ASSERT_TRUE(BeersInterpolate(GroupTotals(cubic, n), values, message));
        for (int i = 0; i < 5 * n; ++i) EXPECT_NEAR(values[i], cubic(i), 1e-12);
    }
    // Dividing by 10 keeps the values moderate: the largest, at year 29, is 2.9^4, about 70.7.
    auto quartic = [](double x) { return std::pow(x / 10.0, 4); };
    Vector values;
    std::string message;
    ASSERT_TRUE(BeersInterpolate(GroupTotals(quartic, 6), values, message));
    double worst = 0.0;
    for (int i = 0; i < 30; ++i) worst = std::max(worst, std::abs(values[i] - quartic(i)));
    EXPECT_GT(worst, 0.1);
}

TEST(ModBeersInterpolate, KeepsTheTotalsOfTheEndGroupsOnly) {
    // Of the modified panels only the first and last keep their own group's
    // total; inside, the middle row smooths (-0.043, 0.172, 0.742, 0.172,
    // -0.043 of the neighbouring totals for the middle group's sum).
    const Vector groups = {1200, 950, 1010, 870, 400, 655, 300};
    // Seven groups leave group 3 in the centre with two neighbours on either side, as the five
    // weights need.
    Vector values;
    std::string message;
    ASSERT_TRUE(ModBeersInterpolate(groups, values, message)) << message;
    auto groupSum = [&](int g) {
        double s = 0.0;
        for (int r = 0; r < 5; ++r) s += values[5 * g + r];
        return s;
    };
    EXPECT_NEAR(groupSum(0), 1200.0, 1e-9);
    EXPECT_NEAR(groupSum(6), 300.0, 1e-9);
    // Group 3: -0.043*950 + 0.172*1010 + 0.742*870 + 0.172*400 - 0.043*655 = 819.045.
    EXPECT_NEAR(groupSum(3), 819.045, 1e-9);
}

TEST(BeersInterpolatePoints, ReproducesThePointsAndQuartics) {
    for (int m : {6, 7, 10}) {
        SCOPED_TRACE(m);
        for (int degree = 0; degree <= 4; ++degree) {
            SCOPED_TRACE(degree);
            auto f = [degree](double x) { return std::pow(x / 10.0, degree) - 0.3 * x; };
            Vector values;
            std::string message;
            ASSERT_TRUE(BeersInterpolatePoints(PointValues(f, m), values, message));
            for (int i = 0; i < 5 * m - 4; ++i) {
                // Relative for large values and absolute near zero: at year 45 with degree 4, f is
                // about 396.6 and the tolerance about 4e-10.
                EXPECT_NEAR(values[i], f(i), 1e-12 * (1.0 + std::abs(f(i))));
            }
        }
    }
}

TEST(ModBeersInterpolatePoints, SmoothsTheInteriorPointsAndKeepsTheEnds) {
    const Vector points = {10, 14, 9, 12, 20, 18, 25};
    Vector values;
    std::string message;
    ASSERT_TRUE(ModBeersInterpolatePoints(points, values, message)) << message;
    // 5 * 7 - 4 = 31; asserted first because the checks below index up to 30.
    ASSERT_EQ(values.size(), 31u);
    // The first two and last two points are kept (weight 1 in row 0).
    EXPECT_NEAR(values[0], 10.0, 1e-12);
    EXPECT_NEAR(values[5], 14.0, 1e-12);
    EXPECT_NEAR(values[25], 18.0, 1e-12);
    EXPECT_NEAR(values[30], 25.0, 1e-12);
    // Point 2 (middle panel) and point 4 (next-to-last panel, shifted right):
    // -0.043*10 + 0.172*14 + 0.742*9 + 0.172*12 - 0.043*20 = 9.860
    // -0.043*9 + 0.172*12 + 0.742*20 + 0.172*18 - 0.043*25 = 18.538
    EXPECT_NEAR(values[10], 9.86, 1e-12);
    EXPECT_NEAR(values[20], 18.538, 1e-12);
    // Point 3 (middle panel): -0.043*14 + 0.172*9 + 0.742*12 + 0.172*20 - 0.043*18 = 12.516
    EXPECT_NEAR(values[15], 12.516, 1e-12);
}

}  // namespace
