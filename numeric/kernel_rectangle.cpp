// K(u) = 1/2 on |u| < 1: the uniform kernel.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

// Answers the uniform kernel's values, tail masses, moments and polynomial form with closed
// formulas, so its bool methods always return true and leave the error string alone. The class is
// registered under RECTANGLE during static initialisation.
class RectangleKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override { return std::abs(u) < 1.0 ? 0.5 : 0.0; }

    // F(u) = (u + 1)/2 on the support.
    void TailMasses(double u, double& below, double& above) const override {
        // Folding u onto the negative side yields the smaller tail first: u = 0.5 gives v = -0.5
        // and tail = 0.25, so above = 0.25 and below = 0.75.
        const double v = -std::abs(u);
        const double tail = v <= -1.0 ? 0.0 : 0.5 * (v + 1.0);
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // K*K is the triangle (2 - |u|)/4 on |u| < 2, which gives exactly 5/6.
    bool IntKConv2(double& out, std::string&) const override {
        out = 5.0 / 6.0;
        return true;
    }

    double Reach() const override { return 1.0; }
    std::vector<KernelPiece> PolynomialPieces() const override { return {{1.0, false, {0.5}}}; }

protected:
    bool EvenIntK(int j, double& out, std::string&) const override {
        // Twice the integral of u^j / 2 over [0, 1]; j = 2 gives 1/3.
        out = 1.0 / (j + 1.0);
        return true;
    }
    bool EvenIntK2(int j, double& out, std::string&) const override {
        out = 0.5 / (j + 1.0);
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<RectangleKernelFunction>("RECTANGLE");

}  // namespace
