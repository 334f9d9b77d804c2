#include "numeric/penalized_scoring.h"

#include <algorithm>
#include <cmath>
#include <cmath>
#include <limits>
#include <utility>

#include "numeric/linear_algebra.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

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
                          std::string& err) {
    const std::size_t count = alpha.size();
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < count; ++c) z[j] += m[j][c] * alpha[c];
    }
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < count; ++c) m[j][c] += lambda * penalty[j][c];
    }
    // M + lambda P is symmetric: its eigen-decomposition gives the SVD's
    // solution and pseudo-inverse.
    return SolveSymmetric(m, z, threshold, next, inverse, err);
}

bool BandedScoringStep(const BandMatrix& a, const std::vector<double>& rhs, double threshold,
                       std::vector<double>& next, ScoringInverse& inverse, std::string& err) {
    const int k = a.n;
    const int band = a.b;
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
        if (largestRow * trace * threshold <= 1.0) {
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
