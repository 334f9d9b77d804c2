#include "numeric/line_search.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// A line function that counts its calls.
LineFunction Counted(double (*f)(double), int& calls) {
    return [f, &calls](double x, double& value, std::string&) {
        ++calls;
        value = f(x);
        return true;
    };
}

double Parabola(double x) { return (x - 0.3) * (x - 0.3); }
double NaNEverywhere(double) { return std::numeric_limits<double>::quiet_NaN(); }

TEST(GoldenSearch, FindsTheMinimumAndShrinksDownOnNaN) {
    int calls = 0;
    LineMinimum m;
    std::string error;
    ASSERT_TRUE(GoldenSearch(Counted(Parabola, calls), 0.01, 0.2, 1.0, 1e-4, 2000, m, error));
    EXPECT_NEAR(m.x, 0.3, 1e-4);
    EXPECT_NEAR(m.value, 0.0, 1e-8);
    EXPECT_LT(calls, 60);
    // A function that is NaN everywhere ends at the lower end of the bracket.
    ASSERT_TRUE(GoldenSearch(NeverFails(NaNEverywhere), 0.01, 0.2, 1.0, 1e-3, 2000, m, error));
    EXPECT_NEAR(m.x, 0.01, 1e-4);
}

// A tolerance of 0 never ends the search by itself: the step cap does, with
// two evaluations before the first step and one per step.
TEST(GoldenSearch, StepCapEndsTheSearchWithTheBestInnerPoint) {
    for (int cap : {0, 1, 7, 200}) {
        SCOPED_TRACE(cap);
        int calls = 0;
        LineMinimum m;
        std::string error;
        ASSERT_TRUE(GoldenSearch(Counted(Parabola, calls), 0.0, 0.5, 1.0, 0.0, cap, m, error));
        EXPECT_EQ(calls, cap + 2);
        EXPECT_EQ(m.value, Parabola(m.x));
    }
}

// SearchInterval starts from a, (a + b) / 2 and b: on a function whose
// minimum is the midpoint itself the first inner point is already exact.
TEST(SearchInterval, StartsFromTheMidpoint) {
    LineMinimum m;
    std::string error;
    ASSERT_TRUE(SearchInterval(NeverFails([](double x) { return std::abs(x - 2.5); }), 1.0, 4.0,
                               1e-3, 200, m, error));
    EXPECT_EQ(m.x, 2.5);
    EXPECT_EQ(m.value, 0.0);
}

// A failing function ends every search with its message, unchanged.
TEST(LineSearch, FailingFunctionPassesItsMessageOn) {
    const LineFunction failsAboveOne = [](double x, double& value, std::string& error) {
        if (x > 1.0) {
            error = "Err: undefined at " + std::to_string(x);
            return false;
        }
        value = -x;
        return true;
    };
    std::string error;
    LineBracket bracket;
    BracketEnd end = BracketEnd::kClosed;
    EXPECT_FALSE(BracketMinimum(failsAboveOne, 0.0, 1.0, 50, bracket, end, error));
    EXPECT_EQ(error.rfind("Err: undefined at ", 0), 0u);
    LineMinimum m;
    error.clear();
    EXPECT_FALSE(GoldenSearch(failsAboveOne, 0.0, 1.5, 3.0, 1e-3, 200, m, error));
    EXPECT_EQ(error.rfind("Err: undefined at ", 0), 0u);
    error.clear();
    EXPECT_FALSE(BrentMinimum(failsAboveOne, 0.0, 1.5, 3.0, 1e-8, m, error));
    EXPECT_EQ(error.rfind("Err: undefined at ", 0), 0u);
}

// Closed brackets from either side of the minimum, and from a start that
// must be swapped to go downhill: b between a and c, fb at most fa and fc.
TEST(BracketMinimum, ClosesAroundTheMinimum) {
    struct Case {
        double a, b, minimum;
    };
    const Case cases[] = {{0.0, 1.0, 10.0}, {0.0, 1.0, -5.0}, {1.0, 0.0, 0.4}, {-3.0, -2.0, 1e4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        const double at = c.minimum;
        const LineFunction f = NeverFails([at](double x) { return (x - at) * (x - at); });
        LineBracket br;
        BracketEnd end = BracketEnd::kNotFinite;
        std::string error;
        ASSERT_TRUE(BracketMinimum(f, c.a, c.b, 50, br, end, error)) << error;
        EXPECT_EQ(end, BracketEnd::kClosed);
        EXPECT_GT((br.b - br.a) * (br.c - br.b), 0.0);
        EXPECT_LE(br.fb, br.fa);
        EXPECT_LE(br.fb, br.fc);
        EXPECT_LE(std::min(br.a, br.c), at);
        EXPECT_GE(std::max(br.a, br.c), at);
    }
}

// A function that falls for ever: a straight line makes every parabola
// degenerate, so each pass steps to 100 times the last interval. From (0, 1)
// the extension passes reach 1e100 and more without overflow, so the cap
// ends them; exp(-x) does the same but overflows the abscissa sooner than
// its 1000-pass cap.
TEST(BracketMinimum, FunctionFallingForEverStopsAtTheCapOrWhereCIsNotFinite) {
    int calls = 0;
    LineBracket br;
    BracketEnd end = BracketEnd::kClosed;
    std::string error;
    ASSERT_TRUE(BracketMinimum(Counted([](double x) { return -x; }, calls), 0.0, 1.0, 50, br,
                               end, error));
    EXPECT_EQ(end, BracketEnd::kExtensionCap);
    EXPECT_TRUE(std::isfinite(br.c));
    EXPECT_GT(br.c, 1e90);
    EXPECT_LE(calls, 3 + 2 * 50);

    ASSERT_TRUE(BracketMinimum(NeverFails([](double x) { return -x; }), 0.0, 1.0, 1000, br, end,
                               error));
    EXPECT_EQ(end, BracketEnd::kNotFinite);
    EXPECT_FALSE(std::isfinite(br.c));
}

// A NaN at c ends the bracketing as closed (fc < fb is false): the caller
// decides what a bracket with a NaN end is worth.
TEST(BracketMinimum, NaNAtTheFarEndCloses) {
    LineBracket br;
    BracketEnd end = BracketEnd::kNotFinite;
    std::string error;
    const LineFunction f = NeverFails([](double x) { return x > 1.5 ? NaNEverywhere(x) : -x; });
    ASSERT_TRUE(BracketMinimum(f, 0.0, 1.0, 50, br, end, error));
    EXPECT_EQ(end, BracketEnd::kClosed);
    EXPECT_TRUE(std::isnan(br.fc));
    EXPECT_EQ(br.b, 1.0);
}

// Brent on a bracket from BracketMinimum: cosh(x - 2) has its minimum 1 at 2.
TEST(BrentMinimum, FindsTheMinimumInABracket) {
    const LineFunction f = NeverFails([](double x) { return std::cosh(x - 2.0); });
    LineBracket br;
    BracketEnd end = BracketEnd::kNotFinite;
    std::string error;
    ASSERT_TRUE(BracketMinimum(f, 0.0, 1.0, 50, br, end, error));
    LineMinimum m;
    ASSERT_TRUE(BrentMinimum(f, br.a, br.b, br.c, 1e-10, m, error)) << error;
    EXPECT_NEAR(m.x, 2.0, 1e-7);
    EXPECT_NEAR(m.value, 1.0, 1e-14);
}

}  // namespace
