// Fixtures shared by the tests of the kernels, smoothers and bandwidth
// selectors, and of the least-squares fits.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "numeric/kernel_function.h"
#include "numeric/least_squares.h"
#include "numeric/lpoly.h"

namespace numeric_testing {

struct Data {
    std::vector<double> x, y;
};

// The fixed noisy sine of n points, x ascending in (0, 1):
//   i = 0 .. n-1, x_i = (i + 0.5 + 0.3 sin(7.3 i)) / n,
//   y_i = sin(2 pi x_i) + 0.3 sqrt(2) sin(0.7 i^2 + 1.3 i),
// a deterministic "noise" of standard deviation about 0.3.
inline Data NoisySine(int n) {
    constexpr double kPi = 3.141592653589793;
    Data d;
    for (int i = 0; i < n; ++i) {
        const double x = (i + 0.5 + 0.3 * std::sin(7.3 * i)) / n;
        d.x.push_back(x);
        d.y.push_back(std::sin(2.0 * kPi * x) + 0.3 * std::sqrt(2.0) * std::sin(0.7 * i * i + 1.3 * i));
    }
    return d;
}

// The kernel of that name; a test failure (and null) when there is none.
inline std::unique_ptr<KernelFunction> MakeKernel(const char* name) {
    std::string message;
    auto kernel = CreateKernelFunction(name, message);
    EXPECT_TRUE(kernel) << message;
    return kernel;
}

// y = b0 exp(-b1 x) + b2 at x = 0 .. 11: 5 exp(-0.4 x) + 1 plus small
// errors, rounded to six decimals. Its least-squares minimiser, from
// scipy.optimize.least_squares(method='trf', analytic Jacobian, xtol = ftol
// = gtol = 1e-15) started at (1, 1, 0), SciPy 1.10.1 / NumPy 1.24.2 (a
// trust-region reflective method, not MINPACK's Levenberg-Marquardt).
inline const std::vector<double> kDecayY = {6.05,     4.3216,   3.266645, 2.465971, 2.019483, 1.706676,
                                            1.43359,  1.30405,  1.243811, 1.126619, 1.061578, 1.081387};
inline constexpr double kDecayB[] = {5.021728324300718, 0.40627321076531747, 1.012944247032391};
inline constexpr double kDecaySumOfSquares = 0.00817653812186703;

inline void DecayResiduals(std::span<const double> b, std::span<double> r) {
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = b[0] * std::exp(-b[1] * i) + b[2] - kDecayY[i];
}

inline void DecayJacobian(std::span<const double> b, const LeastSquaresJacobian& j) {
    for (int i = 0; i < j.Rows(); ++i) {
        const double e = std::exp(-b[1] * i);
        j(i, 0) = e;
        j(i, 1) = -b[0] * i * e;
        j(i, 2) = 1.0;
    }
}

}  // namespace numeric_testing
