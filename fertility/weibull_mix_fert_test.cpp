/*
 * Checks the "WEIBULL_MIX" method from both ends: curves set from parameter tables are compared
 * with reference values and limits, and curves fitted to data made from known parameters check the
 * options. The failure cases compare the exact message texts.
 */
#include "fertility/weibull_mix_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// R1 0.3, Alpha1 1/22, Beta1 4, R2 1.5, Alpha2 1/31, Beta2 6. From R 4.2.2:
//   0.3 * pweibull(25, 4, 22) + 1.5 * pweibull(25, 6, 31)   # 0.604126078947381
//   0.3 * dweibull(25, 4, 22) + 1.5 * dweibull(25, 6, 31)   # 0.0903197936275409
const std::vector<NamedValue> kTable = {{"R1", 0.3},      {"Alpha1", 1.0 / 22}, {"Beta1", 4},
                                        {"R2", 1.5},      {"Alpha2", 1.0 / 31}, {"Beta2", 6}};

TEST(WeibullMixFert, ClosedFormsAgainstR) {
    const auto m = FromTable("WEIBULL_MIX", kTable);
    const auto [f, F] = Answer(*m, 25.0);
    EXPECT_LT(RelativeError(F, 0.604126078947381), 1e-9);
    EXPECT_LT(RelativeError(f, 0.0903197936275409), 1e-9);
    for (double x : {-5.0, 0.0}) EXPECT_EQ(Answer(*m, x), std::make_pair(0.0, 0.0)) << x;
    // At infinity both exponentials vanish, so F is the plain sum 0.3 + 1.5 and can be compared
    // without a tolerance.
    EXPECT_EQ(Answer(*m, kInf), std::make_pair(0.0, 1.8));
}

// A component far steeper than its age scale (Beta 2400 at 1 / Alpha of a
// thousandth of a year) holds all its births at age 0: f is 0 beyond, not
// an infinite power times a vanishing exponential.
TEST(WeibullMixFert, ASteepComponentHasNoRateBeyondItsScale) {
    const auto m = FromTable("WEIBULL_MIX", {{"R1", 2}, {"Alpha1", 1200}, {"Beta1", 2400},
                                             {"R2", 1.5}, {"Alpha2", 1.0 / 31}, {"Beta2", 6}});
    const auto [f, F] = Answer(*m, 20.0);
    // A first component with R1 = 0 adds nothing, so the expected value is the second component
    // alone; its Alpha1 and Beta1 of 1 have no effect.
    EXPECT_DOUBLE_EQ(f, WeibullMixFertModel::Rate(std::vector<double>{0, 1, 1, 1.5, 1.0 / 31, 6}, 20.0));
    // At age 20 the steep component has Alpha1 x = 24000, and 24000^2400 overflows to infinity, so
    // it contributes its whole R1 of 2.
    EXPECT_DOUBLE_EQ(F, 2.0 + WeibullMixFertModel::CumulativeRate(std::vector<double>{0, 1, 1, 1.5, 1.0 / 31, 6}, 20.0));
}

TEST(WeibullMixFert, OptionsAndMessages) {
    // The values follow the Parameter enum: R1, Alpha1, Beta1, then R2, Alpha2, Beta2.
    const std::vector<double> truth = {0.3, 1.0 / 22, 4, 1.5, 1.0 / 31, 6};
    const FertData d = SingleYearMeans([&](double x) { return WeibullMixFertModel::CumulativeRate(truth, x); });
    std::string err;
    // FITMARITAL=0 holds R2, Alpha2, Beta2 at their defaults 1.6, 0.055, 3.74.
    const auto m = Built("WEIBULL_MIX", {"FITMARITAL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    // The data were made with 1.5, 1/31 and 6, so finding the exact defaults shows that the fit
    // left these three alone.
    EXPECT_EQ(TableValues(*m, {"R2", "Alpha2", "Beta2"}), (std::vector<double>{1.6, 0.055, 3.74}));
    EXPECT_EQ(Built("WEIBULL_MIX", {"ERRTYPE=GAUSSIAN"}, d, err), nullptr);
    EXPECT_EQ(err, "Weibull Mixture: Unknown ErrType: GAUSSIAN");
    // The key in lower case and the value in mixed case are both accepted.
    EXPECT_NE(Built("WEIBULL_MIX", {"errtype=Poisson", "TOL=1e-8"}, d, err), nullptr) << err;
    EXPECT_EQ(Built("WEIBULL_MIX", {"ALPHA1=x"}, d, err), nullptr);
    EXPECT_EQ(err, "Problem parsing value of extra info element :ALPHA1=x");
    // Beta1, Alpha2 and Beta2 are all absent from this table; the message names Beta1, the first
    // of them in enum order.
    EXPECT_FALSE(CreateFertBuildMethod("WEIBULL_MIX")
                     ->SetParametersTable(ParameterTable({{"R1", 0.3}, {"Alpha1", 0.05}, {"R2", 1.5}}), err));
    EXPECT_EQ(err, "No Beta1 property in parameter table");
    double f = 0, F = 0;
    // A newly created method has neither data nor a parameter table behind it, so a query must
    // fail with a message instead of answering from the defaults.
    EXPECT_FALSE(CreateFertBuildMethod("WEIBULL_MIX")->GetFR(25, f, F, err));
    EXPECT_EQ(err, "Curve not built yet");
}

}  // namespace
