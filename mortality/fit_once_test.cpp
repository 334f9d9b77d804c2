#include "mortality/fit_once.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Single-year death probabilities 0 .. 100 of a realistic schedule and the
// open row from 101, without the row at skippedAge (a gap) when given.
double Rate(int x) {
    const double infant = x == 0 ? 0.005 : 0.00045 * std::exp(-0.55 * (x - 1));
    const double hump = 0.00035 * std::exp(-std::pow((x - 21) / 5.0, 2));
    return infant + 0.00008 + hump + 0.000035 * std::exp(0.095 * x);
}

MortData Probabilities(int skippedAge) {
    MortData data;
    for (int x = 0; x <= 101; ++x) {
        if (x == skippedAge) continue;
        data.x.push_back(x);
        data.xend.push_back(x == 101 ? kInf : x + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(x == 101 ? 1.0 : -std::expm1(-Rate(x)));
        ++data.n;
    }
    return data;
}

// The methods whose build is a fit. From probabilities with a gap the
// bootstrap fits once, on its first nodes, and keeps that fit: the curve is
// the one BuildFromSF makes from those nodes. (Before, each rebuild refitted,
// thousands of fits, and two of them ended on a failure.) Without a gap the
// first nodes are the whole build, as always.
TEST(FitOnce, BuildFromProbabilitiesFitsOnceOnTheFirstNodes) {
    for (const char* name :
         {"HELIGMAN_POLLARD", "HELIGMAN_POLLARD8", "NIDI", "KERNEL_REGRESSION", "SVM", "SMOOTHED_ASDR"}) {
        for (const int gap : {50, -1}) {
            SCOPED_TRACE(std::string(name) + (gap < 0 ? ", no gap" : ", gap at 50"));
            const MortData data = Probabilities(gap);
            const double openLifeExp = 1.0 / Rate(101);
            const auto fromProbabilities = CreateMortBuildMethod(name, {});
            const auto fromNodes = CreateMortBuildMethod(name, {});
            ASSERT_TRUE(fromProbabilities && fromNodes);
            std::string err;
            ASSERT_TRUE(fromProbabilities->BuildFromDP(data, openLifeExp, err)) << err;
            std::vector<double> xend, sf;
            double openYears = 0.0;
            ASSERT_TRUE(fromNodes->InitSFFromDP(data, openLifeExp, xend, sf, openYears, err)) << err;
            ASSERT_TRUE(fromNodes->BuildFromSF(xend, sf, openYears, err)) << err;
            for (const double x : {0.5, 1.0, 20.0, 50.5, 80.0, 100.0, kInf}) {
                SCOPED_TRACE(x);
                double s1 = 0, y1 = 0, s2 = 0, y2 = 0;
                ASSERT_TRUE(fromProbabilities->SF(x, s1, y1, err) && fromNodes->SF(x, s2, y2, err)) << err;
                EXPECT_EQ(s1, s2);
                EXPECT_EQ(y1, y2);
            }
        }
    }
}

// Outside a build from probabilities every rebuild fits; inside, the rule
// ends with the build, even one that fails.
TEST(FitOnce, HoldsOnlyDuringTheBuild) {
    FitOnce once;
    once.MarkFitted();
    EXPECT_FALSE(once.Fitted());
    EXPECT_FALSE(once.During([&] {
        EXPECT_FALSE(once.Fitted());
        once.MarkFitted();
        EXPECT_TRUE(once.Fitted());
        return false;
    }));
    EXPECT_FALSE(once.Fitted());
}

}  // namespace
