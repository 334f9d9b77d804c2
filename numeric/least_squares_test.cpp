/*
 * Tests the solver on two problems with known minima, then on callbacks that fail and on refused
 * input. A decay model with 12 residuals and 3 parameters serves most cases, its data and
 * reference solution coming from the shared testing header. Failures are checked by exact message,
 * which also tells residual faults from Jacobian faults.
 */
#include "numeric/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numeric/numeric_testing.h"

namespace {

using namespace numeric_testing;

// Adapts the shared helper to the bool result a ResidualFunction needs. The qualified name
// matters: unqualified, the call would find this function itself and recurse.
bool DecayResiduals(std::span<const double> b, std::span<double> r) {
    numeric_testing::DecayResiduals(b, r);
    return true;
}

bool DecayJacobian(std::span<const double> b, const LeastSquaresJacobian& j) {
    numeric_testing::DecayJacobian(b, j);
    return true;
}

TEST(LeastSquares, FitsTheDecayWithAndWithoutItsJacobian) {
    struct Case {
        const char* name;
        bool analytic;
        LeastSquaresOptions options;
    };
    // In the last row the start (1, 1, 0) has norm 1.414, so a bound of 0.01 without scaling holds
    // the first step to about 0.014. The search has to widen its trust region to arrive at the
    // same fit.
    const Case cases[] = {
        {"analytic Jacobian", true, {}},
        {"forward differences", false, {}},
        {"unscaled, short first step", true, {.stepBound = 0.01, .scaleByJacobian = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool analytic = c.analytic;
        std::vector<double> b = {1.0, 1.0, 0.0};
        LeastSquaresResult result;
        std::string err;
        // nullptr becomes an empty ResidualJacobian, which selects forward differences.
        ASSERT_TRUE(SolveLeastSquares(12, DecayResiduals, analytic ? ResidualJacobian(DecayJacobian) : nullptr, b,
                                      c.options, result, err))
            << err;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], kDecayB[k], 1e-7 * std::abs(kDecayB[k]));
        EXPECT_NEAR(result.sumOfSquares, kDecaySumOfSquares, 1e-12);
        // Only analytic Jacobians are counted, so this confirms which of the two paths ran.
        EXPECT_EQ(result.jacobians > 0, analytic);
        EXPECT_GT(result.evaluations, 0);
        EXPECT_FALSE(result.atLimit);
    }
}

// Rosenbrock's function as residuals 10 (x1 - x0^2) and 1 - x0: the minimum
// is 0 at (1, 1), from the classic start (-1.2, 1).
TEST(LeastSquares, FindsTheRosenbrockMinimum) {
    const ResidualFunction residuals = [](std::span<const double> x, std::span<double> r) {
        r[0] = 10.0 * (x[1] - x[0] * x[0]);
        r[1] = 1.0 - x[0];
        return true;
    };
    // The residuals here are -4.4 and 2.2, a sum of squares of 24.2. Two residuals for two
    // parameters is also the smallest count the solver accepts.
    std::vector<double> x = {-1.2, 1.0};
    LeastSquaresResult result;
    std::string err;
    ASSERT_TRUE(SolveLeastSquares(2, residuals, nullptr, x, LeastSquaresOptions{}, result, err)) << err;
    EXPECT_NEAR(x[0], 1.0, 1e-9);
    EXPECT_NEAR(x[1], 1.0, 1e-9);
    EXPECT_LT(result.sumOfSquares, 1e-20);
}

// Residuals that are NaN or infinite beyond b1 = 0.3, which the first step
// from the start (1, 1, 0) crosses, or that the function itself refuses.
TEST(LeastSquares, NonFiniteOrUndefinedValuesFailTheSearch) {
    struct Case {
        const char* name;
        double bad;   // the residual beyond the wall
        bool refuse;  // the function returns false there
        bool jacobianOnly;
        const char* message;
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Where refuse is set, the callback returns before it reads bad, so the 0.0 there has no
    // effect.
    const Case cases[] = {
        {"NaN residual", kNaN, false, false, "Err: Least squares: a residual is not a finite number at a trial point."},
        {"infinite residual", kInf, false, false,
         "Err: Least squares: a residual is not a finite number at a trial point."},
        {"refused residual", 0.0, true, false, "Err: Least squares: the residuals are not defined at a trial point."},
        {"NaN Jacobian", kNaN, false, true,
         "Err: Least squares: an element of the Jacobian is not a finite number at a trial point."},
        {"refused Jacobian", 0.0, true, true, "Err: Least squares: the Jacobian is not defined at a trial point."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResidualFunction residuals = [&c](std::span<const double> b, std::span<double> r) {
            // The start has b[1] = 1, above this threshold, so the first evaluation succeeds and
            // the failure arises during the search.
            if (!c.jacobianOnly && b[1] < 0.9) {
                if (c.refuse) return false;
                r[0] = c.bad;
                // The other residuals are finite, so one bad element has to be enough to stop the
                // solver.
                for (std::size_t i = 1; i < r.size(); ++i) r[i] = 0.0;
                return true;
            }
            return DecayResiduals(b, r);
        };
        const ResidualJacobian jacobian = [&c](std::span<const double> b, const LeastSquaresJacobian& j) {
            // The residuals stay good here, so the search can accept a point below the threshold
            // and fail only when it asks for the Jacobian there.
            if (c.jacobianOnly && b[1] < 0.9) {
                if (c.refuse) return false;
                // Fills the whole matrix first, then spoils a single element.
                DecayJacobian(b, j);
                j(0, 0) = c.bad;
                return true;
            }
            return DecayJacobian(b, j);
        };
        std::vector<double> b = {1.0, 1.0, 0.0};
        LeastSquaresResult result;
        std::string err;
        EXPECT_FALSE(SolveLeastSquares(12, residuals, jacobian, b, LeastSquaresOptions{}, result, err));
        EXPECT_EQ(err, c.message);
        // The rejected trial must not leak into b, which holds the last accepted point.
        for (const double v : b) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(LeastSquares, RefusesItsInputAndStopsAtTheEvaluationLimit) {
    std::string err;
    LeastSquaresResult result;
    // One parameter more than the 12 residuals; the count is refused before any residual is
    // evaluated.
    std::vector<double> tooMany(13, 1.0);
    EXPECT_FALSE(SolveLeastSquares(12, DecayResiduals, nullptr, tooMany, LeastSquaresOptions{}, result, err));
    EXPECT_EQ(err, "Err: Least squares: needs a residual function and 1 to 12 parameters, not 13.");
    std::vector<double> none;
    EXPECT_FALSE(SolveLeastSquares(12, DecayResiduals, nullptr, none, LeastSquaresOptions{}, result, err));
    EXPECT_EQ(err, "Err: Least squares: needs a residual function and 1 to 12 parameters, not 0.");

    LeastSquaresOptions few;
    // Enough for the start and a first trial or two, too few to converge.
    few.maxEvaluations = 3;
    std::vector<double> b = {1.0, 1.0, 0.0};
    EXPECT_FALSE(SolveLeastSquares(12, DecayResiduals, DecayJacobian, b, few, result, err));
    EXPECT_EQ(err, "Err: Least squares: no convergence within 3 evaluations.");
    // The search stopped at its best point so far, below the start.
    EXPECT_TRUE(result.atLimit);
    // Evaluating the residuals afresh at the returned b shows that sumOfSquares belongs to that
    // point and not to a rejected trial.
    std::vector<double> r(12), r0(12);
    DecayResiduals(b, r);
    DecayResiduals(std::vector<double>{1.0, 1.0, 0.0}, r0);
    double sum = 0.0, sum0 = 0.0;
    for (int i = 0; i < 12; ++i) {
        sum += r[i] * r[i];
        sum0 += r0[i] * r0[i];
    }
    EXPECT_DOUBLE_EQ(result.sumOfSquares, sum);
    EXPECT_LT(sum, sum0);

    LeastSquaresOptions noStep;
    // The option check comes before any evaluation, so it does not matter that b still holds the
    // previous result.
    noStep.stepBound = 0.0;
    EXPECT_FALSE(SolveLeastSquares(12, DecayResiduals, DecayJacobian, b, noStep, result, err));
    EXPECT_EQ(err, "Err: Least squares: the tolerance, the evaluation limit and the step bound must be positive.");
}

}  // namespace
