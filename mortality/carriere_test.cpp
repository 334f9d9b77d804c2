#include "mortality/carriere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mortality/sf_testing.h"
#include "mortality/testing.h"
#include "mortality/topals_testing.h"
#include "numeric/quadrature.h"
#include "store/build_method.h"

namespace {

using mortality_testing::kInf;
using sf_testing::At;
using sf_testing::Create;

// A schedule away from the default starts (e0 about 74): 2.5% die by the
// childhood component, 2% by the teenage one, the rest by the Gompertz
// component of mode 78 and dispersion 10.
constexpr CarriereParams kTruth = {0.025, 0.5, 0.45, 0.02, 19.0, 5.0, 78.0, 7.8};
constexpr CarriereParams kDefaults = {0.016, 0.3, 0.3, 0.01, 22.0, 22.0 / 6.0, 82.2, 82.2 / 11.5};

// The law's survival written out once more for the tests, without the
// limits above age 1000.
double TestSF(const CarriereParams& p, double x) {
    const double s1 = std::exp(-std::pow(x / p.M1, p.B1));
    const double s2 = -std::expm1(-std::pow(x / p.M2, -p.B2));
    const double sigma = p.M3 / p.B3, c = std::exp(-p.B3);
    const double s3 = std::exp(-c * std::expm1(x / sigma));
    return p.Psi1 * s1 + p.Psi2 * s2 + (1 - p.Psi1 - p.Psi2) * s3;
}

double Simpson(const std::function<double(double)>& f, double a, double b) {
    Integrator integrator;
    integrator.m_Tolerance = 1e-12;
    integrator.m_Function = f;
    double result = std::nan("");
    std::string err;
    EXPECT_TRUE(integrator.Integrate(a, b, result, err)) << err;
    return result;
}

// The integral of TestSF from 0 to x by Simpson's rule, smoothed by
// substitution: on [0, min(x, 100)] age = X w^10 (the childhood shape B1 < 1
// makes S steep at birth), on [100, 1000] plainly, beyond 1000 age =
// 1000 / v^40 (the teenage tail falls only as a power of age when B2 is
// near 1).
double QuadratureYears(const CarriereParams& p, double x) {
    const double near = std::min(x, 100.0);
    double years = Simpson(
        [&](double w) { return w == 0 ? 0 : TestSF(p, near * std::pow(w, 10)) * 10 * near * std::pow(w, 9); }, 0, 1);
    if (x > 100) years += Simpson([&](double age) { return TestSF(p, age); }, 100, std::min(x, 1000.0));
    if (x > 1000) {
        const double v0 = std::isinf(x) ? 0 : std::pow(1000 / x, 1.0 / 40);
        years += Simpson(
            [&](double v) {
                const double term = TestSF(p, 1000 / std::pow(v, 40)) * 40000 / std::pow(v, 41);
                return std::isfinite(term) ? term : 0.0;
            },
            v0, 1);
    }
    return years;
}

// Y(x) from the closed forms against the quadrature of S. Parameter sets:
// the defaults, the test schedule, a teenage shape near 1 (a heavy tail
// whose years come mostly from beyond 100), a childhood shape above 1.
TEST(CarriereLaw, YearsLivedAreTheIntegralOfSurvival) {
    const struct {
        const char* name;
        CarriereParams p;
    } cases[] = {
        {"defaults", kDefaults},
        {"test schedule", kTruth},
        {"B2 near 1", {0.02, 0.4, 0.35, 0.03, 15.0, 1.05, 80.0, 8.0}},
        {"B1 above 1", {0.05, 2.0, 1.5, 0.01, 25.0, 3.0, 70.0, 6.0}},
    };
    for (const auto& c : cases) {
        const CarriereLaw law(c.p);
        for (const double x : {0.5, 1.0, 5.0, 15.0, 40.0, 80.0, 100.0, kInf}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(x));
            double sf = 0, years = 0;
            std::string err;
            ASSERT_TRUE(law.At(x, sf, years, err)) << err;
            EXPECT_NEAR(sf, std::isinf(x) ? 0.0 : TestSF(c.p, x), 1e-14);
            const double expected = QuadratureYears(c.p, x);
            EXPECT_NEAR(years, expected, 1e-8 * expected);
        }
    }
}

constexpr CarriereParams kTeenageShapeAtBound = {0.0284358922538748, 12245.993110017936, 0.091544958425164427,
                                                  0.0074302524854512339, 18.093857115663042, 1.0000000000000615,
                                                  100.87139656254887, 5.9517216013057705};

// The years lived by the teenage shape at its bound between 18 and 18.1 and
// at each end, from mpmath 1.3.0 at 40 digits: quad(S, [18, 18.1]) and
// M2 gammainc(1 - 1 / B2, u) + x (1 - e^(-u)) with u = (x / M2)^(-B2).
TEST(CarriereLaw, TeenageYearsAtTheShapeBoundAreTheIntegralOfSurvival) {
    const CarriereLaw law(kTeenageShapeAtBound);
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    ASSERT_TRUE(law.At(18.0, s0, y0, err)) << err;
    ASSERT_TRUE(law.At(18.1, s1, y1, err)) << err;
    EXPECT_NEAR(y1 - y0, 0.0980478838740681, 1e-9);
    CarriereParams teenage = kTeenageShapeAtBound;
    teenage.Psi1 = 0;
    teenage.Psi2 = 1;
    const CarriereLaw alone(teenage);
    ASSERT_TRUE(alone.At(18.0, s0, y0, err)) << err;
    ASSERT_TRUE(alone.At(18.1, s1, y1, err)) << err;
    EXPECT_NEAR(y0, 15.347581913576007, 1e-12 * 15.3);
    EXPECT_NEAR(y1, 15.410883293655726, 1e-12 * 15.4);
}

// Survival never rises, so the years lived over [x, x + h] lie between
// h S(x + h) and h S(x). The steep shape is a fit to old-age rates only
// (B1 near 127): at young ages its Weibull u = (x / M1)^B1 underflows. The
// teenage shape at its bound is a fit to sparse probabilities (B2 = 1 +
// 6e-14): its Gamma(1 - 1 / B2, u) near u = 1 is the small difference of two
// numbers near 1 / (1 - 1 / B2) = 1.6e13.
TEST(CarriereLaw, YearsOfEachIntervalLieBetweenItsSurvivalBounds) {
    const struct {
        const char* name;
        CarriereParams p;
    } cases[] = {
        {"defaults", kDefaults},
        {"steep fit to old ages", {0.757584, 70.1859, 126.701, 3.1382e-7, 14.622, 8.22687, 72.8397, 8.8854}},
        {"teenage shape at its bound", kTeenageShapeAtBound},
    };
    const double h = 0.1;
    for (const auto& c : cases) {
        const CarriereLaw law(c.p);
        for (const double x : {0.0, 0.05, 0.1, 0.2, 1.0, 10.0, 18.0, 18.1, 60.0, 69.0, 70.0, 71.0, 80.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(x));
            double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
            std::string err;
            ASSERT_TRUE(law.At(x, s0, y0, err)) << err;
            ASSERT_TRUE(law.At(x + h, s1, y1, err)) << err;
            EXPECT_LE(y1 - y0, h * s0 * (1 + 1e-12));
            EXPECT_GE(y1 - y0, h * s1 * (1 - 1e-12));
        }
    }
}

// Single-year rows 0 .. 99 and the open row from 100, of the test schedule.
MortData LawRates(const CarriereParams& p) {
    const CarriereLaw law(p);
    MortData d;
    for (int a = 0; a <= 100; ++a) {
        const double n = a < 100 ? 1.0 : kInf;
        d.x.push_back(a);
        d.xend.push_back(a + n);
        d.use.push_back(1);
        d.value.push_back(law.Rate(a, n));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// The same rows as probabilities of dying from TestSF (1 in the open row).
MortData LawProbabilities(const CarriereParams& p) {
    MortData d = LawRates(p);
    for (int a = 0; a <= 100; ++a) d.value[a] = a < 100 ? 1 - TestSF(p, a + 1) / (a == 0 ? 1 : TestSF(p, a)) : 1;
    return d;
}

// Rows without the one from age 50, which leaves a gap.
MortData WithoutAge50(MortData d) {
    for (auto* v : {&d.x, &d.xend, &d.use, &d.value}) v->erase(v->begin() + 50);
    --d.n;
    return d;
}

// The law fitted to its own rates or probabilities, from the default starts:
// one-year probabilities within 2% at 0 .. 99 and e0 within 0.1 year.
TEST(CarriereMortBuildMethod, FitsTheLawFromItsRatesAndProbabilities) {
    const CarriereLaw truth(kTruth);
    double sInf = 0, e0 = 0;
    std::string err;
    ASSERT_TRUE(truth.At(kInf, sInf, e0, err)) << err;
    const struct {
        const char* name;
        std::function<bool(MortBuildMethod&, std::string&)> build;
    } cases[] = {
        {"rates", [](MortBuildMethod& m, std::string& e) { return m.BuildFromDR(LawRates(kTruth), e); }},
        {"probabilities", [](MortBuildMethod& m, std::string& e) { return m.BuildFromDP(LawProbabilities(kTruth), 0, e); }},
        {"probabilities with a gap",
         [](MortBuildMethod& m, std::string& e) { return m.BuildFromDP(WithoutAge50(LawProbabilities(kTruth)), 0, e); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Create("CARRIERE");
        ASSERT_TRUE(c.build(*m, err)) << err;
        for (int a = 0; a < 100; ++a) {
            SCOPED_TRACE(a);
            const double q = 1 - At(*m, a + 1).sf / At(*m, a).sf;
            const double expected = truth.Probability(a, 1);
            EXPECT_NEAR(q, expected, 0.02 * expected);
        }
        EXPECT_NEAR(At(*m, kInf).years, e0, 0.1);
    }
}

// Nodes of the law's own survival at ages 1 .. 100 and an open node.
TEST(CarriereMortBuildMethod, FitsSurvivalFractionNodes) {
    std::vector<double> xend, sf;
    for (int a = 1; a <= 100; ++a) {
        xend.push_back(a);
        sf.push_back(TestSF(kTruth, a));
    }
    xend.push_back(kInf);
    sf.push_back(0);
    auto m = Create("CARRIERE");
    std::string err;
    ASSERT_TRUE(m->BuildFromSF(xend, sf, 1.0, err)) << err;
    for (const double a : {1.0, 10.0, 20.0, 50.0, 80.0}) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(At(*m, a).sf, TestSF(kTruth, a), 2e-3);
    }
}

PropertyTable Table(const CarriereParams& p, double sse = 0) {
    const double values[] = {p.Psi1, p.M1, p.B1, p.Psi2, p.M2, p.B2, p.M3, p.B3, sse};
    const char* names[] = {"Psi1", "M1", "B1", "Psi2", "M2", "B2", "M3", "B3", "SSE"};
    PropertyTable table;
    for (int k = 0; k < 9; ++k) table.At(names[k]) = {PropertyValue(values[k])};
    return table;
}

CarriereParams Fitted(const MortBuildMethod& m) {
    return dynamic_cast<const CarriereMortBuildMethod&>(m).Parameters();
}

void ExpectParams(const CarriereParams& got, const CarriereParams& want) {
    EXPECT_EQ(got.Psi1, want.Psi1);
    EXPECT_EQ(got.M1, want.M1);
    EXPECT_EQ(got.B1, want.B1);
    EXPECT_EQ(got.Psi2, want.Psi2);
    EXPECT_EQ(got.M2, want.M2);
    EXPECT_EQ(got.B2, want.B2);
    EXPECT_EQ(got.M3, want.M3);
    EXPECT_EQ(got.B3, want.B3);
}

// The Poisson objective of the fitted law on LawRates with weights w(x).
void ExpectPoissonSSE(const MortBuildMethod& m, const std::function<double(double)>& w) {
    const MortData d = LawRates(kTruth);
    const CarriereLaw law(Fitted(m));
    double sum = 0;
    for (std::uint32_t i = 0; i < d.n; ++i) {
        const double p = law.Rate(d.x[i], d.xend[i] - d.x[i]);
        sum += w(d.x[i]) * (p - d.value[i] * std::log(p));
    }
    EXPECT_NEAR(dynamic_cast<const CarriereMortBuildMethod&>(m).SSE(), sum, 1e-12 * std::abs(sum));
}

// The rows of LawRates with five more closed single years above 100 and
// the open row from 105; above 100 the rates are scaled by factor.
MortData RatesBeyond100(double factor) {
    MortData d = LawRates(kTruth);
    const CarriereLaw law(kTruth);
    d.xend[100] = 101;
    d.value[100] = law.Rate(100, 1);
    for (int a = 101; a <= 105; ++a) {
        const double n = a < 105 ? 1.0 : kInf;
        d.x.push_back(a);
        d.xend.push_back(a + n);
        d.use.push_back(1);
        d.value.push_back(factor * law.Rate(a, n));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// The edge cases, each a build (or a parameter table) and what it gives.
TEST(CarriereMortBuildMethod, EdgeCases) {
    MortData seven = LawRates(kTruth);
    for (auto* v : {&seven.x, &seven.xend, &seven.use, &seven.value}) v->resize(7);
    seven.n = 7;
    seven.xend[6] = kInf;
    const CarriereLaw truth(kTruth);
    struct Case {
        const char* name;
        std::function<bool(MortBuildMethod&, std::string&)> build;
        const char* message;  // empty: the build succeeds and check runs
        std::function<void(const MortBuildMethod&)> check = nullptr;
    };
    const auto fromRates = [](const MortData& d) {
        return [d](MortBuildMethod& m, std::string& err) { return m.BuildFromDR(d, err); };
    };
    const auto withRates = [](const char* extra, const MortData& d) {
        return [extra, d](MortBuildMethod& m, std::string& err) {
            std::string name;
            return ParseBuildMethod(std::string("CARRIERE:") + extra, name, m.m_ExtraInfo, err) &&
                   m.BuildFromDR(d, err);
        };
    };
    const auto fromTable = [](const PropertyTable& t) {
        return [t](MortBuildMethod& m, std::string& err) { return m.SetParametersTable(t, err); };
    };
    PropertyTable withNaN = Table(kTruth);
    withNaN.At("M2") = {PropertyValue(std::nan(""))};
    std::vector<double> persons;
    for (int a = 0; a <= 100; ++a) persons.push_back(1000 + 10 * a);
    mortality_testing::Store(topals_testing::OneYearPCurve("CarrierePop", persons));
    const Case cases[] = {
        {"seven intervals", fromRates(seven), "CARRIERE: number of points less than 8"},
        {"seven finite nodes and an open one",
         [](MortBuildMethod& m, std::string& err) {
             return m.BuildFromSF({1, 2, 3, 4, 5, 6, 7, kInf}, {.9, .8, .7, .6, .5, .4, .3, 0}, 1, err);
         },
         "CARRIERE: number of points less than 8"},
        {"FITCHILDHOOD=0 holds the childhood parameters", withRates("\"FITCHILDHOOD=0\"", LawRates(kTruth)), "",
         [](const MortBuildMethod& m) {
             EXPECT_EQ(Fitted(m).Psi1, kDefaults.Psi1);
             EXPECT_EQ(Fitted(m).M1, kDefaults.M1);
             EXPECT_EQ(Fitted(m).B1, kDefaults.B1);
             EXPECT_NE(Fitted(m).M3, kDefaults.M3);
         }},
        // The SSE is the Poisson objective: the sum of w (p - v ln p) over
        // the rows, w = 1, or the persons of a population curve.
        {"ERRTYPE=poisson", withRates("\"ERRTYPE=poisson\"", LawRates(kTruth)), "",
         [](const MortBuildMethod& m) { ExpectPoissonSSE(m, [](double) { return 1.0; }); }},
        {"ERRTYPE=POISSON with PCURVE weights", withRates("\"ERRTYPE=POISSON\",\"PCURVE=CarrierePop\"", LawRates(kTruth)),
         "", [](const MortBuildMethod& m) { ExpectPoissonSSE(m, [](double x) { return 1000 + 10 * x; }); }},
        {"PCURVE naming nothing", withRates("\"PCURVE=NoCarrierePop\"", LawRates(kTruth)),
         "Err: PCurve object NoCarrierePop does not exist in the pool."},
        {"ERRTYPE=LOG", withRates("\"ERRTYPE=LOG\"", LawRates(kTruth)), "Carriere: Unknown ErrType: LOG"},
        {"PARAMS with eight numbers, nothing fitted",
         withRates("\"PARAMS=0.02|0.4|0.5|0.03|20|4|75|7\",\"FITCHILDHOOD=0\",\"FITTEENAGE=0\",\"FITADULT=0\"",
                   LawRates(kTruth)),
         "", [](const MortBuildMethod& m) { ExpectParams(Fitted(m), {0.02, 0.4, 0.5, 0.03, 20, 4, 75, 7}); }},
        {"PARAMS with seven numbers", withRates("\"PARAMS=0.02|0.4|0.5|0.03|20|4|75\"", LawRates(kTruth)),
         "String 0.02|0.4|0.5|0.03|20|4|75 does not specify 8 values"},
        {"an element without =", withRates("\"FITADULT\"", LawRates(kTruth)),
         "Problem parsing extra info element:FITADULT"},
        {"a value that is not a number", withRates("\"M3=old\"", LawRates(kTruth)),
         "Problem parsing value of extra info element :M3=old"},
        {"an unknown key", withRates("\"M4=1\"", LawRates(kTruth)), "Unknown parameter in extra info element M4=1"},
        // Rows from 101 on do not count: tripling their rates changes nothing.
        {"ages above 100", fromRates(RatesBeyond100(3)), "",
         [](const MortBuildMethod& m) {
             auto same = Create("CARRIERE");
             std::string err;
             ASSERT_TRUE(same->BuildFromDR(RatesBeyond100(1), err)) << err;
             ExpectParams(Fitted(m), Fitted(*same));
         }},
        // Held at a negative shape the law is undefined at every trial: the
        // objective is never a number, and neither fit counts.
        {"a law that is not defined anywhere", withRates("\"B1=-1\",\"FITB1=0\"", LawRates(kTruth)),
         "Carriere: Problem fitting weights: non-finite result and Carriere: Problem fitting everythint: non-finite "
         "result"},
        {"weights summing above 1", fromTable(Table({0.6, 0.3, 0.3, 0.5, 22, 3, 80, 7})), "Psi3 < 0.0"},
        {"B2 = 1 is taken", fromTable(Table({0.02, 0.3, 0.3, 0.01, 22, 1, 80, 7})), "",
         [](const MortBuildMethod& m) {
             double s = 0, y = 0;
             std::string err;
             EXPECT_FALSE(m.SF(10, s, y, err));
             EXPECT_EQ(err, "InvWeibullSF: b <= 1.0");
         }},
        {"a table that is not a number", fromTable(withNaN), "Err: The M2 property in the parameter table of CARRIERE holds nan, which is not a finite number."},
        {"the table's rows in order", fromTable(Table(kTruth, 0.5)), "",
         [](const MortBuildMethod& m) {
             PropertyTable t;
             std::string err;
             ASSERT_TRUE(m.GetParametersTable(t, err)) << err;
             EXPECT_EQ(t.Keys(), (std::vector<std::string>{"Psi1", "M1", "B1", "Psi2", "M2", "B2", "M3", "B3", "SSE"}));
             EXPECT_EQ(t.Find("SSE")->at(0).GetDouble(), 0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Create("CARRIERE");
        std::string err;
        const bool built = c.build(*m, err);
        if (*c.message != '\0') {
            EXPECT_FALSE(built);
            EXPECT_EQ(err, c.message);
            EXPECT_FALSE(m->IsBuilt());
            continue;
        }
        ASSERT_TRUE(built) << err;
        if (c.check) c.check(*m);
    }
    ObjectPool::Instance().Delete("CarrierePop", "PCURVE");
}

// A value that is not a number is refused, naming its row, and a refused
// set leaves the parameters of the last one.
TEST(CarriereMortBuildMethod, SetParametersRefusesValuesThatAreNotNumbers) {
    CarriereMortBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.SetParameters(kTruth, 0.25, err)) << err;
    CarriereParams bad = kTruth;
    bad.B3 = std::nan("");
    EXPECT_FALSE(m.SetParameters(bad, 0, err));
    EXPECT_EQ(err, "Err: Carriere: B3 = nan is not a finite number.");
    EXPECT_FALSE(m.SetParameters(kTruth, kInf, err));
    EXPECT_EQ(err, "Err: Carriere: SSE = inf is not a finite number.");
    ExpectParams(m.Parameters(), kTruth);
    EXPECT_EQ(m.SSE(), 0.25);
}

}  // namespace
