// K(u) = 1 + cos(2 pi u) on |u| <= 1/2: the raised-cosine kernel.
#include <cmath>

#include "numeric/kernel_function.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// C_n(a) = integral of t^n cos(a pi t) over [0, 1] for a = 1 or 2, by
// integrating by parts twice: C_0 = 0 (sin(a pi) = 0), C_1 = (c - 1)/(a pi)^2
// and C_n = n (c - (n-1) C_(n-2)) / (a pi)^2 with c = cos(a pi) = (-1)^a.
double CosineMoment(int n, int a) {
    const double c = a % 2 != 0 ? -1.0 : 1.0;
    const double w2 = (a * kPi) * (a * kPi);
    double even = 0.0, odd = (c - 1.0) / w2;  // C_0 and C_1
    for (int k = 2; k <= n; ++k) {
        double& slot = k % 2 == 0 ? even : odd;
        slot = k * (c - (k - 1) * slot) / w2;
    }
    return n % 2 == 0 ? even : odd;
}

class CosineKernelFunction final : public KernelFunction {
public:
    double Value(double u) const override {
        return std::abs(u) <= 0.5 ? 1.0 + std::cos(kTwoPi * u) : 0.0;
    }

    // F(u) = sin(2 pi u)/(2 pi) + u + 1/2 on the support.
    void TailMasses(double u, double& below, double& above) const override {
        const double v = -std::abs(u);
        const double tail = v <= -0.5 ? 0.0 : std::sin(kTwoPi * v) / kTwoPi + v + 0.5;
        below = u <= 0.0 ? tail : 1.0 - tail;
        above = u <= 0.0 ? 1.0 - tail : tail;
    }

    // The true value of the integral of (2K - K*K)^2. On 0 <= u <= 1,
    // (K*K)(u) = 1 - u + (1 - u) cos(2 pi u)/2 + 3 sin(2 pi u)/(4 pi), and
    // the integral comes to 3 - 279/(32 pi^2) = 2.11660593011837.
    bool IntKConv2(double& out, std::string&) const override {
        out = 3.0 - 279.0 / (32.0 * kPi * kPi);
        return true;
    }

    double Reach() const override { return 0.5; }

protected:
    // Substituting u = t/2: 2^-j (1/(j+1) + C_j(1)).
    bool EvenIntK(int j, double& out, std::string&) const override {
        out = (1.0 / (j + 1.0) + CosineMoment(j, 1)) / KernelMath::IntegerPower(2.0, j);
        return true;
    }
    // K^2 = 2K - 1/2 + cos(4 pi u)/2, so the moment is
    // 2 IntK(j) + 2^-(j+1) (C_j(2) - 1/(j+1)).
    bool EvenIntK2(int j, double& out, std::string& error) const override {
        double first = 0.0;
        if (!IntK(j, first, error)) return false;
        out = 2.0 * first +
              (CosineMoment(j, 2) - 1.0 / (j + 1.0)) / KernelMath::IntegerPower(2.0, j + 1);
        return true;
    }
};

const bool kRegistered = RegisterKernelFunction<CosineKernelFunction>("COSINE");

}  // namespace
