#include "numeric/difference_penalty.h"

#include <gtest/gtest.h>

namespace {

// Binomial coefficients with alternating signs, by hand.
TEST(DifferencePenalty, CoefficientsOfTheFirstOrders) {
    EXPECT_EQ(DifferenceCoefficients(0), (std::vector<double>{1}));
    EXPECT_EQ(DifferenceCoefficients(1), (std::vector<double>{-1, 1}));
    EXPECT_EQ(DifferenceCoefficients(2), (std::vector<double>{1, -2, 1}));
    EXPECT_EQ(DifferenceCoefficients(3), (std::vector<double>{-1, 3, -3, 1}));
}

// D'D of the second differences of five coefficients (three rows of
// 1, -2, 1), multiplied out by hand; c'Pc is the sum of the squared
// differences, 0 for a straight line.
TEST(DifferencePenalty, SecondOrderOnFiveCoefficients) {
    const std::vector<std::vector<double>> expected = {
        {1, -2, 1, 0, 0}, {-2, 5, -4, 1, 0}, {1, -4, 6, -4, 1}, {0, 1, -4, 5, -2}, {0, 0, 1, -2, 1}};
    const auto p = DifferencePenalty(5, 2);
    EXPECT_EQ(p, expected);
    const std::vector<double> line = {3, 5, 7, 9, 11}, bent = {0, 0, 1, 0, 0};
    for (const auto& [c, value] : {std::pair{line, 0.0}, std::pair{bent, 6.0}}) {
        double q = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) q += c[i] * p[i][j] * c[j];
        EXPECT_EQ(q, value);
    }
    EXPECT_EQ(DifferencePenalty(2, 2), (std::vector<std::vector<double>>{{0, 0}, {0, 0}}));
}

}  // namespace
