#include "numeric/bandwidth_selector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernel_function.h"
#include "numeric/lpoly.h"
#include "numeric/numeric_testing.h"

namespace {

using Vector = std::vector<double>;

using numeric_testing::Data;
using numeric_testing::NoisySine;

using numeric_testing::MakeKernel;

std::unique_ptr<BandwidthSelector> MakeSelector(const std::string& name) {
    std::string message;
    auto selector = CreateBandwidthSelector(name, message);
    EXPECT_TRUE(selector) << message;
    return selector;
}

const std::vector<std::string> kNames = {"AIC", "CV",  "DPI", "FG_ROT", "FPE", "GCV",     "IROT",
                                         "MSE", "ROT", "RSC", "RSW_ROT", "SHI", "STE", "T"};

TEST(BandwidthSelector, RegistryHoldsTheFourteenNames) {
    EXPECT_EQ(RegisteredNames(BandwidthSelectorFactory()), kNames);
    std::string message;
    EXPECT_FALSE(CreateBandwidthSelector("dpi", message));
    EXPECT_EQ(message, "Unknown BandwidthSelector: dpi");
}

TEST(BandwidthSelector, EverySelectorFindsAFinitePositiveBandwidthOnTheFixture) {
    // The curvature of sin(2 pi x) and noise of sd 0.3 put every sensible
    // local linear bandwidth between a few hundredths and a few tenths.
    const Data d = NoisySine(200);
    for (const char* kernelName : {"EPANECHNIKOV", "GAUSSIAN"}) {
        const auto kernel = MakeKernel(kernelName);
        ASSERT_TRUE(kernel);
        for (const std::string& name : kNames) {
            SCOPED_TRACE(std::string(kernelName) + " " + name);
            const auto selector = MakeSelector(name);
            ASSERT_TRUE(selector);
            std::string message;
            ASSERT_TRUE(selector->Select(d.x, d.y, 1, *kernel, message)) << message;
            double h = 0.0;
            ASSERT_TRUE(selector->GetBandwidth(0.3, h, message));
            EXPECT_TRUE(std::isfinite(h));
            EXPECT_GT(h, 0.01);
            EXPECT_LT(h, 0.5);
            double elsewhere = 0.0;
            ASSERT_TRUE(selector->GetBandwidth(0.9, elsewhere, message));
            EXPECT_EQ(elsewhere, h);
        }
    }
}

TEST(BandwidthSelector, DirectPlugInAgreesWithKernSmooth) {
    // R 4.2.2, KernSmooth 2.23.20, on the fixture above (x ascending):
    //   i <- 0:199; x <- (i + 0.5 + 0.3*sin(7.3*i))/200
    //   y <- sin(2*pi*x) + 0.3*sqrt(2)*sin(0.7*i*i + 1.3*i)
    //   dpill(x, y, trim = 0)     # 0.03781498695
    // dpill bins the data on 401 points, so it agrees to about 1 per cent.
    // The same rule computed in R without binning (blocked quartics by lm on
    // blocks of 67, 67, 66 points chosen by Cp, local cubic and local linear
    // fits by weighted lm at every x_i, dnorm weights) gives 0.037442584,
    // which pins the digits.
    const Data d = NoisySine(200);
    const auto kernel = MakeKernel("GAUSSIAN");
    const auto selector = MakeSelector("DPI");
    ASSERT_TRUE(kernel && selector);
    std::string message;
    ASSERT_TRUE(selector->Select(d.x, d.y, 1, *kernel, message)) << message;
    double h = 0.0;
    ASSERT_TRUE(selector->GetBandwidth(0.0, h, message));
    EXPECT_NEAR(h, 0.03781498695, 0.01 * 0.03781498695);
    EXPECT_NEAR(h, 0.037442584, 1e-6 * 0.037442584);
}

TEST(BandwidthSelector, CrossValidationAgreesWithAnIndependentWindowedCV) {
    // R 4.2.2: the exact windowed leave-one-out CV of the peer script
    // (../shared/peers/bw_data_and_peer.R: prefix sums of x^k, e_i/(1 - L_ii),
    // the same golden section and tolerance) on the fixture:
    //   i <- 0:(n-1); x <- (i + 0.5 + 0.3*sin(7.3*i))/n
    //   y <- sin(2*pi*x) + 0.3*sqrt(2)*sin(0.7*i*i + 1.3*i)
    //   gold(function(hh) cv_epan(x, y, hh*sqrt(5)), W/n, (W/n + W/2)/2, W/2, 0.001)
    struct Case { int n; double h; };
    const Case cases[] = {{200, 0.051143599696}, {1000, 0.028858208023}};
    const auto kernel = MakeKernel("EPANECHNIKOV");
    ASSERT_TRUE(kernel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const Data d = NoisySine(c.n);
        const auto selector = MakeSelector("CV");
        ASSERT_TRUE(selector);
        std::string message;
        ASSERT_TRUE(selector->Select(d.x, d.y, 1, *kernel, message)) << message;
        double h = 0.0;
        ASSERT_TRUE(selector->GetBandwidth(0.0, h, message));
        EXPECT_NEAR(h, c.h, 1e-9 * c.h);
    }
}

TEST(BandwidthSelector, WindowedFitsSelectWhatTheFullRefitsSelected) {
    // The selectors fit only the observations within the kernel's reach
    // (moment sums from prefix sums or series, leave-one-out errors from
    // the hat values). Before that, every fit ran over all n observations
    // and cross-validation refitted the data without each observation; the
    // bandwidths that code selected on the fixture, degree 1 unless given:
    struct Case { int n; const char* kernel; const char* selector; int degree; double h; };
    const Case cases[] = {
        {200, "EPANECHNIKOV", "CV", 1, 0.05114359969585322},
        {200, "EPANECHNIKOV", "CV", 0, 0.050712927541055483},
        {200, "EPANECHNIKOV", "CV", 3, 0.13876932046399409},
        {200, "EPANECHNIKOV", "GCV", 1, 0.05114359969585322},
        {200, "EPANECHNIKOV", "AIC", 1, 0.046936167429637507},
        {200, "EPANECHNIKOV", "DPI", 1, 0.037382408685999048},
        {200, "EPANECHNIKOV", "STE", 1, 0.031282645201457196},
        {200, "EPANECHNIKOV", "IROT", 1, 0.037562864656673016},
        {200, "EPANECHNIKOV", "RSC", 1, 0.047506419715267006},
        {200, "EPANECHNIKOV", "MSE", 1, 0.047889103717138129},
        {200, "GAUSSIAN", "CV", 1, 0.045292616210865992},
        {200, "GAUSSIAN", "CV", 2, 0.11493086567691685},
        {200, "GAUSSIAN", "GCV", 0, 0.046058519911807635},
        {200, "GAUSSIAN", "DPI", 1, 0.037442590493178961},
        {200, "GAUSSIAN", "STE", 1, 0.032100730310781908},
        {200, "GAUSSIAN", "IROT", 1, 0.038608937591446603},
        {200, "GAUSSIAN", "RSC", 1, 0.047864194634106072},
        {200, "PARZEN", "CV", 1, 0.16100690625100814},
        {200, "PARZEN", "DPI", 1, 0.13033566254700479},
        {200, "PARZEN", "MSE", 1, 0.16871870129566069},
        {200, "TRIANGLE", "GCV", 1, 0.12520695196157183},
        {200, "TRIANGLE", "STE", 1, 0.075663102477182206},
        {200, "BIWEIGHT", "CV", 1, 0.13180712573393605},
        {200, "BIWEIGHT", "DPI", 1, 0.099277380281391103},
        {200, "COSINE", "CV", 1, 0.27041316109926694},
        {200, "COSINE", "DPI", 1, 0.20779307737396427},
        {1000, "EPANECHNIKOV", "CV", 1, 0.028858208022678578},
        {1000, "EPANECHNIKOV", "DPI", 1, 0.030777310136888655},
        {1000, "GAUSSIAN", "DPI", 1, 0.030936091848701591},
        {1000, "GAUSSIAN", "STE", 1, 0.026022993589541292},
        {1000, "PARZEN", "STE", 1, 0.084476441772474556},
        {1000, "TRIANGLE", "CV", 1, 0.076466740537682473},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + c.kernel + " " + c.selector + " " +
                     std::to_string(c.degree));
        const Data d = NoisySine(c.n);
        const auto kernel = MakeKernel(c.kernel);
        const auto selector = MakeSelector(c.selector);
        ASSERT_TRUE(kernel && selector);
        std::string message;
        ASSERT_TRUE(selector->Select(d.x, d.y, c.degree, *kernel, message)) << message;
        double h = 0.0;
        ASSERT_TRUE(selector->GetBandwidth(0.0, h, message));
        EXPECT_NEAR(h, c.h, 1e-6 * c.h);
    }
}

TEST(BandwidthSelector, OrderOfTheDataDoesNotMatter) {
    // The data are sorted once; the same points in reverse order select the
    // same bandwidth (to rounding in the sums).
    const Data d = NoisySine(300);
    const Vector rx(d.x.rbegin(), d.x.rend()), ry(d.y.rbegin(), d.y.rend());
    for (const char* kernelName : {"EPANECHNIKOV", "GAUSSIAN"}) {
        for (const char* name : {"CV", "GCV", "DPI", "STE"}) {
            SCOPED_TRACE(std::string(kernelName) + " " + name);
            const auto kernel = MakeKernel(kernelName);
            const auto forward = MakeSelector(name), backward = MakeSelector(name);
            ASSERT_TRUE(kernel && forward && backward);
            std::string message;
            ASSERT_TRUE(forward->Select(d.x, d.y, 1, *kernel, message)) << message;
            ASSERT_TRUE(backward->Select(rx, ry, 1, *kernel, message)) << message;
            double h1 = 0.0, h2 = 0.0;
            ASSERT_TRUE(forward->GetBandwidth(0.0, h1, message) &&
                        backward->GetBandwidth(0.0, h2, message));
            EXPECT_NEAR(h2, h1, 1e-9 * h1);
        }
    }
}

TEST(BandwidthSelector, BandwidthIsOneBeforeSelect) {
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        const auto selector = MakeSelector(name);
        ASSERT_TRUE(selector);
        double h = 0.0;
        std::string message;
        ASSERT_TRUE(selector->GetBandwidth(-3.0, h, message));
        EXPECT_EQ(h, 1.0);
    }
}

TEST(BandwidthSelector, DegenerateDataFailWithTheCause) {
    // All x equal made the searches return 0 and the rules 0 or NaN; every
    // selector now refuses such data, and the kept bandwidth stays 1.
    const auto kernel = MakeKernel("EPANECHNIKOV");
    ASSERT_TRUE(kernel);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; Vector x, y; const char* message; };
    const Case cases[] = {
        {"all x equal", Vector(10, 2.0), Vector{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         "Err: Cannot select a bandwidth: all x values are equal"},
        {"empty", {}, {}, "Err: Cannot select a bandwidth: No observations"},
        {"lengths", {1.0, 2.0, 3.0}, {1.0, 2.0}, "Err: Cannot select a bandwidth: x and y must have same size"},
        {"NaN", {1.0, 2.0, 3.0}, {1.0, nan, 2.0}, "Err: Cannot select a bandwidth: x and y must be finite numbers"},
    };
    for (const std::string& name : kNames) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ": " + c.what);
            const auto selector = MakeSelector(name);
            ASSERT_TRUE(selector);
            std::string message;
            EXPECT_FALSE(selector->Select(c.x, c.y, 1, *kernel, message));
            EXPECT_EQ(message, c.message);
            double h = 0.0;
            ASSERT_TRUE(selector->GetBandwidth(0.0, h, message));
            EXPECT_EQ(h, 1.0);
        }
    }
}

TEST(BandwidthSelector, NoSelectorAnswersZeroOrInfinityForExactData) {
    // Responses all 0: every pilot derivative and variance is exactly 0, so
    // the six rules would give 0/0; they fail with the cause instead. The
    // searches still end inside their bracket. On a straight line the pilots
    // are rounding noise: each selector either succeeds with a finite
    // positive bandwidth or fails with the cause.
    Vector x, zero, line;
    for (int i = 0; i < 60; ++i) {
        x.push_back(0.1 * i);
        zero.push_back(0.0);
        line.push_back(2.0 - 0.05 * i);
    }
    const std::vector<std::string> rules = {"DPI", "FG_ROT", "IROT", "ROT", "RSW_ROT", "STE"};
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    for (const std::string& name : kNames) {
        for (const Vector* y : {&zero, &line}) {
            SCOPED_TRACE(name + (y == &zero ? " zero" : " line"));
            const auto selector = MakeSelector(name);
            ASSERT_TRUE(selector);
            std::string message;
            const bool isRule = std::find(rules.begin(), rules.end(), name) != rules.end();
            if (selector->Select(x, *y, 1, *kernel, message)) {
                EXPECT_FALSE(y == &zero && isRule);
                double h = 0.0;
                ASSERT_TRUE(selector->GetBandwidth(0.0, h, message));
                EXPECT_TRUE(std::isfinite(h) && h > 0.0) << h;
            } else {
                EXPECT_EQ(message.rfind("Err: Cannot select a bandwidth: ", 0), 0u) << message;
            }
        }
    }
}

TEST(BandwidthSelector, RulesOfThumbTreatDegreeZeroAsOne) {
    const Data d = NoisySine(120);
    const auto kernel = MakeKernel("BIWEIGHT");
    ASSERT_TRUE(kernel);
    for (const char* name : {"FG_ROT", "IROT", "ROT", "RSW_ROT", "DPI", "STE"}) {
        SCOPED_TRACE(name);
        double h0 = 0.0, h1 = 0.0;
        std::string message;
        const auto zero = MakeSelector(name), one = MakeSelector(name);
        ASSERT_TRUE(zero && one);
        ASSERT_TRUE(zero->Select(d.x, d.y, 0, *kernel, message)) << message;
        ASSERT_TRUE(one->Select(d.x, d.y, 1, *kernel, message)) << message;
        ASSERT_TRUE(zero->GetBandwidth(0.0, h0, message) && one->GetBandwidth(0.0, h1, message));
        EXPECT_EQ(h0, h1);
    }
}

TEST(BandwidthSelector, RuppertSheatherWandNeedLocalLinearFirst) {
    // The degree is tested before the data: degree 2 fails even with none.
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    for (const char* method : {"ROT", "DPI", "STE"}) {
        SCOPED_TRACE(method);
        const auto selector = MakeSelector(std::string(method) == "ROT" ? "RSW_ROT" : method);
        ASSERT_TRUE(selector);
        std::string message;
        EXPECT_FALSE(selector->Select({}, {}, 2, *kernel, message));
        EXPECT_EQ(message, std::string("Ruppert-Sheather-Wand ") + method +
                               " method only applies to local linear least squares (p=1)");
    }
    const auto rot = MakeSelector("ROT");
    ASSERT_TRUE(rot);
    std::string message;
    EXPECT_FALSE(rot->Select({0.0, 1.0}, {0.0, 1.0}, -1, *kernel, message));
    EXPECT_EQ(message, "Degree must be non-negative");
}

TEST(BandwidthSelector, ResidualSquaresAtAnEvenDegreeFails) {
    // The adjustment divides by B(0,p) = 0 for even p; MSE works there, its
    // pilot being tuned for derivative p + 1 of degree p + 2.
    const Data d = NoisySine(80);
    const auto kernel = MakeKernel("EPAN2");
    ASSERT_TRUE(kernel);
    const auto rsc = MakeSelector("RSC"), mse = MakeSelector("MSE");
    ASSERT_TRUE(rsc && mse);
    std::string message;
    EXPECT_FALSE(rsc->Select(d.x, d.y, 2, *kernel, message));
    EXPECT_EQ(message,
              "Err: Cannot select a bandwidth: RSCAdjustment: the bias constant B(0,2) is 0 (p - v is even)");
    ASSERT_TRUE(mse->Select(d.x, d.y, 2, *kernel, message)) << message;
}

TEST(BandwidthSelector, MseChecksItsOrders) {
    const Data d = NoisySine(60);
    const auto kernel = MakeKernel("GAUSSIAN");
    ASSERT_TRUE(kernel);
    double h = 0.0;
    std::string message;
    EXPECT_FALSE(MSEBandwidthSelector::SelectForDerivative(d.x, d.y, *kernel, 1, 2, 2,
                                                           EvaluationGrid(d.x), h, message));
    EXPECT_EQ(message, "MSEBandwidth: v > p");
    // With a = 0 the pilot would be a fit of degree p for derivative p + 1.
    EXPECT_FALSE(MSEBandwidthSelector::SelectForDerivative(d.x, d.y, *kernel, 1, 0, 0,
                                                           EvaluationGrid(d.x), h, message));
    EXPECT_EQ(message.rfind("Problem findin MSE pilot bandwidth: ", 0), 0u) << message;
}

TEST(EvaluationGrid, SpansTheDistinctValuesEvenly) {
    EXPECT_EQ(EvaluationGrid({4.0, 0.0, 2.0, 2.0, 1.0, 3.0, 0.0}), (Vector{0.0, 1.0, 2.0, 3.0, 4.0}));
    // Three distinct values over [0, 10]: 0, 5, 10.
    EXPECT_EQ(EvaluationGrid({10.0, 1.0, 0.0, 1.0}), (Vector{0.0, 5.0, 10.0}));
    EXPECT_EQ(EvaluationGrid({7.0, 7.0}), (Vector{7.0}));
    EXPECT_TRUE(EvaluationGrid({}).empty());
}

TEST(ASEBandwidthSelector, PenaltiesOfTheHatValue) {
    struct Case { int index; double u, expected; };
    const Case cases[] = {
        {0, 0.5, 4.0},              // GCV 1/(1-u)^2
        {1, 0.5, 2.0},              // SHI 1 + 2u
        {2, 0.5, std::exp(1.0)},    // AIC exp(2u)
        {3, 0.5, 3.0},              // FPE (1+u)/(1-u)
        {4, 0.25, 2.0},             // T 1/(1-2u)
        {1, 1.0, 3.0},              // SHI at a hat value of 1
        {7, 0.5, 4.0},              // any other index: GCV
        {-1, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_DOUBLE_EQ(ASEBandwidthSelector::Penalty(c.index, c.u), c.expected);
    }
    EXPECT_TRUE(std::isinf(ASEBandwidthSelector::Penalty(0, 1.0)));
}

TEST(LeaveOneOut, DropsOneObservation) {
    Vector x, y;
    std::string message;
    ASSERT_TRUE(LeaveOneOut({1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, 1, x, y, message)) << message;
    EXPECT_EQ(x, (Vector{1.0, 3.0}));
    EXPECT_EQ(y, (Vector{4.0, 6.0}));
    EXPECT_FALSE(LeaveOneOut({1.0}, {4.0}, 0, x, y, message));
    EXPECT_EQ(message, "Dataset too small to leave one out");
    EXPECT_FALSE(LeaveOneOut({1.0, 2.0}, {4.0, 5.0}, 2, x, y, message));
}

TEST(FanGijbelsROTBandwidthSelector, GlobalFitsAgree) {
    // Least squares and SVD give one cubic and sigma2 = RSS / (n - 4).
    const Data d = NoisySine(50);
    Vector b1, b2;
    double s1 = 0.0, s2 = 0.0;
    std::string message;
    ASSERT_TRUE(FanGijbelsROTBandwidthSelector::GlobalPolyFit(d.x, d.y, 3, 0.5, b1, s1, message)) << message;
    ASSERT_TRUE(FanGijbelsROTBandwidthSelector::GlobalPolyFitSvd(d.x, d.y, 1e-12, 3, 0.5, b2, s2, message))
        << message;
    for (int j = 0; j <= 3; ++j) EXPECT_NEAR(b1[j], b2[j], 1e-8 * std::max(1.0, std::abs(b2[j])));
    EXPECT_NEAR(s1, s2, 1e-12);
    EXPECT_FALSE(FanGijbelsROTBandwidthSelector::GlobalPolyFit({0.0, 1.0}, {1.0, 2.0}, 1, 0.0, b1, s1, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: GlobalPolyFit: n - q - 1 is not positive");
}

}  // namespace
