/*
 * Fits smooth shares by single year of age to ratios given for wider age rows, then hands them to
 * a hybrid ratio method that answers the queries. Build reads the settings, weighs the years
 * inside each row by the moves of the total curve, and orders the destinations by mean share. It
 * then splits them off one at a time, each against those still left, by penalised scoring with a
 * given or searched penalty. Each fit changes the row weights the next one reads, so the choices
 * must run in order.
 */
#include "multi/pspline_multi_trans.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/penalized_scoring.h"
#include "numeric/penalty_search.h"
#include "numeric/search_budget.h"
#include "numeric/sorting.h"
#include "population/pcurve_pool.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One two-way choice over the n fitted rows: the years [lo, hi) of each row
// with their working weights w_i(a), the conditional share s_i of the
// choice and the movers N_i at risk of it.
struct ChoiceData {
    // The references point at locals of Build, so a choice must not outlive that call. Build also
    // rewrites the weights between fits, and each choice sees their state at the time it is
    // fitted.
    const WholeAgeBasis& basis;
    const std::vector<int>& lo;
    const std::vector<int>& hi;
    const Matrix& weights;
    std::vector<double> s;
    std::vector<double> movers;
    int maxIts = 0;
};

struct ChoiceFit {
    std::vector<double> coefficients;
    std::vector<double> pi;  // at the ages 0 .. MaxAge
    std::vector<double> p;   // of each fitted row
    double deviance = 0.0;
    double dimension = 0.0;
};

// Each branch takes the exponential of a number that is not positive, so it cannot overflow. With
// the second form alone, eta = 800 would give infinity over infinity, which is NaN.
double Logistic(double eta) {
    return eta >= 0.0 ? 1.0 / (1.0 + std::exp(-eta)) : std::exp(eta) / (1.0 + std::exp(eta));
}

// The linear predictor at age a is row a of the basis times the coefficients; the result has one
// entry per basis row.
std::vector<double> ChoiceProbabilities(const WholeAgeBasis& basis, const std::vector<double>& c) {
    std::vector<double> pi(basis.rows.size(), 0.0);
    for (std::size_t a = 0; a < pi.size(); ++a) {
        double eta = 0.0;
        for (std::size_t j = 0; j < c.size(); ++j) eta += basis.rows[a][j] * c[j];
        pi[a] = Logistic(eta);
    }
    return pi;
}

// p_i = sum_a w_i(a) pi(a) and G_i = dp_i/dc / (p_i (1 - p_i)), 0 where p_i
// (1 - p_i) is 0.
void RowQuantities(const ChoiceData& d, const std::vector<double>& pi, std::vector<double>& p, Matrix& g) {
    const std::size_t n = d.s.size();
    const int k = d.basis.Count();
    p.assign(n, 0.0);
    g.assign(n, std::vector<double>(k, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (int a = d.lo[i]; a < d.hi[i]; ++a) {
            const double w = d.weights[i][a];
            if (w == 0.0) continue;
            p[i] += w * pi[a];
            const double slope = w * pi[a] * (1.0 - pi[a]);
            for (int j = 0; j < k; ++j) g[i][j] += slope * d.basis.rows[a][j];
        }
        // Where p is exactly 0 or 1 the division would give NaN or infinity, so the row gets a
        // zero gradient and drops out of the scoring sums.
        const double v = p[i] * (1.0 - p[i]);
        for (int j = 0; j < k; ++j) g[i][j] = v != 0.0 ? g[i][j] / v : 0.0;
    }
}

// A choice whose shares are all 0 (or all 1) has pi = 0 (1) everywhere,
// whatever the penalty.
bool Degenerate(const ChoiceData& d, double value) {
    return std::all_of(d.s.begin(), d.s.end(), [value](double s) { return s == value; });
}

// The zero coefficients are placeholders: put through the logistic they would give 0.5, not value.
// Build therefore reads pi and p from a fit and does not recompute them from the coefficients.
void DegenerateFit(const ChoiceData& d, double value, ChoiceFit& fit) {
    fit.coefficients.assign(d.basis.Count(), 0.0);
    fit.pi.assign(d.basis.rows.size(), value);
    fit.p.assign(d.s.size(), value);
    fit.deviance = 0.0;
    fit.dimension = 1.0;
}

// MaxIts steps of penalised Fisher scoring from flat odds: H = sum_i N_i p_i
// (1 - p_i) G_i G_i', z = sum_i N_i G_i (s_i - p_i) + H c, (H + lambda D'D) c'
// = z. The deviance and the effective dimension sum N p (1 - p) G' A G come
// from the final row quantities and A, the pseudo-inverse of the last
// system. Deviance terms whose share is 0 (or 1) count 0. The search's
// trials solve with kCholeskyFirst, the fit a build keeps with kEigen.
bool FitChoice(const ChoiceData& d, double lambda, const std::string& code, ChoiceFit& fit, std::string& err,
               ScoringSolve solve = ScoringSolve::kEigen) {
    // Handled before the starting odds, which would be log 0 for shares all 0, and 0 / 0 for
    // shares all 1 since each row would be skipped.
    if (Degenerate(d, 0.0) || Degenerate(d, 1.0)) {
        DegenerateFit(d, Degenerate(d, 0.0) ? 0.0 : 1.0, fit);
        return true;
    }
    const std::size_t n = d.s.size();
    const int k = d.basis.Count();
    double odds = 0.0;
    int rows = 0;
    for (double s : d.s) {
        // A share of 1 has infinite odds and is left out of the mean. Shares 0.2, 0.5 and 1 give
        // (0.25 + 1) / 2 = 0.625, so the start is log 0.625, about -0.47.
        if (s == 1.0) continue;
        odds += s / (1.0 - s);
        ++rows;
    }
    const double start = std::log(odds / rows);
    // Still reachable after the degenerate case: a mix of shares 0 and 1 only has mean odds 0,
    // whose logarithm is minus infinity.
    if (!std::isfinite(start)) {
        err = "PSPLINE: no finite starting odds for destination " + code;
        return false;
    }
    std::vector<double> c(k, start), p;
    std::vector<double> pi = ChoiceProbabilities(d.basis, c);
    Matrix g, inverse;
    for (int step = 0; step < d.maxIts && SearchBudget::Allows(step); ++step) {
        RowQuantities(d, pi, p, g);
        // The system is rebuilt in each step because the scoring call below takes h and z by move.
        // They hold only the data terms; the current c, lambda and the penalty matrix are passed
        // beside them.
        Matrix h(k, std::vector<double>(k, 0.0));
        std::vector<double> z(k, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = d.movers[i] * p[i] * (1.0 - p[i]);
            for (int u = 0; u < k; ++u) {
                z[u] += d.movers[i] * g[i][u] * (d.s[i] - p[i]);
                if (g[i][u] == 0.0) continue;
                for (int w = 0; w < k; ++w) h[u][w] += v * g[i][u] * g[i][w];
            }
        }
        std::vector<double> solution;
        if (!PenalizedScoringStep(std::move(h), std::move(z), c, lambda, d.basis.penalty, 1e-10, solution, inverse,
                                  err, solve)) {
            return false;
        }
        c = std::move(solution);
        pi = ChoiceProbabilities(d.basis, c);
    }
    // p and g still belong to the coefficients before the last step, so they are brought up to
    // date before the dimension and deviance are summed.
    RowQuantities(d, pi, p, g);
    double dimension = 0.0, deviance = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double quad = 0.0;
        for (int u = 0; u < k; ++u) {
            if (g[i][u] == 0.0) continue;
            for (int w = 0; w < k; ++w) quad += g[i][u] * inverse[u][w] * g[i][w];
        }
        dimension += d.movers[i] * p[i] * (1.0 - p[i]) * quad;
        const double s = d.s[i];
        // The tests avoid 0 times log 0, which is NaN. The sum is minus twice the log-likelihood,
        // with no saturated term taken off, so it is not 0 at a perfect fit: N = 100 and s = p =
        // 0.25 give about 112.5.
        const double stay = s > 0.0 ? s * std::log(p[i]) : 0.0;
        const double leave = s < 1.0 ? (1.0 - s) * std::log(1.0 - p[i]) : 0.0;
        deviance += -2.0 * d.movers[i] * (stay + leave);
    }
    fit.coefficients = std::move(c);
    fit.pi = std::move(pi);
    fit.p = std::move(p);
    fit.deviance = deviance;
    fit.dimension = dimension;
    return true;
}

// The criterion of a fit over n fitted rows; NaN where it is undefined. AICC
// is +infinity unless n - ED - 1 > 0 (its correction would turn negative and
// reward the fit with the most dimensions).
double Criterion(const ChoiceFit& fit, int type, double n) {
    // With n = 10 and a dimension of 9.5 the difference is -0.5, so the result is infinity.
    // Writing the test as a negation sends a NaN dimension the same way.
    if (type == kCriterionAicc && !(n - fit.dimension - 1.0 > 0.0)) return kInf;
    return InformationCriterion(type, fit.deviance, fit.dimension, n);
}

std::string NotANumber(const std::string& code, double penalty) {
    return "PSPLINE: criterion not a number for destination " + code + " at penalty " + FormatNumber(penalty);
}

// The penalty of least criterion over the bounded search from (lower, 50
// scale), scale = 1 / the mean share, and the fit there; the penalty is
// at least lower.
bool ChoosePenalty(const ChoiceData& d, int type, double penMin, const std::string& code, double& lambda,
                   ChoiceFit& fit, std::string& err) {
    const double n = static_cast<double>(d.s.size());
    double meanShare = 0.0;
    for (double s : d.s) meanShare += std::abs(s);
    meanShare /= n;
    // Small shares raise the whole search range: a mean share of 0.25 gives scale 4, so the search
    // starts from 4 penMin and 200.
    const double scale = meanShare > 0.0 ? 1.0 / meanShare : 1.0;
    const double lower = penMin * scale;
    // The penalty has no influence on a degenerate choice, so the search is skipped and the lower
    // bound is reported as the chosen penalty.
    if (Degenerate(d, 0.0) || Degenerate(d, 1.0)) {
        lambda = lower;
        return FitChoice(d, lambda, code, fit, err);
    }
    PenaltySearchRule rule;
    rule.start = lower;
    rule.second = 50.0 * scale;
    rule.halving = PenaltyHalving::kWhileAbove;
    rule.bracketScale = PenaltyScale::kLinear;
    rule.tolerance = 0.01;
    rule.bracketFailure = "PTopals: bracketing failed";
    const LineFunction criterion = [&](double penalty, double& value, std::string& message) {
        ChoiceFit trial;
        std::string ignored;
        // A trial that fails to fit loses its own message and counts as NaN, which stops the
        // search with the text naming the penalty. An infinite criterion is let through, so the
        // search can move away from it.
        value = FitChoice(d, penalty, code, trial, ignored, ScoringSolve::kCholeskyFirst) ? Criterion(trial, type, n)
                                                                                           : kNaN;
        if (!std::isnan(value)) return true;
        message = NotANumber(code, penalty);
        return false;
    };
    PenaltyChoice choice;
    if (!SearchPenalty(criterion, rule, choice, err)) return false;
    // The search may end below its starting point, so the bound is applied afterwards and the fit
    // is made anew at the final penalty, with the default solver. An infinite criterion, tolerated
    // during the search, is an error here.
    lambda = std::max(choice.penalty, lower);
    if (!FitChoice(d, lambda, code, fit, err)) return false;
    if (!std::isfinite(Criterion(fit, type, n))) {
        err = NotANumber(code, lambda);
        return false;
    }
    return true;
}

}  // namespace

PSplineMultiTransBuildMethod::PSplineMultiTransBuildMethod() {
    // Defaults set at construction, before ParseExtraInfo runs, so that keys in the extra
    // information can replace them.
    m_Settings.degree = 2;
    m_Settings.knotSpacing = 3.0;
}

bool PSplineMultiTransBuildMethod::SetPenalties(const std::string& value, std::string& err) {
    return ParseNumberList(value, "penalties", "penalty value", m_Penalties, err);
}

bool PSplineMultiTransBuildMethod::SetInfoTypes(const std::string& value, std::string& err) {
    const std::string upper = ToUpper(value);
    const std::vector<std::string> pieces = Split(upper, '|');
    if (pieces.empty()) {
        err = "No InfoType specified in string " + value;
        return false;
    }
    // Collected apart from the member, so that an unknown name leaves the earlier types in force.
    std::vector<int> types;
    for (const std::string& piece : pieces) {
        const int type = CriterionCode(piece);
        if (type < 0) {
            err = "Unknown InfoType: " + piece + " in " + upper;
            return false;
        }
        types.push_back(type);
    }
    m_InfoTypes = std::move(types);
    return true;
}

bool PSplineMultiTransBuildMethod::ParseExtraInfo(std::string& err) {
    ExtraInfoReader reader;
    reader.Position(HandleOrNumber(m_Movers, {Above(0.0, "Flat movers must be positive")}));
    AddMaxItsKey(AddKnotKeys(reader, m_Settings), m_Settings)
        .Key("PENALTY", Text([this](const std::string& value, std::string& e) { return SetPenalties(value, e); }))
        .Key("INFOTYPE", Text([this](const std::string& value, std::string& e) { return SetInfoTypes(value, e); }))
        .Key("SORT", Number([this](double x, std::string&) {
                 // The number is cut to a whole one first: 1 sorts ascending, while 0.9 counts as
                 // 0 and sorts the other way.
                 m_Sort = std::trunc(x) > 0.0;
                 return true;
             }, ValueNotANumber("Sort")))
        .Key("PENMIN", Number(m_PenMin, {}, ValueNotANumber("PenMin")));
    return reader.Read(m_ExtraInfo, err);
}

bool PSplineMultiTransBuildMethod::ReadMovers(const MigrationRatiosData& data, std::vector<double>& movers,
                                              std::string& err) const {
    // A plain number serves every row; otherwise each entry is overwritten by the value looked up
    // through the handle at the row's start age with width 1.
    movers.assign(data.m_NumRows, m_Movers.number);
    if (m_Movers.isNumber) return true;
    for (int i = 0; i < data.m_NumRows; ++i)
        if (!Number(m_Movers.handle, data.m_StartAges[i], 1.0, movers[i], err)) return false;
    return true;
}

bool PSplineMultiTransBuildMethod::Build(const MigrationRatiosData& data, std::string& err) {
    SetPopulationCodes(data);
    std::vector<double> movers, breakpoints;
    WholeAgeBasis basis;
    if (!ParseExtraInfo(err) || !ReadMovers(data, movers, err) || !ScoringBreakpoints(m_Settings, breakpoints, err) ||
        !CheckSplineBasisSize("PSPLINE", breakpoints.size(), m_Settings.degree, err) ||
        !BuildWholeAgeBasis(breakpoints, m_Settings.degree, m_Settings.penaltyOrder, m_Settings.maxAge, basis, err))
        return false;
    const int maxAge = m_Settings.maxAge;
    const int codes = data.m_NumCodes;

    // The fitted rows: the leading ones that end by MaxAge + 1, each with the
    // share of its moves in each of its whole years.
    std::vector<int> lo, hi;
    Matrix weights;
    const double limit = maxAge + 1.0;
    // Stops at the first row that ends past the limit, so later rows are not fitted even if they
    // would end within it.
    for (int i = 0; i < data.m_NumRows && data.m_EndAges[i] <= limit; ++i) {
        const double x = data.m_StartAges[i], e = data.m_EndAges[i];
        double sx = 0.0, se = 0.0;
        if (!CurveSF(x, sx, err) || !CurveSF(e, se, err)) return false;
        // Equal survival at both ends would make the divisor of the weights below 0.
        if (sx == se) {
            err = "No moves in MigrationRatios row starting at age " + FormatNumber(x);
            return false;
        }
        lo.push_back(static_cast<int>(std::min(std::max(std::trunc(x), 0.0), limit)));
        hi.push_back(static_cast<int>(std::min(std::trunc(e), limit)));
        std::vector<double> row(maxAge + 1, 0.0);
        for (int a = 0; a <= maxAge; ++a) {
            if (!(x <= a && a < e)) continue;
            double s0 = 0.0, s1 = 0.0;
            if (!CurveSF(a, s0, err) || !CurveSF(a + 1.0, s1, err)) return false;
            // For a row with whole-number bounds inside the age range the differences telescope,
            // so the weights sum to 1: a row from 20 to 25 spreads its moves over the ages 20 to
            // 24.
            row[a] = (s0 - s1) / (sx - se);
        }
        weights.push_back(std::move(row));
    }
    const int n = static_cast<int>(weights.size());
    if (n == 0) {
        err = "No MigrationRatios rows end at or before MaxAge + 1";
        return false;
    }

    // Destinations in order of their mean share.
    std::vector<double> means(codes, 0.0);
    // The mean runs over all rows of the table, including those left out of the fit, and serves
    // only to order the destinations.
    for (int k = 0; k < codes; ++k) {
        for (int i = 0; i < data.m_NumRows; ++i) means[k] += data.m_Ratios[i][k];
        means[k] /= data.m_NumRows;
    }
    Sorter sorter;
    sorter.m_Ascending = m_Sort;
    std::vector<int> order;
    sorter.IndexSort(means, order);

    // Position p chooses destination order[p] against those after it.
    std::vector<ChoiceData> choices;
    for (int p = 0; p < codes; ++p) {
        ChoiceData choice{basis, lo, hi, weights, std::vector<double>(n), std::vector<double>(n), m_Settings.maxIts};
        for (int i = 0; i < n; ++i) {
            // The share is conditional on not having gone to an earlier destination. Ratios 0.5,
            // 0.3, 0.2 in this order give 0.5, then 0.3 / 0.5 = 0.6, then 1, and the movers at
            // risk shrink by 1, 0.5 and 0.2. When nothing remains the share is set to 1, which
            // avoids 0 / 0, and the row carries no movers.
            double remaining = 0.0;
            for (int q = p; q < codes; ++q) remaining += data.m_Ratios[i][order[q]];
            choice.s[i] = remaining == 0.0 ? 1.0 : data.m_Ratios[i][order[p]] / remaining;
            choice.movers[i] = movers[i] * remaining;
        }
        choices.push_back(std::move(choice));
    }

    // The last position is never fitted and keeps its 1s, so it takes whatever the earlier choices
    // leave and the shares of each age sum to 1.
    Matrix pi(codes, std::vector<double>(maxAge + 1, 1.0));
    std::vector<double> chosen;
    for (int p = 0; p + 1 < codes; ++p) {
        const int k = order[p];
        const std::string& code = data.m_Codes[k];
        // Penalties and criteria are matched by the destination's column, not by its place in the
        // order, and are reused in turn when there are fewer of them than columns. A value above 0
        // is used as given; otherwise the penalty is searched for.
        const double fixed = m_Penalties[k % m_Penalties.size()];
        ChoiceFit fit;
        double lambda = fixed;
        if (fixed > 0.0 ? !FitChoice(choices[p], fixed, code, fit, err)
                        : !ChoosePenalty(choices[p], m_InfoTypes[k % m_InfoTypes.size()], m_PenMin, code, lambda,
                                         fit, err))
            return false;
        chosen.push_back(lambda);
        pi[p] = fit.pi;
        // What remains of each row's moves after this choice.
        for (int i = 0; i < n; ++i) {
            // Weights 0.5 and 0.5 with pi 0.2 and 0.6 give p = 0.4 and rest = 0.6, so they become
            // 0.4 / 0.6 = 0.667 and 0.2 / 0.6 = 0.333, again summing to 1. A row with nothing left
            // gets zeros instead of a division by 0.
            const double rest = 1.0 - fit.p[i];
            for (int a = 0; a <= maxAge; ++a) weights[i][a] = rest == 0.0 ? 0.0 : weights[i][a] * (1.0 - fit.pi[a]) / rest;
        }
    }

    MigrationRatiosData years;
    years.m_Codes = data.m_Codes;
    years.m_NumCodes = codes;
    years.m_NumRows = maxAge + 1;
    for (int a = 0; a <= maxAge; ++a) {
        std::vector<double> ratios(codes, 0.0);
        double rest = 1.0;
        for (int p = 0; p < codes; ++p) {
            // Undoes the conditioning and the ordering at once: pi of 0.5, 0.6 and 1 give shares
            // 0.5, 0.3 and 0.2, each stored in its destination's own column.
            ratios[order[p]] = rest * pi[p][a];
            rest *= 1.0 - pi[p][a];
        }
        years.m_StartAges.push_back(a);
        years.m_EndAges.push_back(a + 1.0);
        years.m_Ratios.push_back(std::move(ratios));
    }
    auto inner = std::make_unique<HybridRatioMultiTransBuildMethod>();
    // The inner method splits the same total curve, now with one row per year of age.
    if (!inner->Build(years, Curve(), err)) return false;
    // The fitted results are stored only from here on, once nothing can fail any more; the
    // settings and population codes were already taken over at the start.
    m_RatioMethod = std::move(inner);
    m_Breakpoints = basis.breakpoints;
    m_Order = order;
    m_ChosenPenalties = chosen;
    m_Shares = years.m_Ratios;
    return true;
}

bool PSplineMultiTransBuildMethod::GetSurvFracs(double x, std::vector<double>* out, std::string& err) const {
    if (!m_RatioMethod) {
        err = "MultiTrans curve has not been built";
        return false;
    }
    return m_RatioMethod->GetSurvFracs(x, out, err);
}

bool PSplineMultiTransBuildMethod::GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const {
    if (!m_RatioMethod) {
        err = "MultiTrans curve has not been built";
        return false;
    }
    return m_RatioMethod->GetSDSurvFracs(x, out, err);
}

namespace {
const bool kRegistered = MultiTransBuildMethodFamily::Register<PSplineMultiTransBuildMethod>("PSPLINE");
}  // namespace
