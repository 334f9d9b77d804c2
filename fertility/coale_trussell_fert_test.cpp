#include "fertility/coale_trussell_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The power-law tail below 12.5 and the exponential tail above 49.5 meet
// the spline with its value and slope (one-sided differences, h = 1e-6).
TEST(CoaleTrussellFert, NaturalFertilityEndsAreSmooth) {
    EXPECT_EQ(NaturalFertility(0.0), 0.0);
    EXPECT_EQ(NaturalFertility(-3.0), 0.0);
    EXPECT_DOUBLE_EQ(NaturalFertility(12.5), 0.175);
    EXPECT_DOUBLE_EQ(NaturalFertility(49.5), 0.003);
    const double h = 1e-6;
    for (double end : {12.5, 49.5}) {
        SCOPED_TRACE(end);
        // No jump: the two sides differ by about 2 h times the slope (below 0.05).
        EXPECT_NEAR(NaturalFertility(end - h), NaturalFertility(end + h), 0.1 * h);
        const double left = (NaturalFertility(end) - NaturalFertility(end - h)) / h;
        const double right = (NaturalFertility(end + h) - NaturalFertility(end)) / h;
        EXPECT_NEAR(left, right, 1e-4);
    }
    EXPECT_LT(NaturalFertility(55.0), 1e-8);
    EXPECT_GT(NaturalFertility(55.0), 0.0);
}

// G against R 4.2.2 (c gamma(alpha) the scale of the regularised pgamma):
//   a <- 0.174 / 0.2881; cc <- 0.19465 / 0.2881; u0 <- exp(0.2881 * 6.06)
//   G <- function(x, A0, K) { u <- exp(0.2881 * (6.06 - (x - A0) / K))
//     cc * gamma(a) * (pgamma(u0, a) - pgamma(u, a)) }
//   G(c(16, 20, 30), 14, 1.5); cc * gamma(a) * pgamma(u0, a)
TEST(CoaleTrussellFert, CoaleMcNeilAgainstR) {
    struct Point {
        double x, G;
    };
    for (const Point& p : {Point{16, 0.00629729202819269}, Point{20, 0.0743630188895422},
                           Point{30, 0.543430435904777}}) {
        SCOPED_TRACE(p.x);
        EXPECT_LT(RelativeError(CoaleMcNeil(p.x, 14, 1.5), p.G), 1e-9);
    }
    EXPECT_EQ(CoaleMcNeil(14, 14, 1.5), 0.0);
    EXPECT_LT(RelativeError(CoaleMcNeil(1000, 14, 1.5), 0.999026187733659), 1e-9);
    CoaleTrussellFertBuildMethod ct;
    EXPECT_EQ(ct.Value(13.9, 0.8, 14, 1.5, 0.8), 0.0);
}

// v is 0 below 12.5 (its straight continuation falls below 0) and at the
// knots up to 19.5, rises by its end slope (about 0.0077 a year) beyond
// 49.5, and passes through its values.
TEST(CoaleTrussellFert, ControlSchedule) {
    CoaleTrussellFertBuildMethod ct;
    EXPECT_EQ(ct.Control(5.0), 0.0);
    EXPECT_EQ(ct.Control(12.5), 0.0);
    EXPECT_EQ(ct.Control(19.5), 0.0);
    EXPECT_DOUBLE_EQ(ct.Control(30.5), 0.52);
    EXPECT_DOUBLE_EQ(ct.Control(49.5), 1.7);
    const double slope = (ct.Control(59.5) - ct.Control(49.5)) / 10.0;
    EXPECT_NEAR(slope, 0.0077, 0.0005);
    EXPECT_DOUBLE_EQ(ct.Control(54.5) - ct.Control(49.5), 5 * slope);
    for (double x = 12.5; x < 20.0; x += 0.25) EXPECT_LT(ct.Control(x), 0.001) << x;
}

// With A0 = 14.3 the final rows are [14, 15) (births over [14.3, 15] only)
// to [55, 56).
TEST(CoaleTrussellFert, FinalRowsFromTheFirstYearOfMarriage) {
    const auto m = FromTable("COALE_TRUSSELL", {{"FL", 0.8}, {"A0", 14.3}, {"K", 1.5}, {"M", 0.8}});
    EXPECT_EQ(m->GetMinAge(), 14.0);
    EXPECT_EQ(m->GetMaxAge(), 56.0);
    CoaleTrussellFertBuildMethod ct;
    double first = 0.0;
    std::string err;
    ASSERT_TRUE(ct.Integrate(14, 15, 0.8, 14.3, 1.5, 0.8, first, err)) << err;
    EXPECT_NEAR(Answer(*m, 15).second, first, 1e-15);
    EXPECT_EQ(Answer(*m, 14.0).second, 0.0);
    EXPECT_EQ(TableValues(*m, {"FL", "A0", "K", "M"}), (std::vector<double>{0.8, 14.3, 1.5, 0.8}));
}

TEST(CoaleTrussellFert, OptionsAndMessages) {
    CoaleTrussellFertBuildMethod truth;
    const FertData d = SingleYearMeans([&](double x) {
        double r = 0.0;
        std::string err;
        truth.Integrate(0, x, 0.8, 16, 1.5, 0.8, r, err);
        return r;
    });
    struct Case {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {{"ERRTYPE=gaussian"}, nullptr},
        {{"errtype=Poisson", "TOL=1e-6"}, nullptr},
        {{"ERRTYPE=least"}, "Unknown ErrType: LEAST"},
        {{"TOL=0"}, "Non-positive tolerance value: 0"},
        {{"TOL=abc"}, "Problem converting tolerance string abc to a float"},
        {{"ERRTYPE"}, "Problem parsing extra info element:ERRTYPE"},
        {{"A0=15"}, "Unknown parameter in extra info element A0=15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.front());
        std::string err;
        const auto m = Built("COALE_TRUSSELL", c.extra, d, err);
        if (c.message == nullptr) {
            EXPECT_NE(m, nullptr) << err;
            continue;
        }
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(err, c.message);
    }
    std::string err;
    auto m = CreateFertBuildMethod("COALE_TRUSSELL");
    double f = 0, F = 0;
    EXPECT_FALSE(m->GetFR(25, f, F, err));
    EXPECT_EQ(err, "HybridFertBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(m->BuildFromFR(FertData{}, err));
    EXPECT_EQ(err, "CoaleTrusselFertBuildMethod: preprocessing failed.");
    EXPECT_FALSE(m->SetParametersTable(ParameterTable({{"FL", 0.8}, {"A0", 14}}), err));
    EXPECT_EQ(err, "No K property in parameter table");
    // Marriage from 60 on leaves no year with births.
    EXPECT_FALSE(m->SetParametersTable(ParameterTable({{"FL", 0.8}, {"A0", 60}, {"K", 1.5}, {"M", 0.8}}), err));
    EXPECT_EQ(err, "CoaleTrusselFertBuildMethod: postprocessing failed.");
}

// A parameter table with A0 far below 0 builds the same curve as A0 = -1:
// no year below 0 has births, and none is integrated.
TEST(CoaleTrussellFert, AVeryNegativeStartAgeEndsAtOnce) {
    const auto far = FromTable("COALE_TRUSSELL", {{"FL", 0.8}, {"A0", -1e12}, {"K", 1.5}, {"M", 0.8}});
    EXPECT_EQ(far->GetMinAge(), 0.0);
    EXPECT_TRUE(std::isfinite(Answer(*far, kInf).second));
}

}  // namespace
