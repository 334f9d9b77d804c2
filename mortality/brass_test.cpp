#include "mortality/brass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/sf_testing.h"
#include "mortality/testing.h"
#include "mortality/topals_testing.h"

namespace {

using mortality_testing::DeathRatesObject;
using mortality_testing::kInf;
using sf_testing::At;
using topals_testing::StandardObject;
using topals_testing::Stored;

constexpr double kAlpha = -0.3;
constexpr double kBeta = 1.2;
const std::vector<double> kNodeAges = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90};

// The standard's survival at x (a constant-force curve of one-year rates,
// so exact at whole ages).
double StandardSF(double x) {
    double l = 0;
    std::string err;
    EXPECT_TRUE(SurvFrac("BrassStd", x, l, err)) << err;
    return l;
}

// Survival on the line alpha + beta Ys at the node ages, then the open node.
void LineNodes(double alpha, double beta, std::vector<double>& xend, std::vector<double>& sf) {
    xend = kNodeAges;
    sf.clear();
    for (const double x : kNodeAges) sf.push_back(BrassInverseLogit(alpha + beta * BrassLogit(StandardSF(x))));
    xend.push_back(kInf);
    sf.push_back(0);
}

// The constant-force rates of those nodes, the open row at 0.2.
MortData LineRates(const std::vector<double>& xend, const std::vector<double>& sf) {
    MortData d;
    double from = 0, l = 1;
    for (std::size_t k = 0; k < xend.size(); ++k) {
        d.x.push_back(from);
        d.xend.push_back(xend[k]);
        d.use.push_back(1);
        d.value.push_back(std::isinf(xend[k]) ? 0.2 : std::log(l / sf[k]) / (xend[k] - from));
        from = xend[k];
        l = sf[k];
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

std::unique_ptr<MortBuildMethod> Brass(const std::string& extra = "\"BrassStd\"") {
    return sf_testing::Create("BRASS" + (extra.empty() ? "" : ":" + extra));
}

const BrassMortBuildMethod& AsBrass(const MortBuildMethod& m) { return dynamic_cast<const BrassMortBuildMethod&>(m); }

class BrassTest : public ::testing::Test {
protected:
    const Stored m_Standard{StandardObject("BrassStd")};
};

// The line comes back from its own survival fractions and from their
// constant-force rates; the standard's own fractions give the identity and
// a curve through the standard's survival at whole ages.
TEST_F(BrassTest, RecoversTheLine) {
    std::vector<double> xend, sf, ownAges = kNodeAges, own;
    LineNodes(kAlpha, kBeta, xend, sf);
    for (const double x : ownAges) own.push_back(StandardSF(x));
    // Survival 1 and 0 at extra nodes: infinite logits, left out of the fit.
    std::vector<double> withEnds = xend, withEndsSF = sf;
    withEnds.insert(withEnds.begin(), 0.5);
    withEndsSF.insert(withEndsSF.begin(), 1.0);
    const struct {
        const char* name;
        std::function<bool(MortBuildMethod&, std::string&)> build;
        double alpha, beta;
    } cases[] = {
        {"survival fractions", [&](MortBuildMethod& m, std::string& e) { return m.BuildFromSF(xend, sf, 0, e); },
         kAlpha, kBeta},
        {"their constant-force rates",
         [&](MortBuildMethod& m, std::string& e) { return m.BuildFromDR(LineRates(xend, sf), e); }, kAlpha, kBeta},
        {"their probabilities of dying",
         [&](MortBuildMethod& m, std::string& e) {
             MortData d = LineRates(xend, sf);
             for (std::uint32_t i = 0; i < d.n; ++i) d.value[i] = 1 - sf[i] / (i == 0 ? 1 : sf[i - 1]);
             return m.BuildFromDP(d, 12.0, e);
         },
         kAlpha, kBeta},
        {"nodes of survival 1 and 0",
         [&](MortBuildMethod& m, std::string& e) { return m.BuildFromSF(withEnds, withEndsSF, 0, e); }, kAlpha, kBeta},
        {"the standard's own fractions",
         [&](MortBuildMethod& m, std::string& e) { return m.BuildFromSF(ownAges, own, 0, e); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Brass();
        std::string err;
        ASSERT_TRUE(c.build(*m, err)) << err;
        EXPECT_NEAR(AsBrass(*m).Alpha(), c.alpha, 1e-10);
        EXPECT_NEAR(AsBrass(*m).Beta(), c.beta, 1e-10);
        for (const double x : {1.0, 7.0, 33.0, 64.0, 99.0, 120.0}) {
            SCOPED_TRACE(x);
            const double expected = BrassInverseLogit(c.alpha + c.beta * BrassLogit(StandardSF(x)));
            EXPECT_NEAR(At(*m, x).sf, expected, 1e-10 * expected);
        }
    }
}

// Survival that rises gives a negative slope, survival that stays flat a
// zero one: both refused, the curve of the last build kept.
TEST_F(BrassTest, RefusesASlopeThatIsNotPositive) {
    auto m = Brass();
    std::vector<double> xend, sf;
    LineNodes(kAlpha, kBeta, xend, sf);
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 0, err)) << err;
    const double before = At(*m, 50).sf;
    const struct {
        const char* name;
        std::vector<double> sf;
        const char* beta;
    } cases[] = {
        {"rising", {0.5, 0.6, 0.7, 0.8}, "-"},
        {"flat", {0.9, 0.9, 0.9, 0.9}, "0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m->BuildFromSF({10, 20, 30, 40}, c.sf, 0, err));
        EXPECT_NE(err.find("Err: BRASS: the fitted slope Beta = " + std::string(c.beta)), std::string::npos) << err;
        EXPECT_EQ(At(*m, 50).sf, before);
        EXPECT_NEAR(AsBrass(*m).Beta(), kBeta, 1e-10);
    }
}

PropertyTable Table(double alpha, double beta, const char* standard) {
    PropertyTable t;
    t.At("Alpha") = {PropertyValue(alpha)};
    t.At("Beta") = {PropertyValue(beta)};
    if (standard != nullptr) t.At("Standard") = {PropertyValue(std::string(standard))};
    return t;
}

// Parameter tables: Beta = 0 is a constant logit Alpha; the table read back
// from a build; the standard from the first extra-info element over the
// table's; without any standard the first query of the empty handle fails.
TEST_F(BrassTest, ParameterTables) {
    std::string err;
    auto flat = Brass("");
    ASSERT_TRUE(flat->SetParametersTable(Table(0.4, 0, "BrassStd"), err)) << err;
    for (const double x : {1.0, 30.0, 100.0}) EXPECT_NEAR(At(*flat, x).sf, BrassInverseLogit(0.4), 1e-12);

    auto built = Brass();
    std::vector<double> xend, sf;
    LineNodes(kAlpha, kBeta, xend, sf);
    ASSERT_TRUE(built->BuildFromSF(xend, sf, 0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(built->GetParametersTable(table, err)) << err;
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Alpha", "Beta", "Standard"}));
    EXPECT_EQ(table.Find("Standard")->at(0).GetString(), "BrassStd");
    auto fromTable = Brass("");
    ASSERT_TRUE(fromTable->SetParametersTable(table, err)) << err;
    EXPECT_EQ(At(*fromTable, 64.5).sf, At(*built, 64.5).sf);

    PropertyTable elsewhere = table;
    elsewhere.At("Standard") = {PropertyValue(std::string("NoSuchStandard"))};
    auto overridden = Brass();
    ASSERT_TRUE(overridden->SetParametersTable(elsewhere, err)) << err;
    EXPECT_EQ(At(*overridden, 64.5).sf, At(*built, 64.5).sf);

    const struct {
        const char* name;
        PropertyTable table;
        const char* message;
    } refused[] = {
        {"no standard", Table(kAlpha, kBeta, nullptr), "Err: Mortality object  does not exist in the pool."},
        {"no Alpha", [] { PropertyTable t; t.At("Beta") = {PropertyValue(1.0)}; return t; }(),
         "No Alpha property in parameter table"},
        {"no Beta", [] { PropertyTable t; t.At("Alpha") = {PropertyValue(1.0)}; return t; }(),
         "No Beta property in parameter table"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto m = Brass("");
        EXPECT_FALSE(m->SetParametersTable(c.table, err));
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(m->IsBuilt());
    }
}

// Through the pool, from the rates of a stored object; one that names
// itself as its standard gets the pool's message.
TEST_F(BrassTest, ThroughThePool) {
    std::vector<double> xend, sf;
    LineNodes(kAlpha, kBeta, xend, sf);
    const MortData d = LineRates(xend, sf);
    const Stored curve(DeathRatesObject("BrassCurve", d.x, d.value, "BRASS:\"BrassStd\""));
    double l = 0;
    std::string err;
    ASSERT_TRUE(SurvFrac("BrassCurve", 40, l, err)) << err;
    EXPECT_NEAR(l, sf[5], 1e-10 * l);
    const Stored self(DeathRatesObject("BrassSelf", d.x, d.value, "BRASS:\"BrassSelf\""));
    EXPECT_FALSE(SurvFrac("BrassSelf", 40, l, err));
    EXPECT_EQ(err, "Err: Mortality object BrassSelf is needed while it is being built: it names itself, directly or "
                   "through other objects, as a standard or reference.");
}

}  // namespace
