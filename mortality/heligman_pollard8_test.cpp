#include "mortality/heligman_pollard8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/measures.h"
#include "mortality/parametric_law_testing.h"

namespace {

using mortality_testing::kInf;
using namespace parametric_law_testing;

// The law at hand-picked parameters: a(y) = 0.5^(y+1), d(10) = 0.01 (the
// hump's peak, F = 10), g(y) = 0.001 2^y.
const HeligmanPollard8Params kHand{0.5, 1.0, 1.0, 0.01, 1.0, 10.0, 0.001, 2.0};

HeligmanPollard8 Law(int modelType) {
    HeligmanPollard8 law;
    std::string err;
    EXPECT_TRUE(law.SetModelType(modelType, err)) << err;
    return law;
}

TEST(HeligmanPollard8Law, ValuesByHand) {
    // Odds at y = 0 (no accident term): type 1 0.5 + 0.001; type 2
    // 0.5 / 0.5 + 0.001 / 0.999. At y = 10: type 1 0.5^11 + 0.01 + 1.024.
    const double s0 = 0.501, s0Type2 = 1.0 + 0.001 / 0.999, s10 = 0.00048828125 + 0.01 + 1.024;
    // Years 0, 1, 2 of type 1: a = 0.5, 0.25, 0.125; d(1) = 0.01 exp(-ln(0.1)^2),
    // d(2) = 0.01 exp(-ln(0.2)^2); g = 0.001, 0.002, 0.004.
    const double s1 = 0.25 + 0.01 * std::exp(-std::pow(std::log(0.1), 2)) + 0.002;
    const double s2 = 0.125 + 0.01 * std::exp(-std::pow(std::log(0.2), 2)) + 0.004;
    const double threeYears = 1.0 - 1.0 / ((1.0 + s0) * (1.0 + s1) * (1.0 + s2));
    struct Case { const char* what; int modelType; double x, n, q; };
    const Case cases[] = {
        {"one year at birth", 1, 0.0, 1.0, s0 / (1.0 + s0)},
        {"model type 2: infant value 0.5 is odds 1", 2, 0.0, 1.0, s0Type2 / (1.0 + s0Type2)},
        {"hump at its peak", 1, 10.0, 1.0, s10 / (1.0 + s10)},
        {"width 2.5 takes three whole years", 1, 0.0, 2.5, threeYears},
        {"width 0", 1, 5.0, 0.0, 0.0},
        {"negative width", 1, 5.0, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Law(c.modelType).EvalIntervalQ(kHand, c.x, c.n), c.q, 1e-15);
        EXPECT_NEAR(Law(c.modelType).SurvivalBetween(kHand, c.x, c.x + c.n), 1.0 - c.q, 1e-15);
    }
}

// Nodes stay probabilities: type 2's aging value 1.024 at 10 is certain
// death (the odds would be negative), kept just below 1.
TEST(HeligmanPollard8Law, NodeProbabilitiesStayBelowOne) {
    EXPECT_EQ(Law(2).NodeQ(kHand, 10.0), 1.0 - 1e-12);
    EXPECT_NEAR(Law(1).NodeQ(kHand, 10.0), Law(1).EvalIntervalQ(kHand, 10.0, 1.0), 1e-15);
    HeligmanPollard8Params undefined = kHand;
    undefined.E = 0.0;
    undefined.F = 0.0;  // 0 times the infinite log of y / 0
    EXPECT_TRUE(std::isnan(Law(1).NodeQ(undefined, 3.0)));
}

// The first year of life is lived at a constant force: its rate is
// -ln(1 - q); a later year's rate is q / (1 - q/2).
TEST(HeligmanPollard8Law, RatesOfOneYear) {
    HeligmanPollard8ASDR rates;
    const HeligmanPollard8 law = Law(1);
    const double q0 = law.EvalIntervalQ(kHand, 0.0, 1.0), q1 = law.EvalIntervalQ(kHand, 1.0, 1.0);
    EXPECT_NEAR(rates.EvalIntervalRate(kHand, 0.0, 1.0), -std::log(1.0 - q0), 1e-14);
    EXPECT_NEAR(rates.EvalIntervalRate(kHand, 1.0, 1.0), q1 / (1.0 - q1 / 2.0), 1e-14);
    // An open interval counts as 100 years and ends early once nobody is left.
    EXPECT_EQ(rates.EvalIntervalRate(kHand, 10.0, kInf), rates.EvalIntervalRate(kHand, 10.0, 100.0));
    EXPECT_TRUE(std::isnan(rates.EvalIntervalRate(kHand, 10.0, 0.0)));
}

TEST(HeligmanPollard8Law, Losses) {
    struct Case { const char* errType; double fitted, observed, w, loss; };
    const Case cases[] = {
        {"REL", 0.02, 0.01, 2.0, 2.0},
        {"REL", 0.0002, 0.0, 1.0, 1.0},  // an observed 0 counts as 0.0001
        {"poisson", 0.02, 0.01, 3.0, 3.0 * (0.02 - 0.01 * std::log(0.02))},
        {"NORMAL", 0.02, 0.01, 1.0, 0.0001 / 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errType);
        HeligmanPollard8 law;
        std::string err;
        ASSERT_TRUE(law.SetErrType(c.errType, err)) << err;
        EXPECT_NEAR(law.Loss(c.fitted, c.observed, c.w), c.loss, 1e-15);
    }
}

TEST(HeligmanPollard8Law, Refusals) {
    struct Case { const char* what; std::function<bool(std::string&)> call; const char* message; };
    const MortData sevenRows =
        mortality_testing::RateRows({0, 1, 5, 10, 15, 20, 25}, 0.01, [](double) { return 0.001; });
    const Case cases[] = {
        {"type 3", [](std::string& e) { return HeligmanPollard8().SetModelType(3, e); },
         "HeligmanPollard8: Unknown model type 3"},
        {"rates, type 0", [](std::string& e) { return HeligmanPollard8ASDR().SetModelType(0, e); },
         "HeligmanPollard8ASDR: Unknown model type 0"},
        {"errtype abc", [](std::string& e) { return HeligmanPollard8().SetErrType("abc", e); }, "Unknown errtype: ABC"},
        {"rates, NORMAL", [](std::string& e) { return HeligmanPollard8ASDR().SetErrType("Normal", e); },
         "Unknown errtype: NORMAL"},
        {"tol", [](std::string& e) { return HeligmanPollard8().SetTol(0.0, e); },
         "HeligmanPollard8: tol must be positive"},
        {"negative start", [](std::string& e) { return HeligmanPollard8().SetEstart(-1.0, e); }, "Estart < 0.0"},
        {"sizes", [](std::string& e) { return HeligmanPollard8().SetData({0, 1}, {1, 4}, {0.01}, e, 0.0); },
         "HeligmanPollard: x, n and q must have same size"},
        {"open width",
         [](std::string& e) { return HeligmanPollard8().SetData({0, 1}, {1, kInf}, {0.01, 1.0}, e, 0.0); },
         "Err: HeligmanPollard8: width inf of the interval from age 1 is not a positive finite number."},
        {"probability",
         [](std::string& e) { return HeligmanPollard8().SetData({0, 1}, {1, 4}, {0.01, std::nan("")}, e, 0.0); },
         "Err: HeligmanPollard8: death probability nan of the interval from age 1 is not between 0 and 1."},
        {"seven rows", [&](std::string& e) { return HeligmanPollard8ASDR().SetData(sevenRows, e); },
         "HeligmanPollard8ASDR: number of points less than 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_FALSE(c.call(err));
        EXPECT_EQ(err, c.message);
    }
}

// Two laws: type 1 near published Australian male values of the 1970s
// (its odds pass 1 in the late nineties), type 2 a lower schedule whose
// aging probability stays below 0.3 to age 100.
struct Truth {
    const char* name;
    int modelType;
    HeligmanPollard8Params p;
};
const Truth kTruths[] = {
    {"type 1", 1, {0.0016, 0.0112, 0.1112, 0.00163, 16.71, 20.03, 0.0000502, 1.1074}},
    {"type 2", 2, {0.0005, 0.02, 0.1, 0.0005, 10.0, 22.0, 0.00002, 1.1}},
};

// The data's interval ends: abridged 1, 5, .., 85, or single years 1 .. 100;
// each layout then has an open interval.
std::vector<double> Ends(bool abridged) {
    std::vector<double> ends;
    if (abridged) {
        ends.push_back(1);
        for (int a = 5; a <= 85; a += 5) ends.push_back(a);
    } else {
        for (int a = 1; a <= 100; ++a) ends.push_back(a);
    }
    return ends;
}

// The law's one-year probability at y.
OneYearQ QOf(int modelType, const HeligmanPollard8Params& p) {
    return [law = Law(modelType), p](double y) { return law.EvalIntervalQ(p, y, 1.0); };
}

std::unique_ptr<MortBuildMethod> Method(const std::string& extraInfo) {
    return MethodOf("HELIGMAN_POLLARD8:" + extraInfo);
}

// A population of 100000 persons a year at birth falling to 10000 at 100.
const char* StorePopulation() {
    Object o;
    o.m_Name = "HP8Pop";
    o.m_Type = "PCURVE";
    o.SetProperty("Population", {PropertyValue("Test")});
    o.SetProperty("Date", {PropertyValue(20200101)});
    o.SetProperty("BuildMethod", {PropertyValue("CONSTANT_DENSITY")});
    PropertyTable numbers;
    for (int a = 0; a <= 110; a += 10) {
        numbers.At("Age").emplace_back(static_cast<double>(a));
        numbers.At("Number").emplace_back(a < 110 ? 10 * 100000.0 * std::pow(0.1, a / 100.0) : 0.0);
    }
    o.SetSubtable("Numbers", numbers);
    mortality_testing::Store(o);
    return "HP8Pop";
}

// The fit gives back the law it was fed: the one-year probabilities of
// the curve within 1% of the law's at ages 0-99, from survival fractions
// and from rates, abridged and by single years, with the relative error
// and with Poisson and normal errors weighted by a population (measured:
// at most 0.4%, on the abridged type-1 data; 2.2e-5 with the weights).
TEST(HeligmanPollard8Method, RecoversTheLaw) {
    const std::string population = StorePopulation();
    struct Case { const char* errors; bool rates; };
    const Case cases[] = {{"", false},
                          {"", true},
                          {",\"ERRTYPE=POISSON\",\"PCURVE=HP8Pop\"", false},
                          {",\"ERRTYPE=NORMAL\",\"PCURVE=HP8Pop\"", false},
                          {",\"ERRTYPE=POISSON\",\"PCURVE=HP8Pop\"", true}};
    for (const Truth& t : kTruths) {
        for (const Case& c : cases) {
            for (const bool abridged : {true, false}) {
                SCOPED_TRACE(std::string(t.name) + (abridged ? ", abridged" : ", single years") +
                             (c.rates ? ", rates " : ", survival ") + c.errors);
                const auto method = Method("\"MODELTYPE=" + std::to_string(t.modelType) + "\"" + c.errors);
                std::string err;
                if (c.rates) {
                    ASSERT_TRUE(method->BuildFromDR(LawRates(QOf(t.modelType, t.p), Ends(abridged)), err)) << err;
                } else {
                    const Nodes n = LawNodes(QOf(t.modelType, t.p), Ends(abridged));
                    ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
                }
                for (int a = 0; a < 100; ++a) {
                    const double q = Law(t.modelType).NodeQ(t.p, a);
                    EXPECT_NEAR(OneYearQOf(*method, a), q, 0.01 * q) << "at age " << a;
                }
            }
        }
    }
    ObjectPool::Instance().Delete(population, "PCURVE");
}

// Without weights the likelihood errors need not meet the law (the penalty
// 0.001 (E/20)^4 alone moves E): the fit's objective is at most 1e-3 above
// the law's own, and e0 within 0.1 year of the law's (measured: at or below
// the law's in every case, by up to 68% for normal errors, e0 within 0.011).
TEST(HeligmanPollard8Method, LikelihoodFitsWithoutWeights) {
    for (const Truth& t : kTruths) {
        for (const char* errType : {"POISSON", "NORMAL"}) {
            for (const bool abridged : {true, false}) {
                SCOPED_TRACE(std::string(t.name) + ", " + errType + (abridged ? ", abridged" : ", single years"));
                const Nodes n = LawNodes(QOf(t.modelType, t.p), Ends(abridged));
                HeligmanPollard8 model = Law(t.modelType);
                std::vector<double> x{0.0}, w, q;
                for (std::size_t i = 0; i + 1 < n.xend.size(); ++i) {
                    if (i > 0) x.push_back(n.xend[i - 1]);
                    w.push_back(n.xend[i] - x.back());
                    q.push_back(1.0 - n.sf[i] / (i == 0 ? 1.0 : n.sf[i - 1]));
                }
                std::string err;
                ASSERT_TRUE(model.SetData(x, w, q, err, n.openYears) && model.SetErrType(errType, err)) << err;
                HeligmanPollard8Params fitted;
                ASSERT_TRUE(model.FitBest(fitted, err)) << err;
                EXPECT_LE(model.FullObjective(fitted), model.FullObjective(t.p) * (1.0 + 1e-3));
                const auto method =
                    Method("\"MODELTYPE=" + std::to_string(t.modelType) + "\",\"ERRTYPE=" + errType + "\"");
                ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
                EXPECT_NEAR(LifeExpectancy(*method), LawLifeExpectancy(QOf(t.modelType, t.p), 100), 0.1);
            }
        }
    }
}

// Model type 2 with G = 5e-5 and H = 1.11: G H^y reaches 1 at 95, where
// the literal odds turn negative (q(100) would be 1.70). Fitted on data to
// 85 the curve still falls to 100: those years are certain death, a
// probability just below 1.
TEST(HeligmanPollard8Method, CertainDeathKeepsTheCurveFalling) {
    const HeligmanPollard8Params steep{0.0005, 0.02, 0.1, 0.0005, 10.0, 22.0, 5e-5, 1.11};
    const Nodes n = LawNodes(QOf(2, steep), Ends(true));
    const auto method = Method("\"MODELTYPE=2\"");
    std::string err;
    ASSERT_TRUE(method->BuildFromSF({n.xend.begin(), n.xend.end() - 1}, {n.sf.begin(), n.sf.end() - 1}, 0.0, err))
        << err;
    EXPECT_GT(OneYearQOf(*method, 97.0), 0.999);
    double previous = 1.0;
    for (int k = 1; k <= 1100; ++k) {
        double sf = 0, years = 0;
        ASSERT_TRUE(method->SF(k / 10.0, sf, years, err)) << err;
        EXPECT_GE(sf, 0.0) << "at age " << k / 10.0;
        EXPECT_LE(sf, previous) << "at age " << k / 10.0;
        previous = sf;
    }
}

// The years lived beyond the data are compared from the end of the last
// interval, where the open node's years begin: at the law itself only the
// penalty on E is left for the law's own years.
TEST(HeligmanPollard8Law, OpenYearsCompareLikeWithLike) {
    const Truth& t = kTruths[0];
    const Nodes n = LawNodes(QOf(1, t.p), Ends(true));
    const parametric_law::NodeIntervals data = parametric_law::LeadingIntervals(n.xend, n.sf);
    const parametric_law::YearsBeyond lived = parametric_law::LivedBeyond(QOf(1, t.p), 85.0);
    const double penalty = 0.001 * std::pow(t.p.E / 20.0, 4);
    for (const double target : {n.openYears, 1.5 * n.openYears}) {
        SCOPED_TRACE(target);
        HeligmanPollard8 model;
        std::string err;
        ASSERT_TRUE(model.SetData(data.x, data.n, data.q, err, target)) << err;
        const double term = (lived.years - target) / lived.scale;
        EXPECT_NEAR(model.FullObjective(t.p), penalty + term * term, 1e-14);
    }
}

// The years lived beyond the data (the open node's) are fitted from the end
// of the last interval: a target half as long again as the law's pulls the
// fitted years beyond 85 towards it.
TEST(HeligmanPollard8Method, OpenYearsPullTheTail) {
    const Truth& t = kTruths[0];
    const Nodes n = LawNodes(QOf(1, t.p), Ends(true));
    const double target = 1.5 * n.openYears;
    const auto yearsBeyond85 = [&](double openYears) {
        const auto method = Method("");
        std::string err;
        EXPECT_TRUE(method->BuildFromSF(n.xend, n.sf, openYears, err)) << err;
        double s85 = 0, y85 = 0, s = 0, e0 = 0;
        EXPECT_TRUE(method->SF(85.0, s85, y85, err) && method->SF(kInf, s, e0, err)) << err;
        return e0 - y85;
    };
    const double without = yearsBeyond85(0.0), with = yearsBeyond85(target);
    EXPECT_NEAR(without, n.openYears, 0.01 * n.openYears);
    EXPECT_GT(with, without + 0.1 * (target - without));
}

// Years without deaths: the relative loss compares with 0.0001, the
// Poisson loss with nothing; both fits end on a usable curve, its e0
// within a year of the data's (the relative loss counts each such year as
// an error of 100% or more, which pulls the childhood component down;
// measured 0.71 and 0.014 years).
TEST(HeligmanPollard8Method, ZeroObservationsGiveAFiniteFit) {
    const Truth& t = kTruths[0];
    Nodes n = LawNodes(QOf(1, t.p), Ends(false));
    for (int a = 5; a < 12; ++a) n.sf[a] = n.sf[a - 1];  // no deaths at ages 5 .. 11
    for (const char* errType : {"REL", "POISSON"}) {
        SCOPED_TRACE(errType);
        const auto method = Method(std::string("\"ERRTYPE=") + errType + "\"");
        std::string err;
        ASSERT_TRUE(method->BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
        HybridForceMortBuildMethod data;
        ASSERT_TRUE(data.BuildFromSF(n.xend, n.sf, n.openYears, err)) << err;
        EXPECT_NEAR(LifeExpectancy(*method), LifeExpectancy(data), 1.0);
    }
}

// FitBest fails where neither fit did: here the weights of a population
// curve that does not exist.
TEST(HeligmanPollard8Law, BothFitsFailing) {
    const Nodes n = LawNodes(QOf(1, kTruths[0].p), Ends(true));
    std::vector<double> x{0.0}, w, q;
    for (std::size_t i = 0; i + 1 < n.xend.size(); ++i) {
        if (i > 0) x.push_back(n.xend[i - 1]);
        w.push_back(n.xend[i] - x.back());
        q.push_back(1.0 - n.sf[i] / (i == 0 ? 1.0 : n.sf[i - 1]));
    }
    HeligmanPollard8 model;
    std::string err;
    ASSERT_TRUE(model.SetData(x, w, q, err, 0.0)) << err;
    model.SetPCurve("HP8NoSuchPop");
    HeligmanPollard8Params p;
    EXPECT_FALSE(model.Fit(p, err));
    EXPECT_EQ(err, "Err: PCurve object HP8NoSuchPop does not exist in the pool.");
    EXPECT_FALSE(model.FitBest(p, err));
    EXPECT_EQ(err, "Both Fit and FitAll failed");
}

TEST(HeligmanPollard8Method, ExtraInfo) {
    struct Case { const char* extraInfo; const char* message; };
    const Case cases[] = {
        {"\"MODELTYPE=2.9\"", ""},  // type 2
        {"\"errtype=poisson\",\"H=1.09\"", ""},
        {"\"MODELTYPE=3\"", "HeligmanPollard8: Unknown model type 3"},
        {"\"ERRTYPE=abc\"", "Unknown errtype: ABC"},
        {"\"A=-0.1\"", "Astart < 0.0"},
        {"\"A\"", "Problem parsing extra info element:A"},
        {"\"ZZ=abc\"", "Problem parsing value of extra info element :ZZ=abc"},
        {"\"ZZ=1\"", "Unknown parameter in extra info element ZZ=1"},
        {"\"K=1\"", "Unknown parameter in extra info element K=1"},
        {"\"PCURVE=HP8NoSuchPop\"", "Err: PCurve object HP8NoSuchPop does not exist in the pool."},
    };
    const Nodes n = LawNodes(QOf(1, kTruths[0].p), Ends(true));
    const MortData rates = LawRates(QOf(1, kTruths[0].p), Ends(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraInfo);
        for (const bool fromRates : {false, true}) {
            const auto method = Method(c.extraInfo);
            std::string err;
            const bool built =
                fromRates ? method->BuildFromDR(rates, err) : method->BuildFromSF(n.xend, n.sf, 0.0, err);
            EXPECT_EQ(built, *c.message == '\0') << err;
            if (!built) {
                std::string expected = c.message;
                if (fromRates && expected.rfind("HeligmanPollard8:", 0) == 0) expected.insert(16, "ASDR");
                EXPECT_EQ(err, expected);
            }
        }
    }
    // Rates take no normal errors.
    const auto normal = Method("\"ERRTYPE=NORMAL\"");
    std::string err;
    EXPECT_FALSE(normal->BuildFromDR(rates, err));
    EXPECT_EQ(err, "Unknown errtype: NORMAL");
}

// The intervals are the leading nodes before an open or zero one, at least
// 8 of them; the curve runs to 100, or to the end of the data beyond it.
TEST(HeligmanPollard8Method, NodesAndCurveAges) {
    const HeligmanPollard8 law = Law(1);
    const HeligmanPollard8Params& p = kTruths[0].p;
    std::vector<double> ends = {1, 5, 10, 15, 20, 25, 30};
    Nodes n = LawNodes(QOf(1, p), ends);
    std::string err;
    EXPECT_FALSE(Method("")->BuildFromSF(n.xend, n.sf, 0.0, err));
    EXPECT_EQ(err, "UNABR: number of points less than 8");
    n.xend.insert(n.xend.end() - 1, 35.0);
    n.sf.insert(n.sf.end() - 1, 0.0);  // a zero node counts as the end
    EXPECT_FALSE(Method("")->BuildFromSF(n.xend, n.sf, 0.0, err));
    EXPECT_EQ(err, "UNABR: number of points less than 8");
    EXPECT_FALSE(Method("")->BuildFromSF({10.0, 300.0}, {0.9, 0.1}, 0.0, err));
    EXPECT_EQ(err, "UNABR: number of points less than 8");

    // Data to 110.5: closed nodes at 1 .. 110, so the curve is the law's to 110.
    ends = Ends(false);
    for (const double e : {105.0, 110.5}) ends.push_back(e);
    n = LawNodes(QOf(1, p), ends);
    const auto method = Method("");
    ASSERT_TRUE(method->BuildFromSF({n.xend.begin(), n.xend.end() - 1}, {n.sf.begin(), n.sf.end() - 1}, 0.0, err))
        << err;
    for (const double age : {100.0, 107.0, 110.0}) {
        SCOPED_TRACE(age);
        double sf = 0, years = 0;
        ASSERT_TRUE(method->SF(age, sf, years, err)) << err;
        EXPECT_NEAR(sf, law.SurvivalBetween(p, 0.0, age), 0.01 * sf);
    }
    EXPECT_FALSE(Method("")->BuildFromSF({1, 5, 10, 20, 40, 60, 80, 250}, {0.99, 0.98, 0.97, 0.95, 0.9, 0.8, 0.4, 1e-9},
                                         0.0, err));
    EXPECT_EQ(err, "Err: HeligmanPollard8: the data end at age 250, beyond the oldest age of a law's curve, 200.");
}

// Through the pool: the parameters GetMortParams reports give the curve's
// one-year probabilities back; a parameter table cannot define the curve.
TEST(HeligmanPollard8Method, ParametersRoundTrip) {
    using namespace mortality_testing;
    const Truth& t = kTruths[1];
    const MortData d = LawRates(QOf(2, t.p), Ends(true));
    std::vector<double> ages(d.x.begin(), d.x.end());
    Store(DeathRatesObject("HP8Rates", ages, d.value, "HELIGMAN_POLLARD8:\"MODELTYPE=2\""));
    PropertyMatrix params;
    std::string err;
    ASSERT_TRUE(GetMortParams("HP8Rates", params, err)) << err;
    ASSERT_EQ(params.size(), 8u);
    HeligmanPollard8Params p;
    double* fields[] = {&p.A, &p.B, &p.C, &p.D, &p.E, &p.F, &p.G, &p.H};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(params[k][0].GetString(), std::string(1, static_cast<char>('A' + k)));
        *fields[k] = params[k][1].GetDouble();
    }
    for (int a = 0; a < 100; ++a) {
        double q = 0;
        ASSERT_TRUE(DeathProb("HP8Rates", a, 1.0, q, err)) << err;
        EXPECT_NEAR(q, Law(2).NodeQ(p, a), 1e-9 * q) << "at age " << a;
    }
    UNABRMortBuildMethod method;
    PropertyTable table;
    EXPECT_FALSE(method.GetParametersTable(table, err));
    EXPECT_FALSE(method.SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
    ObjectPool::Instance().Delete("HP8Rates", "MORTALITY");
}

}  // namespace
