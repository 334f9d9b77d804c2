// K(u) = (3/4)(1 - u^2/5)/sqrt 5 on |u| < sqrt 5: the Epanechnikov kernel
// scaled to variance 1, that is EPAN2 stretched by s = sqrt 5.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

constexpr double kSqrtFive = 2.23606797749979;

class EpanechnikovKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override {
        return std::abs(u) < kSqrtFive ? 0.75 * (1.0 - 0.2 * u * u) / kSqrtFive : 0.0;
    }

    // With v = u / sqrt 5: F = (3/4)(v + 1 - (v^3 + 1)/3) for -1 < v <= 0.
    void TailMasses(double u, double& below, double& above) const override {
        const double v = -std::abs(u) / kSqrtFive;
        const double tail = v <= -1.0 ? 0.0 : 0.75 * (v + 1.0 - (v * v * v + 1.0) / 3.0);
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // A kernel stretched by s has (1/s) times the constant of the original:
    // 8387/9856 / sqrt 5 (EPAN2's exact value over sqrt 5).
    bool IntKConv2(double& out, std::string&) const override {
        out = 8387.0 / 9856.0 / kSqrtFive;
        return true;
    }

    double Reach() const override { return kSqrtFive; }
    std::vector<KernelPiece> PolynomialPieces() const override {
        return {{kSqrtFive, false, {0.75 / kSqrtFive, 0.0, -0.15 / kSqrtFive}}};
    }

protected:
    // 5^(j/2) 3 / ((j+1)(j+3)): EPAN2's moments scaled by s^j.
    bool EvenIntK(int j, double& out, std::string&) const override {
        out = KernelMath::IntegerPower(5.0, j / 2) * 3.0 / ((j + 1.0) * (j + 3.0));
        return true;
    }
    // 5^((j-1)/2) 9 / ((j+1)(j+3)(j+5)): K^2 is EPAN2^2 scaled by 1/s^2 and
    // stretched by s, so its moments are s^(j-1) times EPAN2's. The power is
    // a real half-integer power (sqrt 5 to the j-1).
    bool EvenIntK2(int j, double& out, std::string&) const override {
        out = KernelMath::IntegerPower(5.0, j / 2) / kSqrtFive * 9.0 /
              ((j + 1.0) * (j + 3.0) * (j + 5.0));
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<EpanechnikovKernelFunction>("EPANECHNIKOV");

}  // namespace
