#include "numeric/optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Vector = std::vector<double>;

// Rosenbrock's valley: minimum 0 at (1, 1).
double Rosenbrock(const Vector& x) {
    const double a = 1.0 - x[0];
    const double b = x[1] - x[0] * x[0];
    return a * a + 100.0 * b * b;
}

void RosenbrockGradient(const Vector& x, Vector& g) {
    const double b = x[1] - x[0] * x[0];
    g[0] = -2.0 * (1.0 - x[0]) - 400.0 * x[0] * b;
    g[1] = 200.0 * b;
}

double ErrorFromOne(const Vector& x) {
    return std::max(std::abs(x[0] - 1.0), std::abs(x[1] - 1.0));
}

// Quadratic bowls sum (x_i - c_i)^2 with a coupling term in 1 to 5
// dimensions: the minimum 0 lies at c.
TEST(Optimizer, MinimisesBowlsInOneToFiveDimensions) {
    const Vector centre = {1.0, -2.0, 3.0, 0.5, -4.0};
    for (std::size_t n = 1; n <= centre.size(); ++n) {
        SCOPED_TRACE(n);
        const Vector c(centre.begin(), centre.begin() + static_cast<long>(n));
        auto bowl = [&c](const Vector& x) {
            double sum = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - c[i]) * (x[i] - c[i]);
            if (x.size() > 1) sum += 0.5 * (x[0] - c[0]) * (x[1] - c[1]);
            return sum;
        };
        Optimizer optimizer;
        Vector p(n, 0.0);
        double fret = -1.0;
        std::string error;
        ASSERT_TRUE(optimizer.Minimise(bowl, p, fret, error)) << error;
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(p[i], c[i], 1e-6) << i;
        EXPECT_NEAR(fret, 0.0, 1e-12);
    }
}

TEST(Optimizer, PowellOnRosenbrock) {
    Optimizer optimizer;
    Vector p = {-1.2, 1.0};
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.Minimise(Rosenbrock, p, fret, error)) << error;
    EXPECT_LT(ErrorFromOne(p), 1e-4);
    EXPECT_LT(fret, 1e-8);
    EXPECT_GE(fret, 0.0);
}

// 1 - (x - 2)^2 has its maximum 1 at x = 2: fret comes back positive.
TEST(Optimizer, MaximiseRestoresTheSign) {
    Optimizer optimizer;
    Vector p = {-3.0};
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.Maximise([](const Vector& x) { return 1.0 - (x[0] - 2.0) * (x[0] - 2.0); },
                                   p, fret, error))
        << error;
    EXPECT_NEAR(p[0], 2.0, 1e-7);
    EXPECT_NEAR(fret, 1.0, 1e-14);
}

TEST(Optimizer, EmptyStartConvergesAtOnce) {
    int calls = 0;
    Optimizer optimizer;
    Vector p;
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.Minimise([&calls](const Vector&) { ++calls; return 7.5; }, p, fret, error))
        << error;
    EXPECT_EQ(fret, 7.5);
    EXPECT_EQ(calls, 1);
}

// (x - 1)^2 + y^2 from (0, 0): the first direction finds the minimum, the
// second gives no decrease, and the second pass converges; the direction set
// is left as it was (the extrapolated point is no better).
TEST(Optimizer, MinimumAlongFirstDirectionConvergesInSecondPass) {
    Optimizer optimizer;
    optimizer.m_Objective = [](const Vector& x) { return (x[0] - 1.0) * (x[0] - 1.0) + x[1] * x[1]; };
    optimizer.m_Minimise = true;
    Vector p = {0.0, 0.0};
    std::vector<Vector> xi = {{1, 0}, {0, 1}};
    int iter = -1;
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.powell(p, xi, 1e-9, iter, fret, error)) << error;
    EXPECT_EQ(iter, 1);
    EXPECT_NEAR(p[0], 1.0, 1e-8);
    EXPECT_NEAR(p[1], 0.0, 1e-8);
    EXPECT_EQ(xi, (std::vector<Vector>{{1, 0}, {0, 1}}));
}

// The tolerance is relative to |f|, so the valley is lifted to a minimum of 1.
TEST(Optimizer, LooserToleranceStopsSooner) {
    auto run = [](double tolerance, int& iter, Vector& p) {
        Optimizer optimizer;
        optimizer.m_Objective = [](const Vector& x) { return 1.0 + Rosenbrock(x); };
        optimizer.m_Minimise = true;
        std::vector<Vector> xi = {{1, 0}, {0, 1}};
        double fret = 0.0;
        std::string error;
        p = {-1.2, 1.0};
        EXPECT_TRUE(optimizer.powell(p, xi, tolerance, iter, fret, error)) << error;
    };
    int tightPasses = 0, loosePasses = 0;
    Vector tight, loose;
    run(1e-9, tightPasses, tight);
    run(1e-4, loosePasses, loose);
    EXPECT_LT(loosePasses, tightPasses);
    EXPECT_LT(ErrorFromOne(tight), ErrorFromOne(loose));
}

TEST(Optimizer, NaNObjectiveEndsAfterTheLastPass) {
    Optimizer optimizer;
    Vector p = {1.0, 2.0};
    double fret = 0.0;
    std::string error;
    EXPECT_FALSE(optimizer.Minimise([](const Vector&) { return std::nan(""); }, p, fret, error));
    EXPECT_EQ(error, "Optimizer::powell exceeding maximum iterations.");
}

// Along -x the objective falls without bound: the bracket cannot close.
TEST(Optimizer, UnboundedLineFails) {
    Optimizer optimizer;
    Vector p = {0.0};
    double fret = 0.0;
    std::string error;
    EXPECT_FALSE(optimizer.Minimise([](const Vector& x) { return x[0]; }, p, fret, error));
    EXPECT_EQ(error, "Err: Optimizer: no minimum found along a search line; "
                     "the objective keeps decreasing");
}

TEST(Optimizer, MissingFunctions) {
    Optimizer optimizer;
    Vector p = {0.0};
    double fret = 0.0;
    std::string error;
    EXPECT_FALSE(optimizer.Minimise(nullptr, p, fret, error));
    EXPECT_EQ(error, "Err: Optimizer: no objective function given");
    EXPECT_FALSE(optimizer.MinimiseWithGradient(Rosenbrock, nullptr, p, fret, error));
    EXPECT_EQ(error, "Err: Optimizer: no gradient function given");
}

// Brent with tolerance 0 cannot shrink the bracket below the double spacing
// around x = 1 and uses up its 100 iterations.
TEST(Optimizer, BrentIterationLimit) {
    Optimizer optimizer;
    optimizer.m_Objective = [](const Vector&) { return std::nan(""); };
    optimizer.m_LinePoint = {0.0};
    optimizer.m_LineDirection = {1.0};
    double xmin = 0.0, fmin = 0.0;
    std::string error;
    EXPECT_FALSE(optimizer.brent(0.0, 1.0, 2.0, 0.0, xmin, fmin, error));
    EXPECT_EQ(error, "Too many iterations in brent");
}

// Brent on (t - 0.3)^2 within the bracket (0, 1, 2).
TEST(Optimizer, BrentFindsParabolaMinimum) {
    Optimizer optimizer;
    optimizer.m_Objective = [](const Vector& x) { return (x[0] - 0.3) * (x[0] - 0.3) + 2.0; };
    optimizer.m_LinePoint = {0.0};
    optimizer.m_LineDirection = {1.0};
    double xmin = 0.0, fmin = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.brent(0.0, 1.0, 2.0, 1e-8, xmin, fmin, error)) << error;
    EXPECT_NEAR(xmin, 0.3, 1e-7);
    EXPECT_NEAR(fmin, 2.0, 1e-14);
}

// The bracket from (0, 1) on (t + 5)^2 goes downhill (swapped ends) and
// ends with fb below fa and fc, bx between ax and cx.
TEST(Optimizer, BracketGoesDownhill) {
    Optimizer optimizer;
    optimizer.m_Objective = [](const Vector& x) { return (x[0] + 5.0) * (x[0] + 5.0); };
    optimizer.m_LinePoint = {0.0};
    optimizer.m_LineDirection = {1.0};
    double ax = 0.0, bx = 1.0, cx = 0.0, fa = 0.0, fb = 0.0, fc = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.Bracket(ax, bx, cx, fa, fb, fc, error)) << error;
    EXPECT_LE(fb, fa);
    EXPECT_LE(fb, fc);
    EXPECT_GT((bx - ax) * (cx - bx), 0.0);
    EXPECT_LE(std::min(ax, cx), -5.0);
    EXPECT_GE(std::max(ax, cx), -5.0);
}

TEST(Optimizer, QuasiNewtonOnRosenbrock) {
    Optimizer optimizer;
    optimizer.m_Tolerance = 1e-12;
    Vector p = {-1.2, 1.0};
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.MinimiseWithGradient(Rosenbrock, RosenbrockGradient, p, fret, error))
        << error;
    EXPECT_LT(ErrorFromOne(p), 1e-5);
    EXPECT_LT(fret, 1e-10);
}

// Maximum 3 of 3 - (x - 1)^2 - 2 (y + 2)^2 at (1, -2).
TEST(Optimizer, QuasiNewtonMaximiseRestoresTheSign) {
    Optimizer optimizer;
    Vector p = {0.0, 0.0};
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(optimizer.MaximiseWithGradient(
        [](const Vector& x) { return 3.0 - (x[0] - 1) * (x[0] - 1) - 2 * (x[1] + 2) * (x[1] + 2); },
        [](const Vector& x, Vector& g) {
            g[0] = -2.0 * (x[0] - 1.0);
            g[1] = -4.0 * (x[1] + 2.0);
        },
        p, fret, error))
        << error;
    EXPECT_NEAR(p[0], 1.0, 1e-6);
    EXPECT_NEAR(p[1], -2.0, 1e-6);
    EXPECT_NEAR(fret, 3.0, 1e-10);
}

// Starting exactly at the minimum the gradient is zero: success, not a
// line-search failure.
TEST(Optimizer, QuasiNewtonFromTheMinimum) {
    Optimizer optimizer;
    Vector p = {1.0, 1.0};
    double fret = -1.0;
    std::string error;
    ASSERT_TRUE(optimizer.MinimiseWithGradient(Rosenbrock, RosenbrockGradient, p, fret, error))
        << error;
    EXPECT_EQ(p, (Vector{1.0, 1.0}));
    EXPECT_EQ(fret, 0.0);
}

TEST(Optimizer, UphillLineSearchFailsWithoutEvaluating) {
    int calls = 0;
    Optimizer optimizer;
    optimizer.m_Objective = [&calls](const Vector&) { ++calls; return 0.0; };
    Vector step = {1.0, 0.0};
    Vector x;
    double f = 0.0;
    bool check = false;
    std::string error;
    EXPECT_FALSE(optimizer.lnsrch({0.0, 0.0}, 0.0, {1.0, 2.0}, step, x, f, 100.0, check, error));
    EXPECT_EQ(error, "Roundoff problem in lnsrch.");
    EXPECT_EQ(calls, 0);
}

// A full step on x^2 from 1 along -2 overshoots to -1 (no decrease); the
// quadratic backtrack -slope / (2 (f - fold - slope)) = 4 / (2 * 4) = 0.5
// lands on the minimum 0.
TEST(Optimizer, LineSearchBacktracksToQuadraticMinimum) {
    Optimizer optimizer;
    optimizer.m_Objective = [](const Vector& x) { return x[0] * x[0]; };
    Vector step = {-2.0};
    Vector x;
    double f = -1.0;
    bool check = true;
    std::string error;
    ASSERT_TRUE(optimizer.lnsrch({1.0}, 1.0, {2.0}, step, x, f, 100.0, check, error)) << error;
    EXPECT_FALSE(check);
    EXPECT_EQ(x, Vector{0.0});
    EXPECT_EQ(f, 0.0);
}

// On x^2 from 1 along -2, with the objective undefined (NaN or +inf) beyond
// x < -0.5: the full step lands on -1, the quadratic backtrack from a
// non-finite value has no meaning, and the next trial is a tenth of the step,
// x = 1 - 0.2 = 0.8 with f = 0.64 < 1 - 4e-5 (sufficient decrease).
TEST(Optimizer, LineSearchStepsBackATenthFromANonFiniteTrial) {
    for (double undefined : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(undefined);
        Optimizer optimizer;
        optimizer.m_Objective = [undefined](const Vector& x) {
            return x[0] < -0.5 ? undefined : x[0] * x[0];
        };
        Vector step = {-2.0};
        Vector x;
        double f = -1.0;
        bool check = true;
        std::string error;
        ASSERT_TRUE(optimizer.lnsrch({1.0}, 1.0, {2.0}, step, x, f, 100.0, check, error)) << error;
        EXPECT_FALSE(check);
        ASSERT_EQ(x.size(), 1u);
        EXPECT_NEAR(x[0], 0.8, 1e-15);
        EXPECT_NEAR(f, 0.64, 1e-15);
    }
}

// An objective undefined everywhere along the line: the step shrinks by 10
// each time (never to NaN) until it is below TOLX / test = eps / 2, then x
// falls back to xold with check set, and f is the value there, fold.
TEST(Optimizer, LineSearchFallsBackWhenEveryTrialIsUndefined) {
    int calls = 0;
    Optimizer optimizer;
    optimizer.m_Objective = [&calls](const Vector&) { ++calls; return std::nan(""); };
    Vector step = {-2.0};
    Vector x;
    double f = 0.0;
    bool check = false;
    std::string error;
    ASSERT_TRUE(optimizer.lnsrch({1.0}, 1.0, {2.0}, step, x, f, 100.0, check, error)) << error;
    EXPECT_TRUE(check);
    EXPECT_EQ(x, Vector{1.0});
    EXPECT_EQ(f, 1.0);
    EXPECT_EQ(calls, 17);  // alam = 1, 0.1, ..., 1e-16 < 1.1e-16
}

// A start value that is not finite fails before any evaluation, and so does
// a quasi-Newton fit whose objective is NaN at the start.
TEST(Optimizer, LineSearchFailsOnANonFiniteStartValue) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double fold : {std::nan(""), inf, -inf}) {
        SCOPED_TRACE(fold);
        int calls = 0;
        Optimizer optimizer;
        optimizer.m_Objective = [&calls](const Vector&) { ++calls; return 0.0; };
        Vector step = {-1.0};
        Vector x;
        double f = 0.0;
        bool check = false;
        std::string error;
        EXPECT_FALSE(optimizer.lnsrch({0.0}, fold, {1.0}, step, x, f, 100.0, check, error));
        EXPECT_EQ(error, "Err: Optimizer::lnsrch: the objective is not a finite number at the "
                         "start of the line search");
        EXPECT_EQ(calls, 0);
    }
    Optimizer optimizer;
    Vector p = {-1.2, 1.0};
    double fret = 0.0;
    std::string error;
    EXPECT_FALSE(optimizer.MinimiseWithGradient([](const Vector&) { return std::nan(""); },
                                                RosenbrockGradient, p, fret, error));
    EXPECT_EQ(error, "Err: Optimizer::lnsrch: the objective is not a finite number at the "
                     "start of the line search");
}

// f(x) = x falls without bound: the gradient is always 1, so no BFGS update
// is made (dg = 0) and every iteration takes the full step -1 with
// sufficient decrease; the step and gradient tests stay far from converged
// (|xi| / |p| >= 1/200, |g| |p| >= 1), and the 200th iteration ends with p =
// -200.
TEST(Optimizer, QuasiNewtonIterationLimit) {
    Optimizer optimizer;
    Vector p = {0.0};
    double fret = 0.0;
    std::string error;
    EXPECT_FALSE(optimizer.MinimiseWithGradient([](const Vector& x) { return x[0]; },
                                                [](const Vector&, Vector& g) { g[0] = 1.0; }, p,
                                                fret, error));
    EXPECT_EQ(error, "too many iterations in dfpmin");
    EXPECT_EQ(p, Vector{-200.0});
}

}  // namespace
