#include "fertility/ptopals_fert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "fertility/fertility_queries.h"
#include "mortality/topals.h"
#include "numeric/difference_penalty.h"
#include "numeric/linear_algebra.h"
#include "numeric/penalty_search.h"
#include "population/pcurve_pool.h"
#include "store/method_family.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Relative threshold below which the singular values of the scoring system
// are dropped.
constexpr double kSvdThreshold = 1e-10;
// A trial penalty above this many times tr(M0) / K is not fitted: with data
// proportional to the standard the criterion falls for ever, and far out the
// threshold drops the constant direction of alpha.
constexpr double kPenaltyBoundFactor = 1e6;

const bool kRegistered = RegisterFertBuildMethod<PTopalsFertBuildMethod>("PTOPALS");

ExtraInfoMessage Unparsed(const std::string& name) {
    return ThenValue("Problem parsing value of " + name + " extra info element :");
}

int CriterionCode(const std::string& upper) {
    if (upper == "BIC") return 0;
    if (upper == "AIC") return 1;
    if (upper == "HQC") return 2;
    if (upper == "AICC") return 3;
    return -1;
}

// The information criterion of code type for deviance dev and dimension ed
// on n rows, nFit of them fitted.
double Criterion(int type, double dev, double ed, int n, int nFit) {
    const double rows = static_cast<double>(n);
    switch (type) {
        case 0:
            return n <= 0 ? kNaN : dev + ed * std::log(rows);
        case 1:
            return dev + 2.0 * ed;
        case 2:
            return nFit <= 0 || !(std::log(rows) > 0.0) ? kNaN : dev + 2.0 * ed * std::log(std::log(rows));
        default:
            return rows - ed - 1.0 <= 0.0 ? kInfinity : dev + 2.0 * ed + 2.0 * ed * (ed + 1.0) / (rows - ed - 1.0);
    }
}

}  // namespace

bool PTopalsFertBuildMethod::SetInfoType(const std::string& text, std::string& err) {
    const int code = CriterionCode(ToUpper(text));
    if (code < 0) {
        err = "Unknown InfoType: " + text;
        return false;
    }
    m_InfoType = code;
    return true;
}

bool PTopalsFertBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err) {
    const auto automatic = [this] { m_KnotsGiven = false; };
    const auto penalty = [this](const std::string& value, std::string& e) {
        double x = 0.0;
        if (ParseDouble(value, x)) {
            m_Penalty = x;
            return true;
        }
        const int code = CriterionCode(ToUpper(value));
        if (code < 0) {
            e = "Problem parsing value of Penalty extra info element :" + value;
            return false;
        }
        m_InfoType = code;
        m_Penalty = -1.0;
        return true;
    };
    const auto knots = [this](const std::string& value, std::string& e) {
        if (!ParseKnotList(value, m_Knots, e)) return false;
        m_KnotsGiven = true;
        const double last = std::trunc(m_Knots.back());
        m_FitMaxAge = static_cast<int>(std::clamp(last, double{std::numeric_limits<int>::min()},
                                                  double{std::numeric_limits<int>::max()}));
        return true;
    };
    return ExtraInfoReader()
        .Position(HandleOrNumber(m_Pop, {Above(0.0, "Flat population must be positive")}))
        .Position(HandleOrNumber(m_Std, {Above(0.0, "Flat standard must be positive")}))
        .Key("MAXAGE", AndThen(WholeNumber(m_FitMaxAge, {AtLeast(0.0, "MaxAge < 0")}, Unparsed("MaxAge")), automatic))
        .Key("MINAGE", AndThen(WholeNumber(m_FitMinAge, {AtLeast(0.0, "MinAge < 0")}, Unparsed("MinAge")), automatic))
        .Key("DEGREE", WholeNumber(m_Degree,
                                   {AtLeast(0.0, ThenValue("BSpline degree less than zero: ")),
                                    AtMost(kMaxDegree, ThenValue("Err: BSpline degree above 20: "))},
                                   Unparsed("Degree")))
        .Key("ORDER", WholeNumber(m_Order, {Above(0.0, ThenValue("Penalty order non-positive: "))}, Unparsed("Order")))
        .Key("PENALTY", Text(penalty))
        .Key("KNOTSPACING", AndThen(Number(m_KnotSpacing, {Above(0.0, ThenValue("Non-positive knot spacing: "))},
                                           Unparsed("KnotSpacing")),
                                    automatic))
        .Key("KNOTS", Text(knots))
        .Key("INFOTYPE", Text([this](const std::string& value, std::string& e) { return SetInfoType(value, e); }))
        .Key("MAXITS", WholeNumber(m_MaxIts,
                                   {AtLeast(1.0, ThenValue("Non-positive MaxIts: ")),
                                    AtMost(kMaxIterations, ThenValue("Err: MaxIts above 100: "))},
                                   Unparsed("MaxIts")))
        .Read(elements, err);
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
    if (m_FitMaxAge > kMaxFittedAge) {
        err = "Err: PTOPALS: MaxAge " + std::to_string(m_FitMaxAge) + " is above " + std::to_string(kMaxFittedAge) +
              ", the highest age it fits.";
        return false;
    }
    if (m_FitMaxAge < 0) {
        err = "MaxAge < 0";
        return false;
    }
    std::vector<double> standard(static_cast<std::size_t>(m_FitMaxAge) + 1, 0.0);
    for (int a = 0; a <= m_FitMaxAge; ++a) {
        if (!(m_X.front() <= a && a < m_Xend.back())) continue;
        if (m_Std.isNumber) {
            standard[a] = m_Std.number;
        } else if (!FertRate(m_Std.handle, a, 1.0, standard[a], err)) {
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
    m_Exposure.assign(m_X.size(), m_Pop.number);
    if (m_Pop.isNumber) return true;
    for (std::size_t j = 0; j < m_X.size(); ++j) {
        if (!Number(m_Pop.handle, m_X[j], m_Xend[j] - m_X[j], m_Exposure[j], err)) return false;
    }
    return true;
}

// Automatic: m = ceil((MaxAge - MinAge) / spacing) intervals, t_i = MinAge +
// i spacing for i < m and t_m = MaxAge.
bool PTopalsFertBuildMethod::Breakpoints(std::vector<double>& breakpoints, std::string& err) const {
    if (m_KnotsGiven) {
        breakpoints = m_Knots;
    } else {
        if (m_FitMinAge >= m_FitMaxAge) {
            err = "PTOPALS: MinAge must be below MaxAge";
            return false;
        }
        const double m = std::ceil((m_FitMaxAge - m_FitMinAge) / m_KnotSpacing);
        if (!CheckBasisCount("PTOPALS", m + 1.0, m_Degree, kMaxBasis, err)) return false;
        breakpoints.clear();
        for (int i = 0; i < static_cast<int>(m); ++i) breakpoints.push_back(m_FitMinAge + i * m_KnotSpacing);
        breakpoints.push_back(m_FitMaxAge);
    }
    return CheckBasisCount("PTOPALS", static_cast<double>(breakpoints.size()), m_Degree, kMaxBasis, err);
}

bool PTopalsFertBuildMethod::SetupBasis(std::string& err) {
    std::vector<double> breakpoints;
    if (!Breakpoints(breakpoints, err)) return false;
    m_BSplines.emplace(m_Degree);
    if (!m_BSplines->SetKnots(breakpoints, err)) return false;
    const int k = m_BSplines->GetCount();
    if (k <= 0) {
        err = "Empty basis matrix";
        return false;
    }
    // An age outside the breakpoints gets a row of zeros: r(a) = s(a) there.
    m_Basis.assign(m_Standard.size(), std::vector<double>(static_cast<std::size_t>(k), 0.0));
    for (std::size_t a = 0; a < m_Basis.size(); ++a) {
        if (!m_BSplines->Evaluate(static_cast<double>(a), m_Basis[a], err)) return false;
        m_Basis[a].resize(static_cast<std::size_t>(k));
    }
    m_Coef.assign(static_cast<std::size_t>(k), 0.0);
    if (k - m_Order <= 0) {
        err = "Difference order exceeds BSpline basis number";
        return false;
    }
    m_PenaltyMatrix = DifferencePenalty(k, m_Order);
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
    while (m_NFit < m_N && m_Xend[m_NFit] <= m_FitMaxAge + 1.0) ++m_NFit;
    m_Start.assign(m_Coef.size(), std::log(observed / standard));

    std::vector<double> mu, z;
    Matrix X, M;
    GroupRates(SingleYearRates(m_Start), mu, X);
    Scoring(mu, X, M, z);
    double trace = 0.0;
    for (std::size_t k = 0; k < M.size(); ++k) trace += M[k][k];
    m_PenaltyBound = kPenaltyBoundFactor * trace / static_cast<double>(M.size());
    return true;
}

std::vector<double> PTopalsFertBuildMethod::SingleYearRates(const std::vector<double>& alpha) const {
    std::vector<double> r(m_Standard.size());
    for (std::size_t a = 0; a < r.size(); ++a) {
        double eta = 0.0;
        for (std::size_t k = 0; k < alpha.size(); ++k) eta += m_Basis[a][k] * alpha[k];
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
            for (std::size_t c = 0; c < k; ++c) X[j][c] += r[a] * m_Basis[a][c];
        }
        mu[j] = sum / width;
        for (double& x : X[j]) x = mu[j] != 0.0 ? x / width / mu[j] : 0.0;
    }
}

// A row whose model rate is 0 (no standard over its ages, or no whole age
// inside it) has no log rate to fit and is left out.
void PTopalsFertBuildMethod::Scoring(const std::vector<double>& mu, const Matrix& X, Matrix& M,
                                     std::vector<double>& z) const {
    const std::size_t k = m_Coef.size();
    M.assign(k, std::vector<double>(k, 0.0));
    z.assign(k, 0.0);
    for (std::size_t j = 0; j < mu.size(); ++j) {
        if (mu[j] == 0.0) continue;
        const double weight = m_Exposure[j] * mu[j];
        const double residual = m_Exposure[j] * (m_FR[j] - mu[j]);
        for (std::size_t c = 0; c < k; ++c) {
            if (X[j][c] == 0.0) continue;
            z[c] += residual * X[j][c];
            for (std::size_t l = 0; l < k; ++l) M[c][l] += weight * X[j][c] * X[j][l];
        }
    }
}

bool PTopalsFertBuildMethod::FitAtPenalty(double lambda, std::vector<double>& alphaOut, double& deviance,
                                          double& dimension, std::string& err) const {
    std::vector<double> alpha = m_Start, mu, z;
    const std::size_t k = alpha.size();
    Matrix X, M, H;
    for (int step = 0; step < m_MaxIts; ++step) {
        GroupRates(SingleYearRates(alpha), mu, X);
        Scoring(mu, X, M, z);
        for (std::size_t c = 0; c < k; ++c) {
            for (std::size_t l = 0; l < k; ++l) z[c] += M[c][l] * alpha[l];
        }
        for (std::size_t c = 0; c < k; ++c) {
            for (std::size_t l = 0; l < k; ++l) M[c][l] += lambda * m_PenaltyMatrix[c][l];
        }
        // M is symmetric: its eigen-decomposition gives the SVD's solution and
        // pseudo-inverse.
        std::vector<double> next;
        if (!SolveSymmetric(M, z, kSvdThreshold, next, H, err)) return false;
        alpha = std::move(next);
    }
    double ed = 0.0, dev = 0.0;
    for (std::size_t j = 0; j < mu.size(); ++j) {
        if (mu[j] == 0.0) continue;
        double quadratic = 0.0;
        for (std::size_t c = 0; c < k; ++c) {
            if (X[j][c] == 0.0) continue;
            double hx = 0.0;
            for (std::size_t l = 0; l < k; ++l) hx += H[c][l] * X[j][l];
            quadratic += X[j][c] * hx;
        }
        ed += m_Exposure[j] * mu[j] * quadratic;
        dev += m_Exposure[j] * (m_FR[j] * std::log(mu[j]) - mu[j]);
    }
    alphaOut = std::move(alpha);
    deviance = -2.0 * dev;
    dimension = ed;
    return true;
}

double PTopalsFertBuildMethod::CriterionAtPenalty(double lambda) const {
    if (!(lambda <= m_PenaltyBound)) return kNaN;
    std::vector<double> alpha;
    double dev = 0.0, ed = 0.0;
    std::string ignored;
    if (!FitAtPenalty(lambda, alpha, dev, ed, ignored)) return kNaN;
    return Criterion(m_InfoType, dev, ed, m_N, m_NFit);
}

bool PTopalsFertBuildMethod::ChoosePenalty(std::vector<double>& alpha, std::string& err) {
    PenaltySearchRule rule;
    rule.start = 100.0;
    rule.second = 500.0;
    rule.halving = PenaltyHalving::kWhileAbove;
    rule.bracketScale = PenaltyScale::kLogarithmic;
    rule.tolerance = 0.01;
    const LineFunction criterion = [this](double lambda, double& value, std::string&) {
        value = CriterionAtPenalty(lambda);
        return true;
    };
    PenaltyChoice choice;
    if (!SearchPenalty(criterion, rule, choice, err)) return false;
    double dev = 0.0, ed = 0.0;
    m_FitCount = choice.evaluations + 1;
    if (!FitAtPenalty(choice.penalty, alpha, dev, ed, err)) return false;
    m_Penalty = choice.penalty;
    return true;
}

bool PTopalsFertBuildMethod::FitCoefficients(std::string& err) {
    std::vector<double> alpha;
    if (m_Penalty < 0.0) {
        if (!ChoosePenalty(alpha, err)) return false;
    } else {
        double dev = 0.0, ed = 0.0;
        m_FitCount = 1;
        if (!FitAtPenalty(m_Penalty, alpha, dev, ed, err)) return false;
    }
    if (!std::all_of(alpha.begin(), alpha.end(), [](double a) { return std::isfinite(a); })) {
        err = "PTOPALS: fit did not give finite coefficients";
        return false;
    }
    m_Coef = std::move(alpha);
    return true;
}

bool PTopalsFertBuildMethod::BuildFinalCurve(std::string& err) {
    const std::vector<double> r = SingleYearRates(m_Coef);
    FertData rows;
    rows.n = static_cast<int>(r.size());
    for (std::size_t a = 0; a < r.size(); ++a) {
        rows.x.push_back(static_cast<double>(a));
        rows.xend.push_back(static_cast<double>(a + 1));
        rows.use.push_back(1.0);
        rows.fr.push_back(r[a]);
    }
    return BuildHybrid(rows, err);
}

bool PTopalsFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    return BuildOnCopy(*this, [&](PTopalsFertBuildMethod& next) {
        if (!next.Prepare(data, err) || !next.FitCoefficients(err) || !next.BuildFinalCurve(err)) return false;
        next.m_Basis.clear();
        next.m_PenaltyMatrix.clear();
        return true;
    });
}

bool PTopalsFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    table.At("Penalty") = {PropertyValue(m_Penalty)};
    table.At("Order") = {PropertyValue(m_Order)};
    table.At("Degree") = {PropertyValue(m_Degree)};
    if (m_BSplines && m_BSplines->GetCount() > 0) FromDoubleVector(table.At("Knots"), m_BSplines->GetBreakpoints());
    return true;
}
