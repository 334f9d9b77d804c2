// Parameter tables of the migration methods that restore from one: the table
// a build gives restores the same curve; a table no build could give is
// refused with a message naming the row, the position and the value.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "migration/migration_build_method.h"
#include "migration/migration_testing.h"
#include "migration/rogers_castro.h"

namespace {

// Stands for a value that is a number but not finite, to be told apart from text in the refusals.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Five-year probabilities of leaving from 0 to 70, peaking in the twenties.
MigrationProbData Probabilities() {
    // Fourteen rows of five years, the last from 65 to 70. All lie strictly between 0 and 1, so
    // survival falls in each row without reaching 0 and the edits below start from a regular
    // table.
    const double p[] = {0.12, 0.08, 0.15, 0.35, 0.30, 0.20, 0.14, 0.10, 0.08, 0.06, 0.05, 0.05, 0.06, 0.05};
    MigrationProbData d;
    for (std::size_t i = 0; i < std::size(p); ++i) {
        d.x.push_back(5.0 * i);
        d.xend.push_back(5.0 * i + 5.0);
        d.use.push_back(1.0);
        d.value.push_back(p[i]);
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// What differs between the two methods in this test: the row that must not be negative and the
// wording for rows of unequal length. The other expectations are shared.
struct MethodRows {
    const char* method;
    const char* force;  // a row that is never negative
    const char* sizes;
};

const MethodRows kMethods[] = {
    {"CONSTANT_INTENSITY", "Intensity", "Xend, Intensity, SF, and SSF must have same size"},
    {"HYBRID_INTENSITY", "Intensity", "X, SF, Intensity, Curvature, and SSF must have same size"},
};

using Edit = std::function<void(PropertyTable&)>;
// Returns the edit instead of making it, so the cases can be listed first and applied later to a
// copy; row and value are captured by value for that reason. The index counts from 0 while the
// messages count from 1, so Set("SF", 2, ...) is reported at position 3.
Edit Set(const std::string& row, std::size_t i, PropertyValue value) {
    return [row, i, value](PropertyTable& t) { t.At(row).at(i) = value; };
}

TEST(MigrationParameterTables, RestoreTheCurveAndRefuseEditedTables) {
    for (const MethodRows& m : kMethods) {
        SCOPED_TRACE(m.method);
        const auto built = CreateMigrationBuildMethod(m.method, {});
        std::string err;
        ASSERT_TRUE(built->BuildFromMP(Probabilities(), 0.0, err)) << err;
        PropertyTable good;
        ASSERT_TRUE(built->GetParametersTable(good, err)) << err;
        const auto restored = CreateMigrationBuildMethod(m.method, {});
        ASSERT_TRUE(restored->SetParametersTable(good, err)) << err;
        // Ages inside the rows, none at a multiple of five, so that the restored curve must also
        // agree between the row ends.
        for (const double x : {1.0, 12.5, 27.0, 64.0}) {
            double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
            ASSERT_TRUE(built->SF(x, s0, y0, err) && restored->SF(x, s1, y1, err)) << err;
            EXPECT_NEAR(s1, s0, 1e-14) << x;
        }

        // The part shared by the expected messages, which name the method as well as the row.
        const std::string of = std::string(" property in the parameter table of ") + m.method;
        const std::vector<double> sf = ToDoubleVector(*good.Find("SF"));
        const std::vector<double> ssf = ToDoubleVector(*good.Find("SSF"));
        // Each edit breaks one rule. The rising survival adds only 0.01 to its predecessor, which
        // keeps it below 1, so that the check of the order reports it and not the check of the
        // range. Expected numbers go through PropertyValue so that they are written with the same
        // digits as in the message.
        const struct {
            const char* what;
            Edit edit;
            std::string message;
        } cases[] = {
            {"survival above 1", Set("SF", 2, PropertyValue(2.0)),
             "Err: The SF" + of + " holds 2 at position 3, which is not from 0 to 1."},
            {"survival rising", Set("SF", 2, PropertyValue(sf[1] + 0.01)),
             "Err: The SF" + of + " rises from " + PropertyValue(sf[1]).ToString() + " to " +
                 PropertyValue(sf[1] + 0.01).ToString() + " at position 3."},
            {"negative intensity", Set(m.force, 1, PropertyValue(-0.5)),
             std::string("Err: The ") + m.force + of + " holds -0.5 at position 2, which is negative."},
            {"years falling", Set("SSF", 2, PropertyValue(1.0)),
             "Err: The SSF" + of + " falls from " + PropertyValue(ssf[1]).ToString() + " to 1 at position 3."},
            {"text", Set("SSF", 1, PropertyValue("1,5")),
             "Err: The SSF" + of + " holds \"1,5\" at position 2, which is not a number."},
            {"a row one entry short", [](PropertyTable& t) { t.At("SSF").pop_back(); }, m.sizes},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Edits a copy, so that one case does not carry its error into the next.
            PropertyTable edited = good;
            c.edit(edited);
            EXPECT_FALSE(CreateMigrationBuildMethod(m.method, {})->SetParametersTable(edited, err));
            EXPECT_EQ(err, c.message);
        }
    }
}

TEST(MigrationParameterTables, RogersCastroValues) {
    // The schedule of the Rogers-Castro tests, given as a table, then written
    // back and read again.
    PropertyTable given;
    const RogersCastroParams truth = migration_testing::TrueParams();
    // Adds the entries in table order, taking name and value by the same index.
    for (int p : kRogersCastroTableOrder) given.At(kRogersCastroNames[p]) = {PropertyValue(truth[p])};
    RogersCastroMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.SetParametersTable(given, err)) << err;
    PropertyTable good;
    ASSERT_TRUE(method.GetParametersTable(good, err)) << err;
    RogersCastroMigrationBuildMethod restored;
    ASSERT_TRUE(restored.SetParametersTable(good, err)) << err;
    // Writing the table and reading it again must not round, so the parameters are compared
    // exactly.
    EXPECT_EQ(restored.Params(), truth);
    // A missing entry and an entry without a value get different messages. A number with a decimal
    // comma counts as text and is quoted, while infinity is a number and fails only as not finite.
    const struct {
        const char* what;
        Edit edit;
        const char* message;
    } cases[] = {
        {"missing", [](PropertyTable& t) { t.Erase("Mu3"); }, "No Mu3 property in parameter table"},
        {"no value", [](PropertyTable& t) { t.At("Alpha1") = {}; },
         "Err: The Alpha1 property in the parameter table holds no number"},
        {"text", Set("A2", 0, PropertyValue("0,05")),
         "Err: The A2 property in the parameter table holds \"0,05\", which is not a number."},
        {"not finite", Set("C", 0, PropertyValue(kInf)),
         "Err: The C property in the parameter table holds inf, which is not a finite number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyTable edited = good;
        c.edit(edited);
        // A new method object for each edited table, so that no earlier parameters can stand in
        // for a refused one.
        EXPECT_FALSE(RogersCastroMigrationBuildMethod().SetParametersTable(edited, err));
        EXPECT_EQ(err, c.message);
    }
}

}  // namespace
