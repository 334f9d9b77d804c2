#include "migration/ptopals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "migration/migration_queries.h"
#include "migration/probability_clamp.h"
#include "numeric/penalized_scoring.h"
#include "numeric/search_budget.h"
#include "population/pcurve_pool.h"
#include "store/numbers.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row the fit uses: the whole years [lo, hi) it covers (at least one), its
// observed probability and its weight.
struct ScoringRow {
    int lo = 0;
    int hi = 0;
    double y = 0.0;
    double w = 0.0;
};

// The columns [first, last] of the basis functions that are not 0 somewhere
// in the years [lo, hi): the only ones a row's gradient reaches.
struct ColumnRange {
    int first = 0;
    int last = -1;
};

// What a fit at any penalty reads.
struct ScoringProblem {
    const WholeAgeBasis& basis;
    const std::vector<double>& standard;  // at the ages 0 .. MaxAge
    std::vector<ScoringRow> rows;
    std::vector<ColumnRange> columns;  // one per row
    double start = 0.0;                // every coefficient's start value
    int maxIts = 0;
    const std::string& method;
};

struct ScoringFit {
    std::vector<double> coefficients;
    double deviance = 0.0;   // -2 sum w (y ln P - P)
    double dimension = 0.0;  // the effective dimension
};

// q(k) = standard(k) exp(B(k) a); a value of 1 or more, or one that is not a
// number, fails.
bool Probabilities(const WholeAgeBasis& basis, const std::vector<double>& standard, const std::vector<double>& a,
                   const std::string& method, std::vector<double>& q, std::string& err) {
    q.assign(standard.size(), 0.0);
    for (std::size_t k = 0; k < standard.size(); ++k) {
        double eta = 0.0;
        for (std::size_t j = 0; j < a.size(); ++j) eta += basis.rows[k][j] * a[j];
        q[k] = standard[k] * std::exp(eta);
        if (!ClampMigrationProb(q[k], static_cast<double>(k), method, err)) return false;
    }
    return true;
}

// P = 1 - prod (1 - q(k)) over the row's years, and the gradient of ln P,
// ((1 - P) / P) sum q(k) / (1 - q(k)) B(k), over the row's columns.
double GroupedProbability(const ScoringProblem& problem, std::size_t i, const std::vector<double>& q,
                          std::vector<double>& g) {
    const ScoringRow& row = problem.rows[i];
    const ColumnRange& c = problem.columns[i];
    g.assign(problem.basis.Count(), 0.0);
    double logStay = 0.0;
    for (int k = row.lo; k < row.hi; ++k) {
        logStay += std::log1p(-q[k]);
        const double odds = q[k] / (1.0 - q[k]);
        for (int j = c.first; j <= c.last; ++j) g[j] += odds * problem.basis.rows[k][j];
    }
    const double p = -std::expm1(logStay);
    const double scale = p > 0.0 ? (1.0 - p) / p : 0.0;
    for (int j = c.first; j <= c.last; ++j) g[j] *= scale;
    return p;
}

// MaxIts steps of penalised Fisher scoring: with H = sum w P g g' (before
// the penalty), each step solves (H + lambda D'D) a' = sum g w (y - P) + H a.
// The deviance and the effective dimension sum w P g' V g come from the P
// and g at the start of the last step and V, the pseudo-inverse of its
// system. The search's trials solve with kCholeskyFirst, the fit a build
// keeps with kEigen.
bool ScoreFit(const ScoringProblem& problem, double lambda, ScoringFit& fit, std::string& err,
              ScoringSolve solve = ScoringSolve::kEigen) {
    const int k = problem.basis.Count();
    std::vector<double> a(k, problem.start);
    std::vector<double> q, p(problem.rows.size(), 0.0);
    std::vector<std::vector<double>> g(problem.rows.size());
    Matrix inverse;
    for (int step = 0; step < problem.maxIts && SearchBudget::Allows(step); ++step) {
        if (!Probabilities(problem.basis, problem.standard, a, problem.method, q, err)) return false;
        Matrix h(k, std::vector<double>(k, 0.0));
        std::vector<double> z(k, 0.0);
        for (std::size_t i = 0; i < problem.rows.size(); ++i) {
            p[i] = GroupedProbability(problem, i, q, g[i]);
            const ScoringRow& row = problem.rows[i];
            const ColumnRange& c = problem.columns[i];
            for (int u = c.first; u <= c.last; ++u) {
                for (int v = c.first; v <= c.last; ++v) h[u][v] += row.w * p[i] * g[i][u] * g[i][v];
                z[u] += g[i][u] * row.w * (row.y - p[i]);
            }
        }
        std::vector<double> solution;
        if (!PenalizedScoringStep(std::move(h), std::move(z), a, lambda, problem.basis.penalty, 1e-10, solution,
                                  inverse, err, solve)) {
            return false;
        }
        a = std::move(solution);
    }
    double dimension = 0.0, deviance = 0.0;
    for (std::size_t i = 0; i < problem.rows.size(); ++i) {
        const ScoringRow& row = problem.rows[i];
        const ColumnRange& c = problem.columns[i];
        double quad = 0.0;
        for (int u = c.first; u <= c.last; ++u)
            for (int v = c.first; v <= c.last; ++v) quad += g[i][u] * inverse[u][v] * g[i][v];
        dimension += row.w * p[i] * quad;
        deviance += -2.0 * row.w * ((row.y > 0.0 ? row.y * std::log(p[i]) : 0.0) - p[i]);
    }
    fit.coefficients = std::move(a);
    fit.deviance = deviance;
    fit.dimension = dimension;
    return true;
}

// The first and last columns with a basis value other than 0 in [lo, hi).
ColumnRange Columns(const WholeAgeBasis& basis, int lo, int hi) {
    ColumnRange range{basis.Count(), -1};
    for (int a = lo; a < hi; ++a) {
        for (int j = 0; j < basis.Count(); ++j) {
            if (basis.rows[a][j] == 0.0) continue;
            range.first = std::min(range.first, j);
            range.last = std::max(range.last, j);
        }
    }
    return range;
}

}  // namespace

PTopalsBase::PTopalsBase(std::string name, std::string className, double knotSpacing, double searchStart)
    : m_Name(std::move(name)), m_ClassName(std::move(className)), m_SearchStart(searchStart) {
    m_Settings.knotSpacing = knotSpacing;
}

PenaltySearchRule PTopalsBase::SearchRule(double start) {
    PenaltySearchRule rule;
    rule.start = start;
    rule.second = 50.0;
    rule.halving = PenaltyHalving::kWhileNotAtOrBelow;
    rule.bracketScale = PenaltyScale::kLinear;
    rule.tolerance = 0.01;
    rule.bracketFailure = "PTopals: bracketing failed";
    rule.notFinite = "PTopals: criterion not finite at penalty ";
    return rule;
}

bool PTopalsBase::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                              double /*openPersonYears*/, std::string& err) {
    MigrationProbData data;
    return ProbabilitiesFromSF(xend, sf, m_Name, data, err) && BuildFromMP(data, 0.0, err);
}

bool PTopalsBase::BuildFromGP(const GroupedProbData& /*data*/, double /*openLifeExp*/, std::string& err) {
    err = "BuildFromGP not yet implemented for this buildmethod";
    return false;
}

bool PTopalsBase::DoSF(double x, double& S, double& SSF, std::string& err) const {
    return m_Curve.SF(x, S, SSF, err);
}

bool PTopalsBase::PreliminaryProbability(const MigrationBuildMethod& curve, double x, double e, double& out,
                                         std::string& err) {
    double s0 = 0.0, s1 = 0.0, years = 0.0;
    if (!curve.SF(x, s0, years, err) || !curve.SF(e, s1, years, err)) return false;
    if (!(s0 > 0.0)) {
        err = "Err: Zero survival fraction at age " + FormatNumber(x) + " of the preliminary migration curve";
        return false;
    }
    out = 1.0 - s1 / s0;
    return true;
}

bool PTopalsBase::ParseExtraInfo(std::string& err) {
    ExtraInfoReader reader;
    reader.Position(HandleOrNumber(m_Population, {Above(0.0, "Flat population must be positive")}))
        .Position(HandleOrNumber(m_Standard, {Above(0.0, "Flat standard must be positive")}));
    AddScoringKeys(AddSplineKeys(reader, m_Settings), m_Settings);
    return reader.Read(GetExtraInfo(), err);
}

bool PTopalsBase::ReadStandard(std::vector<double>& standard, std::string& err) const {
    standard.assign(m_Settings.maxAge + 1, m_Standard.number);
    if (m_Standard.isNumber) return true;
    for (int k = 0; k <= m_Settings.maxAge; ++k) {
        if (!MigrationProb(m_Standard.handle, k, 1.0, standard[k], err)) return false;
        if (!(standard[k] > 0.0) || !std::isfinite(standard[k])) {
            err = "Non-positive standard probability";
            return false;
        }
    }
    return true;
}

bool PTopalsBase::ReadWeights(const std::vector<Observation>& observations, std::vector<double>& weights,
                              std::string& err) const {
    weights.assign(observations.size(), m_Population.number);
    if (m_Population.isNumber) return true;
    for (std::size_t i = 0; i < observations.size(); ++i)
        if (!Number(m_Population.handle, observations[i].x, 1.0, weights[i], err)) return false;
    return true;
}

bool PTopalsBase::FitObservations(const std::vector<Observation>& observations, std::string& err) {
    std::vector<double> standard, weights;
    if (!ReadStandard(standard, err) || !ReadWeights(observations, weights, err)) return false;
    std::vector<double> breakpoints;
    WholeAgeBasis basis;
    if (!ScoringBreakpoints(m_Settings, breakpoints, err) ||
        !CheckSplineBasisSize(m_Name, breakpoints.size(), m_Settings.degree, err) ||
        !BuildWholeAgeBasis(breakpoints, m_Settings.degree, m_Settings.penaltyOrder, m_Settings.maxAge, basis, err))
        return false;

    // Every coefficient starts at ln(mean of y / width over all rows / mean
    // of the standard).
    double rateSum = 0.0, standardSum = 0.0;
    for (const Observation& o : observations) rateSum += o.y / (o.xend - o.x);
    for (double s : standard) standardSum += s;
    const double n = static_cast<double>(observations.size());
    const double start = std::log((rateSum / n) / (standardSum / static_cast<double>(standard.size())));
    if (!std::isfinite(start)) {
        err = "PTopals: no finite start value";
        return false;
    }

    // The leading rows that end by MaxAge + 1; of them those that cover no
    // whole year (P = 0) stay out of the fit.
    ScoringProblem problem{basis, standard, {}, {}, start, m_Settings.maxIts, m_Name};
    const double limit = m_Settings.maxAge + 1.0;
    for (std::size_t i = 0; i < observations.size() && observations[i].xend <= limit; ++i) {
        const int lo = static_cast<int>(std::min(std::max(std::trunc(observations[i].x), 0.0), limit));
        const int hi = static_cast<int>(std::min(std::trunc(observations[i].xend), limit));
        if (hi <= lo) continue;
        problem.rows.push_back({lo, hi, observations[i].y, weights[i]});
        problem.columns.push_back(Columns(basis, lo, hi));
    }
    if (problem.rows.empty()) {
        err = "Err: PTopals: no data row covers a whole year of age and ends by MaxAge + 1 (" +
              IntToString(m_Settings.maxAge + 1) + ")";
        return false;
    }

    int fits = 0;
    double lambda = m_Settings.penalty;
    if (lambda < 0.0) {
        const LineFunction criterion = [&](double penalty, double& value, std::string&) {
            ++fits;
            ScoringFit trial;
            std::string ignored;
            value = ScoreFit(problem, penalty, trial, ignored, ScoringSolve::kCholeskyFirst)
                        ? InformationCriterion(m_Settings.infoType, trial.deviance, trial.dimension, n)
                        : kNaN;
            return true;
        };
        PenaltyChoice choice;
        if (!SearchPenalty(criterion, SearchRule(m_SearchStart), choice, err)) return false;
        lambda = choice.penalty;
    }
    ScoringFit fit;
    ++fits;
    if (!ScoreFit(problem, lambda, fit, err)) return false;

    std::vector<double> q;
    if (!Probabilities(basis, standard, fit.coefficients, m_Name, q, err)) return false;
    HybridIntensityMigrationBuildMethod curve;
    if (!curve.BuildFromMP(SingleYearRows(q), 0.0, err)) return false;
    m_Curve = std::move(curve);
    m_Coefficients = std::move(fit.coefficients);
    m_Breakpoints = basis.breakpoints;
    m_LastPenalty = lambda;
    m_FitCount = fits;
    return true;
}

PTopals2MigrationBuildMethod::PTopals2MigrationBuildMethod()
    : PTopalsBase("PTOPALS", "PTopals2MigrationBuildMethod", 3.0, 1.0) {}

bool PTopals2MigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                               std::string& err) {
    if (!CheckMigrationProbData(data, Name(), err) || !ParseExtraInfo(err)) return false;
    std::vector<Observation> observations;
    for (std::size_t i = 0; i < data.n; ++i) observations.push_back({data.x[i], data.xend[i], data.value[i]});
    return FitObservations(observations, err);
}

bool PTopals2MigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    HybridIntensityMigrationBuildMethod preliminary;
    if (!PreliminaryFromMR(data, PreprocessingFailure(), preliminary, err)) return false;
    if (!ParseExtraInfo(err)) return false;
    std::vector<Observation> observations;
    for (std::size_t i = 0; i < data.n; ++i) {
        Observation o{data.x[i], data.xend[i], 0.0};
        if (!PreliminaryProbability(preliminary, o.x, o.xend, o.y, err)) return false;
        observations.push_back(o);
    }
    return FitObservations(observations, err);
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<PTopals2MigrationBuildMethod>("PTOPALS");
}  // namespace
