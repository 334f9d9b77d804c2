/*
 * Checks the seven-parameter method on data generated from a known schedule, so that the right
 * answer is available. SevenParams supplies the truth, SingleYears turns it into one-year rows and
 * Method builds a method object from option strings. The tests then cover recovery of the
 * schedule, refused input and its messages, the parameter table, and rows with an open last
 * interval.
 */
#include "migration/rogers_castro7.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_queries.h"
#include "migration/migration_testing.h"
#include "store/text.h"

namespace {

using migration_testing::AgeObject;
using migration_testing::kInf;
using migration_testing::Rows;
using migration_testing::ScheduleSurvival;
using migration_testing::Store;
using migration_testing::TrueParams;

// The thirteen-parameter schedule without retirement and elderly components.
RogersCastroParams SevenParams() {
    RogersCastroParams p = TrueParams();
    // Zero amplitudes are enough to remove both components: each term is its amplitude times an
    // exponential, so the Alpha, Lambda and Mu values left in place have no effect.
    p[kRcA3] = 0.0;
    p[kRcA4] = 0.0;
    return p;
}

// Row a covers ages a to a + 1, so SingleYears(7) gives seven rows ending at age 7, exactly the
// method's minimum.
MigrationProbData SingleYears(int last) {
    RogersCastroModel model;
    std::vector<double> x, xend, q;
    for (int a = 0; a < last; ++a) {
        x.push_back(a);
        xend.push_back(a + 1.0);
        q.push_back(model.Prob(SevenParams(), a, 1.0));
    }
    return Rows(x, xend, q);
}

RogersCastro7MigrationBuildMethod Method(const std::vector<std::string>& elements) {
    RogersCastro7MigrationBuildMethod m;
    for (const std::string& e : elements) m.m_ExtraInfo.push_back(PropertyValue(e));
    return m;
}

// From starts 10% off, given key by key, the seven parameters come back:
// every one-year probability within 1%, and the curve gives the fitted
// schedule's values at whole ages.
TEST(RogersCastro7Migration, RecoversTheSevenParameters) {
    const RogersCastroParams truth = SevenParams();
    std::vector<std::string> starts;
    for (const int k : {kRcA1, kRcAlpha1, kRcA2, kRcAlpha2, kRcMu2, kRcLambda2, kRcC}) {
        starts.push_back(ToUpper(kRogersCastroNames[k]) + "=" + PropertyValue(truth[k] * 1.1).ToString());
    }
    auto m = Method(starts);
    std::string err;
    ASSERT_TRUE(m.BuildFromMP(SingleYears(90), 0.0, err)) << err;
    RogersCastroModel model;
    for (int a = 0; a < 90; ++a) {
        // A one-year probability is a single yearly factor, so it can be compared directly with
        // the schedule's value at that age.
        const double q = migration_testing::IntervalProb(m, a, a + 1);
        EXPECT_NEAR(q, model.Value(truth, a), 0.01 * model.Value(truth, a)) << a;
        // The 1% bound above judges the fit; this one judges only that the curve reproduces the
        // fitted parameters, hence the far tighter tolerance.
        EXPECT_NEAR(q, model.Value(m.Params(), a), 1e-12) << a;
    }
    EXPECT_EQ(m.Params()[kRcA3], 0.0);
    EXPECT_EQ(m.Params()[kRcA4], 0.0);
}

TEST(RogersCastro7Migration, Cases) {
    struct Case {
        const char* what;
        std::vector<std::string> elements;
        int rows;
        const char* message;  // nullptr: builds
    };
    // In the last case A1 and C are held, so at age 0 childhood and the constant alone give 0.6 *
    // e^0 + 0.5 = 1.1, which an unscaled schedule cannot use as a probability.
    const Case cases[] = {
        {"six rows", {}, 6, "ROGER_CASTRO7: number of points less than 7"},
        {"seven rows", {}, 7, nullptr},
        {"MODELTYPE", {"MODELTYPE=SCALED"}, 40, "Unknown parameter in extra info element MODELTYPE=SCALED"},
        {"LRFIT", {"LRFIT=1"}, 40, "Unknown parameter in extra info element LRFIT=1"},
        {"PARAMS", {"PARAMS=1|2|3|4|5|6|7"}, 40, "Unknown parameter in extra info element PARAMS=1|2|3|4|5|6|7"},
        {"a retirement key", {"A3=0.01"}, 40, "Unknown parameter in extra info element A3=0.01"},
        {"a component key", {"FITLABOUR=0"}, 40, "Unknown parameter in extra info element FITLABOUR=0"},
        {"a negative start", {"A1=-1"}, 40, "A1start < 0"},
        {"unknown error measure", {"ERRTYPE=WABS"}, 40, "RogersCastro: Unknown ErrType: WABS"},
        {"unscaled above 1", {"A1=0.6", "C=0.5", "FITA1=0", "FITC=0"}, 40,
         "ROGERS_CASTRO7: one-year migration probability 1.1 at age 0 is not in [0, 1); the schedule needs other "
         "parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Method(c.elements);
        std::string err;
        EXPECT_EQ(m.BuildFromMP(SingleYears(c.rows), 0.0, err), c.message == nullptr) << err;
        if (c.message) {
            EXPECT_EQ(err, c.message);
        }
    }

    // FITC=0 holds C at its start.
    auto heldC = Method({"FITC=0"});
    std::string err;
    ASSERT_TRUE(heldC.BuildFromMP(SingleYears(40), 0.0, err)) << err;
    // 0.004 is the default start, while the data come from a schedule with C = 0.003; exact
    // equality therefore shows that C was not fitted.
    EXPECT_EQ(heldC.Params()[kRcC], 0.004);
    // Eight entries, the last SSE, and no way back from a table.
    PropertyTable table;
    ASSERT_TRUE(heldC.GetParametersTable(table, err));
    ASSERT_EQ(table.Size(), 8u);
    const char* const names[] = {"A1", "Alpha1", "A2", "Alpha2", "Mu2", "Lambda2", "C", "SSE"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(table.KeyAt(i), names[i]);
    EXPECT_FALSE(heldC.SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
    EXPECT_FALSE(heldC.BuildFromMR(SingleYears(40), err));
    EXPECT_EQ(err, "BuildFromMR not yet implemented");
    EXPECT_FALSE(heldC.BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented for this buildmethod");
}

// An "Age" table with "OpenLifeExp" gives the curve of its closed rows; from
// survival fractions seven finite ends and an open one are seven points.
TEST(RogersCastro7Migration, OpenLastRow) {
    RogersCastroModel model;
    std::vector<double> ages, probs;
    for (int a = 0; a < 60; ++a) {
        ages.push_back(a);
        probs.push_back(model.Prob(SevenParams(), a, 1.0));
    }
    Object closed = AgeObject("rc7Closed", ages, probs, "ROGERS_CASTRO7");
    Object open = closed;
    open.m_Name = "rc7Open";
    open.SetProperty("OpenLifeExp", {PropertyValue(10.0)});
    const std::string hClosed = Store(closed), hOpen = Store(open);
    std::string err;
    // Age 80 lies past the last row, which starts at 59, so the comparison also covers the curve
    // beyond the data.
    for (double x : {0.0, 20.0, 59.0, 80.0}) {
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(MigrationProb(hClosed, x, 1.0, a, err)) << err;
        ASSERT_TRUE(MigrationProb(hOpen, x, 1.0, b, err)) << err;
        // No tolerance: the open life expectancy must not alter the fitted curve at all.
        EXPECT_EQ(a, b) << x;
    }
    for (const char* name : {"rc7Closed", "rc7Open"}) ObjectPool::Instance().Delete(name, "MIGRATION");

    std::vector<double> xend, sf;
    ScheduleSurvival(model, SevenParams(), 7, xend, sf);
    xend.push_back(kInf);
    sf.push_back(0.0);
    RogersCastro7MigrationBuildMethod m;
    EXPECT_TRUE(m.BuildFromSF(xend, sf, 0.0, err)) << err;
    // Dropping the first end and its fraction together keeps the vectors aligned and leaves six
    // finite ends plus the open one, which shows that the open end does not count towards the
    // minimum.
    xend.erase(xend.begin());
    sf.erase(sf.begin());
    EXPECT_FALSE(m.BuildFromSF(xend, sf, 0.0, err));
    EXPECT_EQ(err, "ROGER_CASTRO7: number of points less than 7");
}

}  // namespace
