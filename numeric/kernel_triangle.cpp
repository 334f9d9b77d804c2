// K(u) = 1 - |u| on |u| < 1: the triangular kernel.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

// Answers the triangular kernel's values, tail masses, moments and polynomial form with closed
// formulas, so its bool methods always return true and leave the error string alone. The class is
// registered under TRIANGLE during static initialisation.
class TriangleKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override {
        const double a = std::abs(u);
        return a < 1.0 ? 1.0 - a : 0.0;
    }

    // F(u) = (1 + u)^2 / 2 for -1 < u <= 0.
    void TailMasses(double u, double& below, double& above) const override {
        const double v = -std::abs(u);
        // At u = 0.5, v = -0.5 and tail = 0.125, so above = 0.125 and below = 0.875.
        const double tail = v <= -1.0 ? 0.0 : 0.5 * (1.0 + v) * (1.0 + v);
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // The exact integral of the piecewise polynomial (2K - K*K)^2: 298/315.
    bool IntKConv2(double& out, std::string&) const override {
        out = 298.0 / 315.0;
        return true;
    }

    double Reach() const override { return 1.0; }
    std::vector<KernelPiece> PolynomialPieces() const override {
        // Coefficients ascend in powers of |u|: 1 - |u|.
        return {{1.0, false, {1.0, -1.0}}};
    }

protected:
    bool EvenIntK(int j, double& out, std::string&) const override {
        // Twice the integral of u^j (1 - u) over [0, 1], that is 2/(j + 1) - 2/(j + 2); j = 2
        // gives 1/6.
        out = 2.0 / ((j + 1.0) * (j + 2.0));
        return true;
    }
    bool EvenIntK2(int j, double& out, std::string&) const override {
        // The same integral with (1 - u)^2; j = 0 gives 2/3.
        out = 4.0 / ((j + 1.0) * (j + 2.0) * (j + 3.0));
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<TriangleKernelFunction>("TRIANGLE");

}  // namespace
