/*
 * Checks the kernel constants and the rule-of-thumb bandwidth against closed forms, rounded
 * reference values and small cases worked by hand. Kernels come mostly from MakeKernel by
 * registered name, and one bare local class shows how a missing moment is reported. Success is
 * asserted before a result is read, since outputs mean nothing after a failure. Failure cases also
 * compare message text, so rewording an error breaks these tests.
 */
#include "numeric/kernel_constants.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernel_function.h"
#include "numeric/lpoly.h"
#include "numeric/numeric_testing.h"

namespace {

using namespace LPolyUtils;

const double kSqrtPi = std::sqrt(3.141592653589793);

using numeric_testing::MakeKernel;

using Constant = bool (*)(const KernelFunction&, double&, std::string&);

// Gaussian constants; the closed forms are those of Fan and Gijbels (1996)
// and Ruppert, Sheather and Wand (1995), and their values to 7 digits.
TEST(KernelConstants, GaussianConstantsMatchTheirClosedForms) {
    const auto k = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(k);
    std::string message;
    double value = 0.0;

    ASSERT_TRUE(LocalLinearConstant(*k, value, message)) << message;
    // With p = 1 and unit variance the constant is the fifth root of the integral of K^2, 1 / (2
    // sqrt(pi)). The tight check tests the arithmetic; the looser one below only has the digits of
    // the rounded reference.
    EXPECT_NEAR(value, std::pow(1.0 / (2.0 * kSqrtPi), 0.2), 1e-14);
    EXPECT_NEAR(value, 0.7763884, 5e-8);
    ASSERT_TRUE(LevelConstant(*k, 3, value, message)) << message;
    EXPECT_NEAR(value, 1.1601801, 5e-8);
    ASSERT_TRUE(EquivalentKernelVariance(*k, 3, 2, value, message)) << message;
    EXPECT_NEAR(value, 0.0528928, 5e-8);
    ASSERT_TRUE(EquivalentKernelBias(*k, 3, 2, value, message)) << message;
    // Row 2 of S^-1 is (-0.5, 0, 0.5, 0) and c is (3, 0, 15, 0), so B = -1.5 + 7.5 = 6.
    EXPECT_NEAR(value, 6.0, 1e-13);

    ASSERT_TRUE(CurvaturePilotConstant(*k, -1.0, value, message)) << message;
    EXPECT_NEAR(value, std::pow(3.0 / (8.0 * kSqrtPi), 1.0 / 7.0), 1e-13);
    EXPECT_NEAR(value, 0.8010076, 5e-8);
    // Zero is included to pin down which side of the sign test it falls on: it shares the factor
    // 30 with positive values.
    for (const double theta24 : {0.0, 2.0}) {
        ASSERT_TRUE(CurvaturePilotConstant(*k, theta24, value, message)) << message;
        EXPECT_NEAR(value, std::pow(15.0 / (16.0 * kSqrtPi), 1.0 / 7.0), 1e-13);
        EXPECT_NEAR(value, 0.9130303, 5e-8);
    }

    // C3 = (4 kappa)^(1/9) as B(0,1) = mu2 = 1.
    ASSERT_TRUE(VariancePilotConstant(*k, value, message)) << message;
    // Expanding (2K - K*K)^2 gives three Gaussian integrals: 4 times that of K^2, minus 4 times
    // that of K (K*K), plus that of (K*K)^2. Over the common divisor sqrt(2 pi) they are 2
    // sqrt(2), (4/3) sqrt(3) and 0.5.
    const double kappa = (2.0 * std::sqrt(2.0) + 0.5 - (4.0 / 3.0) * std::sqrt(3.0)) /
                         std::sqrt(2.0 * 3.141592653589793);
    EXPECT_NEAR(value, std::pow(4.0 * kappa, 1.0 / 9.0), 1e-14);
    EXPECT_NEAR(value, 1.0555084, 5e-8);

    ASSERT_TRUE(RSCAdjustment(*k, 1, 0, value, message)) << message;
    // Here mu_4 - Q = 3 - 1 = 2 cancels the divisor p + 1 - v = 2, and B = 1, so the factor is
    // exactly 1.
    EXPECT_NEAR(value, 1.0, 1e-14);
    ASSERT_TRUE(RSCAdjustment(*k, 3, 0, value, message)) << message;
    // B(0,3) = -3, mu_8 = 105 and Q = 81, so the base is (1/4) * 24 / 9 = 2/3, and its ninth root
    // is 0.9559.
    EXPECT_NEAR(value, 0.9559481, 5e-8);
}

TEST(KernelConstants, LocalLinearConstantIsRoughnessOverSquaredVariance) {
    // For p = 1, v = 0 the matrix route reduces to C = (R(K) / mu2^2)^(1/5)
    // with R(K) = IntK2(0): for EPAN2 (0.6 / 0.04)^(1/5) = 15^(1/5), for
    // RECTANGLE (0.5 / (1/9))^(1/5) = 4.5^(1/5), for TRIANGLE
    // ((2/3) / (1/36))^(1/5) = 24^(1/5).
    struct Case { const char* name; double expected; };
    // BIWEIGHT has roughness 5/7 and mu2 = 1/7, which gives 35^(1/5). The EPANECHNIKOV entry is a
    // bare roughness, the form the ratio takes when mu2 = 1.
    const Case cases[] = {{"EPAN2", std::pow(15.0, 0.2)},
                          {"RECTANGLE", std::pow(4.5, 0.2)},
                          {"TRIANGLE", std::pow(24.0, 0.2)},
                          {"BIWEIGHT", std::pow((5.0 / 7.0) * 49.0, 0.2)},
                          {"EPANECHNIKOV", std::pow(3.0 / (5.0 * std::sqrt(5.0)), 0.2)}};
    for (const Case& c : cases) {
        // Names the kernel in any failure message from this pass of the loop.
        SCOPED_TRACE(c.name);
        const auto k = MakeKernel(c.name);
        ASSERT_TRUE(k);
        double value = 0.0;
        std::string message;
        ASSERT_TRUE(LocalLinearConstant(*k, value, message)) << message;
        EXPECT_NEAR(value, c.expected, 1e-13);
    }
}

TEST(KernelConstants, MomentVectorsAndMatrices) {
    const auto k = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(k);
    std::vector<double> s;
    std::string message;
    ASSERT_TRUE(Svec(*k, 2, 6, s, message)) << message;
    // Compared exactly, so the kernel must return these moments without rounding error; the odd
    // ones are 0 by symmetry.
    EXPECT_EQ(s, (std::vector<double>{1.0, 0.0, 3.0, 0.0, 15.0}));
    // The length jhi - jlo + 1 is 0 here, which is valid and must also clear the old contents of
    // s; the next call has length -1 and fails.
    ASSERT_TRUE(Svec(*k, 3, 2, s, message)) << message;
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(Svec(*k, 4, 2, s, message));
    EXPECT_EQ(message, "Svec: JLO > JHI");

    // S for p = 2: [[1,0,1],[0,1,0],[1,0,3]], whose inverse is
    // [[1.5,0,-0.5],[0,1,0],[-0.5,0,0.5]].
    std::vector<std::vector<double>> m;
    ASSERT_TRUE(KernelMomentMatrix(*k, 2, m, message)) << message;
    EXPECT_EQ(m, (std::vector<std::vector<double>>{{1, 0, 1}, {0, 1, 0}, {1, 0, 3}}));
    ASSERT_TRUE(InverseMomentMatrix(*k, 2, m, message)) << message;
    const std::vector<std::vector<double>> inverse = {{1.5, 0, -0.5}, {0, 1, 0}, {-0.5, 0, 0.5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], inverse[i][j], 1e-15);
    ASSERT_TRUE(KernelSquareMomentMatrix(*k, 1, m, message)) << message;
    // The integral of K^2 is 1 / (2 sqrt(pi)), and K^2 has variance 1/2, hence the half in the
    // next entry.
    EXPECT_NEAR(m[0][0], 0.28209479177387814, 1e-16);
    EXPECT_NEAR(m[1][1], 0.28209479177387814 * 0.5, 1e-16);
    EXPECT_EQ(m[0][1], 0.0);
}

TEST(KernelConstants, EvenOrderLevelHasNoFiniteConstant) {
    // B(0,p) = 0 for even p: no optimal bandwidth, and no infinite value.
    const auto k = MakeKernel("EPAN2");
    ASSERT_TRUE(k);
    double value = 0.0;
    std::string message;
    EXPECT_FALSE(LevelConstant(*k, 2, value, message));
    EXPECT_EQ(message,
              "Err: Cannot select a bandwidth: AsymptoticConstant: the bias constant B(0,2) is 0 "
              "(p - v is even)");
    // With p = v = 0 the difference is 0, which counts as even, so the bias check must refuse this
    // too.
    EXPECT_FALSE(RSCAdjustment(*k, 0, 0, value, message));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("Err: Cannot select a bandwidth: RSCAdjustment", 0), 0u) << message;
    // v > p is caught by the first helper called, so the message carries that helper's name and
    // not AsymptoticConstant.
    EXPECT_FALSE(AsymptoticConstant(*k, 1, 2, value, message));
    EXPECT_EQ(message, "Err: EquivalentKernelVariance: needs 0 <= v <= p, not v = 2 and p = 1");
}

TEST(KernelConstants, KernelWithoutMomentsPassesItsMessageOn) {
    // Overrides only Value and TailMasses, so every moment request reaches the base class.
    class BareKernel final : public KernelFunction {
    public:
        double Value(double u) const override { return std::abs(u) < 1.0 ? 0.5 : 0.0; }
        void TailMasses(double, double& below, double& above) const override { below = above = 0.5; }
    };
    const BareKernel k;
    double value = 0.0;
    std::string message;
    // The first moment needed for S already fails, and its text must come back unchanged through
    // the matrix, variance and constant functions.
    EXPECT_FALSE(LocalLinearConstant(k, value, message));
    EXPECT_EQ(message, "IntK(j) not implemented for this kernel");
}

TEST(ROTBandwidth, CountsPointsAtTheTrimmedEndsAndRefusesZeroDerivatives) {
    // x = 0 .. 20: g = 1, so lo = 1 and hi = 19 are both counted. Only those
    // two carry d = 2, so T = 8, and h = C_(0,1) (18 sigma2 / 8)^(1/5).
    std::vector<double> x, d(21, 0.0);
    for (int i = 0; i <= 20; ++i) x.push_back(i);
    d[1] = d[19] = 2.0;
    // Counting either end would raise T from 8 to at least 10008 and shrink h visibly.
    d[0] = d[20] = 100.0;  // trimmed away
    const auto k = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(k);
    double h = 0.0, C = 0.0;
    std::string message;
    ASSERT_TRUE(LocalLinearConstant(*k, C, message)) << message;
    ASSERT_TRUE(ROTBandwidth(0, 1, x, d, 0.5, *k, h, message)) << message;
    EXPECT_NEAR(h, C * std::pow(18.0 * 0.5 / 8.0, 0.2), 1e-14);

    // The end values of 100 stay in place, so T is 0 only if they are really left out.
    d[1] = d[19] = 0.0;
    EXPECT_FALSE(ROTBandwidth(0, 1, x, d, 0.5, *k, h, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: ROTBandwidth: the pilot derivative estimates are all 0");
    // An empty x must be refused before x[0] is read.
    EXPECT_FALSE(ROTBandwidth(0, 1, {}, {}, 0.5, *k, h, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: ROTBandwidth: no observations");
}

}  // namespace
