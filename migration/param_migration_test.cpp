// Migration objects defined by a "Parameters" subtable (ParamMigration).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration/migration_curve.h"
#include "migration/migration_pool.h"
#include "migration/migration_queries.h"
#include "migration/migration_testing.h"
#include "migration/rogers_castro.h"
#include "migration/rogers_castro_wilson.h"

namespace {

using migration_testing::MigrationObject;
using migration_testing::Numbers;
using migration_testing::RcwTrueParams;
using migration_testing::Store;
using migration_testing::TrueParams;

// A "Parameters" object of the given method with one entry per name.
Object ParamObject(const std::string& name, const std::string& method, const std::vector<const char*>& names,
                   const std::vector<double>& values) {
    // Starts from an empty table and adds one single-valued entry per name. names and values run
    // in parallel, so values must be at least as long as names.
    Object obj = MigrationObject(name, method, "Parameters", {});
    PropertyTable& table = obj.m_Subtables.At("Parameters");
    for (std::size_t i = 0; i < names.size(); ++i) table.At(names[i]) = Numbers({values[i]});
    return obj;
}

// Takes name and value through the same index k, so they stay paired although the table order may
// differ from the order in the parameter array. The method is free to choose, which lets the
// failure tests put a valid table under a method that refuses it.
Object RogersCastroObject(const std::string& name, const std::string& method, const RogersCastroParams& p) {
    std::vector<const char*> names;
    std::vector<double> values;
    for (const int k : kRogersCastroTableOrder) {
        names.push_back(kRogersCastroNames[k]);
        values.push_back(p[k]);
    }
    return ParamObject(name, method, names, values);
}

// Pairs by position: the law's parameter list has to be in the order of RogersCastroWilsonParams,
// or values would end up under the wrong names.
Object WilsonObject(const std::string& name, const RogersCastroWilsonParams& p) {
    std::vector<const char*> names;
    for (const ScheduleParameter& parameter : RogersCastroWilsonLaw().parameters) names.push_back(parameter.name);
    return ParamObject(name, "ROGERS_CASTRO_WILSON", names, {p.begin(), p.end()});
}

// The schedules given as tables: the curves' one-year probabilities are the
// schedules' values at whole ages.
TEST(ParamMigration, CurvesFollowTheSchedules) {
    const std::string rc = Store(RogersCastroObject("pmRC", "ROGERS_CASTRO", TrueParams()));
    const std::string rcw = Store(WilsonObject("pmRCW", RcwTrueParams()));
    RogersCastroModel rcModel;
    RogersCastroWilsonModel rcwModel;
    std::string err;
    // Asks for an interval of one year at whole ages, where the curve has to reproduce the
    // schedule itself and not merely come close to it; hence the tight tolerance.
    for (int a = 0; a < 90; ++a) {
        SCOPED_TRACE(a);
        double p = 0.0;
        ASSERT_TRUE(MigrationProb(rc, a, 1.0, p, err)) << err;
        EXPECT_NEAR(p, rcModel.Value(TrueParams(), a), 1e-12);
        ASSERT_TRUE(MigrationProb(rcw, a, 1.0, p, err)) << err;
        EXPECT_NEAR(p, rcwModel.Value(RcwTrueParams(), a), 1e-12);
    }
    const Migration* curve = GetMigration("pmRC", err);
    // The cast gives null both for a failed lookup and for a curve of another type, so one check
    // covers the two.
    ASSERT_NE(dynamic_cast<const ParamMigration*>(curve), nullptr) << err;
    // GetMigrationParams shows the subtable itself: no SSE.
    PropertyMatrix shown;
    ASSERT_TRUE(GetMigrationParams(rc, shown, err)) << err;
    // One row for each of the 13 schedule parameters, with the name in the first cell, from A1 to
    // C. A fit error row would make the count 14.
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown.front().front().ToString(), "A1");
    EXPECT_EQ(shown.back().front().ToString(), "C");
    for (const char* name : {"pmRC", "pmRCW"}) ObjectPool::Instance().Delete(name, "MIGRATION");
}

// Replacing the object rebuilds the curve from the new table.
TEST(ParamMigration, ReplacingTheObjectChangesTheAnswers) {
    RogersCastroParams p = TrueParams();
    Store(RogersCastroObject("pmReplaced", "ROGERS_CASTRO", p));
    double before = 0.0, after = 0.0;
    std::string err;
    ASSERT_TRUE(MigrationProb("pmReplaced", 30, 1, before, err)) << err;
    // Only C changes, and the object is stored under the same name. Had the first curve been kept,
    // before and after would be equal and the last check would fail.
    p[kRcC] = 0.01;
    Store(RogersCastroObject("pmReplaced", "ROGERS_CASTRO", p));
    ASSERT_TRUE(MigrationProb("pmReplaced", 30, 1, after, err)) << err;
    EXPECT_NEAR(after, RogersCastroModel().Value(p, 30), 1e-12);
    EXPECT_GT(after - before, 0.006);
    ObjectPool::Instance().Delete("pmReplaced", "MIGRATION");
}

TEST(ParamMigration, Failures) {
    Object noDate = RogersCastroObject("pmNoDate", "NO_SUCH_METHOD", TrueParams());
    noDate.m_Body.Erase("Date");
    // The first two methods are known but cannot be restored from parameters, which gives another
    // message than an unknown name. Method names are case-sensitive: lower-case rogers_castro is
    // unknown. pmShort holds only A1, so reading stops at the next parameter, Alpha1.
    const struct {
        Object obj;
        const char* message;
    } cases[] = {
        {RogersCastroObject("pmRC7", "ROGERS_CASTRO7", TrueParams()),
         "SetParametersTable not implemented for this buildmethod."},
        {RogersCastroObject("pmKernel", "KERNEL_REGRESSION", TrueParams()),
         "SetParametersTable not implemented for this buildmethod."},
        {RogersCastroObject("pmUnknown", "rogers_castro", TrueParams()),
         "ParamMigration::SetObj - Unknown BuildMethod rogers_castro"},
        // The date is read before the method is looked at.
        {noDate, "Err: No date property in migration pmNoDate"},
        {ParamObject("pmShort", "ROGERS_CASTRO", {"A1"}, {0.02}), "No Alpha1 property in parameter table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.obj.m_Name);
        Store(c.obj);
        std::string err;
        // The failure is expected where the curve is asked for: a null pointer together with the
        // reason in err.
        EXPECT_EQ(GetMigration(c.obj.m_Name, err), nullptr);
        EXPECT_EQ(err, c.message);
        ObjectPool::Instance().Delete(c.obj.m_Name, "MIGRATION");
    }
    // Set from an object without the table.
    ParamMigration curve;
    std::string err;
    // The method named here does take parameters, so the refusal can only come from the missing
    // table.
    EXPECT_FALSE(curve.SetObj(migration_testing::AgeObject("pmAges", {0, 1}, {0.1, 0.1}, "ROGERS_CASTRO"), err));
    EXPECT_EQ(err, "Migration object pmAges does not have a parameters table");
}

// A built ParamMigration has no curve at its own ages and, without a
// "MigrationRatios" subtable, no destinations.
TEST(ParamMigration, QueriesItDoesNotAnswer) {
    // The table is valid, so the messages below come from the queries and not from a failed build.
    const std::string h = Store(RogersCastroObject("pmQueries", "ROGERS_CASTRO", TrueParams()));
    std::vector<double> ages, s, ssf;
    std::string err;
    EXPECT_FALSE(GetMigrationSFCurve(h, ages, s, ssf, err));
    EXPECT_EQ(err, "GetSFCurve not implemented for ParamMigration");
    double g = 0.0;
    EXPECT_FALSE(GetMigrationDestSF(h, "NLD", 30.0, g, err));
    EXPECT_EQ(err, "Migration object has no multi-transition data");
    ObjectPool::Instance().Delete("pmQueries", "MIGRATION");
}

// PARAMOBJ takes from another object's table the starts it holds: from a
// Rogers-Castro table the names the two schedules share (A1 .. Lambda2, A3,
// Mu3, A4, Alpha4), C excepted; Sigma3, the student parameters and C keep
// their defaults, and an entry that holds nothing (Mu5) is skipped.
TEST(ParamMigration, StartsForAnotherFit) {
    Object source = RogersCastroObject("pmSource", "ROGERS_CASTRO", TrueParams());
    // An entry that is present but empty, under a name that only the receiving schedule uses.
    // Taken as a number it would spoil the start of Mu5, which is expected to stay at its default.
    source.m_Subtables.At("Parameters").At("Mu5") = {PropertyValue()};
    Store(source);
    RogersCastroWilsonMigrationBuildMethod m;
    // With the FIT switches at 0 no parameter is free to move, so Params() after the build shows
    // the starts exactly as they were taken over.
    m.m_ExtraInfo = {PropertyValue("PARAMOBJ=pmSource"), PropertyValue("FITCHILDHOOD=0"),
                     PropertyValue("FITLABOUR=0"), PropertyValue("FITRETIRE=0"), PropertyValue("FITELDERLY=0"),
                     PropertyValue("FITSTUDENT=0"), PropertyValue("FITC=0")};
    MigrationProbData data;
    // Forty single-year rows at a flat 0.02. They only have to be valid input; the expected
    // parameters do not depend on them.
    for (int a = 0; a < 40; ++a) {
        data.x.push_back(a);
        data.xend.push_back(a + 1.0);
        data.use.push_back(1.0);
        data.value.push_back(0.02);
    }
    data.n = 40;
    std::string err;
    ASSERT_TRUE(m.BuildFromMP(data, 0.0, err)) << err;
    const RogersCastroParams rc = TrueParams();
    const RogersCastroWilsonParams defaults = RogersCastroWilsonModel::DefaultStarts();
    // Listed in the order of RogersCastroWilsonParams, which has Sigma3 after Mu3. Exact equality
    // is right because the starts are copied without arithmetic.
    const RogersCastroWilsonParams expected = {rc[kRcA1], rc[kRcAlpha1], rc[kRcA2], rc[kRcAlpha2], rc[kRcMu2],
                                               rc[kRcLambda2], rc[kRcA3], rc[kRcMu3], defaults[kRwSigma3],
                                               rc[kRcA4], rc[kRcAlpha4], defaults[kRwA5], defaults[kRwAlpha5],
                                               defaults[kRwMu5], defaults[kRwLambda5], defaults[kRwC]};
    EXPECT_EQ(m.Params(), expected);
    ObjectPool::Instance().Delete("pmSource", "MIGRATION");
}

}  // namespace
