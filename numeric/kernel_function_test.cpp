#include "numeric/kernel_function.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernel_constants.h"
#include "numeric/lpoly.h"
#include "numeric/numeric_testing.h"

namespace {

constexpr double kPi = 3.141592653589793;
using Vector = std::vector<double>;

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on P_n.
struct GaussRule {
    std::vector<double> nodes, weights;
};

GaussRule Legendre(int n) {
    GaussRule rule;
    for (int i = 0; i < n; ++i) {
        double z = std::cos(kPi * (i + 0.75) / (n + 0.5)), derivative = 0.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0, p1 = 0.0;
            for (int k = 1; k <= n; ++k) {
                const double p2 = p1;
                p1 = p0;
                p0 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p2) / k;
            }
            derivative = n * (z * p0 - p1) / (z * z - 1.0);
            const double step = p0 / derivative;
            z -= step;
            if (std::abs(step) < 1e-16) break;
        }
        rule.nodes.push_back(z);
        rule.weights.push_back(2.0 / ((1.0 - z * z) * derivative * derivative));
    }
    return rule;
}

const GaussRule& Rule() {
    static const GaussRule rule = Legendre(20);
    return rule;
}

// The integral of f over [a, b], split at the given points: 20-point
// Gauss-Legendre per piece, exact for the piecewise polynomials below and
// accurate to rounding for the smooth kernels on pieces of width <= 1.
double Integrate(const std::function<double(double)>& f, double a, double b,
                 std::vector<double> breaks) {
    breaks.push_back(a);
    breaks.push_back(b);
    std::sort(breaks.begin(), breaks.end());
    double total = 0.0;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const double lo = std::max(a, breaks[k]), hi = std::min(b, breaks[k + 1]);
        if (!(hi > lo)) continue;
        const double mid = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
        for (std::size_t i = 0; i < Rule().nodes.size(); ++i)
            total += half * Rule().weights[i] * f(mid + half * Rule().nodes[i]);
    }
    return total;
}

// Each kernel's support [-s, s] (GAUSSIAN cut at 12, where its mass is below
// 1e-32) and the points where its formula changes, plus the closed forms.
struct KernelCase {
    const char* name;
    double support;
    std::vector<double> breaks;  // in [-s, s], the ends included
    double secondMoment;         // IntK(2), closed form
    double squareIntegral;       // IntK2(0), closed form
    double storedConstant;       // the convolution constant to its stored digits (COSINE: the true value)
    double storedTolerance;      // half a unit in the last stored digit
};

std::vector<double> Grid(double s, double step) {
    std::vector<double> points;
    for (double t = -s; t <= s + 1e-12; t += step) points.push_back(t);
    return points;
}

const std::vector<KernelCase>& Cases() {
    static const std::vector<KernelCase> cases = {
        // GAUSSIAN's constant is (2 sqrt 2 + 1/2 - (4/3) sqrt 3) / sqrt(2 pi).
        {"GAUSSIAN", 12.0, Grid(12.0, 1.0), 1.0, 0.28209479177387814, 0.4065326, 5e-8},
        {"EPANECHNIKOV", std::sqrt(5.0), {-std::sqrt(5.0), 0.0, std::sqrt(5.0)}, 1.0,
         3.0 / (5.0 * std::sqrt(5.0)), 0.38056, 5e-6},
        {"BIWEIGHT", 1.0, {-1.0, 0.0, 1.0}, 1.0 / 7.0, 5.0 / 7.0, 1.00664, 5e-6},
        // COSINE: 1/12 - 1/(2 pi^2); the true constant 3 - 279/(32 pi^2), not
        // the 5.6937 once stored for it.
        {"COSINE", 0.5, Grid(0.5, 0.25), 1.0 / 12.0 - 1.0 / (2.0 * kPi * kPi), 1.5,
         2.11660593, 5e-9},
        {"EPAN2", 1.0, {-1.0, 0.0, 1.0}, 0.2, 0.6, 0.85095, 5e-6},
        {"PARZEN", 1.0, {-1.0, -0.5, 0.0, 0.5, 1.0}, 1.0 / 12.0, 302.0 / 315.0, 1.367997, 5e-7},
        {"RECTANGLE", 1.0, {-1.0, 0.0, 1.0}, 1.0 / 3.0, 0.5, 0.8333, 5e-5},
        {"TRIANGLE", 1.0, {-1.0, 0.0, 1.0}, 1.0 / 6.0, 2.0 / 3.0, 0.94603, 5e-6},
    };
    return cases;
}

using numeric_testing::MakeKernel;

// (K*K)(u) = integral of K(t) K(u - t) dt, split where either factor changes.
double SelfConvolution(const KernelFunction& k, const KernelCase& c, double u) {
    std::vector<double> breaks = c.breaks;
    for (const double b : c.breaks) breaks.push_back(u - b);
    return Integrate([&](double t) { return k.Value(t) * k.Value(u - t); },
                     std::max(-c.support, u - c.support), std::min(c.support, u + c.support),
                     breaks);
}

// The integral of (2K - K*K)^2 over [-2s, 2s], split at the break points of
// K and at their pairwise sums, where K*K changes.
double ConvolutionConstant(const KernelFunction& k, const KernelCase& c) {
    std::vector<double> breaks = c.breaks;
    for (const double a : c.breaks)
        for (const double b : c.breaks) breaks.push_back(a + b);
    if (std::string(c.name) == "GAUSSIAN") breaks = Grid(2.0 * c.support, 1.0);
    return Integrate(
        [&](double u) {
            const double v = 2.0 * k.Value(u) - SelfConvolution(k, c, u);
            return v * v;
        },
        -2.0 * c.support, 2.0 * c.support, breaks);
}

// Row v of S^-1, S[i][j] = the quadrature of u^(i+j) K(u), by Gauss-Jordan
// elimination (S is positive definite, so no pivoting is needed).
Vector InverseRow(const KernelFunction& k, const KernelCase& c, int p, int v) {
    const int m = p + 1;
    std::vector<Vector> a(m, Vector(2 * m, 0.0));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j)
            a[i][j] = Integrate([&](double u) { return std::pow(u, i + j) * k.Value(u); },
                                -c.support, c.support, c.breaks);
        a[i][m + i] = 1.0;
    }
    for (int col = 0; col < m; ++col) {
        const double pivot = a[col][col];
        for (double& e : a[col]) e /= pivot;
        for (int r = 0; r < m; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            for (int j = 0; j < 2 * m; ++j) a[r][j] -= f * a[col][j];
        }
    }
    return Vector(a[v].begin() + m, a[v].end());
}

TEST(KernelFunction, MomentsTailsAndConstantsMatchQuadratureForEveryKernel) {
    for (const KernelCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto kernel = MakeKernel(c.name);
        ASSERT_TRUE(kernel);
        std::string message;
        double value = 0.0;

        // Closed forms of the moments most callers use.
        ASSERT_TRUE(kernel->IntK(0, value, message)) << message;
        EXPECT_NEAR(value, 1.0, 1e-14);
        ASSERT_TRUE(kernel->IntK(2, value, message)) << message;
        EXPECT_NEAR(value, c.secondMoment, 1e-14);
        ASSERT_TRUE(kernel->IntK2(0, value, message)) << message;
        EXPECT_NEAR(value, c.squareIntegral, 1e-14);

        // IntK(j) and IntK2(j) for j = 0 .. 8 against quadrature; odd
        // moments are exactly 0.
        for (int j = 0; j <= 8; ++j) {
            SCOPED_TRACE(j);
            const double moment = Integrate(
                [&](double u) { return std::pow(u, j) * kernel->Value(u); }, -c.support,
                c.support, c.breaks);
            const double squareMoment = Integrate(
                [&](double u) { return std::pow(u, j) * kernel->Value(u) * kernel->Value(u); },
                -c.support, c.support, c.breaks);
            ASSERT_TRUE(kernel->IntK(j, value, message)) << message;
            EXPECT_NEAR(value, moment, 1e-12 * std::max(1.0, std::abs(moment)));
            if (j % 2 != 0) {
                EXPECT_EQ(value, 0.0);
            }
            ASSERT_TRUE(kernel->IntK2(j, value, message)) << message;
            EXPECT_NEAR(value, squareMoment, 1e-12 * std::max(1.0, std::abs(squareMoment)));
            if (j % 2 != 0) {
                EXPECT_EQ(value, 0.0);
            }
        }

        // Tail masses against the quadrature of K from the lower end; the
        // GAUSSIAN tails carry the 1.2e-7 relative error of Erfc.
        const double tailTolerance = std::string(c.name) == "GAUSSIAN" ? 2e-7 : 1e-13;
        for (const double fraction : {-1.2, -1.0, -0.7, -0.5, -0.3, -0.1, 0.0, 0.2, 0.45, 0.8, 1.0}) {
            const double u = fraction * std::min(c.support, 3.0);
            SCOPED_TRACE(u);
            const double mass = Integrate([&](double t) { return kernel->Value(t); }, -c.support,
                                          std::clamp(u, -c.support, c.support), c.breaks);
            double below = -1.0, above = -1.0;
            kernel->TailMasses(u, below, above);
            EXPECT_NEAR(below, mass, tailTolerance);
            EXPECT_NEAR(above, 1.0 - mass, tailTolerance);
        }

        // The convolution constant: the kernel's value, our own nested
        // quadrature of its definition, and the stored digits.
        ASSERT_TRUE(kernel->IntKConv2(value, message)) << message;
        EXPECT_NEAR(value, ConvolutionConstant(*kernel, c), 1e-10);
        EXPECT_NEAR(value, c.storedConstant, c.storedTolerance);

        // The kernel constants of the bandwidth rules, from the equivalent
        // kernel K*_v(u) = sum_j (S^-1)[v][j] u^j K(u) integrated here:
        // V(v,p) = integral of K*_v^2 and B(v,p) = integral of u^(p+1) K*_v.
        for (const auto& [p, v] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{3, 2}}) {
            SCOPED_TRACE("p=" + std::to_string(p) + " v=" + std::to_string(v));
            const Vector row = InverseRow(*kernel, c, p, v);
            const auto equivalent = [&](double u) {
                double sum = 0.0;
                for (int j = 0; j <= p; ++j) sum += row[j] * std::pow(u, j);
                return sum * kernel->Value(u);
            };
            const double V = Integrate([&](double u) { return equivalent(u) * equivalent(u); },
                                       -c.support, c.support, c.breaks);
            const double B = Integrate([&](double u) { return std::pow(u, p + 1) * equivalent(u); },
                                       -c.support, c.support, c.breaks);
            ASSERT_TRUE(LPolyUtils::EquivalentKernelVariance(*kernel, p, v, value, message)) << message;
            EXPECT_NEAR(value, V, 1e-9 * V);
            ASSERT_TRUE(LPolyUtils::EquivalentKernelBias(*kernel, p, v, value, message)) << message;
            EXPECT_NEAR(value, B, 1e-9 * std::abs(B));
        }
        // C_(0,1) = (R(K) / mu2^2)^(1/5), the local linear constant.
        ASSERT_TRUE(LPolyUtils::LocalLinearConstant(*kernel, value, message)) << message;
        EXPECT_NEAR(value, std::pow(c.squareIntegral / (c.secondMoment * c.secondMoment), 0.2), 1e-13);
    }
}

TEST(KernelFunction, CosineConstantIsTheTrueIntegral) {
    // 3 - 279/(32 pi^2); the constant 5.6937 stored for it earlier is no
    // value of the integral and made the variance pilot 12 per cent too wide ((5.6937/2.1166)^(1/9)).
    const auto kernel = MakeKernel("COSINE");
    ASSERT_TRUE(kernel);
    double value = 0.0;
    std::string message;
    ASSERT_TRUE(kernel->IntKConv2(value, message)) << message;
    EXPECT_NEAR(value, 2.11660593011837, 1e-13);
}

TEST(KernelFunction, HigherMomentsOfTheScaledEpanechnikovUseTheRealPower) {
    // IntK2(j) = sqrt(5)^(j-1) 9/((j+1)(j+3)(j+5)): for j = 2, 3 sqrt 5 / 35,
    // which an integer half power (5^0 = 1) would make 9/105.
    const auto kernel = MakeKernel("EPANECHNIKOV");
    ASSERT_TRUE(kernel);
    double value = 0.0;
    std::string message;
    ASSERT_TRUE(kernel->IntK2(2, value, message)) << message;
    EXPECT_NEAR(value, 3.0 * std::sqrt(5.0) / 35.0, 1e-15);
    ASSERT_TRUE(kernel->IntK(4, value, message)) << message;
    EXPECT_NEAR(value, 25.0 * 3.0 / 35.0, 1e-14);  // 5^2 * 3/(5*7)
}

TEST(KernelFunction, ValuesVanishAtTheSupportBound) {
    struct Bound { const char* name; double u; };
    const Bound bounds[] = {{"RECTANGLE", 1.0}, {"EPAN2", 1.0}, {"BIWEIGHT", 1.0},
                            {"TRIANGLE", 1.0}, {"PARZEN", 1.0}, {"EPANECHNIKOV", std::sqrt(5.0)}};
    for (const Bound& b : bounds) {
        SCOPED_TRACE(b.name);
        const auto kernel = MakeKernel(b.name);
        ASSERT_TRUE(kernel);
        EXPECT_EQ(kernel->Value(b.u), 0.0);
        EXPECT_EQ(kernel->Value(-b.u), 0.0);
        EXPECT_GT(kernel->Value(0.999 * b.u), 0.0);
    }
    // COSINE includes its bound, where 1 + cos(pi) is 0 up to rounding.
    const auto cosine = MakeKernel("COSINE");
    ASSERT_TRUE(cosine);
    EXPECT_NEAR(cosine->Value(0.5), 0.0, 1e-15);
    EXPECT_EQ(cosine->Value(0.5000001), 0.0);
}

TEST(KernelFunction, TailMassesAtTheCentreAndOutsideTheSupport) {
    for (const KernelCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto kernel = MakeKernel(c.name);
        ASSERT_TRUE(kernel);
        double below = -1.0, above = -1.0;
        kernel->TailMasses(0.0, below, above);
        EXPECT_NEAR(below, 0.5, 2e-7);
        EXPECT_NEAR(above, 0.5, 2e-7);
        if (std::string(c.name) == "GAUSSIAN") continue;
        kernel->TailMasses(-2.0 * c.support, below, above);
        EXPECT_EQ(below, 0.0);
        EXPECT_EQ(above, 1.0);
        kernel->TailMasses(2.0 * c.support, below, above);
        EXPECT_EQ(below, 1.0);
        EXPECT_EQ(above, 0.0);
    }
    const auto rectangle = MakeKernel("RECTANGLE");
    ASSERT_TRUE(rectangle);
    double below = -1.0, above = -1.0;
    rectangle->TailMasses(-1.0, below, above);
    EXPECT_EQ(below, 0.0);
    EXPECT_EQ(above, 1.0);
    const auto triangle = MakeKernel("TRIANGLE");
    ASSERT_TRUE(triangle);
    triangle->TailMasses(2.0, below, above);
    EXPECT_EQ(below, 1.0);
    EXPECT_EQ(above, 0.0);
}

TEST(KernelFunction, FarGaussianTailKeepsItsRelativeAccuracy) {
    // The smaller tail is computed directly: at u = 8 the upper mass is
    // erfc(8/sqrt 2)/2 = 6.22e-16, which 1 - F(8) would round to 0 or 1e-16.
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    double below = 0.0, above = 0.0;
    kernel->TailMasses(8.0, below, above);
    const double exact = 0.5 * std::erfc(8.0 / std::sqrt(2.0));
    EXPECT_NEAR(above / exact, 1.0, 2e-7);
    EXPECT_EQ(below, 1.0 - above);
    kernel->TailMasses(-8.0, below, above);
    EXPECT_NEAR(below / exact, 1.0, 2e-7);
}

TEST(KernelFunction, ScaledValueAndTailMassesUseXOverH) {
    const auto kernel = MakeKernel("RECTANGLE");
    ASSERT_TRUE(kernel);
    EXPECT_DOUBLE_EQ(kernel->ScaledValue(2.0, 1.0), 0.25);  // K(1/2)/2
    double below = 0.0, above = 0.0;
    kernel->ScaledTailMasses(2.0, 1.0, below, above);
    EXPECT_DOUBLE_EQ(below, 0.75);
    EXPECT_DOUBLE_EQ(above, 0.25);
}

TEST(KernelFunction, NegativeOrderFailsWithAMessage) {
    const auto kernel = MakeKernel("EPAN2");
    ASSERT_TRUE(kernel);
    double value = 7.0;
    std::string message;
    EXPECT_FALSE(kernel->IntK(-2, value, message));
    EXPECT_EQ(message, "Err: IntK(j) needs j >= 0, not -2");
    EXPECT_FALSE(kernel->IntK2(-1, value, message));
    EXPECT_EQ(message, "Err: IntK2(j) needs j >= 0, not -1");
}

// A kernel that supplies only its value and tails.
class BareKernel final : public KernelFunction {
public:
    double Value(double u) const override { return std::abs(u) < 1.0 ? 0.5 : 0.0; }
    void TailMasses(double u, double& below, double& above) const override {
        below = std::clamp(0.5 * (u + 1.0), 0.0, 1.0);
        above = 1.0 - below;
    }
};

TEST(KernelFunction, BaseMomentsReportTheyAreMissing) {
    const BareKernel kernel;
    double value = 0.0;
    std::string message;
    EXPECT_FALSE(kernel.IntK(2, value, message));
    EXPECT_EQ(message, "IntK(j) not implemented for this kernel");
    EXPECT_FALSE(kernel.IntK2(0, value, message));
    EXPECT_EQ(message, "IntK2(j) not implemented for this kernel");
    EXPECT_FALSE(kernel.IntKConv2(value, message));
    EXPECT_EQ(message, "IntKConv2 not implemented for this kernel");
}

TEST(KernelFunction, RegistryHoldsTheEightNamesExactly) {
    const std::vector<std::string> expected = {"BIWEIGHT", "COSINE",    "EPAN2",    "EPANECHNIKOV",
                                               "GAUSSIAN", "PARZEN",    "RECTANGLE", "TRIANGLE"};
    EXPECT_EQ(RegisteredNames(KernelFunctionFactory()), expected);
    std::string message;
    EXPECT_FALSE(CreateKernelFunction("Gaussian", message));
    EXPECT_EQ(message, "Unknown Kernel: Gaussian");
}

}  // namespace
