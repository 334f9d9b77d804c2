#include "mortality/calibrated_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mortality/calibration_data_testing.h"
#include "mortality/sf_testing.h"
#include "store/build_method.h"

namespace {

using cs_testing::CurvedTheta;
using cs_testing::LinearTheta;
using Matrix = CalibratedSplineModel::Matrix;
using sf_testing::At;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFirstSF = 0.993;

const char* const kNames[] = {"CALIBRATED_SPLINE",     "MALE_CALIBRATED_SPLINE",     "FEMALE_CALIBRATED_SPLINE",
                              "MOD_CALIBRATED_SPLINE", "MALE_MOD_CALIBRATED_SPLINE", "FEMALE_MOD_CALIBRATED_SPLINE"};

// The fixture's calibration data under both default names, and the model
// of its grid for making data.
class CalibratedSplineTest : public ::testing::Test {
protected:
    void SetUp() override {
        cs_testing::StoreCSData(kMaleCSData);
        cs_testing::StoreCSData(kFemaleCSData);
        std::string err;
        ASSERT_TRUE(LoadCSData(kMaleCSData, m_Data, err)) << err;
    }
    void TearDown() override {
        ObjectPool::Instance().Delete(kMaleCSData, "RESULTS");
        ObjectPool::Instance().Delete(kFemaleCSData, "RESULTS");
    }

    // Rows 0-1, 1-5, 5-10, ..., 80-85 and 85+ with the model's own rates of
    // theta; the infant rate gives l(1) = kFirstSF.
    MortData ModelRates(const std::vector<double>& theta) const {
        MortData d;
        std::vector<double> x = {1};
        for (int a = 5; a <= 85; a += 5) x.push_back(a);
        d.x = x;
        d.xend.assign(x.begin() + 1, x.end());
        d.xend.push_back(kInf);
        d.n = static_cast<std::uint32_t>(x.size());
        d.use.assign(d.n, 1.0);
        std::vector<double> rates;
        Matrix j;
        std::string err;
        const CalibratedSplineModel model(m_Data, kFirstSF);
        EXPECT_TRUE(model.DeathRate(theta, d, rates, j, err)) << err;
        d.value = rates;
        d.x.insert(d.x.begin(), 0.0);
        d.xend.insert(d.xend.begin(), 1.0);
        d.use.insert(d.use.begin(), 1.0);
        d.value.insert(d.value.begin(), 2 * (1 - kFirstSF) / (1 + kFirstSF));
        ++d.n;
        return d;
    }

    // Nodes 1, 5, 10, ..., 100 with the model's l of theta.
    void ModelFractions(const std::vector<double>& theta, std::vector<double>& xend, std::vector<double>& sf) const {
        const std::vector<double> l = CalibratedSplineModel(m_Data, kFirstSF).Survival(theta);
        xend = {1};
        for (int a = 5; a <= 100; a += 5) xend.push_back(a);
        sf.clear();
        for (double a : xend) sf.push_back(l[static_cast<std::size_t>(a) - 1]);
    }

    static std::unique_ptr<CalibratedSplineFrame> Create(const std::string& name,
                                                         const std::string& extraInfo = "") {
        std::string method, err;
        std::vector<PropertyValue> elements;
        EXPECT_TRUE(ParseBuildMethod(name + (extraInfo.empty() ? "" : ":" + extraInfo), method, elements, err))
            << err;
        std::unique_ptr<MortBuildMethod> m = CreateMortBuildMethod(name, elements);
        EXPECT_NE(m, nullptr) << name;
        return std::unique_ptr<CalibratedSplineFrame>(dynamic_cast<CalibratedSplineFrame*>(m.release()));
    }

    CalibrationData m_Data;
};

// Data made by the model from a theta that the penalty does not see are a
// fixed point of both steps: every name, from rates and from fractions,
// gives back theta and the model's l at ages 1 .. 100.
TEST_F(CalibratedSplineTest, RecoversThetaFromItsOwnData) {
    const std::vector<double> theta = LinearTheta();
    const std::vector<double> l = CalibratedSplineModel(m_Data, kFirstSF).Survival(theta);
    const MortData rates = ModelRates(theta);
    std::vector<double> xend, sf;
    ModelFractions(theta, xend, sf);
    for (const char* name : kNames) {
        for (const bool fromRates : {true, false}) {
            SCOPED_TRACE(std::string(name) + (fromRates ? " from rates" : " from fractions"));
            auto m = Create(name);
            std::string err;
            ASSERT_TRUE(fromRates ? m->BuildFromDR(rates, err) : m->BuildFromSF(xend, sf, 0.0, err)) << err;
            ASSERT_EQ(m->Coefficients().size(), theta.size());
            for (std::size_t k = 0; k < theta.size(); ++k) EXPECT_NEAR(m->Coefficients()[k], theta[k], 1e-6);
            for (int a = 1; a <= 100; ++a) {
                EXPECT_NEAR(At(*m, a).sf, l[a - 1], 1e-6 * l[a - 1]) << "age " << a;
            }
            // The model's rates from the fitted curve's nodes.
            for (std::uint32_t i = 1; i < rates.n; ++i) {
                const double x = rates.x[i], xe = std::min(rates.xend[i], 100.0);
                std::vector<double> fitted(100);
                for (int a = 1; a <= 100; ++a) fitted[a - 1] = At(*m, a).sf;
                double years = 0;
                for (int a = static_cast<int>(x); a < static_cast<int>(xe); ++a) years += (fitted[a - 1] + fitted[a]) / 2;
                const double rate = (fitted[static_cast<int>(x) - 1] - fitted[static_cast<int>(xe) - 1]) / years;
                EXPECT_NEAR(rate, rates.value[i], 1e-6 * rates.value[i]) << "from age " << x;
            }
        }
    }
}

// Away from a fixed point the two steps part: from the same start (the
// same provisional curve of the same data) they end at different
// coefficients, both near the data.
TEST_F(CalibratedSplineTest, TheTwoStepsGoDifferentWays) {
    const MortData rates = ModelRates(CurvedTheta());
    std::vector<double> xend, sf;
    ModelFractions(CurvedTheta(), xend, sf);
    for (const bool fromRates : {true, false}) {
        SCOPED_TRACE(fromRates ? "from rates" : "from fractions");
        auto plain = Create("CALIBRATED_SPLINE");
        auto poisson = Create("MOD_CALIBRATED_SPLINE");
        std::string err;
        for (CalibratedSplineFrame* m : {plain.get(), poisson.get()}) {
            ASSERT_TRUE(fromRates ? m->BuildFromDR(rates, err) : m->BuildFromSF(xend, sf, 0.0, err)) << err;
        }
        double largest = 0;
        for (std::size_t k = 0; k < 13; ++k) {
            largest = std::max(largest, std::abs(plain->Coefficients()[k] - poisson->Coefficients()[k]));
        }
        EXPECT_GT(largest, 1e-3);
        // Both stay close to the data, which the penalty smooths: l at 60
        // within 2.5% (measured 1.7% and 1.5%).
        const double l60 = CalibratedSplineModel(m_Data, kFirstSF).Survival(CurvedTheta())[59];
        EXPECT_NEAR(At(*plain, 60).sf, l60, 0.025 * l60);
        EXPECT_NEAR(At(*poisson, 60).sf, l60, 0.025 * l60);
    }
}

// A population curve of the given persons per year of age from 0 to 120.
std::string StorePopulation(const std::string& name, double perYear) {
    Object o;
    o.m_Name = name;
    o.m_Type = "PCURVE";
    o.SetProperty("Population", {PropertyValue("Test")});
    o.SetProperty("Date", {PropertyValue(20200101)});
    o.SetProperty("BuildMethod", {PropertyValue("CONSTANT_DENSITY")});
    PropertyTable numbers;
    for (int a = 0; a <= 120; a += 10) {
        numbers.At("Age").emplace_back(static_cast<double>(a));
        numbers.At("Number").emplace_back(a < 120 ? 10 * perYear : 0.0);
    }
    o.SetSubtable("Numbers", numbers);
    return ObjectPool::Instance().Add(name, "PCURVE", o);
}

// The extra info of every name: the exposure (flat, stationary, from a
// population curve) and the calibration data.
TEST_F(CalibratedSplineTest, ExtraInfo) {
    const MortData rates = ModelRates(CurvedTheta());
    StorePopulation("CsPopTiny", 0.001);
    StorePopulation("CsPop", 2000);
    // A stiffer penalty under the female default name.
    cs_testing::StoreCSData(kFemaleCSData, {.penalty = 1e4});
    struct Case {
        const char* what;
        const char* extraInfo;
        const char* sameAs;  // another extra info that gives the same coefficients; "" none
        const char* message;  // "" the build succeeds
    };
    const Case cases[] = {
        {"the defaults are a flat 1000 and the male data", "", "1000,\"DefaultCSData_Mort-M\"", ""},
        {"a flat exposure given as a text", "\"1000\"", "1000", ""},
        {"the data named", "1000,\"DefaultCSData_Mort-F\"", "", ""},
        // Five persons in all: every stationary exposure is below 1 and
        // becomes 1; the key in any case.
        {"P=5", "\"P=5\"", "1", ""},
        {"p=5", "\"p=5\"", "1", ""},
        {"P=100000", "\"P=100000\"", "", ""},
        {"a population of a thousandth of a person a year", "\"CsPopTiny\"", "1", ""},
        {"a population curve", "\"CsPop:0\"", "", ""},
        {"P=", "\"P=\"", "", "Problem parsing total population: P="},
        {"P=abc", "\"P=abc\"", "", "Problem parsing total population: P=abc"},
        {"P=0", "\"P=0\"", "", "Total population <= 0"},
        {"a zero exposure", "0", "", "Problem parsing extrainfo element 0"},
        {"a negative exposure", "-2.5", "", "Problem parsing extrainfo element -2.5"},
        {"a population curve not in the pool", "\"POP2010\"", "", "Err: PCurve object POP2010 does not exist in the pool."},
        {"calibration data not in the pool", "1000,\"CsNowhere\"", "",
         "Could not find results object CsNowhere with ResultsType=CSDATA"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"CALIBRATED_SPLINE", "MOD_CALIBRATED_SPLINE"}) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            auto m = Create(name, c.extraInfo);
            std::string err;
            const bool built = m->BuildFromDR(rates, err);
            EXPECT_EQ(built, c.message[0] == 0) << err;
            if (!built) {
                EXPECT_EQ(err, c.message);
                EXPECT_FALSE(m->IsBuilt());
                continue;
            }
            auto flat = Create(name, "1000");
            ASSERT_TRUE(flat->BuildFromDR(rates, err)) << err;
            if (c.sameAs[0] != 0) {
                auto same = Create(name, c.sameAs);
                ASSERT_TRUE(same->BuildFromDR(rates, err)) << err;
                EXPECT_EQ(m->Coefficients(), same->Coefficients());
            } else {
                EXPECT_NE(m->Coefficients(), flat->Coefficients());
            }
        }
    }
    // The female variants read the female default, the others the male one.
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const bool female = std::string(name).rfind("FEMALE", 0) == 0;
        const bool mod = std::string(name).find("MOD") != std::string::npos;
        auto m = Create(name);
        auto named = Create(mod ? "MOD_CALIBRATED_SPLINE" : "CALIBRATED_SPLINE",
                            female ? "1000,\"DefaultCSData_Mort-F\"" : "1000,\"DefaultCSData_Mort-M\"");
        std::string err;
        ASSERT_TRUE(m->BuildFromDR(rates, err) && named->BuildFromDR(rates, err)) << err;
        EXPECT_EQ(m->Coefficients(), named->Coefficients());
    }
    ObjectPool::Instance().Delete("CsPopTiny", "PCURVE");
    ObjectPool::Instance().Delete("CsPop", "PCURVE");
}

TEST_F(CalibratedSplineTest, DataTheBuildsRefuse) {
    const MortData good = ModelRates(LinearTheta());
    std::vector<double> xend, sf;
    ModelFractions(LinearTheta(), xend, sf);
    MortData noInfant = good;
    noInfant.x.erase(noInfant.x.begin());
    noInfant.xend.erase(noInfant.xend.begin());
    noInfant.use.erase(noInfant.use.begin());
    noInfant.value.erase(noInfant.value.begin());
    --noInfant.n;
    MortData oneRate = good;
    oneRate.n = 1;
    oneRate.x.resize(1);
    oneRate.xend.resize(1);
    oneRate.use.resize(1);
    oneRate.value.resize(1);
    MortData overlapping = good;
    overlapping.x[1] = 0.5;
    MortData negative = good;
    negative.value[4] = -0.001;
    MortData notANumber = good;
    notANumber.value[4] = std::nan("");
    MortData noSurvivors = good;
    noSurvivors.value[0] = 2.0;

    struct RateCase {
        const char* what;
        const MortData& data;
        const char* message;
    };
    const RateCase rateCases[] = {
        {"first row 1-5", noInfant, "BuildFromDR: No infant mortality rate"},
        {"one rate", oneRate, "BuildFromDR: Num rates <= 1"},
        {"a row from age 0.5", overlapping,
         "Err: The death-rate row from age 0.5 starts below age 1, where the calibrated-spline model begins."},
        {"a negative rate", negative,
         "Err: Death rate -0.001 from age 15 in the calibrated-spline build is not a finite number of 0 or more."},
        {"a rate that is not a number", notANumber,
         "Err: Death rate nan from age 15 in the calibrated-spline build is not a finite number of 0 or more."},
        {"an infant rate of 2", noSurvivors,
         "Err: The infant death rate 2 in the calibrated-spline build leaves no survivors at age 1: it must be below "
         "2."},
    };
    std::vector<double> from5(xend.begin() + 1, xend.end()), sfFrom5(sf.begin() + 1, sf.end());
    std::vector<double> rising = sf;
    rising[6] = rising[5] * 1.01;
    std::vector<double> repeated = xend;
    repeated[6] = repeated[5];
    struct NodeCase {
        const char* what;
        std::vector<double> xend, sf;
        std::string message;
    };
    const NodeCase nodeCases[] = {
        {"nodes from age 5", from5, sfFrom5, "CSMort_BuildFromSF: No infant survival fraction"},
        {"one node", {1}, {kFirstSF}, "BuildFromSF: Num survival fractions <= 1"},
        {"sizes", xend, std::vector<double>(sf.begin(), sf.end() - 1), "BuildFromSF: xend and sf must be same size"},
        {"a rising fraction", xend, rising,
         "Err: Survival fraction " + FormatNumber(rising[6]) +
             " at age 30 in the calibrated-spline build must be above 0 and at most " + FormatNumber(rising[5]) + "."},
        {"a repeated age", repeated, sf, "Err: Node age 25 in the calibrated-spline build is not a finite age above 25."},
        {"an infinite node before the last", {1, kInf, 10}, {kFirstSF, 0, 0.9},
         "Err: Node age inf in the calibrated-spline build is not a finite age above 1."},
    };
    for (const char* name : kNames) {
        for (const RateCase& c : rateCases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            auto m = Create(name);
            std::string err;
            EXPECT_FALSE(m->BuildFromDR(c.data, err));
            EXPECT_EQ(err, c.message);
        }
        for (const NodeCase& c : nodeCases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            auto m = Create(name);
            std::string err;
            EXPECT_FALSE(m->BuildFromSF(c.xend, c.sf, 0.0, err));
            EXPECT_EQ(err, c.message);
        }
    }
}

// A year without deaths is fitted (with weight (1 - 1/2) E / fit or E fit)
// but left out of the provisional curve.
TEST_F(CalibratedSplineTest, AZeroRateIsFitted) {
    const MortData rates = ModelRates(CurvedTheta());
    MortData zero = rates;
    zero.value[3] = 0.0;  // 10-15
    MortData gap = rates;
    for (std::vector<double>* v : {&gap.x, &gap.xend, &gap.use, &gap.value}) v->erase(v->begin() + 3);
    --gap.n;
    for (const char* name : {"CALIBRATED_SPLINE", "MOD_CALIBRATED_SPLINE"}) {
        SCOPED_TRACE(name);
        auto withZero = Create(name), withGap = Create(name), original = Create(name);
        std::string err;
        ASSERT_TRUE(withZero->BuildFromDR(zero, err) && withGap->BuildFromDR(gap, err) &&
                    original->BuildFromDR(rates, err))
            << err;
        const auto rate = [](const MortBuildMethod& m) {
            return (At(m, 10).sf - At(m, 15).sf) / (At(m, 15).years - At(m, 10).years);
        };
        EXPECT_GT(rate(*withZero), 0.0);
        EXPECT_LT(rate(*withZero), rate(*withGap));
        EXPECT_LT(rate(*withGap), 1.2 * rate(*original));
    }
}

// A node at +infinity is dropped from the fit; its open years feed only a
// stationary exposure.
TEST_F(CalibratedSplineTest, AnInfiniteNodeFeedsOnlyTheStationaryExposure) {
    std::vector<double> xend, sf;
    ModelFractions(CurvedTheta(), xend, sf);
    std::vector<double> openXend = xend, openSF = sf;
    openXend.push_back(kInf);
    openSF.push_back(0.0);
    for (const char* name : {"CALIBRATED_SPLINE", "MOD_CALIBRATED_SPLINE"}) {
        SCOPED_TRACE(name);
        auto closed = Create(name), open = Create(name), stationary = Create(name, "\"P=1000000\""),
             longer = Create(name, "\"P=1000000\"");
        std::string err;
        ASSERT_TRUE(closed->BuildFromSF(xend, sf, 0.0, err) && open->BuildFromSF(openXend, openSF, 0.01, err) &&
                    stationary->BuildFromSF(openXend, openSF, 0.01, err) &&
                    longer->BuildFromSF(openXend, openSF, 0.02, err))
            << err;
        EXPECT_EQ(open->Coefficients(), closed->Coefficients());
        EXPECT_NE(stationary->Coefficients(), longer->Coefficients());
    }
}

// A year without deaths in the data makes the provisional curve flat or
// rising there; the start takes the guarded values and the fit a finite
// curve that never rises.
TEST_F(CalibratedSplineTest, FlatSurvivalYearsBuild) {
    std::vector<double> xend, sf;
    ModelFractions(CurvedTheta(), xend, sf);
    sf[3] = sf[2];  // nobody dies from 10 to 15
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        auto m = Create(name);
        std::string err;
        ASSERT_TRUE(m->BuildFromSF(xend, sf, 0.0, err)) << err;
        double previous = 1.0;
        for (int k = 1; k <= 1200; ++k) {
            const sf_testing::Point p = At(*m, k / 10.0);
            ASSERT_TRUE(std::isfinite(p.sf) && std::isfinite(p.years)) << "at age " << k / 10.0;
            EXPECT_LE(p.sf, previous) << "at age " << k / 10.0;
            previous = p.sf;
        }
    }
}

// A ShapeMatrix with a negative diagonal entry leaves the rate build's
// system without a positive diagonal: it is solved by LU, not Cholesky.
TEST_F(CalibratedSplineTest, ANonPositiveDiagonalIsSolvedByLU) {
    Object o = cs_testing::CSDataObject("CsNegative");
    std::vector<std::vector<double>> shape = cs_testing::SecondDifferencePenalty(13, 10.0);
    shape[6][6] = -1e9;
    o.SetSubtable("ShapeMatrix", cs_testing::MatrixColumns(shape));
    ObjectPool::Instance().Add("CsNegative", "RESULTS", o);
    const MortData rates = ModelRates(CurvedTheta());
    for (const char* name : {"CALIBRATED_SPLINE", "MOD_CALIBRATED_SPLINE"}) {
        SCOPED_TRACE(name);
        auto m = Create(name, "1000,\"CsNegative\"");
        std::string err;
        ASSERT_TRUE(m->BuildFromDR(rates, err)) << err;
        for (double c : m->Coefficients()) EXPECT_TRUE(std::isfinite(c));
    }
    ObjectPool::Instance().Delete("CsNegative", "RESULTS");
}

// Probabilities over 0-1, 1-5, 5-10, ..., 80-85 and 85+ of the rates
// rate(x) at each row's middle, without the row from 40 (a gap) when asked.
MortData AbridgedProbabilities(const std::function<double(double)>& rate, bool gap) {
    MortData q;
    for (double x = 0; x < 85; x = x == 0 ? 1 : x == 1 ? 5 : x + 5) {
        const double end = x == 0 ? 1 : x == 1 ? 5 : x + 5;
        if (gap && x == 40) continue;
        q.x.push_back(x);
        q.xend.push_back(end);
        q.value.push_back(-std::expm1(-rate((x + end) / 2) * (end - x)));
    }
    q.x.push_back(85);
    q.xend.push_back(kInf);
    q.value.push_back(1.0);
    q.n = static_cast<std::uint32_t>(q.x.size());
    q.use.assign(q.n, 1.0);
    return q;
}

// From probabilities the bootstrap fits once, on its first nodes, and keeps
// that fit: the curve is the one BuildFromSF makes of those nodes, with a gap
// or without. On the realistic schedule below (infant decline, an accident
// hump near 21, a Gompertz rise of 9.5% a year) a refit at every rebuild
// would fail for the Poisson step: its curve passes above the node at 5, so
// that the bootstrap's next nodes rise from 5 to 10. A refused build leaves
// the curve.
TEST_F(CalibratedSplineTest, BuildsFromProbabilitiesFitOnceOnTheFirstNodes) {
    const auto realistic = [](double x) {
        const double infant = x < 1 ? 0.005 : 0.00045 * std::exp(-0.55 * (x - 1));
        return infant + 0.00008 + 0.00035 * std::exp(-std::pow((x - 21) / 5.0, 2)) + 0.000035 * std::exp(0.095 * x);
    };
    const std::vector<double> l = CalibratedSplineModel(m_Data, kFirstSF).Survival(CurvedTheta());
    // The fixture's curved theta: its average force over each row's whole years.
    const auto curved = [&l](double x) {
        const int a = std::max(1, static_cast<int>(x) - 2), b = a + 4;
        return std::log(l[a - 1] / l[b - 1]) / 4;
    };
    cs_testing::StoreCSData("CsGrid110", {.breakpointCount = 12, .omega = 110});
    struct Case {
        const char* what;
        MortData data;
        const char* extraInfo;
    };
    const Case cases[] = {
        {"realistic, gap", AbridgedProbabilities(realistic, true), "1000,\"CsGrid110\""},
        {"realistic, no gap", AbridgedProbabilities(realistic, false), "1000,\"CsGrid110\""},
        {"curved, gap", AbridgedProbabilities(curved, true), ""},
    };
    for (const char* name : kNames) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            auto fromProbabilities = Create(name, c.extraInfo), fromNodes = Create(name, c.extraInfo);
            std::string err;
            ASSERT_TRUE(fromProbabilities->BuildFromDP(c.data, 6.0, err)) << err;
            std::vector<double> xend, sf;
            double openYears = 0;
            ASSERT_TRUE(fromNodes->InitSFFromDP(c.data, 6.0, xend, sf, openYears, err)) << err;
            ASSERT_TRUE(fromNodes->BuildFromSF(xend, sf, openYears, err)) << err;
            EXPECT_EQ(fromProbabilities->Coefficients(), fromNodes->Coefficients());
            for (const double x : {0.5, 1.0, 20.0, 42.5, 80.0, 100.0, kInf}) {
                EXPECT_EQ(At(*fromProbabilities, x).sf, At(*fromNodes, x).sf) << "at age " << x;
                EXPECT_EQ(At(*fromProbabilities, x).years, At(*fromNodes, x).years) << "at age " << x;
            }
            const double l60 = At(*fromProbabilities, 60).sf;
            MortData one = c.data;
            one.n = 1;
            for (std::vector<double>* v : {&one.x, &one.xend, &one.use, &one.value}) v->resize(1);
            EXPECT_FALSE(fromProbabilities->BuildFromDP(one, 6.0, err));
            EXPECT_EQ(err, "BuildFromSF: Num survival fractions <= 1");
            EXPECT_EQ(At(*fromProbabilities, 60).sf, l60);
        }
    }
    ObjectPool::Instance().Delete("CsGrid110", "RESULTS");
}

}  // namespace
