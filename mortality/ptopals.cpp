#include "mortality/ptopals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/measures.h"
#include "mortality/topals.h"
#include "numeric/difference_penalty.h"
#include "numeric/linear_algebra.h"
#include "numeric/penalty_search.h"
#include "population/pcurve_pool.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Relative threshold below which singular values of the scoring system are dropped.
constexpr double kSvdThreshold = 1e-10;
// The model rate of a first interval that has none of its own.
constexpr double kFallbackRate = 0.6;

const bool kRegistered = RegisterMortBuildMethod<PTopalsMortBuildMethod>("PTOPALS");

ExtraInfoMessage Unparsed(const std::string& name) {
    return ThenValue("Problem parsing value of " + name + " extra info element :");
}

}  // namespace

bool PTopalsMortBuildMethod::SetInfoType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "AIC" || upper == "BIC") {
        m_InfoType = upper == "AIC" ? 1 : 0;
        return true;
    }
    err = "Unknown InfoType: " + text;
    return false;
}

bool PTopalsMortBuildMethod::SetExtraInfo(std::string& err) {
    const auto useGrid = [this] { m_UseKnots = false; };
    const auto penalty = [this](const std::string& value, std::string& e) {
        double x = 0.0;
        if (ParseDouble(value, x)) {
            m_Penalty = x;
            return true;
        }
        std::string ignored;
        if (SetInfoType(value, ignored)) {
            m_Penalty = -1.0;
            return true;
        }
        e = "Problem parsing value of Penalty extra info element :" + value;
        return false;
    };
    const auto knots = [this](const std::string& value, std::string& e) {
        if (!ParseKnotList(value, m_Knots, e)) return false;
        m_UseKnots = true;
        const double last = std::trunc(m_Knots.back());
        m_MaxAge = static_cast<int>(std::clamp(last, double{std::numeric_limits<int>::min()},
                                               double{std::numeric_limits<int>::max()}));
        return true;
    };
    return ExtraInfoReader()
        .Position(HandleOrNumber(m_Population, {Above(0.0, "Flat population must be positive")}))
        .Position(HandleOrNumber(m_Standard, {Above(0.0, "Flat standard must be positive")}))
        .Key("MAXAGE", AndThen(WholeNumber(m_MaxAge, {AtLeast(0.0, "MaxAge < 0")}, Unparsed("MaxAge")), useGrid))
        .Key("MINAGE", AndThen(WholeNumber(m_MinAge, {AtLeast(0.0, "MinAge < 0")}, Unparsed("MinAge")), useGrid))
        .Key("DEGREE", WholeNumber(m_Degree,
                                   {AtLeast(0.0, ThenValue("BSpline degree less than zero: ")),
                                    AtMost(20.0, ThenValue("Err: BSpline degree above 20: "))},
                                   Unparsed("Degree")))
        .Key("ORDER", WholeNumber(m_Order, {AtLeast(0.0, ThenValue("Negative penalty order: "))}, Unparsed("Order")))
        .Key("PENALTY", Text(penalty))
        .Key("KNOTSPACING", AndThen(Number(m_KnotSpacing, {Above(0.0, ThenValue("Non-positive knot spacing: "))},
                                           Unparsed("KnotSpacing")),
                                    useGrid))
        .Key("KNOTS", Text(knots))
        .Key("INFOTYPE", Text([this](const std::string& value, std::string& e) { return SetInfoType(value, e); }))
        .Key("MAXITS", WholeNumber(m_MaxIts,
                                   {AtLeast(1.0, ThenValue("Non-positive MaxIts: ")),
                                    AtMost(kMaxIterations, ThenValue("Err: MaxIts above 100: "))},
                                   Unparsed("MaxIts")))
        .Read(m_ExtraInfo, err);
}

bool PTopalsMortBuildMethod::Prepare(const MortData& data, std::string& err) {
    if (!CheckObservedRates(data, "PTOPALS", err)) return false;
    m_Observed = data.value;
    m_X = data.x;
    m_Xend = data.xend;
    m_Count = static_cast<int>(data.n);
    return SetExtraInfo(err) && ComputeStandardRates(err) && ComputeExposures(err) && PrepareBasis(err);
}

bool PTopalsMortBuildMethod::ComputeStandardRates(std::string& err) {
    if (m_MaxAge > kMaxFittedAge) {
        err = "Err: PTOPALS: MaxAge " + std::to_string(m_MaxAge) + " is above " + std::to_string(kMaxFittedAge) +
              ", the highest age it fits.";
        return false;
    }
    if (m_MaxAge < 0) {
        err = "MaxAge < 0";
        return false;
    }
    const int count = m_MaxAge + 1;
    if (m_Standard.isNumber) {
        m_StandardRates.assign(static_cast<std::size_t>(count), m_Standard.number);
        return true;
    }
    return ReadStandardRates(m_Standard.handle, count, m_StandardRates, err);
}

bool PTopalsMortBuildMethod::ComputeExposures(std::string& err) {
    m_Exposure.assign(m_X.size(), m_Population.number);
    if (m_Population.isNumber) return true;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        if (!Number(m_Population.handle, m_X[i], m_Xend[i] - m_X[i], m_Exposure[i], err)) return false;
    }
    return true;
}

bool PTopalsMortBuildMethod::Breakpoints(std::vector<double>& breakpoints, std::string& err) const {
    if (m_UseKnots) {
        breakpoints = m_Knots;
    } else {
        // 0, 1, 1 + h, ..., 1 + (c - 1) h and MaxAge, c = ceil((MaxAge - 1) / h).
        const double c = std::ceil((m_MaxAge - 1.0) / m_KnotSpacing);
        if (c + 2.0 + m_Degree - 1.0 > kMaxBasis) {
            err = "Err: PTOPALS: a knot spacing of " + FormatNumber(m_KnotSpacing) + " up to age " +
                  std::to_string(m_MaxAge) + " gives more than " + std::to_string(kMaxBasis) + " basis functions.";
            return false;
        }
        breakpoints.assign(1, 0.0);
        for (int k = 0; k < static_cast<int>(c); ++k) breakpoints.push_back(1.0 + k * m_KnotSpacing);
        breakpoints.push_back(m_MaxAge);
    }
    return CheckBasisCount("PTOPALS", static_cast<double>(breakpoints.size()), m_Degree, kMaxBasis, err);
}

bool PTopalsMortBuildMethod::PrepareBasis(std::string& err) {
    std::vector<double> breakpoints;
    if (!Breakpoints(breakpoints, err)) return false;
    m_Basis.emplace(m_Degree);
    if (!m_Basis->SetKnots(breakpoints, err)) return false;
    const int k = m_Basis->GetCount();
    m_GridBasis.assign(static_cast<std::size_t>(m_MaxAge) + 1, std::vector<double>(static_cast<std::size_t>(k), 0.0));
    for (int a = 0; a <= m_MaxAge; ++a) {
        if (!m_Basis->Evaluate(a, m_GridBasis[a], err)) return false;
    }
    m_Coefficients.assign(static_cast<std::size_t>(k), 0.0);
    if (k - m_Order <= 0) {
        err = "Difference order exceeds BSpline basis number";
        return false;
    }
    // P = D'D, D the (K - r) x K matrix of the differences of order r.
    m_PenaltyMatrix = DifferencePenalty(k, m_Order);
    return true;
}

bool PTopalsMortBuildMethod::StandardRate(std::size_t i, double& rate, std::string& err) const {
    if (m_Standard.isNumber) {
        rate = m_Standard.number;
        return true;
    }
    return DeathRate(m_Standard.handle, m_X[i], m_Xend[i] - m_X[i], rate, err);
}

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
    alpha.assign(m_GridBasis.empty() ? 0 : m_GridBasis[0].size(), std::log(observed / standard));
    return true;
}

void PTopalsMortBuildMethod::ModelRates(const std::vector<double>& alpha, std::vector<double>& mu) const {
    mu.resize(m_GridBasis.size());
    for (std::size_t a = 0; a < mu.size(); ++a) {
        double eta = 0.0;
        for (std::size_t j = 0; j < alpha.size(); ++j) eta += m_GridBasis[a][j] * alpha[j];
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
    for (std::size_t c = 1; c <= n; ++c) {
        u[c].assign(c, 0.0);
        for (std::size_t a = 0; a < c; ++a) {
            const double before = a < c - 1 ? u[c - 1][a] : 0.0;
            u[c][a] = before + (g(c - 1, a) - g(c, a)) / mu[c - 1];
        }
        u[c][c - 1] -= (l[c - 1] - l[c]) / (mu[c - 1] * mu[c - 1]);
    }
    const auto uAt = [&u](std::size_t c, std::size_t a) { return a < c ? u[c][a] : 0.0; };

    // The columns where each age's basis row is not 0.
    const std::size_t k = m_GridBasis.empty() ? 0 : m_GridBasis[0].size();
    std::vector<std::size_t> first(n, k), last(n, 0);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t j = 0; j < k; ++j) {
            if (m_GridBasis[a][j] == 0.0) continue;
            first[a] = std::min(first[a], j);
            last[a] = j + 1;
        }
    }

    const std::size_t count = m_X.size();
    rates.assign(count, 0.0);
    design.assign(count, std::vector<double>(k, 0.0));
    double previous = kFallbackRate;
    for (std::size_t i = 0; i < count; ++i) {
        if (m_X[i] > m_MaxAge) {
            err = "DeathRate: Xbeg > AgeMax";
            return false;
        }
        const std::size_t d = static_cast<std::size_t>(m_X[i]);
        const std::size_t end = IsPositiveInfinity(m_Xend[i]) || m_Xend[i] > static_cast<double>(n)
                                    ? n
                                    : static_cast<std::size_t>(m_Xend[i]);
        const double e = t[end] - t[d];
        const bool own = l[d] > 0.0 && l[end] > 0.0 && l[end] <= l[d] && e > 0.0;
        rates[i] = own ? (l[d] - l[end]) / e : previous;
        previous = rates[i];
        if (!(e > 0.0)) continue;
        const double deaths = l[d] - l[end];
        for (std::size_t a = 0; a < end; ++a) {
            const double r = (g(d, a) - g(end, a)) / e - deaths / (e * e) * (uAt(end, a) - uAt(d, a));
            if (r == 0.0) continue;
            for (std::size_t j = first[a]; j < last[a]; ++j) design[i][j] += r * mu[a] * m_GridBasis[a][j];
        }
        for (double& x : design[i]) x /= rates[i];
    }
    return true;
}

bool PTopalsMortBuildMethod::PenalizedFit(double lambda, std::vector<double>& alphaOut, double& deviance, double& edf,
                                          std::string& err) const {
    std::vector<double> alpha;
    if (!StartCoefficients(alpha, err)) return false;
    const std::size_t k = alpha.size();
    const std::size_t n = m_X.size();
    std::vector<double> mu, rates, weights(n, 0.0);
    Matrix design, inverse;
    for (int step = 0; step < m_MaxIts; ++step) {
        ModelRates(alpha, mu);
        if (!GroupedRates(mu, rates, design, err)) return false;
        Matrix f(k, std::vector<double>(k, 0.0));
        std::vector<double> b(k, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            weights[i] = m_Exposure[i] * rates[i];
            const std::vector<double>& x = design[i];
            const double residual = m_Exposure[i] * (m_Observed[i] - rates[i]);
            for (std::size_t j = 0; j < k; ++j) {
                if (x[j] == 0.0) continue;
                b[j] += x[j] * residual;
                const double wx = weights[i] * x[j];
                for (std::size_t c = 0; c < k; ++c) f[j][c] += wx * x[c];
            }
        }
        for (std::size_t j = 0; j < k; ++j) {
            for (std::size_t c = 0; c < k; ++c) b[j] += f[j][c] * alpha[c];
        }
        for (std::size_t j = 0; j < k; ++j) {
            for (std::size_t c = 0; c < k; ++c) f[j][c] += lambda * m_PenaltyMatrix[j][c];
        }
        // F is symmetric and positive semi-definite: its eigen-decomposition
        // gives the SVD's pseudo-inverse.
        std::vector<double> next;
        if (!SolveSymmetric(f, b, kSvdThreshold, next, inverse, err)) return false;
        alpha = std::move(next);
    }
    edf = 0.0;
    deviance = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<double>& x = design[i];
        double quadratic = 0.0;
        for (std::size_t j = 0; j < k; ++j) {
            if (x[j] == 0.0) continue;
            double hx = 0.0;
            for (std::size_t c = 0; c < k; ++c) hx += inverse[j][c] * x[c];
            quadratic += x[j] * hx;
        }
        edf += weights[i] * quadratic;
        deviance += m_Exposure[i] * (m_Observed[i] * std::log(rates[i]) - rates[i]);
    }
    deviance *= -2.0;
    alphaOut = std::move(alpha);
    return true;
}

double PTopalsMortBuildMethod::InfoCriterion(double lambda) const {
    std::vector<double> alpha;
    double deviance = 0.0, edf = 0.0;
    std::string err;
    if (!PenalizedFit(lambda, alpha, deviance, edf, err)) return kNaN;
    return m_InfoType == 1 ? deviance + 2.0 * edf : std::log(static_cast<double>(m_Count)) * edf + deviance;
}

bool PTopalsMortBuildMethod::SelectPenalty(std::vector<double>& alpha, double& deviance, double& edf,
                                           std::string& err) {
    PenaltySearchRule rule;
    rule.start = 0.0001;
    rule.second = 0.01;
    rule.halving = PenaltyHalving::kWhileNotAtOrBelow;
    rule.bracketScale = PenaltyScale::kLogarithmic;
    rule.tolerance = 0.01;
    const LineFunction criterion = [this](double lambda, double& value, std::string&) {
        value = InfoCriterion(lambda);
        return true;
    };
    PenaltyChoice choice;
    if (!SearchPenalty(criterion, rule, choice, err)) return false;
    // Fewer than 2K/7 leaves too little smoothing for K coefficients.
    const double least = 2.0 * static_cast<double>(m_Coefficients.size()) / 7.0;
    const double lambda = least > choice.penalty ? least : choice.penalty;
    m_FitCount = choice.evaluations + 1;
    if (!PenalizedFit(lambda, alpha, deviance, edf, err)) return false;
    m_Penalty = lambda;
    return true;
}

bool PTopalsMortBuildMethod::FitCoefficients(std::string& err) {
    std::vector<double> alpha;
    double deviance = 0.0, edf = 0.0;
    if (m_Penalty < 0.0) {
        if (!SelectPenalty(alpha, deviance, edf, err)) return false;
    } else {
        m_FitCount = 1;
        if (!PenalizedFit(m_Penalty, alpha, deviance, edf, err)) return false;
    }
    m_Coefficients = std::move(alpha);
    return true;
}

bool PTopalsMortBuildMethod::BuildCurve(std::string& err) {
    MortData data;
    for (std::size_t a = 0; a < m_GridBasis.size(); ++a) {
        double eta = 0.0;
        for (std::size_t j = 0; j < m_Coefficients.size(); ++j) eta += m_GridBasis[a][j] * m_Coefficients[j];
        const double rate = m_StandardRates[a] * std::exp(eta);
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
    HybridForceMortBuildMethod curve;
    if (!curve.BuildFromDR(data, err)) return false;
    m_Curve = std::move(curve);
    return true;
}

bool PTopalsMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    m_FitCount = 0;
    if (!Prepare(data, err) || !FitCoefficients(err) || !BuildCurve(err)) return false;
    m_GridBasis.clear();
    m_PenaltyMatrix.clear();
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
    table.Clear();
    table.At("Penalty") = {PropertyValue(m_Penalty)};
    table.At("Order") = {PropertyValue(m_Order)};
    table.At("Degree") = {PropertyValue(m_Degree)};
    if (m_Basis && m_Basis->GetCount() > 0) FromDoubleVector(table.At("Knots"), m_Basis->GetBreakpoints());
    return true;
}
