/*
 * Compares the smoothed fertility methods with reference values computed by other software, and
 * pins their messages and options. Most tests pass a build-method string and one-year rows to
 * BuiltFrom, then query the resulting curve or compare the error text. Others call SetExtraInfo or
 * Breakpoints directly on a method object, which needs no fertility data. The reference arrays
 * hold unclamped smoother output, so the tests apply the floor at 0 themselves before comparing.
 * Cases that train a support-vector model depend on SVRModel::Available().
 */
#include "fertility/smoothed_fert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fertility/smoothed_fert_testing.h"
#include "mortality/svr_model.h"

namespace {

using namespace smoothed_fert_testing;

// Local polynomial smooths of the rates of ages 12 .. 54 (Rates12To54) at
// each age with the Gaussian kernel and the bandwidth 2.5, from R 4.2.2:
//   x <- 12:54; y <- c(0, 0, 0, <Rates15To49>, 0, 0, 0, 0, 0)
//   sapply(x, function(a) coef(lm(y ~ poly(x - a, d, raw = TRUE),
//                                 weights = dnorm((x - a) / 2.5)))[1])
// printed with sprintf("%.17g"). Five values of each are below 0.
constexpr double kLocalCubic[] = {
    -0.00039434974387767214, 0.0004643260630276039,  0.0051553058364534029, 0.010585166368323922,
    0.015303705102109086,    0.019264046213461099,   0.023193828943172703,  0.027964450466551046,
    0.034182544447068343,    0.042029741180452211,   0.05126653902887874,   0.061316459224944719,
    0.071389532152016683,    0.080624716151107667,   0.088229144371079982,  0.093591348793798282,
    0.096351547788971759,    0.096422350563301548,   0.093964631918361144,  0.08933180370585253,
    0.082998932452722371,    0.075491605174929977,   0.067325146682482184,  0.058959830755661961,
    0.050773512554859193,    0.043050211180346236,   0.035981492197054134,  0.029676699659997662,
    0.024178021996306767,    0.019477046237393256,   0.015530430332247885,  0.012272602164152506,
    0.0096228299316545897,   0.0074852641624645654,  0.0057466606870216442, 0.0042835447480052361,
    0.0029891818172313707,   0.001816527373600243,   0.00081057689434020912, 9.1135134705231345e-05,
    -0.00023054524465147076, -0.00016711145946532051, 6.8082119410095923e-05};
// The same recipe with d = 1. The 43 values run from age 12 to 54, and those at 12, 53 and 54 are
// negative, so this case also exercises the floor at 0.
constexpr double kLocalLinear[] = {
    -0.0026730536943407267, 0.0014563766962465132,  0.0059250691361694245, 0.010516447905395474,
    0.015140282189181162,   0.019871112080163067,   0.024922770963498431,  0.030568095287850702,
    0.037027338022245351,   0.044361736650484485,   0.052414422691659551,  0.060818186718329531,
    0.069056456049486611,   0.076550512021458975,   0.082749867034737509,  0.087209376932317534,
    0.089642119390543562,   0.089942804416233813,   0.088182562769907699,  0.084580978932896414,
    0.079464043158916614,   0.073217092986020124,   0.066240369511068681,  0.058912406892388407,
    0.05156390610935041,    0.04446254225881046,    0.037807550787723028,  0.031731966643854727,
    0.026309998898895601,   0.021567103512896306,   0.017490684979214778,  0.014039842184623801,
    0.011153256654457981,   0.008755567779718039,   0.0067642754234856816, 0.0050996516996924205,
    0.0036971195334465764,  0.0025167101097603667,  0.0015435288373191025, 0.00077824293578091517,
    0.00022209866631404298, -0.00013635381049530648, -0.00032639322969401941};

// P-spline smooths from R 4.2.2 (library splines), cubic B-splines on the
// breakpoints bp, third differences, penalty 1:
//   B <- splineDesign(c(rep(bp[1], 3), bp, rep(bp[length(bp)], 3)), x, ord = 4)
//   D <- diff(diag(ncol(B)), differences = 3)
//   B %*% solve(crossprod(B) + crossprod(D), crossprod(B, y))
// On 15 .. 49 (bp = seq(15, 49, 2)) and on 12 .. 54 (bp = seq(12, 54, 2)).
constexpr double kPSpline15To49[] = {
    0.016079515816659316,  0.015320717538874998,  0.017881744496075977,  0.021938789512375559,
    0.02733015551485371,   0.034230387543037116,  0.042496888983272779,  0.051843601080664291,
    0.061727758168521357,  0.071518234526100566,  0.080487171128239887,  0.087924563091718769,
    0.093288555405500961,  0.096159731871630863,  0.096440281672290767,  0.094181500623858924,
    0.08970950569935944,   0.083445208959283479,  0.075913881657344404,  0.067652292240485218,
    0.059138838735345062,  0.05080345713396419,   0.042940605710291055,  0.035778953242405459,
    0.029419488243004246,  0.023911836044461655,  0.019227849523244443,  0.015313326534970259,
    0.012087617307767938,  0.0094652006968141116, 0.0073675176929655049, 0.0057080391955039974,
    0.0043613936017319567, 0.0032710120069500991, 0.0026943788004320235};
// These 22 breakpoints give 24 cubic basis functions. The values at 12, 52 and 53 are negative,
// while the 15 to 49 fit above stays positive throughout.
constexpr double kPSpline12To54[] = {
    -0.0012584396085802995, 0.0020775547000775121,  0.0057651195994401858, 0.0094592615697776192,
    0.013295567789656581,   0.017529081306360807,   0.022412087943745041,  0.028185082984504235,
    0.03504415677012325,    0.043094874920733786,   0.052125109112265117,  0.06177337954335374,
    0.071398494447667424,   0.080290837541047988,   0.087746806433002283,  0.093132506902102452,
    0.096086863509517173,   0.096400475425899093,   0.094197821477240096,  0.089737627077813381,
    0.083481724339677932,   0.075946623400175439,   0.067664439799992801,  0.059143665750959959,
    0.050782694746134428,   0.042917437571562508,   0.03574397290401813,   0.029396899129322997,
    0.023904725578762474,   0.019255213548747725,   0.015379221250729562,  0.012188809315795423,
    0.0095777511385396578,  0.0074377271787612245,  0.0056703333935706531, 0.0041880535472107825,
    0.0029370071351421164,  0.0018809754120706545,  0.0010207509384666873, 0.00036289901305285532,
    -9.9935418203097868e-05, -0.00030667408147668287, 9.1414961238466864e-05};

// Support-vector regressions of Rates15To49 on the ages 15 .. 49 by
// libsvm-tools 3.24: the points written with "%.17g" as "y 1:x", then
//   svm-train -s 3 -t 2 -g 0.025 -c 1.8 -p 0.0001 -e 0.001 -h 1
//   svm-predict on the same points;
// scaled: x and y standardised by hand by their mean and population
// standard deviation before training, the predictions taken back.
constexpr double kSvm[] = {
    0.015262181703195068, 0.016532672092311785, 0.018752319630815303, 0.022086744457756893, 0.026776357554523865,
    0.033046468563726505, 0.040975372776741278, 0.05037368319068028,  0.060729233144153773, 0.071247777455988509,
    0.080982342660539081, 0.089011080833671694, 0.094608669736704773, 0.097363397131715962, 0.097214802770066444,
    0.094413879723873995, 0.089429168396520681, 0.082832181795989224, 0.07519416908380458,  0.067016273449512179,
    0.05870094004658323,  0.050558266066692267, 0.042830697412755733, 0.035716051399138873, 0.029373570484105861,
    0.023909152521580095, 0.019349572693027624, 0.01562506800171326,  0.012579612300641418, 0.010017058159096238,
    0.0077732249534202894, 0.0057876307777645179, 0.0041430081986170153, 0.0030505115103368063,
    0.0027803633801610911};
// Standardising the ages makes the same SIGMA far wider. Ages 15 to 49 have a standard deviation
// of about 10.1, so the two ends lie about 3.37 apart and the kernel between them is exp(-11.3 /
// 40), about 0.75, against exp(-1156 / 40), practically 0, without scaling. That is why this curve
// only falls and has no peak in the twenties.
constexpr double kSvmScaled[] = {
    0.054034213159928096, 0.053712305416373396, 0.053325647632096296, 0.052873973225232282, 0.052357158128907344,
    0.051775222838993509, 0.051128334014735127, 0.050416805621614422, 0.049641099607660048, 0.04880182610629763,
    0.047899743160790251, 0.046935755967288169, 0.045910915635535406, 0.044826417468296936, 0.043683598762620436,
    0.042483936138082913, 0.041229042399190355, 0.039920662941113794, 0.038560671709901559, 0.037151066730235785,
    0.035693965215678879, 0.034191598278144698, 0.032646305255079423, 0.031060527674475383, 0.029436802879401446,
    0.027777757335193175, 0.026086099643795376, 0.02436461329098626,  0.022616149153329376, 0.020843617792685648,
    0.019049981566978836, 0.017238246586628848, 0.015411454546648367, 0.013572674464843889, 0.011724994356857282};

// On one-year data the curve's mean rate over [a, a + 1) is the smoothed
// value at a, taken as 0 where it is below 0; the total is their sum.
struct ReferenceCase {
    const char* buildMethod;
    // Start age of the first row; rates[i] and smoothed[i] both belong to the row starting at
    // first + i, so the two lists must have equal length.
    int first;
    std::vector<double> rates;
    std::vector<double> smoothed;
    double tolerance;  // absolute
    bool needsSvm = false;
};

// Pointers do not convert to double, so the braces select the vector's iterator-range constructor
// and copy n values, rather than making a list of two elements.
std::vector<double> Values(const double* begin, std::size_t n) { return {begin, begin + n}; }

TEST(SmoothedFert, OneYearMeanRatesAreTheSmoothedValuesClampedAtZero) {
    // The peak, about 0.0974, turns the relative tolerance 1e-6 into an absolute one of about
    // 1e-7. Both SVM cases use it, including the scaled one, whose own peak is lower.
    const double largest = *std::max_element(kSvm, kSvm + std::size(kSvm));
    // Bandwidth and penalty are fixed because their defaults are chosen from the data, while the
    // references use 2.5 and 1. The plain SVM case can rely on its defaults: SIGMA 40 is the
    // reference's -g 0.025 = 1 / 40, and C and EPSILON equal its -c and -p.
    const ReferenceCase cases[] = {
        {"KERNEL_REGRESSION:\"BANDWIDTH=2.5\"", 12, Rates12To54(), Values(kLocalCubic, std::size(kLocalCubic)), 1e-10},
        {"KERNEL_REGRESSION:\"BANDWIDTH=2.5\",\"DEGREE=1\"", 12, Rates12To54(),
         Values(kLocalLinear, std::size(kLocalLinear)), 1e-10},
        {"SMOOTHED_ASFR:\"PENALTY=1\"", 15, Rates15To49(), Values(kPSpline15To49, std::size(kPSpline15To49)), 1e-9},
        {"SMOOTHED_ASFR:\"PENALTY=1\"", 12, Rates12To54(), Values(kPSpline12To54, std::size(kPSpline12To54)), 1e-9},
        {"SVM", 15, Rates15To49(), Values(kSvm, std::size(kSvm)), 1e-6 * largest, true},
        {"SVM:\"SCALEX=1\",\"SCALEY=1\"", 15, Rates15To49(), Values(kSvmScaled, std::size(kSvmScaled)),
         1e-6 * largest, true},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(std::string(c.buildMethod) + " from " + std::to_string(c.first));
        // Skips just this case when the library is absent, so the kernel and P-spline cases still
        // run.
        if (c.needsSvm && !SVRModel::Available()) continue;
        std::string err;
        const auto m = BuiltFrom(c.buildMethod, OneYearRows(c.first, c.rates), err);
        ASSERT_NE(m, nullptr) << err;
        double total = 0.0;
        for (std::size_t i = 0; i < c.smoothed.size(); ++i) {
            // The floor is applied to the reference as BuildSmoothed applies it to the fit: the
            // local cubic's -0.00039 at age 12 is expected as 0.
            const double expected = std::max(c.smoothed[i], 0.0);
            EXPECT_NEAR(MeanRate(*m, c.first + static_cast<double>(i)), expected, c.tolerance) << "at age " << c.first + i;
            total += expected;
        }
        // Errors of single ages can add up, so the tolerance grows with the number of rows: 43
        // rows at 1e-10 allow 4.3e-9.
        EXPECT_NEAR(Total(*m), total, c.tolerance * static_cast<double>(c.smoothed.size()));
        // The span has to stay 12 to 55 for the cases whose rows cover only 15 to 49 as well.
        EXPECT_EQ(m->GetMinAge(), 12.0);
        EXPECT_EQ(m->GetMaxAge(), 55.0);
    }
}

// The smoothed values below 0 count as 0 in every measure: the curve is
// never below 0 (before, the hybrid curve kept the negative averages and
// the local cubic's total counted -0.00039 at 12 and -0.00040 at 52, 53).
TEST(SmoothedFert, NegativeSmoothedRatesBecomeZero) {
    // Both smoothers give a negative value at age 12 on these rows, about -0.00039 and -0.00126,
    // so each of them really reaches the floor.
    for (const char* method : {"KERNEL_REGRESSION:\"BANDWIDTH=2.5\"", "SMOOTHED_ASFR:\"PENALTY=1\""}) {
        SCOPED_TRACE(method);
        std::string err;
        const auto m = BuiltFrom(method, OneYearRows(12, Rates12To54()), err);
        ASSERT_NE(m, nullptr) << err;
        // Steps through ages 12.0 to 56.0 in tenths, one year past the fertile span. Counting in
        // integers keeps rounding errors from building up along the way.
        for (int k = 120; k <= 560; ++k) {
            // Starting f at -1 makes the check below fail if GetFR returned true without setting
            // it.
            double f = -1, F = 0;
            ASSERT_TRUE(m->GetFR(k / 10.0, f, F, err)) << err;
            EXPECT_GE(f, 0.0) << "at " << k / 10.0;
        }
        // Exact equality is meant: the row's rate is replaced by 0 itself, not by a small number.
        EXPECT_EQ(MeanRate(*m, 12), 0.0);
    }
}

// A smoothed value that is not a number (here the local fit of rates near
// the largest double overflows) ends the build with the row's age.
TEST(SmoothedFert, ASmoothedRateThatIsNotANumberFailsTheBuild) {
    // Each rate is finite by itself, but the largest double is about 1.8e308, so the sum of two of
    // them already overflows. BuildSmoothed checks the rows in order and stops at the first bad
    // one, hence age 20 in the message.
    std::vector<double> rates(10, 1.7e308);
    std::string err;
    EXPECT_EQ(BuiltFrom("KERNEL_REGRESSION:\"BANDWIDTH=2.5\"", OneYearRows(20, rates), err), nullptr);
    EXPECT_EQ(err, "Smoothed fertility rate is not a number at age 20");
}

// Build-method strings and the message each fails with (empty: builds).
struct MessageCase {
    const char* buildMethod;
    const char* message;
};

// Builds every case from the same data with a fresh err, so no message can carry over from the
// case before. A refused build must return null and give exactly the expected text. EXPECT is used
// instead of ASSERT so that one wrong case does not hide the rest.
void ExpectMessages(const FertData& data, const std::vector<MessageCase>& cases) {
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.buildMethod);
        std::string err;
        const auto m = BuiltFrom(c.buildMethod, data, err);
        if (std::string(c.message).empty()) {
            EXPECT_NE(m, nullptr) << err;
        } else {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(err, c.message);
        }
    }
}

TEST(KernelRegressionFert, ExtraInfoAndSmootherMessages) {
    // Values are case-sensitive, so gaussian and rot are refused although GAUSSIAN and ROT are the
    // defaults; keys are not, as maxage=40 in the next test shows. A bandwidth of 0 shares the
    // message of a negative one. MINAGE=20 builds because the value is only checked and stored:
    // KeptRows filters by the upper age alone.
    ExpectMessages(OneYearRows(15, Rates15To49()),
                   {{"KERNEL_REGRESSION", ""},
                    {"KERNEL_REGRESSION:\"BANDWIDTH=CV\"", ""},
                    {"KERNEL_REGRESSION:\"BANDWIDTH=0\"", "Negative bandwidth"},
                    {"KERNEL_REGRESSION:\"BANDWIDTH=-1\"", "Negative bandwidth"},
                    {"KERNEL_REGRESSION:\"DEGREE=-1\"", "Local polynomial degree less than zero: -1"},
                    {"KERNEL_REGRESSION:\"DEGREE=x\"", "Problem parsing value of Degree extra info element :x"},
                    {"KERNEL_REGRESSION:\"MINAGE=20\"", ""},
                    {"KERNEL_REGRESSION:\"MINAGE=-1\"", "MinAge < 0"},
                    {"KERNEL_REGRESSION:\"MAXAGE=-1\"", "MaxAge < 0"},
                    {"KERNEL_REGRESSION:\"MAXAGE=old\"", "Problem parsing value of MaxAge extra info element :old"},
                    {"KERNEL_REGRESSION:\"KERNEL=gaussian\"", "Unknown Kernel: gaussian"},
                    {"KERNEL_REGRESSION:\"BANDWIDTH=rot\"", "Unknown BandwidthSelector: rot"},
                    {"KERNEL_REGRESSION:\"DEGREE\"", "Problem parsing extra info element:DEGREE"},
                    {"KERNEL_REGRESSION:\"FOO=1\"", "Unknown parameter in extra info element FOO=1"},
                    // Unquoted, the element is no text at all.
                    {"KERNEL_REGRESSION:BANDWIDTH=2.5", "Problem parsing extra info element:"},
                    // The degree is checked before the kernel is made.
                    {"KERNEL_REGRESSION:\"KERNEL=none\",\"DEGREE=51\"", "Err: Degree must be at most 50"}});
}

// The defaults, a truncated degree, and MAXAGE that drops the later rows
// from the smoothing and from the curve.
TEST(KernelRegressionFert, OptionsAndKeptRows) {
    // No element is set before this build, so the options read afterwards are the defaults, and a
    // build that changed them would show here.
    LPolyFertBuildMethod defaults;
    std::string err;
    ASSERT_TRUE(defaults.BuildFromFR(OneYearRows(15, Rates15To49()), err)) << err;
    EXPECT_EQ(defaults.Options().degree, 3);
    EXPECT_EQ(defaults.Options().kernel, "GAUSSIAN");
    EXPECT_EQ(defaults.Options().bandwidth, "ROT");
    EXPECT_EQ(defaults.Options().maxAge, 90);

    LPolyFertBuildMethod truncated;
    // A fractional degree is accepted and cut to its whole part, 1.9 to 1, instead of being
    // rounded to 2 or refused.
    ASSERT_TRUE(truncated.SetExtraInfo({PropertyValue("DEGREE=1.9"), PropertyValue("maxage=40")}, err)) << err;
    EXPECT_EQ(truncated.Options().degree, 1);
    EXPECT_EQ(truncated.Options().maxAge, 40);

    const auto m = BuiltFrom("KERNEL_REGRESSION:\"maxage=40\",\"BANDWIDTH=2.5\"", OneYearRows(15, Rates15To49()), err);
    ASSERT_NE(m, nullptr) << err;
    PropertyTable table;
    double f = -1, F = 0;
    // The last kept row starts at 40 and covers one year, so 41.5 lies behind all the kept data:
    // the rate is 0 and F has already reached the whole total.
    ASSERT_TRUE(m->GetFR(41.5, f, F, err)) << err;
    EXPECT_EQ(f, 0.0);
    EXPECT_NEAR(F, Total(*m), 1e-15);
    // MAXAGE is inclusive: KeptRows compares the start age with <=, so the row starting at exactly
    // 40 still counts.
    EXPECT_GT(MeanRate(*m, 40), 0.0);
}

TEST(SVMFert, ExtraInfoMessages) {
    struct SettingCase {
        std::vector<const char*> elements;
        const char* message;
    };
    // These cases only parse settings and train nothing, so they run with or without libsvm.
    // SIGMA=1e-320 is above 0 and passes the sign check, but 1 / 1e-320 exceeds the largest double
    // and becomes infinite, which is why it has a message of its own.
    const SettingCase cases[] = {
        {{"SIGMA=10"}, ""},
        {{"SIGMA=0"}, "SVM sigma not positive: 0"},
        {{"SIGMA=-5"}, "SVM sigma not positive: -5"},
        {{"SIGMA=1e-320"}, "Err: SVM: SIGMA 1e-320 is too small: the kernel coefficient 1 / SIGMA is not finite."},
        {{"SIGMA=wide"}, "Problem parsing value of Sigma extra info element :wide"},
        {{"EPSILON=0"}, "SVM epsilon not positive: 0"},
        {{"C=-1"}, "SVM C not positive: -1"},
        {{"C=x"}, "Problem parsing value of C extra info element :x"},
        {{"SCALEX=yes"}, "Problem parsing value of ScaleX extra info element :yes"},
        {{"SCALEY=?"}, "Problem parsing value of ScaleY extra info element :?"},
        {{"MINAGE=20"}, ""},
        {{"MAXAGE=-2"}, "MaxAge < 0"},
        {{"GAMMA=1"}, "Unknown parameter in extra info element GAMMA=1"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.elements.front());
        std::vector<PropertyValue> elements;
        for (const char* e : c.elements) elements.emplace_back(e);
        SVMFertBuildMethod m;
        std::string err;
        // The return value has to agree with the expectation too: true exactly when no message is
        // listed.
        EXPECT_EQ(m.SetExtraInfo(elements, err), std::string(c.message).empty()) << err;
        if (!std::string(c.message).empty()) {
            EXPECT_EQ(err, c.message);
        }
    }
    SVMFertBuildMethod m;
    std::string err;
    EXPECT_EQ(m.Sigma(), 40.0);
    EXPECT_EQ(m.Epsilon(), 0.0001);
    EXPECT_EQ(m.C(), 1.8);
    // Elements take effect in order and a repeated key overrides the earlier one: SCALEX is
    // switched on and then off again, while SCALEY stays on.
    ASSERT_TRUE(m.SetExtraInfo({PropertyValue("SIGMA=10"), PropertyValue("SCALEX=1"), PropertyValue("SCALEY=1"),
                                PropertyValue("SCALEX=0")},
                               err));
    EXPECT_EQ(m.Sigma(), 10.0);
    EXPECT_FALSE(m.ScaleX());
    EXPECT_TRUE(m.ScaleY());
}

// Too few kept rows fail in the model; without libsvm every build fails
// with its message.
TEST(SVMFert, TrainingNeedsTwoRowsAndTheLibrary) {
    if (!SVRModel::Available()) {
        std::string err;
        EXPECT_EQ(BuiltFrom("SVM", OneYearRows(15, Rates15To49()), err), nullptr);
        EXPECT_EQ(err, "Err: SVM is not available in this build (it was made without libsvm).");
        return;
    }
    // The rows start at 15, so MAXAGE=10 keeps none, 15 keeps one and 16 keeps two, the smallest
    // number that trains.
    ExpectMessages(OneYearRows(15, Rates15To49()), {{"SVM:\"MAXAGE=10\"", "Less then two points"},
                                                    {"SVM:\"MAXAGE=15\"", "Less then two points"},
                                                    {"SVM:\"MAXAGE=16\"", ""}});
}

// With n breakpoints and degree d the basis has n + d - 1 functions. The default spacing on 15 to
// 49 gives 18 breakpoints and 20 functions, so ORDER=30 is too high. KNOTSPACING=0.01 gives 34 /
// 0.01 = 3400 intervals, 3401 breakpoints and 3403 functions, beyond the limit of 200.
TEST(PSplineFert, ExtraInfoAndBuildMessages) {
    // DEGREE and ORDER are cut to whole numbers before their range is judged: -0.5 becomes degree
    // 0 and builds, while 0.9 becomes order 0 and is refused, with the message quoting the value
    // as given. In the last case the later KNOTSPACING replaces the listed knots, so the failure
    // is about spacing.
    ExpectMessages(OneYearRows(15, Rates15To49()),
                   {{"SMOOTHED_ASFR", ""},
                    {"SMOOTHED_ASFR:\"PENALTY=0\"", ""},
                    {"SMOOTHED_ASFR:\"PENALTY=-1\"", ""},
                    {"SMOOTHED_ASFR:\"KNOTS=15|20|30|50\"", ""},
                    {"SMOOTHED_ASFR:\"KNOTS=15|30|20\"", "Knots must be not decreasing"},
                    {"SMOOTHED_ASFR:\"KNOTS=15|x\"", "Problem converting knot point x to a float"},
                    {"SMOOTHED_ASFR:\"DEGREE=-0.5\"", ""},
                    {"SMOOTHED_ASFR:\"DEGREE=-1\"", "BSpline degree less than zero: -1"},
                    {"SMOOTHED_ASFR:\"DEGREE=21\"", "Err: BSpline degree above 20: 21"},
                    {"SMOOTHED_ASFR:\"ORDER=0.9\"", "Penalty order non-positive: 0.9"},
                    {"SMOOTHED_ASFR:\"ORDER=30\"", "Difference order exceeds BSpline basis number"},
                    {"SMOOTHED_ASFR:\"PENALTY=auto\"", "Problem parsing value of Penalty extra info element :auto"},
                    {"SMOOTHED_ASFR:\"KNOTSPACING=0\"", "Non-positive knot spacing: 0"},
                    {"SMOOTHED_ASFR:\"KNOTSPACING=40\"", "SMOOTHED_ASFR: start ages span less than one knot spacing"},
                    {"SMOOTHED_ASFR:\"KNOTSPACING=0.01\"",
                     "Err: SMOOTHED_ASFR: 3401 knots of degree 3 give 3403 basis functions; at most 200 can be fitted."},
                    {"SMOOTHED_ASFR:\"KNOTS=15|30|50\",\"KNOTSPACING=40\"",
                     "SMOOTHED_ASFR: start ages span less than one knot spacing"}});
    // A single row has a span of 0, so no interval fits.
    ExpectMessages(OneYearRows(30, {0.1}), {{"SMOOTHED_ASFR", "SMOOTHED_ASFR: start ages span less than one knot spacing"}});
    // Two rows start at 30 and 31. Their distance of 1 is half the default spacing of 2, and its
    // whole part is 0 intervals.
    ExpectMessages(OneYearRows(30, {0.1, 0.1}),
                   {{"SMOOTHED_ASFR", "SMOOTHED_ASFR: start ages span less than one knot spacing"}});
    // Rows with use 0 count as absent: a full table of them has to fail with the same message as a
    // table without rows.
    FertData unused = OneYearRows(15, Rates15To49());
    unused.use.assign(unused.use.size(), 0.0);
    ExpectMessages(unused, {{"SMOOTHED_ASFR", "Empty fert rate curve"}});
    ExpectMessages(FertData{}, {{"SMOOTHED_ASFR", "Empty fert rate curve"}});
}

// Equidistant breakpoints from the first to the last start age, as many as
// the whole part of their distance over the spacing allows.
TEST(PSplineFert, BreakpointsFromTheStartAges) {
    struct BreakpointCase {
        double a, b;
        std::vector<const char*> elements;
        std::vector<double> breakpoints;
    };
    // For 15 to 48 the distance 33 over the spacing 2 is 16.5, so 16 intervals are used and each
    // widens to 33 / 16 = 2.0625; both end ages stay breakpoints. Listed knots are returned
    // unchanged, even 50, which lies past the last start age. A KNOTSPACING after KNOTS wins: 34 /
    // 17 gives two intervals.
    const BreakpointCase cases[] = {
        {15, 49, {}, {15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49}},
        {15, 48, {}, {15, 17.0625, 19.125, 21.1875, 23.25, 25.3125, 27.375, 29.4375, 31.5, 33.5625, 35.625, 37.6875,
                      39.75, 41.8125, 43.875, 45.9375, 48}},
        {15, 49, {"KNOTS=15|20|30|50"}, {15, 20, 30, 50}},
        {15, 49, {"KNOTS=15|20|30|50", "KNOTSPACING=17"}, {15, 32, 49}},
    };
    for (const BreakpointCase& c : cases) {
        SCOPED_TRACE(c.b);
        PSplineFertBuildMethod m;
        std::vector<PropertyValue> elements;
        for (const char* e : c.elements) elements.emplace_back(e);
        std::string err;
        ASSERT_TRUE(m.SetExtraInfo(elements, err)) << err;
        std::vector<double> breakpoints;
        ASSERT_TRUE(m.Breakpoints(c.a, c.b, breakpoints, err)) << err;
        // Exact comparison works because the expected values are whole numbers or multiples of
        // 1/16, which a double holds without rounding.
        EXPECT_EQ(breakpoints, c.breakpoints);
    }
    PSplineFertBuildMethod m;
    std::string err;
    // The cut goes towards zero: rounding down would turn -0.5 into -1, which is a refused degree.
    ASSERT_TRUE(m.SetExtraInfo({PropertyValue("DEGREE=-0.5")}, err));
    EXPECT_EQ(m.Degree(), 0);
}

}  // namespace
