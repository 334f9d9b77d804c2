#include "mortality/kernel_regression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/testing.h"

namespace {

using mortality_testing::kInf;

// The test schedule: m(a) = 0.005 e^{-a/2} + 0.0003 + 0.00002 e^{a/10}, per year.
double TestRate(double a) { return 0.005 * std::exp(-0.5 * a) + 0.0003 + 0.00002 * std::exp(0.1 * a); }

// 111 closed single-year rows [a, a+1) at the test rates; the raw hybrid-force
// curve reproduces each row's rate, so its one-year rates are TestRate(a).
MortData TestRates(double zeroAt = -1.0) {
    MortData data;
    for (int a = 0; a <= 110; ++a) {
        data.x.push_back(a);
        data.xend.push_back(a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(a == zeroAt ? 0.0 : TestRate(a));
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    return data;
}

// Survival nodes 1 .. 111 whose one-year probabilities are q(a) = 1 - e^{-m(a)}.
void TestSurvival(std::vector<double>& xend, std::vector<double>& sf) {
    double s = 1.0;
    for (int a = 0; a <= 110; ++a) {
        s *= std::exp(-TestRate(a));
        xend.push_back(a + 1.0);
        sf.push_back(s);
    }
}

// Reference: exp of the intercept of the weighted least-squares line through
// (age, ln m(age)), ages 0-110, weights normal densities of sd 5 about a:
// R 4.2.2, age <- 0:110; y <- log(m);
//   exp(coef(lm(y ~ I(age - a), weights = dnorm(age, a, 5)))[1]), a = 0 .. 110.
const double kWlsRates[111] = {
    0.0037668906267904743, 0.0027621442548228302, 0.0020737085137653866, 0.0015958464345272156, 
    0.0012598748593087579, 0.0010207822237053381, 0.00084878643682038816, 0.00072398012506671148, 
    0.00063291264039955838, 0.00056639237484836565, 0.00051806192594366039, 0.00048346587893180205, 
    0.00045943536067462212, 0.00044367889026495098, 0.00043450986260874954, 0.00043066609361967713, 
    0.000431191897436278, 0.00043536210376137645, 0.00044263308729829257, 0.00045261007197304449, 
    0.00046502349890857402, 0.00047971020435116148, 0.00049659736822631195, 0.00051568857485232702, 
    0.00053705198102036215, 0.00056081074774601562, 0.00058713580541123859, 0.0006162408671219657, 
    0.00064837947858625009, 0.00068384382711361149, 0.00072296502342278129, 0.00076611459971757988, 
    0.00081370701693022837, 0.00086620302879193928, 0.0009241138018237264, 0.00098800573445928129, 
    0.0010585059544082004, 0.0011363085018185161, 0.0012221812282782797, 0.0013169734598013991, 
    0.0014216244870972553, 0.0015371729597812441, 0.0016647672736308378, 0.0018056770521890501, 
    0.0019613058364565702, 0.0021332051094673597, 0.0023230897965078002, 0.002532855396865815, 
    0.002764596919510625, 0.003020629813223044, 0.0033035131016385579, 0.0036160749556590978, 
    0.0039614409599740621, 0.0043430653572669791, 0.0047647655833510348, 0.0052307604392816615, 
    0.0057457122827705579, 0.0063147736613419232, 0.0069436388540314057, 0.0076386008374750352, 
    0.0084066142464635056, 0.0092553649589826297, 0.010193347002028915, 0.011229947547733973, 
    0.012375540850292299, 0.013641592063662375, 0.015040771978906327, 0.016587083829324157, 0.018296003432329351, 
    0.020184634070502073, 0.022271877661782492, 0.024578623931810838, 0.027127959481600742, 0.029945398842869227, 
    0.03305913983341445, 0.036500345768149922, 0.040303457350190371, 0.04450653736344494, 0.049151651616465147, 
    0.054285289950110317, 0.059958831522555059, 0.066229059028259069, 0.073158726997134063, 0.080817189861070685, 
    0.089281096072377789, 0.098635155218059392, 0.10897298580095613, 0.12039805215958604, 0.13302469987942053, 
    0.14697930001673101, 0.16240151352211082, 0.17944568842941483, 0.19828240369012601, 0.21910017501409609, 
    0.24210733975868187, 0.26753413981080498, 0.29563502352158949, 0.32669119003674113, 0.3610134017647309, 
    0.39894509323302596, 0.44086580728452529, 0.48719499261830884, 0.53839620022749468, 0.59498172039210839, 
    0.65751770651298846, 0.72662983715932783, 0.80300957322043687, 0.88742107303839546, 0.9807088349373777, 
    1.0838061437618867, 1.1977444059940909
};

// The same on ln q with q(a) = 1 - exp(-m(a)).
const double kWlsProbs[111] = {
    0.0037600157213326857, 0.0027578840350642674, 0.0020710217441255508, 0.0015941182996435017, 
    0.0012587387315317255, 0.0010200169905239646, 0.00084825703715034123, 0.00072360288352698297, 
    0.00063263490117534764, 0.00056618043046211236, 0.0005178937921635656, 0.00048332692430194131, 
    0.00045931563280618946, 0.0004435714600410643, 0.00043440978431701918, 0.00043056974040238253, 
    0.00043109652666515881, 0.00043526556400308474, 0.00044253361321330555, 0.00045250613464753166, 
    0.00046491369185018002, 0.00047959315280284649, 0.00049647165361004972, 0.00051555266841173488, 
    0.00053690418195503041, 0.0005606491218137599, 0.00058695812036025741, 0.00061604452149943288, 
    0.00064816142048029031, 0.00068360045922160402, 0.00072269209049229122, 0.00076580705386486534, 
    0.00081335885558912106, 0.00086580709905935015, 0.00092366156371508686, 0.00098748697402328226, 
    0.0010579084357180931, 0.0011356175444836164, 0.0012213791942122228, 0.0013160391294300292, 
    0.0014205323008482694, 0.0015358920953990401, 0.0016632605233935988, 0.001803899456214759, 
    0.0019592030186581519, 0.0021307112509732968, 0.0023201251670389011, 0.0025293233470843504, 
    0.0027603802160460576, 0.0030155861720866082, 0.0032974697440451631, 0.0036088219716315364, 
    0.0039527232179955738, 0.0043325726408279201, 0.0047521205652604967, 0.0052155040193567238, 
    0.0057272857106621328, 0.0062924967397835216, 0.0069166833638221676, 0.0076059581381156061, 
    0.0083670557783767346, 0.0092073940959932748, 0.010135140365747957, 0.011159283486012648, 
    0.012289712284677167, 0.01353730030736577, 0.014913997395024272, 0.016432928312262663, 0.018108498621715555, 
    0.019956507908090025, 0.021994270332476706, 0.024240742335746818, 0.02671665710100778, 0.029444665119289632, 
    0.032449479868472728, 0.035758027199884052, 0.039399596515234905, 0.043405991192254127, 0.047811674962668881, 
    0.052653910042315316, 0.057972881741288416, 0.063811803025062286, 0.070216991043643803, 0.077237905995980655, 
    0.084927140879937801, 0.093340348781899882, 0.10253609258856029, 0.11257560077446109, 0.12352241300071073, 
    0.13544190190772282, 0.1484006644415824, 0.16246578916407656, 0.17770402610497979, 0.19418091078082617, 
    0.21195991720407675, 0.23110172461109565, 0.25166366802141915, 0.27369940198321407, 0.2972587558282464, 
    0.32238772701876284, 0.34912857099168798, 0.37751999883820386, 0.40759755601168796, 0.43939428559284388, 
    0.47294175756049023, 0.50827148050706283, 0.54541663323432488, 0.58441398995484561, 0.62530588136558263, 
    0.66814203712449394, 0.7129811856197934
};

double OneYearRate(const MortBuildMethod& method, double a) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    EXPECT_TRUE(method.SF(a, s0, y0, err) && method.SF(a + 1, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

double OneYearProb(const MortBuildMethod& method, double a) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    EXPECT_TRUE(method.SF(a, s0, y0, err) && method.SF(a + 1, s1, y1, err)) << err;
    return (s0 - s1) / s0;
}

std::vector<PropertyValue> Elements(std::initializer_list<const char*> texts) {
    std::vector<PropertyValue> elements;
    for (const char* text : texts) elements.emplace_back(std::string(text));
    return elements;
}

// The rebuilt curve reproduces its one-year rows to the hybrid-force
// solver's accuracy, far inside this relative tolerance.
constexpr double kRelTol = 1e-7;

TEST(KernelRegression, FixedGaussianBandwidthMatchesWeightedLeastSquares) {
    LPolyMortBuildMethod method;
    method.m_ExtraInfo = Elements({"KERNEL=GAUSSIAN", "BANDWIDTH=5", "DEGREE=1"});
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
    EXPECT_NEAR(OneYearRate(method, 0), TestRate(0), kRelTol * TestRate(0));  // below MINAGE = 1: raw
    for (int a = 1; a <= 110; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(OneYearRate(method, a), kWlsRates[a], kRelTol * kWlsRates[a]);
    }
}

TEST(KernelRegression, FromSurvivalFractionsSmoothsProbabilities) {
    LPolyMortBuildMethod method;
    method.m_ExtraInfo = Elements({"KERNEL=GAUSSIAN", "BANDWIDTH=5", "DEGREE=1"});
    std::vector<double> xend, sf;
    TestSurvival(xend, sf);
    std::string err;
    ASSERT_TRUE(method.BuildFromSF(xend, sf, 0.0, err)) << err;
    const double q0 = 1.0 - std::exp(-TestRate(0));
    EXPECT_NEAR(OneYearProb(method, 0), q0, 1e-6 * q0);
    for (int a = 1; a <= 110; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(OneYearProb(method, a), kWlsProbs[a], 1e-6 * kWlsProbs[a]);
    }
}

TEST(KernelRegression, BuildsFromTheQuotedBuildMethodString) {
    std::vector<double> ages, rates;
    for (int a = 0; a <= 111; ++a) {
        ages.push_back(a);
        rates.push_back(TestRate(a));
    }
    const std::string handle = mortality_testing::Store(mortality_testing::DeathRatesObject(
        "KernelRegressionString", ages, rates,
        "KERNEL_REGRESSION:\"KERNEL=GAUSSIAN\",\"BANDWIDTH=5\",\"DEGREE=1\""));
    for (int a : {1, 40, 110}) {
        SCOPED_TRACE(a);
        double rate = 0;
        std::string err;
        ASSERT_TRUE(DeathRate(handle, a, 1, rate, err)) << err;
        EXPECT_NEAR(rate, kWlsRates[a], kRelTol * kWlsRates[a]);
    }
}

// MINAGE decides which ages keep their raw rate; it takes effect at most at 60.
struct MinAgeCase { const char* element; int firstSmoothed; };
const MinAgeCase kMinAges[] = {{"MINAGE=0", 0}, {"MINAGE=1", 1}, {"minage=30.9", 30}, {"MINAGE=75", 60}};

TEST(KernelRegression, MinAgeKeepsRawRatesBelowItCappedAtSixty) {
    for (const MinAgeCase& c : kMinAges) {
        SCOPED_TRACE(c.element);
        LPolyMortBuildMethod method;
        method.m_ExtraInfo = Elements({"BANDWIDTH=5", c.element});
        std::string err;
        ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
        for (int a : {0, c.firstSmoothed - 1, c.firstSmoothed, 110}) {
            if (a < 0) continue;
            SCOPED_TRACE(a);
            const double want = a < c.firstSmoothed ? TestRate(a) : kWlsRates[a];
            EXPECT_NEAR(OneYearRate(method, a), want, kRelTol * want);
        }
    }
}

// Degree 0 is the kernel-weighted mean of ln m: R 4.2.2,
// exp(weighted.mean(log(m), dnorm(age, a, 5))) at a = 1, 30, 60, 110.
TEST(KernelRegression, DegreeZeroIsTheWeightedMean) {
    const struct { int age; double rate; } kMeans[] = {
        {1, 0.0012895535179448647}, {30, 0.00072296502406448912},
        {60, 0.0084066142464634969}, {110, 0.82892472129332462}};
    LPolyMortBuildMethod method;
    method.m_ExtraInfo = Elements({"DEGREE=0", "BANDWIDTH=5"});
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
    for (const auto& c : kMeans) {
        SCOPED_TRACE(c.age);
        EXPECT_NEAR(OneYearRate(method, c.age), c.rate, kRelTol * c.rate);
    }
}

TEST(KernelRegression, DefaultsAndSelectorsBuild) {
    for (const char* bandwidth : {"BANDWIDTH=ROT", "BANDWIDTH=CV"}) {
        SCOPED_TRACE(bandwidth);
        LPolyMortBuildMethod method;
        method.m_ExtraInfo = Elements({bandwidth});
        std::string err;
        ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
        EXPECT_EQ(method.KernelName(), "GAUSSIAN");
        EXPECT_EQ(method.Degree(), 1);
        for (int a = 0; a <= 111; ++a) {
            double s = 0, y = 0;
            ASSERT_TRUE(method.SF(a, s, y, err)) << err;
            ASSERT_TRUE(std::isfinite(s) && std::isfinite(y) && s > 0) << a;
        }
        // Smoothing of a smooth schedule stays near it.
        EXPECT_NEAR(OneYearRate(method, 70), TestRate(70), 0.05 * TestRate(70));
    }
}

struct FailureCase { std::vector<const char*> elements; std::string message; };

TEST(KernelRegression, RefusesBadExtraInfoAndSmootherSettings) {
    const FailureCase kCases[] = {
        {{"MINAGE=-1"}, "MinAge < 0"},
        {{"MINAGE=abc"}, "Problem parsing value of MinAge extra info element :abc"},
        {{"DEGREE=-2"}, "Local polynomial degree less than zero: -2"},
        {{"DEGREE=x"}, "Problem parsing value of Degree extra info element :x"},
        {{"MINAGE"}, "Problem parsing extra info element:MINAGE"},
        {{"DEGREE=1=2"}, "Problem parsing extra info element:DEGREE=1=2"},
        {{"DEGREE=1", "SPAN=3"}, "Unknown parameter in extra info element SPAN=3"},
        {{"BANDWIDTH=0"}, "Negative bandwidth"},
        {{"KERNEL=FOO"}, "Unknown Kernel: FOO"},
        {{"BANDWIDTH=FOO"}, "Unknown BandwidthSelector: FOO"},
    };
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.message);
        LPolyMortBuildMethod method;
        for (const char* text : c.elements) method.m_ExtraInfo.emplace_back(std::string(text));
        std::string err;
        EXPECT_FALSE(method.BuildFromDR(TestRates(), err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(KernelRegression, RefusesAZeroOneYearRateBeforeTakingItsLogarithm) {
    LPolyMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(TestRates(5), err));
    EXPECT_EQ(err, "Err: KERNEL_REGRESSION: one-year death rate 0 at age 5 has no logarithm; it must be "
                   "positive and finite.");
}

// A curve given in closed form by l(x) and the years Y(x) lived below x.
class FormulaCurve final : public MortBuildMethod {
public:
    FormulaCurve(double (*l)(double), double (*years)(double)) : m_L(l), m_Years(years) {}
    bool BuildFromSF(const std::vector<double>&, const std::vector<double>&, double, std::string&) override {
        return true;
    }
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return ""; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string&) const override {
        sf = m_L(x);
        cumYears = m_Years(x);
        return true;
    }

private:
    double (*m_L)(double);
    double (*m_Years)(double);
};

// Nobody is alive from age 50 on: l falls linearly to 0 there (the
// hybrid-force curve never gets there; the guard must still hold).
const FormulaCurve kStopped([](double x) { return x < 50 ? 1.0 - x / 50 : 0.0; },
                            [](double x) { return x < 50 ? x - x * x / 100 : 25.0; });

TEST(OneYearSmoothing, ZeroYearsLivedIsRefused) {
    std::vector<double> v;
    std::string err;
    EXPECT_FALSE(one_year_smoothing::ReadOneYearValues(kStopped, one_year_smoothing::OneYearKind::Rate, v, err));
    EXPECT_EQ(err, "Zero years lived");
    EXPECT_FALSE(one_year_smoothing::ReadOneYearValues(kStopped, one_year_smoothing::OneYearKind::Rate, v, err,
                                                       "PSpline: Zero years lived"));
    EXPECT_EQ(err, "PSpline: Zero years lived");
}

// l = e^(-5x), Y = (1 - l) / 5: beyond about age 7 l is below the rounding
// of Y (0.2), so Y(a+1) - Y(a) no longer resolves the year (it is 0 from
// about age 8); the rate comes from l alone there and stays 5.
const FormulaCurve kSteep([](double x) { return std::exp(-5.0 * x); },
                          [](double x) { return -std::expm1(-5.0 * x) / 5.0; });

TEST(OneYearSmoothing, YearsBelowTheRoundingOfTheTotalTakeTheForceFromSurvival) {
    std::vector<double> v;
    std::string err;
    ASSERT_TRUE(one_year_smoothing::ReadOneYearValues(kSteep, one_year_smoothing::OneYearKind::Rate, v, err))
        << err;
    ASSERT_EQ(v.size(), 111u);
    // Years just above the switch (1e-12 of Y) keep about 1e-4 of their
    // value through the rounding of Y (1e-16 of it).
    for (std::size_t a = 0; a < v.size(); ++a) EXPECT_NEAR(v[a], 5.0, 5e-4) << "at age " << a;
    // Probabilities need no years: 1 - e^-5 at every age.
    ASSERT_TRUE(
        one_year_smoothing::ReadOneYearValues(kSteep, one_year_smoothing::OneYearKind::Probability, v, err));
    for (std::size_t a = 0; a < v.size(); ++a) EXPECT_NEAR(v[a], -std::expm1(-5.0), 1e-12) << "at age " << a;
}

// l = e^(-5x) with Y off by 1e-6, alternately up and down, at whole ages
// (as a numerically integrated Y may be): from age 3 on a year lives less
// than that error, so Y(a+1) - Y(a) is the error's, not the year's, and
// falls outside [l(a+1), l(a)]; the rate comes from l alone and stays 5.
const FormulaCurve kNoisyYears([](double x) { return std::exp(-5.0 * x); },
                               [](double x) {
                                   const double error = static_cast<long>(x) % 2 == 0 ? 1e-6 : -1e-6;
                                   return -std::expm1(-5.0 * x) / 5.0 + (x > 0 ? error : 0.0);
                               });

TEST(OneYearSmoothing, YearsBelowTheErrorOfTheCumulativeYearsTakeTheForceFromSurvival) {
    std::vector<double> v;
    std::string err;
    ASSERT_TRUE(one_year_smoothing::ReadOneYearValues(kNoisyYears, one_year_smoothing::OneYearKind::Rate, v, err))
        << err;
    ASSERT_EQ(v.size(), 111u);
    for (std::size_t a = 3; a < v.size(); ++a) EXPECT_NEAR(v[a], 5.0, 1e-9) << "at age " << a;
}

// Probabilities are named as such, and NaN and negative values are refused too.
TEST(OneYearSmoothing, LogarithmNeedsPositiveFiniteValues) {
    const struct { double bad; const char* text; } kCases[] = {{-0.5, "-0.5"}, {std::nan(""), "nan"}, {kInf, "inf"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::vector<double> y;
        std::string err;
        EXPECT_FALSE(one_year_smoothing::LogOneYearValues({0.1, c.bad}, one_year_smoothing::OneYearKind::Probability,
                                                          "SVM", y, err));
        EXPECT_EQ(err.rfind("Err: SVM: one-year death probability ", 0), 0u) << err;
        EXPECT_NE(err.find(" at age 1 has no logarithm"), std::string::npos) << err;
    }
}

// An infant row of rate 15 over ages 0-20 leaves l below 1e-6 by age 1, so
// that the raw curve's years lived in a year drown in the error of its
// integrated Y. Read off those, the one-year rates jumped between 1e-28 and
// 12, their smooth fell from 15 to 3.6 to 0.017 in two years, and the curve
// rebuilt through them had a negative force that made l rise at 1.9. Read
// off l, the raw rates fall smoothly along the raw force (15.05 at 0 to 0.17
// at 20), and so do the smoothed ones.
TEST(KernelRegression, ASteepInfantRowGivesAFallingCurve) {
    MortData data;
    const struct { double x, xend, rate; } kRows[] = {{0, 20, 15},     {20, 25, 0.085},  {30, 35, 0.105},
                                                      {35, 40, 0.048}, {40, 45, 0.012}, {45, kInf, 0.003}};
    for (const auto& r : kRows) {
        data.x.push_back(r.x);
        data.xend.push_back(r.xend);
        data.use.push_back(1.0);
        data.value.push_back(r.rate);
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    LPolyMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(data, err)) << err;
    double previous = 1.0;
    for (int i = 0; i <= 1100; ++i) {
        double s = 0, y = 0;
        ASSERT_TRUE(method.SF(0.1 * i, s, y, err)) << err;
        ASSERT_LE(s, previous) << "at age " << 0.1 * i;
        previous = s;
    }
    // The year 1-2 keeps a force near the raw curve's mean force there, 13.9.
    double s1 = 0, s2 = 0, y = 0;
    ASSERT_TRUE(method.SF(1.0, s1, y, err) && method.SF(2.0, s2, y, err)) << err;
    EXPECT_NEAR(-std::log(s2 / s1), 13.9, 1.0);
}

TEST(KernelRegression, UnbuildableRawDataIsAPreprocessingFailure) {
    LPolyMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromSF({1.0, 2.0}, {0.9}, 0.0, err));
    EXPECT_EQ(err, "LPolyMortBuildMethod: preprocessing failed.");
}

TEST(KernelRegression, IsRegistered) {
    EXPECT_NE(CreateMortBuildMethod("KERNEL_REGRESSION", {}), nullptr);
}

}  // namespace
