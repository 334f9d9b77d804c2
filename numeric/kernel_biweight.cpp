// K(u) = (15/16)(1 - u^2)^2 on |u| < 1: the biweight (quartic) kernel.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

class BiweightKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override {
        const double s = 1.0 - u * u;
        // The cutoff is needed because s * s grows again beyond |u| = 1, where the kernel is 0.
        return std::abs(u) < 1.0 ? 0.9375 * s * s : 0.0;
    }

    // F(u) = (15/16)(u + 1 - (2/3)(u^3 + 1) + (u^5 + 1)/5) for -1 < u <= 0.
    void TailMasses(double u, double& below, double& above) const override {
        // The kernel is even, so one tail at v <= 0 serves both signs of u, and the other side is
        // its complement. For u = 0.5, v = -0.5 gives tail = 0.1035, hence below = 0.8965 and
        // above = 0.1035.
        const double v = -std::abs(u);
        const double v3 = v * v * v;
        const double tail =
            v <= -1.0 ? 0.0 : 0.9375 * (v + 1.0 - (2.0 / 3.0) * (v3 + 1.0) + 0.2 * (v3 * v * v + 1.0));
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // The exact integral of the piecewise polynomial (2K - K*K)^2:
    // 4665929295/4635158528 = 1.00663855762734...
    bool IntKConv2(double& out, std::string&) const override {
        out = 4665929295.0 / 4635158528.0;
        return true;
    }

    double Reach() const override { return 1.0; }
    std::vector<KernelPiece> PolynomialPieces() const override {
        // The coefficients are 0.9375 (1 - 2u^2 + u^4) multiplied out, so they must change
        // together with Value.
        return {{1.0, false, {0.9375, 0.0, -1.875, 0.0, 0.9375}}};
    }

protected:
    bool EvenIntK(int j, double& out, std::string&) const override {
        // Holds for even j only: 1 at j = 0, the total mass, and 15/105 = 1/7 at j = 2.
        out = 15.0 / ((j + 1.0) * (j + 3.0) * (j + 5.0));
        return true;
    }
    bool EvenIntK2(int j, double& out, std::string&) const override {
        // At j = 0 this is 675/945 = 5/7, the integral of K^2.
        out = 675.0 / ((j + 1.0) * (j + 3.0) * (j + 5.0) * (j + 7.0) * (j + 9.0));
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<BiweightKernelFunction>("BIWEIGHT");

}  // namespace
