// K(u) = (3/4)(1 - u^2) on |u| < 1: the Epanechnikov kernel on its unit support.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

class Epan2KernelFunction final : public KernelFunction {
public:
    double Value(double u) const override {
        return std::abs(u) < 1.0 ? 0.75 * (1.0 - u * u) : 0.0;
    }

    // F(u) = (3/4)(u + 1 - (u^3 + 1)/3) for -1 < u <= 0.
    void TailMasses(double u, double& below, double& above) const override {
        // The tail is taken on the negative side and swapped by symmetry: u = 0.5 gives v = -0.5
        // and tail = 0.75 (0.5 - 0.875/3) = 0.15625, so above is 0.15625 and below 0.84375.
        const double v = -std::abs(u);
        const double tail = v <= -1.0 ? 0.0 : 0.75 * (v + 1.0 - (v * v * v + 1.0) / 3.0);
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // The exact integral of the piecewise polynomial (2K - K*K)^2:
    // 8387/9856 = 0.850953733766...
    bool IntKConv2(double& out, std::string&) const override {
        out = 8387.0 / 9856.0;
        return true;
    }

    double Reach() const override { return 1.0; }
    std::vector<KernelPiece> PolynomialPieces() const override {
        // The open end at 1 matches the strict comparison in Value; the middle 0 is the
        // coefficient of |u|.
        return {{1.0, false, {0.75, 0.0, -0.75}}};
    }

protected:
    bool EvenIntK(int j, double& out, std::string&) const override {
        // Twice the integral over [0, 1], (3/2)(1/(j+1) - 1/(j+3)); j = 2 gives 3/15 = 0.2.
        out = 3.0 / ((j + 1.0) * (j + 3.0));
        return true;
    }
    bool EvenIntK2(int j, double& out, std::string&) const override {
        // From K^2 = (9/16)(1 - 2u^2 + u^4); j = 0 gives 9/15 = 0.6.
        out = 9.0 / ((j + 1.0) * (j + 3.0) * (j + 5.0));
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<Epan2KernelFunction>("EPAN2");

}  // namespace
