// The difference penalty of penalised smoothers: the sum of squared
// differences of order d of adjacent coefficients, as the matrix D'D.
#pragma once

#include <vector>

// Coefficients of the d-th difference, (-1)^(d-m) times d over m for m = 0 ..
// d (order 1: -1, 1; order 2: 1, -2, 1): from (1), d times (0, c) - (c, 0).
std::vector<double> DifferenceCoefficients(int order);

// P = D'D for the (count - order) x count matrix D whose row r holds the
// coefficients in columns r .. r + order; all zero when count <= order.
std::vector<std::vector<double>> DifferencePenalty(int count, int order);
