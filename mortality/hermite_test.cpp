/*
 * Checks the interval solver and both Hermite methods against answers found another way: a known
 * force integrated numerically, a full life table, spline values from R, and inputs that must be
 * refused or stay finite. Tests that name a duration handle store a RESULTS object first, because
 * the build looks it up by name, and delete it from the shared pool at the end. Curves are queried
 * through a build method directly or through LifeTableMortality.
 */
#include "mortality/hermite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mortality/table_curves.h"
#include "mortality/life_table_testing.h"
#include "mortality/sf_testing.h"

namespace {

using namespace mortality_testing;

using sf_testing::At;
using sf_testing::Point;

TEST(ESolver, ConstantForceYearsGiveNoCurvature) {
    // On [0, 1]: e = Y1 = (S0 - S1) / L exactly.
    const double S0 = 1.0, S1 = 0.9, L = std::log(S0 / S1);
    HermiteInterval in;
    std::string err;
    // ESolver computes c with this same expression, so e and c agree to the last bit and s is
    // exactly 0, which is why the checks below use EXPECT_EQ. Here L = 0.10536 and c = 0.9491.
    ASSERT_TRUE(ESolver(0, 1, S0, S1, 0, (S0 - S1) / L, in, err)) << err;
    EXPECT_EQ(in.s, 0);
    EXPECT_EQ(in.b, 0.0);
    // Slightly more years: s = +1 and a small b from the series start.
    ASSERT_TRUE(ESolver(0, 1, S0, S1, 0, (S0 - S1) / L + 1e-8, in, err)) << err;
    // A small b raises the mean l by about 0.95 b^2 / 6, so 1e-8 more years give b near 2.5e-4,
    // well under the 0.01 at which ESolver stops accepting the series unconditionally.
    EXPECT_EQ(in.s, 1);
    EXPECT_GT(in.b, 0.0);
    EXPECT_LT(in.b, 0.01);
}

TEST(ESolver, RecoversALinearForce) {
    // Force 0.05 + beta (x - 10) on [10, 30]: H(u) = L u + s b^2 u (u - 1) with
    // s b^2 = beta h^2 / 2; the years by Simpson's rule (4000 panels).
    for (double beta : {0.004, -0.002}) {
        // A rising and a falling force, one for each branch of MeanSurvival. For 0.004, L = 0.05 *
        // 20 + 0.004 * 200 = 1.8 and b = 20 sqrt(0.002) = 0.894; for -0.002, L = 0.6 and b =
        // 0.632. The falling force still ends at 0.01, so l falls throughout.
        SCOPED_TRACE(beta);
        const double h = 20;
        const auto S = [&](double t) { return 0.8 * std::exp(-(0.05 * t + beta * t * t / 2)); };
        double years = 0;
        const int n = 4000;
        // The weights 1, 4, 2, ..., 4, 1 need an even n.
        for (int i = 0; i <= n; ++i) years += S(h * i / n) * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
        years *= h / n / 3;
        HermiteInterval in;
        std::string err;
        // Starting at age 10 with 5 years already lived checks that only differences of age and
        // years count.
        ASSERT_TRUE(ESolver(10, 30, S(0), S(h), 5, 5 + years, in, err)) << err;
        EXPECT_EQ(in.s, beta > 0 ? 1 : -1);
        EXPECT_NEAR(in.b, h * std::sqrt(std::abs(beta) / 2), 1e-6);
    }
}

// Every frequency and duration code: the table's own duration measure gives
// nodes that both methods reproduce, and LifeExp matches the e column.
TEST(Hermite, LifeTableThroughEveryCodeReproducesItsNodes) {
    const KnownTable t = MakeKnownTable();
    for (const char* method : {"HERMITE_FORCE", "HERMITE_SF"}) {
        for (const char* frequency : {"M", "Q", "L", "D"}) {
            for (const char* duration : {"A", "L", "T", "E"}) {
                SCOPED_TRACE(std::string(method) + " " + frequency + duration);
                // The method name carries no handle, so the nodes come from NodesFromTable, and
                // the 16 code pairs reach each of its conversions.
                Object obj = KnownTableObject("HLT", method, t);
                obj.SetProperty("LTFrequency", {PropertyValue(std::string(frequency))});
                obj.SetProperty("LTDuration", {PropertyValue(std::string(duration))});
                LifeTableMortality curve;
                std::string err;
                ASSERT_TRUE(curve.SetObj(obj, err)) << err;
                for (std::size_t i = 0; i + 1 < t.age.size(); ++i) {
                    double sf = 0, years = 0;
                    ASSERT_TRUE(curve.GetSF(t.age[i], sf, years, err)) << err;
                    EXPECT_NEAR(sf, t.l[i], 1e-12);
                    // T counts the years still to be lived, so those lived by age i are T[0] -
                    // T[i].
                    EXPECT_NEAR(years, t.T[0] - t.T[i], 1e-9);
                }
                double sf = 0, e0 = 0;
                // At infinite age the cumulative years are all the person-years per birth, which
                // is the life expectancy at age 0.
                ASSERT_TRUE(curve.GetSF(kInf, sf, e0, err)) << err;
                // HERMITE_SF's open Gompertz tail solves its growth to 1e-6 relative.
                EXPECT_NEAR(e0, t.e[0], std::string(method) == "HERMITE_SF" ? 1e-4 : 1e-9);
            }
        }
    }
}

// R 4.2.2, splinefunH(c(0,1,5,10,20), c(0,0.99,4.88,9.725,19.3),
// c(1,0.98,0.97,0.965,0.95)) and its first derivative.
TEST(Hermite, SurvFracSplineMatchesR) {
    Object durations;
    durations.m_Name = "HermiteR";
    durations.m_Type = "RESULTS";
    // Person-years per interval giving cumulative years 0.99, 4.88, 9.725, 19.3.
    durations.m_Subtables.At("YearsLivedTable").At("Age") = Numbers({0, 1, 5, 10, 20});
    // The last value, 20, belongs to the open interval and agrees with the openYears given to
    // BuildFromSF.
    durations.m_Subtables.At("YearsLivedTable").At("YearsLived") = Numbers({0.99, 3.89, 4.845, 9.575, 20});
    Store(durations);
    auto m = CreateMortBuildMethod("HERMITE_SF", {PropertyValue(std::string("HermiteR"))});
    std::string err;
    // The lists hold interval ends: age 0 with l = 1 is left out, and the open row is the end kInf
    // with l = 0.
    ASSERT_TRUE(m->BuildFromSF({1, 5, 10, 20, kInf}, {0.98, 0.97, 0.965, 0.95, 0}, 20, err)) << err;
    struct Row { double x, y, dy; };
    // The first row by hand, on [0, 1] with slopes 1 and 0.98: y = 0.99 / 2 + (1 - 0.98) / 8 =
    // 0.4975 and dy = 1.5 * 0.99 - (1 + 0.98) / 4 = 0.99. All rows lie below age 20, so the tail
    // plays no part.
    const Row rows[] = {{0.5, 0.4975, 0.98999999999999988},
                        {3, 2.9399999999999999, 0.97124999999999972},
                        {7.5, 7.3056249999999991, 0.96975000000000011},
                        {15, 14.53125, 0.95750000000000024},
                        {19, 18.349249999999998, 0.95150000000000023}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        const Point p = At(*m, r.x);
        EXPECT_NEAR(p.years, r.y, 1e-13);
        EXPECT_NEAR(p.sf, r.dy, 1e-13);
    }
    ObjectPool::Instance().Delete("HermiteR", "RESULTS");
}

TEST(Hermite, ExtraInfoAndBuildRefusals) {
    std::string err;
    auto force = CreateMortBuildMethod("HERMITE_FORCE", {});
    // ReadHandle comes first in the build, so handle errors are reported before the data are
    // looked at.
    EXPECT_FALSE(force->BuildFromSF({1, kInf}, {0.9, 0}, 10, err));
    EXPECT_EQ(err, "Extra info does not specify a duration measure handle");
    auto numeric = CreateMortBuildMethod("HERMITE_SF", {PropertyValue(5)});
    EXPECT_FALSE(numeric->BuildFromDR(MortData{1, {0}, {kInf}, {1}, {0.1}}, err));
    EXPECT_EQ(err, "Problem parsing extrainfo element 5");
    auto missing = CreateMortBuildMethod("HERMITE_SF", {PropertyValue(std::string("NoSuchDurations"))});
    EXPECT_FALSE(missing->BuildFromDR(MortData{1, {0}, {kInf}, {1}, {0.1}}, err));
    EXPECT_EQ(err, "Object NoSuchDurations of type RESULTS does not exist in the pool");
    double sf, years;
    // A method that was never built reports its NotBuiltMessage, here the same text DoSF gives for
    // an age below the first node.
    EXPECT_FALSE(CreateMortBuildMethod("HERMITE_FORCE", {})->SF(1, sf, years, err));
    EXPECT_EQ(err, "x < m_X[0]");
    // Closed data whose last three survival fractions do not fall strictly.
    Object closed = MortalityObject("HClosed", "HERMITE_SF", "LifeTable",
                                    {{"Age", {0, 1, 5, 10}}, {"DeathProb", {0.01, 0.0, 0.0, 0.5}},
                                     {"YearsLived", {0.995, 3.96, 4.95, 0.75}}});
    closed.SetProperty("LTFrequency", {PropertyValue(std::string("Q"))});
    closed.SetProperty("LTDuration", {PropertyValue(std::string("L"))});
    // l stays at 0.99 from age 1 to 10, with 4 * 0.99 = 3.96 and 5 * 0.99 = 4.95 years. CheckNodes
    // accepts a flat l; the refusal comes later, in BuildFromNodes, when there are no open years
    // and the Gompertz check has failed too.
    EXPECT_FALSE(LifeTableMortality().SetObj(closed, err));
    EXPECT_EQ(err, "Non-positive person years lived in open interval");
}

TEST(Hermite, LifeTableWithAHandleUsesTheResultsObject) {
    const KnownTable t = MakeKnownTable();
    Object durations;
    durations.m_Name = "HermiteDur";
    durations.m_Type = "RESULTS";
    durations.m_Subtables.At("LifeExpectancies").At("Age") = Numbers(t.age);
    durations.m_Subtables.At("LifeExpectancies").At("LifeExp") = Numbers(t.e);
    Store(durations);
    // The table's own duration columns are absent: only the handle gives one.
    Object obj = MortalityObject("HHandle", "HERMITE_FORCE:\"HermiteDur\"", "LifeTable", {{"Age", t.age}, {"DeathRate", t.m}});
    LifeTableMortality curve;
    std::string err;
    ASSERT_TRUE(curve.SetObj(obj, err)) << err;
    double sf, e0;
    // The constant tail adds S / m, which is the open years again, so the life expectancy comes
    // back to within rounding.
    ASSERT_TRUE(curve.GetSF(kInf, sf, e0, err)) << err;
    EXPECT_NEAR(e0, t.e[0], 1e-9);
    ObjectPool::Instance().Delete("HermiteDur", "RESULTS");
}

TEST(ESolver, ZeroDeathIntervalGivesZeroForce) {
    // l flat at 0.9 over [5, 10): 4.5 years is the constant force 0.
    HermiteInterval in;
    std::string err;
    // e = 4.5 / 5 = 0.9 equals S0, the value ESolver takes for c when L = 0, so it returns before
    // the series.
    ASSERT_TRUE(ESolver(5, 10, 0.9, 0.9, 2, 6.5, in, err)) << err;
    EXPECT_EQ(in.L, 0.0);
    EXPECT_EQ(in.s, 0);
    EXPECT_EQ(in.b, 0.0);
}

TEST(Hermite, ZeroDeathsAndADeceleratingClosedTailStayFinite) {
    // Nodes from a "YearsLivedTable": no deaths in [5, 10), and survival that
    // falls ever more slowly at the end (a Gompertz fit with c < 0, capped).
    Object durations;
    durations.m_Name = "HermiteFlat";
    durations.m_Type = "RESULTS";
    durations.m_Subtables.At("YearsLivedTable").At("Age") = Numbers({0, 1, 5, 10, 20, 30});
    durations.m_Subtables.At("YearsLivedTable").At("YearsLived") = Numbers({0.99, 3.92, 4.9, 9.0, 7.5, 6});
    Store(durations);
    // From 5 to 10 the years are 5 * 0.98 = 4.9, in keeping with a flat l. The mean force then
    // drops from ln(0.98 / 0.8) / 10 = 0.0203 to ln(0.8 / 0.7) / 10 = 0.0134.
    const std::vector<double> xend = {1, 5, 10, 20, 30}, sf = {0.985, 0.98, 0.98, 0.8, 0.7};
    for (const char* name : {"HERMITE_FORCE", "HERMITE_SF"}) {
        SCOPED_TRACE(name);
        auto m = CreateMortBuildMethod(name, {PropertyValue(std::string("HermiteFlat"))});
        std::string err;
        ASSERT_TRUE(m->BuildFromSF(xend, sf, 0, err)) << err;
        // Ages 6 and 8 lie in the flat interval, 25 in the last finite one, 40 and 200 in the
        // tail.
        for (double x : {6.0, 8.0, 25.0, 40.0, 200.0}) {
            const Point p = At(*m, x);
            EXPECT_TRUE(std::isfinite(p.sf) && std::isfinite(p.years)) << x;
        }
        // Rounding in the summed years can leave ESolver a tiny b instead of 0; it moves l by at
        // most about b^2 / 4, which the tolerance allows.
        EXPECT_NEAR(At(*m, 8).sf, 0.98, 1e-12);
        const Point inf = At(*m, kInf);
        EXPECT_TRUE(std::isfinite(inf.years));
        EXPECT_GT(inf.years, At(*m, 30).years);
    }
    ObjectPool::Instance().Delete("HermiteFlat", "RESULTS");
}

}  // namespace
