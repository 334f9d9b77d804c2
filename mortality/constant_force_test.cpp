#include "mortality/constant_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

MortData Rows(const std::vector<double>& x, const std::vector<double>& xend, const std::vector<double>& m) {
    MortData d;
    d.n = static_cast<std::uint32_t>(x.size());
    d.x = x;
    d.xend = xend;
    d.use.assign(x.size(), 1.0);
    d.value = m;
    return d;
}

struct SFCase { double x; double sf; double years; };

// Rates 0.01 on [0, 10) and 0.02 on [10, +inf):
// l(x) = exp(-0.01 x) below 10, exp(-0.1 - 0.02 (x - 10)) above;
// Y(x) = (1 - exp(-0.01 x)) / 0.01 below 10, and above it
// Y(10) + exp(-0.1) (1 - exp(-0.02 (x - 10))) / 0.02.
const double kY10 = (1 - std::exp(-0.1)) / 0.01;
const SFCase kTwoRates[] = {
    {-1.0, 0.0, 0.0},
    {0.0, 1.0, 0.0},
    {5.0, std::exp(-0.05), (1 - std::exp(-0.05)) / 0.01},
    {10.0, std::exp(-0.1), kY10},
    {20.0, std::exp(-0.1) * std::exp(-0.2), kY10 + std::exp(-0.1) * (1 - std::exp(-0.2)) / 0.02},
    {kInf, 0.0, kY10 + std::exp(-0.1) / 0.02},  // e0 = 54.7581
};

void ExpectCurve(const MortBuildMethod& method, const SFCase* cases, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const SFCase& c = cases[k];
        SCOPED_TRACE("x = " + std::to_string(c.x));
        double sf = -1, years = -1;
        std::string err;
        ASSERT_TRUE(method.SF(c.x, sf, years, err)) << err;
        EXPECT_NEAR(sf, c.sf, 1e-14);
        EXPECT_NEAR(years, c.years, 1e-12 * std::max(1.0, c.years));
    }
}

TEST(ConstantForce, BuildsFromRatesWithClosedForms) {
    ConstantForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(Rows({0, 10}, {10, kInf}, {0.01, 0.02}), err)) << err;
    ExpectCurve(method, kTwoRates, std::size(kTwoRates));
    double sf = 0, e0 = 0;
    ASSERT_TRUE(method.SF(kInf, sf, e0, err));
    EXPECT_NEAR(e0, 54.7581, 5e-5);
}

TEST(ConstantForce, BuildsTheSameCurveFromSurvivalFractions) {
    ConstantForceMortBuildMethod method;
    std::string err;
    // l(10) = e^-0.1, open years l(10) / 0.02.
    ASSERT_TRUE(method.BuildFromSF({10, kInf}, {std::exp(-0.1), 0.0}, std::exp(-0.1) / 0.02, err)) << err;
    ExpectCurve(method, kTwoRates, std::size(kTwoRates));
}

TEST(ConstantForce, ZeroRateGivesAFlatIntervalFromRatesAndFractions) {
    // 0.1 on [0, 2), 0 on [2, 5), 0.1 on [5, 10): years in [2, 5) = 3 l(2).
    const double l2 = std::exp(-0.2);
    ConstantForceMortBuildMethod fromRates, fromFractions;
    std::string err;
    ASSERT_TRUE(fromRates.BuildFromDR(Rows({0, 2, 5}, {2, 5, 10}, {0.1, 0.0, 0.1}), err)) << err;
    // Two equal consecutive fractions give a zero force, not an undefined one.
    ASSERT_TRUE(fromFractions.BuildFromSF({2, 5, 10}, {l2, l2, l2 * std::exp(-0.5)}, 0.0, err)) << err;
    for (const MortBuildMethod* method : {static_cast<const MortBuildMethod*>(&fromRates),
                                          static_cast<const MortBuildMethod*>(&fromFractions)}) {
        double s2 = 0, y2 = 0, s5 = 0, y5 = 0;
        ASSERT_TRUE(method->SF(2, s2, y2, err));
        ASSERT_TRUE(method->SF(5, s5, y5, err));
        EXPECT_NEAR(s5, l2, 1e-15);
        EXPECT_NEAR(y5 - y2, 3 * l2, 1e-13);
    }
    PropertyTable table;
    ASSERT_TRUE(fromFractions.GetParametersTable(table, err));
    EXPECT_EQ(table.At("Force")[1].GetDouble(), 0.0);
}

// Nodes one unit in the last place apart (a row with q = 0 after rows that
// rounded l down): the node-to-node form (s0 - s1) / force divided rounding
// by rounding and lived a whole year over [35, 36] at l = 0.96.
TEST(ConstantForce, NodesAUnitInTheLastPlaceApartLiveTheirLengthAtL) {
    const double l35 = 0.9596339169419239;
    ConstantForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({35, 36, kInf}, {l35, std::nextafter(l35, 0.0), 0.0}, 2.0, err)) << err;
    double s35 = 0, y35 = 0, s36 = 0, y36 = 0;
    ASSERT_TRUE(method.SF(35, s35, y35, err));
    ASSERT_TRUE(method.SF(36, s36, y36, err));
    EXPECT_NEAR(y36 - y35, l35, 1e-14);
}

TEST(ConstantForce, RowRateCoversAGapButOverlapsFail) {
    ConstantForceMortBuildMethod method;
    std::string err;
    // [0, 1) at 0.1, then a row [5, 10) at 0.2 whose rate also covers [1, 5).
    ASSERT_TRUE(method.BuildFromDR(Rows({0, 5}, {1, 10}, {0.1, 0.2}), err)) << err;
    double sf = 0, years = 0;
    ASSERT_TRUE(method.SF(10, sf, years, err));
    EXPECT_NEAR(sf, std::exp(-0.1 - 0.2 * 9), 1e-15);
    EXPECT_FALSE(method.BuildFromDR(Rows({0, 0.5}, {1, 10}, {0.1, 0.2}), err));
    EXPECT_EQ(err, "Overlapping age intervals not allowed");
}

// A closed curve goes on at its last force: a last rate of 0 (a last row
// dropped by its Use, leaving the row before closed) would give infinite
// years, and l at +infinity no number.
TEST(ConstantForce, ClosedCurveWithoutDeathsInItsLastIntervalFails) {
    ConstantForceMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(Rows({25, 40}, {40, 45}, {0.062, 0.0}), err));
    EXPECT_EQ(err, "Err: Nobody dies in the last age interval, from age 40 to 45, and no open interval follows: "
                   "the person years lived beyond it would be infinite.");
}

TEST(ConstantForce, OpenRowNeedsAPositiveRate) {
    for (const double rate : {0.0, -0.1, std::nan("")}) {
        SCOPED_TRACE(rate);
        ConstantForceMortBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromDR(Rows({0, 1}, {1, kInf}, {0.1, rate}), err));
        EXPECT_NE(err.find("in the open age interval from age 1 must be positive"), std::string::npos) << err;
    }
}

struct SFFailure { std::vector<double> xend; std::vector<double> sf; double openYears; const char* message; };
const SFFailure kSFFailures[] = {
    {{1, 2}, {0.9}, 1.0, "Err: xend and sf must be same size in ConstantForceMortBuildMethod::BuildFromSF."},
    {{1, kInf}, {0.9, 0.1}, 5.0, "Non-zero survival factory at infinite age"},
    {{1, kInf}, {0.9, 0.0}, 0.0, "Zero person years lived in open age interval"},
    {{1, kInf}, {0.9, 0.0}, -2.0, "Err: Person years lived in open age interval must be positive, not -2."},
    // A closed curve goes on at its last force: 0 would give infinite years.
    {{1, 5}, {0.9, 0.9}, 0.0,
     "Err: The survival fraction does not fall over the last age interval, to age 5: the person years lived "
     "beyond it would be infinite."},
};

TEST(ConstantForce, BuildFromSFRefusesBadOpenInterval) {
    for (const SFFailure& c : kSFFailures) {
        SCOPED_TRACE(c.message);
        ConstantForceMortBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromSF(c.xend, c.sf, c.openYears, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(ConstantForce, QueriesAtTheEdges) {
    ConstantForceMortBuildMethod method;
    std::string err;
    double sf = -1, years = -1;
    EXPECT_FALSE(method.SF(1.0, sf, years, err));
    EXPECT_EQ(err, "ConsantForceMortBuildMethod::SF: m_Xend has zero size.");
    // Closed curve: beyond its last node the last force (0.2) continues.
    ASSERT_TRUE(method.BuildFromDR(Rows({0, 1}, {1, 2}, {0.1, 0.2}), err)) << err;
    ASSERT_TRUE(method.SF(4.0, sf, years, err));
    EXPECT_NEAR(sf, std::exp(-0.1 - 0.2 * 3), 1e-15);
    // One open row from age 0: S = exp(-0.5 x) everywhere, e0 = 2.
    ASSERT_TRUE(method.BuildFromDR(Rows({0}, {kInf}, {0.5}), err)) << err;
    ASSERT_TRUE(method.SF(3.0, sf, years, err));
    EXPECT_NEAR(sf, std::exp(-1.5), 1e-15);
    ASSERT_TRUE(method.SF(kInf, sf, years, err));
    EXPECT_EQ(sf, 0.0);
    EXPECT_NEAR(years, 2.0, 1e-15);
}

TEST(ConstantForce, NodeWhereSurvivalEndsGivesNoNaN) {
    // l falls to 0 at age 2 (an infinite force on [1, 2]).
    ConstantForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({1, 2}, {0.5, 0.0}, 0.0, err)) << err;
    for (const double x : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(x);
        double sf = -1, years = -1;
        ASSERT_TRUE(method.SF(x, sf, years, err));
        EXPECT_EQ(sf, x == 1.0 ? 0.5 : 0.0);
        // Y(1) = (1 - 0.5) / ln 2; nothing is lived after age 1.
        EXPECT_NEAR(years, 0.5 / std::log(2.0), 1e-15);
    }
}

TEST(ConstantForce, NodesAfterSurvivalEndsStayAtZero) {
    // l falls to 0 at age 2 and later nodes hold 0 too (a probability of 1
    // before the last row): nothing is lived after age 1, and no node is 0 / 0.
    ConstantForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({1, 2, 5, 10}, {0.5, 0.0, 0.0, 0.0}, 0.0, err)) << err;
    for (const double x : {1.5, 2.0, 3.0, 5.0, 7.0, 10.0, 12.0}) {
        SCOPED_TRACE(x);
        double sf = -1, years = -1;
        ASSERT_TRUE(method.SF(x, sf, years, err)) << err;
        EXPECT_EQ(sf, 0.0);
        EXPECT_NEAR(years, 0.5 / std::log(2.0), 1e-15);
    }
}

// The two-age query searches the second age from the first one's interval;
// on closed curves (the last node finite, where the hunt from the last
// interval keeps it) and on curves of one or two nodes it answers each age
// to the bit as the one-age query does. Survival fractions given as nodes
// are not the exponential of the forces derived from them to the bit, so a
// node age answered from the interval after it would show.
TEST(ConstantForce, TwoAgeQueryMatchesOneAgeQueriesOnClosedAndShortCurves) {
    struct Curve { const char* name; MortData rows; std::vector<double> xend, sf; };
    const Curve curves[] = {{"closed rates", Rows({0, 1, 2, 5}, {1, 2, 5, 10}, {0.1, 0.2, 0.05, 0.3}), {}, {}},
                            {"closed fractions", {}, {1, 2, 5, 10}, {0.9, 0.7, 0.5, 0.123}},
                            {"one closed row", Rows({0}, {3}, {0.4}), {}, {}},
                            {"one open row", Rows({0}, {kInf}, {0.5}), {}, {}},
                            {"two rows, open", Rows({0, 4}, {4, kInf}, {0.01, 0.2}), {}, {}}};
    const double ages[] = {0.5, 1, 1.5, 2, 3, 4, 5, 7.5, 9.99, 10, 10.5, 12, kInf};
    for (const Curve& c : curves) {
        ConstantForceMortBuildMethod method;
        std::string err;
        ASSERT_TRUE(c.xend.empty() ? method.BuildFromDR(c.rows, err) : method.BuildFromSF(c.xend, c.sf, 0.0, err))
            << err;
        for (const double x0 : ages) {
            for (const double x1 : ages) {
                SCOPED_TRACE(testing::Message() << c.name << ": ages " << x0 << ", " << x1);
                SurvivalPoint pair0, pair1, single0, single1;
                ASSERT_TRUE(method.SFPair(x0, x1, pair0, pair1, err)) << err;
                ASSERT_TRUE(method.SF(x0, single0.sf, single0.cumYears, err) &&
                            method.SF(x1, single1.sf, single1.cumYears, err))
                    << err;
                EXPECT_EQ(std::memcmp(&pair0, &single0, sizeof(SurvivalPoint)), 0);
                EXPECT_EQ(std::memcmp(&pair1, &single1, sizeof(SurvivalPoint)), 0);
            }
        }
    }
}

TEST(ConstantForce, ParameterTableRoundTrips) {
    ConstantForceMortBuildMethod built;
    std::string err;
    ASSERT_TRUE(built.BuildFromDR(Rows({0, 1, 5}, {1, 5, kInf}, {0.02, 0.001, 0.05}), err)) << err;
    PropertyTable table;
    ASSERT_TRUE(built.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Xend", "Force", "SF", "SSF"}));
    ConstantForceMortBuildMethod restored;
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    for (const double x : {0.0, 0.5, 1.0, 3.0, 5.0, 40.0, kInf}) {
        SCOPED_TRACE(x);
        double s1 = 0, y1 = 0, s2 = 0, y2 = 0;
        ASSERT_TRUE(built.SF(x, s1, y1, err));
        ASSERT_TRUE(restored.SF(x, s2, y2, err));
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(y1, y2);
    }
}

TEST(ConstantForce, SetParametersTableNamesTheMissingKey) {
    const char* keys[] = {"Xend", "Force", "SF", "SSF"};
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(keys[missing]);
        PropertyTable table;
        for (int k = 0; k < 4; ++k) {
            if (k != missing) table.At(keys[k]) = {PropertyValue(1.0)};
        }
        ConstantForceMortBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.SetParametersTable(table, err));
        EXPECT_EQ(err, std::string("No ") + keys[missing] + " property in parameter table.");
    }
    PropertyTable uneven;
    uneven.At("Xend") = {PropertyValue(1.0), PropertyValue(2.0)};
    uneven.At("Force") = uneven.At("SF") = uneven.At("SSF") = {PropertyValue(1.0)};
    ConstantForceMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.SetParametersTable(uneven, err));
    EXPECT_EQ(err, "Xend, Force, SF, and SSF must have same size");
}

TEST(ConstantForceTail, ExtrapolatesFromTheLastNodes) {
    ConstantForce tail;
    std::string err;
    EXPECT_FALSE(tail.Fit({}, {}, err, 0.0));
    EXPECT_EQ(err, "SurvFrac data empty");
    EXPECT_FALSE(tail.Fit({1}, {0.9}, err, 0.0));
    EXPECT_EQ(err, "ConstantForce: Need at least two points to extrapolate");
    EXPECT_FALSE(tail.CheckTail({1}, {0.9}, err, 0.0));
    EXPECT_EQ(err, "ConstantForce: need at least two points to extrapolate");

    // Closed: mu = ln(0.8 / 0.4) / 10 from the last two nodes, x0 = 20.
    ASSERT_TRUE(tail.Fit({10, 20}, {0.8, 0.4}, err, 0.0)) << err;
    const double mu = std::log(2.0) / 10;
    double v = 0;
    ASSERT_TRUE(tail.SurvFrac(30, v, err));
    EXPECT_NEAR(v, 0.2, 1e-15);
    ASSERT_TRUE(tail.SurvFracDeriv(30, v, err));
    EXPECT_NEAR(v, -mu * 0.2, 1e-15);
    ASSERT_TRUE(tail.IntSurvFrac(20, 30, v, err));
    EXPECT_NEAR(v, (0.4 - 0.2) / mu, 1e-13);

    // Open: mu = s0 / openYears at the last finite node (0.8 / 4).
    ASSERT_TRUE(tail.Fit({10, kInf}, {0.8, 0.0}, err, 4.0)) << err;
    ASSERT_TRUE(tail.IntSurvFrac(10, kInf, v, err));
    EXPECT_NEAR(v, 4.0, 1e-14);
}

}  // namespace
