/*
 * Checks the childhood curve against its own law: survival fractions computed from known a and c
 * must give both back, the closed-form integral and derivative must agree with numerical ones, and
 * unusable data must fail with the exact message. Each case fits a fresh object, so no state
 * passes between cases.
 */
#include "mortality/nidi_childhood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double Law(double a, double c, double x) { return std::pow(c / (c + x), a); }

TEST(NidiChildhood, FitsTheLawBack) {
    struct Case { double a, c, x0, x1; };
    const Case cases[] = {{0.05, 0.1, 1, 5}, {0.02, 0.5, 1, 5}, {1.5, 2.0, 1, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.a);
        NidiChildhood child;
        std::string err;
        ASSERT_TRUE(child.Fit({k.x0, k.x1}, {Law(k.a, k.c, k.x0), Law(k.a, k.c, k.x1)}, err)) << err;
        EXPECT_NEAR(child.A(), k.a, 1e-6 * k.a);
        EXPECT_NEAR(child.C(), k.c, 1e-6 * k.c);
        double sf = 0, mu = 0;
        ASSERT_TRUE(child.SurvFrac(0, sf, err) && child.Force(0, mu, err));
        // Exact equality holds because at age 0 the logarithm is of c / c = 1, whatever c was
        // fitted.
        EXPECT_EQ(sf, 1.0);
        EXPECT_NEAR(mu, k.a / k.c, 1e-5 * k.a / k.c);
    }
}

TEST(NidiChildhood, ClosedFormIntegrals) {
    NidiChildhood child;
    std::string err;
    ASSERT_TRUE(child.Fit({1, 10}, {Law(1.5, 2.0, 1), Law(1.5, 2.0, 10)}, err)) << err;
    double years = 0;
    ASSERT_TRUE(child.IntSurvFrac(0, kInf, years, err));
    // About 2 / 0.5 = 4 years. The fitted A and C are used, not 1.5 and 2, so the error left by
    // the iteration stays out of the tight tolerance.
    EXPECT_NEAR(years, child.C() / (child.A() - 1), 1e-12);  // c / (a - 1) for a > 1
    // Against Simpson's rule on [0, 5] with 2000 panels.
    double sum = 0;
    const int n = 2000;
    for (int i = 0; i <= n; ++i) {
        double s = 0;
        child.SurvFrac(5.0 * i / n, s, err);
        // Simpson weights 1, 4, 2, .., 4, 1, which need an even n.
        sum += s * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    ASSERT_TRUE(child.IntSurvFrac(0, 5, years, err));
    EXPECT_NEAR(years, sum * 5.0 / n / 3, 1e-10);
    double dsf = 0, s1 = 0, s2 = 0;
    ASSERT_TRUE(child.SurvFracDeriv(3, dsf, err));
    child.SurvFrac(3 + 1e-6, s2, err);
    child.SurvFrac(3 - 1e-6, s1, err);
    EXPECT_NEAR(dsf, (s2 - s1) / 2e-6, 1e-7);
}

TEST(NidiChildhood, Refusals) {
    struct Case { const char* name; std::vector<double> x, s; const char* message; };
    // The first two rows stop before any logarithm is taken. "rising" has the ratio 0.0513 /
    // 0.0305 = 1.68, above 1. "equal fractions" has exactly 1, which CheckData accepts; the
    // iteration then starts at c = 0, turns to NaN and never converges, hence the MAXITS message.
    const Case cases[] = {
        {"one point", {1}, {0.9}, "Need at least two points to build NidiChildhood model"},
        {"open second age", {1, kInf}, {0.9, 0}, "Need at least two points to build NidiChildhood model"},
        {"rising", {1, 5}, {0.95, 0.97}, "NidiChildhood: Increasing survival fraction"},
        {"constant force", {1, 5}, {std::exp(-0.01), std::exp(-0.05)}, "NidiChildhood: Non-decreasing force"},
        {"equal fractions", {1, 5}, {0.97, 0.97}, "NidiChildhood: MAXITS exceeded"},
        {"no deaths", {1, 5}, {1, 1}, "Err: NidiChildhood: the survival fractions at the first two ages give no ratio of forces."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NidiChildhood child;
        std::string err;
        EXPECT_FALSE(child.Fit(c.x, c.s, err));
        EXPECT_EQ(err, c.message);
    }
}

}  // namespace
