#include "numeric/root_finding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

double Square(double x) { return x * x; }

TEST(BisectionSolver, SquareRootOfTwo) {
    BisectionSolver solver;
    EXPECT_EQ(solver.m_Tolerance, 1e-7);
    double root = 0.0;
    std::string error;
    ASSERT_TRUE(solver.Solve(Square, 2.0, 0.0, 2.0, root, error)) << error;
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-7);
    // The same with the bracket given the other way round.
    ASSERT_TRUE(solver.Solve(Square, 2.0, 2.0, 0.0, root, error)) << error;
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-7);
    EXPECT_NEAR(solver.Residual(root), 0.0, 3e-7);
}

// A midpoint that meets the target exactly ends the search there: x = 1 on
// [0, 2] is the first midpoint.
TEST(BisectionSolver, ExactMidpoint) {
    double root = 0.0;
    std::string error;
    ASSERT_TRUE(rtbis([](double x) { return x; }, 1.0, 0.0, 2.0, 1e-12, root, error)) << error;
    EXPECT_EQ(root, 1.0);
}

TEST(BisectionSolver, Failures) {
    struct Case { const char* name; double x1, x2, target; const char* message; };
    const Case cases[] = {
        {"same sign", 2.0, 3.0, 2.0, "Root must be bracketed for bisection in rtbis"},
        {"root at an end", 0.0, 2.0, 4.0, "Root must be bracketed for bisection in rtbis"},
        {"NaN end", std::nan(""), 2.0, 2.0, "Root must be bracketed for bisection in rtbis"},
        // 2^-40 * 1e6 = 9.1e-7 is still above the tolerance 1e-7.
        {"too wide", 0.0, 1e6, 2.0, "Too many bisections in rtbis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BisectionSolver solver;
        double root = -99.0;
        std::string error;
        EXPECT_FALSE(solver.Solve(Square, c.target, c.x1, c.x2, root, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(root, -99.0);  // not written
    }
}

// Residuals of 1e-200 and -1e-200 have opposite signs although their product
// underflows to zero.
TEST(BisectionSolver, TinyResidualsStillBracket) {
    double root = 0.0;
    std::string error;
    ASSERT_TRUE(rtbis([](double x) { return 1e-200 * x; }, 0.0, -1.0, 1.0, 1e-7, root, error))
        << error;
    EXPECT_NEAR(root, 0.0, 1e-7);
}

TEST(BisectionSolver, MissingFunction) {
    double root = 0.0;
    std::string error;
    EXPECT_FALSE(rtbis(nullptr, 0.0, 0.0, 1.0, 1e-7, root, error));
    EXPECT_EQ(error, "Err: rtbis: no function given");
    BisectionSolver solver;
    EXPECT_TRUE(std::isnan(solver.Residual(1.0)));
}

}  // namespace
