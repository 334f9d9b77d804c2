/*
 * Runs the clamp on values at and beyond both ends of [0, 1) and checks the result, the value left
 * behind and the message together.
 */
#include "migration/probability_clamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A value in [0, 1) passes as it is, one below 0 becomes 0, and every other
// value fails naming itself, the age and the method.
TEST(ClampMigrationProb, KeepsClampsOrRefuses) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double p;
        bool ok;
        double clamped;
        const char* message;
    };
    // -1e300 is finite and becomes 0, while minus infinity is refused: being finite is tested
    // before the sign.
    const Case cases[] = {
        {0.0, true, 0.0, ""},
        {0.37, true, 0.37, ""},
        {-0.1, true, 0.0, ""},
        {-1e300, true, 0.0, ""},
        {1.0, false, 1.0, "Migration probability 1 at age 12.5 is outside [0, 1) in SMOOTHED_ASMP"},
        {1.2, false, 1.2, "Migration probability 1.2 at age 12.5 is outside [0, 1) in SMOOTHED_ASMP"},
        {kInf, false, kInf, "Migration probability inf at age 12.5 is outside [0, 1) in SMOOTHED_ASMP"},
        {-kInf, false, -kInf, "Migration probability -inf at age 12.5 is outside [0, 1) in SMOOTHED_ASMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        double p = c.p;
        std::string err;
        EXPECT_EQ(ClampMigrationProb(p, 12.5, "SMOOTHED_ASMP", err), c.ok);
        // A refused value must stay as it was, so clamped repeats p in the failing rows.
        EXPECT_EQ(p, c.clamped);
        EXPECT_EQ(err, c.message);
    }
    // Tested apart because NAN equals nothing, itself included, and would fail the comparison of
    // p.
    double nan = std::nan("");
    std::string err;
    EXPECT_FALSE(ClampMigrationProb(nan, 3, "TOPALS", err));
    EXPECT_EQ(err, "Migration probability nan at age 3 is outside [0, 1) in TOPALS");
}

}  // namespace
