/*
 * Checks the TOPALS methods against data whose answer is known. The fixture puts two constant
 * standards and two population curves into the shared pool before each test and deletes them
 * afterwards; the method texts name them by handle. TrueProb bends the standard by kAlpha on the
 * default basis and TrueRows turns that into 90 one-year observations, which an unpenalised fit
 * must reproduce. Other tests compare two routes to the same fit, or pin down weights and messages
 * exactly.
 */
#include "migration/topals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "migration/migration_testing.h"
#include "numeric/bspline.h"
#include "store/object.h"

namespace {

using namespace migration_testing;

// The standard: a constant probability 0.03 a year; and one without migrants.
class TopalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<double> ages, flat, zero, people, few;
        // The ages run past 90, so that the standards and populations cover the whole fitted grid
        // and every closed row of the tests.
        for (int a = 0; a <= 110; ++a) {
            ages.push_back(a);
            flat.push_back(0.03);
            zero.push_back(0.0);
            people.push_back(500.0);
            few.push_back(0.1);
        }
        Store(AgeObject("tpStandard", ages, flat, "CONSTANT_INTENSITY"));
        Store(AgeObject("tpStill", ages, zero, "CONSTANT_INTENSITY"));
        Store(PCurveObject("tpPeople", ages, people));
        Store(PCurveObject("tpFew", ages, few));
    }
    void TearDown() override {
        // The pool is shared by the tests, so whatever SetUp stores has to be removed here by name
        // and type.
        for (const char* name : {"tpStandard", "tpStill"}) ObjectPool::Instance().Delete(name, "MIGRATION");
        for (const char* name : {"tpPeople", "tpFew"}) ObjectPool::Instance().Delete(name, "PCURVE");
    }
};

// The default knots 0, 15, 25, 60, 90 of degree 1 and coefficients alpha.
const std::vector<double> kAlpha = {0.2, -0.3, 0.5, -0.1, 0.3};

// Computed directly from BSplines rather than by the method under test. At degree 1 a coefficient
// is the value of eta at its knot: age 15 gives 0.03 exp(-0.3) = 0.0222, and age 20, halfway to
// the knot at 25, has eta 0.1 and gives 0.0332.
double TrueProb(int x) {
    BSplines basis(1);
    std::vector<double> b;
    std::string err;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(basis.SetKnots({0, 15, 25, 60, 90}, err) && basis.Evaluate(x, b, err)) << err;
    double eta = 0.0;
    for (std::size_t j = 0; j < kAlpha.size(); ++j) eta += b[j] * kAlpha[j];
    return 0.03 * std::exp(eta);
}

MigrationProbData TrueRows() {
    std::vector<double> x, xend, q;
    for (int a = 0; a < 90; ++a) {
        x.push_back(a);
        xend.push_back(a + 1.0);
        q.push_back(TrueProb(a));
    }
    return Rows(x, xend, q);
}

std::unique_ptr<TopalsMigrationBuildMethod> MakeTopals(const std::string& buildMethod) {
    auto method = MakeMethod(buildMethod);
    // The cast gives the tests the accessors of the concrete type, such as Weights and
    // Coefficients; release hands the ownership to the new pointer.
    return std::unique_ptr<TopalsMigrationBuildMethod>(dynamic_cast<TopalsMigrationBuildMethod*>(method.release()));
}

// Unpenalised, the maximum lies at the schedule's own coefficients: the
// fitted one-year probabilities, and the maximum, are those of alpha.
TEST_F(TopalsTest, RecoversAScheduleBuiltOnItsBasis) {
    auto method = MakeTopals("TOPALS:3000,\"tpStandard\",\"PENALTY=0\"");
    std::string err;
    ASSERT_TRUE(method->BuildFromMP(TrueRows(), 0.0, err)) << err;
    for (int a = 0; a < 90; ++a) {
        SCOPED_TRACE(a);
        // The tolerance is relative, 1% of the probability: about 0.0002 at age 15.
        EXPECT_NEAR(IntervalProb(*method, a, a + 1.0), TrueProb(a), 0.01 * TrueProb(a));
    }
    double atTruth = 0.0;
    // Objective works on the data and basis of the last build, so it can only be asked after
    // BuildFromMP. Both values include the saturated likelihood and can be compared directly.
    ASSERT_TRUE(method->Objective(kAlpha, atTruth));
    EXPECT_NEAR(method->PenalizedLogLik(), atTruth, 1e-4 * std::abs(atTruth));
    PropertyTable table;
    ASSERT_TRUE(method->GetParametersTable(table, err));
    EXPECT_EQ(table.Find("StandardMigrationHandle")->at(0).ToString(), "tpStandard");
    EXPECT_EQ(ToDoubleVector(*table.Find("BSplineWeights")), method->Coefficients());
    EXPECT_EQ(table.Find("PenalizedLogLik")->at(0).GetDouble(), method->PenalizedLogLik());
}

// Rates equal to the standard's own central rates: the fit is the standard.
TEST_F(TopalsTest, BuildsFromRates) {
    std::vector<double> x, xend, r;
    for (int a = 0; a < 90; a += 5) {
        x.push_back(a);
        xend.push_back(a + 5.0);
        // A yearly probability of 0.03 under constant intensity is the rate -ln 0.97 = 0.0305, the
        // same over an interval of any width, so five-year rows carry it unchanged.
        r.push_back(-std::log(0.97));
    }
    auto method = MakeTopals("TOPALS:3000,\"tpStandard\",\"PENALTY=0\"");
    std::string err;
    ASSERT_TRUE(method->BuildFromMR(Rows(x, xend, r), err)) << err;
    // Coefficients of zero mean eta = 0, which is the standard itself.
    for (double c : method->Coefficients()) EXPECT_NEAR(c, 0.0, 1e-3);
    EXPECT_NEAR(IntervalProb(*method, 30, 31), 0.03, 1e-4);
}

TEST_F(TopalsTest, StudentKnotsAndModes) {
    std::string err;
    auto student = MakeTopals("STUDENT_TOPALS:3000,\"tpStandard\"");
    auto topals = MakeTopals("TOPALS:3000,\"tpStandard\"");
    EXPECT_EQ(student->Knots(), (std::vector<double>{0, 15, 17, 18, 19, 25, 60, 90}));
    EXPECT_EQ(topals->Knots(), (std::vector<double>{0, 15, 25, 60, 90}));
    ASSERT_TRUE(student->BuildFromMP(TrueRows(), 0.0, err)) << err;
    // Eight knots of degree 1 carry 8 + 1 - 1 = 8 coefficients.
    EXPECT_EQ(student->Coefficients().size(), 8u);
    // With a KNOTS element the student form is TOPALS.
    const std::string keys = ":3000,\"tpStandard\",\"KNOTS=0|20|40|90\",\"modeltype=linear\",\"degree=1.9\"";
    student = MakeTopals("STUDENT_TOPALS" + keys);
    topals = MakeTopals("TOPALS" + keys);
    ASSERT_TRUE(student->BuildFromMP(TrueRows(), 0.0, err)) << err;
    ASSERT_TRUE(topals->BuildFromMP(TrueRows(), 0.0, err)) << err;
    // Exact equality is expected: with the same settings both types run the same code from the
    // same starting point.
    EXPECT_EQ(student->Coefficients(), topals->Coefficients());
    // The keys are given in lower case here, so these two lines also check that case does not
    // matter and that degree 1.9 is truncated.
    EXPECT_EQ(topals->ModelType(), 0);
    EXPECT_EQ(topals->Degree(), 1);
    // Equal knots are accepted.
    topals = MakeTopals("TOPALS:3000,\"tpStandard\",\"KNOTS=0|15|15|90\"");
    // Four knots of degree 1 still carry four coefficients when two of them coincide.
    EXPECT_TRUE(topals->BuildFromMP(TrueRows(), 0.0, err)) << err;
}

TEST_F(TopalsTest, Weights) {
    std::string err;
    // 500 persons a year: 2500 in a five-year row, 500 a year of width; 0.1
    // a year: 0.5 in the row, counted as 1; the open row weighs nothing.
    const MigrationProbData rows = Rows({0, 5, 10}, {5, 10, kInf}, {0.1, 0.1, 1.0});
    auto people = MakeTopals("TOPALS:\"tpPeople\",\"tpStandard\"");
    ASSERT_TRUE(people->BuildFromMP(rows, 0.0, err)) << err;
    EXPECT_EQ(people->Weights(), (std::vector<double>{500, 500, 0}));
    auto few = MakeTopals("TOPALS:\"tpFew\",\"tpStandard\"");
    ASSERT_TRUE(few->BuildFromMP(rows, 0.0, err)) << err;
    // The floor comes before the division: 0.5 persons become 1, and 1 / 5 is 0.2. In the opposite
    // order the weight would be 1.
    EXPECT_EQ(few->Weights(), (std::vector<double>{0.2, 0.2, 0}));
    auto flat = MakeTopals("TOPALS:200,\"tpStandard\"");
    ASSERT_TRUE(flat->BuildFromMP(rows, 0.0, err)) << err;
    // A constant weight is spread over the width as well: 200 / 5 = 40.
    EXPECT_EQ(flat->Weights(), (std::vector<double>{40, 40, 0}));
}

TEST_F(TopalsTest, SurvivalFractionsLoseAnOpenLastPair) {
    const MigrationProbData rows = TrueRows();
    std::vector<double> sf;
    double s = 1.0;
    // Each entry is the share left after one more year: two years at 0.1 would give 0.9 and 0.81.
    for (double q : rows.value) sf.push_back(s *= 1.0 - q);
    std::vector<double> xend = rows.xend;
    // The extra pair ends at infinity with nobody left. It is dropped on conversion, so both fits
    // see the same 90 rows.
    xend.push_back(kInf);
    sf.push_back(0.0);
    auto fromSF = MakeTopals("TOPALS:3000,\"tpStandard\"");
    auto fromRows = MakeTopals("TOPALS:3000,\"tpStandard\"");
    std::string err;
    ASSERT_TRUE(fromSF->BuildFromSF(xend, sf, 0.0, err)) << err;
    ASSERT_TRUE(fromRows->BuildFromMP(rows, 0.0, err)) << err;
    // Probabilities recovered from ratios of survival fractions carry rounding errors, so the
    // coefficients are compared within a tolerance.
    for (std::size_t j = 0; j < fromRows->Coefficients().size(); ++j)
        EXPECT_NEAR(fromSF->Coefficients()[j], fromRows->Coefficients()[j], 1e-6);
}

struct FailureCase {
    const char* buildMethod;
    const char* message;
};

TEST_F(TopalsTest, Failures) {
    // The cases fail at different stages: while the elements are read, in the basis or the
    // weights, or, for the last one, after the optimiser has run. Each expects the message of the
    // first stage that refuses, so reordering the checks can change it.
    const FailureCase cases[] = {
        {"TOPALS", "Err: Migration object  does not exist in the pool."},
        {"TOPALS:0,\"tpStandard\"", "Problem parsing extrainfo element 0"},
        {"TOPALS:-5,\"tpStandard\"", "Problem parsing extrainfo element -5"},
        // An unquoted handle arrives empty: the number 0.
        {"TOPALS:tpPeople,\"tpStandard\"", "Problem parsing extrainfo element "},
        {"TOPALS:\"tpNobody\",\"tpStandard\"", "Err: PCurve object tpNobody does not exist in the pool."},
        {"TOPALS:3000,\"tpStandard\",\"KNOTS=0|20|15\"", "Knots must be not decreasing"},
        {"TOPALS:3000,\"tpStandard\",\"KNOTS=\"", "No knots specified in string "},
        {"TOPALS:3000,\"tpStandard\",\"KNOTS=0|x\"", "Problem converting knot point x to a float"},
        {"TOPALS:3000,\"tpStandard\",\"KNOTS=50\"", "BSplines: less than 2 knots"},
        {"TOPALS:3000,\"tpStandard\",\"DEGREE=0.5\"", "B-Spline degree 0.5 is less than 1"},
        {"TOPALS:3000,\"tpStandard\",\"DEGREE=two\"", "Problem converting B-Spline degree two to a number"},
        {"TOPALS:3000,\"tpStandard\",\"PENALTY=high\"", "Problem converting penalty high to a number"},
        {"TOPALS:3000,\"tpStandard\",\"MODELTYPE=LOGIT\"", "Unknown modeltype: LOGIT"},
        {"TOPALS:3000,\"tpStandard\",\"KNOTS\"", "Problem parsing extra info element:KNOTS"},
        {"TOPALS:3000,\"tpStandard\",\"DEGREE=1=2\"", "Problem parsing extra info element:DEGREE=1=2"},
        {"TOPALS:3000,\"tpStandard\",PENALTY=2", "Problem parsing extra info element:"},
        {"TOPALS:3000,\"tpStandard\",\"LAMBDA=2\"", "Unknown parameter in extra info element LAMBDA=2"},
        {"TOPALS:3000,\"tpStandard\",\"KNOTS=0|1|2|3|4|5|6|7|8|9\",\"DEGREE=250\"",
         "Err: BSpline degree above 20: 250"},
        // A standard without migrants: every schedule is 0, no likelihood term has a logarithm.
        {"TOPALS:3000,\"tpStill\"", "TOPALS: objective could not be evaluated at the fitted coefficients"},
    };
    // The observations are the same rows that other tests fit with success, so a refusal here
    // comes from the method text.
    for (const FailureCase& c : cases) ExpectRefused(c.buildMethod, TrueRows(), c.message);
    ASSERT_NO_FATAL_FAILURE(ExpectUnbuiltSF(*MakeMethod("TOPALS"), -1.0, "Curve has not yet been built"));
    std::string err;
    // An empty argument is enough, since BuildFromGP fails without reading its data.
    EXPECT_FALSE(MakeMethod("TOPALS")->BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented for this buildmethod");
}

}  // namespace
