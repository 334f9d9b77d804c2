#include "multi/ratio_multi_trans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/testing.h"
#include "multi/multi_trans_testing.h"
#include "multi/pspline_multi_trans.h"

namespace {

using namespace multi_trans_testing;
using migration_testing::AgeObject;
using migration_testing::MigrationObject;
using migration_testing::Store;

// A hybrid-intensity curve through five-year rows 0 .. 110 of one-year
// probabilities 0.02 + 0.05 exp(-((a - 25) / 10)^2).
Object Curve(const std::string& name) {
    std::vector<double> x, xend, p;
    for (int a = 0; a < 110; a += 5) {
        const double q = 0.02 + 0.05 * std::exp(-std::pow((a + 2.5 - 25.0) / 10.0, 2));
        x.push_back(a);
        xend.push_back(a + 5);
        p.push_back(1.0 - std::pow(1.0 - q, 5));
    }
    return MigrationObject(name, "HYBRID_INTENSITY", "MigrationProbabilities",
                           {{"StartAge", x}, {"EndAge", xend}, {"Probability", p}});
}

// Eighteen five-year rows from 10 and a last row at 100, destinations A, B, C.
Object NineteenRows(const std::string& name, const std::string& method) {
    std::vector<double> ages, a, b, c;
    for (int i = 0; i < 19; ++i) {
        ages.push_back(10.0 + 5.0 * i);
        a.push_back(0.2 + 0.1 * std::sin(i / 3.0));
        b.push_back(0.5 + 0.2 * std::cos(i / 4.0));
        c.push_back(0.1 + 0.02 * i);
    }
    return WithMigrationRatios(Curve(name), method, {{"Age", ages}, {"A", a}, {"B", b}, {"C", c}});
}

constexpr const char* kMethods[] = {"CONSTANT_RATIO", "HYBRID_RATIO", "PSPLINE"};
constexpr const char* kDestinations[] = {"A", "B", "C"};

// At, between, below and above the table ages the destinations add up to
// the curve, whatever the method: their l_k to S, their SD_k to S by
// product, their probabilities to the probability of migrating, their ratios
// to 1.
TEST(RatioMultiTrans, DestinationsAddUpToTheCurve) {
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const std::string h = Store(NineteenRows(std::string("trSum") + method, method));
        for (double x : {3.0, 10.0, 12.5, 47.3, 50.0, 99.0, 100.0, 100.5, 110.0, 130.0}) {
            SCOPED_TRACE(x);
            const double s = S(h, x);
            double l = 0.0, sd = 1.0;
            for (const char* k : kDestinations) {
                l += Dest(h, k, x);
                sd *= SD(h, k, x);
            }
            EXPECT_NEAR(l, s, 1e-12 * s);
            EXPECT_NEAR(sd, s, 1e-12 * s);
            for (double n : {1.0, 5.0}) {
                double p = 0.0, r = 0.0;
                for (const char* k : kDestinations) {
                    p += ProbToPop(h, k, x, n);
                    r += Ratio(h, k, x, n);
                }
                EXPECT_NEAR(p, Prob(h, x, n), 1e-12);
                EXPECT_NEAR(r, 1.0, 1e-12);
                EXPECT_NEAR(Ratio(h, "A,B,C", x, n), 1.0, 1e-12);
                EXPECT_NEAR(Ratio(h, "~A", x, n), 1.0 - Ratio(h, "A", x, n), 1e-12);
            }
        }
        ObjectPool::Instance().Delete(h, "MIGRATION");
    }
}

// On contiguous rows the ratio methods are the decrement methods: a constant
// intensity 0.02 split as a constant force 0.02 with the same ratios.
TEST(RatioMultiTrans, ContiguousRowsGiveTheDecrementTwins) {
    const std::vector<double> ages = {0, 10, 25, 40, 70};
    const std::vector<double> a = {0.7, 0.2, 0.1, 0.3, 0.5}, b = {0.2, 0.5, 0.3, 0.6, 0.1}, c = {0.1, 0.3, 0.6, 0.1, 0.4};
    for (const char* method : {"CONSTANT_RATIO", "HYBRID_RATIO"}) {
        SCOPED_TRACE(method);
        const std::string name = std::string("trTwin") + method;
        const std::string m = Store(WithMigrationRatios(ConstantIntensity(name, 0.02), method,
                                                        {{"Age", ages}, {"A", a}, {"B", b}, {"C", c}}));
        Object mortality = mortality_testing::DeathRatesObject(name, {0, 100}, {0.02, 0.02});
        mortality.SetProperty("MultiDecBuildMethod", {PropertyValue(method)});
        PropertyTable& ratios = mortality.m_Subtables.At("DeathRatios");
        ratios.At("Age") = Numbers(ages);
        ratios.At("A") = Numbers(a);
        ratios.At("B") = Numbers(b);
        ratios.At("C") = Numbers(c);
        const std::string d = Store(mortality);
        for (double x : {0.0, 4.0, 10.0, 17.5, 40.0, 55.0, 70.0, 95.0}) {
            for (const char* k : kDestinations) {
                SCOPED_TRACE(std::to_string(x) + " " + k);
                double l = 0.0, sd = 0.0;
                std::string err;
                ASSERT_TRUE(SurvFracByCause(d, k, x, l, err)) << err;
                ASSERT_TRUE(SDSurvFrac(d, k, x, sd, err)) << err;
                EXPECT_NEAR(Dest(m, k, x), l, 1e-13);
                EXPECT_NEAR(SD(m, k, x), sd, 1e-13);
            }
        }
        ObjectPool::Instance().Delete(name, "MIGRATION");
        ObjectPool::Instance().Delete(name, "MORTALITY");
    }
}

// The same ratios in every row: l_k = r_k S, SD_k = S^(r_k), the
// probability of migrating to k is r_k times the probability of migrating
// and the ratio is r_k.
TEST(RatioMultiTrans, EqualRowsGiveFixedShares) {
    const double r[] = {0.2, 0.5, 0.3};
    for (const char* method : {"CONSTANT_RATIO", "HYBRID_RATIO"}) {
        SCOPED_TRACE(method);
        const std::string h = Store(WithMigrationRatios(Curve(std::string("trEqual") + method), method,
                                                        {{"StartAge", {0, 20, 35, 60}},
                                                         {"EndAge", {20, 35, 60, 61}},
                                                         {"A", {2, 4, 1, 6}},
                                                         {"B", {5, 10, 2.5, 15}},
                                                         {"C", {3, 6, 1.5, 9}}}));
        for (double x : {0.0, 10.0, 20.0, 47.0, 60.0, 85.0}) {
            SCOPED_TRACE(x);
            const double s = S(h, x);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(Dest(h, kDestinations[k], x), r[k] * s, 1e-13);
                EXPECT_NEAR(SD(h, kDestinations[k], x), std::pow(s, r[k]), 1e-13);
                EXPECT_NEAR(ProbToPop(h, kDestinations[k], x, 5), r[k] * Prob(h, x, 5), 1e-13);
                EXPECT_NEAR(Ratio(h, kDestinations[k], x, 5), r[k], 1e-13);
            }
        }
        ObjectPool::Instance().Delete(h, "MIGRATION");
    }
}

// A gap [5, 10) between the rows [0, 5) and [10, 15) is split by the first
// row; the overlap of [0, 10) and [5, 20) with ratios (1, 0) and (0, 1)
// gives l(0) = (S0 - S10, S10), l(5) = (0, S5) and a first row's effective
// ratio (S0 - S10, S10 - S5) / (S0 - S5).
TEST(RatioMultiTrans, ConstantRatioGapsAndOverlaps) {
    const std::string gap = Store(WithMigrationRatios(Curve("trGap"), "CONSTANT_RATIO",
                                                      {{"StartAge", {0, 10}}, {"EndAge", {5, 15}},
                                                       {"A", {0.3, 0.8}}, {"B", {0.7, 0.2}}}));
    const double s10 = S(gap, 10);
    for (double x : {0.0, 5.0, 7.0, 9.5}) EXPECT_NEAR(Dest(gap, "A", x), 0.8 * s10 + 0.3 * (S(gap, x) - s10), 1e-14);
    const std::string overlap = Store(WithMigrationRatios(Curve("trOverlap"), "CONSTANT_RATIO",
                                                          {{"StartAge", {0, 5}}, {"EndAge", {10, 20}},
                                                           {"A", {1, 0}}, {"B", {0, 1}}}));
    const double s0 = S(overlap, 0), s5 = S(overlap, 5);
    const double s10o = S(overlap, 10);
    EXPECT_NEAR(Dest(overlap, "A", 0), s0 - s10o, 1e-14);
    EXPECT_NEAR(Dest(overlap, "B", 0), s10o, 1e-14);
    EXPECT_NEAR(Dest(overlap, "A", 5), 0.0, 1e-14);
    EXPECT_NEAR(Dest(overlap, "B", 5), s5, 1e-14);
    // Between 0 and 5 the effective ratio of B, (S10 - S5) / (S0 - S5), is negative.
    const double qB = (s10o - s5) / (s0 - s5);
    EXPECT_LT(qB, 0.0);
    EXPECT_NEAR(Dest(overlap, "B", 2.0), s5 + qB * (S(overlap, 2.0) - s5), 1e-14);
    for (const std::string& h : {gap, overlap}) ObjectPool::Instance().Delete(h, "MIGRATION");
}

struct FailureCase {
    const char* name;
    Object obj;
    const char* message;
};

TEST(RatioMultiTrans, TablesAndMethodsThatFail) {
    // Nobody migrates between 0 and 5 on this curve.
    const Object still = MigrationObject("trStill", "CONSTANT_INTENSITY", "MigrationProbabilities",
                                         {{"StartAge", {0, 5}}, {"EndAge", {5, 30}}, {"Probability", {0.0, 0.3}}});
    const FailureCase cases[] = {
        {"gap under the hybrid method",
         WithMigrationRatios(Curve("trF1"), "HYBRID_RATIO",
                             {{"StartAge", {0, 10}}, {"EndAge", {5, 15}}, {"A", {1, 1}}, {"B", {1, 1}}}),
         "Migration ratio data is not contiguous"},
        {"dropped row under the hybrid method",
         WithMigrationRatios(Curve("trF2"), "HYBRID_RATIO",
                             {{"Age", {0, 5, 10}}, {"Use", {1, 0, 1}}, {"A", {1, 1, 1}}, {"B", {1, 1, 1}}}),
         "Migration ratio data is not contiguous"},
        {"repeated start age",
         WithMigrationRatios(Curve("trF3"), "CONSTANT_RATIO",
                             {{"StartAge", {0, 0}}, {"EndAge", {10, 20}}, {"A", {1, 0}}, {"B", {0, 1}}}),
         "Overlapping MigrationRatios rows without moves at age 0"},
        {"overlap without moves",
         WithMigrationRatios(still, "CONSTANT_RATIO",
                             {{"StartAge", {0, 5}}, {"EndAge", {10, 20}}, {"A", {1, 0}}, {"B", {0, 1}}}),
         "Overlapping MigrationRatios rows without moves at age 0"},
        {"descending start ages",
         WithMigrationRatios(Curve("trF5"), "CONSTANT_RATIO", {{"Age", {0, 10, 5}}, {"A", {1, 1, 1}}}),
         "MigrationRatios ages are not ascending in migration object trF5"},
        {"unknown method",
         WithMigrationRatios(Curve("trF6"), "LINEAR_RATIO", {{"Age", {0}}, {"A", {1}}}),
         "Unknown MultiTransBuildMethod: LINEAR_RATIO"},
        {"two colons",
         WithMigrationRatios(Curve("trF7"), "PSPLINE:\"MAXAGE=50\":\"SORT=0\"", {{"Age", {0}}, {"A", {1}}}),
         "Problem parsing BuildMethod"},
        {"negative ratio", WithMigrationRatios(Curve("trF8"), "", {{"Age", {0, 5}}, {"A", {1, -1}}, {"B", {1, 1}}}),
         "Negative migration ratio"},
        {"zero sum", WithMigrationRatios(Curve("trF9"), "", {{"Age", {0, 5}}, {"A", {1, 0}}, {"B", {1, 0}}}),
         "MigrationRatios sum to zero"},
        {"no rows", WithMigrationRatios(Curve("trF10"), "", {{"Age", {}}, {"A", {}}}),
         "MigrationRatios table has zero rows"},
        {"no populations", WithMigrationRatios(Curve("trF11"), "", {{"Age", {0}}, {"Use", {1}}}),
         "MigrationRatios table has no population columns"},
        {"not rectangular", WithMigrationRatios(Curve("trF12"), "", {{"Age", {0, 5}}, {"A", {1}}}),
         "MigrationRatios table is not rectangular"},
        {"short Use", WithMigrationRatios(Curve("trF13"), "", {{"Age", {0, 5}}, {"A", {1, 1}}, {"Use", {1}}}),
         "MigrationRatios table is not rectangular"},
        {"every row dropped", WithMigrationRatios(Curve("trF14"), "", {{"Age", {0, 5}}, {"A", {1, 1}}, {"Use", {0, -1}}}),
         "MigrationRatios table is empty"},
        {"StartAge without EndAge", WithMigrationRatios(Curve("trF15"), "", {{"StartAge", {0}}, {"A", {1}}}),
         "No Age or StartAge-EndAge columns in MigrationRatios table in migration object trF15"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildFailure(c.obj), c.message);
    }
    Object text = WithMigrationRatios(Curve("trF16"), "", {{"Age", {0, 5}}, {"A", {1, 1}}});
    text.m_Subtables.At("MigrationRatios").At("A")[1] = PropertyValue("one");
    EXPECT_EQ(BuildFailure(text),
              "Err: A \"one\" at age 5 in row 2 of MigrationRatios table in migration object trF16 is not a number.");
}

// Each of destinations a and b of obj holds S(x) / 2 below its first table end.
void ExpectHalves(const Object& obj, const char* a, const char* b) {
    const std::string h = Store(obj);
    for (double x : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(Dest(h, a, x), S(h, x) / 2, 1e-15);
        EXPECT_NEAR(Dest(h, b, x), S(h, x) / 2, 1e-15);
    }
    ObjectPool::Instance().Delete(h, "MIGRATION");
}

// A ratio of NaN or infinity in a kept row has no share (NaN / NaN, inf /
// inf), whatever the method: the build fails naming the value. The same
// value in a dropped row is not read.
TEST(RatioMultiTrans, RatiosThatAreNotFiniteFail) {
    struct Case {
        const char* method;
        double value;
        const char* shown;
    };
    for (const Case& c : {Case{"", NAN, "nan"}, Case{"HYBRID_RATIO", INFINITY, "inf"},
                          Case{"PSPLINE", -INFINITY, "-inf"}}) {
        SCOPED_TRACE(c.shown);
        Object obj = WithMigrationRatios(Curve("trNF"), c.method, {{"Age", {0, 60}}, {"East", {1, 85}}, {"W", {1, 1}}});
        obj.m_Subtables.At("MigrationRatios").At("W")[1] = PropertyValue(c.value);
        EXPECT_EQ(BuildFailure(obj), std::string("Err: W ") + c.shown +
                                         " at age 60 in row 2 of MigrationRatios table in migration object trNF is "
                                         "not a finite number.");
    }
    // Dropped by its Use, the row still ends the one before it: one row of
    // shares 1/2, 1/2 from 0 to 60, so each destination holds S(x) / 2.
    Object dropped = WithMigrationRatios(Curve("trNFUse"), "",
                                         {{"Age", {0, 60}}, {"East", {1, 85}}, {"W", {1, NAN}}, {"Use", {1, 0}}});
    ExpectHalves(dropped, "EAST", "W");
}

// Ratios near the largest double, whose sum overflows, still divide S(x):
// 1e308 each for two destinations gives each S(x) / 2.
TEST(RatioMultiTrans, HugeRatiosKeepTheirShares) {
    for (const char* method : {"CONSTANT_RATIO", "HYBRID_RATIO"}) {
        SCOPED_TRACE(method);
        ExpectHalves(WithMigrationRatios(Curve(std::string("trHuge") + method), method,
                                         {{"Age", {0}}, {"A", {1e308}}, {"B", {1e308}}}),
                     "A", "B");
    }
}

// The reader's two forms, the population of the object and the choice of
// the method.
TEST(RatioMultiTrans, ReadingTheTable) {
    MigrationRatiosData data;
    std::string err;
    // Age form: each row ends at the next table age, the last a year on;
    // a dropped row still ends the one before it. "StartAge" is a population.
    Object age = WithMigrationRatios(Curve("trRead"), "",
                                     {{"Age", {0, 5, 10}}, {"Use", {1, 0, 1}}, {"StartAge", {1, 2, 3}}, {"b", {1, 2, 1}}});
    ASSERT_TRUE(ReadMigrationRatios(age, data, err)) << err;
    EXPECT_EQ(data.m_Codes, (std::vector<std::string>{"STARTAGE", "B"}));
    EXPECT_EQ(data.m_StartAges, (std::vector<double>{0, 10}));
    EXPECT_EQ(data.m_EndAges, (std::vector<double>{5, 11}));
    EXPECT_EQ(data.m_Ratios[1], (std::vector<double>{0.75, 0.25}));
    EXPECT_FALSE(data.IsContiguous());
    age.m_Subtables.At("MigrationRatios").Erase("Use");
    ASSERT_TRUE(ReadMigrationRatios(age, data, err)) << err;
    EXPECT_EQ(data.m_NumRows, 3);
    EXPECT_TRUE(data.IsContiguous());
    // Interval form.
    const Object interval = WithMigrationRatios(Curve("trRead"), "",
                                                {{"StartAge", {0, 6}}, {"EndAge", {5, 10}}, {"A", {1, 1}}});
    ASSERT_TRUE(ReadMigrationRatios(interval, data, err)) << err;
    EXPECT_FALSE(data.IsContiguous());
    const Object contiguous = WithMigrationRatios(Curve("trRead"), "",
                                                  {{"StartAge", {0, 5}}, {"EndAge", {5, 10}}, {"A", {1, 1}}});
    ASSERT_TRUE(ReadMigrationRatios(contiguous, data, err)) << err;
    EXPECT_TRUE(data.IsContiguous());

    // The population: after one slash, the whole text without one, unchanged with two.
    struct PopulationCase {
        const char* text;
        const char* population;
    };
    for (const PopulationCase& c : {PopulationCase{"BE/NL", "NL"}, PopulationCase{"NL", "NL"},
                                    PopulationCase{"A/B/C", "before"}}) {
        SCOPED_TRACE(c.text);
        Object obj = contiguous;
        obj.SetProperty("Population", {PropertyValue(c.text)});
        std::string population = "before";
        std::vector<std::string> codes;
        ASSERT_TRUE(GetMigrationPopulations(obj, population, codes, err)) << err;
        EXPECT_EQ(population, c.population);
        EXPECT_EQ(codes, std::vector<std::string>{"A"});
    }

    // PSPLINE with its extra info.
    const std::string h = Store(WithMigrationRatios(Curve("trPSpline"), "PSPLINE:250,\"MAXAGE=60\",\"SORT=0\",\"PENALTY=1\"",
                                                    {{"StartAge", {0, 5}}, {"EndAge", {5, 10}}, {"A", {1, 2}}, {"B", {3, 2}}}));
    const Migration* curve = GetMigration(h, err);
    ASSERT_NE(curve, nullptr) << err;
    const auto method = CreateMultiTransBuildMethod(ObjectPool::Instance().Get(h, "MIGRATION"), *curve, err);
    const auto* pspline = dynamic_cast<const PSplineMultiTransBuildMethod*>(method.get());
    ASSERT_NE(pspline, nullptr) << err;
    EXPECT_EQ(pspline->Settings().maxAge, 60);
    EXPECT_EQ(pspline->Order(), (std::vector<int>{1, 0}));  // the largest mean share first
    ObjectPool::Instance().Delete(h, "MIGRATION");
}

// The list grammar: "~X" over X, Y, Z is Y + Z; an empty list and an
// unknown code fail with the population words.
TEST(RatioMultiTrans, PopulationLists) {
    const std::string h = Store(WithMigrationRatios(Curve("trLists"), "",
                                                    {{"Age", {0, 30}}, {"X", {1, 2}}, {"Y", {2, 1}}, {"Z", {1, 1}}}));
    for (double x : {0.0, 12.0, 45.0}) {
        EXPECT_NEAR(Dest(h, "~X", x), Dest(h, "Y", x) + Dest(h, "z", x), 1e-15);
        EXPECT_NEAR(Dest(h, "x,Y,x", x), Dest(h, "X", x) + Dest(h, "Y", x), 1e-15);
    }
    std::string err;
    double v = 0.0;
    EXPECT_FALSE(GetMigrationDestSF(h, "", 10, v, err));
    EXPECT_EQ(err, "No population codes in string ''");
    EXPECT_FALSE(GetMigrationDestSF(h, "~", 10, v, err));
    EXPECT_EQ(err, "No population codes in string ''");
    EXPECT_FALSE(GetMigrationDestSF(h, "X,W", 10, v, err));
    EXPECT_EQ(err, "Unknown population code: W");
    EXPECT_FALSE(MigrationRatio(h, " ", 10, 1, v, err));
    EXPECT_EQ(err, "Err: ToPop is blank in MigrationRatio");
    ObjectPool::Instance().Delete(h, "MIGRATION");
}

}  // namespace
