#include "numeric/local_poly_fit.h"

#include <algorithm>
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

using numeric_testing::MakeKernel;

using numeric_testing::Data;
using numeric_testing::NoisySine;

double Polynomial(const Vector& c, double t) {
    double value = 0.0;
    for (std::size_t k = c.size(); k-- > 0;) value = value * t + c[k];
    return value;
}

// Weighted least squares in R 4.2.2 on NoisySine(40), weights K((x - x0)/h)/h:
//   w <- k((x - x0)/h)/h; coef(lm(y ~ poly(x - x0, p, raw = TRUE), weights = w))
// (lm(y ~ 1, weights = w) for p = 0), with k(u) = dnorm(u) for GAUSSIAN and
// ifelse(abs(u) < sqrt(5), 0.75*(1 - 0.2*u^2)/sqrt(5), 0) for EPANECHNIKOV.
struct LmCase {
    const char* kernel;
    double h;
    int p;
    double x0;
    Vector beta;
};

const LmCase kLmCases[] = {
    {"EPANECHNIKOV", 0.15, 0, 0.5, {-0.135346474034158}},
    {"EPANECHNIKOV", 0.15, 0, 0.02, {0.535609682930078}},
    {"EPANECHNIKOV", 0.15, 1, 0.5, {-0.139790353214124, -4.48521787905285}},
    {"EPANECHNIKOV", 0.15, 1, 0.02, {0.20836364622217, 2.83310012088706}},
    {"EPANECHNIKOV", 0.15, 3, 0.5,
     {-0.131650022913353, -6.17769429505347, -0.25603394346379, 35.3954297367595}},
    {"EPANECHNIKOV", 0.15, 3, 0.02,
     {0.206068368898632, 0.678395909129082, 30.9946610759085, -90.2698319410738}},
    {"GAUSSIAN", 0.1, 0, 0.5, {-0.130146906475117}},
    {"GAUSSIAN", 0.1, 0, 0.02, {0.395926423748691}},
    {"GAUSSIAN", 0.1, 1, 0.5, {-0.130017028930396, -4.99973424934956}},
    {"GAUSSIAN", 0.1, 1, 0.02, {0.186971517937504, 3.02850170638967}},
    {"GAUSSIAN", 0.1, 3, 0.5,
     {-0.120184542205727, -5.67909683816796, -0.972776754642445, 22.7085577763277}},
    {"GAUSSIAN", 0.1, 3, 0.02,
     {0.219653475022758, 0.0730524429566279, 34.6321163022032, -93.1458679191826}},
};

TEST(LocalFit, EqualsWeightedLeastSquaresOfR) {
    const Data d = NoisySine(40);
    for (const LmCase& c : kLmCases) {
        SCOPED_TRACE(std::string(c.kernel) + " p=" + std::to_string(c.p) + " x0=" +
                     std::to_string(c.x0));
        const auto kernel = MakeKernel(c.kernel);
        ASSERT_TRUE(kernel);
        Vector beta;
        std::string message;
        ASSERT_TRUE(LocalFit(d.x, d.y, *kernel, c.h, c.p, c.x0, beta, message)) << message;
        ASSERT_EQ(beta.size(), c.beta.size());
        for (std::size_t j = 0; j < beta.size(); ++j)
            EXPECT_NEAR(beta[j], c.beta[j], 1e-9 * std::max(1.0, std::abs(c.beta[j]))) << j;
    }
}

TEST(LocalFit, DegreeZeroIsTheKernelWeightedMean) {
    const Data d = NoisySine(30);
    const auto kernel = MakeKernel("BIWEIGHT");
    ASSERT_TRUE(kernel);
    double sw = 0.0, swy = 0.0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const double w = kernel->ScaledValue(0.2, d.x[i] - 0.3);
        sw += w;
        swy += w * d.y[i];
    }
    Vector beta;
    std::string message;
    ASSERT_TRUE(LocalFit(d.x, d.y, *kernel, 0.2, 0, 0.3, beta, message)) << message;
    EXPECT_NEAR(beta[0], swy / sw, 1e-14);
}

TEST(LocalFit, EquivalentKernelWeightsReproduceTheFit) {
    // beta_j = sum L[j][i] y_i; the level weights reproduce polynomials up to
    // the degree: sum L[0][i] = 1 and sum L[0][i] (x_i - x0)^k = 0 for k <= p.
    const Data d = NoisySine(40);
    const auto kernel = MakeKernel("TRIANGLE");
    ASSERT_TRUE(kernel);
    for (const int p : {0, 1, 2, 3}) {
        SCOPED_TRACE(p);
        Vector beta;
        Matrix L;
        std::string message;
        ASSERT_TRUE(LocalFitWithHat(d.x, d.y, *kernel, 0.3, p, 0.41, beta, L, message)) << message;
        ASSERT_EQ(L.size(), static_cast<std::size_t>(p + 1));
        for (int j = 0; j <= p; ++j) {
            double sum = 0.0;
            for (std::size_t i = 0; i < d.x.size(); ++i) sum += L[j][i] * d.y[i];
            EXPECT_NEAR(sum, beta[j], 1e-10 * std::max(1.0, std::abs(beta[j])));
        }
        for (int k = 0; k <= p; ++k) {
            double moment = 0.0;
            for (std::size_t i = 0; i < d.x.size(); ++i) moment += L[0][i] * std::pow(d.x[i] - 0.41, k);
            EXPECT_NEAR(moment, k == 0 ? 1.0 : 0.0, 1e-12);
        }
        // The level row alone, from one solve, is the same row.
        Vector level, beta2;
        ASSERT_TRUE(LocalFitWithLevelWeights(d.x, d.y, *kernel, 0.3, p, 0.41, beta2, level, message))
            << message;
        EXPECT_EQ(beta2, beta);
        for (std::size_t i = 0; i < d.x.size(); ++i) EXPECT_NEAR(level[i], L[0][i], 1e-13) << i;
    }
}

TEST(LocalFit, TooFewPointsInTheWindowFail) {
    const Vector x = {0.0, 1.0, 2.0, 3.0, 4.0}, y = {1.0, 2.0, 0.0, 1.0, 3.0};
    const auto kernel = MakeKernel("EPAN2");
    ASSERT_TRUE(kernel);
    Vector beta;
    std::string message;
    // No point within h = 0.4 of 2.5: a row of zeros.
    EXPECT_FALSE(LocalFit(x, y, *kernel, 0.4, 0, 2.5, beta, message));
    EXPECT_EQ(message, "Singular matrix in routine ludcmp");
    // One point (x = 2) for a line: singular, not a line through rounding.
    message.clear();
    EXPECT_FALSE(LocalFit(x, y, *kernel, 0.6, 1, 2.1, beta, message));
    EXPECT_EQ(message, "Singular matrix in routine ludcmp");
    // Two points of one abscissa are still one point for a line.
    EXPECT_FALSE(LocalFit({1.0, 1.0, 5.0}, {0.0, 2.0, 1.0}, *kernel, 0.5, 1, 1.0, beta, message));
    // The same window suffices for a constant.
    ASSERT_TRUE(LocalFit(x, y, *kernel, 0.6, 0, 2.1, beta, message)) << message;
    EXPECT_DOUBLE_EQ(beta[0], 0.0);
}

TEST(LocalFit, BadArgumentsFail) {
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    Vector beta;
    std::string message;
    EXPECT_FALSE(LocalFit({1.0, 2.0, 3.0}, {1.0, 2.0}, *kernel, 1.0, 1, 2.0, beta, message));
    EXPECT_EQ(message, "Err: LPolyUtils: x and y must have same size");
    for (const double h : Vector{0.0, -1.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(LocalFit({1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, *kernel, h, 1, 2.0, beta, message));
        EXPECT_EQ(message, "Err: LPolyUtils: the bandwidth must be finite and positive");
    }
    EXPECT_FALSE(LocalFit({1.0, 2.0}, {1.0, 2.0}, *kernel, 1.0, -1, 2.0, beta, message));
    EXPECT_EQ(message, "Err: LPolyUtils: the degree must be non-negative");
}

TEST(GetDerivative, ScalesByTheFactorialAndIsZeroPastTheDegree) {
    const Vector beta = {1.5, -2.0, 0.75};
    double value = 0.0;
    std::string message;
    ASSERT_TRUE(GetDerivative(beta, 0, value, message));
    EXPECT_EQ(value, 1.5);
    ASSERT_TRUE(GetDerivative(beta, 2, value, message));
    EXPECT_EQ(value, 1.5);  // 2! * 0.75
    ASSERT_TRUE(GetDerivative(beta, 5, value, message));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(GetDerivative(beta, -1, value, message));
    EXPECT_EQ(message, "LPolyUtils: negative v");
    EXPECT_FALSE(GetDerivative({}, 0, value, message));
    EXPECT_EQ(message, "LPolyUtils: Empty beta");
}

TEST(PolyDerivatives, GivesEveryDerivativeAtThePoint) {
    // 1 + 2t + 3t^2 at 2: 17, 2 + 6t = 14, 6.
    EXPECT_EQ(PolyDerivatives({1.0, 2.0, 3.0}, 2.0), (Vector{17.0, 14.0, 6.0}));
    // t^4 - t at -1: 2, 4t^3 - 1 = -5, 12t^2 = 12, 24t = -24, 24.
    EXPECT_EQ(PolyDerivatives({0.0, -1.0, 0.0, 0.0, 1.0}, -1.0), (Vector{2.0, -5.0, 12.0, -24.0, 24.0}));
    EXPECT_EQ(PolyDerivatives({4.0}, 9.0), (Vector{4.0}));
}

TEST(LocalDerivatives, ExactCubicGivesExactDerivatives) {
    // m(x) = 1 - x + 2x^2 - 0.5x^3: a local cubic reproduces it, so every
    // second-derivative estimate is m''(x) = 4 - 3x and the RSS is 0.
    Vector x, y;
    for (int i = 0; i < 30; ++i) {
        x.push_back(0.1 * i);
        y.push_back(Polynomial({1.0, -1.0, 2.0, -0.5}, 0.1 * i));
    }
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    Vector d;
    double sigma2 = -1.0;
    std::string message;
    ASSERT_TRUE(LocalDerivativesAndVariance(*kernel, x, y, 3, 2, 0.5, d, sigma2, message)) << message;
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(d[i], 4.0 - 3.0 * x[i], 1e-8) << i;
    EXPECT_NEAR(sigma2, 0.0, 1e-20);
    ASSERT_TRUE(LocalDerivativesSimple(*kernel, x, y, 3, 1, 0.5, d, sigma2, message)) << message;
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(d[i], -1.0 + 4.0 * x[i] - 1.5 * x[i] * x[i], 1e-8) << i;
    EXPECT_NEAR(sigma2, 0.0, 1e-20);
}

TEST(LocalDerivatives, VarianceDividesByTheSmootherDegreesOfFreedom) {
    // sigma2 = RSS / (n - 2 tr S + tr S S'), S built here row by row from
    // the equivalent-kernel weights; the simple estimate divides by n - p - 1.
    const Data d = NoisySine(50);
    const auto kernel = MakeKernel("EPANECHNIKOV");
    ASSERT_TRUE(kernel);
    const double h = 0.08;
    double rss = 0.0, trace = 0.0, squares = 0.0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        Vector beta;
        Matrix L;
        std::string message;
        ASSERT_TRUE(LocalFitWithHat(d.x, d.y, *kernel, h, 1, d.x[i], beta, L, message)) << message;
        rss += (d.y[i] - beta[0]) * (d.y[i] - beta[0]);
        trace += L[0][i];
        for (const double l : L[0]) squares += l * l;
    }
    const double n = static_cast<double>(d.x.size());
    Vector deriv;
    double sigma2 = 0.0;
    std::string message;
    ASSERT_TRUE(LocalDerivativesAndVariance(*kernel, d.x, d.y, 1, 0, h, deriv, sigma2, message))
        << message;
    EXPECT_NEAR(sigma2, rss / (n - 2.0 * trace + squares), 1e-12);
    ASSERT_TRUE(LocalDerivativesSimple(*kernel, d.x, d.y, 1, 0, h, deriv, sigma2, message)) << message;
    EXPECT_NEAR(sigma2, rss / (n - 2.0), 1e-12);
}

TEST(LocalDerivatives, ZeroDenominatorsFail) {
    // Two points and a line: n - p - 1 = 0, and the line interpolates
    // (S = I), so n - 2 tr S + tr S S' = 0 as well.
    const Vector x = {0.0, 1.0}, y = {1.0, 3.0};
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    Vector d;
    double sigma2 = 0.0;
    std::string message;
    EXPECT_FALSE(LocalDerivativesSimple(*kernel, x, y, 1, 0, 1.0, d, sigma2, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: LocalDerivativesSimple: n - p - 1 is not positive");
    EXPECT_FALSE(LocalDerivativesAndVariance(*kernel, x, y, 1, 0, 1.0, d, sigma2, message));
    EXPECT_EQ(message,
              "Err: Cannot select a bandwidth: LocalDerivativesAndVariance: the variance "
              "denominator n - 2 tr(S) + tr(S S') is not positive");
    EXPECT_FALSE(LocalDerivativesSimple(*kernel, {}, {}, 0, 0, 1.0, d, sigma2, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: LocalDerivativesSimple: no observations");
}

// The fixture with x_k = x_(k-1) for every k = 1 mod 4 (ties), shuffled.
SortedSample TiedSample(int n) {
    const Data d = NoisySine(n);
    Vector x, y;
    for (int i = 0; i < n; ++i) {
        const int k = (i * 37) % n;
        x.push_back(d.x[k % 4 == 1 ? k - 1 : k]);
        y.push_back(d.y[k]);
    }
    return SortSample(x, y);
}

// The fit at x_i of the data without observation i, by LocalFit on a copy.
bool RefitWithout(const SortedSample& s, const KernelFunction& kernel, double h, int p,
                  std::size_t i, double& value) {
    Vector x = s.x, y = s.y, beta;
    x.erase(x.begin() + static_cast<std::ptrdiff_t>(i));
    y.erase(y.begin() + static_cast<std::ptrdiff_t>(i));
    std::string message;
    if (!LocalFit(x, y, kernel, h, p, s.x[i], beta, message)) return false;
    value = beta[0];
    return true;
}

TEST(LeaveOneOutErrors, EqualRefitsWithoutTheObservation) {
    // e_i / (1 - L_ii) from the full-data fit is the leave-one-out error
    // exactly; the windowed sums give it to rounding, for every kernel and
    // with ties in x.
    const SortedSample s = TiedSample(120);
    for (const char* name : {"GAUSSIAN", "EPANECHNIKOV", "BIWEIGHT", "COSINE", "EPAN2", "PARZEN",
                             "RECTANGLE", "TRIANGLE"}) {
        const auto kernel = MakeKernel(name);
        ASSERT_TRUE(kernel);
        for (const int p : {0, 1, 2}) {
            SCOPED_TRACE(std::string(name) + " p=" + std::to_string(p));
            const double h = 0.08;
            Vector errors;
            ASSERT_TRUE(LeaveOneOutErrors(*kernel, s, p, h, 5, 115, errors));
            ASSERT_EQ(errors.size(), 110u);
            for (std::size_t i = 5; i < 115; ++i) {
                double refit = 0.0;
                ASSERT_TRUE(RefitWithout(s, *kernel, h, p, i, refit)) << i;
                EXPECT_NEAR(errors[i - 5], s.y[i] - refit, 1e-9) << i;
            }
        }
    }
}

TEST(LeaveOneOutErrors, RefitWhereTheHatValueIsNearOne) {
    // The middle point's neighbours sit at the edge of its window, so its
    // hat value is 1 - 4e-5 and e / (1 - L) would keep few digits: the error
    // comes from the fit without it, the mean of its neighbours.
    const SortedSample s = SortSample({0.0, 4.00001, 5.0, 5.99999, 10.0}, {1.0, 2.0, 7.0, 4.0, 5.0});
    const auto kernel = MakeKernel("EPAN2");
    ASSERT_TRUE(kernel);
    Vector residuals, hats, errors;
    ASSERT_TRUE(HatResiduals(*kernel, s, 0, 1.0, 2, 3, residuals, hats));
    EXPECT_GT(hats[0], 1.0 - 1e-4);
    ASSERT_TRUE(LeaveOneOutErrors(*kernel, s, 0, 1.0, 2, 3, errors));
    EXPECT_NEAR(errors[0], 7.0 - 3.0, 1e-12);
}

TEST(LeaveOneOutErrors, FailWhereAFitWithoutTheObservationIsSingular) {
    // Within 0.45 of x = 0.5 lie 0.1 and 0.9: without 0.5 they carry a line
    // but not a parabola; a second observation at 0.5 carries it.
    const auto kernel = MakeKernel("EPAN2");
    ASSERT_TRUE(kernel);
    Vector errors;
    const SortedSample lone = SortSample({0.0, 0.1, 0.5, 0.9, 1.0}, {1.0, 2.0, 3.0, 2.0, 1.0});
    EXPECT_TRUE(LeaveOneOutErrors(*kernel, lone, 1, 0.45, 2, 3, errors));
    EXPECT_NEAR(errors[0], 3.0 - 2.0, 1e-12);
    EXPECT_FALSE(LeaveOneOutErrors(*kernel, lone, 2, 0.45, 2, 3, errors));
    const SortedSample twin =
        SortSample({0.0, 0.1, 0.5, 0.5, 0.9, 1.0}, {1.0, 2.0, 3.0, 3.5, 2.0, 1.0});
    EXPECT_TRUE(LeaveOneOutErrors(*kernel, twin, 2, 0.45, 2, 4, errors));
    double refit = 0.0;
    ASSERT_TRUE(RefitWithout(twin, *kernel, 0.45, 2, 2, refit));
    EXPECT_NEAR(errors[0], 3.0 - refit, 1e-10);
}

TEST(HatResiduals, EqualTheLevelWeightOfEachObservation) {
    const SortedSample s = TiedSample(90);
    for (const char* name : {"GAUSSIAN", "EPANECHNIKOV", "PARZEN", "COSINE"}) {
        const auto kernel = MakeKernel(name);
        ASSERT_TRUE(kernel);
        SCOPED_TRACE(name);
        Vector residuals, hats;
        ASSERT_TRUE(HatResiduals(*kernel, s, 1, 0.1, 0, s.Size(), residuals, hats));
        for (std::size_t i = 0; i < s.Size(); ++i) {
            Vector beta, level;
            std::string message;
            ASSERT_TRUE(LocalFitWithLevelWeights(s.x, s.y, *kernel, 0.1, 1, s.x[i], beta, level,
                                                 message))
                << message;
            EXPECT_NEAR(residuals[i], s.y[i] - beta[0], 1e-11) << i;
            EXPECT_NEAR(hats[i], level[i], 1e-12) << i;
        }
    }
}

TEST(LocalDerivatives, SeriesOfTheNormalKernelGiveTheSameFits) {
    // 400 points and h = 0.1: the normal kernel's sums come from its series
    // (window_moments); the fits one by one from the weights agree.
    const Data d = NoisySine(400);
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    for (const int p : {1, 3}) {
        SCOPED_TRACE(p);
        const double h = 0.1;
        ASSERT_TRUE(MakeMomentSweep(*kernel, SortSample(d.x, d.y), h, {2 * p, 2 * p, p}, 400));
        Vector deriv;
        double sigma2 = 0.0;
        std::string message;
        ASSERT_TRUE(LocalDerivativesAndVariance(*kernel, d.x, d.y, p, 1, h, deriv, sigma2, message))
            << message;
        double rss = 0.0, trace = 0.0, squares = 0.0;
        for (std::size_t i = 0; i < d.x.size(); i += 1) {
            Vector beta;
            Matrix L;
            ASSERT_TRUE(LocalFitWithHat(d.x, d.y, *kernel, h, p, d.x[i], beta, L, message)) << message;
            EXPECT_NEAR(deriv[i], beta[1], 1e-9 * std::max(1.0, std::abs(beta[1]))) << i;
            rss += (d.y[i] - beta[0]) * (d.y[i] - beta[0]);
            trace += L[0][i];
            for (const double l : L[0]) squares += l * l;
        }
        const double n = static_cast<double>(d.x.size());
        EXPECT_NEAR(sigma2, rss / (n - 2.0 * trace + squares), 1e-10 * sigma2);
    }
}

TEST(ThetaEstimator, TrimsStrictlyAndDividesByAllPoints) {
    const Vector X = {0.0, 1.0, 2.0, 3.0, 4.0}, r = {1.0, 2.0, 3.0, 4.0, 5.0},
                 s = {2.0, 2.0, 2.0, 2.0, 2.0};
    double theta = 0.0;
    std::string message;
    // c = 0: the points at a = 0 and b = 4 are left out: (4 + 6 + 8) / 5.
    ASSERT_TRUE(ThetaEstimator(X, r, s, 0.0, 4.0, 0.0, theta, message));
    EXPECT_DOUBLE_EQ(theta, 18.0 / 5.0);
    // c = 0.25: lo = 1 and hi = 3 are left out too: 6 / 5.
    ASSERT_TRUE(ThetaEstimator(X, r, s, 0.0, 4.0, 0.25, theta, message));
    EXPECT_DOUBLE_EQ(theta, 6.0 / 5.0);
    EXPECT_FALSE(ThetaEstimator(X, r, {1.0}, 0.0, 4.0, 0.0, theta, message));
    EXPECT_EQ(message, "ThetaEstimator: X, dmr, and dms must have same size");
}

// Three exact quadratics on consecutive runs of 33, 33 and 34 points of
// x = 0, 0.1, ..., 9.9: the cut of 100 points into three blocks.
Data ThreeQuadratics() {
    Data d;
    const Vector pieces[] = {{1.0, 0.5, 0.3}, {-2.0, 1.0, -0.2}, {0.5, -0.3, 0.1}};
    for (int i = 0; i < 100; ++i) {
        const int piece = i < 33 ? 0 : (i < 66 ? 1 : 2);
        d.x.push_back(0.1 * i);
        d.y.push_back(Polynomial(pieces[piece], 0.1 * i));
    }
    return d;
}

TEST(BlockedFits, CpFindsTheThreeBlocksOf33_33_34) {
    // N = 3 fits exactly: Cp(3) = 0 - (100 - 30) = -70, below every other N,
    // whose blocks straddle a change of quadratic. Then sigma2 = 0, theta24 =
    // 0 (no fourth derivative) and theta22 = (33 0.6^2 + 33 0.4^2 + 34 0.2^2)/100.
    const Data d = ThreeQuadratics();
    double theta22 = 0.0, theta24 = 1.0, sigma2 = 1.0;
    std::string message;
    ASSERT_TRUE(BlockedQuarticFit(d.x, d.y, theta22, theta24, sigma2, message)) << message;
    EXPECT_NEAR(sigma2, 0.0, 1e-12);
    EXPECT_NEAR(theta24, 0.0, 1e-6);
    const double expected = (33 * 0.36 + 33 * 0.16 + 34 * 0.04) / 100.0;
    EXPECT_NEAR(theta22, expected, 1e-6);
    double theta = 0.0;
    ASSERT_TRUE(BlockedPolyFit(d.x, d.y, 4, 2, theta, sigma2, message)) << message;
    EXPECT_NEAR(theta, expected, 1e-6);
    EXPECT_NEAR(sigma2, 0.0, 1e-12);
}

TEST(BlockedFits, FewerThan40PointsUseOneBlock) {
    // Two quadratics joined after 20 points: 39 points allow one block only,
    // a global quartic that leaves residuals; 40 points allow two blocks of
    // 20, which fit exactly.
    for (const int n : {39, 40}) {
        SCOPED_TRACE(n);
        Vector x, y;
        for (int i = 0; i < n; ++i) {
            x.push_back(0.1 * i);
            y.push_back(i < 20 ? Polynomial({1.0, 0.5, 0.3}, 0.1 * i)
                               : Polynomial({3.0, -1.0, 0.0}, 0.1 * i));
        }
        double theta22 = 0.0, theta24 = 0.0, sigma2 = 0.0;
        std::string message;
        ASSERT_TRUE(BlockedQuarticFit(x, y, theta22, theta24, sigma2, message)) << message;
        if (n == 39) {
            EXPECT_GT(sigma2, 1e-4);
        } else {
            EXPECT_NEAR(sigma2, 0.0, 1e-12);
            EXPECT_NEAR(theta22, 0.5 * 0.36, 1e-6);  // m'' = 0.6, then 0
        }
    }
}

TEST(BlockedFits, PolyFitOfDegreeFourEqualsTheQuarticFit) {
    const Data d = NoisySine(137);
    double theta22 = 0.0, theta24 = 0.0, sigma2Q = 0.0, theta = 0.0, sigma2 = 0.0;
    std::string message;
    ASSERT_TRUE(BlockedQuarticFit(d.x, d.y, theta22, theta24, sigma2Q, message)) << message;
    ASSERT_TRUE(BlockedPolyFit(d.x, d.y, 4, 2, theta, sigma2, message)) << message;
    EXPECT_NEAR(theta, theta22, 1e-9 * theta22);
    EXPECT_NEAR(sigma2, sigma2Q, 1e-12 * sigma2Q);
    // The deterministic noise has variance about 0.09.
    EXPECT_NEAR(sigma2Q, 0.09, 0.03);
}

TEST(BlockedFits, DataAreBlockedInOrderOfX) {
    // The same data in another order give the same blocks.
    const Data d = ThreeQuadratics();
    Vector x = d.x, y = d.y;
    for (std::size_t i = 0; i < x.size(); i += 2) {
        std::swap(x[i], x[x.size() - 1 - i]);
        std::swap(y[i], y[y.size() - 1 - i]);
    }
    double theta22 = 0.0, theta24 = 0.0, sigma2 = 1.0;
    std::string message;
    ASSERT_TRUE(BlockedQuarticFit(x, y, theta22, theta24, sigma2, message)) << message;
    EXPECT_NEAR(sigma2, 0.0, 1e-12);
}

TEST(BlockedFits, TooFewObservationsFail) {
    // Five points fit a quartic exactly: n - 5N = 0.
    const Vector x = {0.0, 1.0, 2.0, 3.0, 4.0}, y = {1.0, 0.0, 2.0, 1.0, 3.0};
    double a = 0.0, b = 0.0, c = 0.0;
    std::string message;
    EXPECT_FALSE(BlockedQuarticFit(x, y, a, b, c, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: BlockedQuarticFit: n - 5N is not positive");
    // Degree 6 on five points: least squares fails, the SVD solution is
    // exact, and n - N(q + 1) = -2.
    EXPECT_FALSE(BlockedPolyFit(x, y, 6, 2, a, b, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: BlockedPolyFit: n - N(q + 1) is not positive");
    EXPECT_FALSE(BlockedQuarticFit({}, {}, a, b, c, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: BlockedQuarticFit: no observations");
}

TEST(RSCAtPoint, AgreesWithTheEquivalentKernel) {
    // With L the equivalent-kernel weights of the same fit: beta is the local
    // fit, V = sum L[0][i]^2 and tr(S^-1 S*) = sum_i w_i sum_j (x_i - x0)^j L[j][i].
    const Data d = NoisySine(60);
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    const double h = 0.07, x0 = 0.37;
    const int p = 1;
    Vector beta, fit;
    Matrix L;
    std::string message;
    ASSERT_TRUE(LocalFitWithHat(d.x, d.y, *kernel, h, p, x0, fit, L, message)) << message;
    double V = 0.0, trace = 0.0, weights = 0.0, wrss = 0.0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const double w = kernel->ScaledValue(h, d.x[i] - x0);
        const double t = d.x[i] - x0;
        V += L[0][i] * L[0][i];
        trace += w * (L[0][i] + t * L[1][i]);
        weights += w;
        const double r = d.y[i] - fit[0] - fit[1] * t;
        wrss += w * r * r;
    }
    double rsc = 0.0, sigma2 = 0.0;
    ASSERT_TRUE(RSCAtPoint(d.x, d.y, *kernel, p, x0, h, rsc, beta, sigma2, message)) << message;
    EXPECT_NEAR(beta[0], fit[0], 1e-10);
    EXPECT_NEAR(beta[1], fit[1], 1e-8);
    EXPECT_NEAR(sigma2, wrss / (weights - trace), 1e-10);
    EXPECT_NEAR(rsc, sigma2 * (1.0 + 2.0 * V), 1e-10);
}

TEST(RSCAtPoint, NoWeightFails) {
    const auto kernel = MakeKernel("RECTANGLE");
    ASSERT_TRUE(kernel);
    double rsc = 0.0, sigma2 = 0.0;
    Vector beta;
    std::string message;
    EXPECT_FALSE(RSCAtPoint({0.0, 1.0, 2.0}, {1.0, 2.0, 0.0}, *kernel, 1, 10.0, 0.5, rsc, beta,
                            sigma2, message));
    EXPECT_EQ(message.rfind("Err: Cannot select a bandwidth: RSCAtPoint: the sum of weights", 0), 0u)
        << message;
}

TEST(MSESolve, BiasOfAnExactPolynomialIsTheFitError) {
    // Data on a cubic c; a local line (p = 1) with the cubic's own
    // coefficients about x0 as the pilot (a = 2) predicts its bias exactly:
    // with sigma2 = 0, mse_k = (beta_k - true_k)^2.
    const Vector c = {0.5, -1.0, 3.0, -2.0};
    Vector x, y;
    for (int i = 0; i < 25; ++i) {
        x.push_back(0.04 * i);
        y.push_back(Polynomial(c, 0.04 * i));
    }
    const double x0 = 0.3;
    const Vector about = PolyDerivatives(c, x0);  // k! times the coefficients about x0
    const Vector abeta = {about[0], about[1], about[2] / 2.0, about[3] / 6.0};
    const auto kernel = MakeKernel("EPAN2");
    ASSERT_TRUE(kernel);
    Vector mse, beta;
    std::string message;
    ASSERT_TRUE(MSESolve(x, y, *kernel, 1, x0, 0.25, 2, abeta, 0.0, mse, beta, message)) << message;
    ASSERT_EQ(mse.size(), 2u);
    EXPECT_NEAR(mse[0], (beta[0] - abeta[0]) * (beta[0] - abeta[0]), 1e-14);
    EXPECT_NEAR(mse[1], (beta[1] - abeta[1]) * (beta[1] - abeta[1]), 1e-12);
    EXPECT_GT(mse[0], 1e-8);
    // The variance term adds sigma2 (S^-1 S* S^-1)[k][k] > 0.
    Vector noisy;
    ASSERT_TRUE(MSESolve(x, y, *kernel, 1, x0, 0.25, 2, abeta, 0.5, noisy, beta, message)) << message;
    EXPECT_GT(noisy[0], mse[0]);
    EXPECT_FALSE(MSESolve(x, y, *kernel, 1, x0, 0.25, 2, {1.0, 2.0, 3.0}, 0.0, mse, beta, message));
    EXPECT_EQ(message, "MSESolve: Size(abeta) != p+a+1");
}

TEST(DesignMatrix, HoldsPowersAboutX0) {
    const Matrix X = DesignMatrix({1.0, 3.0}, 3, 2.0);
    EXPECT_EQ(X, (Matrix{{1.0, -1.0, 1.0, -1.0}, {1.0, 1.0, 1.0, 1.0}}));
}

}  // namespace
