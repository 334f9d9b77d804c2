/*
 * Checks that the build method recovers a known schedule from one-year probabilities and turns it
 * into a survival curve. Helpers compute the probabilities from TrueParams, so the right answer is
 * known beforehand. The first two tests go through the object pool: Store gives a handle, the
 * query functions read the curve by it, and the test deletes the object at its end. The others
 * drive RogersCastroMigrationBuildMethod directly, with extra info set before the build, and
 * compare the error texts of refused input.
 */
#include "migration/rogers_castro.h"

#include <cmath>
#include <gtest/gtest.h>

#include "migration/migration_queries.h"
#include "migration/migration_testing.h"

namespace {

using migration_testing::kInf;
using migration_testing::Numbers;
using migration_testing::Rows;
using migration_testing::ScheduleSurvival;
using migration_testing::Store;
using migration_testing::TrueParams;

// "PARAMS=..." in quotes (an extra-info element is a quoted text) with each true value times factor, in the PARAMS order.
std::string ParamsElement(const RogersCastroParams& p, double factor) {
    std::string text = "\"PARAMS=";
    // The loop runs over table positions, and kRogersCastroTableOrder turns each into an index of
    // p. Text written in the array's own order would hand values to the wrong parameters wherever
    // the two orders differ.
    for (int i = 0; i < kRcParamCount; ++i) {
        if (i > 0) text += "|";
        text += PropertyValue(p[kRogersCastroTableOrder[i]] * factor).ToString();
    }
    return text + "\"";
}

// Single ages 0 .. 89 from Prob of the true schedule, plus the open row
// from 90 (probability 1 marks it; "OpenLifeExp" makes it usable).
Object SingleAgeObject(const std::string& name, const std::string& buildMethod) {
    RogersCastroModel model;
    std::vector<double> ages, probs;
    for (int a = 0; a < 90; ++a) {
        ages.push_back(a);
        probs.push_back(model.Prob(TrueParams(), a, 1.0));
    }
    // This makes 91 rows: 90 computed ones and the open one at index 90. The value 1 is a marker
    // and does not come from the schedule.
    ages.push_back(90);
    probs.push_back(1.0);
    Object obj = migration_testing::AgeObject(name, ages, probs, buildMethod);
    obj.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    return obj;
}

// Reads the parameters back by name, so the position of a row and the additional SSE row do not
// matter. The table must hold each parameter name with at least one value, because the result of
// Find is dereferenced at once.
RogersCastroParams FromTable(const PropertyTable& table) {
    RogersCastroParams p{};
    for (int i : kRogersCastroTableOrder) p[i] = table.Find(kRogersCastroNames[i])->front().GetDouble();
    return p;
}

TEST(RogersCastroMigration, FitsSingleAgesWithAnOpenRow) {
    RogersCastroModel model;
    const RogersCastroParams truth = TrueParams();
    // The starts lie 10% above the truth, so the fit has to move the parameters to pass; a curve
    // built from the unchanged starts would miss the 1% tolerance below.
    const std::string h = Store(SingleAgeObject("rcSingle", "ROGERS_CASTRO:" + ParamsElement(truth, 1.1)));
    PropertyTable table;
    std::string err;
    ASSERT_TRUE(GetMigrationParamsTable(h, table, err)) << err;
    // Thirteen parameters and the SSE make 14 entries, which puts SSE last, at index 13.
    ASSERT_EQ(table.Size(), 14u);
    EXPECT_EQ(table.KeyAt(13), "SSE");
    const RogersCastroParams fitted = FromTable(table);
    for (int a = 0; a < 90; ++a) {
        SCOPED_TRACE(a);
        double prob = 0.0;
        ASSERT_TRUE(MigrationProb(h, a, 1.0, prob, err)) << err;
        // This bound is relative and measures the fit against the truth. The next one is absolute
        // and much tighter, because it compares the curve with the parameters it was itself built
        // from.
        EXPECT_NEAR(prob, model.Value(truth, a), 0.01 * model.Value(truth, a));
        // The curve reproduces the fitted one-year values at whole ages.
        EXPECT_NEAR(prob, model.Value(fitted, a), 1e-12);
    }
    // The pool is a single instance shared by the whole process, so an object left here would
    // still be there for later tests.
    ObjectPool::Instance().Delete("rcSingle", "MIGRATION");
}

// From the default starts the same data are fitted as closely (the model
// test shows a largest relative error near 3e-12).
TEST(RogersCastroMigration, DefaultStartsReachTheSchedule) {
    RogersCastroModel model;
    const std::string h = Store(SingleAgeObject("rcDefault", "ROGERS_CASTRO"));
    std::string err;
    // Five ages spread over the range are enough here, as one set of parameters determines the
    // whole curve. No starts are given in the build method's text.
    for (int a : {0, 20, 45, 62, 85}) {
        SCOPED_TRACE(a);
        double prob = 0.0;
        ASSERT_TRUE(MigrationProb(h, a, 1.0, prob, err)) << err;
        EXPECT_NEAR(prob, model.Value(TrueParams(), a), 1e-6 * model.Value(TrueParams(), a));
    }
    ObjectPool::Instance().Delete("rcDefault", "MIGRATION");
}

// Rows [a, a+1) for a = 0 .. last-1 from the true schedule.
MigrationProbData SingleYears(int last) {
    RogersCastroModel model;
    std::vector<double> x, xend, q;
    for (int a = 0; a < last; ++a) {
        // Each row ends where the next one starts, so the rows cover 0 to last without a gap, and
        // their number equals last.
        x.push_back(a);
        xend.push_back(a + 1.0);
        q.push_back(model.Prob(TrueParams(), a, 1.0));
    }
    return Rows(x, xend, q);
}

TEST(RogersCastroMigration, CountOfRowsAndMaximumAge) {
    RogersCastroMigrationBuildMethod method;
    std::string err;
    // Twelve rows are one short of the minimum of thirteen.
    EXPECT_FALSE(method.BuildFromMP(SingleYears(12), 0.0, err));
    EXPECT_EQ(err, "ROGER_CASTRO: number of points less than 13");
    // An open row does not count.
    MigrationProbData open = SingleYears(12);
    // The row is added to each parallel vector, and n is raised by hand to agree with them. There
    // are now 13 rows but still 12 finite ones, so the same message is expected.
    open.x.push_back(12);
    open.xend.push_back(kInf);
    open.use.push_back(1.0);
    open.value.push_back(0.5);
    open.n = 13;
    EXPECT_FALSE(method.BuildFromMP(open, 10.0, err));
    EXPECT_EQ(err, "ROGER_CASTRO: number of points less than 13");
    // Thirteen finite ends and a final +infinity are accepted from survival fractions.
    std::vector<double> xend, sf;
    RogersCastroModel model;
    ScheduleSurvival(model, TrueParams(), 13, xend, sf);
    // Survival at +infinity is 0, and both vectors grow together so that each end keeps its own
    // fraction.
    xend.push_back(kInf);
    sf.push_back(0.0);
    RogersCastroMigrationBuildMethod fromSF;
    EXPECT_TRUE(fromSF.BuildFromSF(xend, sf, 0.0, err)) << err;

    struct Case { int lastEnd; int curveEnd; };
    // Data ending at 85 still gives a curve up to 90, while data ending at 100 gives one up to
    // 100.
    const Case cases[] = {{85, 90}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastEnd);
        RogersCastroMigrationBuildMethod built;
        ASSERT_TRUE(built.BuildFromMP(SingleYears(c.lastEnd), 0.0, err)) << err;
        PropertyTable nodes;
        ASSERT_TRUE(built.GetParametersTable(nodes, err));
        // The curve's nodes end at the maximum age: S there is the product of
        // the one-year values at 0 .. curveEnd - 1.
        double product = 1.0;
        // Survival to an age is the product of the yearly chances of staying, for example S(2) =
        // (1 - m(0)) (1 - m(1)). The fitted parameters are used, not the true ones, so an error of
        // the fit cannot hide or imitate an error of the curve.
        for (int a = 0; a < c.curveEnd; ++a) product *= 1.0 - model.Value(built.Params(), a);
        double S = 0.0, SSF = 0.0;
        ASSERT_TRUE(built.SF(c.curveEnd, S, SSF, err)) << err;
        EXPECT_NEAR(S, product, 1e-12);
    }
}

TEST(RogersCastroMigration, ParameterTableRoundTrip) {
    // With data ending at 60, the ages 89 and 90 below lie beyond the data, so the restored curve
    // has to agree there as well.
    for (int lastEnd : {60, 90}) {
        SCOPED_TRACE(lastEnd);
        RogersCastroMigrationBuildMethod fitted;
        std::string err;
        ASSERT_TRUE(fitted.BuildFromMP(SingleYears(lastEnd), 0.0, err)) << err;
        PropertyTable table;
        ASSERT_TRUE(fitted.GetParametersTable(table, err));
        RogersCastroMigrationBuildMethod restored;
        ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
        PropertyTable again;
        ASSERT_TRUE(restored.GetParametersTable(again, err));
        // The restored method was given parameters and no data, so it reports an SSE of exactly 0
        // instead of taking over the one in the table.
        EXPECT_EQ(again.Find("SSE")->front().GetDouble(), 0.0);
        // The fractional ages 0.5 and 44.25 compare the curves between whole ages too, where a
        // value depends on interpolation.
        for (double x : {0.0, 0.5, 17.0, 44.25, 89.0, 90.0}) {
            SCOPED_TRACE(x);
            double s0 = 0, s1 = 0, y = 0;
            ASSERT_TRUE(fitted.SF(x, s0, y, err));
            ASSERT_TRUE(restored.SF(x, s1, y, err));
            EXPECT_NEAR(s0, s1, 1e-14);
        }
    }
}

// One extra-info element, passed on its own, and the exact error text it must produce.
struct ExtraCase {
    const char* element;
    const char* message;
};

TEST(RogersCastroMigration, ExtraInfoMessages) {
    // The element 0.1|x has both a wrong count and an unreadable value, and the expected message
    // shows that conversion is checked before the count. FITC fails for want of an equals sign,
    // FITA=1 for its unknown key.
    const ExtraCase cases[] = {
        {"PARAMS=0.1|0.2|0.3", "String 0.1|0.2|0.3 does not specify 13 values"},
        {"PARAMS=", "No parameters specified in string "},
        {"PARAMS=0.1|x", "Problem converting parameter x to a float"},
        {"FITC", "Problem parsing extra info element:FITC"},
        {"FITA=1", "Unknown parameter in extra info element FITA=1"},
        {"MU2=-3", "Mu2start < 0"},
        {"SIGLEV=2", "SigLev out of bounds"},
        {"ALPHA1=abc", "Problem parsing value of extra info element :ALPHA1=abc"},
        {"ERRTYPE=gauss", "RogersCastro: Unknown ErrType: gauss"},
    };
    for (const ExtraCase& c : cases) {
        SCOPED_TRACE(c.element);
        // A new method and model for each case keep the settings of one element from reaching the
        // next.
        RogersCastroMigrationBuildMethod method;
        RogersCastroModel model;
        std::string err;
        EXPECT_FALSE(method.ParseExtraInfo({PropertyValue(c.element)}, model, err));
        EXPECT_EQ(err, c.message);
    }
    RogersCastroMigrationBuildMethod method;
    RogersCastroModel model;
    std::string err;
    // Keys and values are accepted in any case, and the settings land in the model passed in,
    // which is where they are read back.
    ASSERT_TRUE(method.ParseExtraInfo({PropertyValue("errtype=poisson"), PropertyValue("ModelType=scaled")}, model,
                                      err))
        << err;
    EXPECT_EQ(model.GetErrType(), RogersCastroModel::kPoisson);
    EXPECT_EQ(model.GetModelType(), RogersCastroModel::kScaled);
}

TEST(RogersCastroMigration, ParameterTableThatCannotBuild) {
    RogersCastroMigrationBuildMethod fitted;
    std::string err;
    ASSERT_TRUE(fitted.BuildFromMP(SingleYears(40), 0.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(fitted.GetParametersTable(table, err));
    // Each damaged table starts as a copy of the good one, so it has a single defect and the
    // message can be tied to it.
    PropertyTable noMu3 = table;
    noMu3.Erase("Mu3");
    RogersCastroMigrationBuildMethod method;
    EXPECT_FALSE(method.SetParametersTable(noMu3, err));
    EXPECT_EQ(err, "No Mu3 property in parameter table");
    // C = 1.5 makes every one-year value at least 1: the unscaled schedule
    // cannot be a curve.
    PropertyTable high = table;
    high.At("C") = {PropertyValue(1.5)};
    EXPECT_FALSE(method.SetParametersTable(high, err));
    // Only two fragments are compared: the first age that fails and the advice to use the scaled
    // model.
    EXPECT_NE(err.find("at age 0"), std::string::npos) << err;
    EXPECT_NE(err.find("MODELTYPE=SCALED"), std::string::npos) << err;
    PropertyTable empty = table;
    // The entry stays in the table but its list is empty, which gives a different message from a
    // missing entry.
    empty.At("A2") = {};
    EXPECT_FALSE(method.SetParametersTable(empty, err));
    EXPECT_EQ(err, "Err: The A2 property in the parameter table holds no number");
}

// The likelihood-ratio selection under the default ABS is refused before
// any fit; with BINOMIAL it runs.
TEST(RogersCastroMigration, LikelihoodRatioFitNeedsALikelihood) {
    RogersCastroMigrationBuildMethod abs;
    // The build reads the extra info, so it has to be set before BuildFromMP is called.
    abs.m_ExtraInfo = {PropertyValue("LRFIT=1")};
    std::string err;
    EXPECT_FALSE(abs.BuildFromMP(SingleYears(40), 0.0, err));
    EXPECT_EQ(err, "RogersCastro: LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL");
    EXPECT_FALSE(abs.IsBuilt());
    RogersCastroMigrationBuildMethod binomial;
    binomial.m_ExtraInfo = {PropertyValue("LRFIT=1"), PropertyValue("ERRTYPE=BINOMIAL")};
    EXPECT_TRUE(binomial.BuildFromMP(SingleYears(40), 0.0, err)) << err;
}

// The named population curve is looked up during the build, and a missing one stops it even though
// no ERRTYPE is given, rather than leaving the rows unweighted.
TEST(RogersCastroMigration, PCurveThatDoesNotExistFailsTheBuild) {
    RogersCastroMigrationBuildMethod method;
    method.m_ExtraInfo = {PropertyValue("PCURVE=rcNoSuchCurve")};
    std::string err;
    EXPECT_FALSE(method.BuildFromMP(SingleYears(40), 0.0, err));
    EXPECT_EQ(err, "Err: PCurve object rcNoSuchCurve does not exist in the pool.");
}

}  // namespace
