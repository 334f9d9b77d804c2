// Penalised Fisher scoring of a model whose mean depends on coefficients
// alpha through rows x_i = d ln mean_i / d alpha (Poisson, binomial and the
// like): with the scoring matrix M = sum_i w_i x_i x_i' and the score
// z = sum_i r_i x_i at alpha (w_i the working weight, r_i the weighted
// residual of row i), each step solves
//   (M + lambda P) alpha' = z + M alpha,
// P the difference penalty D'D. The fit's effective dimension is
// sum_i w_i x_i' H x_i, H the pseudo-inverse of the last step's system, and
// an information criterion of the deviance and that dimension chooses the
// penalty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "numeric/linear_algebra.h"

// M and z (count x count and count) over the rows of x, each of count
// entries; the zero entries of a row add nothing.
void ScoringSystem(std::size_t count, const std::vector<std::vector<double>>& x, const std::vector<double>& weights,
                   const std::vector<double>& residuals, std::vector<std::vector<double>>& m, std::vector<double>& z);

// How a step solves M + lambda P: always by SolveSymmetric, or by the
// Cholesky factors where they give the same solution and inverse, to
// rounding (see PenalizedScoringStep). The two differ in the last digits, so
// a fit whose results are stored keeps the one it was made with.
enum class ScoringSolve { kEigen, kCholeskyFirst };

// One step from alpha: next and the pseudo-inverse of A = M + lambda P,
// singular values below threshold times the largest dropped. With
// kCholeskyFirst, a positive definite A whose largest row sum of |A| times
// trace(A^-1), a bound on its largest eigenvalue over its smallest, stays
// within 1/threshold has none to drop: next and A^-1 come from its Cholesky
// factors in a fraction of the time. Any other A, and every A with kEigen,
// goes to SolveSymmetric, failing with its message.
bool PenalizedScoringStep(std::vector<std::vector<double>> m, std::vector<double> z, const std::vector<double>& alpha,
                          double lambda, const std::vector<std::vector<double>>& penalty, double threshold,
                          std::vector<double>& next, std::vector<std::vector<double>>& inverse, std::string& err,
                          ScoringSolve solve = ScoringSolve::kEigen);

// The pseudo-inverse of a banded step's system: the elements within the band
// from the band factors, or, when dense is not empty, the whole of it.
struct ScoringInverse {
    BandMatrix band;
    std::vector<std::vector<double>> dense;
    double operator()(int a, int b) const {
        if (!dense.empty()) return dense[a][b];
        return a >= b ? band(a, b) : band(b, a);
    }
};

// The step for a system A = M + lambda P given by its lower band (a model
// whose rows x_i each reach a run of coefficients, on a banded penalty):
// next = A^+ rhs, rhs = z + M alpha, with singular values below threshold
// times the largest dropped, and A^+ within the band at least (all that
// the effective dimension of such rows reads). A positive definite A whose
// largest row sum of |A| times trace(A^-1), a bound on its largest
// eigenvalue over its smallest, stays within 1/threshold has none to drop:
// A^+ = A^-1, from the band factors in O(k b^2). Any other A goes to
// SolveSymmetric, failing with its message.
bool BandedScoringStep(const BandMatrix& a, const std::vector<double>& rhs, double threshold,
                       std::vector<double>& next, ScoringInverse& inverse, std::string& err);

// sum_i w_i x_i' H x_i over the rows of x, the zero entries skipped.
double EffectiveDimension(const std::vector<std::vector<double>>& x, const std::vector<double>& weights,
                          const std::vector<std::vector<double>>& inverse);

// The criteria by code.
inline constexpr int kCriterionBic = 0;
inline constexpr int kCriterionAic = 1;
inline constexpr int kCriterionHqc = 2;
inline constexpr int kCriterionAicc = 3;

// The code of an upper-cased criterion name, "BIC", "AIC", "HQC" or "AICC";
// -1 for any other text and for a criterion whose code is above highest
// (kCriterionAic: BIC and AIC only).
int CriterionCode(const std::string& upper, int highest = kCriterionAicc);

// The criterion of a fit with deviance D and effective dimension E over n
// rows: BIC D + E ln n (NaN for n <= 0), AIC D + 2 E, HQC D + 2 E ln ln n
// (NaN where ln n is not above 0) and, for any other code, AICc
// D + 2 E + 2 E (E + 1) / (n - E - 1) (+infinity where n - E - 1 <= 0).
double InformationCriterion(int code, double deviance, double dimension, double n);
