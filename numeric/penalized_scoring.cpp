#include "numeric/penalized_scoring.h"

#include <utility>

#include "numeric/linear_algebra.h"

using Matrix = std::vector<std::vector<double>>;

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
