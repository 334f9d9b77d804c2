#include "numeric/penalized_scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include "numeric/linear_algebra.h"
#include "numeric/search_budget.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// The search-budget units of one scoring step on k coefficients whose
// system has half-bandwidth band (k - 1 when full): one, and one more for
// every 20,000 multiply-adds of its factors and inverse (k band^2), about
// what an evaluation of a fit's objective over a hundred ages costs.
long StepUnits(std::size_t k, std::size_t band) {
    constexpr std::size_t kWorkPerUnit = 20000;
    return 1 + static_cast<long>(k * band * band / kWorkPerUnit);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Whether a positive definite A keeps every eigenvalue in the
// pseudo-inverse that drops those below threshold times the largest:
// largestRow, A's largest row sum of |A|, bounds its largest eigenvalue and
// trace, the trace of A^-1, bounds the inverse of its smallest, so their
// product bounds the ratio of the two.
bool KeepsEveryEigenvalue(double largestRow, double trace, double threshold) {
    return largestRow * trace * threshold <= 1.0;
}

// next = A^-1 rhs and inverse = A^-1 from the Cholesky factors of A (its
// lower triangle read, as SolveSymmetric reads it) where A is square, finite,
// positive definite and keeps every eigenvalue (above), so that they are
// SolveSymmetric's solution and pseudo-inverse; false, with next and inverse
// untouched, for any other A.
bool CholeskyStep(const Matrix& a, const std::vector<double>& rhs, double threshold, std::vector<double>& next,
                  Matrix& inverse) {
    const std::size_t k = a.size();
    if (k == 0 || rhs.size() != k) return false;
    for (const std::vector<double>& row : a) {
        if (row.size() != k) return false;
        for (double v : row) {
            if (!std::isfinite(v)) return false;
        }
    }
    const auto n = static_cast<Eigen::Index>(k);
    Eigen::MatrixXd m(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j <= i; ++j) m(i, j) = m(j, i) = a[i][j];
    }
    const Eigen::LLT<Eigen::MatrixXd> factors(m);
    if (factors.info() != Eigen::Success) return false;
    const Eigen::MatrixXd h = factors.solve(Eigen::MatrixXd::Identity(n, n));
    const double largestRow = m.cwiseAbs().rowwise().sum().maxCoeff();
    if (!KeepsEveryEigenvalue(largestRow, h.trace(), threshold)) return false;
    const Eigen::VectorXd solution = factors.solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
    next.assign(solution.data(), solution.data() + k);
    inverse.assign(k, std::vector<double>(k));
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j) inverse[i][j] = h(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
    }
    return true;
}

}  // namespace

void ScoringSystem(std::size_t count, const Matrix& x, const std::vector<double>& weights,
                   const std::vector<double>& residuals, Matrix& m, std::vector<double>& z) {
    m.assign(count, std::vector<double>(count, 0.0));
    z.assign(count, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::vector<double>& row = x[i];
        for (std::size_t j = 0; j < count; ++j) {
            if (row[j] == 0.0) continue;
            z[j] += row[j] * residuals[i];
            const double wx = weights[i] * row[j];
            for (std::size_t c = 0; c < count; ++c) m[j][c] += wx * row[c];
        }
    }
}

bool PenalizedScoringStep(Matrix m, std::vector<double> z, const std::vector<double>& alpha, double lambda,
                          const Matrix& penalty, double threshold, std::vector<double>& next, Matrix& inverse,
                          std::string& err, ScoringSolve solve) {
    const std::size_t count = alpha.size();
    SearchBudget::Spend(StepUnits(count, count));
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < count; ++c) z[j] += m[j][c] * alpha[c];
    }
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < count; ++c) m[j][c] += lambda * penalty[j][c];
    }
    // M + lambda P is symmetric: its eigen-decomposition gives the SVD's
    // solution and pseudo-inverse, and so do its Cholesky factors where it
    // is positive definite and well enough conditioned.
    if (solve == ScoringSolve::kCholeskyFirst && CholeskyStep(m, z, threshold, next, inverse)) return true;
    return SolveSymmetric(m, z, threshold, next, inverse, err);
}

bool BandedScoringStep(const BandMatrix& a, const std::vector<double>& rhs, double threshold,
                       std::vector<double>& next, ScoringInverse& inverse, std::string& err) {
    const int k = a.n;
    const int band = a.b;
    SearchBudget::Spend(StepUnits(static_cast<std::size_t>(k), static_cast<std::size_t>(band)));
    std::vector<double> rows(k, 0.0);
    for (int i = 0; i < k; ++i) {
        for (int j = std::max(0, i - band); j <= i; ++j) {
            rows[i] += std::abs(a(i, j));
            if (j < i) rows[j] += std::abs(a(i, j));
        }
    }
    const double largestRow = k > 0 ? *std::max_element(rows.begin(), rows.end()) : 0.0;
    BandMatrix factors = a;
    if (k > 0 && BandLdlt(factors)) {
        BandInverseWithinBand(factors, inverse.band);
        double trace = 0.0;
        for (int i = 0; i < k; ++i) trace += inverse.band(i, i);
        if (KeepsEveryEigenvalue(largestRow, trace, threshold)) {
            next = rhs;
            BandLdltSolve(factors, next);
            inverse.dense.clear();
            return true;
        }
    }
    Matrix dense(k, std::vector<double>(k, 0.0));
    for (int i = 0; i < k; ++i) {
        for (int j = std::max(0, i - band); j <= i; ++j) dense[i][j] = dense[j][i] = a(i, j);
    }
    return SolveSymmetric(dense, rhs, threshold, next, inverse.dense, err);
}

double EffectiveDimension(const Matrix& x, const std::vector<double>& weights, const Matrix& inverse) {
    double dimension = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::vector<double>& row = x[i];
        double quadratic = 0.0;
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (row[j] == 0.0) continue;
            double hx = 0.0;
            for (std::size_t c = 0; c < row.size(); ++c) hx += inverse[j][c] * row[c];
            quadratic += row[j] * hx;
        }
        dimension += weights[i] * quadratic;
    }
    return dimension;
}

int CriterionCode(const std::string& upper, int highest) {
    int code = -1;
    if (upper == "BIC") code = kCriterionBic;
    if (upper == "AIC") code = kCriterionAic;
    if (upper == "HQC") code = kCriterionHqc;
    if (upper == "AICC") code = kCriterionAicc;
    return code <= highest ? code : -1;
}

double InformationCriterion(int code, double deviance, double dimension, double n) {
    switch (code) {
    case kCriterionBic: return n <= 0.0 ? kNaN : deviance + dimension * std::log(n);
    case kCriterionAic: return deviance + 2.0 * dimension;
    case kCriterionHqc: return !(std::log(n) > 0.0) ? kNaN : deviance + 2.0 * dimension * std::log(std::log(n));
    default: {
        const double rest = n - dimension - 1.0;
        return rest <= 0.0 ? kInfinity : deviance + 2.0 * dimension + 2.0 * dimension * (dimension + 1.0) / rest;
    }
    }
}
