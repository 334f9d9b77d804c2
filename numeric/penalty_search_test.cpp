#include "numeric/penalty_search.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The start pairs and halving rules of the penalised fits that use the
// search: mortality PTOPALS (log scale from 1e-4, 0.01), population PCLM
// (log scale from 100, 500, halving while f(b) > f(a)) and the migration
// fits (linear scale from 1, 50).
struct RuleCase {
    const char* name;
    PenaltySearchRule rule;
};

PenaltySearchRule Rule(double start, double second, PenaltyHalving halving, PenaltyScale scale) {
    PenaltySearchRule rule;
    rule.start = start;
    rule.second = second;
    rule.halving = halving;
    rule.bracketScale = scale;
    return rule;
}

const RuleCase kRules[] = {
    {"log from 1e-4", Rule(1e-4, 0.01, PenaltyHalving::kWhileNotAtOrBelow, PenaltyScale::kLogarithmic)},
    {"log from 100", Rule(100.0, 500.0, PenaltyHalving::kWhileAbove, PenaltyScale::kLogarithmic)},
    {"linear from 1", Rule(1.0, 50.0, PenaltyHalving::kWhileNotAtOrBelow, PenaltyScale::kLinear)},
};

// A criterion of lambda from a plain function; it records whether it was
// ever called at a penalty that is not finite.
struct Criterion {
    double (*f)(double);
    bool calledOffTheNumbers = false;
    LineFunction Function() {
        return [this](double lambda, double& value, std::string&) {
            if (!std::isfinite(lambda)) calledOffTheNumbers = true;
            value = f(lambda);
            return true;
        };
    }
};

// A bowl in ln lambda, (ln lambda - ln lambda0)^2, is minimised at lambda0
// (closed form); the search finds it within 2% from every start pair.
TEST(PenaltySearch, BowlInLogPenaltyIsFoundWithinTwoPercent) {
    for (const RuleCase& r : kRules) {
        for (double lambda0 : {0.05, 3.0, 40.0, 700.0, 2e5}) {
            if (r.rule.bracketScale == PenaltyScale::kLinear && lambda0 < r.rule.start) continue;
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(lambda0));
            const LineFunction bowl = [lambda0](double lambda, double& value, std::string&) {
                const double d = std::log(lambda) - std::log(lambda0);
                value = d * d;
                return true;
            };
            PenaltyChoice choice;
            std::string error;
            ASSERT_TRUE(SearchPenalty(bowl, r.rule, choice, error)) << error;
            EXPECT_NEAR(choice.penalty / lambda0, 1.0, 0.02);
            EXPECT_FALSE(choice.bestEvaluated);
            EXPECT_LT(choice.evaluations, 80);
        }
    }
}

// A criterion that falls for ever (in lambda, or in ln lambda) ends with a
// finite penalty within the caps: at most 2 starts, 20 halvings, 50 passes of
// at most 2 trials each and, after a closed bracket, 2 + 200 golden steps.
TEST(PenaltySearch, CriterionFallingForEverEndsFinite) {
    double (*const falling[])(double) = {[](double x) { return -x; },
                                         [](double x) { return -std::log(x); }};
    for (const RuleCase& r : kRules) {
        for (auto f : falling) {
            SCOPED_TRACE(r.name);
            Criterion criterion{f};
            PenaltyChoice choice;
            std::string error;
            ASSERT_TRUE(SearchPenalty(criterion.Function(), r.rule, choice, error)) << error;
            EXPECT_TRUE(std::isfinite(choice.penalty));
            EXPECT_GT(choice.penalty, r.rule.second);
            EXPECT_TRUE(choice.bestEvaluated);
            EXPECT_LE(choice.evaluations, 2 + 20 + 1 + 2 * 50);
            EXPECT_FALSE(criterion.calledOffTheNumbers);
        }
    }
}

// NaN everywhere: halving while not f(a) >= f(b) runs its 20 halvings and
// keeps a; halving while f(b) > f(a) stops at once and the golden section,
// comparing NaNs, shrinks towards a. Either way the penalty is finite.
TEST(PenaltySearch, NaNEverywhereEndsFinite) {
    for (const RuleCase& r : kRules) {
        SCOPED_TRACE(r.name);
        const LineFunction nan = [](double, double& value, std::string&) {
            value = kNaN;
            return true;
        };
        PenaltyChoice choice;
        std::string error;
        ASSERT_TRUE(SearchPenalty(nan, r.rule, choice, error)) << error;
        EXPECT_TRUE(std::isfinite(choice.penalty));
        EXPECT_LE(choice.evaluations, 2 + 20 + 1 + 2 * 50 + 2 + 200);
        if (r.rule.halving == PenaltyHalving::kWhileNotAtOrBelow) {
            EXPECT_EQ(choice.penalty, r.rule.start);
            EXPECT_EQ(choice.evaluations, 22);
        } else {
            EXPECT_GE(choice.penalty, r.rule.start);
            EXPECT_LT(choice.penalty, r.rule.second);
        }
    }
}

// A criterion that falls up to a wall, NaN beyond 1000 (a fit that is not
// tried there): where the golden section closes on the wall the choice is
// the best penalty with a criterion, never the NaN side of it.
TEST(PenaltySearch, AWallOfNaNIsNeverTheChoice) {
    for (const RuleCase& r : kRules) {
        SCOPED_TRACE(r.name);
        const LineFunction wall = [](double lambda, double& value, std::string&) {
            value = lambda <= 1000.0 ? -std::log(lambda) : kNaN;
            return true;
        };
        PenaltyChoice choice;
        std::string error;
        ASSERT_TRUE(SearchPenalty(wall, r.rule, choice, error)) << error;
        EXPECT_LE(choice.penalty, 1000.0);
        EXPECT_EQ(choice.value, -std::log(choice.penalty));
    }
}

// When the criterion never falls from a over 20 halvings of b the choice is
// a itself: f(500 2^-k) > f(100) for k = 0 .. 20.
TEST(PenaltySearch, DegenerateHalvingKeepsTheStart) {
    for (const RuleCase& r : kRules) {
        SCOPED_TRACE(r.name);
        const double a = r.rule.start;
        const LineFunction rising = [a](double lambda, double& value, std::string&) {
            value = (lambda - a) * (lambda - a);
            return true;
        };
        PenaltyChoice choice;
        std::string error;
        ASSERT_TRUE(SearchPenalty(rising, r.rule, choice, error)) << error;
        EXPECT_EQ(choice.penalty, a);
        EXPECT_EQ(choice.value, 0.0);
        EXPECT_EQ(choice.evaluations, 22);
    }
}

// Collapsing after all 20 halvings decides by their count: f(500 2^-k) >
// f(100) for k = 0 .. 19 and f(500 2^-20) below it still gives 100, where
// collapsing while the rule holds goes on to bracket from the lower value.
TEST(PenaltySearch, CollapseAfterAllHalvingsDecidesByTheirCount) {
    PenaltySearchRule rule = kRules[1].rule;
    const double last = 500.0 / (1 << 20);
    const LineFunction dipAtTheLast = [last](double lambda, double& value, std::string&) {
        value = lambda == 100.0 ? 0.0 : lambda <= last ? -1.0 - std::log(last / lambda) : 1.0;
        return true;
    };
    PenaltyChoice choice;
    std::string error;
    rule.collapse = PenaltyCollapse::kAfterAllHalvings;
    ASSERT_TRUE(SearchPenalty(dipAtTheLast, rule, choice, error)) << error;
    EXPECT_EQ(choice.penalty, 100.0);
    EXPECT_EQ(choice.evaluations, 22);
    rule.collapse = PenaltyCollapse::kWhileRuleHolds;
    ASSERT_TRUE(SearchPenalty(dipAtTheLast, rule, choice, error)) << error;
    EXPECT_LE(choice.penalty, last);
    EXPECT_GT(choice.evaluations, 22);
}

// On the linear scale a criterion that falls towards negative penalties
// drives the bracket below 0: the rule's message.
TEST(PenaltySearch, LinearBracketBelowZeroFailsWithTheRulesMessage) {
    PenaltySearchRule rule = kRules[2].rule;
    rule.bracketFailure = "PTopals: bracketing failed";
    const LineFunction rising = [](double lambda, double& value, std::string&) {
        value = lambda;
        return true;
    };
    PenaltyChoice choice;
    std::string error;
    EXPECT_FALSE(SearchPenalty(rising, rule, choice, error));
    EXPECT_EQ(error, "PTopals: bracketing failed");
}

// With a notFinite text, a criterion without a value at the first trial
// fails naming that penalty; so does one without a value at the choice.
TEST(PenaltySearch, NotFiniteAtTheStartOrTheChoiceFailsWhenTheRuleSaysSo) {
    PenaltySearchRule rule = kRules[2].rule;
    rule.notFinite = "PTopals: criterion not finite at penalty ";
    const LineFunction nan = [](double, double& value, std::string&) {
        value = kNaN;
        return true;
    };
    PenaltyChoice choice;
    std::string error;
    EXPECT_FALSE(SearchPenalty(nan, rule, choice, error));
    EXPECT_EQ(error, "PTopals: criterion not finite at penalty 1");

    // Finite at 1 only: the halvings never find a lower value, the choice
    // is 1 and has a value.
    const LineFunction onlyAtOne = [](double lambda, double& value, std::string&) {
        value = lambda == 1.0 ? 0.0 : kNaN;
        return true;
    };
    ASSERT_TRUE(SearchPenalty(onlyAtOne, rule, choice, error)) << error;
    EXPECT_EQ(choice.penalty, 1.0);

    // Falls to 25 and has no value beyond: the bracket closes on a NaN end
    // and the golden section ends at a penalty without a value.
    rule.halving = PenaltyHalving::kWhileAbove;
    const LineFunction undefinedAbove30 = [](double lambda, double& value, std::string&) {
        value = lambda <= 30.0 ? -lambda : kNaN;
        return true;
    };
    EXPECT_FALSE(SearchPenalty(undefinedAbove30, rule, choice, error));
    EXPECT_EQ(error.rfind("PTopals: criterion not finite at penalty ", 0), 0u);
}

// A criterion that fails ends the search with its message; bad start pairs
// are refused before any trial.
TEST(PenaltySearch, FailuresAndBadStartPairs) {
    const LineFunction fails = [](double lambda, double& value, std::string& error) {
        if (lambda > 10.0) {
            error = "Err: fit failed";
            return false;
        }
        value = -lambda;
        return true;
    };
    PenaltyChoice choice;
    std::string error;
    EXPECT_FALSE(SearchPenalty(fails, kRules[2].rule, choice, error));
    EXPECT_EQ(error, "Err: fit failed");

    int calls = 0;
    const LineFunction counted = [&calls](double, double& value, std::string&) {
        ++calls;
        value = 0.0;
        return true;
    };
    PenaltySearchRule zeroStart = kRules[0].rule;
    zeroStart.start = 0.0;
    EXPECT_FALSE(SearchPenalty(counted, zeroStart, choice, error));
    EXPECT_EQ(error, "Err: Penalty search: the start penalties 0 and 0.01 must be finite and positive");
    PenaltySearchRule infinite = kRules[2].rule;
    infinite.second = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(SearchPenalty(counted, infinite, choice, error));
    EXPECT_EQ(error, "Err: Penalty search: the start penalties 1 and inf must be finite");
    EXPECT_EQ(calls, 0);
    // 0 may start a linear search.
    PenaltySearchRule linearZero = kRules[2].rule;
    linearZero.start = 0.0;
    EXPECT_TRUE(SearchPenalty(counted, linearZero, choice, error)) << error;
}

}  // namespace
