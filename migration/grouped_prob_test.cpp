#include "migration/grouped_prob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "migration/constant_intensity.h"
#include "migration/hybrid_intensity.h"
#include "migration/migration_testing.h"
#include "population/pcurve_build_method.h"

namespace {

using namespace migration_testing;

// A test curve S(x) = max(0, 1 - x/50), whatever it is built from.
class LinearSurvival : public MigrationBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>&, const std::vector<double>&, double, std::string&) override {
        return true;
    }
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }
    bool DoSF(double x, double& S, double& SSF, std::string&) const override {
        S = std::clamp(1.0 - x / 50.0, 0.0, 1.0);
        SSF = 0.0;
        return true;
    }
};

// A population of one person per year of age up to 1000: it never empties
// within a human age span.
class EndlessPopulation : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }
    bool DoBuildFromNumbers(const PCurveData&, std::string&) override { return true; }
    bool DoGetNumber(double x, double& density, double& cumulative, std::string&) const override {
        const double capped = std::clamp(x, 0.0, 1000.0);
        density = x < 1000.0 ? 1.0 : 0.0;
        cumulative = capped;
        return true;
    }
};
const bool kEndless = RegisterPCurveBuildMethod<EndlessPopulation>("TEST_ENDLESS");

class GroupedProbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // 100 per year on [20, 22), 50 per year on [22, 25), nobody else.
        Store(PCurveObject("GpSteps", {0, 20, 22, 25}, {0, 200, 150, 0}));
        // 100 per year evenly over [85, 105), nobody above up to 110.
        Store(PCurveObject("GpOld", {0, 85, 105}, {0, 2000, 0}));
        Store(PCurveObject("GpEndless", {0}, {1}, "TEST_ENDLESS"));
    }
};

TEST_F(GroupedProbTest, AveragesTheGroupsSingleAgesByPopulation) {
    // Intensity 0.02 below 22 and 0.04 above (constant curve): the ages 20 and
    // 21 migrate within a year with 1 - e^-0.02, the ages 22 to 24 with
    // 1 - e^-0.04, weighted 100, 100, 50, 50, 50.
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromMR(Rows({0, 22}, {22, 100}, {0.02, 0.04}), err)) << err;
    double p = 0.0;
    ASSERT_TRUE(GroupedProb(method, "GpSteps", 20.0, 1.0, 5.0, p, err)) << err;
    const double expected = (200.0 * -std::expm1(-0.02) + 150.0 * -std::expm1(-0.04)) / 350.0;
    EXPECT_NEAR(p, expected, 1e-15);
}

TEST_F(GroupedProbTest, ASingleAgeWithoutMigrantsLeftCountsAsCertain) {
    // S = 0 from age 50: ages 50 to 54 count as probability 1, never 0/0.
    LinearSurvival method;
    std::string err;
    double p = 0.0;
    ASSERT_TRUE(GroupedProb(method, "GpEndless", 50.0, 5.0, 5.0, p, err)) << err;
    EXPECT_EQ(p, 1.0);
    // Ages 45 to 49 (S from 0.1 to 0.02) reach S = 0 within five years.
    ASSERT_TRUE(GroupedProb(method, "GpEndless", 45.0, 5.0, 5.0, p, err)) << err;
    EXPECT_EQ(p, 1.0);
}

TEST_F(GroupedProbTest, EmptyGroupsFail) {
    LinearSurvival method;
    std::string err;
    double p = 0.0;
    // The population starts at 20: age 0 holds nobody and ends the sum.
    EXPECT_FALSE(GroupedProb(method, "GpSteps", 0.0, 5.0, 30.0, p, err));
    EXPECT_EQ(err, "GroupedProb: N = 0");
    EXPECT_FALSE(GroupedProb(method, "GpSteps", 20.0, 5.0, 0.0, p, err));
    EXPECT_EQ(err, "GroupedProb: N = 0");
    EXPECT_FALSE(GroupedProb(method, "GpNobody", 20.0, 5.0, 5.0, p, err));
    EXPECT_EQ(err, "Err: PCurve object GpNobody does not exist in the pool.");
}

TEST_F(GroupedProbTest, AnOpenGroupEndsBelowAge150) {
    // S(x) = exp(-x^2 / 10000) over a population that never empties: the open
    // group from 100 averages 1 - S(a + 1)/S(a) over the ages 100 to 149 alone.
    class Quadratic : public LinearSurvival {
    public:
        bool DoSF(double x, double& S, double& SSF, std::string&) const override {
            S = std::exp(-x * x / 10000.0);
            SSF = 0.0;
            return true;
        }
    };
    Quadratic method;
    std::string err;
    double p = 0.0;
    ASSERT_TRUE(GroupedProb(method, "GpEndless", 100.0, 1.0, kInf, p, err)) << err;
    double sum = 0.0;
    for (int a = 100; a < 150; ++a) sum += -std::expm1(-(2.0 * a + 1.0) / 10000.0);
    EXPECT_NEAR(p, sum / 50.0, 1e-15);
}

TEST_F(GroupedProbTest, OpenGroupMedianHalvesThePopulation) {
    // Spread evenly over 85 to 105: the median is 95 and the open group's
    // width ceil(2 (95 - 85)) = 20.
    double median = 0.0;
    std::string err;
    ASSERT_TRUE(OpenGroupMedian("GpOld", 85.0, median, err)) << err;
    EXPECT_NEAR(median, 95.0, 1e-7);
    EXPECT_EQ(std::ceil(2.0 * (median - 85.0)), 20.0);
    EXPECT_FALSE(OpenGroupMedian("GpNobody", 85.0, median, err));
    EXPECT_EQ(err, "Err: PCurve object GpNobody does not exist in the pool.");
    // Nobody between 110 and 110: nothing to bracket.
    EXPECT_FALSE(OpenGroupMedian("GpOld", 110.0, median, err));
    EXPECT_EQ(err, "Root must be bracketed for bisection in rtbis");
}

// Five-year groups 0-4, ..., 80-84 and 85+ observed over a period of d
// years, over a population that falls with age (CONSTANT_DENSITY by
// five-year groups, the open group thinning out to 110).
constexpr const char* kGroupsPCurve = "GpGroups";
void StoreGroupsPCurve() {
    std::vector<double> ages, numbers;
    for (int g = 0; g <= 85; g += 5) {
        ages.push_back(g);
        numbers.push_back(g < 85 ? 5000.0 - 50.0 * g : 400.0);
    }
    ages.insert(ages.end(), {90, 95});
    numbers.insert(numbers.end(), {150, 50});
    Store(PCurveObject(kGroupsPCurve, ages, numbers));
}
GroupedProbData FiveYearGroups(const std::vector<double>& probs, double d) {
    GroupedProbData data;
    for (std::size_t u = 0; u < probs.size(); ++u) {
        data.x.push_back(5.0 * u);
        data.xend.push_back(5.0 * u + d);
        data.width.push_back(u + 1 < probs.size() ? 5.0 : kInf);
    }
    data.prob = probs;
    data.n = static_cast<std::uint32_t>(probs.size());
    data.use.assign(data.n, 1.0);
    data.pcurve = kGroupsPCurve;
    return data;
}

// The schedule m(x) = 0.01 + 0.05 exp(-((x - 22)/8)^2) + 0.0002 x.
double Schedule(double x) { return 0.01 + 0.05 * std::exp(-std::pow((x - 22.0) / 8.0, 2)) + 0.0002 * x; }

// Five-year probabilities 1 - exp(-5 m(x + 2.5)) of each group's middle age:
// near what a curve gives, but not the average of any curve.
std::vector<double> MiddleAgeProbabilities() {
    std::vector<double> probs;
    for (int g = 0; g <= 85; g += 5) probs.push_back(-std::expm1(-5.0 * Schedule(g + 2.5)));
    return probs;
}

void ExpectGroupsReproduced(const MigrationBuildMethod& method, const GroupedProbData& data) {
    for (std::uint32_t u = 0; u < data.n; ++u) {
        SCOPED_TRACE(data.x[u]);
        double p = 0.0;
        std::string err;
        ASSERT_TRUE(GroupedProb(method, kGroupsPCurve, data.x[u], data.xend[u] - data.x[u], data.width[u], p, err))
            << err;
        EXPECT_NEAR(p, data.prob[u], 1e-5 * data.prob[u]);
    }
}

TEST_F(GroupedProbTest, GroupedBuildReproducesEveryGroup) {
    StoreGroupsPCurve();
    const GroupedProbData data = FiveYearGroups(MiddleAgeProbabilities(), 5.0);
    const std::unique_ptr<MigrationBuildMethod> methods[] = {
        std::make_unique<ConstantIntensityMigrationBuildMethod>(),
        std::make_unique<HybridIntensityMigrationBuildMethod>(),
    };
    for (const auto& method : methods) {
        SCOPED_TRACE(typeid(*method).name());
        std::string err;
        ASSERT_TRUE(method->BuildFromGP(data, 0.0, err)) << err;
        ExpectGroupsReproduced(*method, data);
        // The survival fraction never rises: every single year has a
        // probability of at least 0.
        for (int a = 0; a < 110; ++a) {
            SCOPED_TRACE(a);
            EXPECT_GT(IntervalProb(*method, a, a + 1.0), 0.0);
        }
    }
}

TEST_F(GroupedProbTest, GroupedBuildRecoversTheSchedule) {
    // Group probabilities of the curve with intensity m(x), averaged over the
    // population as GroupedProb does, for periods of 5 and 10 years (computed
    // independently: Simpson's rule on steps of 0.01 years, rounded to 6
    // decimals). The hybrid curve built from them follows m within the few
    // per cent that its nodes, five years apart, allow.
    StoreGroupsPCurve();
    const struct {
        double d;
        std::vector<double> probs;
    } cases[] = {
        {5.0, {0.056203, 0.082811, 0.158075, 0.247962, 0.25176, 0.170685, 0.105489, 0.08867, 0.090357, 0.094715,
               0.099224, 0.103717, 0.108187, 0.112635, 0.117061, 0.121465, 0.125846, 0.132369}},
        {10.0, {0.134315, 0.227419, 0.366347, 0.437552, 0.379084, 0.257902, 0.184798, 0.171016, 0.176512, 0.184539,
                0.192648, 0.200682, 0.208635, 0.216509, 0.224305, 0.232023, 0.239665, 0.250955}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        const GroupedProbData data = FiveYearGroups(c.probs, c.d);
        HybridIntensityMigrationBuildMethod method;
        std::string err;
        ASSERT_TRUE(method.BuildFromGP(data, 0.0, err)) << err;
        ExpectGroupsReproduced(method, data);
        for (int a = 5; a < 95; ++a) {
            SCOPED_TRACE(a);
            const double truth = -std::expm1(-Schedule(a + 0.5));
            EXPECT_NEAR(IntervalProb(method, a, a + 1.0), truth, 0.1 * truth);
        }
    }
}

TEST_F(GroupedProbTest, AnObservedZeroStaysZero) {
    // A group without migrants keeps its interval probability 0 (its
    // correction would be 0/0); the other groups are still reproduced.
    Store(PCurveObject(kGroupsPCurve, {0, 5, 10, 15, 20}, {5000, 4800, 4600, 4400, 2000}));
    GroupedProbData data;
    data.x = {0, 5, 10, 15, 20};
    data.xend = {5, 10, 15, 20, 25};
    data.width = {5, 5, 5, 5, kInf};
    data.prob = {0.05, 0.04, 0.0, 0.1, 0.12};
    data.n = 5;
    data.use.assign(5, 1.0);
    data.pcurve = kGroupsPCurve;
    const std::unique_ptr<MigrationBuildMethod> methods[] = {
        std::make_unique<ConstantIntensityMigrationBuildMethod>(),
        std::make_unique<HybridIntensityMigrationBuildMethod>(),
    };
    for (const auto& method : methods) {
        std::string err;
        ASSERT_TRUE(method->BuildFromGP(data, 0.0, err)) << err;
        for (std::uint32_t u = 0; u < data.n; ++u) {
            SCOPED_TRACE(data.x[u]);
            double p = 0.0;
            ASSERT_TRUE(GroupedProb(*method, kGroupsPCurve, data.x[u], 5.0, data.width[u], p, err)) << err;
            EXPECT_TRUE(std::isfinite(p));
            if (data.prob[u] > 0.0) {
                EXPECT_NEAR(p, data.prob[u], 1e-4 * data.prob[u]);
            }
        }
    }
}

TEST_F(GroupedProbTest, GroupedBuildFailures) {
    Store(PCurveObject(kGroupsPCurve, {0, 5}, {5000, 4800}));
    GroupedProbData data;
    data.x = {0, 5};
    data.xend = {5, 10};
    data.width = {5, kInf};
    data.prob = {0.05, 0.04};
    data.n = 2;
    data.use.assign(2, 1.0);
    data.pcurve = kGroupsPCurve;
    // A curve that never migrates gives group probabilities of 0.
    class Still : public LinearSurvival {
    public:
        bool DoSF(double, double& S, double& SSF, std::string&) const override {
            S = 1.0;
            SSF = 0.0;
            return true;
        }
    };
    Still still;
    std::string err;
    EXPECT_FALSE(still.BuildFromGP(data, 0.0, err));
    EXPECT_EQ(err, "Err: Migration curve gives probability 0 for the group from age 0, whose observed probability is "
                   "0.05.");
    // A curve that ignores its data settles at once, away from the data:
    // the change test passes, the match test does not.
    LinearSurvival fixed;
    EXPECT_FALSE(fixed.BuildFromGP(data, 0.0, err));
    EXPECT_EQ(err, "Err: Migration curve bootstrap failed to converge.");
    GroupedProbData bad = data;
    bad.prob[1] = 1.0;
    EXPECT_FALSE(fixed.BuildFromGP(bad, 0.0, err));
    EXPECT_EQ(err, "Err: MigrationBuildMethod::BuildFromGP: group 2 from age 5 to age 10 with width inf and "
                   "probability 1: ages must be finite, 0 or more, the period positive, the width positive and the "
                   "probability at least 0 and below 1.");
}

}  // namespace
