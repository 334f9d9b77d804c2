/*
 * Minimises a criterion over a smoothing penalty in stages that work on one bracket: the start
 * pair is checked and scored, its second penalty halved, the minimum bracketed downhill, then
 * narrowed by golden section. Trial penalties pass through one Trials object, which counts calls,
 * spends search budget and remembers the lowest finite value, so a stage cut short has a result to
 * fall back on. Bracketing may run on ln penalty, but the ends are turned back into penalties
 * before golden section.
 */
#include "numeric/penalty_search.h"

#include <cmath>
#include <limits>

#include "numeric/search_budget.h"
#include "store/numbers.h"

namespace {

constexpr int kMaxHalvings = 20;
constexpr int kMaxExtensions = 50;
constexpr int kMaxGoldenSteps = 200;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The criterion at trial penalties: counts the calls, scores a penalty that
// is not finite as NaN without a call, and keeps the best penalty of at
// least 0 with a finite value.
class Trials {
public:
    Trials(const LineFunction& criterion, PenaltyChoice& choice)
        : m_Criterion(criterion), m_Choice(choice) {}

    bool Score(double penalty, double& value, std::string& error) {
        // Bracketing on the logarithmic scale can step to, say, u = 710, where exp(u) overflows to
        // infinity; such a trial is neither counted nor charged to the budget.
        if (!std::isfinite(penalty)) {
            value = kNaN;
            return true;
        }
        ++m_Choice.evaluations;
        SearchBudget::Spend();
        if (!m_Criterion(penalty, value, error)) return false;
        // The strict comparison keeps the earlier of two equal trials. Linear bracketing can step
        // below 0: that trial is counted and its value returned, but it cannot become the best.
        if (penalty >= 0.0 && std::isfinite(value) && value < m_BestValue) {
            m_BestPenalty = penalty;
            m_BestValue = value;
        }
        return true;
    }
    // The best value starts at infinity and takes finite values only, so a finite one means some
    // trial qualified.
    bool HasBest() const { return std::isfinite(m_BestValue); }
    double BestPenalty() const { return m_BestPenalty; }
    double BestValue() const { return m_BestValue; }

private:
    // Held by reference, so the criterion and the choice must outlive this object.
    const LineFunction& m_Criterion;
    PenaltyChoice& m_Choice;
    double m_BestPenalty = 0.0;
    double m_BestValue = std::numeric_limits<double>::infinity();
};

// With a NaN at a, kWhileNotAtOrBelow holds whatever b gives, while kWhileAbove never does.
bool KeepHalving(PenaltyHalving rule, double fa, double fb) {
    return rule == PenaltyHalving::kWhileAbove ? fb > fa : !(fa >= fb);
}

bool CheckStartPair(const PenaltySearchRule& rule, std::string& error) {
    const bool logarithmic = rule.bracketScale == PenaltyScale::kLogarithmic;
    const bool valid = std::isfinite(rule.start) && std::isfinite(rule.second) &&
                       (!logarithmic || (rule.start > 0.0 && rule.second > 0.0));
    if (valid) return true;
    error = "Err: Penalty search: the start penalties " + FormatNumber(rule.start) + " and " +
            FormatNumber(rule.second) + " must be finite" +
            (logarithmic ? " and positive" : "");
    return false;
}

bool FiniteOrFail(const PenaltySearchRule& rule, double penalty, double value,
                  std::string& error) {
    if (rule.notFinite.empty() || std::isfinite(value)) return true;
    error = rule.notFinite + FormatNumber(penalty);
    return false;
}

// Downhill bracketing from (a, b) on the rule's scale; the bracket comes back
// in penalties.
bool BracketPenalty(Trials& trials, const PenaltySearchRule& rule, LineBracket& bracket,
                    BracketEnd& end, std::string& error) {
    const bool logarithmic = rule.bracketScale == PenaltyScale::kLogarithmic;
    const LineFunction onScale = [&trials, logarithmic](double u, double& value,
                                                        std::string& message) {
        return trials.Score(logarithmic ? std::exp(u) : u, value, message);
    };
    // The values fa and fb stay valid, since the ends are the same points in another variable. The
    // logarithms rely on the positive pair that CheckStartPair demands.
    if (logarithmic) {
        bracket.a = std::log(bracket.a);
        bracket.b = std::log(bracket.b);
    }
    if (!ExtendBracket(onScale, SearchBudget::Limit(kMaxExtensions), bracket, end, error)) return false;
    if (logarithmic) {
        bracket.a = std::exp(bracket.a);
        bracket.b = std::exp(bracket.b);
        bracket.c = std::exp(bracket.c);
    }
    return true;
}

bool IsFinite(const LineBracket& bracket) {
    return std::isfinite(bracket.a) && std::isfinite(bracket.b) && std::isfinite(bracket.c);
}

}  // namespace

bool SearchPenalty(const LineFunction& criterion, const PenaltySearchRule& rule,
                   PenaltyChoice& choice, std::string& error) {
    if (!CheckStartPair(rule, error)) return false;
    PenaltyChoice result;
    Trials trials(criterion, result);
    const LineFunction score = [&trials](double penalty, double& value, std::string& message) {
        return trials.Score(penalty, value, message);
    };
    LineBracket bracket;
    bracket.a = rule.start;
    bracket.b = rule.second;
    if (!score(bracket.a, bracket.fa, error)) return false;
    if (!FiniteOrFail(rule, bracket.a, bracket.fa, error)) return false;
    // Kept apart because bracketing may overwrite bracket.fa, and the fallback pairs this value
    // with rule.start.
    const double startValue = bracket.fa;
    if (!score(bracket.b, bracket.fb, error)) return false;
    int halvings = 0;
    // With f(1) = 10, f(50) = 14 and f(25) = 9, one halving is made and b stays at 25.
    for (; halvings < kMaxHalvings && KeepHalving(rule.halving, bracket.fa, bracket.fb) && !SearchBudget::Spent();
         ++halvings) {
        bracket.b /= 2.0;
        if (!score(bracket.b, bracket.fb, error)) return false;
    }
    // If the 20th halving at last brings b below a, kWhileRuleHolds goes on to bracketing but
    // kAfterAllHalvings settles on a. If the budget stops the loop early with the rule still
    // holding, the former settles on a and the latter on the best evaluated.
    const bool collapsed = rule.collapse == PenaltyCollapse::kAfterAllHalvings
                               ? halvings == kMaxHalvings
                               : KeepHalving(rule.halving, bracket.fa, bracket.fb);
    const auto chooseBestEvaluated = [&] {
        result.bestEvaluated = true;
        result.penalty = trials.HasBest() ? trials.BestPenalty() : rule.start;
        result.value = trials.HasBest() ? trials.BestValue() : startValue;
    };
    if (collapsed) {
        // The criterion never fell from a: the degenerate bracket a, a, a.
        result.penalty = bracket.a;
        result.value = bracket.fa;
    } else if (SearchBudget::Spent()) {
        chooseBestEvaluated();
    } else {
        BracketEnd end = BracketEnd::kClosed;
        if (!BracketPenalty(trials, rule, bracket, end, error)) return false;
        // Tested before the fallback below, so a negative lower end fails even when the extension
        // cap was reached.
        if (rule.bracketScale == PenaltyScale::kLinear && bracket.a < 0.0) {
            error = rule.bracketFailure;
            return false;
        }
        if (end != BracketEnd::kClosed || !IsFinite(bracket) || SearchBudget::Spent()) {
            chooseBestEvaluated();
        } else {
            LineMinimum minimum;
            if (!GoldenSearch(score, bracket.a, bracket.b, bracket.c, rule.tolerance,
                              SearchBudget::Limit(kMaxGoldenSteps), minimum, error))
                return false;
            result.penalty = minimum.x;
            result.value = minimum.value;
            // Against a wall of NaN the golden section may end on its NaN
            // side: unless the rule fails there, a penalty without a
            // criterion is never the choice when one with a criterion was
            // seen.
            if (rule.notFinite.empty() && !std::isfinite(result.value) && trials.HasBest()) chooseBestEvaluated();
        }
    }
    // Without a notFinite text this passes NaN: if no trial gave a finite value, the search
    // succeeds with the start penalty and its value.
    if (!FiniteOrFail(rule, result.penalty, result.value, error)) return false;
    // Copied only here, so a failed search leaves the caller's choice as it was.
    choice = result;
    return true;
}
