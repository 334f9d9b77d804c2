#include "numeric/open_tail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Independent reference: composite Simpson of exp(-F t - s t^2/2) over
// [0, 400] with 400000 panels (the integrand is below e^-40 beyond 400 for
// F = 0.1, and Simpson's error at this spacing is far below 1e-9).
double ExpectationByQuadrature(double force, double slope) {
    const int panels = 400000;
    const double upper = 400.0;
    const double h = upper / panels;
    const auto f = [&](double t) { return std::exp(-force * t - 0.5 * slope * t * t); };
    double sum = f(0.0) + f(upper);
    for (int k = 1; k < panels; ++k) sum += (k % 2 == 1 ? 4.0 : 2.0) * f(k * h);
    return sum * h / 3.0;
}

// The closed form rests on an erfc approximation good to 1.2e-7 relative.
TEST(OpenInterval, ExpectationMatchesQuadrature) {
    for (const double slope : {0.0, 0.001, 0.01, 0.1, 1.0}) {
        SCOPED_TRACE(slope);
        const double reference = ExpectationByQuadrature(0.1, slope);
        EXPECT_NEAR(OpenExpectation(0.1, slope), reference, 2e-7 * reference);
    }
    EXPECT_NEAR(OpenExpectation(0.1, 0.0), 10.0, 2e-6);  // s = 0: E = 1/F
}

TEST(OpenInterval, SolveOpenSlopeMatchesTheRate) {
    // m = 0.2, F = 0.1: the slope with E(0.1, s) = 5.
    double slope = -1.0;
    std::string err;
    ASSERT_TRUE(SolveOpenSlope(0.2, 0.1, slope, err)) << err;
    EXPECT_GT(slope, 0.0);
    EXPECT_LT(slope, 1.0);
    // The root is bracketed within 1e-9 of the returned slope.
    EXPECT_GE(OpenSlopeObjective(0.2, 0.1, slope - 1e-9), 0.0);
    EXPECT_LE(OpenSlopeObjective(0.2, 0.1, slope + 1e-9), 0.0);
    EXPECT_NEAR(ExpectationByQuadrature(0.1, slope), 5.0, 1e-6);
}

TEST(OpenInterval, SolveOpenForceSlopeMovesTheForceWithTheSlope) {
    // Force a + b s with a = 0.05, b = 0.25 and the rate 0.2.
    double force = -1.0, slope = -1.0;
    std::string err;
    ASSERT_TRUE(SolveOpenForceSlope(0.05, 0.25, 0.2, force, slope, err)) << err;
    EXPECT_DOUBLE_EQ(force, 0.05 + 0.25 * slope);
    EXPECT_NEAR(ExpectationByQuadrature(force, slope), 5.0, 1e-6);
}

TEST(OpenInterval, SolveSteepOpenSlopeGoesBeyondOne) {
    // m = 10 after F = 0.1: E(0.1, 1) is about 1.2, far above 1/m = 0.1. The
    // slope with E(0.1, s) = 0.1, from E = sqrt(pi / 2s) erfcx(F / sqrt(2s))
    // by scipy 1.10.1 (brentq, rtol 1e-15), is 155.0832703202811, a little
    // below pi m^2 / 2 = 157.08 (the slope for F = 0).
    double slope = -1.0;
    std::string err;
    ASSERT_TRUE(SolveSteepOpenSlope(10.0, 0.1, slope, err)) << err;
    // The erfc approximation (1.2e-7 relative in E) moves the root by twice that.
    EXPECT_NEAR(slope, 155.0832703202811, 3e-7 * 155.08);
    // The bisection stops within 1e-9 relative of the root of its own E.
    EXPECT_LE(OpenSlopeObjective(10.0, 0.1, slope), 0.0);
    EXPECT_GE(OpenSlopeObjective(10.0, 0.1, slope * (1.0 - 1e-9)), 0.0);
    EXPECT_NEAR(ExpectationByQuadrature(0.1, slope), 0.1, 1e-7);
}

struct SlopeFailure { double m; double force; const char* message; };

// Each case is refused with its message, and the slope is not written.
template <std::size_t N>
void ExpectSlopeRefusals(bool (*solve)(double, double, double&, std::string&), const SlopeFailure (&cases)[N]) {
    for (const SlopeFailure& c : cases) {
        SCOPED_TRACE(c.message + std::string(" m = ") + std::to_string(c.m) + " F = " + std::to_string(c.force));
        double slope = 7.0;
        std::string err;
        EXPECT_FALSE(solve(c.m, c.force, slope, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(slope, 7.0);
    }
}

TEST(OpenInterval, SolveSteepOpenSlopeRefusals) {
    const SlopeFailure cases[] = {
        {0.0, 0.1, "Negative DeathRate in SolveSteepOpenSlope"},
        {std::nan(""), 0.1, "Negative DeathRate in SolveSteepOpenSlope"},
        {10.0, 0.0, "Non-positive force in SolveSteepOpenSlope"},
        {0.2, 0.3, "Cannot match DeathRate with non-negative slope in SolveSteepOpenSlope"},
        // E(0.1, 1) is about 1.2, already below 1/m = 5: SolveOpenSlope's case.
        {0.2, 0.1, "No steep slope needed in SolveSteepOpenSlope"},
        // 1/m = 1e-200 needs s near pi 1e400 / 2, beyond the doubles.
        {1e200, 0.1, "No finite slope matches DeathRate in SolveSteepOpenSlope"},
    };
    ExpectSlopeRefusals(SolveSteepOpenSlope, cases);
}

const SlopeFailure kSlopeFailures[] = {
    {0.0, 0.1, "Negative DeathRate in SolveOpenSlope"},
    {-0.2, 0.1, "Negative DeathRate in SolveOpenSlope"},
    {std::nan(""), 0.1, "Negative DeathRate in SolveOpenSlope"},
    {0.2, 0.0, "Non-positive force in SolveOpenSlope"},
    {0.2, -0.1, "Non-positive force in SolveOpenSlope"},
    {0.2, 0.3, "Cannot match DeathRate with non-negative slope in SolveOpenSlope"},
    // F = m: the residual is 0 at s = 0, not of opposite signs.
    {0.2, 0.2, "Root must be bracketed for bisection in SolveOpenSlope"},
    // E(0.1, 1) is about 1.2, still above 1/m = 0.1.
    {10.0, 0.1, "Root must be bracketed for bisection in SolveOpenSlope"},
};

TEST(OpenInterval, SolveOpenSlopeRefusals) { ExpectSlopeRefusals(SolveOpenSlope, kSlopeFailures); }

struct ForceSlopeFailure { double a; double b; double m; const char* message; };
const ForceSlopeFailure kForceSlopeFailures[] = {
    {0.05, 0.25, 0.0, "Negative DeathRate in SolveOpenForceSlope"},
    {0.05, 0.25, -1.0, "Negative DeathRate in SolveOpenForceSlope"},
    // A starting force that is not positive: E = 1/a at s = 0 would be
    // negative or infinite, and a root near s = 0 would install a negative force.
    {0.0, 0.25, 0.2, "Non-positive force in SolveOpenForceSlope"},
    {-0.05, 0.25, 0.2, "Non-positive force in SolveOpenForceSlope"},
    // Positive at s = 0 but not at s = 1.
    {0.05, -0.1, 0.2, "Non-positive force in SolveOpenForceSlope"},
    {0.05, std::nan(""), 0.2, "Non-positive force in SolveOpenForceSlope"},
    // E(a, 0) = 1/a = 2 is already below 1/m = 10 and falls with s.
    {0.5, 0.25, 0.1, "Root must be bracketed for bisection in SolveOpenForceSlope"},
};

TEST(OpenInterval, SolveOpenForceSlopeRefusals) {
    for (const ForceSlopeFailure& c : kForceSlopeFailures) {
        SCOPED_TRACE(c.message + std::string(" a = ") + std::to_string(c.a) + " b = " + std::to_string(c.b));
        double force = 7.0, slope = 7.0;
        std::string err;
        EXPECT_FALSE(SolveOpenForceSlope(c.a, c.b, c.m, force, slope, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(force, 7.0);
        EXPECT_EQ(slope, 7.0);
    }
}

}  // namespace
