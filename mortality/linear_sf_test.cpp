#include "mortality/linear_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "mortality/sf_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using sf_testing::At;
using sf_testing::Point;

// The rate of [a, b) of the curve: deaths over person-years.
double RateOf(const MortBuildMethod& m, double a, double b) {
    const Point p = At(m, a), q = At(m, b);
    return (p.sf - q.sf) / (q.years - p.years);
}

TEST(LinearSF, SwitchesToAConstantForceWhereRateTimesLengthReaches19) {
    // 0.4 x 5 = 2 >= 1.9 in row 2: linear in rows 0 and 1, exponential from row 2.
    const MortData data{4, {0, 1, 5, 10}, {1, 5, 10, kInf}, {1, 1, 1, 1}, {0.01, 0.02, 0.4, 0.5}};
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(data, err)) << err;
    const Point s1 = At(m, 1), s3 = At(m, 3), s5 = At(m, 5), s75 = At(m, 7.5), s10 = At(m, 10);
    EXPECT_NEAR(s3.sf, (s1.sf + s5.sf) / 2, 1e-14);
    EXPECT_NEAR(s75.sf, std::sqrt(s5.sf * s10.sf), 1e-14);
    for (std::uint32_t i = 0; i + 1 < data.n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(RateOf(m, data.x[i], data.xend[i]), data.value[i], 1e-6 * data.value[i]);
    }
    const Point inf = At(m, kInf);
    EXPECT_NEAR(inf.years - s10.years, s10.sf / 0.5, 1e-6);  // the open rate
}

TEST(LinearSF, EachBuildFromRatesDecidesItsOwnSwitchRow) {
    LinearSurvFracMortBuildMethod m;
    std::string err;
    // First a build that switches at row 0 ...
    ASSERT_TRUE(m.BuildFromDR(MortData{2, {0, 1}, {1, kInf}, {1, 1}, {2.0, 0.5}}, err)) << err;
    // ... then closed low rates: no row reaches 1.9, every interval is linear.
    ASSERT_TRUE(m.BuildFromDR(MortData{2, {0, 1}, {1, 5}, {1, 1}, {0.01, 0.02}}, err)) << err;
    const Point s1 = At(m, 1), half = At(m, 0.5);
    EXPECT_NEAR(half.sf, (1 + s1.sf) / 2, 1e-14);
}

TEST(LinearSF, ZeroDeathIntervalsAndNegativeAges) {
    // Row 0 switches (2 x 1 >= 1.9); row 1 has no deaths: a zero force.
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(MortData{3, {0, 1, 5}, {1, 5, kInf}, {1, 1, 1}, {2.0, 0.0, 0.1}}, err)) << err;
    const Point s1 = At(m, 1), s3 = At(m, 3), s5 = At(m, 5);
    EXPECT_EQ(s3.sf, s1.sf);
    EXPECT_NEAR(s3.years - s1.years, 2 * s1.sf, 1e-12);
    EXPECT_NEAR(s5.years - s1.years, 4 * s1.sf, 1e-12);
    double sf = 7, years = 7;
    ASSERT_TRUE(m.SF(-1, sf, years, err));
    EXPECT_EQ(sf, 0.0);
    EXPECT_EQ(years, 0.0);
}

TEST(LinearSF, NodesAndOpenYearsAreExact) {
    LinearSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF({1, 5, kInf}, {0.98, 0.96, 0}, 10, err)) << err;
    const Point s1 = At(m, 1), s5 = At(m, 5), inf = At(m, kInf);
    EXPECT_EQ(s1.sf, 0.98);
    EXPECT_EQ(s1.years, 0.99);         // (1 + 0.98) / 2
    EXPECT_EQ(s5.years, 0.99 + 3.88);  // 4 (0.98 + 0.96) / 2
    EXPECT_NEAR(inf.years - s5.years, 10, 1e-12);
    EXPECT_EQ(inf.sf, 0.0);
}

TEST(LinearSF, Refusals) {
    LinearSurvFracMortBuildMethod m;
    LinearInvSurvFracMortBuildMethod inv;
    std::string err;
    EXPECT_FALSE(m.BuildFromSF({}, {}, 0, err));
    EXPECT_EQ(err, "Empty survival curve");
    double sf = 0, years = 0;
    EXPECT_FALSE(m.SF(1, sf, years, err));
    EXPECT_EQ(err, "LinearSurvFracMortBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(inv.SF(1, sf, years, err));
    EXPECT_EQ(err, "LinearInvSurvFracMortBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(inv.BuildFromSF({1, 2}, {0.9}, 0, err));
    EXPECT_FALSE(inv.BuildFromSF({1, kInf}, {0.9, 0}, 0, err));
    EXPECT_EQ(err, "Err: LinearInvSurvFracMortBuildMethod: the person-years lived in the open interval must be positive.");
    EXPECT_FALSE(m.BuildFromSF({1, 2}, {0.9, 0.95}, 0, err));
}

TEST(LinearInvSF, ReciprocalIsLinearAndZeroDeathsStayFinite) {
    LinearInvSurvFracMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF({10, 20, 30, kInf}, {0.9, 0.9, 0.5, 0}, 5, err)) << err;
    const Point s10 = At(m, 10), s12 = At(m, 12), s25 = At(m, 25), s30 = At(m, 30);
    EXPECT_NEAR(1 / At(m, 4).sf, 1 + 0.4 * (1 / 0.9 - 1), 1e-14);
    EXPECT_NEAR(s12.sf, 0.9, 1e-15);
    EXPECT_NEAR(s12.years - s10.years, 1.8, 1e-12);
    EXPECT_NEAR(1 / s25.sf, (1 / 0.9 + 1 / 0.5) / 2, 1e-13);
    // Years over [20, 30): ln(S0/S1) / h, h = (1/0.5 - 1/0.9) / 10.
    EXPECT_NEAR(s30.years - At(m, 20).years, std::log(0.9 / 0.5) / ((2 - 1 / 0.9) / 10), 1e-12);
    EXPECT_NEAR(At(m, kInf).years - s30.years, 5, 1e-12);
    double sf = 7, years = 7;
    ASSERT_TRUE(m.SF(-2, sf, years, err));
    EXPECT_EQ(years, 0.0);
}

TEST(LinearSF, CreatedByName) {
    for (const char* name : {"LINEAR_SF", "LINEAR_INVSF"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(CreateMortBuildMethod(name, {}), nullptr);
    }
}

}  // namespace
