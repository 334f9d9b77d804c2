#include "numeric/quadrature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Closed-form integrals. Simpson's rule is exact for cubics, so those rows
// converge at the first tested stage.
struct IntegralCase {
    const char* name;
    double (*f)(double);
    double a, b, expected, relTolerance;
};
const IntegralCase kIntegrals[] = {
    {"x^2 on [0, 1]", [](double x) { return x * x; }, 0, 1, 1.0 / 3, 1e-15},
    {"x^3 on [-1, 2] = (16 - 1)/4", [](double x) { return x * x * x; }, -1, 2, 15.0 / 4, 1e-15},
    {"3x^2 + 2x + 1 on [0, 2] = 8 + 4 + 2", [](double x) { return 3 * x * x + 2 * x + 1; }, 0, 2,
     14.0, 1e-15},
    {"constant 1 on [2, 5]", [](double) { return 1.0; }, 2, 5, 3.0, 1e-15},
    {"x^2 backwards on [1, 0]", [](double x) { return x * x; }, 1, 0, -1.0 / 3, 1e-15},
    {"sin on [0, pi]", [](double x) { return std::sin(x); }, 0, std::numbers::pi, 2.0, 1e-10},
    {"exp on [0, 1]", [](double x) { return std::exp(x); }, 0, 1, std::numbers::e - 1, 1e-10},
};

TEST(Integrator, ClosedForms) {
    for (const IntegralCase& c : kIntegrals) {
        SCOPED_TRACE(c.name);
        Integrator integrator;
        integrator.m_Function = c.f;
        double result = 0.0;
        std::string error;
        ASSERT_TRUE(integrator.Integrate(c.a, c.b, result, error)) << error;
        EXPECT_NEAR(result, c.expected, c.relTolerance * std::abs(c.expected));
    }
}

// The test starts at stage 7: 2 + 1 + 2 + 4 + 8 + 16 + 32 = 65 evaluations for
// an integrand that Simpson's rule integrates exactly, and for a = b.
TEST(Integrator, ConvergesNoEarlierThanStageSeven) {
    for (double b : {1.0, 0.0}) {
        SCOPED_TRACE(b);
        int calls = 0;
        Integrator integrator;
        integrator.m_Function = [&calls](double x) { ++calls; return x * x; };
        double result = -1.0;
        std::string error;
        ASSERT_TRUE(integrator.Integrate(0.0, b, result, error)) << error;
        EXPECT_EQ(calls, 65);
        EXPECT_NEAR(result, b / 3.0, 1e-15);
    }
}

TEST(Integrator, Failures) {
    struct Case { const char* name; Integrator::Function f; double a, b; const char* message; };
    const Case cases[] = {
        {"no function", nullptr, 0, 1, "Function has not be set in Integrator"},
        {"infinite at an end", [](double x) { return 1.0 / std::sqrt(x); }, 0, 1,
         "Too many steps in routine Integrator::qsimp"},
        {"NaN integrand", [](double) { return std::nan(""); }, 0, 1,
         "Too many steps in routine Integrator::qsimp"},
        {"infinite end point", [](double x) { return std::exp(-x); }, 0, INFINITY,
         "Too many steps in routine Integrator::qsimp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Integrator integrator;
        integrator.m_Function = c.f;
        double result = -99.0;
        std::string error;
        EXPECT_FALSE(integrator.Integrate(c.a, c.b, result, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(result, -99.0);
    }
}

// A stage whose estimate is not a finite number makes every later one so:
// the call ends there rather than after 2^19 more evaluations.
TEST(Integrator, EndsAtTheFirstStageThatIsNotFinite) {
    struct Case { const char* name; double bad; int calls; };
    // Stage 2 evaluates the midpoint 0.5, stage 3 adds 0.25 and 0.75.
    const Case cases[] = {{"NaN at the midpoint", 0.5, 3}, {"infinite at a quarter", 0.25, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        Integrator integrator;
        integrator.m_Function = [&calls, &c](double x) {
            ++calls;
            if (x != c.bad) return x;
            return c.bad == 0.5 ? std::nan("") : INFINITY;
        };
        double result = -99.0;
        std::string error;
        EXPECT_FALSE(integrator.Integrate(0.0, 1.0, result, error));
        EXPECT_EQ(error, "Too many steps in routine Integrator::qsimp");
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(result, -99.0);
    }
}

// An integrand that itself integrates: the double integral of x + y over the
// unit square is 1. Each call keeps its own running trapezoid estimate.
TEST(Integrator, NestedIntegration) {
    Integrator outer;
    outer.m_Function = [](double x) {
        Integrator inner;
        inner.m_Function = [x](double y) { return x + y; };
        double value = 0.0;
        std::string error;
        return inner.Integrate(0.0, 1.0, value, error) ? value : std::nan("");
    };
    double result = 0.0;
    std::string error;
    ASSERT_TRUE(outer.Integrate(0.0, 1.0, result, error)) << error;
    EXPECT_NEAR(result, 1.0, 1e-14);
}

// Stage 1 of x on [0, 2] is 2 (exact), stage 2 adds the midpoint: still 2.
// For x^2: stage 1 gives 4, stage 2 (4 + 2 * 1) / 2 = 3, stage 3 adds 0.5 and
// 1.5: (3 + 2 * (0.25 + 2.25) / 2) / 2 = 2.75.
TEST(Integrator, TrapezoidStages) {
    double estimate = 0.0;
    const Integrator::Function square = [](double x) { return x * x; };
    EXPECT_EQ(Integrator::Trapezoid(square, 0.0, 2.0, 1, estimate), 4.0);
    EXPECT_EQ(Integrator::Trapezoid(square, 0.0, 2.0, 2, estimate), 3.0);
    EXPECT_EQ(Integrator::Trapezoid(square, 0.0, 2.0, 3, estimate), 2.75);
    EXPECT_EQ(estimate, 2.75);
    EXPECT_TRUE(std::isnan(Integrator::Trapezoid(square, 0.0, 2.0, 41, estimate)));
}

}  // namespace
