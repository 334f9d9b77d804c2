#include "mortality/nidi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/parametric_law_testing.h"

namespace {

using mortality_testing::kInf;
using namespace parametric_law_testing;

// infant 0.01 / (1 + t); accident 0.001 L(e^(t - 10)); aging
// L(0.1 e^(0.1 (t - 80))) to X0 = 70, then towards the plateau with
// W = 0.1 e^(0.1 (t - 80)) and G = 0.5.
const NidiParams kHand{0.01, 1.0, 0.001, 1.0, 10.0, 80.0, 0.1, 0.1, 70.0, 0.5};

double L(double u) { return u / (1.0 + u); }
double H(double w, double g) { return w / (1.0 + w / g); }

TEST(NidiLaw, ValuesByHand) {
    const double w70 = 0.1 * std::exp(-1.0), w90 = 0.1 * std::exp(1.0);
    struct Case { const char* what; double t, q; };
    const Case cases[] = {
        {"birth", 0.0, 0.01 + 0.001 * L(std::exp(-10.0)) + L(0.1 * std::exp(-8.0))},
        {"accident midpoint", 10.0, 0.01 / 11.0 + 0.0005 + L(0.1 * std::exp(-7.0))},
        {"accident plateau (large u)", 50.0, 0.01 / 51.0 + 0.001 / (1.0 + std::exp(-40.0)) + L(0.1 * std::exp(-3.0))},
        {"at X0", 70.0, 0.01 / 71.0 + 0.001 * L(std::exp(60.0)) + L(w70)},
        {"above X0", 90.0, 0.01 / 91.0 + 0.001 * L(std::exp(80.0)) + L(w70) - H(w70, 0.5) + H(w90, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(NidiLaw::OneYearProb(kHand, c.t), c.q, 1e-15);
    }
    // Continuous at X0, and rising towards the plateau L0 - h(X0) + G.
    EXPECT_NEAR(NidiLaw::OneYearProb(kHand, 70.0 + 1e-9), NidiLaw::OneYearProb(kHand, 70.0), 1e-10);
    const double plateau = L(w70) - H(w70, 0.5) + 0.5;
    EXPECT_NEAR(NidiLaw::Plateau(kHand), plateau, 1e-15);
    EXPECT_NEAR(NidiLaw::OneYearProb(kHand, 400.0), 0.001 + plateau, 1e-4);
}

// G from the plateau: the root of G^2 / (G + W0) = P - L0, so the plateau
// of that G is P again; none at or below L0, where G is 0 (not a NaN or a
// negative G from the root of a negative number).
TEST(NidiLaw, GFromThePlateau) {
    const double l0 = L(0.1 * std::exp(-1.0));
    struct Case { double plateau, g; };
    const Case cases[] = {{NidiLaw::Plateau(kHand), 0.5}, {l0, 0.0}, {l0 - 0.01, 0.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plateau);
        EXPECT_NEAR(NidiLaw::GFromPlateau(c.plateau, kHand), c.g, 1e-14);
    }
    NidiParams flat = kHand;
    flat.G = NidiLaw::GFromPlateau(l0 - 0.01, kHand);
    NidiModel model;
    std::string err;
    std::vector<double> x, q;
    for (int a = 0; a <= 100; a += 10) {
        x.push_back(a);
        q.push_back(NidiLaw::OneYearProb(kHand, a));
    }
    ASSERT_TRUE(model.SetData(x, q, err, 0.0)) << err;
    EXPECT_TRUE(std::isfinite(model.FullObjective(flat)));
}

TEST(NidiLaw, NodeProbabilitiesStayBelowOne) {
    NidiParams high = kHand;
    high.A0 = 0.9;  // the accident plateau plus aging pass 1 in old age
    EXPECT_GT(NidiLaw::OneYearProb(high, 100.0), 1.0);
    EXPECT_EQ(NidiLaw::NodeQ(high, 100.0), 1.0 - 1e-12);
    EXPECT_EQ(NidiLaw::NodeQ(kHand, 40.0), NidiLaw::OneYearProb(kHand, 40.0));
}

// Two laws away from the default starts (a later, narrower accident hump,
// an earlier X0, a lower plateau).
struct Truth {
    const char* name;
    NidiParams p;
};
const Truth kTruths[] = {
    {"hump at 18, X0 70", {0.0005, 0.05, 0.0008, 0.5, 18.0, 85.0, 0.1, 0.08, 70.0, 0.5}},
    {"steep hump at 17, X0 75", {0.0002, 0.02, 0.0004, 1.5, 17.0, 90.0, 0.11, 0.07, 75.0, 0.4}},
};

double Law(const NidiParams& p, double t) { return NidiLaw::OneYearProb(p, t); }

// Interval ends: single years 1 .. 100, or 1, 5, 10, .., 100.
std::vector<double> Ends(bool abridged) {
    std::vector<double> ends{1.0};
    for (int a = abridged ? 5 : 2; a <= 100; a += abridged ? 5 : 1) ends.push_back(a);
    return ends;
}

OneYearQ QOf(const NidiParams& p) {
    return [p](double t) { return NidiLaw::OneYearProb(p, t); };
}

std::unique_ptr<MortBuildMethod> Method(const std::string& extraInfo) {
    return MethodOf("NIDI" + (extraInfo.empty() ? "" : ":" + extraInfo));
}

double Parameter(const MortBuildMethod& method, const char* name) {
    PropertyTable table;
    std::string err;
    EXPECT_TRUE(method.GetParametersTable(table, err)) << err;
    return table.At(name)[0].GetDouble();
}

// From survival fractions and from rates, by single years and abridged to
// 100 (21 rows): one-year probabilities within 2% at 0-99 and e0 within
// 0.1 year (measured: within 1e-11 and 2e-13 years on every case).
TEST(NidiMethod, RecoversTheLaw) {
    for (const Truth& t : kTruths) {
        for (const bool abridged : {true, false}) {
            for (const bool rates : {false, true}) {
                SCOPED_TRACE(std::string(t.name) + (abridged ? ", abridged" : ", single years") +
                             (rates ? ", rates" : ", survival"));
                const auto method = Method("");
                std::string err;
                if (rates) {
                    ASSERT_TRUE(method->BuildFromDR(LawRates(QOf(t.p), Ends(abridged)), err)) << err;
                } else {
                    const Nodes n = LawNodes(QOf(t.p), Ends(abridged));
                    ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
                }
                for (int a = 0; a < 100; ++a) {
                    const double q = Law(t.p, a);
                    EXPECT_NEAR(OneYearQOf(*method, a), q, 0.02 * q) << "at age " << a;
                }
                EXPECT_NEAR(LifeExpectancy(*method), LawLifeExpectancy(QOf(t.p), 110), 0.1);
            }
        }
    }
}

// FITG=0 holds G at its start through every stage; the other nine fit.
TEST(NidiMethod, FitFlagHoldsAParameter) {
    const Truth& t = kTruths[0];
    const Nodes n = LawNodes(QOf(t.p), Ends(false));
    const auto method = Method("\"FITG=0\",\"G=0.5\"");
    std::string err;
    ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    EXPECT_EQ(Parameter(*method, "G"), 0.5);
    EXPECT_NEAR(Parameter(*method, "X0"), t.p.X0, 0.01 * t.p.X0);
    // FITA=0 without a start holds A at its default.
    const auto held = Method("\"FITA=0\"");
    ASSERT_TRUE(held->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    EXPECT_EQ(Parameter(*held, "A"), 0.0001);
}

// Years without deaths: every objective compares the logarithm with
// 0.0001, so the fits stay finite (the full objective was infinite).
TEST(NidiMethod, ZeroObservationsGiveAFiniteFit) {
    const Truth& t = kTruths[0];
    Nodes n = LawNodes(QOf(t.p), Ends(false));
    for (int a = 5; a < 12; ++a) n.sf[a] = n.sf[a - 1];
    MortData rates = LawRates(QOf(t.p), Ends(false));
    for (int a = 5; a < 12; ++a) rates.value[a] = 0.0;
    for (const bool fromRates : {false, true}) {
        SCOPED_TRACE(fromRates ? "rates" : "survival");
        const auto method = Method("");
        std::string err;
        ASSERT_TRUE(fromRates ? method->BuildFromDR(rates, err) : method->BuildFromSF(n.xend, n.sf, n.openYears, err))
            << err;
        EXPECT_NEAR(LifeExpectancy(*method), LawLifeExpectancy(QOf(t.p), 110), 0.1);
    }
    NidiModel model;
    std::vector<double> x, w, q;
    for (int a = 0; a < 100; ++a) {
        x.push_back(a);
        w.push_back(1.0);
        q.push_back(a >= 5 && a < 12 ? 0.0 : Law(t.p, a));
    }
    std::string err;
    ASSERT_TRUE(model.SetData(x, w, q, err, 0.0)) << err;
    EXPECT_TRUE(std::isfinite(model.FullObjective(t.p)));
}

TEST(NidiMethod, ExtraInfo) {
    struct Case { const char* extraInfo; const char* message; };
    const Case cases[] = {
        {"\"a=0.0005\",\"FITB0=2\"", ""},  // keys upper-cased; any flag but 0 fits
        {"\"A=1=2\"", "Problem parsing extra info element:A=1=2"},
        {"\"A\"", "Problem parsing extra info element:A"},
        {"\"A=\"", "Problem parsing value of extra info element :A="},
        {"\"A=x\"", "Problem parsing value of extra info element :A=x"},
        {"\" a=0.001\"", "Unknown parameter in extra info element  a=0.001"},
        {"\"ZZ=1\"", "Unknown parameter in extra info element ZZ=1"},
        {"\"FITQ=0\"", "Unknown parameter in extra info element FITQ=0"},
        {"\"A=-1\"", "Astart < 0"},
        {"\"A0=-1\"", "A0start < 0"},
        {"\"M1=-0.5\"", "M1 < 0"},
        {"\"X0=-2\"", "X0 < 0"},
        {"\"G=-1\"", "G < 0"},
        // The plateau of the start values, 1/11 + 25 / 5.1, is no probability.
        {"\"G=5\"", "Err: NidiModel: the start values give the aging term the plateau 4.99287 (L0 + G^2 / (G + W0)); "
                    "it must be below 1."},
    };
    const Nodes n = LawNodes(QOf(kTruths[0].p), Ends(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraInfo);
        const auto method = Method(c.extraInfo);
        std::string err;
        const bool built = method->BuildFromSF(n.xend, n.sf, n.openYears, err);
        EXPECT_EQ(built, *c.message == '\0') << err;
        if (!built) {
            EXPECT_EQ(err, c.message);
        }
    }
    // Held at a plateau of 1 or more, G needs no mapping and is allowed.
    std::string err;
    EXPECT_TRUE(Method("\"G=5\",\"FITG=0\"")->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
}

// At least 10 leading nodes before an open or zero one (10 rows of rates);
// the curve runs to 110, or to the end of the data beyond it.
TEST(NidiMethod, NodesAndCurveAges) {
    const NidiParams& p = kTruths[0].p;
    std::string err;
    const std::vector<double> nine = {1, 5, 10, 15, 20, 25, 30, 35, 40};
    Nodes n = LawNodes(QOf(p), nine);
    EXPECT_FALSE(Method("")->BuildFromSF(n.xend, n.sf, n.openYears, err));
    EXPECT_EQ(err, "NIDI: number of points less than 10");
    n.xend.insert(n.xend.begin() + 3, 12.0);
    n.sf.insert(n.sf.begin() + 3, 0.0);  // a zero fourth node ends the count
    EXPECT_FALSE(Method("")->BuildFromSF(n.xend, n.sf, n.openYears, err));
    EXPECT_EQ(err, "NIDI: number of points less than 10");
    MortData rates = LawRates(QOf(p), {1, 5, 10, 15, 20, 25, 30, 35});
    EXPECT_FALSE(Method("")->BuildFromDR(rates, err));
    EXPECT_EQ(err, "NidiModelASDR: number of points less than 10");
    rates = LawRates(QOf(p), nine);  // 10 rows with the open one
    EXPECT_TRUE(Method("")->BuildFromDR(rates, err)) << err;

    // Closed data to 120: the curve is the law's at 120; beyond its last node
    // (110 for data to 100) it follows the force's straight line instead.
    std::vector<double> ends = Ends(true);
    for (const double e : {110.0, 120.0}) ends.push_back(e);
    n = LawNodes(QOf(p), ends);
    const auto to120 = Method("");
    ASSERT_TRUE(to120->BuildFromSF({n.xend.begin(), n.xend.end() - 1}, {n.sf.begin(), n.sf.end() - 1}, 0.0, err))
        << err;
    double s120 = 0, years = 0;
    ASSERT_TRUE(to120->SF(120.0, s120, years, err)) << err;
    EXPECT_NEAR(s120, n.sf[n.sf.size() - 2], 1e-6 * s120);
}

// Through the pool: the parameters GetMortParams reports give the curve's
// one-year probabilities back; a parameter table cannot define the curve.
TEST(NidiMethod, ParametersRoundTrip) {
    using namespace mortality_testing;
    const MortData d = LawRates(QOf(kTruths[1].p), Ends(true));
    Store(DeathRatesObject("NidiRates", {d.x.begin(), d.x.end()}, d.value, "NIDI"));
    PropertyMatrix params;
    std::string err;
    ASSERT_TRUE(GetMortParams("NidiRates", params, err)) << err;
    const char* names[] = {"A", "B", "A0", "B0", "M0", "M1", "B1", "B2", "X0", "G"};
    ASSERT_EQ(params.size(), 10u);
    NidiParams p;
    double* fields[] = {&p.A, &p.B, &p.A0, &p.B0, &p.M0, &p.M1, &p.B1, &p.B2, &p.X0, &p.G};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(params[k][0].GetString(), names[k]);
        *fields[k] = params[k][1].GetDouble();
    }
    for (int a = 0; a < 100; ++a) {
        double q = 0;
        ASSERT_TRUE(DeathProb("NidiRates", a, 1.0, q, err)) << err;
        EXPECT_NEAR(q, NidiLaw::NodeQ(p, a), 1e-9 * q) << "at age " << a;
    }
    NidiMortBuildMethod method;
    PropertyTable table;
    EXPECT_FALSE(method.SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
    ObjectPool::Instance().Delete("NidiRates", "MORTALITY");
}

// The years lived beyond the data are compared from the end of the last
// interval, where the open node's years begin: at the law itself the term
// is 0 for the law's own years, and ((T - target) / U)^2 for another target.
TEST(NidiLaw, OpenYearsCompareLikeWithLike) {
    const NidiParams& p = kTruths[0].p;
    std::vector<double> ends = Ends(true);
    ends.resize(ends.size() - 3);  // to 85
    const Nodes n = LawNodes(QOf(p), ends);
    const parametric_law::NodeIntervals data = parametric_law::LeadingIntervals(n.xend, n.sf);
    const parametric_law::YearsBeyond lived = parametric_law::LivedBeyond(QOf(p), 85.0);
    for (const double target : {n.openYears, 1.5 * n.openYears}) {
        SCOPED_TRACE(target);
        NidiModel model;
        std::string err;
        ASSERT_TRUE(model.SetData(data.x, data.n, data.q, err, target)) << err;
        const double term = (lived.years - target) / lived.scale;
        // The data's rounding (1e-16 in a probability) weighs 5000 times in
        // the root-mean-square terms.
        EXPECT_NEAR(model.FullObjective(p), term * term, 1e-11);
    }
}

// Fitted with the open node's years, the tail beyond the data holds them.
TEST(NidiMethod, OpenYearsHoldTheTail) {
    std::vector<double> ends = Ends(true);
    ends.resize(ends.size() - 3);  // to 85
    const Nodes n = LawNodes(QOf(kTruths[0].p), ends);
    const auto method = Method("");
    std::string err;
    ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
    double s85 = 0, y85 = 0, s = 0, e0 = 0;
    ASSERT_TRUE(method->SF(85.0, s85, y85, err) && method->SF(kInf, s, e0, err)) << err;
    EXPECT_NEAR(e0 - y85, n.openYears, 0.01 * n.openYears);
}

TEST(NidiLaw, Refusals) {
    struct Case { const char* what; std::function<bool(std::string&)> call; const char* message; };
    const Case cases[] = {
        {"sizes", [](std::string& e) { return NidiModel().SetData({0, 1}, {1, 1}, {0.1}, e, 0.0); },
         "NidiModel: x, n and q must have same size"},
        {"sizes, unit widths", [](std::string& e) { return NidiModel().SetData({0, 1}, {0.1}, e, 0.0); },
         "NidiModel: x and q must have same size"},
        {"rate sizes", [](std::string& e) { return NidiModelASDR().SetData({0, 1}, {1}, {0.1, 0.2}, e); },
         "NidiModelASDR: x, n and q must have same size"},
        {"tol", [](std::string& e) { return NidiModel().SetTol(-1.0, e); }, "NidiModel: tol must be positive"},
        {"rate tol", [](std::string& e) { return NidiModelASDR().SetTol(0.0, e); },
         "NidiModelASDR: tol must be positive"},
        {"negative rate", [](std::string& e) { return NidiModelASDR().SetData({0, 1}, {1, 1}, {0.1, -0.2}, e); },
         "Err: NidiModelASDR: death rate -0.2 of the interval from age 1 is not a finite number of 0 or more."},
        {"B0 start", [](std::string& e) { return NidiModel().SetStart(3, -1.0, e); }, "B0start < 0"},
        {"B2 start", [](std::string& e) { return NidiModel().SetStart(7, -1.0, e); }, "B2 < 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_FALSE(c.call(err));
        EXPECT_EQ(err, c.message);
    }
    NidiModel model;
    std::string err;
    EXPECT_TRUE(model.SetStart(5, 0.0, err));  // a start of 0 is a start
}

}  // namespace
