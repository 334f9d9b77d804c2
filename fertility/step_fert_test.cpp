#include "fertility/step_fert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fertility/fertility_testing.h"

namespace {

using fertility_testing::FertRows;
using fertility_testing::kInf;

struct Point {
    double f, F;
};
Point At(const FertBuildMethod& m, double x) {
    Point p{-1.0, -1.0};
    std::string err;
    EXPECT_TRUE(m.GetFR(x, p.f, p.F, err)) << err;
    return p;
}

// F(t) of the data's step function, summed row by row: each row's rate over
// the part of [x, end) below t (the open last row one year wide).
double StepCumulative(const std::vector<double>& ages, const std::vector<double>& rates, double t) {
    double sum = 0.0;
    for (std::size_t i = 0; i < ages.size(); ++i) {
        const double end = i + 1 < ages.size() ? ages[i + 1] : ages[i] + 1.0;
        sum += rates[i] * std::max(0.0, std::min(t, end) - ages[i]);
    }
    return sum;
}

TEST(ConstantFert, HoldsEachRateAcrossItsRow) {
    ConstantFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(FertRows({15, 20}, {0.1, 0.05}), err)) << err;
    struct Case {
        double x, f, F;
    };
    // Nodes 15, 20, 21; the end node still belongs to the last step.
    const Case cases[] = {{14.0, 0.0, 0.0},   {15.0, 0.1, 0.0},  {17.0, 0.1, 0.2},  {20.0, 0.05, 0.5},
                          {21.0, 0.05, 0.55}, {25.0, 0.0, 0.55}, {kInf, 0.0, 0.55}, {-kInf, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const Point p = At(m, c.x);
        EXPECT_EQ(p.f, c.f);
        EXPECT_NEAR(p.F, c.F, 1e-15);
    }
    // The span stays the default whatever the data.
    EXPECT_EQ(m.GetMinAge(), 12.0);
    EXPECT_EQ(m.GetMaxAge(), 55.0);
    PropertyTable table;
    ASSERT_TRUE(m.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "FR", "SFR"}));
    EXPECT_EQ(ToDoubleVector(*table.Find("X")), (std::vector<double>{15, 20, 21}));
    EXPECT_EQ(ToDoubleVector(*table.Find("FR")), (std::vector<double>{0.1, 0.05, 0.0}));
}

TEST(ConstantFert, GapTakesTheRateOfTheRowAfterIt) {
    FertData d = FertRows({15, 25}, {0.1, 0.2});
    d.xend[0] = 20.0;  // a dropped row [20, 25)
    ConstantFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(d, err)) << err;
    EXPECT_EQ(At(m, 22.0).f, 0.2);
    EXPECT_NEAR(At(m, 26.0).F, 0.5 + 6 * 0.2, 1e-15);
}

TEST(ConstantFert, Failures) {
    ConstantFertBuildMethod m;
    double f = 0.0, F = 0.0;
    std::string err;
    EXPECT_FALSE(m.GetFR(20.0, f, F, err));
    EXPECT_EQ(err, "Empty fertility function");
    EXPECT_FALSE(m.BuildFromFR(FertData{}, err));
    EXPECT_EQ(err, "Empty fertility curve");
    EXPECT_FALSE(m.SetParametersTable(PropertyTable{}, err));
    EXPECT_EQ(err, "SetParametersTable not yet implemented");
    ASSERT_TRUE(m.BuildFromFR(FertRows({15}, {0.1}), err));
    EXPECT_FALSE(m.GetFR(std::nan(""), f, F, err));
}

// Rows whose totals are each finite, 6e307, 6e307 and 6.5e307, sum to
// 1.85e308 by age 35, past the largest double: refused, naming the largest
// rate. A tenth of them stays finite.
TEST(ConstantFert, RatesTooLargeForTheCumulativeRate) {
    const std::vector<double> ages = {20, 25, 30, 35}, rates = {1.2e307, 1.2e307, 1.3e307, 1.2e307};
    ConstantFertBuildMethod m;
    std::string err;
    EXPECT_FALSE(m.BuildFromFR(FertRows(ages, rates), err));
    EXPECT_EQ(err, "Err: Fertility rate 1.3e+307 at age 30 is too large for the step curve.");
    EXPECT_FALSE(m.IsBuilt());
    std::vector<double> tenth = rates;
    for (double& r : tenth) r /= 10.0;
    ASSERT_TRUE(m.BuildFromFR(FertRows(ages, tenth), err)) << err;
    EXPECT_NEAR(At(m, kInf).F, StepCumulative(ages, tenth, kInf), 1e-15 * 1.97e307);
}

struct BeersCase {
    const char* name;
    std::vector<double> ages, rates;
};
const BeersCase kBeersCases[] = {
    {"five-year", {15, 20, 25, 30, 35, 40, 45, 50}, {0.02, 0.09, 0.12, 0.1, 0.05, 0.012, 0.002, 0.0}},
    {"nothing below 20", {15, 20, 25, 30, 35, 40, 45}, {0.0, 0.08, 0.13, 0.09, 0.04, 0.01, 0.0}},
    {"rates above 55 are left out", {40, 45, 50, 55, 60}, {0.03, 0.01, 0.004, 0.05, 0.05}},
    // Year 50 comes out negative next to the zeroed group 45-49: its ratio
    // is 0/0, so the group is rebuilt as a fifth of its total per year.
    {"repair beside a zero group", {30, 35, 40, 45, 50, 55}, {0.1, 0.05, 0.01, 0.0, 0.0002, 0.0}},
    {"one fertile group", {25, 30}, {0.1, 0.0}},
};

// The single years keep every five-year total of the step function (the
// first holding everything below 20), start at 15 and stop at 55.
TEST(BeersFert, KeepsTheGroupTotalsOfTheStepFunction) {
    for (const BeersCase& c : kBeersCases) {
        SCOPED_TRACE(c.name);
        BeersFertBuildMethod m;
        std::string err;
        ASSERT_TRUE(m.BuildFromFR(FertRows(c.ages, c.rates), err)) << err;
        const double g0 = StepCumulative(c.ages, c.rates, 20.0);
        EXPECT_NEAR(At(m, 20.0).F, g0, 1e-15);
        for (int k = 1; k <= 7; ++k) {
            const double group = StepCumulative(c.ages, c.rates, 20.0 + 5 * k) - StepCumulative(c.ages, c.rates, 15.0 + 5 * k);
            EXPECT_NEAR(At(m, 20.0 + 5 * k).F - At(m, 15.0 + 5 * k).F, group, 1e-15) << "group " << k;
        }
        const double total = StepCumulative(c.ages, c.rates, 55.0);
        EXPECT_NEAR(At(m, kInf).F, total, 1e-15);
        EXPECT_EQ(At(m, 14.999).F, 0.0);
        EXPECT_EQ(At(m, 55.0).F, At(m, kInf).F);
        for (double x = 15.5; x < 55.0; x += 1.0) EXPECT_TRUE(std::isfinite(At(m, x).f)) << x;
        EXPECT_EQ(m.GetMinAge(), 12.0);
        EXPECT_EQ(m.GetMaxAge(), 55.0);
    }
}

TEST(BeersFert, ZeroGroupsStayZeroAndRepairedEndsAreNotNegative) {
    std::vector<double> years;
    std::string err;
    // Groups 15-19 .. 50-54: a negative year 50 beside the zero
    // group 45-49; Beers alone gives 50-54 as -0.00206, -0.00205, -0.00109,
    // 0.00116, 0.00503.
    ASSERT_TRUE(BeersFertBuildMethod::SingleYears({0, 0, 0, 0.5, 0.25, 0.05, 0, 0.001}, years, err)) << err;
    ASSERT_EQ(years.size(), 40u);
    for (int p = 0; p < 15; ++p) EXPECT_EQ(years[static_cast<std::size_t>(p)], 0.0) << p;
    for (int p = 30; p < 35; ++p) EXPECT_EQ(years[static_cast<std::size_t>(p)], 0.0) << p;
    for (int p = 35; p < 40; ++p) EXPECT_NEAR(years[static_cast<std::size_t>(p)], 0.0002, 1e-18) << p;
    for (double v : years) EXPECT_GE(v, 0.0);
    // Lower end: Beers gives 20-24 as -0.01816, -0.013364, -0.002256,
    // 0.015384, 0.038396; below year 22 (the highest negative one) each year
    // is r = 0.015384 / 0.038396 times the next, and the group is scaled back
    // to its 0.02.
    ASSERT_TRUE(BeersFertBuildMethod::SingleYears({0, 0.02, 0.5, 0.6, 0.4, 0.2, 0.05, 0.01}, years, err));
    double group = 0.0;
    for (int p = 5; p < 10; ++p) group += years[static_cast<std::size_t>(p)];
    EXPECT_NEAR(group, 0.02, 1e-16);
    const double r = 0.015384 / 0.038396;
    for (int p = 5; p < 9; ++p) {
        EXPECT_NEAR(years[static_cast<std::size_t>(p)] / years[static_cast<std::size_t>(p + 1)], r, 1e-12) << p;
    }
    for (double v : years) EXPECT_GE(v, 0.0);
    EXPECT_FALSE(BeersFertBuildMethod::SingleYears({1, 2, 3}, years, err));
}

TEST(BeersFert, Failures) {
    BeersFertBuildMethod m;
    double f = 0.0, F = 0.0;
    std::string err;
    EXPECT_FALSE(m.GetFR(20.0, f, F, err));
    EXPECT_EQ(err, "Fertility curve has not been built");
    EXPECT_FALSE(m.BuildFromFR(FertData{}, err));
    EXPECT_EQ(err, "Empty fertility curve");
}

}  // namespace
