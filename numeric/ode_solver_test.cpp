#include "numeric/ode_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Vector = std::vector<double>;

// Closed-form solutions: y' = y gives e^x, y' = -y gives e^-x, y' = y cos x
// gives exp(sin x), and the oscillator (y0, y1)' = (y1, -y0) from (0, 1)
// gives (sin x, cos x).
struct OdeCase {
    const char* name;
    OdeSolver::Derivs derivs;
    Vector y0;
    double x1, x2, eps;
    Vector expected;
    double relTolerance;
};

TEST(OdeSolver, ClosedForms) {
    const auto growth = [](double, const Vector& y, Vector& d) { d[0] = y[0]; };
    const auto decay = [](double, const Vector& y, Vector& d) { d[0] = -y[0]; };
    const auto cosine = [](double x, const Vector& y, Vector& d) { d[0] = y[0] * std::cos(x); };
    const auto oscillator = [](double, const Vector& y, Vector& d) {
        d[0] = y[1];
        d[1] = -y[0];
    };
    const double e = std::numbers::e;
    const OdeCase cases[] = {
        {"y' = -y", decay, {1.0}, 0, 1, 1e-6, {1 / e}, 1e-6},
        {"y' = y", growth, {1.0}, 0, 1, 1e-6, {e}, 1e-6},
        {"y' = y, eps 1e-10", growth, {1.0}, 0, 1, 1e-10, {e}, 1e-10},
        {"y' = y backwards", growth, {e}, 1, 0, 1e-8, {1.0}, 1e-8},
        {"y' = y cos x", cosine, {1.0}, 0, 2, 1e-8, {std::exp(std::sin(2.0))}, 1e-8},
        {"oscillator", oscillator, {0.0, 1.0}, 0, 10, 1e-9, {std::sin(10.0), std::cos(10.0)}, 1e-7},
    };
    for (const OdeCase& c : cases) {
        SCOPED_TRACE(c.name);
        OdeSolver solver;
        solver.SetTolerance(c.eps);
        solver.SetDerivs(c.derivs);
        Vector y = c.y0;
        std::string error;
        ASSERT_TRUE(solver.Integrate(y, c.x1, c.x2, 0.5 * (c.x2 - c.x1), 0.0, error)) << error;
        ASSERT_EQ(y.size(), c.expected.size());
        for (std::size_t i = 0; i < y.size(); ++i) {
            EXPECT_NEAR(y[i], c.expected[i], c.relTolerance * std::max(1.0, std::abs(c.expected[i])));
        }
    }
}

TEST(OdeSolver, ZeroLengthIntervalKeepsStart) {
    OdeSolver solver;
    solver.SetDerivs([](double, const Vector& y, Vector& d) { d[0] = y[0]; });
    Vector y = {2.5};
    std::string error;
    ASSERT_TRUE(solver.Integrate(y, 3.0, 3.0, 0.1, 0.0, error)) << error;
    EXPECT_EQ(y, Vector{2.5});
}

TEST(OdeSolver, Failures) {
    struct Case {
        const char* name;
        OdeSolver::Derivs derivs;
        double x1, x2, h1, hmin;
        const char* message;
    };
    const Case cases[] = {
        {"no derivatives", nullptr, 0, 1, 0.1, 0, "Err: OdeSolver: no derivative function set"},
        // The first step of 0.1 is accepted; the next proposal is below hmin.
        {"hmin too large", [](double, const Vector& y, Vector& d) { d[0] = y[0]; }, 0, 1, 0.1, 10,
         "Step size too small in odeint"},
        // About 16000 periods need far more than 10000 steps.
        {"too many steps", [](double x, const Vector&, Vector& d) { d[0] = std::cos(x); }, 0, 1e5,
         0.1, 0, "Too many steps in routine odeint"},
        // Every trial step is NaN: each counts as failed and is cut tenfold
        // until it no longer moves x, so no NaN is returned as y(x2).
        {"NaN derivative", [](double, const Vector&, Vector& d) { d[0] = std::nan(""); }, 0, 1, 0.1,
         0, "stepsize underflow in rkqs"},
        {"infinite derivative", [](double, const Vector&, Vector& d) {
             d[0] = std::numeric_limits<double>::infinity();
         }, 0, 1, 0.1, 0, "stepsize underflow in rkqs"},
        // y = 1/(1 - x) blows up at x = 1: the steps shrink until they stop moving x.
        {"singularity", [](double, const Vector& y, Vector& d) { d[0] = y[0] * y[0]; }, 0, 2, 0.1, 0,
         "stepsize underflow in rkqs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdeSolver solver;
        solver.SetDerivs(c.derivs);
        Vector y = {1.0};
        std::string error;
        EXPECT_FALSE(solver.Integrate(y, c.x1, c.x2, c.h1, c.hmin, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(y, Vector{1.0});  // unchanged on failure
    }
}

// The fifth-order formula integrates quartics exactly, the embedded
// fourth-order one cubics: a single step of y' = 5 x^4 over [0, 1] gives 1
// with a non-zero error estimate, and y' = 4 x^3 gives 1 with a zero estimate.
TEST(OdeSolver, CashKarpOrders) {
    Vector yout, yerr;
    const OdeSolver::Derivs quartic = [](double x, const Vector&, Vector& d) { d[0] = 5 * std::pow(x, 4); };
    OdeSolver::CashKarpStep({0.0}, {0.0}, 0.0, 1.0, yout, yerr, quartic);
    EXPECT_NEAR(yout[0], 1.0, 1e-15);
    EXPECT_GT(std::abs(yerr[0]), 1e-4);
    const OdeSolver::Derivs cubic = [](double x, const Vector&, Vector& d) { d[0] = 4 * x * x * x; };
    OdeSolver::CashKarpStep({0.0}, {0.0}, 0.0, 1.0, yout, yerr, cubic);
    EXPECT_NEAR(yout[0], 1.0, 1e-15);
    EXPECT_NEAR(yerr[0], 0.0, 1e-15);
}

TEST(OdeSolver, CountsGoodAndBadSteps) {
    const OdeSolver::Derivs growth = [](double, const Vector& y, Vector& d) { d[0] = y[0]; };
    Vector y = {1.0};
    int nok = -1, nbad = -1;
    std::string error;
    // A first step of 1 is far too large for eps 1e-10, so it is shortened.
    ASSERT_TRUE(OdeSolver::odeint(y, 0.0, 1.0, 1e-10, 1.0, 0.0, nok, nbad, growth, error)) << error;
    EXPECT_GE(nbad, 1);
    EXPECT_GE(nok, 1);
    EXPECT_NEAR(y[0], std::numbers::e, 1e-9);
}

// y' = -2 y written as -2 sqrt(y) sqrt(y), undefined (NaN) for y < 0; y(x) =
// e^(-2x). A first step of 5 puts the second stage at y (1 - 0.4 h) = -1,
// where the derivative is NaN: that step fails like one with a large error
// and is cut to 0.5, and the integration goes on to e^-10.
TEST(OdeSolver, NonFiniteTrialStepIsRetriedShorter) {
    const OdeSolver::Derivs decay = [](double, const Vector& y, Vector& d) {
        d[0] = -2.0 * std::sqrt(y[0]) * std::sqrt(y[0]);
    };
    Vector y = {1.0};
    int nok = -1, nbad = -1;
    std::string error;
    ASSERT_TRUE(OdeSolver::odeint(y, 0.0, 5.0, 1e-8, 5.0, 0.0, nok, nbad, decay, error)) << error;
    EXPECT_GE(nbad, 1);
    EXPECT_NEAR(y[0], std::exp(-10.0), 1e-6 * std::exp(-10.0));
}

}  // namespace
