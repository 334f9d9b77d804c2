// Penalised Fisher scoring of a model whose mean depends on coefficients
// alpha through rows x_i = d ln mean_i / d alpha (Poisson, binomial and the
// like): with the scoring matrix M = sum_i w_i x_i x_i' and the score
// z = sum_i r_i x_i at alpha (w_i the working weight, r_i the weighted
// residual of row i), each step solves
//   (M + lambda P) alpha' = z + M alpha,
// P the difference penalty D'D. The fit's effective dimension is
// sum_i w_i x_i' H x_i, H the pseudo-inverse of the last step's system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// M and z (count x count and count) over the rows of x, each of count
// entries; the zero entries of a row add nothing.
void ScoringSystem(std::size_t count, const std::vector<std::vector<double>>& x, const std::vector<double>& weights,
                   const std::vector<double>& residuals, std::vector<std::vector<double>>& m, std::vector<double>& z);

// One step from alpha: next and the pseudo-inverse of M + lambda P by
// SolveSymmetric (singular values below threshold times the largest
// dropped), failing with its message.
bool PenalizedScoringStep(std::vector<std::vector<double>> m, std::vector<double> z, const std::vector<double>& alpha,
                          double lambda, const std::vector<std::vector<double>>& penalty, double threshold,
                          std::vector<double>& next, std::vector<std::vector<double>>& inverse, std::string& err);

// sum_i w_i x_i' H x_i over the rows of x, the zero entries skipped.
double EffectiveDimension(const std::vector<std::vector<double>>& x, const std::vector<double>& weights,
                          const std::vector<std::vector<double>>& inverse);
