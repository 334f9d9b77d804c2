/*
 * Fits PSPLINE methods to small hand-made ratio tables and checks the single-year shares, the
 * reported settings and the error texts. Table turns columns of weights into the ratios that Build
 * reads, Method attaches the extra info, and the fixture keeps two constant-intensity curves in
 * the object pool for the length of a test. Extra info is parsed inside Build, so a bad setting
 * shows up as a failed Build, and Share, Order and the other accessors are read only after one
 * that succeeded. The expected shares come from a known logistic curve, from an outside optimiser
 * and from limiting cases with exact answers.
 */
#include "multi/pspline_multi_trans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "multi/multi_trans_testing.h"
#include "numeric/bspline.h"

namespace {

using namespace multi_trans_testing;
using migration_testing::MigrationObject;
using migration_testing::Store;

// Ratio rows [x_i, e_i) of the given columns.
MigrationRatiosData Table(const std::vector<double>& x, const std::vector<double>& e,
                          const std::vector<std::string>& codes, const std::vector<std::vector<double>>& columns) {
    // Columns arrive by destination but ratios are stored by row, and each row is divided by its
    // own sum, so the inputs may be plain weights: columns {1, 1} and {3, 3} become 0.25 and 0.75
    // in both rows. Each column needs an entry for every start age.
    MigrationRatiosData data;
    data.m_StartAges = x;
    data.m_EndAges = e;
    data.m_Codes = codes;
    data.m_NumRows = static_cast<int>(x.size());
    data.m_NumCodes = static_cast<int>(codes.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::vector<double> row;
        double sum = 0.0;
        for (const std::vector<double>& column : columns) sum += column[i];
        // A row whose weights sum to 0 is stored as zeros instead of 0 / 0.
        for (const std::vector<double>& column : columns) row.push_back(sum > 0.0 ? column[i] / sum : 0.0);
        data.m_Ratios.push_back(row);
    }
    return data;
}

// The end point is included: Steps(0, 85, 5) has 18 values, the length of the share columns used
// with it. Repeated addition is exact for these whole-number steps, so rounding can't drop the
// last value.
std::vector<double> Steps(double from, double to, double step) {
    std::vector<double> v;
    for (double a = from; a <= to; a += step) v.push_back(a);
    return v;
}

// With starts 5 apart, Plus(x, 5) gives ends that meet the next start, so the rows adjoin without
// gaps.
std::vector<double> Plus(const std::vector<double>& v, double d) {
    std::vector<double> out;
    for (double x : v) out.push_back(x + d);
    return out;
}

// A method with the extra info of a build-method string's elements.
PSplineMultiTransBuildMethod Method(const std::vector<PropertyValue>& extraInfo) {
    // The elements are only stored here and are not checked until Build. The method owns a
    // unique_ptr and can't be copied, so it has to leave as a local that is moved or elided.
    PSplineMultiTransBuildMethod method;
    method.m_ExtraInfo = extraInfo;
    return method;
}

class PSplineMultiTransTest : public ::testing::Test {
protected:
    void SetUp() override {
        Store(ConstantIntensity("ptCurve", 0.02));
        // This intensity leaves 0.95 of the stayers after each year. In a five-year row the first
        // year therefore weighs 0.05 / (1 - 0.95^5) = 0.2210 and the fifth 0.95^4 of that, 0.1800.
        Store(ConstantIntensity("ptFive", -std::log(0.95)));
        std::string err;
        m_Curve = GetMigration("ptCurve", err);
        m_Five = GetMigration("ptFive", err);
        // A fatal failure in SetUp skips the test body, so the tests may dereference both pointers
        // unchecked.
        ASSERT_TRUE(m_Curve && m_Five) << err;
    }
    void TearDown() override {
        // The pool is shared by the whole process and the names are fixed, so each test clears its
        // curves before the next one stores them again.
        for (const char* name : {"ptCurve", "ptFive"}) ObjectPool::Instance().Delete(name, "MIGRATION");
    }
    const Migration* m_Curve = nullptr;
    const Migration* m_Five = nullptr;
};

// Shares logistic(B(a) c) on single-year rows, nearly unpenalised with a
// million movers a row: the fit gives them back.
TEST_F(PSplineMultiTransTest, RecoversLogisticShares) {
    // At degree 1 these are the log-odds at the four knots, with straight lines between them: at
    // age 15, eta = (-1.2 - 0.5) / 2 = -0.85 and the share of A is 0.2994. All are negative, so A
    // stays below one half, has the smaller mean and is modelled first.
    const std::vector<double> c = {-1.2, -0.5, -1.0, -0.3};
    BSplines basis(1);
    std::string err;
    ASSERT_TRUE(basis.SetKnots({0, 30, 60, 90}, err));
    std::vector<double> a, truth, other;
    // The last row is [90, 91). It still counts, since rows are fitted up to an end of MaxAge + 1
    // = 91.
    for (int age = 0; age <= 90; ++age) {
        std::vector<double> b;
        ASSERT_TRUE(basis.Evaluate(age, b, err));
        double eta = 0.0;
        for (int j = 0; j < 4; ++j) eta += b[j] * c[j];
        a.push_back(age);
        truth.push_back(1.0 / (1.0 + std::exp(-eta)));
        other.push_back(1.0 - truth.back());
    }
    // The movers must be the first element, ahead of the keys. A one-year row has p_i = pi(a), so
    // no averaging over years blurs the comparison with the true shares.
    PSplineMultiTransBuildMethod method = Method({PropertyValue(1000000), PropertyValue("DEGREE=1"),
                                                  PropertyValue("KNOTS=0|30|60|90"), PropertyValue("PENALTY=0.000001"),
                                                  PropertyValue("MAXITS=30")});
    ASSERT_TRUE(method.Build(Table(a, Plus(a, 1), {"A", "B"}, {truth, other}), *m_Curve, err)) << err;
    for (int age = 0; age <= 90; ++age) {
        SCOPED_TRACE(age);
        EXPECT_NEAR(method.Share(age, 0), truth[age], 1e-6);
        EXPECT_NEAR(method.Share(age, 1), other[age], 1e-6);
    }
}

// Five-year rows 0 .. 90 over a constant intensity -ln 0.95, shares of A
// s_i = 0.25 + 0.1 cos(x_i / 15) + 0.05 ((i mod 3) - 1), 1000 movers a row,
// knots 0, 15, ..., 90 of degree 2, PENALTY=10: the single-year shares of A
// are the maximiser of sum N (s ln p + (1 - s) ln(1 - p)) - 5 |D c|^2, p_i
// = sum_a w_i(a) logistic(B(a) c) with the curve's year weights
// w_i(a) = e^(-mu (a - x_i)) (1 - e^-mu) / (1 - e^(-5 mu)). From R 4.2.2:
// B = splines::splineDesign(knots = c(0, 0, 0, 15, 30, 45, 60, 75, 90, 90, 90),
// x = 0:90, ord = 3); optim(-f, -gradient, method = "BFGS", reltol = 1e-16)
// twice, then five Newton steps with optimHess (gradient below 1e-13);
// kShareR = plogis(B %*% c) at 0:90.
const double kShareR[] = {
    0.29289569511027302, 0.30297931527635119, 0.31204461955796498, 0.32002795016656099, 0.32687631303378073,
    0.33254662635595439, 0.33700493144375099, 0.34022564211421946, 0.34219089492905225, 0.34289004821008007,
    0.34231936365267684, 0.34048189077592206, 0.33738756132951986, 0.33305348784902405, 0.32750444746604407,
    0.32077351855260128, 0.31348375304113091, 0.30623461093096732, 0.29903040858663693, 0.29187540143613244,
    0.28477377343333249, 0.27772962674605822, 0.27074697172442025, 0.26382971720236781, 0.25698166118314092,
    0.25020648195665113, 0.24350772969372506, 0.23688881855866059, 0.23035301937771185, 0.22390345289698543,
    0.21754308365883865, 0.2114106445068708, 0.20563333156121902, 0.20019699557597928, 0.19508795002173551,
    0.19029301952795546, 0.18579957738576217, 0.18159557363290091, 0.17766955511439919, 0.17401067878230395,
    0.1706087193698809, 0.16745407245259727, 0.16453775379201241, 0.16185139575060206, 0.1593872414662019,
    0.15713813738441815, 0.15523671210270931, 0.15381138850421192, 0.15285173152423293, 0.15235070409584511,
    0.15230462882413812, 0.15271316741584931, 0.153579318768467, 0.15490943580089456, 0.15671326029162747,
    0.15900397412213907, 0.16179826434374833, 0.16511639833457278, 0.16898230392568711, 0.17342364768664761,
    0.17847190250408124, 0.18383792431233853, 0.18920466707966371, 0.19456461532646294, 0.19991024661249057,
    0.20523405658529273, 0.21052858310522196, 0.21578642928730338, 0.22100028531961469, 0.22616294893823205,
    0.23126734445978475, 0.23630654029386852, 0.24127376487862057, 0.24616242100333516, 0.25096609850177864,
    0.25567858531860888, 0.26070616338195812, 0.2664761817514763, 0.27301622139256587, 0.28035633953048017,
    0.28852869096060629, 0.29756703948177887, 0.3075061384532885, 0.31838095870222444, 0.33022574244895636,
    0.34307286410801302, 0.35695148338348831, 0.37188598369149584, 0.38789420027167365, 0.40498545793345264,
    0.42315845847247258};

TEST_F(PSplineMultiTransTest, PenalisedFitMatchesTheMaximiserFromR) {
    std::vector<double> x, s, rest;
    for (int i = 0; i < 18; ++i) {
        x.push_back(5.0 * i);
        // The last term adds -0.05, 0 and 0.05 in turn, a zigzag that the smooth curve can't
        // follow, so the result depends on the penalty as well as on the data. Row 0 has 0.25 +
        // 0.1 - 0.05 = 0.30.
        s.push_back(0.25 + 0.1 * std::cos(5.0 * i / 15.0) + 0.05 * (i % 3 - 1));
        rest.push_back(1.0 - s.back());
    }
    // Six knot intervals at degree 2 give 8 coefficients, as in the R design matrix. A penalty
    // above 0 is used as given, so no criterion takes part.
    PSplineMultiTransBuildMethod method = Method({PropertyValue(1000), PropertyValue("KNOTS=0|15|30|45|60|75|90"),
                                                  PropertyValue("PENALTY=10"), PropertyValue("MAXITS=30")});
    std::string err;
    ASSERT_TRUE(method.Build(Table(x, Plus(x, 5), {"A", "B"}, {s, rest}), *m_Five, err)) << err;
    // The last row ends at 90, so age 90 has no data of its own and its value comes from the
    // spline alone.
    for (int a = 0; a <= 90; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(method.Share(a, 0), kShareR[a], 1e-6);
    }
}

// One column takes every move; a column without moves takes none; a choice
// that takes every remaining move has pi = 1.
TEST_F(PSplineMultiTransTest, DegenerateColumns) {
    const std::vector<double> x = Steps(0, 85, 5), one(18, 1.0), zero(18, 0.0), some(18, 0.3);
    std::string err;
    // A single destination leaves no two-way choice to fit, so its share must be exactly 1.
    PSplineMultiTransBuildMethod single;
    ASSERT_TRUE(single.Build(Table(x, Plus(x, 5), {"A"}, {one}), *m_Curve, err)) << err;
    PSplineMultiTransBuildMethod none;
    // The weights scale to 0.3 / 1.3 = 0.231, 0 and 0.769. B has the smallest mean, so its empty
    // choice comes first and A and C must still share every move.
    ASSERT_TRUE(none.Build(Table(x, Plus(x, 5), {"A", "B", "C"}, {some, zero, one}), *m_Curve, err)) << err;
    // SORT=0 puts A, with share 1 in every row, first. Its choice leaves nothing for B; in the
    // default order B would come first instead.
    PSplineMultiTransBuildMethod all = Method({PropertyValue(100), PropertyValue("SORT=0")});
    ASSERT_TRUE(all.Build(Table(x, Plus(x, 5), {"A", "B"}, {one, zero}), *m_Curve, err)) << err;
    // Age 17 lies inside a row, and 90 is the last age that Share accepts under the default
    // MaxAge.
    for (int a : {0, 17, 50, 90}) {
        SCOPED_TRACE(a);
        // Exact equality is meant here: a fit would only come close to 0 or 1.
        EXPECT_EQ(single.Share(a, 0), 1.0);
        EXPECT_EQ(none.Share(a, 1), 0.0);
        EXPECT_NEAR(none.Share(a, 0) + none.Share(a, 2), 1.0, 1e-15);
        EXPECT_EQ(all.Share(a, 0), 1.0);
        EXPECT_EQ(all.Share(a, 1), 0.0);
    }
    std::vector<double> out;
    EXPECT_FALSE(PSplineMultiTransBuildMethod().GetSurvFracs(10, &out, err));
    EXPECT_EQ(err, "MultiTrans curve has not been built");
}

// For the cases that end at the default age 90, breakpoints omits that last knot and the test adds
// it. infoTypes holds the numeric codes, such as 3 for AICC.
struct SettingsCase {
    std::vector<PropertyValue> extraInfo;
    std::vector<double> breakpoints;
    std::vector<int> infoTypes;
    std::vector<int> order;
};

TEST_F(PSplineMultiTransTest, SettingsAndTheirEffects) {
    const std::vector<double> x = Steps(0, 45, 5);
    std::vector<double> a, b, c;
    for (double age : x) {
        // The three shares sum to 1 at each age. Over the ten rows, whose mean start age is 22.5,
        // A averages 0.245, B 0.5 and C 0.255.
        a.push_back(0.2 + 0.002 * age);
        b.push_back(0.5);
        c.push_back(0.3 - 0.002 * age);
    }
    using P = PropertyValue;
    // Knots step by 3 from MINAGE and MAXAGE closes the list, so the final interval may be short,
    // as from 49 to 50. The order A, C, B also holds with MINAGE=10, although from age 10 on the
    // plain means would be 0.255 for A and 0.245 for C: the earlier rows count towards the order.
    const SettingsCase cases[] = {
        {{}, Plus(Steps(0, 87, 3), 0), {3}, {0, 2, 1}},
        {{P(100), P("MINAGE=10"), P("MAXAGE=50")}, {10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 50}, {3}, {0, 2, 1}},
        {{P(250), P("INFOTYPE=aic|bic"), P("SORT=0")}, Plus(Steps(0, 87, 3), 0), {1, 0}, {1, 2, 0}},
    };
    for (const SettingsCase& s : cases) {
        PSplineMultiTransBuildMethod method = Method(s.extraInfo);
        std::string err;
        ASSERT_TRUE(method.Build(Table(x, Plus(x, 5), {"A", "B", "C"}, {a, b, c}), *m_Curve, err)) << err;
        std::vector<double> breakpoints = s.breakpoints;
        // The size is tested first because the default case has no elements to index.
        if (s.extraInfo.size() != 3 || s.extraInfo[1].ToString() != "MINAGE=10") breakpoints.push_back(90);
        EXPECT_EQ(method.Breakpoints(), breakpoints);
        EXPECT_EQ(method.InfoTypes(), s.infoTypes);
        EXPECT_EQ(method.Order(), s.order);
    }
    // PENALTY=10|-1 by column: with SORT=0 the fitted positions are the
    // columns B (-1: chosen, at least 1 / its mean conditional share) and C
    // (10 again, as column 0 has).
    PSplineMultiTransBuildMethod alternate = Method({P(100), P("PENALTY=10|-1"), P("SORT=0")});
    std::string err;
    ASSERT_TRUE(alternate.Build(Table(x, Plus(x, 5), {"A", "B", "C"}, {a, b, c}), *m_Curve, err)) << err;
    EXPECT_EQ(alternate.Order(), (std::vector<int>{1, 2, 0}));
    // Three destinations make two choices; the last column in the order takes what remains and has
    // no penalty.
    ASSERT_EQ(alternate.ChosenPenalties().size(), 2u);
    // B is modelled first, so its conditional share is its plain share, 0.5, and the bound is 1 /
    // 0.5 = 2.
    EXPECT_GE(alternate.ChosenPenalties()[0], 2.0);
    EXPECT_NE(alternate.ChosenPenalties()[0], 10.0);
    EXPECT_EQ(alternate.ChosenPenalties()[1], 10.0);
}

// The message is compared in full, so a case also pins the values quoted in it.
struct FailureCase {
    const char* name;
    std::vector<PropertyValue> extraInfo;
    MigrationRatiosData data;
    const char* message;
};

TEST_F(PSplineMultiTransTest, Failures) {
    using P = PropertyValue;
    const std::vector<double> x = Steps(0, 85, 5);
    const std::vector<double> a(18, 0.4), b(18, 0.6);
    const MigrationRatiosData good = Table(x, Plus(x, 5), {"A", "B"}, {a, b});
    std::vector<double> flip, flop;
    // Each column alternates between 0 and 1, so both means are 0.5 but no single row has finite
    // log-odds. Columns that are 0 or 1 throughout do build, as DegenerateColumns shows.
    for (int i = 0; i < 18; ++i) {
        flip.push_back(i % 2);
        flop.push_back(1 - i % 2);
    }
    // Some cases depend on defaults. MINAGE=90 meets the default MaxAge and leaves no interval;
    // ORDER=40 exceeds the 30 + 2 = 32 basis functions of 30 intervals at degree 2; and with
    // MAXAGE=3 the first row ends at 5, past MaxAge + 1 = 4. "MAXAGE=50" in first place is read as
    // a handle, never as a key.
    const FailureCase cases[] = {
        {"no movers", {P(0)}, good, "Flat movers must be positive"},
        {"a key as handle", {P("MAXAGE=50")}, good, "Err: PCurve object MAXAGE=50 does not exist in the pool."},
        {"unknown criterion", {P(100), P("INFOTYPE=gcv")}, good, "Unknown InfoType: GCV in GCV"},
        {"no criterion", {P(100), P("INFOTYPE=")}, good, "No InfoType specified in string "},
        {"no penalties", {P(100), P("PENALTY=")}, good, "No penalties specified in string "},
        {"penalty text", {P(100), P("PENALTY=1|a")}, good, "Problem converting penalty value a to a float"},
        {"sort text", {P(100), P("SORT=up")}, good, "Problem parsing value of Sort extra info element :up"},
        {"penmin text", {P(100), P("PENMIN=low")}, good, "Problem parsing value of PenMin extra info element :low"},
        {"no steps", {P(100), P("MAXITS=0")}, good, "Non-positive MaxIts: 0"},
        {"unknown key", {P(100), P("LAMBDA=1")}, good, "Unknown parameter in extra info element LAMBDA=1"},
        {"no equals sign", {P(100), P("SORT")}, good, "Problem parsing extra info element:SORT"},
        {"no knot intervals", {P(100), P("MINAGE=90")}, good, "BSplines: less than 2 knots"},
        {"order above the basis", {P(100), P("ORDER=40")}, good, "Difference order exceeds BSpline basis number"},
        {"no fitted rows", {P(100), P("MAXAGE=3")}, good, "No MigrationRatios rows end at or before MaxAge + 1"},
        {"shares of 0 and 1 only", {P(100), P("PENALTY=1")}, Table(x, Plus(x, 5), {"A", "B"}, {flip, flop}),
         "PSPLINE: no finite starting odds for destination A"},
        // One fitted row: ln ln 1 is not a number. Its start 1 / 0.25.
        {"HQC on one row", {P(100), P("INFOTYPE=HQC")}, Table({0, 100}, {5, 105}, {"A", "B"}, {{1, 1}, {3, 3}}),
         "PSPLINE: criterion not a number for destination A at penalty 4"},
        // The row that ends past MaxAge + 1 ends the fitted rows, though the next ends earlier.
        {"counting stops", {P(100), P("INFOTYPE=HQC")},
         Table({0, 5, 10}, {5, 95, 15}, {"A", "B"}, {{1, 1, 1}, {3, 3, 3}}),
         "PSPLINE: criterion not a number for destination A at penalty 4"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings persist between builds, so each case gets a fresh method.
        PSplineMultiTransBuildMethod method = Method(c.extraInfo);
        std::string err;
        EXPECT_FALSE(method.Build(c.data, *m_Curve, err));
        EXPECT_EQ(err, c.message);
    }
    // A row without moves.
    Store(MigrationObject("ptStill", "CONSTANT_INTENSITY", "MigrationProbabilities",
                          {{"StartAge", {0, 5}}, {"EndAge", {5, 100}}, {"Probability", {0.0, 0.5}}}));
    std::string err;
    const Migration* still = GetMigration("ptStill", err);
    ASSERT_NE(still, nullptr) << err;
    PSplineMultiTransBuildMethod method;
    // With probability 0 in [0, 5) there are no moves to spread over the years of the first row,
    // so its year weights would be 0 / 0.
    EXPECT_FALSE(method.Build(good, *still, err));
    EXPECT_EQ(err, "No moves in MigrationRatios row starting at age 0");
    // TearDown removes only the fixture's two curves, so this one is deleted here.
    ObjectPool::Instance().Delete("ptStill", "MIGRATION");
    // Two fitted rows leave AICC no degrees of freedom at any penalty.
    PSplineMultiTransBuildMethod two;
    EXPECT_FALSE(two.Build(Table({0, 5}, {5, 10}, {"A", "B"}, {{1, 2}, {3, 2}}), *m_Curve, err));
    // Only the start of the message is compared, because the penalty at its end depends on the
    // search.
    EXPECT_EQ(err.rfind("PSPLINE: criterion not a number for destination A at penalty ", 0), 0u) << err;
}

}  // namespace
