// The bounded search for a smoothing penalty lambda that minimises an
// information criterion f(lambda): from a start pair (a, b), b is halved while
// the criterion does not fall from a; then the minimum is bracketed downhill
// (on ln lambda or on lambda itself) and found by golden-section search on
// lambda itself (numeric/line_search.h).
//
// Every stage is bounded: at most 20 halvings, 50 bracket extension passes
// and 200 golden-section steps. A trial penalty that is not a finite number
// is scored NaN without calling the criterion. When the extension cap ends
// the bracketing, or an end of the bracket is not a finite penalty, the
// choice is the best penalty evaluated (the lowest finite criterion value
// among the penalties of at least 0), without golden section; so it is,
// unless the rule has a notFinite text, when the golden section ends on a
// penalty whose criterion is not finite. A search budget that runs out
// (numeric/search_budget.h) also ends the search with the best penalty
// evaluated.
#pragma once

#include <string>

#include "numeric/line_search.h"

// When the second start penalty b is halved (at most 20 times; see
// PenaltyCollapse for when the choice is then the first penalty a).
enum class PenaltyHalving {
    kWhileNotAtOrBelow,  // while not f(a) >= f(b): a NaN at b is halved again
    kWhileAbove,         // while f(b) > f(a): a NaN at b ends the halving
};

// When the halvings end in the degenerate bracket a, a, a: while the rule
// still holds after the 20th halving, or whenever all 20 halvings were made
// (the rule held for b = second * 2^-k, k = 0 .. 19), whatever the 20th gave.
enum class PenaltyCollapse { kWhileRuleHolds, kAfterAllHalvings };

// The scale on which the bracketing steps are taken.
enum class PenaltyScale { kLogarithmic, kLinear };

struct PenaltySearchRule {
    double start = 1.0;   // a; positive on the logarithmic scale
    double second = 50.0; // b
    PenaltyHalving halving = PenaltyHalving::kWhileNotAtOrBelow;
    PenaltyCollapse collapse = PenaltyCollapse::kWhileRuleHolds;
    PenaltyScale bracketScale = PenaltyScale::kLogarithmic;
    double tolerance = 0.01;  // relative, of the golden-section search
    // Linear scale: a bracket whose lower end a is negative fails with this.
    std::string bracketFailure = "Err: Penalty search: the bracket reached a negative penalty";
    // When not empty, a criterion that is not finite at the start penalty or
    // at the chosen one fails with this text followed by that penalty.
    std::string notFinite;
};

struct PenaltyChoice {
    double penalty = 0.0;
    double value = 0.0;      // the criterion at the penalty
    int evaluations = 0;     // calls of the criterion
    bool bestEvaluated = false;  // the cap or a non-finite bracket end decided
};

// The criterion is a line function of lambda: a fit that fails at a trial
// penalty should give NaN (the search goes on); returning false ends the
// search with the criterion's message. Fails also on a start pair that is
// not finite (or not positive on the logarithmic scale) and as the rule says.
bool SearchPenalty(const LineFunction& criterion, const PenaltySearchRule& rule,
                   PenaltyChoice& choice, std::string& error);
