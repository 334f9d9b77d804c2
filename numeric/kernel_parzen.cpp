// The Parzen kernel, a cubic B-spline on |u| < 1:
// K(u) = 4/3 - 8 u^2 + 8 |u|^3 for |u| <= 1/2 and (8/3)(1 - |u|)^3 beyond.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

// P_n(a) = integral of (1 + t)^n (1 - t)^(3a) over [0, 1], by parts:
// P_0 = 1/(3a + 1) and P_n = (1/n + 2 P_(n-1)) / ((3a + 1)/n + 1).
double OuterMoment(int n, int a) {
    double p = 1.0 / (3.0 * a + 1.0);
    for (int k = 1; k <= n; ++k) p = (1.0 / k + 2.0 * p) / ((3.0 * a + 1.0) / k + 1.0);
    return p;
}

class ParzenKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override {
        const double a = std::abs(u);
        if (a <= 0.5) return 4.0 / 3.0 - 8.0 * a * a + 8.0 * a * a * a;
        if (a < 1.0) return (8.0 / 3.0) * (1.0 - a) * (1.0 - a) * (1.0 - a);
        return 0.0;
    }

    // With b = -|u|: F(b) = (2/3)(b + 1)^4 for b <= -1/2, otherwise
    // (4/3)(b + 1/2) + 1/24 - (8/3)(b^3 + 1/8) - 2 (b^4 - 1/16).
    void TailMasses(double u, double& below, double& above) const override {
        const double b = -std::abs(u);
        double tail = 0.0;
        if (b <= -1.0) {
            tail = 0.0;
        } else if (b <= -0.5) {
            const double s = (b + 1.0) * (b + 1.0);
            tail = (2.0 / 3.0) * s * s;
        } else {
            const double b3 = b * b * b;
            tail = (4.0 / 3.0) * (b + 0.5) + 1.0 / 24.0 - (8.0 / 3.0) * (b3 + 0.125) -
                   2.0 * (b3 * b - 0.0625);
        }
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // The exact integral of the piecewise polynomial (2K - K*K)^2:
    // 4658578481/3405402000 = 1.36799663622679...
    bool IntKConv2(double& out, std::string&) const override {
        out = 4658578481.0 / 3405402000.0;
        return true;
    }

    double Reach() const override { return 1.0; }
    // (8/3)(1 - a)^3 expanded: 8/3 - 8a + 8a^2 - (8/3)a^3.
    std::vector<KernelPiece> PolynomialPieces() const override {
        return {{0.5, true, {4.0 / 3.0, 0.0, -8.0, 8.0}},
                {1.0, false, {8.0 / 3.0, -8.0, 8.0, -8.0 / 3.0}}};
    }

protected:
    // The inner part |u| <= 1/2 in closed form, the outer part by
    // u = (1 + t)/2.
    bool EvenIntK(int j, double& out, std::string&) const override {
        const double scale = 1.0 / KernelMath::IntegerPower(2.0, j);
        const double inner = scale * ((4.0 / 3.0) / (j + 1.0) - 2.0 / (j + 3.0) + 1.0 / (j + 4.0));
        out = inner + scale * OuterMoment(j, 1) / 3.0;
        return true;
    }
    bool EvenIntK2(int j, double& out, std::string&) const override {
        const double scale = 1.0 / KernelMath::IntegerPower(2.0, j);
        const double inner =
            scale * ((16.0 / 9.0) / (j + 1.0) - (16.0 / 3.0) / (j + 3.0) + (8.0 / 3.0) / (j + 4.0) +
                     4.0 / (j + 5.0) - 4.0 / (j + 6.0) + 1.0 / (j + 7.0));
        out = inner + scale * OuterMoment(j, 2) / 9.0;
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<ParzenKernelFunction>("PARZEN");

}  // namespace
