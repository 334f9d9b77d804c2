#include "numeric/search_budget.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/least_squares.h"
#include "numeric/optimizer.h"
#include "numeric/penalized_scoring.h"
#include "numeric/penalty_search.h"

namespace {

// Rosenbrock's valley, minimum 0 at (1, 1), counting its evaluations.
struct Rosenbrock {
    int calls = 0;
    double operator()(const std::vector<double>& x) {
        ++calls;
        const double a = 1.0 - x[0];
        const double b = x[1] - x[0] * x[0];
        return a * a + 100.0 * b * b;
    }
};

TEST(SearchBudget, WithoutABudgetNothingIsBounded) {
    EXPECT_FALSE(SearchBudget::Spent());
    EXPECT_EQ(SearchBudget::Limit(2000), 2000);
    SearchBudget::Spend(1000000);
    EXPECT_FALSE(SearchBudget::Spent());
}

TEST(SearchBudget, ABudgetEndsWithItsScopeAndRestoresTheOneItReplaced) {
    {
        const SearchBudget outer(10);
        SearchBudget::Spend(4);
        EXPECT_EQ(SearchBudget::Limit(100), 6);
        {
            const SearchBudget inner(2);
            SearchBudget::Spend(5);
            EXPECT_TRUE(SearchBudget::Spent());
            // A search may always make its first evaluation and take its first step.
            EXPECT_EQ(SearchBudget::Limit(100), 1);
            EXPECT_TRUE(SearchBudget::Allows(0));
            EXPECT_FALSE(SearchBudget::Allows(1));
        }
        EXPECT_EQ(SearchBudget::Limit(100), 6);
        EXPECT_EQ(SearchBudget::Limit(3), 3);
    }
    EXPECT_FALSE(SearchBudget::Spent());
}

// Powell's method under a budget stops after about that many evaluations
// (it finishes the line it is on) and returns the point it reached: no
// worse than the start, short of the minimum it reaches without one.
TEST(SearchBudget, PowellReturnsThePointReachedWhenTheUnitsRunOut) {
    const std::vector<double> start = {-1.2, 1.0};
    Rosenbrock free;
    Optimizer unbounded;
    std::vector<double> p = start;
    double fret = 0.0;
    std::string error;
    ASSERT_TRUE(unbounded.Minimise([&](const std::vector<double>& x) { return free(x); }, p, fret, error)) << error;
    EXPECT_LT(fret, 1e-8);
    ASSERT_GT(free.calls, 400);

    Rosenbrock bounded;
    const double atStart = Rosenbrock{}(start);
    const SearchBudget budget(40);
    Optimizer optimizer;
    p = start;
    ASSERT_TRUE(optimizer.Minimise([&](const std::vector<double>& x) { return bounded(x); }, p, fret, error)) << error;
    EXPECT_GE(bounded.calls, 40);
    EXPECT_LT(bounded.calls, 100);
    EXPECT_LE(fret, atStart);
    EXPECT_GT(fret, 1e-3);
    EXPECT_DOUBLE_EQ(fret, Rosenbrock{}(p));
}

// BFGS likewise.
TEST(SearchBudget, BfgsReturnsThePointReachedWhenTheUnitsRunOut) {
    Rosenbrock bounded;
    const std::vector<double> start = {-1.2, 1.0};
    const SearchBudget budget(10);
    Optimizer optimizer;
    std::vector<double> p = start;
    double fret = 0.0;
    std::string error;
    const GradientFunction gradient = [](const std::vector<double>& x, std::vector<double>& g) {
        const double b = x[1] - x[0] * x[0];
        g[0] = -2.0 * (1.0 - x[0]) - 400.0 * x[0] * b;
        g[1] = 200.0 * b;
    };
    ASSERT_TRUE(optimizer.MinimiseWithGradient([&](const std::vector<double>& x) { return bounded(x); }, gradient, p,
                                               fret, error))
        << error;
    EXPECT_LT(bounded.calls, 40);
    EXPECT_LE(fret, Rosenbrock{}(start));
    EXPECT_GT(fret, 1e-3);
}

// The least-squares solver ends at its evaluation limit, now the units left,
// with its best point.
TEST(SearchBudget, LeastSquaresStopsAtTheUnitsLeft) {
    // A curved valley, r = (x0 - 2, 5 (x1 - x0^3)): 0 at (2, 8), 29 at the start.
    const ResidualFunction residuals = [](std::span<const double> x, std::span<double> r) {
        r[0] = x[0] - 2.0;
        r[1] = 5.0 * (x[1] - x[0] * x[0] * x[0]);
        return true;
    };
    std::vector<double> x = {0.0, 1.0};
    LeastSquaresResult result;
    std::string err;
    {
        const SearchBudget budget(6);
        EXPECT_FALSE(SolveLeastSquares(2, residuals, {}, x, LeastSquaresOptions{}, result, err));
        EXPECT_TRUE(SearchBudget::Spent());
    }
    EXPECT_TRUE(result.atLimit);
    EXPECT_LE(result.evaluations, 6 + 2);  // a step's difference columns may pass the limit
    EXPECT_EQ(err, "Err: Least squares: no convergence within 6 evaluations.");
    EXPECT_LT(result.sumOfSquares, 29.0);
    EXPECT_GT(result.sumOfSquares, 1e-6);
}

// The penalty search chooses the best penalty evaluated once the units run
// out, before its golden section: here after the two starts and the one
// trial that closes the bracket.
TEST(SearchBudget, PenaltySearchChoosesTheBestPenaltyEvaluated) {
    int calls = 0;
    const LineFunction bowl = [&calls](double lambda, double& value, std::string&) {
        ++calls;
        const double d = std::log(lambda) - std::log(700.0);
        value = d * d;
        return true;
    };
    PenaltySearchRule rule;
    rule.start = 1.0;
    rule.second = 50.0;
    PenaltyChoice choice;
    std::string error;
    const SearchBudget budget(3);
    ASSERT_TRUE(SearchPenalty(bowl, rule, choice, error)) << error;
    EXPECT_TRUE(choice.bestEvaluated);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(choice.evaluations, calls);
    const double d = std::log(choice.penalty) - std::log(700.0);
    EXPECT_DOUBLE_EQ(choice.value, d * d);
    EXPECT_DOUBLE_EQ(choice.penalty, 50.0);
}

// A scoring step spends a unit, and one more for every 20,000 multiply-adds
// of its solve: 1 + 10 for 60 coefficients (60^3 = 216,000), 1 for 20.
TEST(SearchBudget, AScoringStepSpendsByTheSizeOfItsSystem) {
    const auto step = [](std::size_t k) {
        std::vector<std::vector<double>> m(k, std::vector<double>(k, 0.0)), penalty = m, inverse;
        for (std::size_t i = 0; i < k; ++i) m[i][i] = 2.0;
        std::vector<double> next;
        std::string err;
        EXPECT_TRUE(PenalizedScoringStep(m, std::vector<double>(k, 1.0), std::vector<double>(k, 0.0), 1.0, penalty,
                                         1e-10, next, inverse, err))
            << err;
        EXPECT_DOUBLE_EQ(next[0], 0.5);
    };
    {
        const SearchBudget budget(12);
        step(60);
        EXPECT_EQ(SearchBudget::Limit(100), 1);
        EXPECT_FALSE(SearchBudget::Spent());
    }
    {
        const SearchBudget budget(3);
        step(20);
        EXPECT_EQ(SearchBudget::Limit(100), 2);
    }
}

}  // namespace
