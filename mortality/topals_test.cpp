#include "mortality/topals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/testing.h"
#include "mortality/topals_testing.h"
#include "store/build_method.h"

namespace {

using namespace mortality_testing;
using namespace topals_testing;

// One-year rows [a, a + 1) at ages first .. last of c times the standard.
MortData ScaledRows(double c, int first = 0, int last = 99) {
    MortData d;
    for (int a = first; a <= last; ++a) {
        d.x.push_back(a);
        d.xend.push_back(a + 1);
        d.use.push_back(1);
        d.value.push_back(c * StandardRate(a));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

std::unique_ptr<MortBuildMethod> Topals(const std::string& extraInfo) {
    std::string name, err;
    std::vector<PropertyValue> elements;
    EXPECT_TRUE(ParseBuildMethod("TOPALS:" + extraInfo, name, elements, err)) << err;
    return CreateMortBuildMethod("TOPALS", elements);
}

std::vector<double> Row(const PropertyTable& table, const std::string& name) {
    const PropertyVector* values = table.Find(name);
    return values == nullptr ? std::vector<double>{} : ToDoubleVector(*values);
}

double IntervalRate(const MortBuildMethod& m, double a, double b) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    EXPECT_TRUE(m.SF(a, s0, y0, err) && m.SF(b, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

class TopalsTest : public ::testing::Test {
protected:
    Stored m_Standard{StandardObject("TopStd")};
};

// Rates c times the standard are fitted by the weights ln c (the basis sums
// to 1 on [0, 100), so exp(B w) = c there, each fitted rate equals its
// observation, and constant weights have no roughness). The reported
// penalised log-likelihood is that of the reported weights: the inner curve
// reproduces each one-year rate r_a = std_a exp(B(a) . w), so it is
// sum_a 3000 (y_a ln r_a - r_a) - penalty sum_k (w_k - w_(k-1))^2.
TEST_F(TopalsTest, RatesProportionalToTheStandardGiveWeightsLnC) {
    for (double c : {0.6, 1.0, 1.7}) {
        SCOPED_TRACE(c);
        const MortData data = ScaledRows(c);
        auto m = Topals("3000,\"TopStd\",\"TOL=1e-10\"");
        std::string err;
        ASSERT_TRUE(m->BuildFromDR(data, err)) << err;
        PropertyTable table;
        ASSERT_TRUE(m->GetParametersTable(table, err));
        const std::vector<double> w = Row(table, "BSplineWeights");
        ASSERT_EQ(w.size(), 7u);
        for (double wk : w) EXPECT_NEAR(wk, std::log(c), 1e-4);
        for (std::uint32_t i = 0; i < data.n; ++i) {
            SCOPED_TRACE(data.x[i]);
            EXPECT_NEAR(IntervalRate(*m, data.x[i], data.xend[i]), data.value[i], 1e-4 * data.value[i]);
        }

        BSplines basis(1);
        ASSERT_TRUE(basis.SetKnots({0, 1, 10, 20, 40, 70, 100}, err)) << err;
        double logLik = 0;
        for (std::uint32_t i = 0; i < data.n; ++i) {
            std::vector<double> b;
            ASSERT_TRUE(basis.Evaluate(data.x[i], b, err)) << err;
            double eta = 0;
            for (std::size_t j = 0; j < w.size(); ++j) eta += b[j] * w[j];
            const double r = StandardRate(static_cast<int>(data.x[i])) * std::exp(eta);
            logLik += 3000 * (data.value[i] * std::log(r) - r);
        }
        double roughness = 0;
        for (std::size_t k = 1; k < w.size(); ++k) roughness += (w[k] - w[k - 1]) * (w[k] - w[k - 1]);
        ASSERT_EQ(Row(table, "PenalizedLogLik").size(), 1u);
        EXPECT_NEAR(Row(table, "PenalizedLogLik")[0], logLik - roughness, 1e-9 * std::abs(logLik));
        EXPECT_EQ(table.Find("StandardMortHandle")->at(0).GetString(), "TopStd");
        EXPECT_EQ(table.Find("StandardMortHandle")->at(0).GetKind(), PropertyKind::String);
    }
}

// The same from survival fractions: nodes at ages 1 .. 100 of the curve of
// c times the standard. Each fitted interval probability meets its
// observation at the weights ln c, where q ln p - p is largest.
TEST_F(TopalsTest, SurvivalFractionsOfAScaledStandardGiveWeightsLnC) {
    std::vector<double> rates;
    for (int a = 0; a < 100; ++a) rates.push_back(1.4 * StandardRate(a));
    LinearSurvFracMortBuildMethod truth;
    std::string err;
    ASSERT_TRUE(truth.BuildFromOneYearRates(rates, err)) << err;
    std::vector<double> xend, sf;
    for (int a = 5; a <= 100; a += 5) {
        double s = 0, y = 0;
        ASSERT_TRUE(truth.SF(a, s, y, err)) << err;
        xend.push_back(a);
        sf.push_back(s);
    }
    auto m = Topals("1000,\"TopStd\",\"TOL=1e-10\"");
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(m->GetParametersTable(table, err));
    for (double wk : Row(table, "BSplineWeights")) EXPECT_NEAR(wk, std::log(1.4), 1e-4);
    for (int a = 0; a < 100; a += 7) {
        EXPECT_NEAR(IntervalRate(*m, a, a + 1), rates[a], 1e-4 * rates[a]) << "at age " << a;
    }
}

// One-year probabilities with the row of age 50 left out: the probability
// bootstrap fits once (its first node set) and its later sweeps keep that
// curve. Without the gap the bootstrap builds once from the running
// products of 1 - q. Either way the fit is close to c times the standard.
TEST_F(TopalsTest, BuildFromProbabilitiesWithAGapFitsOnce) {
    for (bool gap : {true, false}) {
        SCOPED_TRACE(gap ? "gap" : "contiguous");
        MortData d;
        for (int a = 0; a <= 100; ++a) {
            if (gap && a == 50) continue;
            const bool open = a == 100;
            d.x.push_back(a);
            d.xend.push_back(open ? kInf : a + 1);
            d.use.push_back(1);
            d.value.push_back(open ? 1.0 : 1.0 - std::exp(-1.2 * StandardRate(a)));
        }
        d.n = static_cast<std::uint32_t>(d.x.size());
        TopalsMortBuildMethod m;
        std::string name, err;
        ASSERT_TRUE(ParseBuildMethod("TOPALS:3000,\"TopStd\"", name, m.m_ExtraInfo, err)) << err;
        ASSERT_TRUE(m.BuildFromDP(d, 1.5, err)) << err;
        EXPECT_EQ(m.FitCount(), 1);
        for (int a : {1, 30, 49, 50, 51, 80, 99}) {
            const double rate = IntervalRate(m, a, a + 1);
            EXPECT_NEAR(rate, 1.2 * StandardRate(a), 0.03 * rate) << "at age " << a;
        }
    }
}

// The stationary exposures: from constant-rate data the constant-force curve
// has l = exp(-m x) and Y(x) = (1 - exp(-m x)) / m at every age, so the
// exposure of [a, a + 1) is P (Y(a + 1) - Y(a)) / Y(120), raised to 1 where
// it is smaller (from age 14 with P = 50). "p=" is read as "P=".
TEST_F(TopalsTest, StationaryExposuresFollowTheDataCurve) {
    const double m = 0.03;
    MortData d;
    for (int a = 0; a < 100; ++a) {
        d.x.push_back(a);
        d.xend.push_back(a + 1);
        d.use.push_back(1);
        d.value.push_back(m);
    }
    d.n = 100;
    const auto years = [m](double x) { return (1 - std::exp(-m * x)) / m; };
    for (const char* element : {"\"P=50\"", "\"p=50\""}) {
        SCOPED_TRACE(element);
        TopalsMortBuildMethod method;
        std::string name, err;
        ASSERT_TRUE(ParseBuildMethod(std::string("TOPALS:") + element + ",\"TopStd\"", name, method.m_ExtraInfo, err));
        ASSERT_TRUE(method.BuildFromDR(d, err)) << err;
        ASSERT_EQ(method.Exposures().size(), 100u);
        int floored = 0;
        for (int a = 0; a < 100; ++a) {
            const double expected = 50 * (years(a + 1) - years(a)) / years(120);
            if (expected < 1) ++floored;
            EXPECT_NEAR(method.Exposures()[a], std::max(expected, 1.0), 1e-12 * expected) << "at age " << a;
        }
        EXPECT_EQ(floored, 86);
    }
}

// A PCURVE of one-year numbers: each exposure is the number of its year,
// 1 where the curve holds fewer; survival-fraction builds divide the
// exposure by the interval's length.
TEST_F(TopalsTest, PopulationExposuresAreTheCurvesNumbers) {
    std::vector<double> numbers;
    for (int a = 0; a <= 100; ++a) numbers.push_back(a < 90 ? 1000.0 - 10 * a : 0.5);
    const Stored stored(OneYearPCurve("TopPop", numbers));

    TopalsMortBuildMethod rates;
    std::string name, err;
    ASSERT_TRUE(ParseBuildMethod("TOPALS:\"TopPop\",\"TopStd\"", name, rates.m_ExtraInfo, err));
    ASSERT_TRUE(rates.BuildFromDR(ScaledRows(1.1), err)) << err;
    for (int a = 0; a < 100; ++a) {
        EXPECT_NEAR(rates.Exposures()[a], std::max(numbers[a], 1.0), 1e-9) << "at age " << a;
    }

    TopalsMortBuildMethod nodes;
    nodes.m_ExtraInfo = rates.m_ExtraInfo;
    ASSERT_TRUE(nodes.BuildFromSF({10, 50, 95, kInf}, {0.99, 0.9, 0.2, 0}, 3, err)) << err;
    // Sums of 1000 - 10 a over [0, 10), [10, 50) and [50, 90), with 5 x 0.5 from
    // 90 to 95, each divided by its length.
    EXPECT_NEAR(nodes.Exposures()[0], 9550 / 10.0, 1e-9);
    EXPECT_NEAR(nodes.Exposures()[1], 28200 / 40.0, 1e-9);
    EXPECT_NEAR(nodes.Exposures()[2], 12202.5 / 45.0, 1e-9);
}

struct MessageCase {
    const char* extraInfo;
    const char* message;
};

// Extra-info elements and standards that a build refuses, with the message.
const MessageCase kRefused[] = {
    {"", "Err: Mortality object  does not exist in the pool."},
    {"\"P=0\",\"TopStd\"", "Total population <= 0"},
    {"\"P=x\",\"TopStd\"", "Problem parsing total population: P=x"},
    {"\"Q=5000\",\"TopStd\"", "Err: PCurve object Q=5000 does not exist in the pool."},
    {"0,\"TopStd\"", "Problem parsing extrainfo element 0"},
    {"-10,\"TopStd\"", "Problem parsing extrainfo element -10"},
    {",\"TopStd\"", "Problem parsing extrainfo element "},
    {"3000,\"NoSuchStd\"", "Err: Mortality object NoSuchStd does not exist in the pool."},
    {"3000,\"TopZero\"", "Non-positive death rate in standard curve"},
    {"3000,\"TopStd\",\"KNOTS=0|20|10\"", "Knots must be not decreasing"},
    {"3000,\"TopStd\",\"KNOTS=0|x\"", "Problem converting knot point x to a float"},
    {"3000,\"TopStd\",\"KNOTS=\"", "No knots specified in string "},
    {"3000,\"TopStd\",\"KNOTS=5\"", "BSplines: less than 2 knots"},
    {"3000,\"TopStd\",\"DEGREE=0\"", "B-Spline degree 0 is less than 1"},
    {"3000,\"TopStd\",\"DEGREE=two\"", "Problem converting B-Spline degree two to a number"},
    {"3000,\"TopStd\",\"DEGREE=21\"", "Err: BSpline degree above 20: 21"},
    {"3000,\"TopStd\",\"PENALTY=x\"", "Problem converting penalty x to a number"},
    {"3000,\"TopStd\",\"TOL=0\"", "Tolerance must be positive"},
    {"3000,\"TopStd\",\"TOL=x\"", "Problem converting tolerance x to a number"},
    {"3000,\"TopStd\",\"XX=1\"", "Unknown parameter in extra info element XX=1"},
    {"3000,\"TopStd\",\"KNOTS\"", "Problem parsing extra info element:KNOTS"},
};

TEST_F(TopalsTest, RefusedExtraInfoAndStandards) {
    double (*zeroAt40)(int) = [](int a) { return a == 40 ? 0.0 : StandardRate(a); };
    const Stored zero(StandardObject("TopZero", zeroAt40));
    for (const MessageCase& c : kRefused) {
        SCOPED_TRACE(c.extraInfo);
        auto m = Topals(c.extraInfo);
        std::string err;
        EXPECT_FALSE(m->BuildFromDR(ScaledRows(1.2), err));
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(m->IsBuilt());
        double s = 0, y = 0;
        EXPECT_FALSE(m->SF(10, s, y, err));
        EXPECT_EQ(err, "Curve has not yet been built");
    }
}

// The number of weights is the number of breakpoints + degree - 1; equal
// breakpoints and a negative penalty are accepted; a degree is truncated.
TEST_F(TopalsTest, WeightCountsFollowKnotsAndDegree) {
    const struct {
        const char* keys;
        std::size_t weights;
    } cases[] = {
        {"", 7},
        {",\"KNOTS=0|10|20|40|70|100\",\"DEGREE=2\"", 7},
        {",\"KNOTS=0|1|5|10|20|40|70|100\",\"DEGREE=1\"", 8},
        {",\"KNOTS=0|10|10|20\"", 4},
        {",\"DEGREE=2.7\"", 8},
        {",\"PENALTY=-1\"", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto m = Topals(std::string("3000,\"TopStd\"") + c.keys);
        std::string err;
        ASSERT_TRUE(m->BuildFromDR(ScaledRows(0.9), err)) << err;
        PropertyTable table;
        ASSERT_TRUE(m->GetParametersTable(table, err));
        EXPECT_EQ(Row(table, "BSplineWeights").size(), c.weights);
    }
}

// Data a fit cannot use are refused, and a refused rebuild keeps the curve
// and the parameters of the build before it.
TEST_F(TopalsTest, RefusedDataLeaveTheEarlierCurve) {
    auto m = Topals("3000,\"TopStd\"");
    std::string err;
    ASSERT_TRUE(m->BuildFromDR(ScaledRows(1.3), err)) << err;
    double s0 = 0, y0 = 0;
    ASSERT_TRUE(m->SF(70, s0, y0, err));
    PropertyTable before;
    ASSERT_TRUE(m->GetParametersTable(before, err));

    struct Bad {
        const char* what;
        MortData data;
        const char* message;
    };
    std::vector<Bad> bad;
    bad.push_back({"negative rate", ScaledRows(1.3), "Err: TOPALS: death rate -0.01 at age 50 must be a finite "
                                                      "number of at least 0."});
    bad.back().data.value[50] = -0.01;
    bad.push_back({"rate not a number", ScaledRows(1.3), "Err: TOPALS: death rate nan at age 50 must be a finite "
                                                         "number of at least 0."});
    bad.back().data.value[50] = std::nan("");
    bad.push_back(
        {"negative age", ScaledRows(1.3, -1, 99), "Err: TOPALS: the age interval from -1 starts below age 0."});
    bad.push_back({"empty interval", ScaledRows(1.3), "Err: TOPALS: the age interval from 50 to 50 does not end after "
                                                      "it starts."});
    bad.back().data.xend[50] = 50;
    bad.push_back({"no rows", MortData{}, "Err: TOPALS: no death rates to fit."});
    bad.push_back({"many knots", ScaledRows(1.3), "Err: TOPALS: 101 knots of degree 1 give 101 basis functions; at "
                                                  "most 100 can be fitted."});
    for (Bad& b : bad) {
        SCOPED_TRACE(b.what);
        if (std::string(b.what) == "many knots") {
            std::string knots = "KNOTS=0";
            for (int k = 1; k <= 100; ++k) knots += "|" + std::to_string(k);
            m->m_ExtraInfo.push_back(PropertyValue(knots));
        }
        EXPECT_FALSE(m->BuildFromDR(b.data, err));
        EXPECT_EQ(err, b.message);
        double s = 0, y = 0;
        ASSERT_TRUE(m->SF(70, s, y, err)) << err;
        EXPECT_EQ(s, s0);
        EXPECT_EQ(y, y0);
        PropertyTable after;
        ASSERT_TRUE(m->GetParametersTable(after, err));
        EXPECT_EQ(Row(after, "BSplineWeights"), Row(before, "BSplineWeights"));
    }
}

TEST_F(TopalsTest, SurvivalFractionsItCannotUse) {
    const struct {
        std::vector<double> xend, sf;
        const char* message;
    } cases[] = {
        {{}, {}, "Empty survival curve"},
        {{kInf}, {0}, "No finitie maturies"},
        {{10, 5}, {0.9, 0.8}, "Err: TOPALS: survival node age 5 must be finite and above 10, the age before it."},
        {{10, 20}, {0.9, 0.95}, "Err: TOPALS: survival fraction 0.95 at age 20 must lie from 0 to 0.9, the one "
                                "before, which must be above 0."},
        {{10, 20}, {0, 0}, "Err: TOPALS: survival fraction 0 at age 20 must lie from 0 to 0, the one before, which "
                           "must be above 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto m = Topals("3000,\"TopStd\"");
        std::string err;
        EXPECT_FALSE(m->BuildFromSF(c.xend, c.sf, 5, err));
        EXPECT_EQ(err, c.message);
    }
}

// Through the pool: a TOPALS object answers the measures and its parameter
// table; one that names itself as its standard gets the pool's message.
TEST_F(TopalsTest, ThroughThePool) {
    const MortData data = ScaledRows(1.25);
    const Stored curve(DeathRatesObject("TopCurve", data.x, data.value, "TOPALS:3000,\"TopStd\""));
    double rate = 0;
    std::string err;
    ASSERT_TRUE(DeathRate("TopCurve", 60, 1, rate, err)) << err;
    EXPECT_NEAR(rate, 1.25 * StandardRate(60), 0.01 * rate);
    PropertyMatrix params;
    ASSERT_TRUE(GetMortParams("TopCurve", params, err)) << err;
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0][0].GetString(), "StandardMortHandle");
    EXPECT_EQ(params[1].size(), 8u);  // the name and 7 weights
    EXPECT_EQ(params[2][0].GetString(), "PenalizedLogLik");

    const Stored self(DeathRatesObject("TopSelf", data.x, data.value, "TOPALS:3000,\"TopSelf\""));
    EXPECT_FALSE(DeathRate("TopSelf", 60, 1, rate, err));
    EXPECT_EQ(err, "Err: Mortality object TopSelf is needed while it is being built: it names itself, directly or "
                   "through other objects, as a standard or reference.");
}

// Rates of hundreds a year (the rows of a fuzz input, against an abridged
// standard) fit one-year rates so high that l underflows to 0: the curve
// still answers every age with l in [0, 1], never rising, and finite years
// that never fall (at the last node above 0, l and the years once came out
// as infinity x 0 = NaN).
TEST_F(TopalsTest, RatesSoHighThatSurvivalUnderflowsStillAnswer) {
    std::vector<double> ages = {0, 1}, rates;
    for (int a = 5; a <= 100; a += 5) ages.push_back(a);
    for (double a : ages) rates.push_back(a < 1 ? 0.01 : 0.0005 + 0.00003 * std::exp(0.1 * (a + 0.5)));
    const Stored abridged(DeathRatesObject("TopAbridged", ages, rates));
    MortData d;
    d.x = {0, 5, 15};
    d.xend = {5, 15, kInf};
    d.use = {1, 1, 1};
    d.value = {500, 1100, 2};
    d.n = 3;
    auto m = Topals("3000,\"TopAbridged\"");
    std::string err;
    ASSERT_TRUE(m->BuildFromDR(d, err)) << err;
    double before = 1, yearsBefore = 0;
    bool underflowed = false;
    for (int k = 1; k <= 1010; ++k) {
        const double x = k < 1010 ? k / 10.0 : kInf;
        SCOPED_TRACE(x);
        double s = 0, y = 0;
        ASSERT_TRUE(m->SF(x, s, y, err)) << err;
        EXPECT_TRUE(s >= 0 && s <= before) << s;
        EXPECT_TRUE(std::isfinite(y) && y >= yearsBefore) << y;
        underflowed = underflowed || s == 0;
        before = s;
        yearsBefore = y;
    }
    EXPECT_TRUE(underflowed);
}

}  // namespace
