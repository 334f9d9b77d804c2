#include "mortality/cubic_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mortality/sf_testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using sf_testing::At;
using sf_testing::Point;

// Childhood a = 0.05, c = 0.1 times Gompertz-Makeham survival at abridged
// ages to 100: strictly falling throughout.
void Abridged(std::vector<double>& xend, std::vector<double>& sf) {
    xend = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    sf.clear();
    for (double a : xend) {
        sf.push_back(std::pow(0.1 / (0.1 + a), 0.05) * std::exp(-0.0005 * a - 5e-5 / 0.1 * std::expm1(0.1 * a)));
    }
}

std::unique_ptr<MortBuildMethod> Cubic(std::initializer_list<const char*> extra) {
    std::vector<PropertyValue> info;
    for (const char* e : extra) info.emplace_back(std::string(e));
    return CreateMortBuildMethod("CUBIC_SF", info);
}

TEST(CubicSF, DefaultsUseTheGompertzTailAndJoinContinuously) {
    std::vector<double> xend, sf;
    Abridged(xend, sf);
    auto m = Cubic({});
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 0, err)) << err;
    for (std::size_t i = 0; i < xend.size(); ++i) EXPECT_NEAR(At(*m, xend[i]).sf, sf[i], 1e-12);
    for (double join : {5.0, 100.0}) {
        SCOPED_TRACE(join);
        EXPECT_NEAR(At(*m, join - 1e-7).years, At(*m, join).years, 1e-6);
        EXPECT_NEAR(At(*m, join + 1e-7).years, At(*m, join).years, 1e-6);
    }
    const Point inf = At(*m, kInf);
    EXPECT_TRUE(std::isfinite(inf.years));
    EXPECT_GT(inf.years, 45);  // 11% die in the first year of this schedule
    EXPECT_LT(inf.years, 90);
}

TEST(CubicSF, MaxAgeHandsTheRestToTheHybridForceCurve) {
    std::vector<double> xend, sf;
    Abridged(xend, sf);
    auto m = Cubic({"MAXAGE=60"});
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 0, err)) << err;
    for (std::size_t i = 0; i < xend.size(); ++i) EXPECT_NEAR(At(*m, xend[i]).sf, sf[i], 1e-10);
    EXPECT_NEAR(At(*m, 60 + 1e-7).years, At(*m, 60).years, 1e-6);
}

TEST(CubicSF, FlatEndBelowMaxAgeNeedsTwoHybridNodes) {
    auto m = Cubic({});
    std::string err;
    EXPECT_FALSE(m->BuildFromSF({1, 5, 10, 20}, {0.98, 0.97, 0.96, 0.96}, 0, err));
    EXPECT_EQ(err, "HybridForce::BuildFromSF: Need at least two nodes");
}

TEST(CubicSF, WithoutChildhoodTheSplineStartsAtZero) {
    std::vector<double> xend, sf;
    Abridged(xend, sf);
    auto m = Cubic({"FITCHILDHOOD=0"});
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 0, err)) << err;
    EXPECT_EQ(At(*m, 0).sf, 1.0);
    EXPECT_NEAR(At(*m, 1).sf, sf[0], 1e-10);
}

TEST(CubicSF, ExtraInfoRefusals) {
    struct Case { const char* element; const char* message; };
    const Case cases[] = {
        {"TENSION=0", "Tension <= 0.0"},
        {"MAXAGE=20", "MaxAge <= 20.0"},
        {"SPLINE=1", "Unknown parameter in extra info element SPLINE=1"},
        {"TENSION", "Problem parsing extra info element:TENSION"},
        {"TENSION=x", "Problem parsing value of extra info element :TENSION=x"},
    };
    std::vector<double> xend, sf;
    Abridged(xend, sf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto m = Cubic({c.element});
        std::string err;
        EXPECT_FALSE(m->BuildFromSF(xend, sf, 0, err));
        EXPECT_EQ(err, c.message);
    }
}

}  // namespace
