#include "mortality/hybrid_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mortality/constant_force.h"
#include "mortality/measures.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::kInf;

MortData Rows(const std::vector<double>& x, const std::vector<double>& xend, const std::vector<double>& value) {
    MortData d;
    d.n = static_cast<std::uint32_t>(x.size());
    d.x = x;
    d.xend = xend;
    d.use.assign(x.size(), 1.0);
    d.value = value;
    return d;
}

// Rows that follow one another from age 0, the last open.
MortData OpenRows(const std::vector<double>& ages, const std::vector<double>& rates) {
    std::vector<double> ends(ages.begin() + 1, ages.end());
    ends.push_back(kInf);
    return Rows(ages, ends, rates);
}

struct Value { double sf; double years; };

Value At(const MortBuildMethod& method, double x) {
    Value v{-1, -1};
    std::string err;
    EXPECT_TRUE(method.SF(x, v.sf, v.years, err)) << "x = " << x << ": " << err;
    return v;
}

// The two curves answer alike, to the last digit, at each age.
void ExpectSameCurve(const MortBuildMethod& a, const MortBuildMethod& b, const std::vector<double>& ages) {
    for (const double x : ages) {
        SCOPED_TRACE(x);
        EXPECT_EQ(At(a, x).sf, At(b, x).sf);
        EXPECT_EQ(At(a, x).years, At(b, x).years);
    }
}

std::vector<double> SingleYears(int first, int last) {
    std::vector<double> ages;
    for (int a = first; a <= last; ++a) ages.push_back(a);
    return ages;
}

// Makeham-like rates 0.0005 + 0.00003 e^(0.095 x) at the start of each row
// (0.4 at age 100).
std::vector<double> Makeham(const std::vector<double>& ages) {
    std::vector<double> rates;
    for (const double x : ages) rates.push_back(0.0005 + 0.00003 * std::exp(0.095 * x));
    return rates;
}

const std::vector<double> kAbridged = {0, 1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85};
const std::vector<double> kAbridgedRates = {0.0062, 0.00028, 0.00012, 0.00013, 0.00045, 0.0008, 0.0009,
                                            0.0011,  0.0014,  0.0021,  0.0032,  0.0049,  0.0078, 0.012,
                                            0.019,   0.031,   0.052,   0.088,   0.17};

struct Schedule { const char* name; MortData data; };

const std::vector<Schedule>& Schedules() {
    static const std::vector<Schedule> schedules = {
        {"single years 0-100, open at 100", OpenRows(SingleYears(0, 100), Makeham(SingleYears(0, 100)))},
        {"abridged, open at 85", OpenRows(kAbridged, kAbridgedRates)},
        {"gaps at 5-10 and 20-25, open at 30",
         Rows({0, 1, 10, 15, 25, 30}, {1, 5, 15, 20, 30, kInf}, {0.006, 0.0003, 0.00013, 0.0005, 0.0009, 0.02})},
        {"closed single years 0-6", Rows(SingleYears(0, 5), SingleYears(1, 6), Makeham(SingleYears(0, 5)))},
        {"closed with a gap", Rows({0, 1, 10}, {1, 5, 20}, {0.006, 0.0003, 0.0004})},
        {"one interval, then open", OpenRows({0, 1}, {0.01, 0.05})},
        {"one closed interval", Rows({0}, {1}, {0.02})},
    };
    return schedules;
}

// Every finite row's rate (S(x) - S(xend)) / (Y(xend) - Y(x)) is the data's,
// and the open row lives S(x) / m person-years.
TEST(HybridForceMethod, ReproducesEveryIntervalRate) {
    for (const Schedule& s : Schedules()) {
        SCOPED_TRACE(s.name);
        HybridForceMortBuildMethod method;
        std::string err;
        ASSERT_TRUE(method.BuildFromDR(s.data, err)) << err;
        for (std::uint32_t i = 0; i < s.data.n; ++i) {
            SCOPED_TRACE(s.data.x[i]);
            const double m = s.data.value[i];
            const Value start = At(method, s.data.x[i]);
            if (std::isinf(s.data.xend[i])) {
                const Value end = At(method, kInf);
                EXPECT_NEAR((end.years - start.years) * m / start.sf, 1.0, 1e-6);
            } else {
                const Value end = At(method, s.data.xend[i]);
                EXPECT_NEAR((start.sf - end.sf) / (end.years - start.years), m, 1e-6 * m);
            }
        }
    }
}

TEST(HybridForceMethod, BuildDoesNotDependOnTheBuildBefore) {
    const MortData one = Rows({0}, {1}, {0.02});
    HybridForceMortBuildMethod fresh, reused;
    std::string err;
    ASSERT_TRUE(reused.BuildFromDR(Schedules()[1].data, err)) << err;
    ASSERT_TRUE(reused.BuildFromDR(one, err)) << err;
    ASSERT_TRUE(fresh.BuildFromDR(one, err)) << err;
    ExpectSameCurve(reused, fresh, {0.3, 1.0, 4.0});
}

TEST(HybridForceMethod, ClosedCurveWithoutTailForceRefusesOnlyTheInfiniteQuery) {
    // One closed row: the force falls linearly to 0 at age 1 and stays there.
    HybridForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(Rows({0}, {1}, {0.02}), err)) << err;
    const Value one = At(method, 1.0), three = At(method, 3.0);
    EXPECT_NEAR(three.sf, one.sf, 1e-12);
    EXPECT_NEAR(three.years - one.years, 2.0 * one.sf, 1e-9);
    double sf = 0, years = 0;
    EXPECT_FALSE(method.SF(kInf, sf, years, err));
    EXPECT_NE(err.find("gives no finite person-years lived"), std::string::npos) << err;
}

TEST(HybridForceMethod, RateRefusals) {
    struct Failure { MortData data; const char* message; };
    const Failure failures[] = {
        {Rows({}, {}, {}), "BuildFromDR: drates has zero size."},
        {OpenRows({0}, {0.1}), "HybridForce::BuildFromDR: Need at least two nodes"},
        {Rows({0, 0.5}, {1, 2}, {0.01, 0.02}), "Overlapping intervals not allowed"},
        {Rows({-1, 1}, {1, 2}, {0.01, 0.02}), "Overlapping intervals not allowed"},
        // The constant-tail fallback would install these rates as the tail force.
        {OpenRows({0, 1}, {0.01, 0.0}),
         "Err: Death rate 0 in the open age interval from age 1 must be positive: the person years lived there "
         "would be infinite."},
        {OpenRows({0, 1}, {0.01, -0.05}),
         "Err: Death rate -0.05 in the open age interval from age 1 must be positive: the person years lived "
         "there would be infinite."},
        {Rows({0, 1}, {1, 1}, {0.01, 0.02}),
         "Err: Age interval from 1 to 1 in HybridForceMortBuildMethod::BuildFromDR must be a non-empty interval "
         "of finite ages."},
        {Rows({0, 1}, {1, 2}, {0.01, std::nan("")}),
         "Err: Death rate nan from age 1 in HybridForceMortBuildMethod::BuildFromDR is not a finite number."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        HybridForceMortBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromDR(f.data, err));
        EXPECT_EQ(err, f.message);
    }
}

TEST(HybridForceMethod, SurvivalFractionsGiveANodeAtZeroAndOneAtEachAge) {
    const std::vector<double> ages = {1, 5, 10, 20};
    const std::vector<double> sf = {0.99, 0.985, 0.982, 0.975};
    HybridForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF(ages, sf, 0.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(table.At("X").size(), ages.size() + 1);
    for (std::size_t i = 0; i < ages.size(); ++i) {
        SCOPED_TRACE(ages[i]);
        EXPECT_NEAR(At(method, ages[i]).sf, sf[i], 1e-15);
    }
    // The tail carries on beyond the last age without a jump.
    EXPECT_LT(At(method, 30).sf, sf.back());
    EXPECT_GT(At(method, 20.001).sf, sf.back() - 1e-5);
}

TEST(HybridForceMethod, QueriesAtTheEdges) {
    HybridForceMortBuildMethod method;
    double sf = -1, years = -1;
    std::string err;
    EXPECT_FALSE(method.SF(1.0, sf, years, err));
    EXPECT_EQ(err, "HybridForceMortBuildMethod:: m_X has zero size.");
    ASSERT_TRUE(method.SF(-2.0, sf, years, err));
    EXPECT_EQ(sf, 0.0);
    EXPECT_EQ(years, 0.0);
    ASSERT_TRUE(method.SF(0.0, sf, years, err));
    EXPECT_EQ(sf, 1.0);
    EXPECT_EQ(years, 0.0);
    std::vector<double> none;
    EXPECT_FALSE(method.BuildFromSF({1, 2}, {0.9}, 0.0, err));
    EXPECT_EQ(err, "Err: xend and sf must be same size in HybridForceMortBuildMethod::BuildFromSF.");
    EXPECT_FALSE(method.BuildFromSF(none, none, 0.0, err));
    EXPECT_EQ(err, "BuildFromSF: xend has zero size.");
    EXPECT_FALSE(method.BuildFromSF({kInf}, {0.0}, 5.0, err));
    EXPECT_EQ(err, "HybridForce::BuildFromSF: Need at least two nodes");
    EXPECT_FALSE(method.BuildFromSF({1, kInf}, {0.9, 0.0}, -1.0, err));
    EXPECT_EQ(err, "Err: Person-years lived in open interval must be a positive number, not -1.");
}

TEST(HybridForceMethod, ParameterTableRoundTripKeepsTheOpenTail) {
    HybridForceMortBuildMethod built;
    std::string err;
    ASSERT_TRUE(built.BuildFromDR(OpenRows(kAbridged, kAbridgedRates), err)) << err;
    PropertyTable table;
    ASSERT_TRUE(built.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(),
              (std::vector<std::string>{"X", "SF", "Force", "Curvature", "SSF", "Open", "OpenRate", "TailSlope"}));
    EXPECT_EQ(table.At("Open")[0].GetInt(), 1);
    EXPECT_EQ(table.At("OpenRate")[0].GetDouble(), 0.17);
    HybridForceMortBuildMethod restored;
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    ExpectSameCurve(restored, built, {0.0, 0.5, 3.0, 42.0, 85.0, 97.0, kInf});
    // A table of the five node rows alone restores a closed curve: the same
    // up to the last node, with a tail of its own beyond.
    for (const char* key : {"Open", "OpenRate", "TailSlope"}) table.Erase(key);
    HybridForceMortBuildMethod closed;
    ASSERT_TRUE(closed.SetParametersTable(table, err)) << err;
    for (const double x : {0.5, 42.0, 85.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(At(closed, x).sf, At(built, x).sf);
    }
}

TEST(HybridForceMethod, SetParametersTableRefusals) {
    const char* keys[] = {"X", "SF", "Force", "Curvature", "SSF"};
    const auto complete = [&] {
        PropertyTable t;
        t.At("X") = mortality_testing::Numbers({0, 1, 5});
        for (int k = 1; k < 5; ++k) t.At(keys[k]) = mortality_testing::Numbers({1, 0.9, 0.8});
        return t;
    };
    for (int missing = 0; missing < 5; ++missing) {
        SCOPED_TRACE(keys[missing]);
        PropertyTable t = complete();
        t.Erase(keys[missing]);
        HybridForceMortBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.SetParametersTable(t, err));
        EXPECT_EQ(err, std::string("No ") + keys[missing] + " property in parameter table");
    }
    struct Bad { const char* key; std::vector<double> values; const char* message; };
    const Bad bad[] = {
        {"SSF", {0, 1}, "X, SF, Force, Curvature, and SSF must have same size"},
        {nullptr, {}, nullptr},  // placeholder for the one-node table below
        {"X", {0, 5, 1}, "Err: X in the parameter table of HYBRID_FORCE must start at 0 and ascend; it holds 1 at "
                         "position 3."},
        {"X", {1, 2, 5}, "Err: X in the parameter table of HYBRID_FORCE must start at 0 and ascend; it holds 1 at "
                         "position 1."},
    };
    for (const Bad& b : bad) {
        if (b.key == nullptr) continue;
        SCOPED_TRACE(b.message);
        PropertyTable t = complete();
        t.At(b.key) = mortality_testing::Numbers(b.values);
        HybridForceMortBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.SetParametersTable(t, err));
        EXPECT_EQ(err, b.message);
    }
    PropertyTable one;
    for (const char* key : keys) one.At(key) = mortality_testing::Numbers({0});
    HybridForceMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.SetParametersTable(one, err));
    EXPECT_EQ(err, "Err: The parameter table of HYBRID_FORCE needs at least two nodes in X, SF, Force, Curvature, "
                   "and SSF, not 1.");
}

TEST(HybridForceMethod, InitialNodesComeFromTheConstantForceCurve) {
    const MortData data = OpenRows({0, 1, 5}, {0.02, 0.001, 0.05});
    HybridForceMortBuildMethod method;
    std::vector<double> xend, sf;
    double openYears = 0.0;
    std::string err;
    ASSERT_TRUE(method.InitSFFromDR(data, xend, sf, openYears, err)) << err;
    // l(1) = e^-0.02, l(5) = l(1) e^-0.004, open years l(5) / 0.05.
    ASSERT_EQ(sf.size(), 3u);
    EXPECT_NEAR(sf[0], std::exp(-0.02), 1e-15);
    EXPECT_NEAR(sf[1], std::exp(-0.024), 1e-15);
    EXPECT_EQ(sf[2], 0.0);
    EXPECT_NEAR(openYears, std::exp(-0.024) / 0.05, 1e-12);
    EXPECT_FALSE(method.InitSFFromDR(OpenRows({0, 1}, {0.02, 0.0}), xend, sf, openYears, err));
    EXPECT_EQ(err.rfind("HybridForce: Preprocessing failed at step 1. Err: Death rate 0", 0), 0u) << err;
}

TEST(HybridForceMethod, ProbabilityBootstrapReproducesGappedProbabilities) {
    // q on [0, 1), [1, 5) and, after a gap, [10, 20), then the open interval
    // with e(20) = 50.
    const MortData data = Rows({0, 1, 10, 20}, {1, 5, 20, kInf}, {0.006, 0.0012, 0.004, 1.0});
    HybridForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDP(data, 50.0, err)) << err;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(data.x[i]);
        const double q = 1.0 - At(method, data.xend[i]).sf / At(method, data.x[i]).sf;
        EXPECT_NEAR(q, data.value[i], 1e-6 * data.value[i]);
    }
    const Value twenty = At(method, 20), end = At(method, kInf);
    EXPECT_NEAR((end.years - twenty.years) / twenty.sf, 50.0, 1e-5);
}

TEST(HybridForceMethod, RegisteredForDeathRateTables) {
    using namespace mortality_testing;
    std::vector<double> rates = kAbridgedRates;
    Store(DeathRatesObject("HybridAbridged", kAbridged, rates, "HYBRID_FORCE"));
    for (std::size_t i = 0; i + 1 < kAbridged.size(); ++i) {
        SCOPED_TRACE(kAbridged[i]);
        double rate = 0.0;
        std::string err;
        ASSERT_TRUE(DeathRate("HybridAbridged", kAbridged[i], kAbridged[i + 1] - kAbridged[i], rate, err)) << err;
        EXPECT_NEAR(rate, rates[i], 1e-6 * rates[i]);
    }
    double e85 = 0.0;
    std::string err;
    ASSERT_TRUE(LifeExp("HybridAbridged", 85.0, e85, err)) << err;
    EXPECT_NEAR(e85, 1.0 / 0.17, 1e-5);
}

// A row without deaths leaves the node after it at the survival of the node
// before, whatever the open tail asks of the last interval's force (0.2 at
// the node, with a curvature that keeps the interval's mean force at 0), so
// that the curve's own parameter table reads back into the same curve.
TEST(HybridForceMethod, RowWithoutDeathsBeforeTheOpenTailKeepsItsSurvival) {
    struct Case { const char* what; MortData data; double last; };
    const Case cases[] = {
        {"no deaths from 0 to 15", OpenRows({0, 15}, {0.0, 0.2}), 15},
        {"no deaths from 15 to 5210, no data before", OpenRows({15, 5210}, {0.0, 0.2}), 5210},
        {"no deaths from 15 to 5210 after a rate of 0.01", OpenRows({0, 15, 5210}, {0.01, 0.0, 0.2}), 5210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HybridForceMortBuildMethod built;
        std::string err;
        ASSERT_TRUE(built.BuildFromDR(c.data, err)) << err;
        PropertyTable table;
        ASSERT_TRUE(built.GetParametersTable(table, err));
        const PropertyVector& sf = table.At("SF");
        ASSERT_GE(sf.size(), 2u);
        EXPECT_EQ(sf[sf.size() - 1].GetDouble(), sf[sf.size() - 2].GetDouble());
        HybridForceMortBuildMethod restored;
        ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
        ExpectSameCurve(restored, built, {0.5, 10.0, 15.0, 60.0, c.last, c.last + 1, kInf});
    }
    // l(15) = 1 and the open tail lives 1 / 0.2 = 5 years per survivor.
    HybridForceMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(cases[0].data, err)) << err;
    EXPECT_NEAR(At(method, kInf).years - At(method, 15).years, 5.0, 1e-5);
}

// A closed last row held at twice its rate at its start (the bound on the
// node force after a much higher rate) whose survival falls far over the row:
// its rate weights the early, higher forces, so a straight line through the
// row would end below 0. The node force is 0 instead and the row's curvature
// carries its rate; the parameter table, whose forces are 0 or more, reads
// back into the same curve.
TEST(HybridForceMethod, ClosedLastRowEndsInAForceOfZeroOrMore) {
    struct Case { const char* what; MortData data; bool ratesShown; };
    const Case cases[] = {
        {"0-10 at 1, 10-110 at 0.05", Rows({0, 10}, {10, 110}, {1.0, 0.05}), true},
        // l(40) = 1e-63: the person-years from 40 on are below the rounding
        // of those before, so the rates are not shown by them.
        {"1-40 at 7.015, 40-450 at 0.012", Rows({1, 40}, {40, 450}, {7.015, 0.012}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HybridForceMortBuildMethod built;
        std::string err;
        ASSERT_TRUE(built.BuildFromDR(c.data, err)) << err;
        PropertyTable table;
        ASSERT_TRUE(built.GetParametersTable(table, err));
        const PropertyVector& force = table.At("Force");
        EXPECT_EQ(force.back().GetDouble(), 0.0);
        EXPECT_EQ(force[1].GetDouble(), 2.0 * c.data.value[1]);
        for (std::uint32_t i = 0; c.ratesShown && i < c.data.n; ++i) {
            const Value start = At(built, c.data.x[i]), end = At(built, c.data.xend[i]);
            EXPECT_NEAR((start.sf - end.sf) / (end.years - start.years), c.data.value[i], 1e-6 * c.data.value[i]);
        }
        HybridForceMortBuildMethod restored;
        ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
        ExpectSameCurve(restored, built, {0.5, 10.0, 40.0, 60.0, 110.0, 300.0, 450.0, 500.0});
    }
}

// No data before 39, a rate of 0.012 over 39-45, then an open rate of 15.03:
// the open build's pass on l(45) also stands still at l(45) = l(0), where the
// row does not have its rate (the force then dips so far below 0 inside the
// interval that l reaches 1e36). The build says it found no curve rather
// than keep that one, with l above 1 at 45.
TEST(HybridForceMethod, OpenBuildThatCannotGiveTheLastRowItsRateFails) {
    HybridForceMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(Rows({39, 45}, {45, kInf}, {0.012, 15.03}), err));
    EXPECT_EQ(err.rfind("Err: HybridForceMortBuildMethod::BuildFromDR finds no force curve with the death rate 0.012 "
                        "from age 39 to 45 before the open rate 15.03: it ends with l = ",
                        0),
              0u)
        << err;
}

}  // namespace
