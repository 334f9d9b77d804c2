#include "mortality/spread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mortality/abs_spread.h"
#include "mortality/adjusted_heligman_pollard8.h"
#include "mortality/measures.h"
#include "mortality/sf_testing.h"
#include "mortality/testing.h"
#include "mortality/topals_testing.h"

namespace {

using mortality_testing::DeathRatesObject;
using mortality_testing::kInf;
using sf_testing::At;
using sf_testing::Create;
using topals_testing::Stored;

// g(s) = s - target from s = 0: the right end grows by 2.6 a widening, to
// e_k after the k-th. A root between the ends after the 49th is seen before
// the 50th widening (at e_49 / 2 the first midpoint meets it exactly: 40
// halvings cannot narrow such a bracket to 1e-7); one beyond e_49 is
// reached only by the 50th, which is not used.
TEST(SolveForSpread, BracketsWithinFiftyWideningsAndReturnsTheLastMidpoint) {
    double e49 = 0.001;
    for (int k = 0; k < 49; ++k) e49 += 1.6 * e49;
    const struct {
        const char* name;
        double target;
        const char* message;
    } cases[] = {
        {"inside at once", 0.0003, ""},
        {"after 49 widenings", e49 / 2, ""},
        {"only after the 50th", 1.3 * e49, "SolveForSpread: Failed to bracket root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> tried;
        const spread::SpreadObjective line = [&](double s, double& value, std::string&) {
            tried.push_back(s);
            value = s;
            return true;
        };
        double s = 0;
        std::string err;
        const bool found = spread::SolveForSpread(line, c.target, s, err);
        EXPECT_EQ(found, *c.message == '\0');
        if (!found) {
            EXPECT_EQ(err, c.message);
            EXPECT_EQ(tried.size(), 52u);  // the two starts and 50 widenings
            continue;
        }
        EXPECT_EQ(s, tried.back());
        EXPECT_NEAR(s, c.target, 1e-7 * std::max(1.0, c.target));
    }
    // A failing evaluation ends the search with its message.
    double s = 0;
    std::string err;
    EXPECT_FALSE(spread::SolveForSpread(
        [](double x, double& value, std::string& e) {
            value = x;
            e = "Err: no value";
            return x < 0.002;
        },
        1.0, s, err));
    EXPECT_EQ(err, "Err: no value");
}

double LifeTableSF(int age) {
    double l = 1;
    for (int a = 0; a < age; ++a) l *= std::exp(-topals_testing::StandardRate(a));
    return l;
}

// A reference of survival fractions at the ages 1 .. 120, closed, held by
// a hybrid-force curve: the spread curve of its own nodes is the same
// curve, so that its years lived beyond the data are the reference's.
Object ReferenceObject(const std::string& name) {
    std::vector<double> ages, sf;
    for (int a = 1; a <= 120; ++a) {
        ages.push_back(a);
        sf.push_back(LifeTableSF(a));
    }
    return mortality_testing::MortalityObject(name, "HYBRID_FORCE", "SurvivalFractions",
                                              {{"Age", ages}, {"SurvivalFraction", sf}});
}

class SpreadTest : public ::testing::Test {
protected:
    const Stored m_Reference{ReferenceObject("SprRef")};
};

double RefSF(double x) {
    double l = 0;
    std::string err;
    EXPECT_TRUE(SurvFrac("SprRef", x, l, err)) << err;
    return l;
}

// The reference's own survival at ages 1, 5, 10, .., to last, and its
// years lived beyond last.
struct Nodes {
    std::vector<double> xend, sf;
    double openYears = 0;
};
Nodes ReferenceNodes(double last = 85) {
    Nodes n;
    for (double x = 1; x <= last; x = x < 5 ? 5 : x + 5) {
        n.xend.push_back(x);
        n.sf.push_back(RefSF(x));
    }
    std::string err;
    EXPECT_TRUE(YearsLivedAfter("SprRef", last, n.openYears, err)) << err;
    return n;
}

double OneYearQ(const MortBuildMethod& m, double x) { return 1 - At(m, x + 1).sf / At(m, x).sf; }

// Nodes of the reference itself: no spread in any interval, an open spread
// of 0 within the search's accuracy, and the reference's own one-year
// probabilities at every age of the data.
TEST_F(SpreadTest, AbsoluteSpreadOnItsOwnReference) {
    const Nodes n = ReferenceNodes();
    auto m = Create("ABS_SPREAD:\"SprRef\"");
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    const auto& spread = dynamic_cast<const AbsSpreadMortBuildMethod&>(*m);
    ASSERT_EQ(spread.Spreads().size(), n.xend.size());
    for (const double s : spread.Spreads()) EXPECT_NEAR(s, 0.0, 1e-12);
    EXPECT_NEAR(spread.OpenSpread(), 0.0, 1e-7);
    for (int a = 0; a < 85; ++a) {
        SCOPED_TRACE(a);
        double q = 0;
        ASSERT_TRUE(DeathProb("SprRef", a, 1, q, err)) << err;
        EXPECT_NEAR(OneYearQ(*m, a), q, 1e-9);
    }
}

// Nodes from the reference with survival held flat over [10, 20), where
// the reference's force is 0.001 for five years and 0.05 for five: the
// spread, minus the interval's average force, lies below minus the force of
// the quiet years, whose adjusted probabilities stay at 0.
TEST_F(SpreadTest, SurvivalFarAboveTheReferenceNeverRises) {
    std::vector<double> ages, rates;
    for (int a = 0; a <= 110; ++a) {
        ages.push_back(a);
        rates.push_back(a >= 10 && a < 15 ? 0.001 : a >= 15 && a < 20 ? 0.05 : topals_testing::StandardRate(a));
    }
    const Stored hump(DeathRatesObject("SprHump", ages, rates));
    const std::vector<double> xend = {1, 5, 10, 20, 40, 60, 80};
    const auto humpSF = [](double x) {
        double l = 0;
        std::string err;
        EXPECT_TRUE(SurvFrac("SprHump", x, l, err)) << err;
        return l;
    };
    std::vector<double> sf;
    for (const double x : xend) sf.push_back(x <= 10 ? humpSF(x) : humpSF(x) * humpSF(10) / humpSF(20));
    auto m = Create("ABS_SPREAD:\"SprHump\"");
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 10, err)) << err;
    double previous = 1;
    for (int k = 1; k <= 1000; ++k) {
        const double s = At(*m, k / 10.0).sf;
        EXPECT_LE(s, previous) << "at age " << k / 10.0;
        previous = s;
    }
    for (int a = 10; a < 15; ++a) EXPECT_EQ(OneYearQ(*m, a), 0.0) << a;
}

// Refusals and edge cases of both methods, each a build and what it gives.
TEST_F(SpreadTest, Cases) {
    const Nodes abridged = ReferenceNodes();
    const Nodes to120 = ReferenceNodes(120);
    Nodes seven = abridged;
    seven.xend.resize(7);
    seven.sf.resize(7);
    Nodes beyond = to120;
    beyond.xend.push_back(125);
    beyond.sf.push_back(RefSF(125));
    struct Case {
        const char* name;
        const char* method;
        Nodes nodes;
        const char* message;  // empty: the build succeeds and check runs
        std::function<void(const MortBuildMethod&)> check = nullptr;
    };
    const Case cases[] = {
        // The open part has no ages: the objective cannot change.
        {"no open ages", "ABS_SPREAD:\"SprRef\"", to120, "SolveForSpread: Failed to bracket root"},
        {"seven intervals, absolute", "ABS_SPREAD:\"SprRef\"", seven, ""},
        {"seven intervals, adjusted", "ADJUSTED_HELIGMAN_POLLARD8", seven, "Number of points less than 8"},
        {"ERRTYPE=REL", "ADJUSTED_HELIGMAN_POLLARD8:\"ERRTYPE=REL\"", abridged,
         "Problem parsing value of extra info element :ERRTYPE=REL"},
        {"ERRTYPE=1", "ADJUSTED_HELIGMAN_POLLARD8:\"ERRTYPE=1\"", abridged,
         "Unknown parameter in extra info element ERRTYPE=1"},
        {"data beyond 120, absolute", "ABS_SPREAD:\"SprRef\"", beyond,
         "Err: ABS_SPREAD: the data end at age 125, beyond the top age 120 of the spread curve."},
        {"data beyond 120, adjusted", "ADJUSTED_HELIGMAN_POLLARD8", beyond,
         "Err: ADJUSTED_HELIGMAN_POLLARD8: the data end at age 125, beyond the top age 120 of the spread curve."},
        {"no data interval", "ABS_SPREAD:\"SprRef\"", {{kInf}, {0}, 10},
         "Err: ABS_SPREAD: no data interval: the first node is open or has survival 0."},
        {"no reference", "ABS_SPREAD", abridged, "Err: Mortality object  does not exist in the pool."},
        {"the parameter table", "ADJUSTED_HELIGMAN_POLLARD8", abridged, "",
         [&](const MortBuildMethod& m) {
             PropertyTable t;
             std::string err;
             ASSERT_TRUE(m.GetParametersTable(t, err)) << err;
             EXPECT_EQ(t.Keys(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "Xend", "SF",
                                                           "Spread"}));
             EXPECT_EQ(t.Find("Xend")->size(), abridged.xend.size());
             EXPECT_EQ(t.Find("Spread")->size(), abridged.xend.size() + 1);
         }},
        // Data that end below age 1 open the grid at age 0, where the
        // survival before the first year is 1. The years beyond the data
        // meet their target to the search's 1e-7 on the spread, times the
        // years' slope in it (about 2500 years per unit).
        {"data ending below age 1", "ABS_SPREAD:\"SprRef\"", {{0.5}, {0.995}, 70}, "",
         [](const MortBuildMethod& m) {
             EXPECT_NEAR(At(m, kInf).years - At(m, 0.5).years, 70, 5e-4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Create(c.method);
        std::string err;
        const bool built = m->BuildFromSF(c.nodes.xend, c.nodes.sf, c.nodes.openYears, err);
        if (*c.message != '\0') {
            EXPECT_FALSE(built);
            EXPECT_EQ(err, c.message);
            EXPECT_FALSE(m->IsBuilt());
            continue;
        }
        ASSERT_TRUE(built) << err;
        if (c.check) c.check(*m);
    }
}

// Single-year rates of the reference's schedule and their probabilities with a gap.
MortData ReferenceRates() {
    MortData d;
    for (int a = 0; a <= 100; ++a) {
        d.x.push_back(a);
        d.xend.push_back(a < 100 ? a + 1 : kInf);
        d.use.push_back(1);
        d.value.push_back(topals_testing::StandardRate(a));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

MortData ProbabilitiesWithGap() {
    const MortData rates = ReferenceRates();
    MortData d;
    for (std::uint32_t i = 0; i + 1 < rates.n; ++i) {
        if (i == 40) continue;
        d.x.push_back(rates.x[i]);
        d.xend.push_back(rates.xend[i]);
        d.use.push_back(1);
        d.value.push_back(1 - std::exp(-rates.value[i]));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// The adjusted method fits its law once per build, from rates and from
// probabilities with a gap (whose bootstrap rebuilds the curve many times),
// and with MODELTYPE=2 evaluates the law of type 2 in every rebuild: the
// spreads are those of the type-2 law's interval survival.
TEST_F(SpreadTest, AdjustedMethodFitsOncePerBuild) {
    const struct {
        const char* name;
        const char* method;
        std::function<bool(MortBuildMethod&, std::string&)> build;
        int modelType;
    } cases[] = {
        {"rates", "ADJUSTED_HELIGMAN_POLLARD8",
         [](MortBuildMethod& m, std::string& e) { return m.BuildFromDR(ReferenceRates(), e); }, 1},
        {"probabilities with a gap", "ADJUSTED_HELIGMAN_POLLARD8",
         [](MortBuildMethod& m, std::string& e) { return m.BuildFromDP(ProbabilitiesWithGap(), 12, e); }, 1},
        {"rates, model type 2", "ADJUSTED_HELIGMAN_POLLARD8:\"MODELTYPE=2\"",
         [](MortBuildMethod& m, std::string& e) { return m.BuildFromDR(ReferenceRates(), e); }, 2},
        {"probabilities, model type 2", "ADJUSTED_HELIGMAN_POLLARD8:\"MODELTYPE=2\"",
         [](MortBuildMethod& m, std::string& e) { return m.BuildFromDP(ProbabilitiesWithGap(), 12, e); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Create(c.method);
        std::string err;
        ASSERT_TRUE(c.build(*m, err)) << err;
        const auto& adjusted = dynamic_cast<const AdjustedUNABRMortBuildMethod&>(*m);
        EXPECT_EQ(adjusted.Fits(), 1);
        EXPECT_EQ(adjusted.LawModelType(), c.modelType);
        PropertyTable t;
        ASSERT_TRUE(m->GetParametersTable(t, err)) << err;
        const std::vector<double> xend = ToDoubleVector(*t.Find("Xend")), sf = ToDoubleVector(*t.Find("SF")),
                                  spreads = ToDoubleVector(*t.Find("Spread"));
        HeligmanPollard8 law;
        ASSERT_TRUE(law.SetModelType(c.modelType, err)) << err;
        for (std::size_t w = 0; w < 5; ++w) {
            const double x = w == 0 ? 0 : xend[w - 1], l = w == 0 ? 1 : sf[w - 1];
            const double expected = std::log(law.SurvivalBetween(adjusted.Law(), x, xend[w]) * l / sf[w]) /
                                    (xend[w] - x);
            EXPECT_NEAR(spreads[w], expected, 1e-12);
        }
        // Every build fits again.
        ASSERT_TRUE(c.build(*m, err)) << err;
        EXPECT_EQ(adjusted.Fits(), 2);
    }
}

// Through the pool, an absolute spread that names itself as its reference
// gets the pool's message.
TEST_F(SpreadTest, SelfReferenceThroughThePool) {
    const MortData d = ReferenceRates();
    const Stored self(DeathRatesObject("SprSelf", d.x, d.value, "ABS_SPREAD:\"SprSelf\""));
    double l = 0;
    std::string err;
    EXPECT_FALSE(SurvFrac("SprSelf", 40, l, err));
    EXPECT_EQ(err, "Err: Mortality object SprSelf is needed while it is being built: it names itself, directly or "
                   "through other objects, as a standard or reference.");
    // The rate bootstrap meets the rates: the survival of their constant
    // force, to its convergence (4e-6 here).
    const Stored other(DeathRatesObject("SprOther", d.x, d.value, "ABS_SPREAD:\"SprRef\""));
    ASSERT_TRUE(SurvFrac("SprOther", 40, l, err)) << err;
    EXPECT_NEAR(l, LifeTableSF(40), 1e-5 * l);
}

}  // namespace
