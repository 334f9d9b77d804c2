/*
 * Every build starts from one closed-form schedule of single-year probabilities, so a smoothed
 * value can be compared either with a least-squares solution computed independently or with the
 * schedule itself where a row must be left alone. Most tests send the rows through Build, which
 * expects success, and read the result back as interval probabilities; tests of refusals make the
 * method directly and compare the error text. Kept rows, knots, transforms, clamping and the
 * routes from survival fractions and rates are each checked on top of the plain fits.
 */
#include "migration/pspline_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "migration/migration_testing.h"

namespace {

using namespace migration_testing;

// Single years [a, a + 1), a = 0 .. 100, of the smooth schedule
// p(a) = 0.02 + 0.08 exp(-((a - 22) / 8)^2) + 0.0002 a.
double Schedule(int a) { return 0.02 + 0.08 * std::exp(-std::pow((a - 22.0) / 8.0, 2)) + 0.0002 * a; }

MigrationProbData SingleYears(int last = 100) {
    std::vector<double> x, xend, p;
    for (int a = 0; a <= last; ++a) {
        x.push_back(a);
        xend.push_back(a + 1.0);
        p.push_back(Schedule(a));
    }
    return Rows(x, xend, p);
}

// References from R 4.2.2 on the degree-2 basis with breakpoints 0, 2, ..., 90
// (the defaults), B = splines::splineDesign(knots = c(0, 0, seq(0, 90, 2), 90,
// 90), x, ord = 3), each evaluated at 0:90:
// kLeastSquares: x = 0:89 (the rows ending by 90), lm.fit(B, p(x))$coefficients;
// kPenaltyFive: x = 0:89, solve(t(B) %*% B + 5 t(D) %*% D, t(B) %*% p(x)) with
//   D = diff(diag(47), differences = 1);
// kOldLeastSquares: x = 0:90 (every one-year probability of the curve), lm.fit.
const double kLeastSquares[] = {
    0.020041453644918761, 0.020281831546103673, 0.02055359392443798, 0.020885174917347871, 0.021305008662259536,
    0.021876597799221305, 0.022663444968281519, 0.02377997474691295, 0.025340611712588369, 0.027505230485108501,
    0.03043370568427408, 0.034274262259939445, 0.039175125161958937, 0.045156799928635451, 0.052239792098271877,
    0.060194199530766379, 0.06879012008601712, 0.077526753371157664, 0.085903298993321553, 0.093311264131059612,
    0.099142155962922668, 0.10297392236020533, 0.10438451119420228, 0.10337392240357687, 0.099942155926992543,
    0.094511264057922609, 0.087503299089840406, 0.079526753524253521, 0.071190119862669543,
    0.062994199192643333, 0.055439792601729793, 0.048756800683836622, 0.043175124032871527, 0.03867426056937346,
    0.035233708213881353, 0.032705234271223863, 0.030940606046229641, 0.029779966267792553,
    0.029063457664806471, 0.028676616767163335, 0.028504980104755093, 0.02848513303273402, 0.028553660906252373,
    0.02868191018860506, 0.028841227343086986, 0.029020783959179172, 0.029209751626362634, 0.029404658609731463,
    0.02960203317437974, 0.029800922459824075, 0.030000373605581075, 0.030200161366175097, 0.030400060496130484,
    0.030600024937114688, 0.030800008630795156, 0.031000003404289524, 0.031200001084715413,
    0.031400000410501318, 0.031600000120075716, 0.03180000004371758, 0.032000000011705845, 0.032200000004111329,
    0.032400000001004833, 0.03260000000034137, 0.032800000000075949, 0.033000000000025023, 0.033200000000005059,
    0.033400000000001623, 0.03360000000000031, 0.033800000000000108, 0.03400000000000003, 0.034200000000000015,
    0.0344, 0.034600000000000006, 0.034800000000000005, 0.03500000000000001, 0.035200000000000009,
    0.035400000000000001, 0.0356, 0.035799999999999998, 0.036000000000000004, 0.036200000000000003,
    0.036400000000000002, 0.036600000000000008, 0.036800000000000006, 0.037000000000000005,
    0.037199999999999997, 0.037399999999999996, 0.037600000000000001, 0.0378, 0.037999999999999985};
// The 47 coefficients are 45 intervals plus the degree 2. The penalty of 5 flattens the peak
// clearly: entry 22 is about 0.0895 here against 0.1044 without a penalty, so a penalty that was
// ignored could not pass against this table.
const double kPenaltyFive[] = {
    0.021703818076171784, 0.022137459497683799, 0.022587875194560611, 0.023163965490509347,
    0.023974630709237135, 0.025064600784919476, 0.026478605651731872, 0.028279601918659598,
    0.030530546194687924, 0.033290765262827371, 0.036619585906088471, 0.040534419625686643,
    0.045052677922837327, 0.050104521434063728, 0.055620110795889077, 0.061415563394296366,
    0.067306996615268622, 0.073018967387468187, 0.078276032639557486, 0.082793292250067624,
    0.086285846097529775, 0.088570922418797784, 0.089465749450725468, 0.088970294074041223, 0.08708452316947346,
    0.08399112751916292, 0.079872797905250398, 0.075014302678464526, 0.069700410189533962, 0.064206322293890214,
    0.058807240846964787, 0.053686590428677565, 0.049027795618948454, 0.044899817043130716, 0.04137161532657764,
    0.038424088371091437, 0.036038134078474345, 0.034151170674122967, 0.032700616383433911,
    0.031617247411796612, 0.030831839964600496, 0.030287914355300895, 0.029928990897353156,
    0.029716176421083994, 0.029610577756820126, 0.029588213543250537, 0.029625102419064207,
    0.029707504348406806, 0.029821679295424015, 0.029960113616654575, 0.030115293668637237,
    0.030283220870451672, 0.030459896641177549, 0.030643222948042757, 0.030831101758275182,
    0.031022439283091351, 0.031216141733707795, 0.031411640148916065, 0.031608365567507721,
    0.031806021890071312, 0.032004313017195404, 0.032203084105567888, 0.032402180311876638,
    0.032601519149606448, 0.03280101813224208, 0.033000630415759416, 0.033200309156134339, 0.03340002230036225,
    0.03359973779543856, 0.033799424111575563, 0.033999049718985548, 0.034198569576168715, 0.034397938641625263,
    0.034597078312710736, 0.034795909986780685, 0.034994286511459041, 0.035192060734369743,
    0.035388951451108833, 0.035584677457272326, 0.035778698323225722, 0.035970473619334524,
    0.036158963127974134, 0.036343126631519965, 0.036520961090506704, 0.036690463465469059,
    0.036847776497127109, 0.036989042926200998, 0.037106897946581473, 0.037193976752159325,
    0.037254562741522695, 0.037292939313259735};
const double kOldLeastSquares[] = {
    0.020041453644918761, 0.020281831546103673, 0.02055359392443798, 0.020885174917347871, 0.021305008662259536,
    0.021876597799221305, 0.022663444968281519, 0.02377997474691295, 0.025340611712588369, 0.027505230485108501,
    0.03043370568427408, 0.034274262259939445, 0.039175125161958937, 0.045156799928635451, 0.052239792098271877,
    0.060194199530766379, 0.06879012008601712, 0.077526753371157664, 0.085903298993321553, 0.093311264131059612,
    0.099142155962922668, 0.10297392236020533, 0.10438451119420228, 0.10337392240357687, 0.099942155926992543,
    0.094511264057922609, 0.087503299089840406, 0.079526753524253521, 0.071190119862669543,
    0.062994199192643333, 0.055439792601729793, 0.048756800683836622, 0.043175124032871527, 0.03867426056937346,
    0.035233708213881353, 0.032705234271223863, 0.030940606046229641, 0.029779966267792553,
    0.029063457664806471, 0.028676616767163335, 0.028504980104755093, 0.02848513303273402, 0.028553660906252373,
    0.02868191018860506, 0.028841227343086986, 0.029020783959179172, 0.029209751626362634, 0.029404658609731463,
    0.02960203317437974, 0.029800922459824075, 0.030000373605581075, 0.030200161366175097, 0.030400060496130484,
    0.030600024937114688, 0.030800008630795156, 0.031000003404289524, 0.031200001084715413,
    0.031400000410501318, 0.031600000120075716, 0.03180000004371758, 0.032000000011705845, 0.032200000004111329,
    0.032400000001004833, 0.03260000000034137, 0.032800000000075949, 0.033000000000025023, 0.033200000000005059,
    0.033400000000001623, 0.03360000000000031, 0.033800000000000108, 0.03400000000000003, 0.034200000000000015,
    0.0344, 0.034600000000000006, 0.034800000000000005, 0.03500000000000001, 0.035200000000000009,
    0.035400000000000001, 0.0356, 0.035799999999999998, 0.036000000000000004, 0.036200000000000003,
    0.036400000000000002, 0.036600000000000008, 0.036800000000000006, 0.037000000000000005,
    0.037199999999999997, 0.037399999999999996, 0.037599999999999995, 0.0378, 0.038000000000000006};

// The build's failure is recorded with EXPECT because gtest's ASSERT macros need a function
// returning void. The method is therefore handed back even after a failed build, and it is null
// only when no method of the wanted type was made.
std::unique_ptr<PSplineSmoothingBase> Build(const std::string& buildMethod, const MigrationProbData& data) {
    auto method = MakeMethod(buildMethod);
    std::string err;
    EXPECT_TRUE(method && method->BuildFromMP(data, 0.0, err)) << buildMethod << ": " << err;
    // The cast gives the tests Breakpoints, Settings, ModelType and the transforms, which belong
    // to the smoothing base. release passes ownership on to the new pointer; for a null method it
    // yields null, which the cast keeps.
    return std::unique_ptr<PSplineSmoothingBase>(dynamic_cast<PSplineSmoothingBase*>(method.release()));
}

TEST(PSplineSmoothing, FitsMatchR) {
    struct Case {
        const char* buildMethod;
        const double* reference;
    };
    const Case cases[] = {
        {"BSPLINE_ASMP", kLeastSquares},
        {"SMOOTHED_ASMP:\"PENALTY=5\"", kPenaltyFive},
        {"OLD_BSPLINE_ASMP", kOldLeastSquares},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildMethod);
        const auto method = Build(c.buildMethod, SingleYears());
        ASSERT_NE(method, nullptr);
        // Age 90 is included because a row whose start equals MaxAge is still replaced. For the
        // direct forms it is an evaluation outside the fitted ages 0 .. 89, for the old form one
        // of the fitted points.
        for (int a = 0; a <= 90; ++a) {
            SCOPED_TRACE(a);
            // The interval asked for is exactly one row, so the answer is the smoothed probability
            // itself and no interpolation of the curve within a row enters the comparison.
            EXPECT_NEAR(IntervalProb(*method, a, a + 1.0), c.reference[a], 1e-10);
        }
    }
}

// The rows [0, 1) .. [89, 90) are fitted, [90, 91) takes the spline's value
// at 90 unfitted, and the rows from 91 on keep their probabilities.
TEST(PSplineSmoothing, DirectSmoothingReplacesTheRowsInTheRange) {
    const auto unpenalised = Build("BSPLINE_ASMP", SingleYears());
    ASSERT_NE(unpenalised, nullptr);
    EXPECT_NEAR(IntervalProb(*unpenalised, 90, 91), kLeastSquares[90], 1e-10);
    const auto automatic = Build("SMOOTHED_ASMP", SingleYears());
    ASSERT_NE(automatic, nullptr);
    // Both a fixed penalty and a searched one must leave the rows past MaxAge alone. The tolerance
    // is tighter than for the fits since these values only make the round trip through the curve's
    // survival fractions.
    for (const auto* method : {unpenalised.get(), automatic.get()}) {
        for (int a = 91; a <= 100; ++a) EXPECT_NEAR(IntervalProb(*method, a, a + 1.0), Schedule(a), 1e-12) << a;
    }
    std::vector<double> knots;
    // The defaults give trunc((90 - 0) / 2) = 45 intervals, hence 46 breakpoints. They are whole
    // numbers, so the exact comparison below is sound.
    for (int k = 0; k <= 90; k += 2) knots.push_back(k);
    EXPECT_EQ(automatic->Breakpoints(), knots);
    // An automatic penalty that is found is neither 0 nor the unpenalised fit.
    EXPECT_GT(std::abs(IntervalProb(*automatic, 22, 23) - kLeastSquares[22]), 1e-8);
    // PENALTY=-1 makes the B-spline form the automatic one.
    const auto searched = Build("BSPLINE_ASMP:\"PENALTY=-1\"", SingleYears());
    ASSERT_NE(searched, nullptr);
    // Exact equality is meant: the two forms differ only in their default PENALTY, so with the
    // same setting they carry out the same arithmetic on the same rows.
    for (int a = 0; a <= 100; a += 5) EXPECT_EQ(IntervalProb(*searched, a, a + 1.0), IntervalProb(*automatic, a, a + 1.0));
}

std::vector<double> Grid(double from, double to, int intervals) {
    std::vector<double> grid;
    // Multiplying before dividing makes the last point come out as to itself, for instance 42 * 85
    // / 42 = 85, although the step 85 / 42 has no exact double. The breakpoints are compared with
    // ==, so a rearrangement such as i * step could differ in the last bit and fail the test.
    for (int i = 0; i <= intervals; ++i) grid.push_back(from + i * (to - from) / intervals);
    return grid;
}

struct KnotCase {
    const char* buildMethod;
    std::vector<double> breakpoints;
    // The MaxAge expected in the settings after the build. A KNOTS list sets it to its last knot,
    // here 80.
    int maxAge;
};

TEST(PSplineSmoothing, KnotsAndAges) {
    // A MAXAGE given after KNOTS discards the list: the second case gets trunc(85 / 2) = 42
    // uniform intervals over 0 .. 85. The degree and the model type do not touch the breakpoints.
    // With MINAGE=70 the count of 10 is spread over 60 .. 90, so the intervals are 3 years wide
    // instead of 2, while MINAGE=30 keeps its own start and gets 30 intervals of 2 years.
    const KnotCase cases[] = {
        {"SMOOTHED_ASMP:\"KNOTS=0|15|30|60|80\"", {0, 15, 30, 60, 80}, 80},
        {"SMOOTHED_ASMP:\"KNOTS=0|15|30|60|80\",\"MAXAGE=85\"", Grid(0, 85, 42), 85},
        {"BSPLINE_ASMP:\"DEGREE=0\"", Grid(0, 90, 45), 90},
        {"BSPLINE_ASMP:\"modeltype=log\"", Grid(0, 90, 45), 90},
        // The resmoothing starts at min(MinAge, 60) with (90 - 70) / 2 intervals.
        {"OLD_SMOOTHED_ASMP:\"MINAGE=70\"", Grid(60, 90, 10), 90},
        {"OLD_BSPLINE_ASMP:\"MINAGE=30\"", Grid(30, 90, 30), 90},
    };
    for (const KnotCase& c : cases) {
        SCOPED_TRACE(c.buildMethod);
        const auto method = Build(c.buildMethod, SingleYears());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->Breakpoints(), c.breakpoints);
        EXPECT_EQ(method->Settings().maxAge, c.maxAge);
    }
    // Rows past the last knot keep their probabilities; under MINAGE=70 the
    // resmoothed curve keeps the one-year probabilities below 60.
    const auto knots = Build("SMOOTHED_ASMP:\"KNOTS=0|15|30|60|80\"", SingleYears());
    // MaxAge is 80 here, so the row starting at 80 would still take the spline's value and 81 is
    // the first one kept.
    EXPECT_NEAR(IntervalProb(*knots, 81, 82), Schedule(81), 1e-12);
    const auto late = Build("OLD_SMOOTHED_ASMP:\"MINAGE=70\"", SingleYears());
    // The tolerance is wider than for the direct form because the old form replaces the given rows
    // by one-year probabilities read off a preliminary curve, even where it does not smooth them.
    for (int a = 0; a < 60; a += 7) EXPECT_NEAR(IntervalProb(*late, a, a + 1.0), Schedule(a), 1e-9) << a;
    EXPECT_EQ(knots->ModelType(), 0);
    // The value of MODELTYPE is accepted in lower case, as is its key.
    EXPECT_EQ(Build("SMOOTHED_ASMP:\"modeltype=log\"", SingleYears())->ModelType(), 1);
}

TEST(PSplineSmoothing, TransformsAndAgeSetters) {
    auto linear = Build("SMOOTHED_ASMP", SingleYears());
    auto log = Build("SMOOTHED_ASMP:\"MODELTYPE=LOG\"", SingleYears());
    // ln 1 = 0 and exp 0 = 1 hold exactly in floating point, which is why these checks need no
    // tolerance.
    EXPECT_EQ(log->Transform(1.0), 0.0);
    EXPECT_EQ(log->InverseTransform(0.0), 1.0);
    EXPECT_EQ(linear->Transform(0.3), 0.3);
    // The inverse is the plain identity under LINEAR and lets a negative value through; turning it
    // into 0 is a separate, later step of the smoothing.
    EXPECT_EQ(linear->InverseTransform(-0.3), -0.3);
    std::string err;
    // The setters take a number but the setting is a whole age: the fraction is dropped, so 10.7
    // gives 10.
    EXPECT_TRUE(linear->SetMinAge(10.7, err));
    EXPECT_EQ(linear->Settings().minAge, 10);
    EXPECT_FALSE(linear->SetMaxAge(-1.0, err));
    EXPECT_EQ(err, "MaxAge < 0");
    EXPECT_FALSE(linear->SetMinAge(-1.0, err));
    EXPECT_EQ(err, "MinAge < 0");
}

// The checks of the smoothed values: a line through (0, 0.2) and (5, 0.7) is
// 1.2 at the unfitted row [10, 15), which fails; through (0, 0.4) and (5,
// 0.15) it is -0.1 there, which becomes 0. Rows below the first knot, and a
// probability of 0 under LOG, keep their values.
TEST(PSplineSmoothing, SmoothedValuesAreChecked) {
    // Two knots and degree 1 leave one interval and two basis functions, that is a single straight
    // line. The list also makes MaxAge 10, so the rows [0, 5) and [5, 10) are fitted, and two
    // points determine the line exactly. The row [10, 15) ends too late to be fitted but starts at
    // MaxAge, so it still takes the line's value.
    const std::string line = "BSPLINE_ASMP:\"KNOTS=0|10\",\"DEGREE=1\"";
    // Made without Build, which would count the refusal wanted here as a test failure.
    auto rising = MakeMethod(line);
    std::string err;
    EXPECT_FALSE(rising->BuildFromMP(Rows({0, 5, 10}, {5, 10, 15}, {0.2, 0.7, 0.2}), 0.0, err));
    EXPECT_EQ(err, "Migration probability 1.2 at age 10 is outside [0, 1) in BSPLINE_ASMP");
    const auto falling = Build(line, Rows({0, 5, 10}, {5, 10, 15}, {0.4, 0.15, 0.2}));
    ASSERT_NE(falling, nullptr);
    // The line passes through both fitted points, so a smoothed row inside the range returns its
    // own probability.
    EXPECT_NEAR(IntervalProb(*falling, 5, 10), 0.15, 1e-12);
    EXPECT_NEAR(IntervalProb(*falling, 10, 15), 0.0, 1e-12);

    const auto above = Build("SMOOTHED_ASMP:\"KNOTS=20|50|80\",\"PENALTY=1\"", SingleYears());
    const auto aboveOld = Build("OLD_SMOOTHED_ASMP:\"KNOTS=20|50|80\",\"PENALTY=1\"", SingleYears());
    // 19 is the last row start below the first knot at 20, so the boundary itself is covered for
    // both forms.
    for (int a : {0, 7, 19}) {
        EXPECT_NEAR(IntervalProb(*above, a, a + 1.0), Schedule(a), 1e-12) << a;
        EXPECT_NEAR(IntervalProb(*aboveOld, a, a + 1.0), Schedule(a), 1e-9) << a;
    }
    MigrationProbData withZero = SingleYears();
    withZero.value[40] = 0.0;
    for (const char* name : {"SMOOTHED_ASMP", "OLD_SMOOTHED_ASMP"}) {
        // The fixed penalty keeps the automatic search out of this check, leaving only the
        // treatment of the probability that has no logarithm.
        const auto log = Build(std::string(name) + ":\"MODELTYPE=LOG\",\"PENALTY=1\"", withZero);
        ASSERT_NE(log, nullptr) << name;
        EXPECT_NEAR(IntervalProb(*log, 40, 41), 0.0, 1e-12) << name;
        // The neighbour is the exponential of a finite spline value and stays positive, which
        // shows that the zero did not enter the fit and spoil the ages around it.
        EXPECT_GT(IntervalProb(*log, 39, 40), 0.0) << name;
    }
}

TEST(PSplineSmoothing, BuildsFromSurvivalFractionsAndRates) {
    // The rows stop at age 90, the same 90 rows that the direct form fits from the full data, so
    // kLeastSquares applies unchanged.
    const MigrationProbData rows = SingleYears(89);
    std::vector<double> xend = rows.xend, sf;
    double s = 1.0;
    // s carries the running product, so sf[a] is the survival fraction at the end of row a and the
    // build can recover p(a) as 1 - sf[a] / sf[a - 1]. The first entry is 1 - 0.02004 = 0.97996,
    // relative to a start of 1.
    for (double p : rows.value) sf.push_back(s *= 1.0 - p);
    // An open last interval with survival fraction 0 is added as such data usually carries one;
    // the build has to drop it and fit only the closed rows.
    xend.push_back(kInf);
    sf.push_back(0.0);
    auto fromSF = MakeMethod("BSPLINE_ASMP");
    std::string err;
    ASSERT_TRUE(fromSF->BuildFromSF(xend, sf, 0.0, err)) << err;
    for (int a = 0; a < 90; a += 9) EXPECT_NEAR(IntervalProb(*fromSF, a, a + 1.0), kLeastSquares[a], 1e-10) << a;
    // Built from rates, both forms smooth the one-year probabilities of the
    // hybrid curve of the rates, which are near those whose constant
    // intensities the rates are (0.1% here).
    std::vector<double> rates;
    // The constant intensity that gives probability p over one year is -ln(1 - p), for example
    // about 0.1103 for p = 0.1044. log1p keeps the digits that forming 1 - p first would lose for
    // small p.
    for (int a = 0; a <= 100; ++a) rates.push_back(-std::log1p(-Schedule(a)));
    // The ages and use flags of the probability rows are taken over and only the values are
    // replaced, so both builds see the same intervals.
    MigrationRateData rateRows = SingleYears();
    rateRows.value = rates;
    auto direct = MakeMethod("BSPLINE_ASMP");
    auto older = MakeMethod("OLD_BSPLINE_ASMP");
    ASSERT_TRUE(direct->BuildFromMR(rateRows, err)) << err;
    ASSERT_TRUE(older->BuildFromMR(rateRows, err)) << err;
    for (int a = 0; a <= 90; a += 9) {
        // Both forms inherit one BuildFromMR and both have PENALTY 0, so the results must agree to
        // the last bit, not just closely.
        EXPECT_EQ(IntervalProb(*direct, a, a + 1.0), IntervalProb(*older, a, a + 1.0)) << a;
        // The reference is the table fitted on 0 .. 90, since smoothing a curve uses each one-year
        // probability up to MaxAge, including the one at 90.
        EXPECT_NEAR(IntervalProb(*direct, a, a + 1.0), kOldLeastSquares[a], 1e-3 * kOldLeastSquares[a]) << a;
    }
}

struct FailureCase {
    const char* buildMethod;
    MigrationProbData data;
    const char* message;
};

TEST(PSplineSmoothing, Failures) {
    // Ninety closed rows followed by an open one [90, infinity) with probability 1. The arrays run
    // in parallel and n is kept apart from them, so each push_back below is needed along with the
    // increment of n.
    MigrationProbData open = SingleYears(89);
    open.x.push_back(90);
    open.xend.push_back(kInf);
    open.use.push_back(1);
    open.value.push_back(1.0);
    ++open.n;
    MigrationProbData nan = SingleYears();
    nan.value[4] = std::nan("");
    // The counts behind the messages: a spacing of 100 gives trunc(90 / 100) = 0 intervals, and
    // MINAGE=95 a negative number. A spacing of 0.1 gives 900 intervals, plus degree 2 makes 902
    // functions. ORDER=100 exceeds the default 47 functions. With ages 50 .. 60 and rows that end
    // at 41, nothing is left to fit. The nan stands at index 4, which the message calls row 5 as
    // it counts from 1; the old form meets it while building its preliminary curve and reports
    // only that stage.
    const FailureCase cases[] = {
        {"SMOOTHED_ASMP:\"MODELTYPE=LOGIT\"", SingleYears(), "Unknown modeltype: LOGIT"},
        {"SMOOTHED_ASMP:\"ORDER=0\"", SingleYears(), "Penalty order non-positive: 0"},
        {"SMOOTHED_ASMP:\"KNOTSPACING=0\"", SingleYears(), "Non-positive knot spacing: 0"},
        {"SMOOTHED_ASMP:\"KNOTSPACING=100\"", SingleYears(), "BSplines: less than 2 knots"},
        {"SMOOTHED_ASMP:\"MINAGE=95\"", SingleYears(), "BSplines: less than 2 knots"},
        {"OLD_SMOOTHED_ASMP:\"MINAGE=95\"", SingleYears(), "BSplines: less than 2 knots"},
        {"SMOOTHED_ASMP:\"KNOTS=40\"", SingleYears(), "BSplines: less than 2 knots"},
        {"SMOOTHED_ASMP:\"KNOTSPACING=0.1\"", SingleYears(),
         "Err: SMOOTHED_ASMP: the knots give 902 B-spline basis functions; at most 250 are allowed"},
        {"SMOOTHED_ASMP:\"ORDER=100\"", SingleYears(), "Difference order exceeds BSpline basis number"},
        {"SMOOTHED_ASMP:\"MINAGE=50\",\"MAXAGE=60\"", SingleYears(40), "Empty data"},
        {"SMOOTHED_ASMP:\"DEGREE=-1\"", SingleYears(), "BSpline degree less than zero: -1"},
        {"SMOOTHED_ASMP:\"MAXAGE=x\"", SingleYears(), "Problem parsing value of MaxAge extra info element :x"},
        {"SMOOTHED_ASMP:\"PENALTY=x\"", SingleYears(), "Problem parsing value of Penalty extra info element :x"},
        {"SMOOTHED_ASMP:\"KNOTS=0|20|15\"", SingleYears(), "Knots must be not decreasing"},
        {"SMOOTHED_ASMP:\"INFOTYPE=AIC\"", SingleYears(), "Unknown parameter in extra info element INFOTYPE=AIC"},
        {"SMOOTHED_ASMP:\"MAXAGE\"", SingleYears(), "Problem parsing extra info element:MAXAGE"},
        {"SMOOTHED_ASMP:\"MAXAGE=1=2\"", SingleYears(), "Problem parsing extra info element:MAXAGE=1=2"},
        {"SMOOTHED_ASMP", open, "Zero person-years lived in open interval"},
        {"SMOOTHED_ASMP", nan,
         "Err: SMOOTHED_ASMP: probability nan of row 5 from age 4 must be at least 0 and below 1."},
        {"OLD_SMOOTHED_ASMP", nan, "PSplineMigrationBuildMethod: preprocessing failed."},
    };
    for (const FailureCase& c : cases) ExpectRefused(c.buildMethod, c.data, c.message);
    std::string err;
    EXPECT_FALSE(MakeMethod("SMOOTHED_ASMP")->BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented for this buildmethod");
    EXPECT_FALSE(MakeMethod("SMOOTHED_ASMP")->BuildFromMR(Rows({0}, {5}, {-1.0}), err));
    EXPECT_EQ(err, "PSpline2MigrationBuildMethod: preprocessing failed.");
    // The unpenalised form reports the class name of the smoother it derives from, not its own.
    EXPECT_FALSE(MakeMethod("OLD_BSPLINE_ASMP")->BuildFromMR(Rows({0}, {5}, {-1.0}), err));
    EXPECT_EQ(err, "PSplineMigrationBuildMethod: preprocessing failed.");
    // Rates so high that the survival fraction underflows to 0 by age 4.
    // A rate so high in the second year that the survival fraction
    // underflows to 0 at age 2.
    auto zero = MakeMethod("OLD_SMOOTHED_ASMP");
    // The survival fraction at age 2 is of the order of exp(-1000), far below the smallest double
    // of about 5e-324, so the probability of the year from age 2 would be 0 / 0. The message
    // differs from the preprocessing one: the preliminary curve is built, and it is the reading of
    // its one-year probabilities that fails.
    EXPECT_FALSE(zero->BuildFromMR(Rows({0, 1}, {1, 2}, {0.01, 1000.0}), err));
    EXPECT_EQ(err, "PSpline: Zero survival fraction");
}

}  // namespace
