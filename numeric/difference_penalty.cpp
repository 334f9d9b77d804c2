/*
 * Builds the alternating binomial coefficients by repeated differencing and adds up their outer
 * products, one for each row of D, so that D itself is never stored.
 */
#include "numeric/difference_penalty.h"

#include <cstddef>

std::vector<double> DifferenceCoefficients(int order) {
    std::vector<double> c = {1.0};
    for (int step = 0; step < order; ++step) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            next[i + 1] += c[i];
            next[i] -= c[i];
        }
        c = std::move(next);
    }
    return c;
}

std::vector<std::vector<double>> DifferencePenalty(int count, int order) {
    const std::vector<double> c = DifferenceCoefficients(order);
    std::vector<std::vector<double>> p(count, std::vector<double>(count, 0.0));
    // A row counts only when it fits whole: count 5 with order 2 gives r = 0, 1, 2.
    for (int r = 0; r + order < count; ++r) {
        for (int i = 0; i <= order; ++i) {
            for (int j = 0; j <= order; ++j) p[r + i][r + j] += c[i] * c[j];
        }
    }
    return p;
}
