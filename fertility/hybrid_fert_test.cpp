#include "fertility/hybrid_fert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fertility/fertility_testing.h"

namespace {

using fertility_testing::FertRows;
using fertility_testing::kInf;

double Rate(const FertBuildMethod& m, double x) {
    double f = -1.0, F = -1.0;
    std::string err;
    EXPECT_TRUE(m.GetFR(x, f, F, err)) << err;
    return f;
}
double Cumulative(const FertBuildMethod& m, double x) {
    double f = -1.0, F = -1.0;
    std::string err;
    EXPECT_TRUE(m.GetFR(x, f, F, err)) << err;
    return F;
}

std::vector<double> Column(const PropertyTable& table, const char* name) {
    const PropertyVector* column = table.Find(name);
    EXPECT_NE(column, nullptr) << name;
    return column == nullptr ? std::vector<double>{} : ToDoubleVector(*column);
}

// f is quadratic within each interval, so Simpson's rule on its two ends
// and midpoint gives the interval's integral exactly.
double SimpsonIntegral(const FertBuildMethod& m, double a, double b) {
    return (b - a) / 6.0 * (Rate(m, a) + 4.0 * Rate(m, (a + b) / 2.0) + Rate(m, b));
}

TEST(HybridFert, BuildsNodesAndCumulativeRatesFromTheRows) {
    HybridFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(FertRows({15, 20, 25}, {0.1, 0.2, 0.05}), err)) << err;
    PropertyTable table;
    ASSERT_TRUE(m.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "FR", "C", "SFR"}));
    EXPECT_EQ(Column(table, "X"), (std::vector<double>{15, 20, 25, 26}));  // the open row is one year
    const std::vector<double> sfr = Column(table, "SFR");
    ASSERT_EQ(sfr.size(), 4u);
    EXPECT_DOUBLE_EQ(sfr[1], 0.5);
    EXPECT_DOUBLE_EQ(sfr[2], 1.5);
    EXPECT_DOUBLE_EQ(sfr[3], 1.55);
    // Averages 0.1, 0.2, 0.05; FR(1) = (0.1 + 0.2) / 2, FR(2) = 0.2/6 + 0.05 * 5/6,
    // FR(0) = 0.2 - FR(1), FR(3) = 0.1 - FR(2);
    // K(1) = 12/25 ((FR(1) + FR(2))/2 - 0.2) = -0.042.
    const std::vector<double> fr = Column(table, "FR");
    ASSERT_EQ(fr.size(), 4u);
    EXPECT_NEAR(fr[0], 0.05, 1e-15);
    EXPECT_NEAR(fr[1], 0.15, 1e-15);
    EXPECT_NEAR(fr[2], 0.075, 1e-15);
    EXPECT_NEAR(fr[3], 0.025, 1e-15);
    const std::vector<double> c = Column(table, "C");
    EXPECT_NEAR(c[0], 0.0, 1e-15);
    EXPECT_NEAR(c[1], -0.042, 1e-15);
    EXPECT_NEAR(c[2], 0.0, 1e-15);
    // f(22.5) = (0.15 + 0.075)/2 + 2.5 * 2.5 * 0.042 / 2.
    EXPECT_NEAR(Rate(m, 22.5), 0.24375, 1e-15);
    EXPECT_DOUBLE_EQ(Cumulative(m, kInf), 1.55);
    EXPECT_EQ(m.GetMinAge(), 15.0);
    EXPECT_EQ(m.GetMaxAge(), 26.0);
}

struct ScheduleCase {
    const char* name;
    std::vector<double> ages, rates;
    double total;  // the sum of width * rate, the open row one year wide
};
const ScheduleCase kSchedules[] = {
    {"no clipping", {15, 20, 25}, {0.1, 0.2, 0.05}, 1.55},
    {"spread rates", {15, 20, 25, 30}, {0.1, 0.2, 0.05, 0.0}, 1.75},
    // The node between a zero row and a positive one is clipped to 0; the
    // last line then runs 0 .. 0.1 and keeps its 0.05.
    {"clipped inner nodes", {15, 20, 25, 30}, {0.1, 0.2, 0.0, 0.05}, 1.55},
    {"zero rows inside", {15, 17, 18, 25, 40}, {0.02, 0.0, 0.11, 0.0, 0.001}, 0.04 + 0.77 + 0.001},
    {"steep edges", {12, 13, 14, 15, 16}, {0.3, 0.001, 0.001, 0.2, 0.5}, 1.002},
};

// Every interval integrates to its row's total, so F is the integral of f
// and the total is the sum of the rows.
TEST(HybridFert, EachIntervalKeepsItsRowTotal) {
    for (const ScheduleCase& c : kSchedules) {
        SCOPED_TRACE(c.name);
        HybridFertBuildMethod m;
        std::string err;
        const FertData data = FertRows(c.ages, c.rates);
        ASSERT_TRUE(m.BuildFromFR(data, err)) << err;
        double integral = 0.0;
        for (std::size_t i = 0; i < c.ages.size(); ++i) {
            const double end = i + 1 < c.ages.size() ? c.ages[i + 1] : c.ages[i] + 1.0;
            const double rowTotal = (end - c.ages[i]) * c.rates[i];
            EXPECT_NEAR(SimpsonIntegral(m, c.ages[i], end), rowTotal, 1e-14) << "row " << i;
            EXPECT_NEAR(Cumulative(m, end) - Cumulative(m, c.ages[i]), rowTotal, 1e-14) << "row " << i;
            integral += SimpsonIntegral(m, c.ages[i], end);
            // Node rates stay within [0, twice the smaller neighbouring average].
            EXPECT_GE(Rate(m, c.ages[i]), 0.0);
        }
        EXPECT_NEAR(integral, c.total, 1e-14);
        EXPECT_NEAR(Cumulative(m, kInf), c.total, 1e-14);
        EXPECT_NEAR(Cumulative(m, c.ages.back() + 1.0), c.total, 1e-14);
        EXPECT_NEAR(Cumulative(m, c.ages.back() + 1.0 + 1e-9), c.total, 1e-14);  // no jump past the last node
    }
}

TEST(HybridFert, ClipsInnerNodesBeforeFormingTheEndRates) {
    HybridFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(FertRows({15, 20, 25, 30}, {0.1, 0.2, 0.0, 0.05}), err)) << err;
    // Inner nodes 0.15, min(0.1, 0) = 0, min(0.0417, 0) = 0; ends 0.2 - 0.15
    // and 2 * 0.05 - 0 (0.0583 if formed from the unclipped 0.0417).
    EXPECT_NEAR(Rate(m, 15), 0.05, 1e-15);
    EXPECT_NEAR(Rate(m, 20), 0.15, 1e-15);
    EXPECT_EQ(Rate(m, 25), 0.0);
    EXPECT_EQ(Rate(m, 30), 0.0);
    EXPECT_NEAR(Rate(m, 31), 0.1, 1e-15);
    EXPECT_NEAR(Rate(m, 30.5), 0.05, 1e-15);
}

TEST(HybridFert, RateIsContinuousAtNodesAndZeroOutsideTheSpan) {
    HybridFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(FertRows({15, 20, 25, 30, 35}, {0.02, 0.1, 0.12, 0.07, 0.01}), err)) << err;
    for (double node : {20.0, 25.0, 30.0, 35.0}) {
        SCOPED_TRACE(node);
        EXPECT_NEAR(Rate(m, node - 1e-9), Rate(m, node), 1e-9);
        EXPECT_NEAR(Cumulative(m, node - 1e-9), Cumulative(m, node), 1e-9);
    }
    EXPECT_EQ(Rate(m, 14.999), 0.0);
    EXPECT_EQ(Cumulative(m, 14.999), 0.0);
    EXPECT_EQ(Cumulative(m, -kInf), 0.0);
    EXPECT_GT(Rate(m, 36.0), 0.0);  // the last node's rate
    EXPECT_EQ(Rate(m, 36.0 + 1e-9), 0.0);
    EXPECT_EQ(Rate(m, kInf), 0.0);
    EXPECT_DOUBLE_EQ(Cumulative(m, 50.0), 0.1 + 0.5 + 0.6 + 0.35 + 0.01);
}

// One interval is the line from twice its average down to 0, also when the
// method held a longer curve before.
TEST(HybridFert, OneIntervalIsAFallingLineOnEveryBuild) {
    FertData one;
    one.n = 1;
    one.x = {20.0};
    one.xend = {25.0};
    one.use = {1.0};
    one.fr = {0.1};
    HybridFertBuildMethod fresh;
    HybridFertBuildMethod reused;
    std::string err;
    ASSERT_TRUE(fresh.BuildFromFR(one, err)) << err;
    ASSERT_TRUE(reused.BuildFromFR(FertRows({15, 20, 25}, {0.3, 0.3, 0.3}), err)) << err;
    ASSERT_TRUE(reused.BuildFromFR(one, err)) << err;
    for (const HybridFertBuildMethod* m : {&fresh, &reused}) {
        EXPECT_NEAR(Rate(*m, 20.0), 0.2, 1e-15);
        EXPECT_NEAR(Rate(*m, 22.5), 0.1, 1e-15);
        EXPECT_EQ(Rate(*m, 25.0), 0.0);
        EXPECT_NEAR(Cumulative(*m, 25.0), 0.5, 1e-15);
        EXPECT_EQ(m->GetMaxAge(), 25.0);
    }
}

// A dropped row leaves a gap: the node interval spans it, with the row's
// own total spread over it.
TEST(HybridFert, GapWidensTheIntervalAndKeepsTheRowTotal) {
    FertData d = FertRows({15, 20, 30}, {0.1, 0.2, 0.05});
    d.xend[1] = 25.0;  // [20, 25), then a gap to 30
    d.x[2] = 30.0;
    HybridFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(d, err)) << err;
    // Nodes 15, 20, 25, 31 with SFR 0, 0.5, 1.5, 1.55: [25, 31) carries the
    // last row's 0.05.
    EXPECT_NEAR(Cumulative(m, 25.0), 1.5, 1e-14);
    EXPECT_NEAR(Cumulative(m, kInf), 1.55, 1e-14);
}

TEST(HybridFert, Failures) {
    HybridFertBuildMethod m;
    double f = 0.0, F = 0.0;
    std::string err;
    EXPECT_FALSE(m.GetFR(20.0, f, F, err));
    EXPECT_EQ(err, "HybridFertBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(m.BuildFromFR(FertData{}, err));
    EXPECT_EQ(err, "BuildFromFR: not fertility data.");
    EXPECT_FALSE(m.SetParametersTable(PropertyTable{}, err));
    EXPECT_EQ(err, "SetParametersTable not implemented yet");
    ASSERT_TRUE(m.BuildFromFR(FertRows({15, 20}, {0.1, 0.2}), err));
    EXPECT_FALSE(m.GetFR(std::nan(""), f, F, err));
    // A failed build keeps the curve it had.
    EXPECT_FALSE(m.BuildFromFR(FertRows({-3}, {0.1}), err));
    EXPECT_TRUE(m.GetFR(20.0, f, F, err));
    EXPECT_NEAR(F, 0.5, 1e-15);
}

// Rates near the largest double (about 1.8e308): the curve is refused,
// naming the largest rate, wherever a node value, a curvature or a
// cumulative rate would not be finite. One row [2, 3) of 1e308 starts its
// line at twice its average, 2e308; rows of 1.2e307 and 1.3e307 (each row
// total finite) sum to 6e307 + 6e307 + 6.5e307 = 1.85e308 by age 35; the
// middle row of 0.1 years between two zero rows has its end nodes clipped to
// 0 and the curvature 12 / 0.1^2 (0 - 1e306) = -1.2e309. The same rows
// scaled down stay finite, each interval keeping its row total.
TEST(HybridFert, RatesTooLargeForTheCurve) {
    struct Case {
        const char* what;
        FertData data;
        const char* message;
    };
    const Case cases[] = {
        {"twice one rate", FertRows({2}, {1e308}),
         "Err: Fertility rate 1e+308 at age 2 is too large for the hybrid curve."},
        {"a sum of row totals", FertRows({20, 25, 30, 35}, {1.2e307, 1.2e307, 1.3e307, 1.2e307}),
         "Err: Fertility rate 1.3e+307 at age 30 is too large for the hybrid curve."},
        {"a curvature", FertRows({20, 20.1, 20.2}, {0.0, 1e306, 0.0}),
         "Err: Fertility rate 1e+306 at age 20.1 is too large for the hybrid curve."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HybridFertBuildMethod m;
        std::string err;
        EXPECT_FALSE(m.BuildFromFR(c.data, err));
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(m.IsBuilt());
        // A tenth of the rates builds, and every interval holds its row total.
        FertData smaller = c.data;
        for (double& r : smaller.fr) r /= 10.0;
        ASSERT_TRUE(m.BuildFromFR(smaller, err)) << err;
        for (int i = 0; i < smaller.n; ++i) {
            const double end = std::isinf(smaller.xend[i]) ? smaller.x[i] + 1.0 : smaller.xend[i];
            const double total = smaller.fr[i] * (end - smaller.x[i]);
            EXPECT_NEAR(Cumulative(m, end) - Cumulative(m, smaller.x[i]), total, 1e-12 * c.data.fr[i]) << i;
            EXPECT_TRUE(std::isfinite(Rate(m, (smaller.x[i] + end) / 2.0))) << i;
        }
    }
}

// Near age 0 two ages may lie closer than about 2.6e-154, where the factor
// 12 / h^2 of an inner interval's curvature is infinite (h^2 underflows to
// 0) and f inside it was NaN: refused, naming the interval. At h = 1e-150
// the factor is 1.2e301, and the interval keeps its row total 0.3 h.
TEST(HybridFert, RowsTooNarrowForTheCurvature) {
    HybridFertBuildMethod m;
    std::string err;
    EXPECT_FALSE(m.BuildFromFR(FertRows({0, 1e-200, 2e-200, 1}, {0.1, 0.3, 0.1, 0.1}), err));
    EXPECT_EQ(err, "Err: The fertility rows from age 1e-200 to 2e-200 are too narrow for the hybrid curve.");
    ASSERT_TRUE(m.BuildFromFR(FertRows({0, 1e-150, 2e-150, 1}, {0.1, 0.3, 0.1, 0.1}), err)) << err;
    EXPECT_NEAR(Cumulative(m, 2e-150) - Cumulative(m, 1e-150), 0.3e-150, 1e-12 * 0.3e-150);
    EXPECT_TRUE(std::isfinite(Rate(m, 1.5e-150)));
    EXPECT_NEAR(Cumulative(m, kInf), 0.1e-150 + 0.3e-150 + 0.1 * (1 - 2e-150) + 0.1, 1e-15);
}

// An end interval of 1e200 years (from age -1e200) has no curvature, but
// t^3 overflowed before the curvature 0 scaled it: F was NaN at age 0. The
// interval is the line 0.7 (1 - u), u = t / h, whose average is its row's
// 0.35; F(0) is that row's total 3.5e199, beside which the later rows'
// totals are lost in rounding.
TEST(HybridFert, IntervalsTooWideForThePowersOfTheAge) {
    HybridFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(FertRows({-1e200, 2e-200, 1}, {0.35, 0.1, 0.0}), err)) << err;
    const struct {
        double age, f, F;
    } expected[] = {{-5e199, 0.35, 2.625e199}, {0.0, 0.0, 3.5e199}, {0.5, 0.0, 3.5e199}};
    for (const auto& e : expected) {
        double f = -1, F = -1;
        ASSERT_TRUE(m.GetFR(e.age, f, F, err)) << err;
        EXPECT_NEAR(f, e.f, 1e-12) << e.age;
        EXPECT_NEAR(F, e.F, 1e-12 * e.F) << e.age;
    }
}

}  // namespace
