#include "mortality/elandt_johnson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/table_curves.h"
#include "mortality/testing.h"
#include "numeric/quadrature.h"

namespace {

using mortality_testing::kInf;

// The test schedule m(a) = 0.005 e^{-a/2} + 0.0003 + 0.00002 e^{a/10} has the
// closed-form survival l(x) = exp(-(0.01 (1 - e^{-x/2}) + 0.0003 x +
// 0.0002 (e^{x/10} - 1))).
double TrueSF(double x) {
    return std::exp(-(0.01 * (1 - std::exp(-x / 2)) + 0.0003 * x + 0.0002 * (std::exp(x / 10) - 1)));
}

// Person-years from a to b by Simpson's rule (l is below 1e-300 at 160).
double TrueYears(double a, double b) {
    Integrator integrator;
    integrator.m_Function = TrueSF;
    double years = 0;
    std::string err;
    EXPECT_TRUE(integrator.Integrate(a, std::min(b, 160.0), years, err)) << err;
    return years;
}

struct Nodes {
    std::vector<double> xend, sf;
    double openYears = 0;
};

// Nodes of the true curve at the given ages, plus an open node.
Nodes TrueNodes(const std::vector<double>& ages, bool open) {
    Nodes n;
    for (double a : ages) {
        n.xend.push_back(a);
        n.sf.push_back(TrueSF(a));
    }
    if (open) {
        n.openYears = TrueYears(ages.back(), kInf);
        n.xend.push_back(kInf);
        n.sf.push_back(0.0);
    }
    return n;
}

std::vector<double> Ages(double first, double step, double last) {
    std::vector<double> ages;
    for (double a = first; a <= last + 1e-9; a += step) ages.push_back(a);
    return ages;
}

std::vector<double> SingleYears() { return Ages(1, 1, 100); }
std::vector<double> Abridged() {
    std::vector<double> ages{1};
    for (double a = 5; a <= 85; a += 5) ages.push_back(a);
    return ages;
}

std::unique_ptr<MortBuildMethod> Make(const char* name) { return CreateMortBuildMethod(name, {}); }

// One row per method and fixture: the tolerances on l (and on the years
// lived) at ages between nodes and on the life expectancy at birth,
// relative. The quintic's error is l^(6)(t)/720 times the product of the
// distances to its six nodes: largest at age 0.5 in the first interval,
// where the infant term gives l^(6) about 0.01 / 2^6 and the product is
// 0.5 0.5 1.5 2.5 3.5 4.5 = 7.4, so 1.6e-6 for single years. The
// hybrid-force curve of OLD_ELANDT_JOHNSON between whole years, five-year
// nodes and the fitted Gompertz laws of the old ages are coarser.
struct Case {
    const char* method;
    const char* fixture;
    std::vector<double> ages;
    bool open;
    double sfTol;
    double e0Tol;
};

const Case kCases[] = {
    {"ELANDT_JOHNSON", "single years 1-100, open", SingleYears(), true, 2e-6, 1e-6},
    {"OLD_ELANDT_JOHNSON", "single years 1-100, open", SingleYears(), true, 1e-4, 1e-4},
    {"ELANDT_JOHNSON", "single years 1-100, closed", SingleYears(), false, 2e-6, 1e-4},
    {"OLD_ELANDT_JOHNSON", "single years 1-100, closed", SingleYears(), false, 1e-4, 1e-4},
    {"ELANDT_JOHNSON", "abridged 1, 5, ..., 85, open", Abridged(), true, 2e-3, 1e-3},
    {"OLD_ELANDT_JOHNSON", "abridged 1, 5, ..., 85, open", Abridged(), true, 2e-3, 1e-3},
};

TEST(ElandtJohnson, ReproducesNodesAndFollowsTheCurveBetweenThem) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.method) + ", " + c.fixture);
        const Nodes n = TrueNodes(c.ages, c.open);
        auto method = Make(c.method);
        ASSERT_NE(method, nullptr);
        std::string err;
        ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
        double s = 0, y = 0;
        ASSERT_TRUE(method->SF(0, s, y, err)) << err;
        EXPECT_NEAR(s, 1.0, 1e-12);
        EXPECT_NEAR(y, 0.0, 1e-12);
        for (double a : c.ages) {
            SCOPED_TRACE(a);
            ASSERT_TRUE(method->SF(a, s, y, err)) << err;
            EXPECT_NEAR(s, TrueSF(a), 1e-9 * TrueSF(a));
        }
        // Between the nodes, and survival never rises.
        double previous = 1.0;
        for (double a = 0.5; a < c.ages.back(); a += 1.0) {
            SCOPED_TRACE(a);
            ASSERT_TRUE(method->SF(a, s, y, err)) << err;
            EXPECT_NEAR(s, TrueSF(a), c.sfTol * TrueSF(a));
            EXPECT_NEAR(y, TrueYears(0, a), c.sfTol * TrueYears(0, a));
            EXPECT_LE(s, previous);
            previous = s;
        }
        if (c.open) {
            ASSERT_TRUE(method->SF(kInf, s, y, err)) << err;
            const double e0 = TrueYears(0, kInf);
            EXPECT_NEAR(y, e0, c.e0Tol * e0);
            EXPECT_EQ(s, 0.0);
        }
        for (double a : {101.0, 110.0, 130.0}) {
            ASSERT_TRUE(method->SF(a, s, y, err)) << err;
            EXPECT_TRUE(std::isfinite(s) && std::isfinite(y) && s >= 0) << a;
        }
    }
}

TEST(ElandtJohnson, PiecesChangeAtAgeSeventyFive) {
    const Nodes n = TrueNodes(SingleYears(), true);
    ElandtJohnson2MortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    // Nodes 1 .. 100: node 74 (age 75) is the first old-age node, so the
    // middle has the 75 intervals ending at 1 .. 75, the old ages the 26
    // starting at 75 .. 100.
    EXPECT_EQ(method.MiddleSegmentCount(), 75u);
    EXPECT_EQ(method.OldSegmentCount(), 26u);
    EXPECT_EQ(method.OldAgeStart(), 75.0);
    // Years lived are continuous across the change of piece.
    double s1 = 0, y1 = 0, s2 = 0, y2 = 0;
    ASSERT_TRUE(method.SF(75 - 1e-9, s1, y1, err) && method.SF(75, s2, y2, err)) << err;
    EXPECT_NEAR(s1, s2, 1e-9);
    EXPECT_NEAR(y1, y2, 1e-7);
}

// A constant force of 0.1 a year from age 60 on: l(x) = l(60) e^{-0.1 (x - 60)}.
// The three-point Gompertz fits see equal factors over equal steps and must
// take the constant-force law rather than fail or overflow.
TEST(ElandtJohnson, ConstantForceAtOldAgesGivesThatForce) {
    const struct { const char* name; bool open; } kRuns[] = {
        {"ELANDT_JOHNSON", true}, {"OLD_ELANDT_JOHNSON", true}, {"ELANDT_JOHNSON", false}, {"OLD_ELANDT_JOHNSON", false}};
    for (const auto& run : kRuns) {
        const char* name = run.name;
        const bool open = run.open;
        SCOPED_TRACE(std::string(name) + (open ? ", open" : ", closed"));
        Nodes n;
        for (double a : Ages(1, 1, 100)) {
            n.xend.push_back(a);
            n.sf.push_back(a <= 60 ? TrueSF(a) : TrueSF(60) * std::exp(-0.1 * (a - 60)));
        }
        if (open) {
            n.openYears = n.sf.back() / 0.1;
            n.xend.push_back(kInf);
            n.sf.push_back(0.0);
        }
        auto method = Make(name);
        std::string err;
        ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
        for (double a : {80.0, 90.5, 100.0, 105.0, 120.0}) {
            SCOPED_TRACE(a);
            double s = 0, y = 0;
            ASSERT_TRUE(method->SF(a, s, y, err)) << err;
            const double want = TrueSF(60) * std::exp(-0.1 * (a - 60));
            EXPECT_NEAR(s, want, 1e-6 * want);
        }
        double s = 0, y = 0;
        ASSERT_TRUE(method->SF(kInf, s, y, err)) << err;
        EXPECT_TRUE(std::isfinite(y));
    }
}

// No deaths from age 80 on: flat old-age survival has no Gompertz law
// through the nodes about 80 and no finite life expectancy. Each method
// refuses with a message, never NaN or infinity reported as a success.
TEST(ElandtJohnson, FlatOldAgeSurvivalIsRefused) {
    Nodes n;
    for (double a : Ages(1, 1, 100)) {
        n.xend.push_back(a);
        n.sf.push_back(TrueSF(std::min(a, 80.0)));
    }
    const struct { const char* method; const char* message; } kFlat[] = {
        {"ELANDT_JOHNSON", "Non-decreasing survival fractions"},
        {"OLD_ELANDT_JOHNSON", "No solution to Gompertz equations"}};
    for (const auto& c : kFlat) {
        SCOPED_TRACE(c.method);
        std::string err;
        EXPECT_FALSE(Make(c.method)->BuildFromSF(n.xend, n.sf, 0.0, err));
        EXPECT_EQ(err, c.message);
    }
}

// Equal survival fractions at all nodes from 73 on: the intervals from 75
// there get the flat law, but the years beyond 110 would be infinite.
TEST(ElandtJohnson, OldRefusesAnEndlessFlatTail) {
    Nodes n;
    for (double a : Ages(1, 1, 100)) {
        n.xend.push_back(a);
        n.sf.push_back(TrueSF(std::min(a, 73.0)));
    }
    std::string err;
    EXPECT_FALSE(Make("OLD_ELANDT_JOHNSON")->BuildFromSF(n.xend, n.sf, 0.0, err));
    EXPECT_EQ(err, "Err: ElandtJohnson: the survival fractions do not fall at the old ages, so the years lived "
                   "beyond age 110 are not finite");
}

TEST(ElandtJohnson, OldSamplesEveryWholeYearBetweenFiveYearNodes) {
    const Nodes n = TrueNodes(Abridged(), true);
    ElandtJohnsonMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    // The hybrid curve passes through each sampled whole year: l at 37 is the
    // quintic's, within the interpolation error of five-year nodes.
    double s = 0, y = 0;
    ASSERT_TRUE(method.SF(37, s, y, err)) << err;
    EXPECT_NEAR(s, TrueSF(37), 1e-5);
}

struct FailureCase {
    const char* method;
    std::vector<double> ages;
    bool open;
    const char* message;
};

TEST(ElandtJohnson, RefusesTooFewOrMisplacedNodes) {
    const FailureCase kFailures[] = {
        {"ELANDT_JOHNSON", {}, false, "Empty survival fraction curve"},
        {"OLD_ELANDT_JOHNSON", {}, false, "Empty survival fraction curve"},
        {"ELANDT_JOHNSON", {1, 2, 3, 4, 5}, true, "QuinticNodes: Not enough points for quintic interpolation"},
        {"OLD_ELANDT_JOHNSON", {1, 2, 3, 4, 5}, true, "ElandtJohnson: need at least six finite ages"},
        {"OLD_ELANDT_JOHNSON", {5, 10, 15, 20}, true, "ElandtJohnson: need at least five finite ages"},
        // Five nodes from age 5 pass the count but not the quintic.
        {"OLD_ELANDT_JOHNSON", {5, 10, 15, 20, 25}, true, "QuinticInt: Not enough points for quintic interpolation"},
        {"ELANDT_JOHNSON", {75, 80, 85, 90, 95, 100}, true,
         "Err: ElandtJohnson: the first node (age 75) is already in the old ages; a node below age 75 is needed"},
    };
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(std::string(c.method) + ": " + c.message);
        const Nodes n = c.ages.empty() ? Nodes{} : TrueNodes(c.ages, c.open);
        auto method = Make(c.method);
        std::string err;
        EXPECT_FALSE(method->BuildFromSF(n.xend, n.sf, n.openYears, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(ElandtJohnson, RefusesBadNodeValues) {
    Nodes n = TrueNodes(SingleYears(), true);
    n.sf[10] = std::nan("");
    for (const char* name : {"ELANDT_JOHNSON", "OLD_ELANDT_JOHNSON"}) {
        SCOPED_TRACE(name);
        std::string err;
        EXPECT_FALSE(Make(name)->BuildFromSF(n.xend, n.sf, n.openYears, err));
        EXPECT_EQ(err, "Err: ElandtJohnson: survival fraction nan at age 11 is not in (0, 1]");
        EXPECT_FALSE(Make(name)->BuildFromSF({1, 2}, {0.9}, 0.0, err));
        EXPECT_EQ(err, "Err: ElandtJohnson: node ages and survival fractions must have the same size");
    }
    std::string err;
    EXPECT_FALSE(Make("OLD_ELANDT_JOHNSON")->BuildFromSF({1, 2, 3, 4, 5, 1e9}, {0.9, 0.8, 0.7, 0.6, 0.5, 0.4}, 0, err));
    EXPECT_EQ(err, "Err: ElandtJohnson: node age 1e+09 is beyond the last age 1000 that is sampled by whole years");
}

TEST(ElandtJohnson, QueriesBeforeABuildFailAndBelowBirthAnswer) {
    for (const char* name : {"ELANDT_JOHNSON", "OLD_ELANDT_JOHNSON"}) {
        SCOPED_TRACE(name);
        double s = 0, y = 0;
        std::string err;
        EXPECT_FALSE(Make(name)->SF(10, s, y, err));
        EXPECT_EQ(err, "Mortality curve has not yet been built");
    }
    const Nodes n = TrueNodes(SingleYears(), true);
    ElandtJohnson2MortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    // Below birth it answers as every mortality curve does.
    double s = -1, y = -1;
    EXPECT_TRUE(method.SF(-1, s, y, err)) << err;
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(y, 0.0);
}

// Death rates of the test schedule at single ages 0 .. 100 (the last open)
// through the pool: the death-rate bootstrap gives back each rate.
TEST(ElandtJohnson, BuildsFromDeathRatesThroughThePool) {
    std::vector<double> ages, rates;
    for (int a = 0; a <= 100; ++a) {
        ages.push_back(a);
        rates.push_back(0.005 * std::exp(-0.5 * a) + 0.0003 + 0.00002 * std::exp(0.1 * a));
    }
    for (const char* name : {"ELANDT_JOHNSON", "OLD_ELANDT_JOHNSON"}) {
        SCOPED_TRACE(name);
        const std::string handle = mortality_testing::Store(
            mortality_testing::DeathRatesObject(std::string("EJRates") + name, ages, rates, name));
        for (int a : {5, 40, 80, 99}) {
            SCOPED_TRACE(a);
            double rate = 0;
            std::string err;
            ASSERT_TRUE(DeathRate(handle, a, 1, rate, err)) << err;
            EXPECT_NEAR(rate, rates[a], 1e-3 * rates[a]);
        }
    }
}

}  // namespace

namespace {

// A last row 9,900 years after the one before: the old-age tail fitted
// through the nodes 90, 95 and 10000 has no number there, and the build says so
// rather than keep a curve whose l is NaN at 95.
TEST(ElandtJohnson, OldAgeTailWithoutANumberIsRefused) {
    const Object obj = mortality_testing::MortalityObject("EJFar", "ELANDT_JOHNSON", "DeathProbabilities",
                                       {{"Age", {0, 1, 5, 75, 90, 95, 10000}},
                                        {"Probability", {0.00995017, 0.00213713, 0.00275618, 0.1240453, 0.722041,
                                                         0.878666, 0.501012}}});
    std::string err;
    EXPECT_FALSE(AsdpMortality().SetObj(obj, err));
    EXPECT_EQ(err, "Err: ElandtJohnson: the old-age tail through ages 90, 95 and 10000 is not a number at age 90; its "
                   "nodes are too far apart.");
}

}  // namespace
