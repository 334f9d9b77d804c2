// The difference penalty of the P-spline and TOPALS fits: with D the
// (count - order) x count matrix of differences of the given order of
// neighbouring coefficients, P = D'D, so that a' P a is the sum of their
// squared differences.
#pragma once

#include <vector>

// The coefficients of the difference of that order (>= 0): start from (1)
// and order times replace c by (0, c) - (c, 0): order 1 gives (-1, 1),
// order 2 (1, -2, 1).
std::vector<double> DifferenceCoefficients(int order);

// P = D'D, count x count; all zeros when order >= count.
std::vector<std::vector<double>> DifferencePenaltyMatrix(int count, int order);
