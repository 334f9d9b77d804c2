/*
 * Fits a smooth age pattern of death rates to rates given over age intervals and hands the result
 * to a hybrid-force curve. DoBuildFromDR runs Prepare, FitCoefficients and BuildCurve in that
 * order, each reading members the step before it filled. A fit turns coefficients into one-year
 * rates, aggregates these to the data intervals and takes penalised scoring steps. A successful
 * build releases the basis rows, so the fitting methods need a new Prepare before they are called
 * again.
 */
#include "mortality/ptopals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/measures.h"
#include "mortality/topals.h"
#include "numeric/penalized_scoring.h"
#include "numeric/penalty_search.h"
#include "numeric/search_budget.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Relative threshold below which singular values of the scoring system are dropped.
constexpr double kSvdThreshold = 1e-10;
// The model rate of a first interval that has none of its own.
constexpr double kFallbackRate = 0.6;

const bool kRegistered = RegisterMortBuildMethod<PTopalsMortBuildMethod>("PTOPALS");

}  // namespace

bool PTopalsMortBuildMethod::SetInfoType(const std::string& text, std::string& err) {
    return SetPTopalsInfoType(text, kCriterionAic, m_Settings, err);
}

bool PTopalsMortBuildMethod::SetExtraInfo(std::string& err) {
    return ReadPTopalsExtraInfo(m_ExtraInfo, kCriterionAic, AtLeast(0.0, ThenValue("Negative penalty order: ")),
                                m_Settings, err);
}

// The extra info is read first because MAXAGE or the last of the KNOTS fixes how many standard
// rates and basis rows follow.
bool PTopalsMortBuildMethod::Prepare(const MortData& data, std::string& err) {
    if (!CheckObservedRates(data, "PTOPALS", err)) return false;
    m_Observed = data.value;
    m_X = data.x;
    m_Xend = data.xend;
    m_Count = static_cast<int>(data.n);
    return SetExtraInfo(err) && ComputeStandardRates(err) && ComputeExposures(err) && PrepareBasis(err);
}

bool PTopalsMortBuildMethod::ComputeStandardRates(std::string& err) {
    if (!CheckPTopalsMaxAge(m_Settings.maxAge, err)) return false;
    const int count = m_Settings.maxAge + 1;
    if (m_Settings.standard.isNumber) {
        m_StandardRates.assign(static_cast<std::size_t>(count), m_Settings.standard.number);
        return true;
    }
    return ReadStandardRates(m_Settings.standard.handle, count, m_StandardRates, err);
}

bool PTopalsMortBuildMethod::ComputeExposures(std::string& err) {
    return PTopalsExposures(m_Settings.population, m_X, m_Xend, m_Exposure, err);
}

bool PTopalsMortBuildMethod::Breakpoints(std::vector<double>& breakpoints, std::string& err) const {
    if (m_Settings.knotsGiven) {
        breakpoints = m_Settings.knots;
    } else {
        // 0, 1, 1 + h, ..., 1 + (c - 1) h and MaxAge, c = ceil((MaxAge - 1) / h).
        const double c = std::ceil((m_Settings.maxAge - 1.0) / m_Settings.knotSpacing);
        // With MaxAge 110, spacing 2 and degree 1, c = ceil(109 / 2) = 55: the breakpoints 0, 1,
        // 3, ..., 109, 110 number 57 and give 57 basis functions. The limit is tested in floating
        // point before c is cast to int, since a tiny spacing would overflow the cast.
        if (c + 2.0 + m_Settings.degree - 1.0 > kMaxBasis) {
            err = "Err: PTOPALS: a knot spacing of " + FormatNumber(m_Settings.knotSpacing) + " up to age " +
                  std::to_string(m_Settings.maxAge) + " gives more than " + std::to_string(kMaxBasis) +
                  " basis functions.";
            return false;
        }
        breakpoints.assign(1, 0.0);
        for (int k = 0; k < static_cast<int>(c); ++k) breakpoints.push_back(1.0 + k * m_Settings.knotSpacing);
        breakpoints.push_back(m_Settings.maxAge);
    }
    return CheckBasisCount("PTOPALS", static_cast<double>(breakpoints.size()), m_Settings.degree, kMaxBasis, err);
}

bool PTopalsMortBuildMethod::PrepareBasis(std::string& err) {
    std::vector<double> breakpoints;
    if (!Breakpoints(breakpoints, err) ||
        !BuildWholeAgeBasis(breakpoints, m_Settings.degree, m_Settings.order, m_Settings.maxAge, m_Basis, err)) {
        return false;
    }
    // Besides resetting the coefficients this fixes K: SelectPenalty reads the size of
    // m_Coefficients before a fit has filled it.
    m_Coefficients.assign(m_Basis.Count(), 0.0);
    return true;
}

bool PTopalsMortBuildMethod::StandardRate(std::size_t i, double& rate, std::string& err) const {
    if (m_Settings.standard.isNumber) {
        rate = m_Settings.standard.number;
        return true;
    }
    return DeathRate(m_Settings.standard.handle, m_X[i], m_Xend[i] - m_X[i], rate, err);
}

// B-splines sum to 1 at the ages they cover, so equal coefficients scale the entire standard by
// one ratio. With sums of 50 observed and 100 standard each coefficient is ln 0.5 = -0.693, and
// the model starts at half the standard.
bool PTopalsMortBuildMethod::StartCoefficients(std::vector<double>& alpha, std::string& err) const {
    double observed = 0.0, standard = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        double s = 0.0;
        if (!StandardRate(i, s, err)) return false;
        observed += m_Exposure[i] * m_Observed[i];
        standard += m_Exposure[i] * s;
    }
    if (!(observed > 0.0)) {
        err = "Non-positive weighted sum of observed rates";
        return false;
    }
    if (!(standard > 0.0)) {
        err = "Non-positive weighted sum of standard rates";
        return false;
    }
    alpha.assign(m_Basis.rows.empty() ? 0 : m_Basis.rows[0].size(), std::log(observed / standard));
    return true;
}

void PTopalsMortBuildMethod::ModelRates(const std::vector<double>& alpha, std::vector<double>& mu) const {
    mu.resize(m_Basis.rows.size());
    for (std::size_t a = 0; a < mu.size(); ++a) {
        double eta = 0.0;
        for (std::size_t j = 0; j < alpha.size(); ++j) eta += m_Basis.rows[a][j] * alpha[j];
        // The cap keeps a large upward step within the range check of GroupedRates, which a rate
        // of 2 or more fails; at the cap q = 1 / 1.5 = 0.667.
        mu[a] = std::min(m_StandardRates[a] * std::exp(eta), 1.0);
    }
}

// With l[d] = exp(-(mu[0] + ... + mu[d-1])) and T[c] the years lived from 0
// to c, an interval [D, A) of whole years has the model rate
// M = (l[D] - l[A]) / (T[A] - T[D]). Its derivatives by mu[a] come from
// G[d][a] = dl[d]/dmu[a] = -l[d] for a < d (else 0) and U[c][a] = dT[c]/dmu[a].
bool PTopalsMortBuildMethod::GroupedRates(const std::vector<double>& mu, std::vector<double>& rates, Matrix& design,
                                          std::string& err) const {
    const std::size_t n = mu.size();
    std::vector<double> l(n + 1, 1.0), t(n + 1, 0.0);
    for (std::size_t a = 0; a < n; ++a) {
        const double q = mu[a] / (1.0 + 0.5 * mu[a]);
        // q reaches 1 at a rate of 2. The test also stops a rate of 0, by which the lines below
        // divide, and a NaN.
        if (!(q > 0.0 && q < 1.0)) {
            err = "DeathProb out of range";
            return false;
        }
        l[a + 1] = l[a] * std::exp(-mu[a]);
        t[a + 1] = t[a] + (l[a] - l[a + 1]) / mu[a];
    }
    const auto g = [&l](std::size_t d, std::size_t a) { return a < d ? -l[d] : 0.0; };
    // U[c][a] is 0 for a >= c: row c holds c values.
    std::vector<std::vector<double>> u(n + 1);
    // Each row builds on the one before, because T[c] = T[c-1] + (l[c-1] - l[c]) / mu[c-1]; the
    // inner loop differentiates the survivors in the numerator.
    for (std::size_t c = 1; c <= n; ++c) {
        u[c].assign(c, 0.0);
        for (std::size_t a = 0; a < c; ++a) {
            const double before = a < c - 1 ? u[c - 1][a] : 0.0;
            u[c][a] = before + (g(c - 1, a) - g(c, a)) / mu[c - 1];
        }
        // mu[c-1] is also the divisor of that year, so its own column gets this second term of the
        // quotient rule.
        u[c][c - 1] -= (l[c - 1] - l[c]) / (mu[c - 1] * mu[c - 1]);
    }
    const auto uAt = [&u](std::size_t c, std::size_t a) { return a < c ? u[c][a] : 0.0; };

    // The columns where each age's basis row is not 0.
    const std::size_t k = m_Basis.rows.empty() ? 0 : m_Basis.rows[0].size();
    // The start values k and 0 leave an empty range for a row of zeros, which the innermost loop
    // below then skips.
    std::vector<std::size_t> first(n, k), last(n, 0);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t j = 0; j < k; ++j) {
            if (m_Basis.rows[a][j] == 0.0) continue;
            first[a] = std::min(first[a], j);
            last[a] = j + 1;
        }
    }

    const std::size_t count = m_X.size();
    rates.assign(count, 0.0);
    design.assign(count, std::vector<double>(k, 0.0));
    double previous = kFallbackRate;
    for (std::size_t i = 0; i < count; ++i) {
        if (m_X[i] > m_Settings.maxAge) {
            err = "DeathRate: Xbeg > AgeMax";
            return false;
        }
        const std::size_t d = static_cast<std::size_t>(m_X[i]);
        // An interval that is open or runs past the last modelled year is cut at n = MaxAge + 1:
        // with MaxAge 110, [85, infinity) aggregates the years 85 to 110.
        const std::size_t end = IsPositiveInfinity(m_Xend[i]) || m_Xend[i] > static_cast<double>(n)
                                    ? n
                                    : static_cast<std::size_t>(m_Xend[i]);
        const double e = t[end] - t[d];
        // Survivorship can underflow to 0 at high rates, leaving nothing to divide. Such an
        // interval repeats the rate of the one before it, or takes kFallbackRate when it is the
        // first.
        const bool own = l[d] > 0.0 && l[end] > 0.0 && l[end] <= l[d] && e > 0.0;
        rates[i] = own ? (l[d] - l[end]) / e : previous;
        previous = rates[i];
        if (!(e > 0.0)) continue;
        const double deaths = l[d] - l[end];
        for (std::size_t a = 0; a < end; ++a) {
            // Quotient rule on M = deaths / e, then dmu[a]/dalpha[j] = mu[a] B[a][j]. For a < d
            // the terms cancel up to rounding, as earlier deaths shrink numerator and denominator
            // alike. Over a single year [d, d + 1) M is mu[d] itself, so r = 1 at a = d and the
            // row, once divided by the rate, is the basis row of age d.
            const double r = (g(d, a) - g(end, a)) / e - deaths / (e * e) * (uAt(end, a) - uAt(d, a));
            if (r == 0.0) continue;
            for (std::size_t j = first[a]; j < last[a]; ++j) design[i][j] += r * mu[a] * m_Basis.rows[a][j];
        }
        for (double& x : design[i]) x /= rates[i];
    }
    return true;
}

// Runs a set number of steps without a convergence test, unless SearchBudget stops it sooner. The
// outputs are written only on success.
bool PTopalsMortBuildMethod::PenalizedFit(double lambda, std::vector<double>& alphaOut, double& deviance, double& edf,
                                          std::string& err) const {
    std::vector<double> alpha;
    if (!StartCoefficients(alpha, err)) return false;
    const std::size_t n = m_X.size();
    std::vector<double> mu, rates, weights(n, 0.0), residuals(n, 0.0), b;
    Matrix design, f, inverse;
    for (int step = 0; step < m_Settings.maxIts && SearchBudget::Allows(step); ++step) {
        ModelRates(alpha, mu);
        if (!GroupedRates(mu, rates, design, err)) return false;
        for (std::size_t i = 0; i < n; ++i) {
            // The weight is the expected deaths and the residual the observed deaths in excess of
            // them: 3000 persons, a model rate of 0.01 and an observed 0.012 give 30 and 6.
            weights[i] = m_Exposure[i] * rates[i];
            residuals[i] = m_Exposure[i] * (m_Observed[i] - rates[i]);
        }
        ScoringSystem(alpha.size(), design, weights, residuals, f, b);
        std::vector<double> next;
        if (!PenalizedScoringStep(std::move(f), std::move(b), alpha, lambda, m_Basis.penalty, kSvdThreshold, next,
                                  inverse, err, ScoringSolve::kCholeskyFirst)) {
            return false;
        }
        alpha = std::move(next);
    }
    // The loop leaves rates, weights, design and inverse as of the coefficients that entered the
    // last step, so edf and deviance describe those, while alpha is one step further.
    edf = EffectiveDimension(design, weights, inverse);
    deviance = 0.0;
    // Terms that depend on the data alone are left out; they are the same for any penalty, so
    // comparing criteria is unaffected.
    for (std::size_t i = 0; i < n; ++i) deviance += m_Exposure[i] * (m_Observed[i] * std::log(rates[i]) - rates[i]);
    deviance *= -2.0;
    alphaOut = std::move(alpha);
    return true;
}

double PTopalsMortBuildMethod::InfoCriterion(double lambda) const {
    std::vector<double> alpha;
    double deviance = 0.0, edf = 0.0;
    std::string err;
    if (!PenalizedFit(lambda, alpha, deviance, edf, err)) return kNaN;
    return InformationCriterion(m_Settings.infoType, deviance, edf, static_cast<double>(m_Count));
}

bool PTopalsMortBuildMethod::SelectPenalty(std::vector<double>& alpha, double& deviance, double& edf,
                                           std::string& err) {
    PenaltySearchRule rule;
    rule.start = 0.0001;
    rule.second = 0.01;
    rule.halving = PenaltyHalving::kWhileNotAtOrBelow;
    rule.bracketScale = PenaltyScale::kLogarithmic;
    rule.tolerance = 0.01;
    // Returns true even for a NaN, so a penalty whose fit fails enters the search as a value and
    // not as an error.
    const LineFunction criterion = [this](double lambda, double& value, std::string&) {
        value = InfoCriterion(lambda);
        return true;
    };
    PenaltyChoice choice;
    if (!SearchPenalty(criterion, rule, choice, err)) return false;
    // Fewer than 2K/7 leaves too little smoothing for K coefficients.
    const double least = 2.0 * static_cast<double>(m_Coefficients.size()) / 7.0;
    // For K = 57 the floor is 114 / 7 = 16.3, so a chosen 5 is raised to 16.3 and a chosen 40
    // stays.
    const double lambda = least > choice.penalty ? least : choice.penalty;
    m_FitCount = choice.evaluations + 1;
    if (!PenalizedFit(lambda, alpha, deviance, edf, err)) return false;
    // Stored after the fit has succeeded, so a failure leaves the penalty negative and the next
    // FitCoefficients searches again.
    m_Settings.penalty = lambda;
    return true;
}

bool PTopalsMortBuildMethod::FitCoefficients(std::string& err) {
    std::vector<double> alpha;
    double deviance = 0.0, edf = 0.0;
    if (m_Settings.penalty < 0.0) {
        if (!SelectPenalty(alpha, deviance, edf, err)) return false;
    } else {
        m_FitCount = 1;
        if (!PenalizedFit(m_Settings.penalty, alpha, deviance, edf, err)) return false;
    }
    m_Coefficients = std::move(alpha);
    return true;
}

bool PTopalsMortBuildMethod::BuildCurve(std::string& err) {
    MortData data;
    for (std::size_t a = 0; a < m_Basis.rows.size(); ++a) {
        double eta = 0.0;
        for (std::size_t j = 0; j < m_Coefficients.size(); ++j) eta += m_Basis.rows[a][j] * m_Coefficients[j];
        const double rate = m_StandardRates[a] * std::exp(eta);
        // The cap of ModelRates does not apply here, so a large eta can overflow exp; this check
        // keeps such a rate from the curve.
        if (!std::isfinite(rate)) {
            err = "Err: PTOPALS: the fitted death rate at age " + std::to_string(a) + " is not a finite number.";
            return false;
        }
        data.x.push_back(static_cast<double>(a));
        data.xend.push_back(static_cast<double>(a + 1));
        data.use.push_back(1.0);
        data.value.push_back(rate);
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    // Built aside and moved in at the end, so a failed rebuild leaves the former curve in m_Curve.
    HybridForceMortBuildMethod curve;
    if (!curve.BuildFromDR(data, err)) return false;
    m_Curve = std::move(curve);
    return true;
}

bool PTopalsMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    m_FitCount = 0;
    if (!Prepare(data, err) || !FitCoefficients(err) || !BuildCurve(err)) return false;
    // Comes last, since BuildCurve still reads the rows.
    ReleaseBasisRows(m_Basis);
    return true;
}

bool PTopalsMortBuildMethod::BuildFromSF(const std::vector<double>& /*xend*/, const std::vector<double>& /*sf*/,
                                         double /*openYears*/, std::string& err) {
    err = "BuildFromSF not yet implemented";
    return false;
}

bool PTopalsMortBuildMethod::DoBuildFromDP(const MortData& /*data*/, double /*openLifeExp*/, std::string& err) {
    err = "BuildFromDP not yet implemented";
    return false;
}

bool PTopalsMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}

bool PTopalsMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    PTopalsParametersTable(m_Settings, m_Basis, table);
    return true;
}
