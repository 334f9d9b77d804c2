/*
 * Checks LPoly against two kinds of reference: intercepts computed in R, and direct calls of
 * LPolyUtils::LocalFit with a kernel and bandwidth obtained outside the smoother. The remaining
 * tests walk through the calling order, with settings changed before and after SetData, and
 * compare the exact error text at the call where a failure has to surface. The data come from
 * NoisySine or from short literal vectors chosen to trigger one particular refusal.
 */
#include "numeric/lpoly.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/local_poly_fit.h"
#include "numeric/numeric_testing.h"

namespace {

using Vector = std::vector<double>;

using numeric_testing::Data;
using numeric_testing::NoisySine;

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. If Evaluate stops
// before it has a fit, the NaN start value remains, and a later EXPECT_NEAR or EXPECT_DOUBLE_EQ on
// the result fails too.
double EvaluateOrFail(const LPoly& smoother, double x0) {
    double value = std::nan("");
    std::string message;
    EXPECT_TRUE(smoother.Evaluate(x0, value, message)) << message;
    return value;
}

TEST(LPoly, FixedBandwidthEqualsWeightedLeastSquaresOfR) {
    // Intercepts of R 4.2.2 on NoisySine(40) with EPANECHNIKOV weights, h = 0.15:
    //   w <- ifelse(abs(u <- (x - x0)/h) < sqrt(5), 0.75*(1 - 0.2*u^2)/sqrt(5), 0)/h
    //   coef(lm(y ~ poly(x - x0, p, raw = TRUE), weights = w))[1]
    struct Case { int p; double x0, intercept; };
    // With h = 0.15 the weights reach sqrt(5) * 0.15, about 0.335, to each side, so the fit at 0.5
    // uses points between about 0.165 and 0.835. The degrees differ by less than 0.01 there, but
    // at 0.02 degree 0 gives 0.536 against about 0.21 for degrees 1 and 3, so a wrong degree shows
    // clearly.
    const Case cases[] = {{0, 0.5, -0.135346474034158}, {1, 0.5, -0.139790353214124},
                          {3, 0.5, -0.131650022913353}, {0, 0.02, 0.535609682930078},
                          {1, 0.02, 0.20836364622217},  {3, 0.02, 0.206068368898632}};
    const Data d = NoisySine(40);
    for (const Case& c : cases) {
        SCOPED_TRACE("p=" + std::to_string(c.p) + " x0=" + std::to_string(c.x0));
        LPoly smoother;
        std::string message;
        ASSERT_TRUE(smoother.SetDegree(c.p, message)) << message;
        ASSERT_TRUE(smoother.SetKernel("EPANECHNIKOV"));
        ASSERT_TRUE(smoother.SetBandwidthText("0.15", message)) << message;
        ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
        // The reference comes from another solver, so the match is within a tolerance and not to
        // the last bits.
        EXPECT_NEAR(EvaluateOrFail(smoother, c.x0), c.intercept, 1e-10);
    }
}

TEST(LPoly, DefaultsFitALocalMeanWithTheRuleOfThumbForALine) {
    // Degree 0, "EPANECHNIKOV", "ROT": the selector works with degree 1 (an
    // even degree is raised), the fit itself stays a weighted mean.
    const Data d = NoisySine(200);
    LPoly smoother;
    std::string message;
    // No setter is called before this, so the kernel name, selector name and degree are all the
    // defaults.
    ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;

    auto kernel = CreateKernelFunction("EPANECHNIKOV", message);
    auto selector = CreateBandwidthSelector("ROT", message);
    ASSERT_TRUE(kernel && selector);
    ASSERT_TRUE(selector->Select(d.x, d.y, 1, *kernel, message)) << message;
    double h = 0.0;
    // One bandwidth, asked for at 0.0, serves all three points below; the comparison therefore
    // also relies on this selector giving the same value everywhere.
    ASSERT_TRUE(selector->GetBandwidth(0.0, h, message));
    for (const double x0 : {0.1, 0.5, 0.77}) {
        SCOPED_TRACE(x0);
        Vector beta;
        ASSERT_TRUE(LPolyUtils::LocalFit(d.x, d.y, *kernel, h, 0, x0, beta, message)) << message;
        EXPECT_DOUBLE_EQ(EvaluateOrFail(smoother, x0), beta[0]);
    }
}

TEST(LPoly, BandwidthTextIsANumberOrASelectorName) {
    const Data d = NoisySine(60);
    std::string message;
    {
        // "0.5" fixes the bandwidth: the fit is LocalFit with h = 0.5.
        LPoly smoother(1);
        ASSERT_TRUE(smoother.SetBandwidthText("0.5", message)) << message;
        ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
        auto kernel = CreateKernelFunction("EPANECHNIKOV", message);
        Vector beta;
        ASSERT_TRUE(LPolyUtils::LocalFit(d.x, d.y, *kernel, 0.5, 1, 0.3, beta, message)) << message;
        // The smoother answers from the fitter prepared by SetData, while the expected value comes
        // from LocalFit on the unsorted vectors, so this also ties the two routes together.
        EXPECT_DOUBLE_EQ(EvaluateOrFail(smoother, 0.3), beta[0]);
    }
    {
        LPoly smoother;
        // These all read as numbers, so they are refused at once instead of being stored as
        // selector names. "0" is the boundary, and " -3" shows that a leading blank does not stop
        // the text from being a number.
        for (const char* text : {"0", "-0.25", " -3"}) {
            SCOPED_TRACE(text);
            EXPECT_FALSE(smoother.SetBandwidthText(text, message));
            EXPECT_EQ(message, "Negative bandwidth");
        }
        // The failed texts changed nothing: still automatic with "ROT".
        ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
    }
    {
        // "dpi" is a selector name, unknown because names are exact.
        LPoly smoother;
        ASSERT_TRUE(smoother.SetBandwidthText("dpi", message));
        EXPECT_FALSE(smoother.SetData(d.x, d.y, message));
        EXPECT_EQ(message, "Unknown BandwidthSelector: dpi");
        // The same object recovers after the failed SetData, since a later call builds the kernel
        // and selector anew.
        ASSERT_TRUE(smoother.SetBandwidthText("DPI", message));
        ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
        ASSERT_TRUE(smoother.SetBandwidthText("", message));
        EXPECT_FALSE(smoother.SetData(d.x, d.y, message));
        EXPECT_EQ(message, "Unknown BandwidthSelector: ");
    }
    {
        LPoly smoother;
        // Any name is accepted here. SetData creates the kernel before the selector, so the
        // kernel's message is the one reported.
        ASSERT_TRUE(smoother.SetKernel("GAUSS"));
        EXPECT_FALSE(smoother.SetData(d.x, d.y, message));
        EXPECT_EQ(message, "Unknown Kernel: GAUSS");
    }
}

TEST(LPoly, FixedBandwidthAfterSelectionTakesEffectAtOnce) {
    const Data d = NoisySine(80);
    LPoly smoother(1);
    std::string message;
    ASSERT_TRUE(smoother.SetKernel("GAUSSIAN"));
    ASSERT_TRUE(smoother.SetBandwidthText("DPI", message));
    ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
    const double selected = EvaluateOrFail(smoother, 0.4);
    // There is no SetData after this call. The prepared fitter still has the bandwidth chosen by
    // DPI, so Evaluate must notice the difference and fit directly with 0.3.
    ASSERT_TRUE(smoother.SetBandwidth(0.3, message)) << message;
    auto kernel = CreateKernelFunction("GAUSSIAN", message);
    Vector beta;
    ASSERT_TRUE(LPolyUtils::LocalFit(d.x, d.y, *kernel, 0.3, 1, 0.4, beta, message)) << message;
    const double fixed = EvaluateOrFail(smoother, 0.4);
    EXPECT_DOUBLE_EQ(fixed, beta[0]);
    // Without this check the test could not tell the new bandwidth from the selected one if both
    // gave the same estimate.
    EXPECT_NE(fixed, selected);
    // Both refusals return before the stored bandwidth is assigned, so 0.3 must remain in force.
    EXPECT_FALSE(smoother.SetBandwidth(0.0, message));
    EXPECT_EQ(message, "Negative bandwidth");
    EXPECT_FALSE(smoother.SetBandwidth(std::numeric_limits<double>::infinity(), message));
    EXPECT_DOUBLE_EQ(EvaluateOrFail(smoother, 0.4), fixed);  // unchanged
}

TEST(LPoly, RefusesBadDataAndEvaluationWithoutData) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; Vector x, y; const char* message; };
    // Point numbers in the messages count from zero: the NaN is the second x and is reported as
    // point 1.
    const Case cases[] = {
        {"lengths", {1.0, 2.0, 3.0}, {1.0, 2.0}, "Err: LPoly: x and y must have same size (3 and 2)"},
        {"empty", {}, {}, "Err: LPoly: no data"},
        {"NaN", {1.0, nan}, {1.0, 2.0}, "Err: LPoly: x and y must be finite numbers (point 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LPoly smoother;
        std::string message;
        ASSERT_TRUE(smoother.SetBandwidthText("1.5", message));
        EXPECT_FALSE(smoother.SetData(c.x, c.y, message));
        EXPECT_EQ(message, c.message);
        double value = 0.0;
        EXPECT_FALSE(smoother.Evaluate(1.0, value, message));
        EXPECT_EQ(message, "Err: LPoly: no data; a successful SetData must come before Evaluate");
    }
    // A failed SetData also withdraws the data of an earlier successful one.
    const Data d = NoisySine(30);
    LPoly smoother;
    std::string message;
    ASSERT_TRUE(smoother.SetBandwidthText("0.2", message));
    ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
    // One x and no y fail the size check, by which time SetData has already cleared its state.
    EXPECT_FALSE(smoother.SetData({1.0}, {}, message));
    double value = 0.0;
    EXPECT_FALSE(smoother.Evaluate(0.5, value, message));
    EXPECT_EQ(message, "Err: LPoly: no data; a successful SetData must come before Evaluate");
}

TEST(LPoly, AutomaticModeNeedsASelectorFromTheLastSetData) {
    const Data d = NoisySine(50);
    LPoly smoother;
    std::string message;
    ASSERT_TRUE(smoother.SetBandwidthText("0.2", message));
    ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
    // The data remain valid, but the SetData above ran with a fixed bandwidth and made no
    // selector. Evaluate therefore gets past its data check and stops at the missing selector.
    ASSERT_TRUE(smoother.SetBandwidthText("ROT", message));
    double value = 0.0;
    EXPECT_FALSE(smoother.Evaluate(0.5, value, message));
    EXPECT_EQ(message, "Err: LPoly: no bandwidth selected; call SetData after choosing a selector");
    ASSERT_TRUE(smoother.SetData(d.x, d.y, message)) << message;
    EXPECT_TRUE(smoother.Evaluate(0.5, value, message)) << message;
    // Evaluate tests for data before it tests the point, so this message can appear only after a
    // successful SetData.
    EXPECT_FALSE(smoother.Evaluate(nan(""), value, message));
    EXPECT_EQ(message, "Err: LPoly: the evaluation point must be a finite number");
}

TEST(LPoly, DegreeIsCheckedAndSelectorMessagesPassUp) {
    LPoly smoother;
    std::string message;
    EXPECT_FALSE(smoother.SetDegree(-1, message));
    EXPECT_EQ(message, "Degree must be non-negative");
    // The limit is taken from the constant but the message spells out 50, so changing
    // kMaxLocalDegree means changing this text too.
    EXPECT_FALSE(smoother.SetDegree(kMaxLocalDegree + 1, message));
    EXPECT_EQ(message, "Err: Degree must be at most 50");

    const Data d = NoisySine(50);
    // The constructor accepts -2 without complaint; the degree check inside SetData reports it.
    LPoly negative(-2);
    EXPECT_FALSE(negative.SetData(d.x, d.y, message));
    EXPECT_EQ(message, "Degree must be non-negative");

    // DPI needs p = 0 or 1, although degree 2 is valid for the smoother.
    ASSERT_TRUE(smoother.SetDegree(2, message));
    ASSERT_TRUE(smoother.SetBandwidthText("DPI", message));
    EXPECT_FALSE(smoother.SetData(d.x, d.y, message));
    EXPECT_EQ(message, "Ruppert-Sheather-Wand DPI method only applies to local linear least squares (p=1)");

    LPoly flat;
    // The parentheses matter: Vector(5, 3.0) is five copies of 3.0, whereas braces would make the
    // two values 5 and 3. With five y values the data pass the size check, and the default
    // automatic mode leads to the selector's refusal.
    EXPECT_FALSE(flat.SetData(Vector(5, 3.0), {1.0, 2.0, 3.0, 4.0, 5.0}, message));
    EXPECT_EQ(message, "Err: Cannot select a bandwidth: all x values are equal");
}

TEST(LPoly, LocalFitFailurePassesUp) {
    // A narrow bounded kernel at a point with no neighbour.
    LPoly smoother;
    std::string message;
    ASSERT_TRUE(smoother.SetKernel("RECTANGLE"));
    ASSERT_TRUE(smoother.SetBandwidthText("0.1", message));
    // SetData succeeds because no local fit is attempted yet; whether a point has neighbours
    // matters only in Evaluate.
    ASSERT_TRUE(smoother.SetData({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, message)) << message;
    double value = 0.0;
    // The nearest x values, 0 and 1, are 0.5 away, which is five bandwidths, so no observation
    // gets any weight and the system cannot be solved.
    EXPECT_FALSE(smoother.Evaluate(0.5, value, message));
    EXPECT_EQ(message, "Singular matrix in routine ludcmp");
    // Here x = 1 is 0.05 away, half a bandwidth, and the other two points are at least 0.95 away.
    // The local mean then rests on a single observation and equals its y, 2.0.
    EXPECT_DOUBLE_EQ(EvaluateOrFail(smoother, 1.05), 2.0);
}

}  // namespace
