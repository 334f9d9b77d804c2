#include "mortality/pspline_mortality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Single years 0 .. 110 and an open row at 111 with infant rate infant and a
// Gompertz line 1e-4 e^(0.09 a) after age 0.
MortData GompertzRates(double infant) {
    MortData d;
    for (int a = 0; a <= 111; ++a) {
        d.x.push_back(a);
        d.xend.push_back(a == 111 ? kInf : a + 1);
        d.use.push_back(1);
        d.value.push_back(a == 0 ? infant : 1e-4 * std::exp(0.09 * (a + 0.5)));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

double RateOf(const MortBuildMethod& m, double a, double b) {
    double s0, y0, s1, y1;
    std::string err;
    EXPECT_TRUE(m.SF(a, s0, y0, err) && m.SF(b, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

TEST(SmoothedAsdr, GompertzLineComesBackAndTheInfantRateIsKept) {
    const MortData data = GompertzRates(0.02);
    PSplineMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(data, err)) << err;
    EXPECT_NEAR(RateOf(m, 0, 1), 0.02, 1e-6 * 0.02);  // unsmoothed
    for (int a : {1, 10, 40, 70, 100, 110}) {
        SCOPED_TRACE(a);
        // A straight line in ln m is in the null space of the second-difference
        // penalty: the smoothed rates match the data to the inner solver's accuracy.
        EXPECT_NEAR(RateOf(m, a, a + 1), data.value[a], 1e-3 * data.value[a]);
    }
    double sf, e0;
    ASSERT_TRUE(m.SF(kInf, sf, e0, err));
    EXPECT_TRUE(std::isfinite(e0));
}

TEST(SmoothedAsdr, RefusesAZeroRateBeforeItsLogarithm) {
    MortData data = GompertzRates(0.02);
    for (int a = 5; a < 10; ++a) data.value[a] = 0.0;
    PSplineMortBuildMethod m;
    std::string err;
    EXPECT_FALSE(m.BuildFromDR(data, err));
    EXPECT_EQ(err.rfind("Err: PSpline: the single-year death rate 0 at age 5", 0), 0u) << err;
}

TEST(SmoothedAsdr, FailedFirstBuildIsReported) {
    PSplineMortBuildMethod m;
    std::string err;
    EXPECT_FALSE(m.BuildFromSF({}, {}, 0, err));
    EXPECT_EQ(err, "PSplineMortBuildMethod: preprocessing failed.");
}

}  // namespace
