#include "mortality/svm_method.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/svr_model.h"
#include "mortality/testing.h"
#include "numeric/search_budget.h"

namespace {

// The schedule of the kernel-regression tests:
// m(a) = 0.005 e^{-a/2} + 0.0003 + 0.00002 e^{a/10}, per year.
double TestRate(double a) { return 0.005 * std::exp(-0.5 * a) + 0.0003 + 0.00002 * std::exp(0.1 * a); }

// 111 closed single-year rows [a, a+1); the raw hybrid-force curve gives
// back each row's rate, so the log values trained on are ln m(a).
MortData TestRates() {
    MortData data;
    for (int a = 0; a <= 110; ++a) {
        data.x.push_back(a);
        data.xend.push_back(a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(TestRate(a));
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    return data;
}

std::vector<PropertyValue> Elements(std::initializer_list<const char*> texts) {
    std::vector<PropertyValue> elements;
    for (const char* text : texts) elements.emplace_back(std::string(text));
    return elements;
}

double OneYearRate(const MortBuildMethod& method, double a) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    EXPECT_TRUE(method.SF(a, s0, y0, err) && method.SF(a + 1, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

#ifdef OMBRY_HAVE_LIBSVM

// References: libsvm-tools 3.24 (Debian 3.24+ds-6), run once on the points
// (ln m(a), a), a = 0 .. 110, written with 17 digits:
//   svm-train -s 3 -t 2 -g 0.008 -c 2200 -p 0.02 -e 0.001 plain.txt plain.model
//   svm-predict plain.txt plain.model plain.out
// giving the fitted ln m at ages 0 .. 110.
const double kSvmLogRates[111] = {
    -5.2561626880043191, -5.697595734549429, -6.1261725498872188, -6.5253479310818419, -6.8813996658116174, 
    -7.1845339447842447, -7.4295181970566739, -7.6157709471211739, -7.7469188573754142, -7.829909115297915, 
    -7.8738270416186591, -7.8886036990385477, -7.8838011165889768, -7.8676344993877372, -7.8463383054213853, 
    -7.8239174079597644, -7.8022585722620335, -7.781523089963148, -7.7607073168683396, -7.7382480072543833, 
    -7.712562601984132, -7.6824455373474301, -7.6472819628797755, -7.6070809845120966, -7.5623638318206989, 
    -7.5139629322478516, -7.4627938238538345, -7.4096544529471018, -7.3550894765572945, -7.2993358417441705, 
    -7.242345318870111, -7.1838639637988084, -7.1235400772588697, -7.0610315625409754, -6.9960893728821087, 
    -6.9286035430525921, -6.8586092328986199, -6.7862596525110535, -6.7117788580492439, -6.6354094321597881, 
    -6.557368272987059, -6.4778192028730466, -6.3968653952404564, -6.3145592446682679, -6.2309234727445784, 
    -6.1459756158035255, -6.0597486089185484, -5.9723024667235309, -5.8837252399737894, -5.7941245846010814, 
    -5.7036136438106873, -5.6122960399489905, -5.5202544966927629, -5.427546201977238, -5.334205958353853, 
    -5.2402560289534419, -5.1457199033136058, -5.0506363397358243, -4.9550701180728058, -4.8591168499737085, 
    -4.7629006475462869, -4.6665650542393333, -4.5702590080983176, -4.4741204506343175, -4.3782603866606795, 
    -4.2827497895461493, -4.1876109274069693, -4.0928137361406289, -3.9982770611330518, -3.903874125750654, 
    -3.8094415186274224, -3.7147912268976206, -3.6197255589853414, -3.5240549257721159, -3.4276181526424403, 
    -3.3303041829983622, -3.2320728135094337, -3.1329707931715021, -3.033138702408015, -2.9328040284569932, 
    -2.8322571780961359, -2.7318099504847844, -2.6317399657323608, -2.5322290088637658, -2.4333071487818581, 
    -2.3348166149351233, -2.2364086819167599, -2.1375826062224403, -2.03776810564066, -1.9364429927574549, 
    -1.8332672420862997, -1.7282064274775952, -1.6216136333796705, -1.514241598914797, -1.4071668184582893, 
    -1.3016238092217232, -1.1987682357396738, -1.0994080605215277, -1.0037576129509889, -0.91127593067079182, 
    -0.82064480530702699, -0.72992288335638289, -0.63688204853367036, -0.53949605845332993, -0.43651595928899667, 
    -0.32803974785116274, -0.21597167504162584, -0.10427347906567874, 0.0010640076762644668, 
    0.092358748527452406, 0.16086470806933306
};

// The same with both coordinates standardised by hand with the population
// standard deviation (R 4.2.2: x' = (a - mean) / sqrt(mean(a^2) - mean(a)^2),
// likewise y'); the fitted y' at ages 0 .. 110, to be mapped back with
// y = y' sd + mean.
constexpr double kScaledMeanY = -4.7266205987820751;
constexpr double kScaledSdY = 2.5302315191405031;
const double kSvmScaledLogRates[111] = {
    -1.2752229578174834, -1.2779620402768401, -1.2797160865647825, -1.2804939795596297, -1.280304714744922, 
    -1.2791573988622318, -1.2770612485914867, -1.2740255890932772, -1.2700598526823583, -1.2651735774029262, 
    -1.2593764056100341, -1.2526780825437314, -1.2450884548415857, -1.236617469106001, -1.2272751704462976, 
    -1.217071700897101, -1.2060172980450048, -1.1941222933764735, -1.1813971108403862, -1.1678522652114012, 
    -1.1534983606547726, -1.1383460890287793, -1.1224062283981553, -1.105689641340156, -1.0882072734388899, 
    -1.0699701516163955, -1.0509893824828183, -1.0312761507397923, -1.0108417174924185, -0.98969741862899951, 
    -0.96785466308890733, -0.94532493123913497, -0.92211977315535165, -0.89825080688658687, -0.87372971684769851, 
    -0.8485682519730986, -0.82277822408193657, -0.79637150609321594, -0.7693600303318604, -0.741755786696082, 
    -0.71357082099709856, -0.6848172330987623, -0.65550717522044266, -0.62565285011076099, -0.59526650928771829, 
    -0.56436045123016498, -0.53294701958109414, -0.50103860136275813, -0.46864762513357761, -0.43578655924782339, 
    -0.40246790993430892, -0.3687042195451582, -0.33450806474318284, -0.29989205460240242, -0.26486882882861806, 
    -0.22945105592268789, -0.19365143132424834, -0.15748267555770923, -0.1209575324464609, -0.084088767172467271, 
    -0.046889164543223671, -0.0093715270413454732, 0.028451326952129818, 0.066566565053129523, 
    0.10496134271081559, 0.14362280506386327, 0.18253808874671762, 0.22169432382226972, 0.26107863557856348, 
    0.30067814636688439, 0.3404799774775924, 0.38047125097320844, 0.42063909156515678, 0.46097062838000369, 
    0.50145299689986444, 0.54207334068134827, 0.58281881329642005, 0.62367658011410043, 0.66463382012036476, 
    0.7056777277530486, 0.74679551473038686, 0.78797441185545125, 0.82920167081285712, 0.87046456598275057, 
    0.91175039625615995, 0.95304648682078863, 0.99434019091997783, 1.0356188916739697, 1.0768700038220445, 
    1.1180809755224104, 1.1592392900911577, 1.2003324677807754, 1.2413480674690831, 1.2822736884618493, 
    1.3230969722235599, 1.3638056040322439, 1.4043873147775443, 1.4448298825696142, 1.4851211345635633, 
    1.5252489485169676, 1.5652012545561078, 1.6049660367839564, 1.6445313349959392, 1.683885246242447, 
    1.7230159265850702, 1.7619115925849869, 1.800560523030093, 1.8389510604784149, 1.8770716128397211, 
    1.9149106550016981, 1.9524567303797298
};

// svm-train reads -g and -p in single precision (its model file shows gamma
// 0.0080000003799796104), so the unscaled model trained with those rounded
// values is the same computation as the command-line run on the same
// points: it must agree to rounding, which checks the nodes and targets.
constexpr double kToolGamma = static_cast<double>(0.008f);
constexpr double kToolEpsilon = static_cast<double>(0.02f);
constexpr double kToolTol = 1e-9;
// Elsewhere the inputs differ in their last bits (standardisation done here
// and in R; the method's gamma 1/125 and p 0.02 unrounded), and the solver,
// which stops at a KKT gap of 0.001 in the units of its targets, may then
// end on other support vectors. Tolerance: that gap, 0.001 in ln m, or
// 0.001 standardised units (0.001 x sd = 0.0025 in ln m) for the scaled fit.
constexpr double kScaledToolTol = 1e-3 * kScaledSdY;
// The method itself trains on ln m read back from its raw hybrid-force
// curve (equal to ln m to about 1e-10) and, by default, with gamma 1/125 and
// p 0.02 unrounded; either difference sends the solver to other support
// vectors (30 against 28). The largest difference seen is 1.7e-3 in ln m
// unscaled. Tolerance: 5e-3 in ln m (0.5% of the rate), for both fits.
constexpr double kDefaultLogTol = 5e-3;

std::vector<double> Ages() {
    std::vector<double> ages;
    for (int a = 0; a <= 110; ++a) ages.push_back(a);
    return ages;
}

std::vector<double> LogRates() {
    std::vector<double> y;
    for (int a = 0; a <= 110; ++a) y.push_back(std::log(TestRate(a)));
    return y;
}

// The settings of the command-line run, as svm-train reads them.
void SetToolSettings(SVRModel& model) {
    std::string err;
    model.SetGamma(kToolGamma, err);
    model.SetC(2200, err);
    model.SetEpsilon(kToolEpsilon, err);
}

TEST(SVRModel, UnscaledFitMatchesTheCommandLineTools) {
    SVRModel model(false, false);
    SetToolSettings(model);
    std::string err;
    ASSERT_TRUE(model.Train(Ages(), LogRates(), err)) << err;
    EXPECT_EQ(model.MeanX(), 0.0);
    EXPECT_EQ(model.SdX(), 1.0);
    EXPECT_EQ(model.MeanY(), 0.0);
    EXPECT_EQ(model.SdY(), 1.0);
    for (int a = 0; a <= 110; ++a) {
        SCOPED_TRACE(a);
        double v = 0;
        ASSERT_TRUE(model.Predict(a, v, err)) << err;
        EXPECT_NEAR(v, kSvmLogRates[a], kToolTol);
    }
}

// The trainer has no bound on its iterations; under a search budget it stops
// at a looser tolerance, and a model trained after the budget is gone
// matches the command-line run again.
TEST(SVRModel, ABudgetLoosensTheTrainerOnlyWhileItLives) {
    SVRModel model(false, false);
    SetToolSettings(model);
    std::string err;
    double largest = 0.0;
    {
        const SearchBudget budget(50);
        ASSERT_TRUE(model.Train(Ages(), LogRates(), err)) << err;
        for (int a = 0; a <= 110; ++a) {
            double v = 0;
            ASSERT_TRUE(model.Predict(a, v, err)) << err;
            ASSERT_TRUE(std::isfinite(v)) << a;
            largest = std::max(largest, std::abs(v - kSvmLogRates[a]));
        }
    }
    EXPECT_GT(largest, kToolTol);
    ASSERT_TRUE(model.Train(Ages(), LogRates(), err)) << err;
    for (int a = 0; a <= 110; ++a) {
        SCOPED_TRACE(a);
        double v = 0;
        ASSERT_TRUE(model.Predict(a, v, err)) << err;
        EXPECT_NEAR(v, kSvmLogRates[a], kToolTol);
    }
}

TEST(SVRModel, StandardisesWithThePopulationDeviation) {
    SVRModel model(true, true);
    SetToolSettings(model);
    std::string err;
    ASSERT_TRUE(model.Train(Ages(), LogRates(), err)) << err;
    // Ages 0 .. 110: mean 55, population variance (111^2 - 1) / 12 = 1026.6...
    EXPECT_DOUBLE_EQ(model.MeanX(), 55.0);
    EXPECT_NEAR(model.SdX(), std::sqrt((111.0 * 111.0 - 1.0) / 12.0), 1e-12);
    EXPECT_NEAR(model.MeanY(), kScaledMeanY, 1e-12);
    EXPECT_NEAR(model.SdY(), kScaledSdY, 1e-12);
    for (int a = 0; a <= 110; ++a) {
        SCOPED_TRACE(a);
        double v = 0;
        ASSERT_TRUE(model.Predict(a, v, err)) << err;
        EXPECT_NEAR(v, kSvmScaledLogRates[a] * kScaledSdY + kScaledMeanY, kScaledToolTol);
    }
}

TEST(SVRModel, EqualAgesAreOnlyCentred) {
    SVRModel model(true, false);
    SetToolSettings(model);
    std::string err;
    ASSERT_TRUE(model.Train({3.0, 3.0, 3.0}, {1.0, 2.0, 3.0}, err)) << err;
    EXPECT_EQ(model.MeanX(), 3.0);
    EXPECT_EQ(model.SdX(), 1.0);
    double v = 0;
    EXPECT_TRUE(model.Predict(3.0, v, err)) << err;
    EXPECT_TRUE(std::isfinite(v));
}

TEST(SVRModel, RefusesBadTrainingInput) {
    struct Case { double gamma, c, epsilon; std::vector<double> x, y; const char* message; };
    const Case kCases[] = {
        {0.008, 2200, 0.02, {1.0}, {2.0}, "Less then two points"},
        {0.008, 2200, 0.02, {}, {}, "Less then two points"},
        {-1.0, 2200, 0.02, {1, 2, 3}, {1, 2, 3}, "gamma < 0"},
        {0.008, 0.0, 0.02, {1, 2, 3}, {1, 2, 3}, "C <= 0"},
        {0.008, 2200, -0.5, {1, 2, 3}, {1, 2, 3}, "p < 0"},
        {0.008, 2200, 0.02, {1, 2, 3}, {1, 2}, "Err: SVRModel: x and y must have the same size (3 and 2)"},
        {0.008, 2200, 0.02, {1, 2, 3}, {1, std::nan(""), 3}, "Err: SVRModel: training points must be finite numbers"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        SVRModel model(false, false);
        std::string err;
        model.SetGamma(c.gamma, err);
        model.SetC(c.c, err);
        model.SetEpsilon(c.epsilon, err);
        EXPECT_FALSE(model.Train(c.x, c.y, err));
        EXPECT_EQ(err, c.message);
        double v = 0;
        EXPECT_FALSE(model.Predict(1.0, v, err));  // a failed training leaves no model
    }
}

TEST(SVRModel, GammaZeroPassesTheCheck) {
    SVRModel model(false, false);
    std::string err;
    model.SetGamma(0.0, err);
    EXPECT_TRUE(model.Train({1, 2, 3}, {1, 2, 3}, err)) << err;
}

TEST(SVRModel, UntrainedModelPredictsNothingAndDestroysCleanly) {
    SVRModel model(true, true);
    double v = 0;
    std::string err;
    EXPECT_FALSE(model.Predict(1.0, v, err));
    EXPECT_EQ(err, "Err: SVRModel: the model has not been trained");
}

TEST(SVRModel, RetrainingReplacesTheModelSilently) {
    SVRModel model(false, false);
    SetToolSettings(model);
    std::string err;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(model.Train({0, 1, 2, 3}, {5, 5, 5, 5}, err)) << err;
    ASSERT_TRUE(model.Train(Ages(), LogRates(), err)) << err;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // libsvm's progress output is off
    double v = 0;
    ASSERT_TRUE(model.Predict(40, v, err)) << err;
    EXPECT_NEAR(v, kSvmLogRates[40], kToolTol);
}

TEST(SVMMethod, DefaultsStayCloseToTheCommandLineRun) {
    SVMMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
    EXPECT_EQ(method.Sigma(), 125.0);
    EXPECT_EQ(method.Epsilon(), 0.02);
    EXPECT_EQ(method.C(), 2200.0);
    EXPECT_EQ(method.MinAge(), 1.0);
    EXPECT_FALSE(method.ScaleX() || method.ScaleY());
    EXPECT_NEAR(OneYearRate(method, 0), TestRate(0), 1e-7 * TestRate(0));  // age 0 stays raw
    for (int a = 1; a <= 110; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(std::log(OneYearRate(method, a)), kSvmLogRates[a], kDefaultLogTol);
    }
}

TEST(SVMMethod, StandardisedFitMatchesTheCommandLineTools) {
    SVMMortBuildMethod method;
    method.m_ExtraInfo = Elements({"SCALEX=1", "scaley=2.5"});
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
    EXPECT_TRUE(method.ScaleX() && method.ScaleY());
    for (int a = 1; a <= 110; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(std::log(OneYearRate(method, a)), kSvmScaledLogRates[a] * kScaledSdY + kScaledMeanY,
                    kDefaultLogTol);
    }
    // Switched off again, the next build is the unscaled fit.
    method.m_ExtraInfo = Elements({"SCALEX=0.0", "SCALEY=0"});
    ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
    EXPECT_NEAR(std::log(OneYearRate(method, 50)), kSvmLogRates[50], kDefaultLogTol);
}

TEST(SVMMethod, BuildsThroughThePool) {
    std::vector<double> ages, rates;
    for (int a = 0; a <= 111; ++a) {
        ages.push_back(a);
        rates.push_back(TestRate(a));
    }
    const std::string handle = mortality_testing::Store(
        mortality_testing::DeathRatesObject("SvmPool", ages, rates,
                                            "SVM:\"SIGMA=125\",\"MINAGE=1\""));
    for (int a : {1, 40, 110}) {
        SCOPED_TRACE(a);
        double rate = 0;
        std::string err;
        ASSERT_TRUE(DeathRate(handle, a, 1, rate, err)) << err;
        EXPECT_NEAR(std::log(rate), kSvmLogRates[a], kDefaultLogTol);
    }
}

TEST(SVMMethod, MinAgeAboveSixtyActsAsSixty) {
    SVMMortBuildMethod method;
    method.m_ExtraInfo = Elements({"MINAGE=80"});
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(TestRates(), err)) << err;
    EXPECT_NEAR(OneYearRate(method, 59), TestRate(59), 1e-7 * TestRate(59));
    EXPECT_NEAR(std::log(OneYearRate(method, 60)), kSvmLogRates[60], kDefaultLogTol);
}

TEST(SVMMethod, FromSurvivalFractionsCoversZeroToOneHundredEleven) {
    std::vector<double> xend, sf;
    double s = 1.0;
    for (int a = 0; a <= 110; ++a) {
        s *= std::exp(-TestRate(a));
        xend.push_back(a + 1.0);
        sf.push_back(s);
    }
    SVMMortBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF(xend, sf, 0.0, err)) << err;
    double prev = 2.0;
    for (int a = 0; a <= 111; ++a) {
        SCOPED_TRACE(a);
        double sa = 0, ya = 0;
        ASSERT_TRUE(method.SF(a, sa, ya, err)) << err;
        EXPECT_TRUE(std::isfinite(sa) && std::isfinite(ya) && sa > 0 && sa < prev);
        prev = sa;
    }
    // The fit follows a smooth schedule closely: q(70) within 5%.
    const double q70 = 1.0 - std::exp(-TestRate(70));
    double s70 = 0, s71 = 0, y = 0;
    ASSERT_TRUE(method.SF(70, s70, y, err) && method.SF(71, s71, y, err)) << err;
    EXPECT_NEAR(1.0 - s71 / s70, q70, 0.05 * q70);
}

// Six points of an alternating zigzag with C = 1e14 and gamma = 0.001 run the
// trainer into its iteration cap (10^7 steps, about 1.5 s), where it writes
// "WARNING: reaching max number of iterations" to standard error past the
// print hook; a book run would show it. The model still predicts.
TEST(SVRModel, KeepsTheTrainersWarningOffStandardError) {
    std::vector<double> x, y;
    for (int i = 0; i < 6; ++i) {
        x.push_back(i);
        y.push_back(std::log(TestRate(i)) + (i % 2 != 0 ? 0.3 : -0.3));
    }
    SVRModel model(false, false);
    std::string err;
    ASSERT_TRUE(model.SetC(1e14, err) && model.SetGamma(0.001, err) && model.SetEpsilon(0.02, err));
    testing::internal::CaptureStderr();
    const bool trained = model.Train(x, y, err);
    std::fputs("after\n", stderr);  // standard error works again afterwards
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
    ASSERT_TRUE(trained) << err;
    double value = 0.0;
    ASSERT_TRUE(model.Predict(2.0, value, err)) << err;
    EXPECT_TRUE(std::isfinite(value));
}

#endif  // OMBRY_HAVE_LIBSVM

TEST(SVMMethod, RefusesBadExtraInfo) {
    const struct { const char* element; const char* message; } kCases[] = {
        {"SIGMA=0", "SVM epsilon not positive: 0"},
        {"SIGMA=x", "Problem parsing value of Sigma extra info element :x"},
        {"EPSILON=-1", "SVM epsilon not positive: -1"},
        {"EPSILON=", "Problem parsing value of Epsilon extra info element :"},
        {"C=-5", "SVM C not positive: -5"},
        {"C=big", "Problem parsing value of C extra info element :big"},
        {"SCALEX=yes", "Problem parsing value of ScaleX extra info element :yes"},
        {"SCALEY=no", "Problem parsing value of ScaleY extra info element :no"},
        {"MINAGE=-1", "MinAge < 0"},
        {"MINAGE=abc", "Problem parsing value of MinAge extra info element :abc"},
        {"GAMMA=1", "Unknown parameter in extra info element GAMMA=1"},
        {"SIGMA", "Problem parsing extra info element:SIGMA"},
        {"SIGMA=1e-320", "Err: SVM: SIGMA 1e-320 is too small: the kernel coefficient 1 / SIGMA is not finite."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.element);
        SVMMortBuildMethod method;
        method.m_ExtraInfo = Elements({c.element});
        std::string err;
        EXPECT_FALSE(method.BuildFromDR(TestRates(), err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(SVMMethod, RefusesAZeroOneYearRate) {
    MortData data = TestRates();
    data.value[7] = 0.0;
    SVMMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(data, err));
    EXPECT_EQ(err, "Err: SVM: one-year death rate 0 at age 7 has no logarithm; it must be positive and finite.");
}

TEST(SVMMethod, UnbuildableRawDataIsAPreprocessingFailure) {
    SVMMortBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromSF({1.0, 2.0}, {0.9}, 0.0, err));
    EXPECT_EQ(err, "SVMMortBuildMethod: preprocessing failed.");
}

TEST(SVMMethod, IsRegisteredInEveryBuild) {
    auto method = CreateMortBuildMethod("SVM", {});
    ASSERT_NE(method, nullptr);
    std::string err;
    const bool built = method->BuildFromDR(TestRates(), err);
    EXPECT_EQ(built, SVRModel::Available()) << err;
    if (!SVRModel::Available()) {
        EXPECT_EQ(err, "Err: SVM is not available in this build (it was made without libsvm).");
    }
}

}  // namespace
