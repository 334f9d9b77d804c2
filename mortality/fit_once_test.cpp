#include "mortality/fit_once.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::kInf;

using mortality_testing::RealisticRate;

MortData Probabilities(int skippedAge) { return mortality_testing::RealisticSingleYears(true, skippedAge); }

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
            const double openLifeExp = 1.0 / RealisticRate(101);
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
