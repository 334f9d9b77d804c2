// K(u) = exp(-u^2/2) / sqrt(2 pi): the standard normal density.
#include <cmath>

#include "numeric/kernel_function.h"
#include "numeric/special_functions.h"

namespace {

constexpr double kSqrtTwoPi = 2.5066282746310007;
constexpr double kSqrtTwo = 1.4142135623730951;

class GaussianKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override { return std::exp(-0.5 * u * u) / kSqrtTwoPi; }

    // F(u) = erfc(-u / sqrt 2) / 2, accurate to the 1.2e-7 of Erfc.
    void TailMasses(double u, double& below, double& above) const override {
        if (u <= 0.0) {
            below = 0.5 * Erfc(u / -kSqrtTwo);
            above = 1.0 - below;
        } else {
            above = 0.5 * Erfc(u / kSqrtTwo);
            below = 1.0 - above;
        }
    }

    // (2 sqrt 2 + 1/2 - (4/3) sqrt 3) / sqrt(2 pi): the convolution K*K is the
    // normal density of variance 2, and the three cross integrals of normal
    // densities give the three terms.
    bool IntKConv2(double& out, std::string&) const override {
        out = (2.0 * std::sqrt(2.0) + 0.5 - (4.0 / 3.0) * std::sqrt(3.0)) / kSqrtTwoPi;
        return true;
    }

    // sqrt(2 ln 1e16): exp(-u^2/2) falls below 1e-16 of its peak beyond it.
    double Reach() const override { return 8.583864105157389; }
    bool IsStandardNormal() const override { return true; }

protected:
    // (j-1)!!, the even moments of the standard normal.
    bool EvenIntK(int j, double& out, std::string&) const override {
        out = 1.0;
        for (int i = j - 1; i > 1; i -= 2) out *= i;
        return true;
    }
    // K^2 is exp(-u^2) / (2 pi), a normal density of variance 1/2 times
    // 1/(2 sqrt pi): its moments are 1/(2 sqrt pi) times the product of
    // (2i - 1)/2 for i = 1 .. j/2.
    bool EvenIntK2(int j, double& out, std::string&) const override {
        out = 0.28209479177387814;
        for (int i = 1; i <= j / 2; ++i) out *= (2.0 * i - 1.0) / 2.0;
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<GaussianKernelFunction>("GAUSSIAN");

}  // namespace
