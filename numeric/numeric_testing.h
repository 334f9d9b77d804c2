// Fixtures shared by the tests of the kernels, smoothers and bandwidth
// selectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numeric/kernel_function.h"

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

}  // namespace numeric_testing
