// Parameter tables of the mortality methods that restore from one: the table
// a build gives restores the same curve, and a table no build could give is
// refused with a message naming the row, the position and the value.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "mortality/mort_build_method.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rates of a Gompertz-Makeham schedule with an infant row, at 0, 1, 5, 10,
// ..., 85, the last row open when asked.
MortData Rates(bool open) {
    // Gives 19 rows: starts 0 and 1, then 17 starts from 5 to 85. Without open, the last row ends
    // at 90.
    MortData d;
    std::vector<double> ages = {0, 1};
    for (int a = 5; a <= 85; a += 5) ages.push_back(a);
    for (std::size_t i = 0; i < ages.size(); ++i) {
        const bool last = i + 1 == ages.size();
        d.x.push_back(ages[i]);
        d.xend.push_back(last ? (open ? kInf : 90.0) : ages[i + 1]);
        d.use.push_back(1.0);
        // The law is taken at the start age of the row: about 0.00055 at age 1 and 0.161 at 85. It
        // would give only 0.00055 at age 0 as well, so the infant rate is set by hand.
        d.value.push_back(ages[i] == 0 ? 0.02 : 0.0005 + 0.00005 * std::exp(0.095 * ages[i]));
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// Records a failed build with EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that
// returns a value. The pointer is tested first, so BuildFromDR is not called on a null method.
std::unique_ptr<MortBuildMethod> Built(const std::string& name, const MortData& data) {
    std::unique_ptr<MortBuildMethod> method = CreateMortBuildMethod(name, {});
    std::string err;
    EXPECT_TRUE(method && method->BuildFromDR(data, err)) << name << ": " << err;
    return method;
}

// What differs between the methods when one set of checks runs over them: the names of their table
// rows, the text for unequal rows and the age up to which curves can be compared.
struct MethodRows {
    const char* method;
    const char* survival;    // the row of survival fractions
    const char* force;       // a row that is never negative
    const char* cumulative;  // a row that never falls
    const char* sizes;       // the method's message for rows of different lengths
    double lastAge;          // curves are compared up to this age
};

// Both table-driven tests below walk this list, so a new entry joins the round trip and the
// refusals at once. The row names must be those GetParametersTable writes, because the survival
// row is looked up and dereferenced without a test.
const MethodRows kMethods[] = {
    {"CONSTANT_FORCE", "SF", "Force", "SSF", "Xend, Force, SF, and SSF must have same size", 110},
    {"HYBRID_FORCE", "SF", "Force", "SSF", "X, SF, Force, Curvature, and SSF must have same size", 110},
    // A restored spline has no constant tail: compare to the last node.
    {"QUADRATIC_FORCE", "SF", "IntForce", "SSF", "X, IntForce, dForce, SF, and SSF must have same size", 85},
};

TEST(ParameterTables, TheTableABuildGivesRestoresTheCurve) {
    // Mixes row starts (1, 30, 85), ages inside rows and ages past the last start. A lastAge of 85
    // drops 90 and 110 and leaves eight comparisons.
    const double ages[] = {0.5, 1, 3, 7.5, 30, 61.2, 84, 85, 90, 110};
    for (const MethodRows& m : kMethods) {
        for (const bool open : {false, true}) {
            SCOPED_TRACE(std::string(m.method) + (open ? " open" : " closed"));
            const auto built = Built(m.method, Rates(open));
            PropertyTable table;
            std::string err;
            ASSERT_TRUE(built->GetParametersTable(table, err)) << err;
            // A fresh object, so that the curve it answers with can come only from the table.
            const auto restored = CreateMortBuildMethod(m.method, {});
            ASSERT_TRUE(restored->SetParametersTable(table, err)) << err;
            for (const double x : ages) {
                if (x > m.lastAge) continue;
                SCOPED_TRACE(x);
                double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
                ASSERT_TRUE(built->SF(x, s0, y0, err)) << err;
                ASSERT_TRUE(restored->SF(x, s1, y1, err)) << err;
                // Survival is at most 1, so 1e-14 leaves room for a few dozen roundings;
                // cumulative years are far larger numbers and get a wider tolerance.
                EXPECT_NEAR(s1, s0, 1e-14);
                EXPECT_NEAR(y1, y0, 1e-12);
            }
        }
    }
}

// The table's row with entry i changed.
using Edit = std::function<void(PropertyTable&)>;
// Captures its arguments by value, so the edit can be stored and run later. The index i counts
// from 0 while the messages count from 1: i = 2 is reported as position 3.
Edit Set(const std::string& row, std::size_t i, PropertyValue value) {
    return [row, i, value](PropertyTable& t) { t.At(row).at(i) = value; };
}

TEST(ParameterTables, EditedTablesAreRefused) {
    for (const MethodRows& m : kMethods) {
        SCOPED_TRACE(m.method);
        const auto built = Built(m.method, Rates(true));
        PropertyTable good;
        std::string err;
        ASSERT_TRUE(built->GetParametersTable(good, err)) << err;
        const std::string of = std::string(" property in the parameter table of ") + m.method;
        // The survival values depend on the build, so the message about a rise is put together
        // from the table itself: entry 2 is set 0.001 above entry 1, and both numbers are printed
        // through ToString as the message prints them.
        const std::vector<double> sf = ToDoubleVector(*good.Find(m.survival));
        const std::string s1 = PropertyValue(sf[1]).ToString();
        // Some edits break two rules, and the expected text fixes which one is reported. A
        // survival of 1.5 also rises above the entry before it but must be named as out of range;
        // -0.2 is also outside 0 to 1 but must be named as negative. The shortened row gets the
        // method's size message, without row or position.
        const struct {
            const char* what;
            Edit edit;
            std::string message;
        } cases[] = {
            {"survival above 1", Set(m.survival, 2, PropertyValue(1.5)),
             std::string("Err: The ") + m.survival + of + " holds 1.5 at position 3, which is not from 0 to 1."},
            {"survival rising", Set(m.survival, 2, PropertyValue(sf[1] + 0.001)),
             std::string("Err: The ") + m.survival + of + " rises from " + s1 + " to " +
                 PropertyValue(sf[1] + 0.001).ToString() + " at position 3."},
            {"negative survival", Set(m.survival, 3, PropertyValue(-0.2)),
             std::string("Err: The ") + m.survival + of + " holds -0.2 at position 4, which is negative."},
            {"negative force", Set(m.force, 1, PropertyValue(-0.01)),
             std::string("Err: The ") + m.force + of + " holds -0.01 at position 2, which is negative."},
            {"years not a number", Set(m.cumulative, 2, PropertyValue(std::nan(""))),
             std::string("Err: The ") + m.cumulative + of + " holds nan at position 3, which is not a finite number."},
            {"decimal comma", Set(m.survival, 1, PropertyValue("0,98")),
             std::string("Err: The ") + m.survival + of + " holds \"0,98\" at position 2, which is not a number."},
            {"a row one entry short", [&m](PropertyTable& t) { t.At(m.survival).pop_back(); }, m.sizes},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case edits its own copy, so exactly one change separates the refused table from
            // the good one.
            PropertyTable edited = good;
            c.edit(edited);
            const auto method = CreateMortBuildMethod(m.method, {});
            EXPECT_FALSE(method->SetParametersTable(edited, err));
            EXPECT_EQ(err, c.message);
        }
    }
}

// HYBRID_FORCE keeps its tail in single rows, read as numbers.
TEST(ParameterTables, HybridForceTailRows) {
    // The data must be open here, since the rows edited below describe the open tail.
    const auto built = Built("HYBRID_FORCE", Rates(true));
    PropertyTable good;
    std::string err;
    ASSERT_TRUE(built->GetParametersTable(good, err)) << err;
    PropertyTable edited = good;
    // A row of a single value is reported without a position, unlike the longer rows above.
    edited.At("OpenRate") = {PropertyValue(-0.2)};
    EXPECT_FALSE(CreateMortBuildMethod("HYBRID_FORCE", {})->SetParametersTable(edited, err));
    EXPECT_EQ(err, "Err: The OpenRate property in the parameter table of HYBRID_FORCE holds -0.2, which is negative.");
    // Restores the valid OpenRate; otherwise the table would carry two errors and the message
    // could be about the wrong one.
    edited = good;
    edited.At("TailSlope") = {PropertyValue("steep")};
    EXPECT_FALSE(CreateMortBuildMethod("HYBRID_FORCE", {})->SetParametersTable(edited, err));
    EXPECT_EQ(err, "Err: The TailSlope property in the parameter table of HYBRID_FORCE holds \"steep\", which is not a "
                   "number.");
    // Tables without the tail rows (a closed curve) are read as before.
    edited = good;
    // The three tail rows go together. Only acceptance is checked, not the curve that results.
    for (const char* row : {"Open", "OpenRate", "TailSlope"}) edited.Erase(row);
    EXPECT_TRUE(CreateMortBuildMethod("HYBRID_FORCE", {})->SetParametersTable(edited, err)) << err;
}

// Needs no build from rates: the nine law values are put straight into a table, passed through one
// method into a second table, and from there into a second method.
TEST(ParameterTables, HeligmanPollardLawValues) {
    // Values of the order of the published fits (Heligman and Pollard 1980).
    const std::pair<const char*, double> law[] = {{"A", 0.0005}, {"B", 0.02},   {"C", 0.1},
                                                  {"D", 0.0005}, {"E", 10.0},   {"F", 20.0},
                                                  {"G", 0.00005}, {"H", 1.1},   {"K", 1.0}};
    PropertyTable good;
    // The table starts empty, and At adds the row for each name.
    for (const auto& [name, value] : law) good.At(name) = {PropertyValue(value)};
    std::string err;
    const auto first = CreateMortBuildMethod("HELIGMAN_POLLARD", {});
    ASSERT_TRUE(first->SetParametersTable(good, err)) << err;
    PropertyTable again;
    ASSERT_TRUE(first->GetParametersTable(again, err)) << err;
    const auto second = CreateMortBuildMethod("HELIGMAN_POLLARD", {});
    ASSERT_TRUE(second->SetParametersTable(again, err)) << err;
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    ASSERT_TRUE(first->SF(60, s0, y0, err) && second->SF(60, s1, y1, err)) << err;
    // Compared exactly, with no tolerance: both methods should hold the same nine doubles, so the
    // same computation must give the same survival at 60. The years are fetched but not compared.
    EXPECT_EQ(s0, s1);

    // A row that is absent and a row that is there but empty must give the same message. Infinity
    // is a number, so it is refused for not being finite, while "ten" is refused as text and
    // quoted.
    const struct {
        const char* what;
        Edit edit;
        const char* message;
    } cases[] = {
        {"no K", [](PropertyTable& t) { t.Erase("K"); }, "No K property in parameter table"},
        {"K without a value", [](PropertyTable& t) { t.At("K") = {}; }, "No K property in parameter table"},
        {"text", Set("E", 0, PropertyValue("ten")),
         "Err: The E property in the parameter table of HELIGMAN_POLLARD holds \"ten\", which is not a number."},
        {"not finite", Set("G", 0, PropertyValue(kInf)),
         "Err: The G property in the parameter table of HELIGMAN_POLLARD holds inf, which is not a finite number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyTable edited = good;
        c.edit(edited);
        // The method is created anew for each case, so nothing set by an earlier table can stand
        // in for the missing K.
        EXPECT_FALSE(CreateMortBuildMethod("HELIGMAN_POLLARD", {})->SetParametersTable(edited, err));
        EXPECT_EQ(err, c.message);
    }
}

}  // namespace
