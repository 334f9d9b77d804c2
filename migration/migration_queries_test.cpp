/*
 * Checks the migration queries against small stored objects whose answers can be worked out by
 * hand. The fixture stores one object, "QAges", once for the whole suite, and the tests reach it
 * through its returned handle, its bare name or its name with another count. A stub transition
 * method makes destination survival a fixed share of total survival, so each destination result is
 * that share times a known number. Later tests add objects under names of their own to the same
 * pool, and check that gapped and grouped input probabilities come back from the curve built on
 * them.
 */
#include "migration/migration_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "migration/migration_curve.h"
#include "migration/migration_testing.h"
#include "migration/multi_trans.h"
#include "store/text.h"

namespace {

using namespace migration_testing;

// A transition method that sends a fixed share of the migrants of every age
// to each destination: 30% to "A", 70% to "B", none to "Z".
class FixedShares : public MultiTransBuildMethod {
public:
    // Keeps only the address of the curve, so the curve must outlive this method. The object is
    // ignored: the shares are fixed in Share.
    bool Build(const Object&, const Migration& curve, std::string&) override {
        m_Curve = &curve;
        return true;
    }
    // G(x) is share times S(x). For "A" over [0, 2) this gives 0.3 x (1 - 0.72) = 0.084, which is
    // what makes the expected values below simple.
    bool PopSurvFrac(const std::string& populations, double x, double& out, std::string& err) const override {
        double s = 0.0, ssf = 0.0, share = 0.0;
        if (!m_Curve->GetSF(x, s, ssf, err) || !Share(populations, share, err)) return false;
        out = share * s;
        return true;
    }
    // Raising S to the share makes the factors of separate destinations multiply back to the
    // whole: S^0.3 for "A" times S^0.7 for "B" is S.
    bool PopSDSurvFrac(const std::string& populations, double x, double& out, std::string& err) const override {
        double s = 0.0, ssf = 0.0, share = 0.0;
        if (!m_Curve->GetSF(x, s, ssf, err) || !Share(populations, share, err)) return false;
        out = std::pow(s, share);
        return true;
    }

private:
    // Adds up the shares of a comma-separated list, ignoring case: "a,B" gives 0.3 + 0.7 = 1. A
    // code listed twice counts twice. An unknown code fails with a partial sum in share, which the
    // callers discard because they return before writing their output.
    static bool Share(const std::string& populations, double& share, std::string& err) {
        const std::map<std::string, double> shares{{"A", 0.3}, {"B", 0.7}, {"Z", 0.0}};
        share = 0.0;
        for (const std::string& code : Split(populations, ',')) {
            const auto found = shares.find(ToUpper(code));
            if (found == shares.end()) {
                err = "Unknown population code: " + code;
                return false;
            }
            share += found->second;
        }
        return true;
    }
    const Migration* m_Curve = nullptr;
};
// The initializer registers the class before any test runs. The name must equal the
// "MultiTransBuildMethod" property set in WithDestinations.
const bool kShares = RegisterClass<FixedShares>(MultiTransBuildMethodRegistry(), "TEST_FIXED_SHARES");

// With destination columns "A", "B" and "Z" and the test transition method.
Object WithDestinations(Object obj) {
    obj.SetProperty("Population", {PropertyValue("NL")});
    obj.SetProperty("MultiTransBuildMethod", {PropertyValue("TEST_FIXED_SHARES")});
    PropertyTable& ratios = obj.m_Subtables.At("MigrationRatios");
    ratios.At("Age") = Numbers({0});
    // FixedShares does not read these ones; its shares come from its own map.
    for (const char* code : {"A", "B", "Z"}) ratios.At(code) = Numbers({1});
    return obj;
}

class MigrationQueriesTest : public ::testing::Test {
protected:
    // Runs once before the first test, so all tests see the same object and none may store another
    // "QAges". Its survival at ages 0 to 4 is 1, 0.9, 0.72, 0.72 and 0.54, and then 0 once the
    // open row with probability 1 has ended.
    static void SetUpTestSuite() {
        // Probabilities 0.1, 0.2, 0 and 0.25 for the ages 0 to 3 and an open row.
        Object ages = AgeObject("QAges", {0, 1, 2, 3, 4}, {0.1, 0.2, 0.0, 0.25, 1.0}, "CONSTANT_INTENSITY");
        ages.SetProperty("OpenLifeExp", {PropertyValue(4.0)});
        s_Handle = Store(WithDestinations(ages));
    }
    static std::string s_Handle;
};
std::string MigrationQueriesTest::s_Handle;

// The start value -1 is no probability, so a failed call also misses the caller's expected value
// instead of passing by chance.
double Prob(const std::string& handle, double x, double n) {
    double p = -1.0;
    std::string err;
    EXPECT_TRUE(MigrationProb(handle, x, n, p, err)) << err;
    return p;
}

TEST_F(MigrationQueriesTest, MigrationProbByAge) {
    EXPECT_NEAR(Prob(s_Handle, 0.0, 1.0), 0.1, 1e-15);
    EXPECT_NEAR(Prob("QAges", 1.0, 1.0), 0.2, 1e-15);
    // Two years: 1 - 0.9 x 0.8.
    EXPECT_NEAR(Prob("QAges:17", 0.0, 2.0), 0.28, 1e-15);
    // Survival is 0.72 at both ages 2 and 3, so the quotient is exactly 1 and the result can be
    // compared without a tolerance.
    EXPECT_EQ(Prob("QAges", 2.0, 1.0), 0.0);
    // AgeInterval 0 gives 0 without a curve.
    EXPECT_EQ(Prob("NoSuchObject", 30.0, 0.0), 0.0);
    double p = 0.0;
    std::string err;
    // The open row ends at infinity with nobody left, so S(x) is 0 and cannot be a divisor. The
    // message repeats the handle as passed, count included.
    EXPECT_FALSE(MigrationProb("QAges:3", kInf, 1.0, p, err));
    EXPECT_EQ(err, "Zero survival fraction in MigrationProb for migration curve QAges:3");
    EXPECT_FALSE(MigrationProb("NoSuchObject", 30.0, 1.0, p, err));
    EXPECT_EQ(err, "Err: Migration object NoSuchObject does not exist in the pool.");
}

TEST_F(MigrationQueriesTest, DestinationProbabilityAndRatio) {
    double p = 0.0;
    std::string err;
    ASSERT_TRUE(MigrationProbToPop(s_Handle, "A", 0.0, 2.0, p, err)) << err;
    EXPECT_NEAR(p, 0.3 * 0.28, 1e-15);
    EXPECT_FALSE(MigrationProbToPop(s_Handle, "Q", 0.0, 2.0, p, err));
    EXPECT_EQ(err, "Unknown population code: Q");
    // The first row works out as (0.3 - 0.27) / (1 - 0.9) = 0.3. In the last one G is 0.216 and S
    // is 0.72 at both ends, so the plain formula would be 0 / 0 and the special case has to
    // answer.
    const struct {
        const char* toPop;
        double x;
        double expected;
    } cases[] = {
        {"A", 0.0, 0.3},    // (G1 - G2) / (S1 - S2) with G = 0.3 S
        {"A,B", 0.0, 1.0},  // G = S at both ends
        {"Z", 0.0, 0.0},    // G = 0 at both ends
        {"A", 2.0, 0.0},    // nobody migrates at age 2: S1 = S2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toPop + std::to_string(c.x));
        double ratio = -1.0;
        ASSERT_TRUE(MigrationRatio(s_Handle, c.toPop, c.x, 1.0, ratio, err)) << err;
        EXPECT_NEAR(ratio, c.expected, 1e-15);
    }
    double ratio = -1.0;
    // An interval of 0 answers before the handle is looked up, so even a missing object succeeds.
    ASSERT_TRUE(MigrationRatio("NoSuchObject", "A", 5.0, 0.0, ratio, err));
    EXPECT_EQ(ratio, 0.0);
    EXPECT_FALSE(MigrationRatio(s_Handle, "  ", 0.0, 1.0, ratio, err));
    EXPECT_EQ(err, "Err: ToPop is blank in MigrationRatio");
}

TEST_F(MigrationQueriesTest, RatesAndCurves) {
    // The constant curve's rate over [1, 2) is its intensity -ln(0.8).
    double rate = 0.0;
    std::string err;
    // With constant intensity m the person-years of an interval are (S(1) - S(2)) / m, here 0.18 /
    // 0.2231 = 0.807. Dividing the 0.18 leavers by them returns m itself.
    ASSERT_TRUE(MigrationRate(s_Handle, 1.0, 1.0, rate, err)) << err;
    EXPECT_NEAR(rate, -std::log(0.8), 1e-14);
    ASSERT_TRUE(MigrationRateToPop(s_Handle, "B", 1.0, 1.0, rate, err)) << err;
    EXPECT_NEAR(rate, -0.7 * std::log(0.8), 1e-14);
    ASSERT_TRUE(MigrationRate(s_Handle, 2.0, 1.0, rate, err));
    EXPECT_EQ(rate, 0.0);
    std::vector<double> ages, s, ssf;
    ASSERT_TRUE(GetMigrationSFCurve(s_Handle, ages, s, ssf, err)) << err;
    // The ages are the ends of the rows, so the list starts at 1 and s[i] is the survival at
    // ages[i]; s[3] is S(4) = 0.54.
    EXPECT_EQ(ages, (std::vector<double>{1, 2, 3, 4, kInf}));
    EXPECT_NEAR(s[3], 0.9 * 0.8 * 0.75, 1e-15);
    EXPECT_EQ(s[4], 0.0);
    // The open row lives OpenLifeExp = 4 years per person at age 4.
    EXPECT_NEAR(ssf[4] - ssf[3], 4.0 * s[3], 1e-13);
    double g = 0.0;
    ASSERT_TRUE(GetMigrationDestSF(s_Handle, "B", 1.0, g, err)) << err;
    EXPECT_NEAR(g, 0.7 * 0.9, 1e-15);
}

TEST_F(MigrationQueriesTest, ParameterMatrixHasOneColumnPerParameter) {
    PropertyMatrix params;
    std::string err;
    ASSERT_TRUE(GetMigrationParams(s_Handle, params, err)) << err;
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0][0].GetString(), "Xend");
    EXPECT_EQ(params[3][0].GetString(), "SSF");
    // Six entries are the parameter's name and one value for each of the five rows, so the values
    // start at index 1.
    EXPECT_EQ(params[0].size(), 6u);
    EXPECT_EQ(params[0][1].GetDouble(), 1.0);
    EXPECT_FALSE(GetMigrationParams("NoSuchObject", params, err));
    EXPECT_EQ(err, "Err: Migration object NoSuchObject does not exist in the pool.");
}

TEST_F(MigrationQueriesTest, ReadsTheTableOfAStoredObject) {
    MigrationProbData data;
    double openLifeExp = -1.0;
    std::string err;
    ASSERT_TRUE(ReadMigrationProbabilities(s_Handle, data, openLifeExp, err)) << err;
    EXPECT_EQ(data.xend, (std::vector<double>{1, 2, 3, 4, kInf}));
    EXPECT_EQ(openLifeExp, 4.0);
    ASSERT_TRUE(ReadAgeProbabilities("QAges", data, openLifeExp, err)) << err;
    EXPECT_EQ(data.n, 5u);
    // "QAges" has the "Age" form, so the interval reader finds its table but not the column it
    // needs.
    EXPECT_FALSE(ReadIntervalProbabilities("QAges", data, openLifeExp, err));
    EXPECT_EQ(err, "No StartAge column in MigrationProbabilities table in migration object QAges");
    EXPECT_FALSE(ReadMigrationProbabilities("Nobody", data, openLifeExp, err));
    EXPECT_EQ(err, "Migration object Nobody does not exist in the pool");
    Store(MigrationObject("QGrouped", "HYBRID_INTENSITY", "GroupedProbabilities", {{"StartAge", {0}}}));
    EXPECT_FALSE(ReadAgeProbabilities("QGrouped", data, openLifeExp, err));
    EXPECT_EQ(err, "Migration object QGrouped does not have a MigrationProbabilities subtable");
}

TEST_F(MigrationQueriesTest, GappedObjectsReproduceTheirRows) {
    // Contiguous five-year rows from 15 to 85 in which every other row has
    // Use 0: the kept rows start at 15, 25, ..., 75 and leave gaps.
    std::vector<double> start, end, prob, use;
    // The starts run from 15 to 80. Rows at 15, 25 and so on are used, while [20, 25), [30, 35)
    // and so on become gaps the curve has to bridge.
    for (int a = 15; a < 85; a += 5) {
        start.push_back(a);
        end.push_back(a + 5);
        prob.push_back(0.02 + 0.2 * std::exp(-std::pow((a - 25.0) / 12.0, 2)));
        use.push_back((a - 15) % 10 == 0 ? 1.0 : 0.0);
    }
    for (const char* method : {"CONSTANT_INTENSITY", "HYBRID_INTENSITY"}) {
        SCOPED_TRACE(method);
        // The method is part of the name, so the second object does not replace the first in the
        // pool.
        const std::string handle =
            Store(MigrationObject(std::string("QGapped") + method, method, "MigrationProbabilities",
                                  {{"StartAge", start}, {"EndAge", end}, {"Probability", prob}, {"Use", use}}));
        for (std::size_t i = 0; i < start.size(); ++i) {
            if (use[i] == 0.0) continue;
            SCOPED_TRACE(start[i]);
            // Survival up to the start of a row cancels in S(x + 5) / S(x), so whatever the curve
            // does in the gaps, each kept row must return its own probability.
            EXPECT_NEAR(Prob(handle, start[i], 5.0), prob[i], 1e-6);
        }
    }
}

TEST_F(MigrationQueriesTest, GroupedObjectReproducesItsGroups) {
    // Five-year groups observed over five years, the last one open, over a
    // population that falls with age.
    std::vector<double> ages, numbers, start, end, prob;
    for (int g = 0; g <= 85; g += 5) {
        ages.push_back(g);
        numbers.push_back(g < 85 ? 5000.0 - 50.0 * g : 400.0);
        // The rate m has a peak near age 22 and a slow rise with age, and is turned into a
        // five-year probability 1 - e^(-5m). For the group at 20, m is about 0.0638 and the
        // probability about 0.273.
        const double m = 0.01 + 0.05 * std::exp(-std::pow((g + 2.5 - 22.0) / 8.0, 2)) + 0.0002 * g;
        start.push_back(g);
        end.push_back(g + 5.0);
        prob.push_back(-std::expm1(-5.0 * m));
    }
    ages.insert(ages.end(), {90, 95});
    numbers.insert(numbers.end(), {150, 50});
    Store(PCurveObject("QPop", ages, numbers));
    Object grouped = MigrationObject("QGroups", "HYBRID_INTENSITY", "GroupedProbabilities",
                                     {{"StartAge", start}, {"EndAge", end}, {"Probability", prob}});
    grouped.SetProperty("PCurveHandle", {PropertyValue("QPop:0")});
    const std::string handle = Store(WithDestinations(grouped));
    std::string err;
    for (std::size_t u = 0; u < start.size(); ++u) {
        SCOPED_TRACE(start[u]);
        // The last group is queried with infinite width, so its average takes in everyone from 85
        // on, including the population rows at 90 and 95.
        const double width = u + 1 < start.size() ? 5.0 : kInf;
        double p = 0.0, toA = 0.0;
        ASSERT_TRUE(GroupedProb(handle, "QPop", start[u], 5.0, width, p, err)) << err;
        EXPECT_NEAR(p, prob[u], 1e-5 * prob[u]);
        ASSERT_TRUE(GroupedProb(handle, "A", "QPop", start[u], 5.0, width, toA, err)) << err;
        // The share is the same at every age, so it factors out of the population-weighted average
        // and leaves 0.3 p.
        EXPECT_NEAR(toA, 0.3 * p, 1e-12);
    }
}

}  // namespace
