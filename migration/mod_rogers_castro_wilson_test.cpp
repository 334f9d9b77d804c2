#include "migration/mod_rogers_castro_wilson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_queries.h"
#include "migration/migration_testing.h"
#include "store/typed_pool.h"

namespace {

using migration_testing::AgeObject;
using migration_testing::kInf;
using migration_testing::MrcwTrueParams;
using migration_testing::PCurveObject;
using migration_testing::Rows;
using migration_testing::ScheduleSurvival;
using migration_testing::Store;

const char* const kName = "MOD_ROGERS_CASTRO_WILSON";

// "PARAMS=..." in quotes with each value times factor.
std::string ParamsElement(const ModRogersCastroWilsonParams& p, double factor) {
    std::string text = "\"PARAMS=";
    for (int k = 0; k < kMrParamCount; ++k) text += (k > 0 ? "|" : "") + PropertyValue(p[k] * factor).ToString();
    return text + "\"";
}

// Single ages 0 .. last - 1 from Prob of the schedule.
std::vector<double> Probabilities(const ModRogersCastroWilsonParams& p, int last) {
    ModRogersCastroWilsonModel model;
    std::vector<double> q;
    for (int a = 0; a < last; ++a) q.push_back(model.Prob(p, a, 1.0));
    return q;
}
std::vector<double> Ages(int last) {
    std::vector<double> ages;
    for (int a = 0; a < last; ++a) ages.push_back(a);
    return ages;
}
MigrationProbData SingleYears(const ModRogersCastroWilsonParams& p, int last) {
    std::vector<double> x = Ages(last), xend;
    for (double a : x) xend.push_back(a + 1.0);
    return Rows(x, xend, Probabilities(p, last));
}

ModRogersCastroWilsonParams FromTable(const PropertyTable& table) {
    ModRogersCastroWilsonParams p{};
    for (int k = 0; k < kMrParamCount; ++k)
        p[k] = table.Find(ModRogersCastroWilsonLaw().parameters[k].name)->front().GetDouble();
    return p;
}

// Probabilities 0 .. 90 of the five-component schedule, fitted from PARAMS
// starts 10% off and from the default starts (both within 1e-12 of the data;
// see the model's test): the curve gives the fitted one-year values at whole
// ages, and those the truth within 1%.
TEST(ModRogersCastroWilsonMigration, RecoversTheScheduleThroughTheObject) {
    const ModRogersCastroWilsonParams truth = MrcwTrueParams();
    for (const std::string& extra : {":" + ParamsElement(truth, 1.1), std::string()}) {
        SCOPED_TRACE(extra.empty() ? "default starts" : "starts 10% off");
        const std::string h = Store(AgeObject("mrcwFit", Ages(91), Probabilities(truth, 91), kName + extra));
        PropertyTable table;
        std::string err;
        ASSERT_TRUE(GetMigrationParamsTable(h, table, err)) << err;
        ASSERT_EQ(table.Size(), 18u);
        EXPECT_EQ(table.KeyAt(17), "SSE");
        const ModRogersCastroWilsonParams fitted = FromTable(table);
        ModRogersCastroWilsonModel model;
        for (int a = 0; a < 90; ++a) {
            SCOPED_TRACE(a);
            double prob = 0.0;
            ASSERT_TRUE(MigrationProb(h, a, 1.0, prob, err)) << err;
            EXPECT_NEAR(prob, model.Value(truth, a), 0.01 * model.Value(truth, a));
            EXPECT_NEAR(prob, model.Value(fitted, a), 1e-12);
        }
        ObjectPool::Instance().Delete("mrcwFit", "MIGRATION");
    }
}

// BINOMIAL errors with 1000 persons a year of age: the data have a student
// peak but no retirement or elderly bell, and the tests keep the one and drop
// the others. (The peak, 0.03 e^(-2 (x - 18) - e^(-0.8 (x - 18))) over a
// labour peak of 0.04 at 21, costs the fit without it 2 (f' - f) = 19.9; a
// lower or narrower one is matched by the labour peak or the retirement
// bell moved to the teens.)
TEST(ModRogersCastroWilsonMigration, LikelihoodRatioTestsKeepOnlyWhatTheDataNeed) {
    ModRogersCastroWilsonParams truth = MrcwTrueParams();
    truth[kMrA3] = 0.0;
    truth[kMrA4] = 0.0;
    truth[kMrA2] = 0.04;
    truth[kMrMu2] = 21.0;
    truth[kMrLambda5] = 0.8;
    Store(PCurveObject("mrcwPeople", {0}, {110000}));
    const std::string method = std::string(kName) + ":\"LRFIT=1\",\"ERRTYPE=BINOMIAL\",\"PCURVE=mrcwPeople\"";
    const std::string h = Store(AgeObject("mrcwTests", Ages(91), Probabilities(truth, 91), method));
    PropertyTable table;
    std::string err;
    ASSERT_TRUE(GetMigrationParamsTable(h, table, err)) << err;
    const ModRogersCastroWilsonParams p = FromTable(table);
    EXPECT_NEAR(p[kMrA5], 0.03, 1e-4);
    for (const int k : {kMrA3, kMrMu3, kMrA4, kMrMu4}) EXPECT_EQ(p[k], 0.0) << k;
    EXPECT_EQ(p[kMrSigma3], 1.0);
    EXPECT_EQ(p[kMrSigma4], 1.0);

    // Under the default ABS the selection has no likelihood to test.
    const std::string abs =
        Store(AgeObject("mrcwAbs", Ages(91), Probabilities(truth, 91), std::string(kName) + ":\"LRFIT=1\""));
    double prob = 0.0;
    EXPECT_FALSE(MigrationProb(abs, 30, 1, prob, err));
    EXPECT_EQ(err, "ModRogersCastroWilson: LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL");
    for (const char* name : {"mrcwTests", "mrcwAbs"}) ObjectPool::Instance().Delete(name, "MIGRATION");
    ObjectPool::Instance().Delete("mrcwPeople", "PCURVE");
}

// S at the whole age a, and the product of the fitted one-year values below it.
void ExpectNodeAt(const ModRogersCastroWilsonMigrationBuildMethod& m, int a) {
    ModRogersCastroWilsonModel model;
    double product = 1.0;
    for (int j = 0; j < a; ++j) product *= 1.0 - model.Value(m.Params(), j);
    double s = 0.0, ssf = 0.0;
    std::string err;
    ASSERT_TRUE(m.SF(a, s, ssf, err)) << err;
    EXPECT_NEAR(s, product, 1e-12);
}

TEST(ModRogersCastroWilsonMigration, BuildCases) {
    const ModRogersCastroWilsonParams truth = MrcwTrueParams();
    struct Case {
        const char* what;
        std::vector<std::string> elements;
        int rows;             // single years 0 .. rows - 1
        const char* message;  // nullptr: builds
        int curveEnd;         // the last node of a built curve
    };
    const Case cases[] = {
        {"16 rows", {}, 16, "MOD_ROGERS_CASTRO_WILSON: number of points less than 17", 0},
        {"data ending at 85", {}, 85, nullptr, 90},
        {"data ending at 100", {}, 100, nullptr, 100},
        {"PARAMS with 3 values", {"PARAMS=1|2|3"}, 60, "String 1|2|3 does not specify 17 values", 0},
        {"PARAMS with a text", {"PARAMS=1|x"}, 60, "Problem converting parameter x to a float", 0},
        {"LRFIT without =", {"LRFIT"}, 60, "Problem parsing extra info element:LRFIT", 0},
        {"negative C", {"C=-0.1"}, 60, "Cstart < 0", 0},
        {"unknown key", {"FITMU6=1"}, 60, "Unknown parameter in extra info element FITMU6=1", 0},
        {"unknown error measure", {"ERRTYPE=gauss"}, 60, "ModRogersCastroWilson: Unknown ErrType: gauss", 0},
        {"a text for a number", {"ALPHA1=abc"}, 60, "Problem parsing value of extra info element :ALPHA1=abc", 0},
        {"PCURVE of nothing", {"PCURVE=mrcwNone"}, 60, "Err: PCurve object mrcwNone does not exist in the pool.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModRogersCastroWilsonMigrationBuildMethod m;
        for (const std::string& e : c.elements) m.m_ExtraInfo.push_back(PropertyValue(e));
        std::string err;
        const bool built = m.BuildFromMP(SingleYears(truth, c.rows), 0.0, err);
        EXPECT_EQ(built, c.message == nullptr) << err;
        if (c.message) {
            EXPECT_EQ(err, c.message);
        } else {
            ExpectNodeAt(m, c.curveEnd);
        }
    }

    // FITSTUDENT=0 holds A5 at its start 0: the fitted schedule has no student peak.
    ModRogersCastroWilsonMigrationBuildMethod noStudent;
    noStudent.m_ExtraInfo = {PropertyValue("FITSTUDENT=0")};
    std::string err;
    ASSERT_TRUE(noStudent.BuildFromMP(SingleYears(truth, 91), 0.0, err)) << err;
    EXPECT_EQ(noStudent.Params()[kMrA5], 0.0);
    EXPECT_EQ(noStudent.Params()[kMrMu5], 18.5);

    // Not implemented.
    EXPECT_FALSE(noStudent.BuildFromMR(SingleYears(truth, 91), err));
    EXPECT_EQ(err, "BuildFromMR not yet implemented");
    EXPECT_FALSE(noStudent.BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented");
}

// From survival fractions only the closed intervals count: 16 of them and an
// open one fail under the other spelling; with an open one after 17 they fit.
TEST(ModRogersCastroWilsonMigration, BuildFromSurvivalFractions) {
    ModRogersCastroWilsonModel model;
    const ModRogersCastroWilsonParams truth = MrcwTrueParams();
    std::vector<double> xend, sf;
    ScheduleSurvival(model, truth, 17, xend, sf);
    std::vector<double> shortEnd(xend.begin(), xend.end() - 1), shortSF(sf.begin(), sf.end() - 1);
    shortEnd.push_back(kInf);
    shortSF.push_back(0.0);
    ModRogersCastroWilsonMigrationBuildMethod m;
    std::string err;
    EXPECT_FALSE(m.BuildFromSF(shortEnd, shortSF, 10.0, err));
    EXPECT_EQ(err, "MOD_ROGER_CASTRO_WILSON: number of points less than 17");
    xend.push_back(kInf);
    sf.push_back(0.0);
    EXPECT_TRUE(m.BuildFromSF(xend, sf, 10.0, err)) << err;
}

// An "Age" table with "OpenLifeExp" ends with an open row, which the fit
// leaves out: the curve is that of the closed rows alone. 16 closed rows and
// the open one are 16 points.
TEST(ModRogersCastroWilsonMigration, OpenLastRowIsLeftOut) {
    const ModRogersCastroWilsonParams truth = MrcwTrueParams();
    Object closed = AgeObject("mrcwClosed", Ages(91), Probabilities(truth, 91), kName);
    Object open = AgeObject("mrcwOpen", Ages(91), Probabilities(truth, 91), kName);
    open.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    const std::string hClosed = Store(closed), hOpen = Store(open);
    std::string err;
    for (double x : {0.0, 17.5, 44.0, 89.0, 90.5}) {
        SCOPED_TRACE(x);
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(MigrationProb(hClosed, x, 1.0, a, err)) << err;
        ASSERT_TRUE(MigrationProb(hOpen, x, 1.0, b, err)) << err;
        EXPECT_EQ(a, b);
    }

    Object fewer = AgeObject("mrcwFewer", Ages(16), Probabilities(truth, 16), kName);
    fewer.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    double prob = 0.0;
    EXPECT_FALSE(MigrationProb(Store(fewer), 5.0, 1.0, prob, err));
    EXPECT_EQ(err, "MOD_ROGERS_CASTRO_WILSON: number of points less than 17");
    for (const char* name : {"mrcwClosed", "mrcwOpen", "mrcwFewer"}) ObjectPool::Instance().Delete(name, "MIGRATION");
}

// A parameter table read back gives the same curve with "SSE" 0; a table
// without C or with an entry that holds nothing is refused and leaves the
// curve as it was.
TEST(ModRogersCastroWilsonMigration, ParameterTableRoundTrip) {
    for (const int lastEnd : {60, 90}) {
        SCOPED_TRACE(lastEnd);
        ModRogersCastroWilsonMigrationBuildMethod fitted;
        std::string err;
        ASSERT_TRUE(fitted.BuildFromMP(SingleYears(MrcwTrueParams(), lastEnd), 0.0, err)) << err;
        EXPECT_GT(fitted.SSE(), 0.0);
        PropertyTable table;
        ASSERT_TRUE(fitted.GetParametersTable(table, err));
        ModRogersCastroWilsonMigrationBuildMethod restored;
        ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
        PropertyTable again;
        ASSERT_TRUE(restored.GetParametersTable(again, err));
        EXPECT_EQ(again.Find("SSE")->front().GetDouble(), 0.0);
        for (int a = 0; a < 90; ++a) {
            EXPECT_NEAR(migration_testing::IntervalProb(restored, a, a + 1),
                        migration_testing::IntervalProb(fitted, a, a + 1), 1e-14)
                << a;
        }
        struct Bad { const char* row; PropertyVector value; const char* message; };
        const Bad bad[] = {
            {"C", {}, "No C property in parameter table"},
            {"A2", {PropertyValue()}, "Err: The A2 property in the parameter table holds no number"},
        };
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.message);
            PropertyTable edited = table;
            if (b.value.empty()) edited.Erase(b.row);
            else edited.At(b.row) = b.value;
            EXPECT_FALSE(restored.SetParametersTable(edited, err));
            EXPECT_EQ(err, b.message);
            EXPECT_NEAR(migration_testing::IntervalProb(restored, 30, 31),
                        migration_testing::IntervalProb(fitted, 30, 31), 1e-14);
        }
    }
}

// One-year values outside [0, 1) cannot make a curve: an unscaled schedule
// held at A1 = 0.6 and C = 0.5 has m(0) = 1.1, one held at A1 = -0.05 and
// C = 0 (the other components negligible at 0) is negative there. Under
// SCALED the first builds.
TEST(ModRogersCastroWilsonMigration, OneYearValuesOutsideZeroToOne) {
    struct Case { std::vector<std::string> elements; const char* message; };
    const Case cases[] = {
        {{"A1=0.6", "C=0.5", "FITA1=0", "FITC=0"},
         "MOD_ROGERS_CASTRO_WILSON: one-year migration probability 1.1 at age 0 is not in [0, 1); the schedule "
         "needs MODELTYPE=SCALED or other parameters"},
        {{"A1=-0.05", "C=0", "FITCHILDHOOD=0", "FITLABOUR=0", "FITRETIRE=0", "FITELDERLY=0", "FITSTUDENT=0",
          "FITC=0"},
         "MOD_ROGERS_CASTRO_WILSON: one-year migration probability -0.05 at age 0 is not in [0, 1); the schedule "
         "needs MODELTYPE=SCALED or other parameters"},
        {{"A1=0.6", "C=0.5", "FITA1=0", "FITC=0", "MODELTYPE=SCALED"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements.front() + (c.message ? "" : ", SCALED"));
        ModRogersCastroWilsonMigrationBuildMethod m;
        for (const std::string& e : c.elements) m.m_ExtraInfo.push_back(PropertyValue(e));
        std::string err;
        EXPECT_EQ(m.BuildFromMP(SingleYears(MrcwTrueParams(), 60), 0.0, err), c.message == nullptr) << err;
        if (c.message) {
            EXPECT_EQ(err, c.message);
            EXPECT_FALSE(m.IsBuilt());
        }
    }
}

// PARAMOBJ takes the starts of another object's table (C excepted); naming
// its own object is a reference to itself.
TEST(ModRogersCastroWilsonMigration, StartsFromAnotherObject) {
    ModRogersCastroWilsonParams other = MrcwTrueParams();
    other[kMrMu3] = 64.0;
    other[kMrC] = 0.002;
    const std::string source = Store(AgeObject("mrcwSource", Ages(91), Probabilities(other, 91), kName));
    PropertyTable table;
    std::string err;
    ASSERT_TRUE(GetMigrationParamsTable(source, table, err)) << err;
    const ModRogersCastroWilsonParams given = FromTable(table);
    // Every parameter held: the fit keeps its starts.
    ModRogersCastroWilsonMigrationBuildMethod m;
    m.m_ExtraInfo = {PropertyValue("PARAMOBJ=mrcwSource"), PropertyValue("FITCHILDHOOD=0"),
                     PropertyValue("FITLABOUR=0"), PropertyValue("FITRETIRE=0"), PropertyValue("FITELDERLY=0"),
                     PropertyValue("FITSTUDENT=0"), PropertyValue("FITC=0")};
    ASSERT_TRUE(m.BuildFromMP(SingleYears(MrcwTrueParams(), 60), 0.0, err)) << err;
    for (int k = 0; k < kMrParamCount; ++k) {
        SCOPED_TRACE(ModRogersCastroWilsonLaw().parameters[k].name);
        EXPECT_EQ(m.Params()[k], k == kMrC ? 0.004 : given[k]);
    }

    const std::string self = Store(AgeObject("mrcwSelf", Ages(60), Probabilities(MrcwTrueParams(), 60),
                                             std::string(kName) + ":\"PARAMOBJ=mrcwSelf\""));
    double prob = 0.0;
    EXPECT_FALSE(MigrationProb(self, 5, 1, prob, err));
    EXPECT_EQ(err, PoolReentryMessage("mrcwSelf", "MIGRATION"));
    for (const char* name : {"mrcwSource", "mrcwSelf"}) ObjectPool::Instance().Delete(name, "MIGRATION");
}

}  // namespace
