#include "fertility/ptopals_fert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "fertility/fertility_queries.h"
#include "mortality/topals.h"
#include "numeric/penalized_scoring.h"
#include "numeric/penalty_search.h"
#include "numeric/search_budget.h"
#include "population/pclm.h"
#include "store/method_family.h"
#include "store/numbers.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Relative threshold below which the singular values of the scoring system
// are dropped.
constexpr double kSvdThreshold = 1e-10;
// A trial penalty above this many times tr(M0) / K is not fitted: with data
// proportional to the standard the criterion falls for ever, and far out the
// threshold drops the constant direction of alpha.
constexpr double kPenaltyBoundFactor = 1e6;

const bool kRegistered = RegisterFertBuildMethod<PTopalsFertBuildMethod>("PTOPALS");

// The information criterion of code type for deviance dev and dimension ed
// on n rows, nFit of them fitted; HQC also wants a fitted row.
double Criterion(int type, double dev, double ed, int n, int nFit) {
    if (type == kCriterionHqc && nFit <= 0) return kNaN;
    return InformationCriterion(type, dev, ed, static_cast<double>(n));
}

}  // namespace

bool PTopalsFertBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err) {
    return ReadPTopalsExtraInfo(elements, kCriterionAicc, Above(0.0, ThenValue("Penalty order non-positive: ")),
                                m_Settings, err);
}

bool PTopalsFertBuildMethod::Prepare(const FertData& data, std::string& err) {
    FertData d;
    if (!PrepareBuildRows(data, d, "Empty fertility curve", err)) return false;
    m_FR = d.fr;
    m_X = d.x;
    m_Xend = d.xend;
    m_N = d.n;
    return SetExtraInfo(GetExtraInfo(), err) && BuildStandard(err) && BuildExposure(err) && SetupBasis(err) &&
           StartFits(err);
}

// s(a) is 0 outside the data's ages [x_0, e_(n-1)), where T_std sums: a
// standard there would put births where the data have none.
bool PTopalsFertBuildMethod::BuildStandard(std::string& err) {
    if (!CheckPTopalsMaxAge(m_Settings.maxAge, err)) return false;
    std::vector<double> standard(static_cast<std::size_t>(m_Settings.maxAge) + 1, 0.0);
    for (int a = 0; a <= m_Settings.maxAge; ++a) {
        if (!(m_X.front() <= a && a < m_Xend.back())) continue;
        if (m_Settings.standard.isNumber) {
            standard[a] = m_Settings.standard.number;
        } else if (!FertRate(m_Settings.standard.handle, a, 1.0, standard[a], err)) {
            return false;
        }
        if (standard[a] < 0.0) {
            err = "Negative standard fertility rate";
            return false;
        }
    }
    m_Standard = std::move(standard);
    return true;
}

bool PTopalsFertBuildMethod::BuildExposure(std::string& err) {
    return PTopalsExposures(m_Settings.population, m_X, m_Xend, m_Exposure, err);
}

// Automatic: m = ceil((MaxAge - MinAge) / spacing) intervals, t_i = MinAge +
// i spacing for i < m and t_m = MaxAge.
bool PTopalsFertBuildMethod::Breakpoints(std::vector<double>& breakpoints, std::string& err) const {
    if (m_Settings.knotsGiven) {
        breakpoints = m_Settings.knots;
    } else {
        if (m_Settings.minAge >= m_Settings.maxAge) {
            err = "PTOPALS: MinAge must be below MaxAge";
            return false;
        }
        const double m = std::ceil((m_Settings.maxAge - m_Settings.minAge) / m_Settings.knotSpacing);
        if (!CheckBasisCount("PTOPALS", m + 1.0, m_Settings.degree, kMaxBasis, err)) return false;
        breakpoints.clear();
        for (int i = 0; i < static_cast<int>(m); ++i) {
            breakpoints.push_back(m_Settings.minAge + i * m_Settings.knotSpacing);
        }
        breakpoints.push_back(m_Settings.maxAge);
    }
    return CheckBasisCount("PTOPALS", static_cast<double>(breakpoints.size()), m_Settings.degree, kMaxBasis, err);
}

// An age outside the breakpoints gets a row of zeros: r(a) = s(a) there.
bool PTopalsFertBuildMethod::SetupBasis(std::string& err) {
    std::vector<double> breakpoints;
    if (!Breakpoints(breakpoints, err) ||
        !BuildWholeAgeBasis(breakpoints, m_Settings.degree, m_Settings.order, m_Settings.maxAge, m_Basis, err)) {
        return false;
    }
    m_Coef.assign(m_Basis.Count(), 0.0);
    return true;
}

// T_obs over all rows, T_std over the data's ages; the fitted rows are the
// leading ones that end by MaxAge + 1.
bool PTopalsFertBuildMethod::StartFits(std::string& err) {
    double observed = 0.0, standard = 0.0;
    for (int j = 0; j < m_N; ++j) observed += (m_Xend[j] - m_X[j]) * m_FR[j];
    for (double s : m_Standard) standard += s;
    if (!(observed > 0.0)) {
        err = "PTOPALS: observed rates must have a positive total";
        return false;
    }
    if (!(standard > 0.0)) {
        err = "PTOPALS: standard rates sum to 0 over the data ages";
        return false;
    }
    m_NFit = 0;
    while (m_NFit < m_N && m_Xend[m_NFit] <= m_Settings.maxAge + 1.0) ++m_NFit;
    m_Start.assign(m_Coef.size(), std::log(observed / standard));

    std::vector<double> mu, weights, residuals, z;
    Matrix X, M;
    GroupRates(SingleYearRates(m_Start), mu, X);
    RowWeights(mu, weights, residuals);
    ScoringSystem(m_Coef.size(), X, weights, residuals, M, z);
    double trace = 0.0;
    for (std::size_t k = 0; k < M.size(); ++k) trace += M[k][k];
    m_PenaltyBound = kPenaltyBoundFactor * trace / static_cast<double>(M.size());
    return true;
}

std::vector<double> PTopalsFertBuildMethod::SingleYearRates(const std::vector<double>& alpha) const {
    std::vector<double> r(m_Standard.size());
    for (std::size_t a = 0; a < r.size(); ++a) {
        double eta = 0.0;
        for (std::size_t k = 0; k < alpha.size(); ++k) eta += m_Basis.rows[a][k] * alpha[k];
        r[a] = m_Standard[a] * std::exp(eta);
    }
    return r;
}

// Row j covers the ages a with max(trunc(x_j), 0) <= a < min(trunc(e_j),
// MaxAge + 1); mu_j = (sum of r) / (e_j - x_j), and X_jk = (sum of r B_ak) /
// (e_j - x_j) / mu_j.
void PTopalsFertBuildMethod::GroupRates(const std::vector<double>& r, std::vector<double>& mu, Matrix& X) const {
    const std::size_t k = m_Coef.size();
    const double ages = static_cast<double>(r.size());
    mu.assign(static_cast<std::size_t>(m_NFit), 0.0);
    X.assign(static_cast<std::size_t>(m_NFit), std::vector<double>(k, 0.0));
    for (int j = 0; j < m_NFit; ++j) {
        const double width = m_Xend[j] - m_X[j];
        const int lo = static_cast<int>(std::max(std::trunc(m_X[j]), 0.0));
        const int hi = static_cast<int>(std::clamp(std::trunc(m_Xend[j]), 0.0, ages));
        double sum = 0.0;
        for (int a = lo; a < hi; ++a) {
            sum += r[a];
            for (std::size_t c = 0; c < k; ++c) X[j][c] += r[a] * m_Basis.rows[a][c];
        }
        mu[j] = sum / width;
        for (double& x : X[j]) x = mu[j] != 0.0 ? x / width / mu[j] : 0.0;
    }
}

// A row whose model rate is 0 (no standard over its ages, or no whole age
// inside it) has no log rate to fit and is left out.
void PTopalsFertBuildMethod::RowWeights(const std::vector<double>& mu, std::vector<double>& weights,
                                        std::vector<double>& residuals) const {
    weights.assign(mu.size(), 0.0);
    residuals.assign(mu.size(), 0.0);
    for (std::size_t j = 0; j < mu.size(); ++j) {
        if (mu[j] == 0.0) continue;
        weights[j] = m_Exposure[j] * mu[j];
        residuals[j] = m_Exposure[j] * (m_FR[j] - mu[j]);
    }
}

bool PTopalsFertBuildMethod::FitAtPenalty(double lambda, std::vector<double>& alphaOut, double& deviance,
                                          double& dimension, std::string& err, ScoringSolve solve) const {
    std::vector<double> alpha = m_Start, mu, weights, residuals, z;
    Matrix X, M, H;
    for (int step = 0; step < m_Settings.maxIts && SearchBudget::Allows(step); ++step) {
        GroupRates(SingleYearRates(alpha), mu, X);
        RowWeights(mu, weights, residuals);
        ScoringSystem(alpha.size(), X, weights, residuals, M, z);
        std::vector<double> next;
        if (!PenalizedScoringStep(std::move(M), std::move(z), alpha, lambda, m_Basis.penalty, kSvdThreshold, next, H,
                                  err, solve)) {
            return false;
        }
        alpha = std::move(next);
    }
    double dev = 0.0;
    for (std::size_t j = 0; j < mu.size(); ++j) {
        if (mu[j] != 0.0) dev += m_Exposure[j] * (m_FR[j] * std::log(mu[j]) - mu[j]);
    }
    alphaOut = std::move(alpha);
    deviance = -2.0 * dev;
    dimension = EffectiveDimension(X, weights, H);
    return true;
}

double PTopalsFertBuildMethod::CriterionAtPenalty(double lambda) const {
    if (!(lambda <= m_PenaltyBound)) return kNaN;
    std::vector<double> alpha;
    double dev = 0.0, ed = 0.0;
    std::string ignored;
    if (!FitAtPenalty(lambda, alpha, dev, ed, ignored, ScoringSolve::kCholeskyFirst)) return kNaN;
    return Criterion(m_Settings.infoType, dev, ed, m_N, m_NFit);
}

bool PTopalsFertBuildMethod::ChoosePenalty(std::vector<double>& alpha, std::string& err) {
    const LineFunction criterion = [this](double lambda, double& value, std::string&) {
        value = CriterionAtPenalty(lambda);
        return true;
    };
    PenaltyChoice choice;
    if (!SearchPenalty(criterion, CompositeLinkSearchRule(), choice, err)) return false;
    double dev = 0.0, ed = 0.0;
    m_FitCount = choice.evaluations + 1;
    if (!FitAtPenalty(choice.penalty, alpha, dev, ed, err)) return false;
    m_Settings.penalty = choice.penalty;
    return true;
}

bool PTopalsFertBuildMethod::FitCoefficients(std::string& err) {
    std::vector<double> alpha;
    if (m_Settings.penalty < 0.0) {
        if (!ChoosePenalty(alpha, err)) return false;
    } else {
        double dev = 0.0, ed = 0.0;
        m_FitCount = 1;
        if (!FitAtPenalty(m_Settings.penalty, alpha, dev, ed, err)) return false;
    }
    if (!AllFinite(alpha)) {
        err = "PTOPALS: fit did not give finite coefficients";
        return false;
    }
    m_Coef = std::move(alpha);
    return true;
}

bool PTopalsFertBuildMethod::BuildFinalCurve(std::string& err) {
    return BuildHybrid(SingleYearFertRows(0.0, SingleYearRates(m_Coef)), err);
}

bool PTopalsFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    return BuildOnCopy(*this, [&](PTopalsFertBuildMethod& next) {
        if (!next.Prepare(data, err) || !next.FitCoefficients(err) || !next.BuildFinalCurve(err)) return false;
        ReleaseBasisRows(next.m_Basis);
        return true;
    });
}

bool PTopalsFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    PTopalsParametersTable(m_Settings, m_Basis, table);
    return true;
}
