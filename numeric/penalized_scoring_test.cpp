#include "numeric/penalized_scoring.h"

#include <limits>

#include <gtest/gtest.h>

#include "numeric/difference_penalty.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Two rows (1, 2) and (0, 3) with weights 2, 1 and residuals 1, -1, by hand:
// M = 2 (1, 2)'(1, 2) + (0, 3)'(0, 3) = {{2, 4}, {4, 17}}, z = (1, 2 - 3).
TEST(PenalizedScoring, SystemSumsTheRows) {
    Matrix m;
    std::vector<double> z;
    ScoringSystem(2, {{1, 2}, {0, 3}}, {2, 1}, {1, -1}, m, z);
    EXPECT_EQ(m, (Matrix{{2, 4}, {4, 17}}));
    EXPECT_EQ(z, (std::vector<double>{1, -1}));
}

// Unit rows with weights w = (1, 3) give M = diag(w); with the first-order
// penalty P = {{1, -1}, {-1, 1}} and lambda = 2 the system is
// A = {{3, -2}, {-2, 5}}, det 11, A^-1 = {{5, 2}, {2, 3}} / 11. From
// alpha = (0.5, 1) and z = (1, -3) the right side is z + M alpha = (1.5, 0),
// so the step goes to (7.5, 3) / 11, and the effective dimension
// w1 H11 + w2 H22 = (5 + 9) / 11. Without the penalty it is 2, the number of
// coefficients.
TEST(PenalizedScoring, StepAndDimensionOfADiagonalSystem) {
    const Matrix rows = {{1, 0}, {0, 1}};
    const std::vector<double> weights = {1, 3}, residuals = {1, -3}, alpha = {0.5, 1};
    Matrix m, inverse;
    std::vector<double> z, next;
    std::string err;
    ScoringSystem(2, rows, weights, residuals, m, z);
    ASSERT_TRUE(PenalizedScoringStep(m, z, alpha, 2.0, DifferencePenalty(2, 1), 1e-10, next, inverse, err)) << err;
    ASSERT_EQ(next.size(), 2u);
    EXPECT_NEAR(next[0], 7.5 / 11.0, 1e-15);
    EXPECT_NEAR(next[1], 3.0 / 11.0, 1e-15);
    EXPECT_NEAR(EffectiveDimension(rows, weights, inverse), 14.0 / 11.0, 1e-15);

    ASSERT_TRUE(PenalizedScoringStep(m, z, alpha, 0.0, DifferencePenalty(2, 1), 1e-10, next, inverse, err)) << err;
    EXPECT_NEAR(next[0], 1.5, 1e-15);  // the Newton step: alpha + M^-1 z
    EXPECT_NEAR(next[1], 0.0, 1e-15);
    EXPECT_NEAR(EffectiveDimension(rows, weights, inverse), 2.0, 1e-15);
}

// A system that is not finite fails with the solver's message.
TEST(PenalizedScoring, StepFailsWithTheSolversMessage) {
    Matrix inverse;
    std::vector<double> next;
    std::string err;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(PenalizedScoringStep({{nan, 0}, {0, 1}}, {0, 0}, {0, 0}, 1.0, DifferencePenalty(2, 1), 1e-10, next,
                                      inverse, err));
    EXPECT_EQ(err, "Err: SolveSymmetric: the matrix holds a value that is not a finite number");
}

}  // namespace
