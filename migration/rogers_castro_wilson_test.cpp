#include "migration/rogers_castro_wilson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_queries.h"
#include "migration/migration_testing.h"

namespace {

using migration_testing::AgeObject;
using migration_testing::IntervalProb;
using migration_testing::kInf;
using migration_testing::PCurveObject;
using migration_testing::RcwTrueParams;
using migration_testing::Rows;
using migration_testing::ScheduleSurvival;
using migration_testing::Store;

const char* const kName = "ROGERS_CASTRO_WILSON";

std::string ParamsElement(const RogersCastroWilsonParams& p, double factor) {
    std::string text = "\"PARAMS=";
    for (int k = 0; k < kRwParamCount; ++k) text += (k > 0 ? "|" : "") + PropertyValue(p[k] * factor).ToString();
    return text + "\"";
}

std::vector<double> Ages(int last) {
    std::vector<double> ages;
    for (int a = 0; a < last; ++a) ages.push_back(a);
    return ages;
}
std::vector<double> Probabilities(const RogersCastroWilsonParams& p, int last) {
    RogersCastroWilsonModel model;
    std::vector<double> q;
    for (int a = 0; a < last; ++a) q.push_back(model.Prob(p, a, 1.0));
    return q;
}
MigrationProbData SingleYears(const RogersCastroWilsonParams& p, int last) {
    std::vector<double> xend;
    for (int a = 1; a <= last; ++a) xend.push_back(a);
    return Rows(Ages(last), xend, Probabilities(p, last));
}

RogersCastroWilsonParams FromTable(const PropertyTable& table) {
    RogersCastroWilsonParams p{};
    for (int k = 0; k < kRwParamCount; ++k)
        p[k] = table.Find(RogersCastroWilsonLaw().parameters[k].name)->front().GetDouble();
    return p;
}

RogersCastroWilsonMigrationBuildMethod Method(const std::vector<std::string>& elements) {
    RogersCastroWilsonMigrationBuildMethod m;
    for (const std::string& e : elements) m.m_ExtraInfo.push_back(PropertyValue(e));
    return m;
}

// Ages 0 .. 89 of the five-component schedule, fitted from PARAMS starts 10%
// off and from the default starts (both within 1e-12 of the data; see the
// model's test): the curve gives the fitted one-year values at whole ages,
// and those the truth within 1%.
TEST(RogersCastroWilsonMigration, RecoversTheScheduleThroughTheObject) {
    const RogersCastroWilsonParams truth = RcwTrueParams();
    for (const std::string& extra : {":" + ParamsElement(truth, 1.1), std::string()}) {
        SCOPED_TRACE(extra.empty() ? "default starts" : "starts 10% off");
        const std::string h = Store(AgeObject("rcwFit", Ages(90), Probabilities(truth, 90), kName + extra));
        PropertyTable table;
        std::string err;
        ASSERT_TRUE(GetMigrationParamsTable(h, table, err)) << err;
        ASSERT_EQ(table.Size(), 17u);
        EXPECT_EQ(table.KeyAt(16), "SSE");
        const RogersCastroWilsonParams fitted = FromTable(table);
        RogersCastroWilsonModel model;
        for (int a = 0; a < 90; ++a) {
            SCOPED_TRACE(a);
            double prob = 0.0;
            ASSERT_TRUE(MigrationProb(h, a, 1.0, prob, err)) << err;
            EXPECT_NEAR(prob, model.Value(truth, a), 0.01 * model.Value(truth, a));
            EXPECT_NEAR(prob, model.Value(fitted, a), 1e-12);
        }
        ObjectPool::Instance().Delete("rcwFit", "MIGRATION");
    }
}

// Without retirement, elderly and student components in the data, the
// tests under LRFIT drop all three: their parameters 0, Sigma3 1. LRFIT
// frees every parameter first, so FITSTUDENT=0 does not keep the student
// peak out of data that have one.
TEST(RogersCastroWilsonMigration, LikelihoodRatioFit) {
    RogersCastroWilsonParams none = RcwTrueParams();
    none[kRwA3] = none[kRwA4] = none[kRwA5] = 0.0;
    auto m = Method({"LRFIT=1", "ERRTYPE=BINOMIAL"});
    std::string err;
    ASSERT_TRUE(m.BuildFromMP(SingleYears(none, 90), 0.0, err)) << err;
    for (const int k : {kRwA3, kRwMu3, kRwA4, kRwAlpha4, kRwA5, kRwAlpha5, kRwMu5, kRwLambda5}) {
        EXPECT_EQ(m.Params()[k], 0.0) << RogersCastroWilsonLaw().parameters[k].name;
    }
    EXPECT_EQ(m.Params()[kRwSigma3], 1.0);

    // The student peak of the LR-test truth of the modified schedule, over 1000 persons a year.
    RogersCastroWilsonParams student = none;
    student[kRwA2] = 0.04;
    student[kRwMu2] = 21.0;
    student[kRwA5] = 0.03;
    student[kRwLambda5] = 0.8;
    Store(PCurveObject("rcwPeople", {0}, {110000}));
    auto freed = Method({"FITSTUDENT=0", "LRFIT=1", "ERRTYPE=BINOMIAL", "PCURVE=rcwPeople"});
    ASSERT_TRUE(freed.BuildFromMP(SingleYears(student, 90), 0.0, err)) << err;
    EXPECT_NEAR(freed.Params()[kRwA5], 0.03, 1e-4);
    auto held = Method({"FITSTUDENT=0", "ERRTYPE=BINOMIAL", "PCURVE=rcwPeople"});
    ASSERT_TRUE(held.BuildFromMP(SingleYears(student, 90), 0.0, err)) << err;
    EXPECT_EQ(held.Params()[kRwA5], 0.0);
    ObjectPool::Instance().Delete("rcwPeople", "PCURVE");
}

// S at the whole age a, and the product of the fitted one-year values below it.
void ExpectNodeAt(const RogersCastroWilsonMigrationBuildMethod& m, int a) {
    RogersCastroWilsonModel model;
    double product = 1.0;
    for (int j = 0; j < a; ++j) product *= 1.0 - model.Value(m.Params(), j);
    double s = 0.0, ssf = 0.0;
    std::string err;
    ASSERT_TRUE(m.SF(a, s, ssf, err)) << err;
    EXPECT_NEAR(s, product, 1e-12);
}

TEST(RogersCastroWilsonMigration, BuildCases) {
    const RogersCastroWilsonParams truth = RcwTrueParams();
    std::string fifteen = "PARAMS=";
    for (int k = 0; k < 15; ++k) fifteen += k > 0 ? "|1" : "1";
    struct Case {
        const char* what;
        std::vector<std::string> elements;
        int rows;             // single years 0 .. rows - 1
        const char* message;  // nullptr: builds
        int curveEnd;         // the last node of a built curve
    };
    const Case cases[] = {
        {"15 rows", {}, 15, "ROGERS_CASTRO_WILSON: number of points less than 16", 0},
        {"data ending at 60", {}, 60, nullptr, 90},
        {"data ending at 100", {}, 100, nullptr, 100},
        {"PARAMS with 15 numbers", {fifteen}, 60, "String 1|1|1|1|1|1|1|1|1|1|1|1|1|1|1 does not specify 16 values", 0},
        {"PARAMS with a negative C", {"PARAMS=0.02|0.1|0.06|0.12|20|0.4|0|62|6|0|0.1|0|2|18|1.2|-0.1"}, 60,
         "Cstart < 0", 0},
        {"a negative start", {"A1=-1"}, 60, "A1start < 0", 0},
        {"LRFIT without a likelihood", {"LRFIT=1"}, 60,
         "RogersCastroWilson: LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL", 0},
        {"LRFIT without =", {"LRFIT"}, 60, "Problem parsing extra info element:LRFIT", 0},
        {"unknown key", {"FITMU4=1"}, 60, "Unknown parameter in extra info element FITMU4=1", 0},
        {"unknown error measure", {"ERRTYPE=gauss"}, 60, "RogersCastro: Unknown ErrType: gauss", 0},
        {"unknown model type", {"MODELTYPE=logit"}, 60, "RogersCastroWilson: Unknown ModelType: logit", 0},
        {"lower-case sqrtrel", {"ERRTYPE=sqrtrel"}, 60, nullptr, 90},
        {"unscaled above 1",
         {"A1=0.6", "C=0.5", "FITA1=0", "FITC=0"}, 60,
         "ROGERS_CASTRO_WILSON: one-year migration probability 1.1 at age 0 is not in [0, 1); the schedule needs "
         "MODELTYPE=SCALED or other parameters", 0},
        {"scaled", {"A1=0.6", "C=0.5", "FITA1=0", "FITC=0", "MODELTYPE=SCALED"}, 60, nullptr, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Method(c.elements);
        std::string err;
        EXPECT_EQ(m.BuildFromMP(SingleYears(truth, c.rows), 0.0, err), c.message == nullptr) << err;
        if (c.message) {
            EXPECT_EQ(err, c.message);
            EXPECT_FALSE(m.IsBuilt());
        } else {
            ExpectNodeAt(m, c.curveEnd);
        }
    }
    // A negative Sigma3 start is stored as its absolute value: with every
    // parameter held the fit keeps it.
    auto held = Method({"SIGMA3=-7", "FITCHILDHOOD=0", "FITLABOUR=0", "FITRETIRE=0", "FITELDERLY=0", "FITSTUDENT=0",
                        "FITC=0"});
    std::string err;
    ASSERT_TRUE(held.BuildFromMP(SingleYears(truth, 60), 0.0, err)) << err;
    EXPECT_EQ(held.Params()[kRwSigma3], 7.0);
    EXPECT_FALSE(held.BuildFromMR(SingleYears(truth, 60), err));
    EXPECT_EQ(err, "BuildFromMR not yet implemented");
    EXPECT_FALSE(held.BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented");
}

// From survival fractions 16 points whose last end is +infinity are fifteen;
// an "Age" table with "OpenLifeExp" gives the curve of its closed rows.
TEST(RogersCastroWilsonMigration, OpenLastRow) {
    RogersCastroWilsonModel model;
    std::vector<double> xend, sf;
    ScheduleSurvival(model, RcwTrueParams(), 15, xend, sf);
    xend.push_back(kInf);
    sf.push_back(0.0);
    RogersCastroWilsonMigrationBuildMethod m;
    std::string err;
    EXPECT_FALSE(m.BuildFromSF(xend, sf, 10.0, err));
    EXPECT_EQ(err, "ROGER_CASTRO_WILSON: number of points less than 16");

    Object closed = AgeObject("rcwClosed", Ages(90), Probabilities(RcwTrueParams(), 90), kName);
    Object open = closed;
    open.m_Name = "rcwOpen";
    open.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    const std::string hClosed = Store(closed), hOpen = Store(open);
    for (double x : {0.0, 17.5, 62.0, 89.0, 95.0}) {
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(MigrationProb(hClosed, x, 1.0, a, err)) << err;
        ASSERT_TRUE(MigrationProb(hOpen, x, 1.0, b, err)) << err;
        EXPECT_EQ(a, b) << x;
    }
    for (const char* name : {"rcwClosed", "rcwOpen"}) ObjectPool::Instance().Delete(name, "MIGRATION");
}

// Population weights change the fit under the measures that weigh, and
// leave it bitwise as it is under the others. (The data, of the
// thirteen-parameter schedule, are not a Rogers-Castro-Wilson schedule, so
// the weighted fit has something to trade; the population falls from 1000
// a year below 40 to 100 above.)
TEST(RogersCastroWilsonMigration, PopulationWeightsOnlyWhereTheMeasureWeighs) {
    RogersCastroModel rc;
    std::vector<double> x, xend, q;
    for (int a = 0; a < 90; ++a) {
        x.push_back(a);
        xend.push_back(a + 1.0);
        q.push_back(rc.Prob(migration_testing::TrueParams(), a, 1.0));
    }
    const MigrationProbData data = Rows(x, xend, q);
    Store(PCurveObject("rcwFalling", {0, 40}, {40000, 7000}));
    struct Case { const char* errType; bool weighs; };
    const Case cases[] = {{"ABS", false},    {"REL", false},     {"LOG", false},  {"SQRTABS", false},
                          {"NORMAL", true},  {"POISSON", true},  {"BINOMIAL", true}, {"WABS", true},
                          {"WREL", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errType);
        const std::string errType = std::string("ERRTYPE=") + c.errType;
        auto plain = Method({errType});
        auto weighted = Method({errType, "PCURVE=rcwFalling"});
        std::string err;
        ASSERT_TRUE(plain.BuildFromMP(data, 0.0, err)) << err;
        ASSERT_TRUE(weighted.BuildFromMP(data, 0.0, err)) << err;
        EXPECT_EQ(plain.Params() == weighted.Params(), !c.weighs);
    }
    ObjectPool::Instance().Delete("rcwFalling", "PCURVE");
}

// The table reads back into the same curve for data ending by 90; before
// any build the parameters and SSE are 0, and a table read keeps the SSE of
// the last fit.
TEST(RogersCastroWilsonMigration, ParameterTables) {
    RogersCastroWilsonMigrationBuildMethod unfitted;
    PropertyTable zero;
    std::string err;
    ASSERT_TRUE(unfitted.GetParametersTable(zero, err));
    for (const std::string& name : zero.Keys()) EXPECT_EQ(zero.Find(name)->front().GetDouble(), 0.0) << name;

    for (const int lastEnd : {60, 90}) {
        SCOPED_TRACE(lastEnd);
        RogersCastroWilsonMigrationBuildMethod fitted;
        ASSERT_TRUE(fitted.BuildFromMP(SingleYears(RcwTrueParams(), lastEnd), 0.0, err)) << err;
        PropertyTable table;
        ASSERT_TRUE(fitted.GetParametersTable(table, err));
        RogersCastroWilsonMigrationBuildMethod restored;
        ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
        for (int a = 0; a < 90; ++a) {
            EXPECT_NEAR(IntervalProb(restored, a, a + 1), IntervalProb(fitted, a, a + 1), 1e-14) << a;
        }
        PropertyTable again;
        ASSERT_TRUE(restored.GetParametersTable(again, err));
        EXPECT_EQ(again.Find("SSE")->front().GetDouble(), 0.0);  // never fitted
        ASSERT_TRUE(fitted.SetParametersTable(table, err)) << err;
        ASSERT_TRUE(fitted.GetParametersTable(again, err));
        EXPECT_EQ(again.Find("SSE")->front().GetDouble(), table.Find("SSE")->front().GetDouble());

        PropertyTable empty = table;
        empty.At("Mu5") = {PropertyValue()};
        EXPECT_FALSE(restored.SetParametersTable(empty, err));
        EXPECT_EQ(err, "Err: The Mu5 property in the parameter table holds no number");
        PropertyTable noC = table;
        noC.Erase("C");
        EXPECT_FALSE(restored.SetParametersTable(noC, err));
        EXPECT_EQ(err, "No C property in parameter table");
    }
}

}  // namespace
