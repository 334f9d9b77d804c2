#include "mortality/cubic_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mortality/mortality_pool.h"
#include "mortality/sf_testing.h"
#include "mortality/testing.h"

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

// CUBIC_SF from probabilities with the row at skipped at Use 0: its
// survival nodes x, l, which must never rise.
void FallingNodesWithRowSkipped(const std::string& name, const std::vector<double>& ages,
                                const std::vector<double>& q, std::size_t skipped, std::vector<double>& x,
                                std::vector<double>& l) {
    std::vector<double> use(ages.size(), 1.0);
    use[skipped] = 0.0;
    const Object obj = mortality_testing::MortalityObject(name, "CUBIC_SF", "DeathProbabilities",
                                                          {{"Age", ages}, {"Probability", q}, {"Use", use}});
    std::string err;
    const auto curve = MortalityPool::CreateMortality(obj, err);
    ASSERT_TRUE(curve) << err;
    std::vector<double> years;
    ASSERT_TRUE(curve->GetSFCurve(x, l, years, err)) << err;
    for (std::size_t i = 1; i < x.size(); ++i) EXPECT_LE(l[i], l[i - 1]) << "at age " << x[i];
}

// Probabilities with a skipped row (15) after a steep one (1 to 5), no
// open life expectancy: the bootstrap's last sweep read the start of the
// row from 25 from the curve before the rebuild that held the node at 25,
// and l rose at 30 (0.5817 after 0.5736). Every node after the gap now
// keeps its row's probability on the node before, and no node rises.
TEST(CubicSF, ProbabilitiesAcrossAGapKeepFallingNodes) {
    const std::vector<double> ages = {0,  1,  5,  10, 15, 20, 25, 30, 35, 40, 45,
                                      50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
    const std::vector<double> q = {0.00995017, 0.40213713, 0.00275618, 0.00292436, 0.00320158, 0.00365848,
                                   0.00441131, 0.00565127, 0.00769226, 0.0110481,  0.0165563,  0.0255708,
                                   0.0402531,  0.0639786,  0.101822,   0.160903,   0.249947,   0.376601,
                                   0.540453,   0.722041,   0.878666,   0.501012};
    std::vector<double> x, l;
    ASSERT_NO_FATAL_FAILURE(FallingNodesWithRowSkipped("CubicGap", ages, q, 4, x, l));
    for (std::size_t i = 1; i < x.size(); ++i) {
        SCOPED_TRACE(x[i]);
        // The nodes 30 .. 100 end rows that start at the node before; the
        // sweeps end once no node's log moves by 1e-9 per year of its age
        // (1e-7 by age 100).
        for (std::size_t k = 6; k + 1 < ages.size(); ++k) {
            if (x[i] == ages[k + 1] && x[i - 1] == ages[k]) {
                EXPECT_NEAR(l[i] / l[i - 1], 1.0 - q[k], 1e-7);
            }
        }
    }
}

// A skipped row (15) before a row of 35 years (20 to 55): the spline
// between the nodes at 15 and 55 stands above l(15) at 20, and the node at
// 55 rose above the one at 15 from there. The row after a gap now starts
// from the node before it where the curve stands higher.
TEST(CubicSF, ARowAfterAGapDoesNotRiseAboveTheNodeBeforeIt) {
    const std::vector<double> ages = {0, 1, 5, 10, 15, 20, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
    const std::vector<double> q = {0.00995017, 0.00213713, 0.00275618, 0.00292436, 0.00320158, 0.00255708,
                                   0.0402531,  0.0639786,  0.101822,   0.160903,   0.249947,   0.376601,
                                   0.540453,   0.722041,   0.878666,   0.501012};
    std::vector<double> x, l;
    FallingNodesWithRowSkipped("CubicLongRow", ages, q, 4, x, l);
}

// No deaths from 40 to 85 (a probability of 0): the node at 85 is the one
// at 40 again, to rounding, where the row read l(40) from the curve before
// the node's last small move was built in (3.5e-8 above the node).
TEST(CubicSF, ARowWithoutDeathsKeepsTheNodeBeforeIt) {
    const std::vector<double> ages = {0, 1, 5, 10, 15, 20, 25, 30, 35, 40, 85, 90, 95, 100};
    const std::vector<double> q = {0.00995017, 0.40213713, 0.00275618, 0.00292218, 0.00320158,
                                   0.00365848, 0.00441131, 0.00565127, 0.00769226, 0.0,
                                   0.540453,   0.722041,   0.878666,   0.501012};
    std::vector<double> use(ages.size(), 1.0);
    use[4] = 0.0;
    const Object obj = mortality_testing::MortalityObject("CubicNoDeaths", "CUBIC_SF", "DeathProbabilities",
                                                          {{"Age", ages}, {"Probability", q}, {"Use", use}});
    std::string err;
    const auto curve = MortalityPool::CreateMortality(obj, err);
    ASSERT_TRUE(curve) << err;
    std::vector<double> x, l, years;
    ASSERT_TRUE(curve->GetSFCurve(x, l, years, err)) << err;
    for (std::size_t i = 1; i < x.size(); ++i) EXPECT_LE(l[i], l[i - 1] * (1 + 1e-12)) << "at age " << x[i];
}

// Nodes that must not rise: the first kept row after a gap from age 0 (the
// spline stood at 3.85 at age 5 and the node at 96 kept it), and rates with
// a steep row and a skipped one (l rose by 0.4% at 10).
TEST(CubicSF, NodesNeverRiseAfterAGapOrASteepRow) {
    struct Case {
        const char* table;
        const char* column;
        std::vector<double> ages, values, use;
    };
    const Case cases[] = {
        {"DeathProbabilities", "Probability", {0, 5, 96, 100}, {0.5, 0.0, 0.878665, 0.501012}, {0, 1, 1, 1}},
        {"DeathRates",
         "Rate",
         {0, 1, 5, 10, 15, 20, 25, 30, 35, 40, 100},
         {0.00995017, 0.40213713, 0.00275618, 0.00292436, 0.00320158, 0.00365848, 0.00441131, 0.00565127,
          0.00769226, 0.0110466, 0.501012},
         {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const Object obj = mortality_testing::MortalityObject("CubicNoRise", "CUBIC_SF", c.table,
                                                              {{"Age", c.ages}, {c.column, c.values}, {"Use", c.use}});
        std::string err;
        const auto curve = MortalityPool::CreateMortality(obj, err);
        ASSERT_TRUE(curve) << err;
        std::vector<double> x, l, years;
        ASSERT_TRUE(curve->GetSFCurve(x, l, years, err)) << err;
        double before = 1.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_LE(l[i], before * (1 + 1e-12)) << "at age " << x[i];
            before = l[i];
        }
    }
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
