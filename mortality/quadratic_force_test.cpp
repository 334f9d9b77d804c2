#include "mortality/quadratic_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mortality/constant_force.h"
#include "mortality/sf_testing.h"
#include "mortality/testing.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using mortality_testing::AbridgedAges;
using mortality_testing::MakehamRate;
using mortality_testing::RateRows;
using mortality_testing::SingleAges;
using sf_testing::At;
using sf_testing::Point;

TEST(QuadraticForce, ConstantForceDataStayAConstantForce) {
    // l = e^(-0.02 x): H linear, H'' = 0, the tail continues the force 0.02.
    const std::vector<double> ages = {1, 5, 10, 20};
    std::vector<double> sf;
    for (double a : ages) sf.push_back(std::exp(-0.02 * a));
    QuadraticForceMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF(ages, sf, 0, err)) << err;
    for (double x : {0.5, 3.0, 10.0, 15.0, 30.0}) {
        SCOPED_TRACE(x);
        const Point p = At(m, x);
        EXPECT_NEAR(p.sf, std::exp(-0.02 * x), 1e-12);
        EXPECT_NEAR(p.years, -std::expm1(-0.02 * x) / 0.02, 1e-9);
    }
    EXPECT_NEAR(At(m, kInf).years, 50, 1e-9);
    PropertyTable table;
    ASSERT_TRUE(m.GetParametersTable(table, err));
    for (double d2 : ToDoubleVector(*table.Find("dForce"))) EXPECT_NEAR(d2, 0, 1e-12);
}

// Gompertz-Makeham survival at abridged ages, with the open years of the law.
struct Schedule { std::vector<double> xend, sf; double openYears; };
Schedule Abridged() {
    const auto H = [](double x) { return 0.002 * x + 5e-5 / 0.1 * std::expm1(0.1 * x); };
    Schedule s;
    for (double a : {1.0, 5.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0}) {
        s.xend.push_back(a);
        s.sf.push_back(std::exp(-H(a)));
    }
    s.openYears = s.sf.back() / 0.2;
    s.xend.push_back(kInf);
    s.sf.push_back(0);
    return s;
}

TEST(QuadraticForce, OpenDataReproduceNodesAndOpenYears) {
    const Schedule s = Abridged();
    for (const char* name : {"QUADRATIC_FORCE", "MOD_QUADRATIC_FORCE"}) {
        SCOPED_TRACE(name);
        auto m = CreateMortBuildMethod(name, {});
        std::string err;
        ASSERT_TRUE(m->BuildFromSF(s.xend, s.sf, s.openYears, err)) << err;
        for (std::size_t i = 0; i + 1 < s.xend.size(); ++i) EXPECT_NEAR(At(*m, s.xend[i]).sf, s.sf[i], 1e-12);
        const Point last = At(*m, 80), inf = At(*m, kInf);
        EXPECT_NEAR(inf.years - last.years, s.openYears, 1e-6 * s.openYears);
        EXPECT_EQ(inf.sf, 0.0);
    }
}

TEST(QuadraticForce, ClosedFallingCurvatureGivesAConstantTail) {
    // The force rises then levels off: H concave at the end.
    const std::vector<double> ages = {10, 20, 30, 40};
    const std::vector<double> sf = {std::exp(-0.1), std::exp(-0.3), std::exp(-0.6), std::exp(-0.9)};
    QuadraticForceMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF(ages, sf, 0, err)) << err;
    const double r1 = At(m, 45).sf / At(m, 44).sf, r2 = At(m, 60).sf / At(m, 59).sf;
    EXPECT_NEAR(r1, r2, 1e-12);
    EXPECT_TRUE(std::isfinite(At(m, kInf).years));
    // Its parameter table restores the same constant tail: the falling last
    // second derivative it holds is what the closed fit continued from.
    PropertyTable table;
    QuadraticForceMortBuildMethod restored;
    ASSERT_TRUE(m.GetParametersTable(table, err) && restored.SetParametersTable(table, err)) << err;
    for (const double x : {20.0, 45.0, 60.0, kInf}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(At(restored, x).sf, At(m, x).sf, 1e-12);
        EXPECT_NEAR(At(restored, x).years, At(m, x).years, 1e-12 * At(m, x).years);
    }
}

// Nobody dies over the last closed interval after a steep fall: the force at
// its end, which a constant tail would keep, is below 0, and l would grow
// without bound beyond it (life expectancy 4.4 with 5.4 years lived by 100).
TEST(QuadraticForce, ClosedFitWithANegativeLastForceFails) {
    const std::vector<double> ages = {25, 40, 45};
    const double s25 = std::exp(-0.062 * 25), s40 = s25 * std::exp(-0.062 * 15);
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        QuadraticForceMortBuildMethod plain;
        ModQuadraticForceMortBuildMethod mod;
        MortBuildMethod& m = modified ? static_cast<MortBuildMethod&>(mod) : plain;
        std::string err;
        EXPECT_FALSE(m.BuildFromSF(ages, {s25, s40, s40}, 0, err));
        EXPECT_EQ(err, modified ? "ModQuadraticForceMBM: Force is negative in the tail"
                                : "QuadraticForceMBM: Force is negative in the tail");
    }
}

// A closed curve goes on beyond its last node at the force there: where
// that force is 0 the years to +infinity would be infinite. A death
// probability of 5e-52 leaves l at 1 in double precision (1 - 5e-52 == 1),
// so its force of about 5e-52 is lost before the curve is built; a fall of
// one unit in the last place, l(1) = 1 - 2^-53, is kept: H = 2^-53 is linear,
// the force constant, and the life expectancy 1 / H = 2^53 years.
TEST(QuadraticForce, AClosedTailAtForceZeroIsRefused) {
    const MortData tiny{1, {0}, {1}, {1}, {5.01012e-52}};
    for (const char* name : {"QUADRATIC_FORCE", "MOD_QUADRATIC_FORCE"}) {
        SCOPED_TRACE(name);
        const std::string who = std::string(name) == "QUADRATIC_FORCE" ? "QuadraticForceMBM" : "ModQuadraticForceMBM";
        const std::string message = "Err: " + who +
                                    ": the survival fraction does not fall beyond the last node, at age 1: the "
                                    "person years lived beyond it would be infinite.";
        auto m = CreateMortBuildMethod(name, {});
        std::string err;
        EXPECT_FALSE(m->BuildFromDP(tiny, -1, err));
        EXPECT_EQ(err, message);
        EXPECT_FALSE(m->BuildFromSF({1}, {1.0}, 0, err));
        EXPECT_EQ(err, message);
        ASSERT_TRUE(m->BuildFromSF({1}, {std::nextafter(1.0, 0.0)}, 0, err)) << err;
        EXPECT_NEAR(At(*m, kInf).years, 0x1p53, 1e-9 * 0x1p53);
    }
    // A restored table with a flat tail refuses the same way when asked for
    // the years to +infinity, and answers finite ages.
    QuadraticForceMortBuildMethod built, restored;
    std::string err;
    ASSERT_TRUE(built.BuildFromSF({1}, {0.9}, 0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(built.GetParametersTable(table, err));
    const auto put = [&](const char* key, const std::vector<double>& values) {
        PropertyVector v;
        FromDoubleVector(v, values);
        table.At(key) = v;
    };
    put("IntForce", {0, 0});
    put("SF", {1, 1});
    put("SSF", {0, 1});
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    EXPECT_EQ(At(restored, 30).years, 30.0);
    double sf = 0, years = 0;
    EXPECT_FALSE(restored.SF(kInf, sf, years, err));
    EXPECT_EQ(err,
              "Err: QuadraticForceMBM: the survival fraction does not fall beyond the last node, at age 1: the "
              "person years lived beyond it would be infinite.");
}

TEST(QuadraticForce, UnmatchableOpenRateFailsPlainAndFallsBackModified) {
    // An open rate far below the force at the last node: no slope in [0, 1] matches.
    const std::vector<double> xend = {10, 20, 30, kInf};
    const std::vector<double> sf = {0.9, 0.7, 0.4, 0};
    QuadraticForceMortBuildMethod plain;
    std::string err;
    EXPECT_FALSE(plain.BuildFromSF(xend, sf, 1000, err));
    EXPECT_FALSE(err.empty());
    ModQuadraticForceMortBuildMethod mod;
    ASSERT_TRUE(mod.BuildFromSF(xend, sf, 1000, err)) << err;
    const Point p30 = At(mod, 30), p40 = At(mod, 40);
    EXPECT_NEAR(p40.sf, p30.sf * std::exp(-10 * 0.4 / 1000), 1e-12);
    EXPECT_NEAR(At(mod, kInf).years - p30.years, 1000, 1e-9);
}

TEST(ModQuadraticForce, ChildhoodBelowTheSecondAge) {
    const Schedule s = [] {
        Schedule k;
        const auto law = [](double x) { return std::pow(0.1 / (0.1 + x), 0.05); };
        k.xend = {1, 5, 10, 20, 40, 60, 80};
        for (double a : k.xend) k.sf.push_back(law(a) * std::exp(-1e-4 * std::expm1(0.09 * a) / 0.09));
        return k;
    }();
    ModQuadraticForceMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF(s.xend, s.sf, 0, err)) << err;
    NidiChildhood child;
    ASSERT_TRUE(child.Fit(s.xend, s.sf, err)) << err;
    for (double x : {0.25, 1.0, 3.0}) {
        SCOPED_TRACE(x);
        double sf = 0, years = 0;
        child.SurvFrac(x, sf, err);
        child.IntSurvFrac(0, x, years, err);
        const Point p = At(m, x);
        EXPECT_EQ(p.sf, sf);
        EXPECT_EQ(p.years, years);
    }
    EXPECT_NEAR(At(m, 5).sf, s.sf[1], 1e-15);
    // Years continuous at the join.
    EXPECT_NEAR(At(m, 5 - 1e-9).years, At(m, 5).years, 1e-8);
}

TEST(ModQuadraticForce, FailedChildhoodCheckStaysOff) {
    ModQuadraticForceMortBuildMethod m;
    std::string err;
    // A constant force over [0, 5): no falling childhood force.
    const std::vector<double> flat = {1, 5, 10, 20};
    std::vector<double> sf;
    for (double a : flat) sf.push_back(std::exp(-0.01 * a));
    ASSERT_TRUE(m.BuildFromSF(flat, sf, 0, err)) << err;
    EXPECT_NEAR(At(m, 0.5).sf, std::exp(-0.005), 1e-12);  // the spline from age 0
    // Later data that would pass the check still go without the childhood part.
    const std::vector<double> child = {std::pow(0.1 / 1.1, 0.05), std::pow(0.1 / 5.1, 0.05), 0.8, 0.7};
    ASSERT_TRUE(m.BuildFromSF(flat, child, 0, err)) << err;
    NidiChildhood law;
    ASSERT_TRUE(law.Fit(flat, child, err));
    double lawSF = 0;
    law.SurvFrac(0.5, lawSF, err);
    EXPECT_NE(At(m, 0.5).sf, lawSF);
}

TEST(ModQuadraticForce, TooFewNodesForTheSplineGoWithoutChildhood) {
    ModQuadraticForceMortBuildMethod m;
    std::string err;
    // A rising force, so that the constant tail beyond 5 keeps a positive
    // force (a falling one fails the closed fit: see above).
    ASSERT_TRUE(m.BuildFromSF({1, 5}, {std::exp(-0.01), std::exp(-0.2)}, 0, err)) << err;
    EXPECT_NEAR(At(m, 5).sf, std::exp(-0.2), 1e-14);
    // The childhood law's falling force over two nodes fails for its tail.
    EXPECT_FALSE(m.BuildFromSF({1, 5}, {std::pow(0.1 / 1.1, 0.05), std::pow(0.1 / 5.1, 0.05)}, 0, err));
    EXPECT_EQ(err, "ModQuadraticForceMBM: Force is negative in the tail");
    ASSERT_TRUE(m.BuildFromSF({1, kInf}, {0.99, 0}, 50, err)) << err;
    EXPECT_NEAR(At(m, kInf).years - At(m, 1).years, 50, 1e-6 * 50);  // erfc to about 1e-7
}

TEST(QuadraticForce, ParameterTableRoundTripAndRefusals) {
    const Schedule s = Abridged();
    std::vector<double> xend(s.xend.begin(), s.xend.end() - 1), sf(s.sf.begin(), s.sf.end() - 1);
    xend.resize(6);
    sf.resize(6);  // closed to age 40, rising curvature at the end
    QuadraticForceMortBuildMethod m, restored;
    std::string err;
    ASSERT_TRUE(m.BuildFromSF(xend, sf, 0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(m.GetParametersTable(table, err));
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    for (double x : {0.5, 7.0, 33.0, 40.0}) EXPECT_NEAR(At(restored, x).years, At(m, x).years, 1e-12);
    table.Erase("SF");
    EXPECT_FALSE(restored.SetParametersTable(table, err));
    EXPECT_EQ(err, "No SF property in parameter table.");
    QuadraticForceMortBuildMethod empty;
    double a, b;
    EXPECT_FALSE(empty.SF(1, a, b, err));
    EXPECT_EQ(err, "QuadraticForceMortBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(empty.BuildFromSF({1, 2}, {0.9}, 0, err));
    EXPECT_EQ(err, "Err: xend and sf must be same size in QuadraticForceMortBuildMethod::BuildFromSF.");
    EXPECT_FALSE(empty.BuildFromSF({}, {}, 0, err));
    EXPECT_EQ(err, "QuadraticForceMortBuildMethod::BuildFromSF: xend has zero size.");
    EXPECT_FALSE(empty.BuildFromSF({1, kInf}, {0.9, 0}, 0, err));
    EXPECT_EQ(err, "Zero person years lived in open interval");
}

// The rates of the mortality example book: 0.0045 at age 0, then
// 2e-4 + 2e-5 e^(0.105 a) at each age a = 1 .. 101 (the last row open),
// written to six significant digits.
MortData ExampleBookRates() {
    MortData d;
    for (int a = 0; a <= 101; ++a) {
        const double v = a == 0 ? 0.0045 : 2e-4 + 2e-5 * std::exp(0.105 * a);
        const double unit = std::pow(10.0, std::floor(std::log10(v)) - 5);
        d.x.push_back(a);
        d.xend.push_back(a == 101 ? kInf : a + 1.0);
        d.use.push_back(1);
        d.value.push_back(std::round(v / unit) * unit);
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// After the fall of the force from the infant rate, the spline's force
// would dip below 0 (on the example book's rates the rate over
// [1.8, 1.9] was -3.3e-4): those intervals take a constant force, so that no
// 0.1-year interval to 110 has a negative rate or a probability outside
// [0, 1], and the bootstrap still gives back every row's rate.
TEST(QuadraticForce, NoNegativeRateOrProbabilityAfterASteepFall) {
    struct FixtureCase { const char* name; MortData data; };
    const FixtureCase fixtures[] = {{"single years", RateRows(SingleAges(100), 0.005, MakehamRate)},
                                    {"abridged", RateRows(AbridgedAges(), 0.005, MakehamRate)},
                                    {"example book", ExampleBookRates()}};
    for (const FixtureCase& f : fixtures) {
        for (const char* name : {"QUADRATIC_FORCE", "MOD_QUADRATIC_FORCE"}) {
            SCOPED_TRACE(std::string(name) + " on " + f.name);
            auto m = CreateMortBuildMethod(name, {});
            std::string err;
            ASSERT_TRUE(m->BuildFromDR(f.data, err)) << err;
            Point prev = At(*m, 0);
            for (int k = 1; k <= 1100; ++k) {
                const Point p = At(*m, k / 10.0);
                const double rate = (prev.sf - p.sf) / (p.years - prev.years);
                const double prob = 1 - p.sf / prev.sf;
                EXPECT_GE(rate, 0.0) << "from age " << (k - 1) / 10.0;
                EXPECT_GE(prob, 0.0) << "from age " << (k - 1) / 10.0;
                EXPECT_LE(prob, 1.0) << "from age " << (k - 1) / 10.0;
                prev = p;
            }
            for (std::uint32_t i = 0; i < f.data.n; ++i) {
                const Point a = At(*m, f.data.x[i]), b = At(*m, f.data.xend[i]);
                EXPECT_NEAR((a.sf - b.sf) / (b.years - a.years), f.data.value[i], 1e-5 * f.data.value[i])
                    << "row from " << f.data.x[i];
            }
        }
    }
}

// The nodes of such a curve are given back exactly (to the rounding of
// exp(-(-ln l))), its years are the integral of l, and its parameter table
// restores the same curve, constant-force intervals included.
TEST(QuadraticForce, ConstantForceIntervalsKeepTheNodesAndReadBack) {
    ConstantForceMortBuildMethod exact;
    std::string err;
    ASSERT_TRUE(exact.BuildFromDR(ExampleBookRates(), err)) << err;
    std::vector<double> xend, sf;
    ASSERT_TRUE(exact.GetSFNodes(xend, sf, err)) << err;
    double s = 0, openYears = 0, last = 0;
    ASSERT_TRUE(exact.SF(kInf, s, openYears, err) && exact.SF(101, s, last, err)) << err;
    openYears -= last;
    QuadraticForceMortBuildMethod m, restored;
    ASSERT_TRUE(m.BuildFromSF(xend, sf, openYears, err)) << err;
    for (std::size_t i = 0; i + 1 < xend.size(); ++i) {
        EXPECT_DOUBLE_EQ(At(m, xend[i]).sf, sf[i]) << "at node " << xend[i];
    }
    // Years over [1, 3], where the force is constant in part: Simpson's rule
    // on l, 2000 panels.
    double simpson = 0;
    for (int k = 0; k <= 2000; ++k) simpson += (k == 0 || k == 2000 ? 1 : (k % 2 ? 4 : 2)) * At(m, 1 + k / 1000.0).sf;
    EXPECT_NEAR(At(m, 3).years - At(m, 1).years, simpson / 3000.0, 1e-12);
    PropertyTable table;
    ASSERT_TRUE(m.GetParametersTable(table, err));
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    for (int k = 0; k <= 400; ++k) {
        const Point a = At(m, k / 10.0), b = At(restored, k / 10.0);
        EXPECT_EQ(b.sf, a.sf) << "at age " << k / 10.0;
        EXPECT_NEAR(b.years, a.years, 1e-12 * a.years) << "at age " << k / 10.0;
    }
}

}  // namespace
