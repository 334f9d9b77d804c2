#include "numeric/difference_penalty.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Differences of order d are the binomial coefficients with alternating
// signs, (-1)^(d - m) C(d, m).
TEST(DifferencePenalty, CoefficientsAreSignedBinomials) {
    EXPECT_EQ(DifferenceCoefficients(0), (std::vector<double>{1}));
    EXPECT_EQ(DifferenceCoefficients(1), (std::vector<double>{-1, 1}));
    EXPECT_EQ(DifferenceCoefficients(2), (std::vector<double>{1, -2, 1}));
    EXPECT_EQ(DifferenceCoefficients(3), (std::vector<double>{-1, 3, -3, 1}));
}

// D'D by hand: first differences on 4 coefficients give the path
// Laplacian; an order at or above the count leaves no difference.
TEST(DifferencePenalty, MatrixIsDTransposeD) {
    const std::vector<std::vector<double>> first = {{1, -1, 0, 0}, {-1, 2, -1, 0}, {0, -1, 2, -1}, {0, 0, -1, 1}};
    EXPECT_EQ(DifferencePenaltyMatrix(4, 1), first);
    const std::vector<std::vector<double>> second = {{1, -2, 1, 0}, {-2, 5, -4, 1}, {1, -4, 5, -2}, {0, 1, -2, 1}};
    EXPECT_EQ(DifferencePenaltyMatrix(4, 2), second);
    EXPECT_EQ(DifferencePenaltyMatrix(3, 3), std::vector<std::vector<double>>(3, std::vector<double>(3, 0.0)));
}

}  // namespace
