#include "numeric/staged_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numeric/numeric_testing.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Central differences of the transform against its Derivative, and the
// coordinate of each value giving the value back.
TEST(FitTransform, InverseAndDerivative) {
    struct Case {
        const char* name;
        FitTransform transform;
        double y;
    };
    const Case cases[] = {
        {"square", FitTransform::Square(0.001), 3.2},   {"square at 0", FitTransform::Square(0.5), 0.0},
        {"linear", FitTransform::Linear(0.1), -7.0},    {"bounded", FitTransform::Bounded(), 0.8},
        {"bounded large", FitTransform::Bounded(), 25.0}, {"square above 1", FitTransform::SquareAbove(1.0, 0.3), 1.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double value = c.transform.Value(c.y);
        EXPECT_NEAR(c.transform.Value(c.transform.Coordinate(value)), value, 1e-14 * std::abs(value));
        const double h = 1e-6;
        const double difference = (c.transform.Value(c.y + h) - c.transform.Value(c.y - h)) / (2 * h);
        EXPECT_NEAR(c.transform.Derivative(c.y), difference, 1e-8 * (1.0 + std::abs(difference)));
    }
    EXPECT_DOUBLE_EQ(FitTransform::Bounded().Value(1.0), 0.5);
    EXPECT_DOUBLE_EQ(FitTransform::Square(0.25).Coordinate(1.0), 2.0);
    // 1 + 0.5 y^2: the floor at y = 0, 3 at y = 2.
    EXPECT_DOUBLE_EQ(FitTransform::SquareAbove(1.0, 0.5).Value(0.0), 1.0);
    EXPECT_DOUBLE_EQ(FitTransform::SquareAbove(1.0, 0.5).Coordinate(3.0), 2.0);
}

using numeric_testing::DecayJacobian;
using numeric_testing::DecayResiduals;
using numeric_testing::kDecayB;
using numeric_testing::kDecaySumOfSquares;

double DecayObjective(std::span<const double> p) {
    double r[12];
    DecayResiduals(p, r);
    double sum = 0.0;
    for (const double v : r) sum += v * v;
    return sum;
}

// b0 and b1 non-negative (Square), b2 of either sign (Linear); places put
// b2 first in the optimisation vector.
StagedFit DecayFit() {
    StagedFit fit({{4.0, FitTransform::Square(1.0), 1},
                   {0.2, FitTransform::Square(0.1), 2},
                   {0.5, FitTransform::Linear(1.0), 0}});
    fit.SetTolerance(1e-10);
    return fit;
}

FitStage DecayStage(bool leastSquares, bool jacobian) {
    FitStage stage;
    stage.failure = "Decay: ";
    if (leastSquares) {
        stage.residualCount = 12;
        stage.residuals = DecayResiduals;
        if (jacobian) stage.jacobian = DecayJacobian;
    } else {
        stage.objective = DecayObjective;
    }
    return stage;
}

TEST(StagedFit, EveryKindOfStageReachesTheMinimum) {
    struct Case {
        const char* name;
        bool leastSquares, jacobian;
    };
    for (const Case& c : {Case{"solver with Jacobian", true, true}, Case{"solver, differences", true, false},
                          Case{"Powell alone", false, false}}) {
        SCOPED_TRACE(c.name);
        StagedFit fit = DecayFit();
        double objective = 0.0;
        std::string err;
        ASSERT_TRUE(fit.RunStage(DecayStage(c.leastSquares, c.jacobian), objective, err)) << err;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(fit.Values()[k], kDecayB[k], 1e-5 * kDecayB[k]);
        EXPECT_NEAR(objective, kDecaySumOfSquares, 1e-9 * kDecaySumOfSquares);
        EXPECT_DOUBLE_EQ(objective, DecayObjective(fit.Values()));
        EXPECT_EQ(fit.Jacobians() > 0, c.jacobian);
    }
}

TEST(StagedFit, FlagsChooseTheFreeParametersAndTheirOrder) {
    StagedFit fit = DecayFit();
    const FitStage stage = DecayStage(true, true);
    EXPECT_EQ(fit.FreeParameters(stage), (std::vector<int>{2, 0, 1}));  // by place
    fit.SetFitFlag(0, 0.0);
    fit.SetStageFlags({0, 1});
    EXPECT_EQ(fit.FreeParameters(stage), (std::vector<int>{1}));
    FitStage listed = stage;
    listed.parameters = {1, 0, 2};  // its own order; fit flags still count
    EXPECT_EQ(fit.FreeParameters(listed), (std::vector<int>{1, 2}));

    fit.SetFitFlag(1, -3.0);  // any non-zero value is stored as 1
    EXPECT_EQ(fit.FitFlag(1), 1.0);
    fit.SetStart(0, 5.5);
    fit.ApplyStarts();
    EXPECT_EQ(fit.Values(), (std::vector<double>{5.5, 0.2, 0.5}));

    // Only b1 is free: b0 and b2 stay at their starts.
    double objective = 0.0;
    std::string err;
    ASSERT_TRUE(fit.RunStage(stage, objective, err)) << err;
    EXPECT_EQ(fit.Values()[0], 5.5);
    EXPECT_EQ(fit.Values()[2], 0.5);
    EXPECT_NE(fit.Values()[1], 0.2);
}

TEST(StagedFit, StageWithoutFreeParametersEvaluatesOnce) {
    StagedFit fit = DecayFit();
    fit.SetStageFlags({});
    const int before = fit.Evaluations();
    double objective = 0.0;
    std::string err;
    ASSERT_TRUE(fit.RunStage(DecayStage(true, true), objective, err)) << err;
    EXPECT_EQ(fit.Evaluations(), before + 1);
    EXPECT_EQ(fit.Values(), (std::vector<double>{4.0, 0.2, 0.5}));
    EXPECT_DOUBLE_EQ(objective, DecayObjective(fit.Values()));
}

// The solver's start is a point where every residual is NaN, so the solver
// fails at once; Powell, from the stage's own start, still finds the minimum.
TEST(StagedFit, PowellFromTheStageStartWhereTheSolverFails) {
    StagedFit fit = DecayFit();
    FitStage stage = DecayStage(true, true);
    stage.residuals = [](std::span<const double> p, std::span<double> r) {
        DecayResiduals(p, r);
        if (p[0] > 100.0) r[0] = kNaN;
    };
    stage.solverStarts.push_back([](std::span<double> p) { p[0] = 1000.0; });
    double objective = 0.0;
    std::string err;
    ASSERT_TRUE(fit.RunStage(stage, objective, err)) << err;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(fit.Values()[k], kDecayB[k], 1e-5 * kDecayB[k]);
    EXPECT_EQ(fit.Jacobians(), 0);  // the solver stopped before its first Jacobian
}

// Residuals (p - 1)(p - 4) and 0.3 (p - 4): a local minimum near p = 1 and
// the global one, 0, at p = 4. From p = 0.5 the solver finds the first; a
// second solver start at 5 finds the second, and the stage keeps it.
TEST(StagedFit, KeepsTheLowestOfItsSolverPoints) {
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "starts 0.5 and 5" : "start 0.5");
        StagedFit fit({{0.5, FitTransform::Linear(1.0), 0}});
        FitStage stage;
        stage.failure = "Two minima: ";
        stage.residualCount = 2;
        stage.residuals = [](std::span<const double> p, std::span<double> r) {
            r[0] = (p[0] - 1.0) * (p[0] - 4.0);
            r[1] = 0.3 * (p[0] - 4.0);
        };
        stage.solverStarts.push_back([](std::span<double>) {});
        if (second) stage.solverStarts.push_back([](std::span<double> p) { p[0] = 5.0; });
        double objective = 0.0;
        std::string err;
        ASSERT_TRUE(fit.RunStage(stage, objective, err)) << err;
        if (second) {
            EXPECT_NEAR(fit.Values()[0], 4.0, 1e-6);
            EXPECT_LT(objective, 1e-12);
        } else {
            EXPECT_NEAR(fit.Values()[0], 1.0, 0.1);
            EXPECT_GT(objective, 0.5);
        }
    }
}

// A quadratic with its minimum 1 at (3, -1), whose objective is +infinity
// at the start and NaN at t = 1 of the first line: both stand for kPenalty,
// and the searches turn back.
TEST(StagedFit, NonFiniteObjectiveValuesArePenalised) {
    for (const bool leastSquares : {true, false}) {
        SCOPED_TRACE(leastSquares ? "sum of squares" : "scalar");
        StagedFit fit({{1.0, FitTransform::Linear(1.0), 0}, {2.0, FitTransform::Linear(1.0), 1}});
        fit.SetTolerance(1e-10);
        const auto bad = [](std::span<const double> p) {
            return p[0] == 1.0 && p[1] == 2.0 ? kInf : p[0] == 2.0 ? kNaN : 0.0;
        };
        FitStage stage;
        stage.failure = "Quadratic: ";
        if (leastSquares) {
            stage.residualCount = 3;
            stage.residuals = [bad](std::span<const double> p, std::span<double> r) {
                r[0] = p[0] - 3.0 + bad(p);
                r[1] = 2.0 * (p[1] + 1.0);
                r[2] = 1.0;
            };
        } else {
            stage.objective = [bad](std::span<const double> p) {
                return 1.0 + (p[0] - 3.0) * (p[0] - 3.0) + 4.0 * (p[1] + 1.0) * (p[1] + 1.0) + bad(p);
            };
        }
        EXPECT_EQ(fit.Objective(stage), StagedFit::kPenalty);
        double objective = 0.0;
        std::string err;
        ASSERT_TRUE(fit.RunStage(stage, objective, err)) << err;
        EXPECT_NEAR(fit.Values()[0], 3.0, 1e-4);
        EXPECT_NEAR(fit.Values()[1], -1.0, 1e-4);
        EXPECT_NEAR(objective, 1.0, 1e-9);
    }
}

TEST(StagedFit, ObjectiveThatIsNeverFiniteFails) {
    StagedFit fit({{1.0, FitTransform::Square(1.0), 0}});
    FitStage stage;
    stage.failure = "Nowhere: ";
    stage.objective = [](std::span<const double>) { return kNaN; };
    double objective = 0.0;
    std::string err;
    EXPECT_FALSE(fit.RunStage(stage, objective, err));
    EXPECT_EQ(err, "Nowhere: non-finite result");
    EXPECT_EQ(fit.Values()[0], 1.0);
}

}  // namespace
