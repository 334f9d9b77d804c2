#include "numeric/penalized_scoring.h"

#include <algorithm>
#include <cmath>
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

// The Cholesky step gives SolveSymmetric's solution and pseudo-inverse of
// A = M + lambda P: to rounding where A is positive definite and well
// conditioned (a diagonal M plus a second-order penalty, with and without a
// start alpha), and exactly, by SolveSymmetric itself, where it is singular
// (the penalty alone, whose factors may come out with pivots of rounding
// size), indefinite, or positive definite with eigenvalues 1e12 apart, the
// smaller dropped.
TEST(PenalizedScoring, CholeskyStepAgreesWithTheEigenStep) {
    Matrix diagonal(6, std::vector<double>(6, 0.0));
    for (int i = 0; i < 6; ++i) diagonal[i][i] = 1.0 + i;
    const Matrix zero(6, std::vector<double>(6, 0.0));
    Matrix indefinite = diagonal;
    indefinite[2][2] = -1.0;
    Matrix spread = diagonal;
    spread[3][3] = 1e-12;
    const std::vector<double> start = {0.5, -1, 2, 0, 1, -0.25}, none(6, 0.0);
    struct Case { const char* name; Matrix m; double lambda; std::vector<double> alpha; bool exact; };
    const Case cases[] = {
        {"positive definite", diagonal, 3.0, none, false},
        {"positive definite from a start", diagonal, 0.5, start, false},
        {"singular", zero, 1.0, none, true},
        {"indefinite", indefinite, 0.0, none, true},
        {"eigenvalues 1e12 apart", spread, 0.0, none, true},
    };
    const Matrix penalty = DifferencePenalty(6, 2);
    const std::vector<double> z = {1, -2, 0.5, 3, -1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix a = c.m, inverse, expectedInverse;
        std::vector<double> rhs = z, next, expected;
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                rhs[i] += c.m[i][j] * c.alpha[j];
                a[i][j] += c.lambda * penalty[i][j];
            }
        }
        std::string err;
        ASSERT_TRUE(PenalizedScoringStep(c.m, z, c.alpha, c.lambda, penalty, 1e-10, next, inverse, err,
                                         ScoringSolve::kCholeskyFirst))
            << err;
        ASSERT_TRUE(SolveSymmetric(a, rhs, 1e-10, expected, expectedInverse, err)) << err;
        if (c.exact) {
            EXPECT_EQ(next, expected);
            EXPECT_EQ(inverse, expectedInverse);
            continue;
        }
        ASSERT_EQ(next.size(), expected.size());
        for (std::size_t i = 0; i < next.size(); ++i) {
            EXPECT_NEAR(next[i], expected[i], 1e-12 * (1 + std::abs(expected[i]))) << i;
            for (std::size_t j = 0; j < next.size(); ++j) {
                EXPECT_NEAR(inverse[i][j], expectedInverse[i][j], 1e-12 * (1 + std::abs(expectedInverse[i][j])));
            }
        }
    }
    // A system that is not finite fails with SolveSymmetric's message.
    Matrix inverse;
    std::vector<double> next;
    std::string err;
    Matrix broken = diagonal;
    broken[1][4] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(PenalizedScoringStep(broken, z, none, 1.0, penalty, 1e-10, next, inverse, err,
                                      ScoringSolve::kCholeskyFirst));
    EXPECT_EQ(err, "Err: SolveSymmetric: the matrix holds a value that is not a finite number");
}

}  // namespace

namespace {

// A symmetric matrix by its lower band, b the half-bandwidth.
BandMatrix Banded(const Matrix& a, int b) {
    BandMatrix out(static_cast<int>(a.size()), b);
    for (int i = 0; i < out.n; ++i) {
        for (int j = std::max(0, i - b); j <= i; ++j) out(i, j) = a[i][j];
    }
    return out;
}

// The banded step gives SolveSymmetric's solution and pseudo-inverse: from
// the band factors for a well-conditioned positive definite system (a
// diagonal M plus a second-order penalty), from the eigen-decomposition
// (dense) for a singular one, where a direction is dropped, and for a
// positive definite one whose eigenvalues lie 1e12 apart, where the
// smaller is dropped too.
TEST(PenalizedScoring, BandedStepAgreesWithTheDenseStep) {
    Matrix wellConditioned = DifferencePenalty(6, 2);
    for (int i = 0; i < 6; ++i) wellConditioned[i][i] += 1.0 + i;
    const Matrix singular = DifferencePenalty(6, 2);
    const Matrix spread = {{1, 0, 0}, {0, 1e-12, 0}, {0, 0, 2}};
    struct Case { const char* name; Matrix a; int band; bool dense; };
    const Case cases[] = {
        {"well conditioned", wellConditioned, 2, false},
        {"singular", singular, 2, true},
        {"eigenvalues 1e12 apart", spread, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> rhs = {1, -2, 0.5, 3, -1, 2};
        const std::vector<double> b(rhs.begin(), rhs.begin() + c.a.size());
        std::vector<double> next, expected;
        ScoringInverse inverse;
        Matrix expectedInverse;
        std::string err;
        ASSERT_TRUE(BandedScoringStep(Banded(c.a, c.band), b, 1e-10, next, inverse, err)) << err;
        ASSERT_TRUE(SolveSymmetric(c.a, b, 1e-10, expected, expectedInverse, err)) << err;
        EXPECT_EQ(!inverse.dense.empty(), c.dense);
        ASSERT_EQ(next.size(), expected.size());
        for (std::size_t i = 0; i < next.size(); ++i) {
            EXPECT_NEAR(next[i], expected[i], 1e-12 * (1 + std::abs(expected[i]))) << i;
            for (std::size_t j = 0; j < next.size(); ++j) {
                if (std::abs(static_cast<int>(i) - static_cast<int>(j)) > c.band) continue;
                EXPECT_NEAR(inverse(i, j), expectedInverse[i][j], 1e-12 * (1 + std::abs(expectedInverse[i][j])));
            }
        }
    }
}

// Deviance 10 and dimension 2 on 20 rows, by hand (python3 math):
// BIC 10 + 2 ln 20, AIC 14, HQC 10 + 4 ln ln 20, AICc 14 + 2 * 2 * 3 / 17.
TEST(PenalizedScoring, InformationCriteria) {
    const struct {
        const char* name;
        int code;
        double value;
    } cases[] = {
        {"BIC", kCriterionBic, 15.99146454710798},
        {"AIC", kCriterionAic, 14.0},
        {"HQC", kCriterionHqc, 14.388754801459795},
        {"AICC", kCriterionAicc, 14.705882352941176},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CriterionCode(c.name), c.code);
        EXPECT_NEAR(InformationCriterion(c.code, 10.0, 2.0, 20.0), c.value, 1e-13);
    }
    // Undefined where the rows leave no room: BIC without rows, HQC with
    // ln n = 0, AICc with n - E - 1 = 0.
    EXPECT_TRUE(std::isnan(InformationCriterion(kCriterionBic, 10.0, 2.0, 0.0)));
    EXPECT_TRUE(std::isnan(InformationCriterion(kCriterionHqc, 10.0, 2.0, 1.0)));
    EXPECT_EQ(InformationCriterion(kCriterionAicc, 10.0, 2.0, 3.0), std::numeric_limits<double>::infinity());
    // Names in upper case only; a method may know only BIC and AIC.
    EXPECT_EQ(CriterionCode("aic"), -1);
    EXPECT_EQ(CriterionCode("HQC", kCriterionAic), -1);
    EXPECT_EQ(CriterionCode("AIC", kCriterionAic), kCriterionAic);
}

}  // namespace
