#include "multi/ratio_multi_dec.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "mortality/measures.h"
#include "mortality/mortality_pool.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::DeathRatesObject;
using mortality_testing::Numbers;
using mortality_testing::Store;

constexpr const char* kMethods[] = {"CONSTANT_RATIO", "HYBRID_RATIO"};

// Adds a "DeathRatios" subtable of the given columns and the method name.
Object WithRatios(Object obj, const std::string& method,
                  std::initializer_list<std::pair<const char*, std::vector<double>>> columns) {
    if (!method.empty()) obj.SetProperty("MultiDecBuildMethod", {PropertyValue(method)});
    PropertyTable& table = obj.m_Subtables.At("DeathRatios");
    for (const auto& column : columns) table.At(column.first) = Numbers(column.second);
    return obj;
}

double Sf(const std::string& handle, double x) {
    std::string err;
    double s = 0.0;
    EXPECT_TRUE(SurvFrac(handle, x, s, err)) << err;
    return s;
}

double Cause(const std::string& handle, const std::string& causes, double x) {
    std::string err;
    double v = NAN;
    EXPECT_TRUE(SurvFracByCause(handle, causes, x, v, err)) << err;
    return v;
}

double SD(const std::string& handle, const std::string& causes, double x) {
    std::string err;
    double v = NAN;
    EXPECT_TRUE(SDSurvFrac(handle, causes, x, v, err)) << err;
    return v;
}

// The same ratios 0.25 / 0.75 in every row on a constant force mu = 0.02:
// both methods give l_k = r_k S and SD_k = S^(r_k) = exp(-r_k mu x), so
// DyingProb = r_k, the cause death rate r_k mu and
// SDYearsLived(x, n) = (exp(-r mu x) - exp(-r mu (x+n))) / (r mu).
TEST(RatioMultiDec, EqualRowsGiveFixedSharesOfTheForce) {
    const double mu = 0.02;
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const std::string name = std::string("multiEqual") + method;
        const std::string h = Store(WithRatios(DeathRatesObject(name, {0, 100}, {mu, mu}), method,
                                               {{"Age", {0, 10, 20, 40, 60}},
                                                {"A", {1, 2, 3, 1, 5}},
                                                {"B", {3, 6, 9, 3, 15}}}));
        for (double x : {0.0, 5.0, 10.0, 15.0, 39.5, 60.0, 75.0, 120.0}) {
            SCOPED_TRACE(x);
            const double s = std::exp(-mu * x);
            EXPECT_NEAR(Cause(h, "A", x), 0.25 * s, 1e-13);
            EXPECT_NEAR(Cause(h, "B", x), 0.75 * s, 1e-13);
            EXPECT_NEAR(SD(h, "A", x), std::exp(-0.25 * mu * x), 1e-13);
            EXPECT_NEAR(SD(h, "B", x), std::exp(-0.75 * mu * x), 1e-13);
            std::string err;
            double v = 0.0;
            ASSERT_TRUE(DyingProb(h, "A", x, v, err)) << err;
            EXPECT_NEAR(v, 0.25, 1e-12);
            ASSERT_TRUE(DeathRateByCause(h, "B", x, 1.0, v, err)) << err;
            EXPECT_NEAR(v, 0.75 * mu, 1e-12);
            ASSERT_TRUE(SDYearsLived(h, "A", x, 5.0, v, err)) << err;
            const double rm = 0.25 * mu;
            EXPECT_NEAR(v, (std::exp(-rm * x) - std::exp(-rm * (x + 5.0))) / rm, 1e-6);
        }
        ObjectPool::Instance().Delete(name, "MORTALITY");
    }
}

// Ratios that vary, on a piecewise force: at, between, below and above the
// table ages the l_k add up to S and the SD_k multiply to S.
TEST(RatioMultiDec, CausesAddAndMultiplyToTheTotal) {
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const std::string name = std::string("multiVary") + method;
        const std::string h = Store(WithRatios(
            DeathRatesObject(name, {0, 1, 20, 50, 80}, {0.01, 0.001, 0.004, 0.02, 0.12}), method,
            {{"Age", {5, 20, 40, 70}}, {"A", {0.7, 0.2, 0.1, 0.3}}, {"b", {0.2, 0.5, 0.3, 0.6}},
             {"Use", {1, 1, 1, 1}}, {"D", {0.1, 0.3, 0.6, 0.1}}}));
        for (double x : {0.0, 2.0, 5.0, 12.0, 20.0, 33.0, 40.0, 55.0, 70.0, 90.0, 150.0}) {
            SCOPED_TRACE(x);
            const double s = Sf(h, x);
            EXPECT_NEAR(Cause(h, "A", x) + Cause(h, "B", x) + Cause(h, "d", x), s, 1e-13);
            EXPECT_NEAR(Cause(h, "a,B,D", x), s, 1e-13);
            EXPECT_NEAR(SD(h, "A", x) * SD(h, "B", x) * SD(h, "D", x), s, 1e-12);
            EXPECT_NEAR(SD(h, "~A", x), SD(h, "B", x) * SD(h, "D", x), 1e-14);
            EXPECT_NEAR(Cause(h, "~A", x), Cause(h, "B", x) + Cause(h, "D", x), 1e-14);
            EXPECT_EQ(Cause(h, "~A,B,D", x), 0.0);
            EXPECT_EQ(SD(h, "~A,B,D", x), 1.0);
        }
        ObjectPool::Instance().Delete(name, "MORTALITY");
    }
}

// The force of a cause is its share of the total force, so
// d ln SD_k / d ln S = rho_k = dl_k / dS inside an interval. The curvature
// of the hybrid method must enter both with the same sign: with the
// opposite sign, the cause A below (row ratio 0.7 in [20, 40)) would
// have single-decrement values as if its ratio were about 0.3 there.
TEST(RatioMultiDec, HybridSingleDecrementFollowsTheSameShare) {
    const std::string h = Store(WithRatios(DeathRatesObject("multiSlope", {0, 100}, {0.03, 0.03}), "HYBRID_RATIO",
                                           {{"Age", {0, 20, 40, 60}}, {"A", {0.1, 0.7, 0.2, 0.4}},
                                            {"B", {0.9, 0.3, 0.8, 0.6}}}));
    std::string err;
    const Mortality* curve = GetMortality(h, err);
    ASSERT_NE(curve, nullptr) << err;
    const double step = 1e-4;
    for (double x : {23.0, 30.0, 37.0, 45.0}) {
        SCOPED_TRACE(x);
        for (const char* cause : {"A", "B"}) {
            SCOPED_TRACE(cause);
            const double s0 = Sf(h, x - step), s1 = Sf(h, x + step);
            const double dl = (Cause(h, cause, x + step) - Cause(h, cause, x - step)) / (s1 - s0);
            const double dlnSD =
                (std::log(SD(h, cause, x + step)) - std::log(SD(h, cause, x - step))) / (std::log(s1) - std::log(s0));
            EXPECT_NEAR(dlnSD, dl, 1e-6);
        }
    }
    ObjectPool::Instance().Delete("multiSlope", "MORTALITY");
}

// A one-row table: the hybrid method is the constant split.
TEST(RatioMultiDec, OneRowTableGivesTheSameValuesFromBothMethods) {
    std::string handles[2];
    for (int m = 0; m < 2; ++m)
        handles[m] = Store(WithRatios(DeathRatesObject(std::string("multiOne") + kMethods[m], {0, 30, 60},
                                                       {0.01, 0.02, 0.05}),
                                      kMethods[m], {{"Age", {30}}, {"A", {1}}, {"B", {4}}}));
    for (double x : {0.0, 10.0, 30.0, 45.0, 90.0}) {
        SCOPED_TRACE(x);
        for (const char* cause : {"A", "B"}) {
            EXPECT_NEAR(Cause(handles[0], cause, x), Cause(handles[1], cause, x), 1e-14);
            EXPECT_NEAR(SD(handles[0], cause, x), SD(handles[1], cause, x), 1e-14);
        }
    }
    for (const char* method : kMethods) ObjectPool::Instance().Delete(std::string("multiOne") + method, "MORTALITY");
}

// Repeated table ages make intervals without deaths (a constant force never
// reaches S = 0; the curve tests below cover S = 0): no value becomes NaN.
TEST(RatioMultiDec, IntervalsWithoutDeathsStayFinite) {
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const std::string name = std::string("multiFlat") + method;
        const std::string h = Store(WithRatios(DeathRatesObject(name, {0, 50}, {0.02, 0.02}), method,
                                               {{"Age", {10, 20, 20, 20, 40}},
                                                {"A", {0.2, 0.5, 0.9, 0.1, 0.4}},
                                                {"B", {0.8, 0.5, 0.1, 0.9, 0.6}}}));
        for (double x : {5.0, 15.0, 20.0, 25.0, 60.0}) {
            SCOPED_TRACE(x);
            const double s = Sf(h, x);
            EXPECT_NEAR(Cause(h, "A", x) + Cause(h, "B", x), s, 1e-13);
            EXPECT_NEAR(SD(h, "A", x) * SD(h, "B", x), s, 1e-12);
        }
        ObjectPool::Instance().Delete(name, "MORTALITY");
    }
}

// Intervals without deaths, by hand. Rows (A, B) = (0.2, 0.8), (0.6, 0.4),
// (0.9, 0.1), (0.5, 0.5) at S = 1, 0.6, 0.6, 0.6: deaths D = 0.4, 0, 0 and
// 0.6 in the open interval. Node 1: w = 0 / 0.4, R_1 = r_1 = 0.6; node 2
// lies between two intervals without deaths: w = 1/2, R_2 = (0.9 + 0.6) / 2
// = 0.75; node 3: w = 0.6 / 0.6, R_3 = r_2 = 0.9. l_A(a_3) = 0.5 * 0.6 = 0.3
// = l_A(a_2) = l_A(a_1), l_B likewise 0.3.
TEST(RatioCurves, HybridIntervalsWithoutDeathsByHand) {
    RatioTable table;
    table.ages = {0, 1, 2, 3};
    table.sf = {1.0, 0.6, 0.6, 0.6};
    table.ratios = {{0.2, 0.8}, {0.6, 0.4}, {0.9, 0.1}, {0.5, 0.5}};
    table.survivors = CumulativeSurvivors(table.sf, table.ratios);
    HybridRatioCurve curve;
    curve.Build(table);
    EXPECT_NEAR(curve.NodeRatios()[1][0], 0.6, 1e-15);
    EXPECT_NEAR(curve.NodeRatios()[2][0], 0.75, 1e-15);
    EXPECT_NEAR(curve.NodeRatios()[2][1], 0.25, 1e-15);
    EXPECT_NEAR(curve.NodeRatios()[3][0], 0.9, 1e-15);
    for (int j : {1, 2}) {
        SCOPED_TRACE(j);
        EXPECT_EQ(curve.Curvature()[j][0], 0.0);
        std::vector<double> l, factors;
        curve.SurvFracs(j, 0.6, l);
        EXPECT_NEAR(l[0], 0.3, 1e-15);
        EXPECT_NEAR(l[1], 0.3, 1e-15);
        curve.SDStepFactors(j, 0.6, factors);
        EXPECT_EQ(factors, (std::vector<double>{1.0, 1.0}));
    }
}

// S reaches 0 at a_2 and stays there: the last closed interval and the open
// one have no deaths, so node 3 takes w = 1/2, R_3 = (r_2 + r_3) / 2, and
// the open interval has l_k = 0 and the factor 1. Rows (0.2, 0.8),
// (0.6, 0.4), (0.9, 0.1), (0.5, 0.5) at S = 1, 0.5, 0, 0.
TEST(RatioCurves, HybridOpenIntervalAfterEverybodyLeft) {
    RatioTable table;
    table.ages = {0, 1, 2, 3};
    table.sf = {1.0, 0.5, 0.0, 0.0};
    table.ratios = {{0.2, 0.8}, {0.6, 0.4}, {0.9, 0.1}, {0.5, 0.5}};
    table.survivors = CumulativeSurvivors(table.sf, table.ratios);
    HybridRatioCurve curve;
    curve.Build(table);
    EXPECT_NEAR(curve.NodeRatios()[3][0], 0.7, 1e-15);
    EXPECT_NEAR(curve.EndRatios()[0], 2.0 * 0.5 - 0.7, 1e-15);
    EXPECT_EQ(curve.Curvature()[2][0], 0.0);
    for (int j : {2, 3}) {
        SCOPED_TRACE(j);
        std::vector<double> l, factors, sd;
        curve.SurvFracs(j, 0.0, l);
        EXPECT_EQ(l, (std::vector<double>{0.0, 0.0}));
        curve.SDStepFactors(j, 0.0, factors);
        EXPECT_EQ(factors, (std::vector<double>{1.0, 1.0}));
        curve.SDSurvFracs(j, 0.0, sd);
        for (double v : sd) EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(sd[0] * sd[1], 0.0);
    }
}

TEST(RatioMultiDec, PowerStepNeverFormsZeroTimesInfinity) {
    EXPECT_EQ(PowerStep(0.0, 0.0, 0.5), 1.0);   // a cause with ratio 0
    EXPECT_EQ(PowerStep(0.3, 0.0, 0.5), 0.0);   // everybody gone
    EXPECT_EQ(PowerStep(0.3, 0.0, 0.0), 1.0);   // a step from S = 0 keeps the value
    EXPECT_NEAR(PowerStep(0.5, 0.25, 1.0), 0.5, 1e-15);
}

// Hybrid node values by hand, rows (A, B) = (0.2, 0.8), (0.6, 0.4), (0.5, 0.5)
// at S = 1, 0.8, 0.5: w_1 = 0.3 / 0.5, R_1 = 0.4 * 0.6 + 0.6 * 0.2 = 0.36;
// w_2 = 0.5 / 0.8, R_2 = 0.375 * 0.5 + 0.625 * 0.6 = 0.5625; R_0 = 0.4 - 0.36 = 0.04;
// E = 1 - 0.5625 = 0.4375; C_1 = ((0.36 + 0.5625) / 2 - 0.6) / (0.09 / 6).
TEST(RatioCurves, HybridNodeValuesByHand) {
    RatioTable table;
    table.ages = {0, 1, 2};
    table.sf = {1.0, 0.8, 0.5};
    table.ratios = {{0.2, 0.8}, {0.6, 0.4}, {0.5, 0.5}};
    table.survivors = CumulativeSurvivors(table.sf, table.ratios);
    EXPECT_NEAR(table.survivors[0][0], 0.2 * 0.2 + 0.6 * 0.3 + 0.5 * 0.5, 1e-15);
    HybridRatioCurve curve;
    curve.Build(table);
    EXPECT_NEAR(curve.NodeRatios()[1][0], 0.36, 1e-15);
    EXPECT_NEAR(curve.NodeRatios()[2][0], 0.5625, 1e-15);
    EXPECT_NEAR(curve.NodeRatios()[0][0], 0.04, 1e-15);
    EXPECT_NEAR(curve.EndRatios()[0], 0.4375, 1e-15);
    EXPECT_NEAR(curve.Curvature()[1][0], ((0.36 + 0.5625) / 2 - 0.6) / (0.09 / 6), 1e-12);
    EXPECT_EQ(curve.Curvature()[0][0], 0.0);
    // l_k is continuous at the table ages from both sides.
    std::vector<double> inside, above;
    curve.SurvFracs(0, 0.8, inside);
    curve.SurvFracs(1, 0.8, above);
    EXPECT_NEAR(inside[0], above[0], 1e-15);
    EXPECT_NEAR(above[0], table.survivors[1][0], 1e-15);
    // Above the last age: E s + (R - E) s^2 / (2 S_(n-1)); r_(n-1) S_(n-1) at a_(n-1).
    curve.SurvFracs(2, 0.5, above);
    EXPECT_NEAR(above[0], 0.5 * 0.5, 1e-15);
}

struct CodeCase {
    const char* causes;
    const char* message;  // empty: succeeds
};

// No deaths from 1 to 100, then an open rate of 0.695: HYBRID_FORCE's force
// dips below 0 before the open tail (which the method allows), and the
// ratio method's cause forces, shares of a force that crosses 0, swing past
// any double. The single-decrement survival of B at 44 was +infinity; it is
// refused, while l and the causes' survivors at 5 keep their sum.
TEST(RatioMultiDec, CauseAnswersThatAreNotFiniteAreRefused) {
    Object obj = DeathRatesObject("RatioSwing", {0, 1, 100}, {0.01, 0.0, 0.695174}, "HYBRID_FORCE");
    obj.SetProperty("MultiDecBuildMethod", {PropertyValue("HYBRID_RATIO")});
    PropertyTable& ratios = obj.m_Subtables.At("DeathRatios");
    ratios.At("Age") = Numbers({0, 5, 60});
    ratios.At("A") = Numbers({0.3, 0.5, 0.2});
    ratios.At("B") = Numbers({0.6, 0.4, 0.7});
    ratios.At("C") = Numbers({0.1, 0.1, 0.1});
    std::string err;
    const auto curve = MortalityPool::CreateMortality(obj, err);
    ASSERT_NE(curve, nullptr) << err;
    double out = -1;
    EXPECT_FALSE(curve->SDSurvFrac("B", 44, out, err));
    EXPECT_EQ(err, "Err: The single-decrement survival of causes B at age 44 is not a finite number.");
    EXPECT_EQ(out, -1);
    double s = 0, y = 0, c = 0, other = 0;
    ASSERT_TRUE(curve->GetSF(5, s, y, err)) << err;
    ASSERT_TRUE(curve->CauseSurvFrac("A", 5, c, err)) << err;
    ASSERT_TRUE(curve->CauseSurvFrac("~A", 5, other, err)) << err;
    EXPECT_NEAR(c + other, s, 1e-9 * std::max(std::abs(c), std::abs(other)));
}

TEST(RatioMultiDec, CauseListGrammar) {
    const std::string h = Store(WithRatios(DeathRatesObject("multiCodes", {0, 100}, {0.02, 0.02}), "",
                                           {{"Age", {0}}, {"A", {1}}, {"B", {1}}, {"D", {2}}}));
    const CodeCase cases[] = {
        {"a,B", ""}, {"A,A", ""}, {"~A", ""},
        {"A, B", "Unknown cause code:  B"},
        {"A,", "Unknown cause code: "},
        {"", "No cause codes in sting ''"},
        {"~", "No cause codes in sting ''"},
        {"~A,Z", "Unknown cause code: Z"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.causes);
        std::string err;
        double v = 0.0;
        const bool ok = SurvFracByCause(h, c.causes, 10.0, v, err);
        EXPECT_EQ(ok, std::string(c.message).empty()) << err;
        if (!ok) {
            EXPECT_EQ(err, c.message);
        }
    }
    // A,A counts A once: l_A = S/4.
    EXPECT_NEAR(Cause(h, "A,A", 10.0), 0.25 * Sf(h, 10.0), 1e-14);
    EXPECT_NEAR(Cause(h, "a,B", 10.0), 0.5 * Sf(h, 10.0), 1e-14);
    ObjectPool::Instance().Delete("multiCodes", "MORTALITY");
}

struct TableCase {
    const char* name;
    const char* method;
    std::vector<double> ages, a, b;
    bool withCauses;
    const char* message;
};

TEST(RatioMultiDec, TablesThatCannotBeUsed) {
    const TableCase cases[] = {
        {"only Age and Use", "", {0, 10}, {}, {}, false, "DeathRatios table has no cause columns"},
        {"zero sum", "", {0, 10}, {1, 0}, {1, 0}, true, "DeathRatios sum to zero"},
        {"negative", "", {0, 10}, {1, -0.1}, {1, 1}, true, "Negative death ratio"},
        {"not rectangular", "", {0, 10}, {1}, {1, 1}, true, "DeathRatios table is not rectangular"},
        {"descending", "", {10, 0}, {1, 1}, {1, 1}, true,
         "DeathRatios ages must not decrease in mortality object multiBad"},
        {"lower-case method", "hybrid_ratio", {0, 10}, {1, 1}, {1, 1}, true,
         "Unknown MultiDecBuildMethod: hybrid_ratio"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        Object obj = DeathRatesObject("multiBad", {0, 100}, {0.02, 0.02});
        if (std::string(c.method) != "") obj.SetProperty("MultiDecBuildMethod", {PropertyValue(c.method)});
        PropertyTable& table = obj.m_Subtables.At("DeathRatios");
        table.At("Age") = Numbers(c.ages);
        table.At("use") = Numbers(std::vector<double>(c.ages.size(), 1.0));
        if (c.withCauses) {
            table.At("A") = Numbers(c.a);
            table.At("B") = Numbers(c.b);
        }
        const std::string h = Store(obj);
        std::string err;
        EXPECT_EQ(GetMortality(h, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
    ObjectPool::Instance().Delete("multiBad", "MORTALITY");
}

TEST(RatioMultiDec, RowsAreScaledToSumOne) {
    Object obj = WithRatios(DeathRatesObject("multiScale", {0, 100}, {0.02, 0.02}), "",
                            {{"Age", {0}}, {"a", {2}}, {"B", {6}}});
    DeathRatiosData data;
    std::string err;
    ASSERT_TRUE(ReadDeathRatios(obj, data, err)) << err;
    EXPECT_EQ(data.m_Codes, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(data.m_Ratios[0], (std::vector<double>{0.25, 0.75}));
}

TEST(RatioMultiDec, LinearMethodSplitsButHasNoSingleDecrement) {
    const Object obj = WithRatios(DeathRatesObject("multiLinear", {0, 100}, {0.02, 0.02}), "",
                                  {{"Age", {0, 20, 40}}, {"A", {0.2, 0.6, 0.4}}, {"B", {0.8, 0.4, 0.6}}});
    const std::string h = Store(obj);
    std::string err;
    const Mortality* curve = GetMortality(h, err);
    ASSERT_NE(curve, nullptr) << err;
    LinearRatioMultiDecBuildMethod method;
    ASSERT_TRUE(method.Build(obj, *curve, err)) << err;
    for (double x : {0.0, 10.0, 20.0, 30.0, 60.0}) {
        SCOPED_TRACE(x);
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(method.CauseSurvFrac("A", x, a, err)) << err;
        ASSERT_TRUE(method.CauseSurvFrac("B", x, b, err)) << err;
        EXPECT_NEAR(a + b, Sf(h, x), 1e-13);
    }
    double v = 0.0;
    EXPECT_FALSE(method.CauseSDSurvFrac("A", 10.0, v, err));
    EXPECT_EQ(err, "SDSurvFrac not yet implemented");
    ObjectPool::Instance().Delete("multiLinear", "MORTALITY");
}

}  // namespace
