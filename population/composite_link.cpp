/*
 * Estimates single-year counts from grouped ones by penalised Newton steps and turns them into a
 * curve. Compose sums the counts implied by the coefficients into groups, and Fit repeats Compose
 * and a banded solve until the steps stop mattering or run out. FitOrSearch wraps Fit, choosing
 * the penalty through InfoCriterion when a negative one asks for it, and FitAndFinish feeds the
 * resulting counts to the curve that answers later queries. The ranges from CoverGroups index the
 * basis rows, so both must be made for the same maximum age.
 */
#include "population/composite_link.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "numeric/linear_algebra.h"
#include "numeric/penalized_scoring.h"
#include "numeric/search_budget.h"
#include "population/pclm.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Singular values below this share of the largest count as zero.
constexpr double kSvdThreshold = 1e-10;

// A criterion name in any case: its code, or -1.
int InfoTypeCode(const std::string& text) {
    const std::string upper = ToUpper(text);
    if (upper == "BIC") return kPclmBic;
    if (upper == "AIC") return kPclmAic;
    if (upper == "HQC") return kPclmHqc;
    if (upper == "AICC") return kPclmAicc;
    return -1;
}

// trunc(a) clamped to [0, top], as an age index.
int AgeIndex(double a, int top) { return static_cast<int>(std::clamp(std::trunc(a), 0.0, static_cast<double>(top))); }

// The columns in which row i of the basis is not zero, first[i] .. last[i]
// (first > last: a row of zeros, an age the basis does not reach). B-spline
// rows hold at most order values side by side, identity rows one, so the
// sums below run over these bands only.
struct Bands {
    std::vector<int> first, last;
};

// Takes the outermost non-zero columns, so zeros between them stay inside the band: 0, 2, 0, 3, 0
// gives 1 .. 3. A row of zeros keeps first at the row's size and last at -1, which the callers
// recognise by first > last.
Bands FindBands(const Matrix& basis) {
    Bands bands;
    for (const std::vector<double>& row : basis) {
        int first = static_cast<int>(row.size()), last = -1;
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            if (row[c] == 0.0) continue;
            first = std::min(first, c);
            last = c;
        }
        bands.first.push_back(first);
        bands.last.push_back(last);
    }
    return bands;
}

// gamma_i = exp(sum_k B_ik alpha_k), 0 where the basis does not reach age i.
std::vector<double> SingleYearCounts(const Matrix& basis, const Bands& bands, const std::vector<double>& coef) {
    std::vector<double> gamma(basis.size(), 0.0);
    for (std::size_t i = 0; i < basis.size(); ++i) {
        // Without this skip the empty sum would leave eta at 0, and exp would report one person at
        // an age the basis does not reach.
        if (bands.first[i] > bands.last[i]) continue;
        double eta = 0.0;
        for (int c = bands.first[i]; c <= bands.last[i]; ++c) eta += basis[i][c] * coef[c];
        gamma[i] = std::exp(eta);
    }
    return gamma;
}

// The state of one Newton step: the group sums, the gradients of ln mu_j
// (X[j][c - from[j]] for the columns from[j] .. to[j] where row j may be
// non-zero; to < from: none) and the weights.
struct Composition {
    std::vector<double> mu;
    std::vector<std::vector<double>> X;
    std::vector<int> from, to;
    std::vector<double> w;
};

// Works in two passes per group: the first finds the columns its ages touch, so that x can be
// sized, the second sums gamma into mu and gamma times the basis row into x. Dividing by mu then
// turns the gradient of mu into that of ln mu. With an identity basis and single-year counts 2 and
// 6, mu is 8 and x is 0.25, 0.75.
Composition Compose(const CompositeLinkModel& model, const Bands& bands, const std::vector<double>& coef) {
    const std::vector<double> gamma = SingleYearCounts(model.basis, bands, coef);
    const CoveredGroups& g = model.groups;
    const std::size_t n = g.y.size();
    const int k = static_cast<int>(coef.size());
    Composition out{std::vector<double>(n, 0.0), std::vector<std::vector<double>>(n), std::vector<int>(n, k),
                    std::vector<int>(n, -1), std::vector<double>(n, 1.0)};
    for (std::size_t j = 0; j < n; ++j) {
        for (int i = g.lo[j]; i < g.hi[j]; ++i) {
            if (bands.first[i] > bands.last[i]) continue;
            out.from[j] = std::min(out.from[j], bands.first[i]);
            out.to[j] = std::max(out.to[j], bands.last[i]);
        }
        if (out.to[j] < out.from[j]) continue;
        std::vector<double>& x = out.X[j];
        x.assign(out.to[j] - out.from[j] + 1, 0.0);
        for (int i = g.lo[j]; i < g.hi[j]; ++i) {
            if (bands.first[i] > bands.last[i]) continue;
            out.mu[j] += gamma[i];
            for (int c = bands.first[i]; c <= bands.last[i]; ++c) x[c - out.from[j]] += gamma[i] * model.basis[i][c];
        }
        // A group that reaches the basis can still sum to 0 when exp underflows. Its gradient
        // would be 0 / 0, so it is emptied and its column range reset, which keeps it out of the
        // sums and the bandwidth in Fit.
        if (out.mu[j] != 0.0) {
            for (double& v : x) v /= out.mu[j];
        } else {
            x.clear();
            out.to[j] = -1;
            out.from[j] = k;
        }
        if (model.normal) out.w[j] = out.mu[j] / model.variances[j];
    }
    return out;
}

// How far a Newton step moved the coefficients, relative to the largest (or
// to 1).
double Moved(const std::vector<double>& before, const std::vector<double>& after) {
    double scale = 1.0, moved = 0.0;
    for (std::size_t c = 0; c < after.size(); ++c) {
        scale = std::max(scale, std::abs(after[c]));
        moved = std::max(moved, std::abs(after[c] - before[c]));
    }
    return moved / scale;
}

// Newton's steps shrink quadratically until rounding stops them: a step of
// 1e-12 or less, or one of 1e-6 or less that is no smaller than the step
// before it, has reached that floor, and the steps after it would only
// move the fit about within it.
bool AtRoundingFloor(double moved, double previous) {
    return moved <= 1e-12 || (moved <= 1e-6 && moved >= previous);
}

double Deviance(const CompositeLinkModel& model, const std::vector<double>& mu) {
    const std::vector<double>& y = model.groups.y;
    double dev = 0.0;
    for (std::size_t j = 0; j < y.size(); ++j) {
        if (model.normal) {
            dev += (y[j] - mu[j]) * (y[j] - mu[j]) / model.variances[j];
        } else {
            // An empty group adds 2 mu: the logarithmic term tends to 0 with y, while evaluating
            // it at y = 0 would multiply 0 by minus infinity.
            dev += 2.0 * ((y[j] > 0.0 ? y[j] * std::log(y[j] / mu[j]) : 0.0) - (y[j] - mu[j]));
        }
    }
    return dev;
}

}  // namespace

// Adds a charge for the effective dimension to the deviance; n is the number of groups, not of
// persons. NaN marks a criterion without a value, such as HQC with a single group, where ln 1 = 0
// has no logarithm.
double InfoCriterion(int infoType, double deviance, double dimension, int n) {
    switch (infoType) {
        case kPclmBic: return n > 0 ? deviance + dimension * std::log(n) : kNaN;
        case kPclmAic: return deviance + 2.0 * dimension;
        case kPclmHqc: return n > 0 && std::log(n) > 0.0 ? deviance + 2.0 * dimension * std::log(std::log(n)) : kNaN;
        case kPclmAicc: {
            const double room = n - dimension - 1.0;
            // The negated test also sends a NaN dimension here. With 10 groups and dimension 3 the
            // room is 6 and the charge is 6 + 24 / 6 = 10; it grows without bound as the room
            // shrinks to 0, hence infinity from there on.
            if (!(room > 0.0)) return kInfinity;
            return deviance + 2.0 * dimension + 2.0 * dimension * (dimension + 1.0) / room;
        }
        default: return kNaN;
    }
}

CoveredGroups CoverGroups(const PCurveData& data, int maxAge) {
    CoveredGroups g;
    g.y = data.m_Number;
    for (int j = 0; j < data.m_N; ++j) {
        // The clamp to maxAge + 1 keeps both bounds usable as row limits. With maxAge 110 an open
        // group from 85 gets 85 and 111, thus ages 85 to 110, while one from 120 gets 111 twice
        // and covers nothing.
        g.lo.push_back(AgeIndex(data.m_X[j], maxAge + 1));
        g.hi.push_back(AgeIndex(std::min(data.m_Xend[j], maxAge + 1.0), maxAge + 1));
    }
    return g;
}

bool CheckCounts(const PCurveData& data, const std::string& method, std::string& err) {
    for (int j = 0; j < data.m_N; ++j) {
        const double y = data.m_Number[j];
        if (y >= 0.0 && std::isfinite(y)) continue;
        err = "Err: " + method + ": the group from age " + FormatNumber(data.m_X[j]) + " holds " + FormatNumber(y) +
              " persons; counts must be numbers of at least 0.";
        return false;
    }
    return true;
}

bool CheckCoverage(const PCurveData& data, const CoveredGroups& groups, const std::vector<bool>& modelled,
                   const std::string& method, const std::string& what, std::string& err) {
    for (std::size_t j = 0; j < groups.y.size(); ++j) {
        if (!(groups.y[j] > 0.0)) continue;
        bool covers = false;
        for (int i = groups.lo[j]; i < groups.hi[j] && !covers; ++i) covers = modelled[i];
        if (covers) continue;
        err = "Err: " + method + ": the group from age " + FormatNumber(data.m_X[j]) + " holds " +
              FormatNumber(groups.y[j]) + " persons but covers no " + what + ".";
        return false;
    }
    return true;
}

bool CompositeLinkModel::Fit(double lambda, CompositeLinkFit& fit, std::string& err) const {
    const Bands bands = FindBands(basis);
    // Each call starts afresh from the model's own coefficients, so the trials of a penalty search
    // do not influence one another.
    std::vector<double> coef = start;
    const int k = static_cast<int>(coef.size());
    const std::size_t n = groups.y.size();
    const int penaltyBand = HalfBandwidth(penalty);
    Composition last;
    ScoringInverse H;
    // Infinity lets the first step end the loop only by the 1e-12 limit, as there is no earlier
    // step to compare with.
    double previousMove = std::numeric_limits<double>::infinity();
    for (int step = 0; step < maxIts && SearchBudget::Allows(step); ++step) {
        last = Compose(*this, bands, coef);
        int band = penaltyBand;
        // The product of a gradient with itself fills as many diagonals below the main one as its
        // column span: columns 3 .. 7 need 4. A group with no columns has a negative span and
        // leaves band alone.
        for (std::size_t j = 0; j < n; ++j) band = std::max(band, last.to[j] - last.from[j]);
        // M + lambda P by its lower band, and z = X'W(y - mu) + M alpha with
        // M alpha = sum_j mu_j w_j X_j (X_j . alpha).
        BandMatrix A(k, band);
        std::vector<double> z(k, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            const std::vector<double>& x = last.X[j];
            const int from = last.from[j];
            const double mw = last.mu[j] * last.w[j];
            const double rw = (groups.y[j] - last.mu[j]) * last.w[j];
            double dot = 0.0;
            for (std::size_t c = 0; c < x.size(); ++c) dot += x[c] * coef[from + c];
            for (std::size_t a = 0; a < x.size(); ++a) {
                // The term mw * dot adds this group's share of M alpha, so z is complete without a
                // separate product with the finished matrix.
                z[from + a] += (rw + mw * dot) * x[a];
                for (std::size_t b = 0; b <= a; ++b) A(from + a, from + b) += mw * x[a] * x[b];
            }
        }
        // The penalty goes into A alone: z holds M alpha without it, which makes the solution the
        // new coefficients themselves rather than an increment.
        for (int i = 0; i < k; ++i) {
            for (int j = std::max(0, i - penaltyBand); j <= i; ++j) A(i, j) += lambda * penalty[i][j];
        }
        const std::vector<double> before = coef;
        if (!BandedScoringStep(A, z, kSvdThreshold, coef, H, err)) return false;
        const double moved = Moved(before, coef);
        // The later steps would move nothing but rounding.
        if (AtRoundingFloor(moved, previousMove)) break;
        previousMove = moved;
    }
    // This is the trace of H M, gathered group by group as mu w x' H x. All four belong to the
    // same step, which began at the coefficients before the final update, so coef is one update
    // ahead of the reported deviance and dimension.
    double dimension = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::vector<double>& x = last.X[j];
        const int from = last.from[j];
        double quadratic = 0.0;
        for (std::size_t a = 0; a < x.size(); ++a) {
            double row = 0.0;
            for (std::size_t b = 0; b < x.size(); ++b) row += H(from + a, from + b) * x[b];
            quadratic += x[a] * row;
        }
        dimension += last.mu[j] * last.w[j] * quadratic;
    }
    fit.coef = std::move(coef);
    fit.deviance = Deviance(*this, last.mu);
    fit.dimension = dimension;
    return true;
}

std::vector<double> CompositeLinkModel::Counts(const std::vector<double>& coef) const {
    std::vector<double> counts = SingleYearCounts(basis, FindBands(basis), coef);
    // Ages outside every group have no count behind them, so their extrapolated values are cleared
    // even where the basis reaches them.
    std::vector<bool> covered(basis.size(), false);
    for (std::size_t j = 0; j < groups.y.size(); ++j) {
        for (int i = groups.lo[j]; i < groups.hi[j]; ++i) covered[i] = true;
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (!covered[i]) counts[i] = 0.0;
    }
    return counts;
}

PenaltySearchRule CompositeLinkSearchRule() {
    PenaltySearchRule rule;
    rule.start = 100.0;
    rule.second = 500.0;
    rule.halving = PenaltyHalving::kWhileAbove;
    rule.collapse = PenaltyCollapse::kAfterAllHalvings;
    rule.bracketScale = PenaltyScale::kLogarithmic;
    rule.tolerance = 0.01;
    return rule;
}

bool FitOrSearch(const CompositeLinkModel& model, double lambda, int infoType, double& chosen,
                 CompositeLinkFit& fit, int& fits, std::string& err) {
    fits = 0;
    if (lambda < 0.0) {
        const int n = static_cast<int>(model.groups.y.size());
        const LineFunction criterion = [&](double trial, double& value, std::string&) {
            CompositeLinkFit at;
            // A failed trial neither ends the search nor leaves its message in err: the text goes
            // to a throwaway string and the failure shows as NaN.
            std::string ignored;
            ++fits;
            value = model.Fit(trial, at, ignored) ? InfoCriterion(infoType, at.deviance, at.dimension, n) : kNaN;
            return true;
        };
        PenaltyChoice choice;
        if (!SearchPenalty(criterion, CompositeLinkSearchRule(), choice, err)) return false;
        lambda = choice.penalty;
    }
    // The trials keep only their criterion value, so the chosen penalty is fitted once more: 12
    // trials make fits 13. chosen is set only when this fit succeeds.
    ++fits;
    if (!model.Fit(lambda, fit, err)) return false;
    chosen = lambda;
    return true;
}

ExtraInfoMessage Unparsed(const std::string& name) {
    return ThenValue("Problem parsing value of " + name + " extra info element :");
}

ExtraInfoSetter MaxAgeSetter(int& target, int maxAge) {
    return WholeNumber(target,
                       {AtLeast(0.0, "MaxAge < 0"),
                        AtMost(maxAge, ThenValue("Err: MaxAge above " + std::to_string(maxAge) + ": "))},
                       Unparsed("MaxAge"));
}

ExtraInfoSetter OrderSetter(int& target) {
    return WholeNumber(target, {Above(0.0, ThenValue("Penalty order non-positive: "))}, Unparsed("Order"));
}

ExtraInfoSetter PenaltySetter(CompositeLinkOptions& options) {
    // A number is tried first and leaves infoType as it was; a name sets both the criterion and
    // the negative penalty that makes FitOrSearch search. options is captured by reference, so it
    // must outlive the setter.
    return Text([&options](const std::string& value, std::string& err) {
        double x = 0.0;
        if (ParseDouble(value, x)) {
            options.penalty = x;
            return true;
        }
        const int code = InfoTypeCode(value);
        if (code < 0) {
            err = "Problem parsing value of Penalty extra info element :" + value;
            return false;
        }
        options.infoType = code;
        options.penalty = -1.0;
        return true;
    });
}

ExtraInfoSetter InfoTypeSetter(int& target) {
    return Text([&target](const std::string& value, std::string& err) {
        const int code = InfoTypeCode(value);
        if (code < 0) {
            err = "Unknown InfoType: " + value;
            return false;
        }
        target = code;
        return true;
    });
}

ExtraInfoSetter MaxItsSetter(int& target) {
    return WholeNumber(target,
                       {AtLeast(1.0, ThenValue("Non-positive MaxIts: ")), AtMost(100.0, ThenValue("Err: MaxIts above 100: "))},
                       Unparsed("MaxIts"));
}

bool CompositeLinkPCurveBuildMethod::DoGetNumber(double x, double& density, double& cumulative,
                                                 std::string& err) const {
    return m_Final.GetNumber(x, density, cumulative, err);
}

bool CompositeLinkPCurveBuildMethod::FitAndFinish(const CompositeLinkModel& model, double penalty, int order,
                                                  int infoType, std::string& err) {
    Figures figures;
    CompositeLinkFit fit;
    int fits = 0;
    if (!FitOrSearch(model, penalty, infoType, figures.penalty, fit, fits, err)) return false;
    figures.order = order;
    figures.dev = fit.deviance;
    figures.dim = fit.dimension;
    figures.info = InfoCriterion(infoType, fit.deviance, fit.dimension, static_cast<int>(model.groups.y.size()));
    const std::vector<double> counts = model.Counts(fit.coef);
    PCurveData rows;
    rows.m_N = static_cast<int>(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // exp overflows once eta passes about 709.8, which would put an infinite count into the
        // curve.
        if (!std::isfinite(counts[i])) {
            err = "Err: The fitted count at age " + std::to_string(i) + " is not a finite number.";
            return false;
        }
        rows.m_X.push_back(static_cast<double>(i));
        rows.m_Xend.push_back(i + 1.0);
    }
    rows.m_Use.assign(counts.size(), 1.0);
    rows.m_Number = counts;
    HybridExponentialPCurveBuildMethod curve;
    if (!curve.BuildFromNumbers(rows, err)) return false;
    // Members change only after every step has succeeded, so a failed rebuild leaves the previous
    // curve and its figures together.
    m_Final = std::move(curve);
    m_Figures = figures;
    m_TrialFits = fits;
    return true;
}

void CompositeLinkPCurveBuildMethod::AddLeadingFigures(PropertyTable& table) const {
    // After a search this is the penalty chosen, not the negative value that asked for it.
    table.At("Penalty") = {PropertyValue(m_Figures.penalty)};
    table.At("Order") = {PropertyValue(m_Figures.order)};
}

void CompositeLinkPCurveBuildMethod::AddFitFigures(PropertyTable& table) const {
    table.At("Info") = {PropertyValue(m_Figures.info)};
    table.At("Dim") = {PropertyValue(m_Figures.dim)};
    table.At("Dev") = {PropertyValue(m_Figures.dev)};
}
