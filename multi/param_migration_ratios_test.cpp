// A migration curve from a parameter table with destinations: the
// "MigrationRatios" subtable of a ParamMigration splits its migrants as it
// splits those of a curve built from data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration/rogers_castro.h"
#include "multi/multi_trans_testing.h"

namespace {

using migration_testing::Numbers;
using migration_testing::Store;
using multi_trans_testing::Dest;
using multi_trans_testing::Ratio;
using multi_trans_testing::S;
using multi_trans_testing::WithMigrationRatios;

// The Rogers-Castro schedule of the migration tests as a "Parameters" table,
// with destinations BE and DE taking 40% and 60% of the migrants at every age.
Object ParamsWithRatios(const std::string& name, const std::string& method) {
    Object obj = migration_testing::MigrationObject(name, "ROGERS_CASTRO", "Parameters", {});
    const RogersCastroParams p = migration_testing::TrueParams();
    PropertyTable& table = obj.m_Subtables.At("Parameters");
    for (const int k : kRogersCastroTableOrder) table.At(kRogersCastroNames[k]) = Numbers({p[k]});
    return WithMigrationRatios(obj, method, {{"Age", {0}}, {"BE", {0.4}}, {"DE", {0.6}}});
}

TEST(ParamMigrationRatios, DestinationsSplitTheScheduleCurve) {
    const std::string h = Store(ParamsWithRatios("pmrSplit", ""));
    std::string err;
    const Migration* curve = GetMigration(h, err);
    ASSERT_NE(dynamic_cast<const ParamMigration*>(curve), nullptr) << err;
    EXPECT_EQ(curve->GetPopulation(), "NL");
    EXPECT_EQ(curve->GetToPops(), (std::vector<std::string>{"BE", "DE"}));
    for (double x : {0.0, 20.0, 45.5, 80.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(Ratio(h, "BE", x, 1.0), 0.4, 1e-12);
        EXPECT_NEAR(Dest(h, "BE", x) + Dest(h, "DE", x), S(h, x), 1e-12);
    }
    ObjectPool::Instance().Delete("pmrSplit", "MIGRATION");
}

TEST(ParamMigrationRatios, AnUnknownTransitionMethodFailsTheObject) {
    Store(ParamsWithRatios("pmrUnknown", "NO_SUCH_RATIO"));
    std::string err;
    EXPECT_EQ(GetMigration("pmrUnknown", err), nullptr);
    EXPECT_EQ(err, "Unknown MultiTransBuildMethod: NO_SUCH_RATIO");
    ObjectPool::Instance().Delete("pmrUnknown", "MIGRATION");
}

}  // namespace
