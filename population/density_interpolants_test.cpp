#include "population/density_interpolants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "population/pcurve_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using pcurve_testing::At;
using pcurve_testing::Column;
using pcurve_testing::Point;
using pcurve_testing::Rows;

std::unique_ptr<PCurveBuildMethod> Make(const std::string& name) {
    if (name == "CONSTANT_DENSITY") return std::make_unique<ConstantDensityPCurveBuildMethod>();
    if (name == "QUADRATIC_DENSITY") return std::make_unique<QuadraticDensityPCurveBuildMethod>();
    return std::make_unique<HybridDensityPCurveBuildMethod>();
}

const char* const kMethods[] = {"CONSTANT_DENSITY", "QUADRATIC_DENSITY", "HYBRID_DENSITY"};

// Density 50/5 = 10 below 5; the open row is spread over [5, 110): 100/105.
TEST(ConstantDensity, SpreadsTheOpenRowUpTo110) {
    ConstantDensityPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 5}, {5, kInf}, {50, 100}), err)) << err;
    EXPECT_DOUBLE_EQ(At(method, 2).density, 10.0);
    EXPECT_DOUBLE_EQ(At(method, 2).cumulative, 20.0);
    EXPECT_DOUBLE_EQ(At(method, 60).density, 100.0 / 105.0);
    EXPECT_DOUBLE_EQ(At(method, 110).cumulative, 150.0);
    EXPECT_EQ(At(method, 111).density, 0.0);
    EXPECT_EQ(At(method, 111).cumulative, 150.0);
    EXPECT_EQ(At(method, kInf).cumulative, 150.0);
    EXPECT_EQ(At(method, -1).cumulative, 0.0);
}

TEST(ConstantDensity, ClosesAnOpenRowFrom110OnAfterOneYear) {
    ConstantDensityPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 112}, {112, kInf}, {112, 7}), err)) << err;
    EXPECT_DOUBLE_EQ(At(method, 112.5).density, 7.0);
    EXPECT_DOUBLE_EQ(At(method, 113).cumulative, 119.0);
    EXPECT_EQ(At(method, 113.5).density, 0.0);
}

TEST(ConstantDensity, AcceptsASingleOpenRow) {
    ConstantDensityPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0}, {kInf}, {220}), err)) << err;
    EXPECT_DOUBLE_EQ(At(method, 50).density, 2.0);
    EXPECT_DOUBLE_EQ(At(method, 110).cumulative, 220.0);
}

TEST(QuadraticDensity, InterpolatesTheCumulativeNumbersAndDifferentiatesThem) {
    QuadraticDensityPCurveBuildMethod method;
    std::string err;
    const std::vector<double> number{120, 300, 260, 180, 90};
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 5, 15, 20, 30}, {5, 15, 20, 30, kInf}, number), err)) << err;
    const double nodes[] = {0, 5, 15, 20, 30};
    double sum = 0.0;
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE("node " + std::to_string(nodes[j]));
        EXPECT_NEAR(At(method, nodes[j]).cumulative, sum, 1e-10);
        sum += number[j];
    }
    // Central differences of N against n inside the nodes (error ~ h^2 N''' / 6).
    for (double x = 0.5; x < 30.0; x += 1.25) {
        SCOPED_TRACE("x=" + std::to_string(x));
        const double h = 1e-4;
        const double slope = (At(method, x + h).cumulative - At(method, x - h).cumulative) / (2 * h);
        EXPECT_NEAR(At(method, x).density, slope, 1e-6);
    }
    // The tail starts with the spline's slope at 30 and holds the open row.
    const double left = At(method, 30 - 1e-7).density;
    EXPECT_NEAR(At(method, 30).density, left, 1e-5);
    EXPECT_NEAR(At(method, kInf).cumulative - At(method, 30).cumulative, 90.0, 1e-10);
}

// Means 100 and 10: node 1 is cut to 2 * 10, so node 2 comes out 0 and the
// last closed interval becomes flat at its mean before the tail starts.
TEST(HybridDensity, StartsTheTailFromTheMeanWhenTheLastNodeComesOutZero) {
    HybridDensityPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 5, 10}, {5, 10, kInf}, {500, 50, 30}), err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "AD", "C", "NUM"}));
    // AD_0 = max(2 * 100 - 20, 0) = 180 was fixed before node 1 moved to 10.
    EXPECT_EQ(Column(table, "AD"), (std::vector<double>{180, 10, 10}));
    EXPECT_DOUBLE_EQ(At(method, 10).density, 10.0);
    EXPECT_NEAR(At(method, 10).cumulative - At(method, 5).cumulative, 50.0, 1e-12);
    EXPECT_NEAR(At(method, kInf).cumulative - At(method, 10).cumulative, 30.0, 1e-12);
}

TEST(HybridDensity, InteriorIntervalsHoldTheirNumbers) {
    HybridDensityPCurveBuildMethod method;
    std::string err;
    const std::vector<double> number{100, 400, 150, 300, 80, 40};
    const std::vector<double> start{0, 5, 10, 15, 20, 25};
    ASSERT_TRUE(method.BuildFromNumbers(Rows(start, {5, 10, 15, 20, 25, kInf}, number), err)) << err;
    for (int j = 1; j < 4; ++j) {
        SCOPED_TRACE("group " + std::to_string(j));
        EXPECT_NEAR(At(method, start[j] + 5).cumulative - At(method, start[j]).cumulative, number[j], 1e-10);
    }
}

// An interval of 1e200 years (rows from age -1e200) ends in a line without
// curvature, but d^2 and d^3 overflowed first: the count below age 0 was
// NaN. The first interval holds its row's 30 and its density falls along
// the line from 6e-199 to 0 that keeps that mean (3e-199).
TEST(HybridDensity, IntervalsTooWideForThePowersOfTheAge) {
    HybridDensityPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({-1e200, 2e-200, 1}, {2e-200, 1, kInf}, {30, 0, 0}), err)) << err;
    const Point mid = At(method, -5e199), zero = At(method, 0);
    EXPECT_NEAR(mid.density, 3e-199, 1e-12 * 3e-199);
    EXPECT_NEAR(mid.cumulative, 22.5, 1e-12);
    EXPECT_NEAR(zero.cumulative, 30.0, 1e-12);
    EXPECT_TRUE(std::isfinite(zero.density));
}

// An open row of 1.8e308 persons: the tail's number, taken as its density
// over its rate, rounded past the largest double and the total was
// infinite. It is the closed rows' 61 and the tail's 1.8e308, which the
// closed rows are lost beside.
TEST(HybridDensity, AnOpenRowOfTheLargestNumberKeepsAFiniteTotal) {
    const double largest = std::numeric_limits<double>::max();
    HybridDensityPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({1, 5, 8551}, {5, 8551, kInf}, {50, 11, largest}), err)) << err;
    const Point total = At(method, kInf);
    EXPECT_EQ(total.cumulative, largest);
    EXPECT_EQ(total.density, 0.0);
    EXPECT_TRUE(std::isfinite(At(method, 9000).cumulative));
}

// With an open row of nobody the curve stops at the open row's start.
TEST(DensityInterpolants, EmptyOpenRowAddsNothing) {
    for (const char* name : {"QUADRATIC_DENSITY", "HYBRID_DENSITY"}) {
        SCOPED_TRACE(name);
        const auto method = Make(name);
        std::string err;
        ASSERT_TRUE(method->BuildFromNumbers(Rows({0, 5, 10}, {5, 10, kInf}, {100, 50, 0}), err)) << err;
        EXPECT_NEAR(At(*method, kInf).cumulative, 150.0, 1e-12);
        EXPECT_EQ(At(*method, 12).density, 0.0);
    }
}

struct BuildFailure { const char* method; PCurveData data; const char* message; };

TEST(DensityInterpolants, BuildFailures) {
    const BuildFailure failures[] = {
        {"CONSTANT_DENSITY", Rows({}, {}, {}), "Empty pcurve"},
        {"QUADRATIC_DENSITY", Rows({}, {}, {}), "Empty pcurve"},
        {"HYBRID_DENSITY", Rows({}, {}, {}), "Empty pcurve"},
        {"QUADRATIC_DENSITY", Rows({0}, {kInf}, {100}), "Only one point in PCurveData"},
        {"HYBRID_DENSITY", Rows({0}, {kInf}, {100}), "Only one point in PCurveData"},
        // The spline falls at 15 while the open row holds persons.
        {"QUADRATIC_DENSITY", Rows({0, 5, 10, 15}, {5, 10, 15, kInf}, {10, 400, 10, 50}),
         "Impossible exponential tail"},
        {"QUADRATIC_DENSITY", Rows({0, 5, 10}, {5, 10, kInf}, {10, std::nan(""), 5}),
         "Err: QUADRATIC_DENSITY: the number below age 10 is not a finite number."},
        // Rows 1e-200 years wide: second derivatives past the largest double.
        {"QUADRATIC_DENSITY", Rows({0, 1e-200, 2e-200, 1}, {1e-200, 2e-200, 1, kInf}, {0.1, 0.3, 0.1, 0.1}),
         "Err: QUADRATIC_DENSITY: the rows from age 0 to 1e-200 are too narrow for the spline."},
        {"HYBRID_DENSITY", PCurveData{1, {0}, {5, 6}, {1}, {10}},
         "Err: PCurveData must hold 1 values in each of m_X, m_Xend, m_Use and m_Number."},
    };
    for (const BuildFailure& f : failures) {
        SCOPED_TRACE(f.method);
        const auto method = Make(f.method);
        std::string err;
        EXPECT_FALSE(method->BuildFromNumbers(f.data, err));
        EXPECT_EQ(err, f.message);
    }
}

struct Unbuilt { const char* method; const char* getNumber; const char* setTable; };
constexpr Unbuilt kUnbuilt[] = {
    {"CONSTANT_DENSITY", "Empty pcurve", "SetParametersTable not yet implemented"},
    {"QUADRATIC_DENSITY", "Empty pcurve", "SetParametersTable not yet implemented"},
    {"HYBRID_DENSITY", "HybridDensityPCurveBuildMethod:: m_X has zero size.", "SetParametersTable not implemented yet"},
};

TEST(DensityInterpolants, UnbuiltMessagesAndParameterTables) {
    for (const Unbuilt& u : kUnbuilt) {
        SCOPED_TRACE(u.method);
        const auto method = Make(u.method);
        double d = 0.0;
        double c = 0.0;
        std::string err;
        EXPECT_FALSE(method->GetNumber(1.0, d, c, err));
        EXPECT_EQ(err, u.getNumber);
        EXPECT_FALSE(method->SetParametersTable(PropertyTable(), err));
        EXPECT_EQ(err, u.setTable);
    }
    for (const char* name : kMethods) {
        SCOPED_TRACE(name);
        const auto method = Make(name);
        std::string err;
        ASSERT_TRUE(method->BuildFromNumbers(Rows({0, 5, 10}, {5, 10, kInf}, {50, 40, 30}), err)) << err;
        PropertyTable table;
        ASSERT_TRUE(method->GetParametersTable(table, err));
        EXPECT_EQ(Column(table, "X").front(), 0.0);
    }
}

}  // namespace
