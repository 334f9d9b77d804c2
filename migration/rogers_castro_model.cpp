#include "migration/rogers_castro_model.h"

#include <algorithm>
#include <cmath>

#include "numeric/special_functions.h"
#include "store/text.h"

const RogersCastroParams kRogersCastroDefaults = {0.025, 0.05, 0.001, 1e-7, 0.1, 0.1, 0.1,
                                                   0.1,   0.5,  0.05,  20.5, 58.5, 0.004};
const std::array<const char*, kRcParamCount> kRogersCastroNames = {
    "A1", "A2", "A3", "A4", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Lambda2", "Lambda3", "Mu2", "Mu3", "C"};

namespace {

// The order in which free parameters are packed into the optimiser's vector.
constexpr std::array<int, kRcParamCount> kPackOrder = {kRcAlpha1, kRcA1,     kRcA2,     kRcMu2,     kRcAlpha2,
                                                       kRcLambda2, kRcC,     kRcA3,     kRcMu3,     kRcAlpha3,
                                                       kRcLambda3, kRcA4,    kRcAlpha4};

// 1 - the product of (1 - v(x + k)) over ceil(n) years.
template <class Yearly>
double ProbOver(double x, double n, Yearly yearly) {
    if (!(n > 0.0)) return 0.0;
    if (!std::isfinite(n) || n > RogersCastroModel::kMaxYears) return std::nan("");
    double stay = 1.0;
    int k = 0;
    do {
        stay *= 1.0 - yearly(x + k);
        ++k;
    } while (k < n);
    return 1.0 - stay;
}

double HumpTerm(double a, double alpha, double lambda, double mu, double x) {
    return a * std::exp(-alpha * (x - mu) - std::exp(-lambda * (x - mu)));
}

}  // namespace

namespace {

// Every parameter is its default start (its scale) times u^2, packed in kPackOrder.
std::vector<FitParameter> ScheduleParameters() {
    std::vector<FitParameter> parameters(kRcParamCount, {0.0, FitTransform::Square(1.0), 0});
    for (int place = 0; place < kRcParamCount; ++place) {
        const int k = kPackOrder[place];
        parameters[k] = {kRogersCastroDefaults[k], FitTransform::Square(kRogersCastroDefaults[k]), place};
    }
    return parameters;
}

}  // namespace

RogersCastroModel::RogersCastroModel() : m_Fit(ScheduleParameters()) {}

RogersCastroModel::RogersCastroModel(const std::vector<double>& x, const std::vector<double>& q)
    : RogersCastroModel() {
    std::string ignored;
    SetData(x, q, ignored);
}

RogersCastroModel::RogersCastroModel(const std::vector<double>& x, const std::vector<double>& n,
                                     const std::vector<double>& q)
    : RogersCastroModel() {
    std::string ignored;
    SetData(x, n, q, ignored);
}

bool RogersCastroModel::SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err) {
    if (x.size() != q.size()) {
        err = "RogersCastro: x and q must have same size";
        return false;
    }
    return SetData(x, std::vector<double>(x.size(), 1.0), q, std::vector<double>(x.size(), 1.0), err);
}

bool RogersCastroModel::SetData(const std::vector<double>& x, const std::vector<double>& n,
                                const std::vector<double>& q, std::string& err) {
    if (x.size() != n.size() || x.size() != q.size()) {
        err = "RogersCastro: x, n and q must have same size";
        return false;
    }
    return SetData(x, n, q, std::vector<double>(x.size(), 1.0), err);
}

bool RogersCastroModel::SetData(const std::vector<double>& x, const std::vector<double>& n,
                                const std::vector<double>& q, const std::vector<double>& w, std::string& err) {
    if (x.size() != n.size() || x.size() != q.size() || x.size() != w.size()) {
        err = "RogersCastro: x, n, q, and w must have same size";
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(q[i]) || !std::isfinite(w[i])) {
            err = "RogersCastro: observation " + IntToString(static_cast<int>(i)) +
                  " has an age, probability or weight that is not a finite number";
            return false;
        }
        if (!(n[i] > 0.0 && n[i] <= kMaxYears)) {
            err = "RogersCastro: interval length of observation " + IntToString(static_cast<int>(i)) +
                  " must be positive and finite";
            return false;
        }
    }
    m_X = x;
    m_N = n;
    m_Q = q;
    m_W = w;
    return true;
}

bool RogersCastroModel::SetStart(int param, double value, std::string& err) {
    if (param < 0 || param >= kRcParamCount) {
        err = "RogersCastro: no parameter " + IntToString(param);
        return false;
    }
    if (!(value >= 0.0) || !std::isfinite(value)) {
        err = std::string(kRogersCastroNames[param]) + "start < 0";
        return false;
    }
    m_Fit.SetStart(param, value);
    return true;
}

bool RogersCastroModel::SetStarts(const RogersCastroParams& starts, std::string& err) {
    for (int i = 0; i < kRcParamCount; ++i)
        if (!SetStart(i, starts[i], err)) return false;
    return true;
}

void RogersCastroModel::SetFitAll() {
    for (int p = 0; p < kRcParamCount; ++p) SetFit(p, 1.0);
}

void RogersCastroModel::SetFitChildhood(double value) {
    SetFit(kRcA1, value);
    SetFit(kRcAlpha1, value);
}

void RogersCastroModel::SetFitLabour(double value) {
    for (int p : {kRcA2, kRcAlpha2, kRcLambda2, kRcMu2}) SetFit(p, value);
}

void RogersCastroModel::SetFitRetire(double value) {
    for (int p : {kRcA3, kRcAlpha3, kRcLambda3, kRcMu3}) SetFit(p, value);
}

void RogersCastroModel::SetFitElderly(double value) {
    SetFit(kRcA4, value);
    SetFit(kRcAlpha4, value);
}

bool RogersCastroModel::SetErrType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "ABS") m_ErrType = kAbs;
    else if (upper == "REL") m_ErrType = kRel;
    else if (upper == "NORMAL") m_ErrType = kNormal;
    else if (upper == "POISSON") m_ErrType = kPoisson;
    else if (upper == "BINOMIAL") m_ErrType = kBinomial;
    else {
        err = "RogersCastro: Unknown ErrType: " + text;
        return false;
    }
    return true;
}

bool RogersCastroModel::SetModelType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "SCALED") m_ModelType = kScaled;
    else if (upper == "UNSCALED") m_ModelType = kUnscaled;
    else {
        err = "RogersCastro: Unknown ModelType: " + text;
        return false;
    }
    return true;
}

bool RogersCastroModel::SetSigLev(double value, std::string& err) {
    if (!(value >= 0.0 && value <= 1.0)) {
        err = "SigLev out of bounds";
        return false;
    }
    m_SigLev = value;
    return true;
}

bool RogersCastroModel::SetTol(double value, std::string& err) {
    if (!(value > 0.0) || !std::isfinite(value)) {
        err = "RogersCastro: tol must be positive";
        return false;
    }
    m_Tol = value;
    return true;
}

double RogersCastroModel::Childhood(double a1, double alpha1, double x) { return a1 * std::exp(-alpha1 * x); }
double RogersCastroModel::Labour(double a2, double alpha2, double lambda2, double mu2, double x) {
    return HumpTerm(a2, alpha2, lambda2, mu2, x);
}
double RogersCastroModel::Retirement(double a3, double alpha3, double lambda3, double mu3, double x) {
    return HumpTerm(a3, alpha3, lambda3, mu3, x);
}
double RogersCastroModel::Elderly(double a4, double alpha4, double x) { return a4 * std::exp(alpha4 * x); }

double RogersCastroModel::ChildhoodProb(double a1, double alpha1, double x, double n) {
    return ProbOver(x, n, [&](double age) { return Childhood(a1, alpha1, age); });
}
double RogersCastroModel::LabourProb(double a2, double alpha2, double lambda2, double mu2, double x, double n) {
    return ProbOver(x, n, [&](double age) { return Labour(a2, alpha2, lambda2, mu2, age); });
}
double RogersCastroModel::RetirementProb(double a3, double alpha3, double lambda3, double mu3, double x,
                                         double n) {
    return ProbOver(x, n, [&](double age) { return Retirement(a3, alpha3, lambda3, mu3, age); });
}
double RogersCastroModel::ElderlyProb(double a4, double alpha4, double x, double n) {
    return ProbOver(x, n, [&](double age) { return Elderly(a4, alpha4, age); });
}

double RogersCastroModel::Value(const RogersCastroParams& p, double x) const {
    const double m = Childhood(p[kRcA1], p[kRcAlpha1], x) + Labour(p[kRcA2], p[kRcAlpha2], p[kRcLambda2], p[kRcMu2], x) +
                     Retirement(p[kRcA3], p[kRcAlpha3], p[kRcLambda3], p[kRcMu3], x) +
                     Elderly(p[kRcA4], p[kRcAlpha4], x) + p[kRcC];
    return m_ModelType == kScaled ? m / (1.0 + m) : m;
}

double RogersCastroModel::Prob(const RogersCastroParams& p, double x, double n) const {
    return ProbOver(x, n, [&](double age) { return Value(p, age); });
}

double RogersCastroModel::Error(double m, double q, double w) const {
    switch (m_ErrType) {
        case kRel: {
            const double r = (m - q) / m;
            return r * r;
        }
        case kNormal: {
            const double h = std::abs(m) / w;
            return 0.5 * (std::log(h) + (m - q) * (m - q) / h);
        }
        case kPoisson: return w * (m - q * std::log(m));
        case kBinomial: return -w * (q * std::log(m) + (1.0 - q) * std::log(1.0 - m));
        default: return (m - q) * (m - q);
    }
}

double RogersCastroModel::Objective(const RogersCastroParams& p) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        if (m_X[i] < m_MinAge || m_X[i] > m_MaxAge) continue;
        const double term = Error(Prob(p, m_X[i], m_N[i]), m_Q[i], m_W[i]);
        // REL at m = 0 and the logarithms at m = 0 or m >= 1 have no finite
        // value; the optimiser sees a wall instead of NaN.
        if (!std::isfinite(term)) return kInvalidObjective;
        sum += term;
    }
    return std::isfinite(sum) ? sum : kInvalidObjective;
}

double RogersCastroModel::ValueGradient(std::span<const double> p, double x, double* dv) const {
    const double childhood = std::exp(-p[kRcAlpha1] * x);
    const double d2 = x - p[kRcMu2], e2 = std::exp(-p[kRcLambda2] * d2);
    const double labour = std::exp(-p[kRcAlpha2] * d2 - e2);
    const double d3 = x - p[kRcMu3], e3 = std::exp(-p[kRcLambda3] * d3);
    const double retirement = std::exp(-p[kRcAlpha3] * d3 - e3);
    const double elderly = std::exp(p[kRcAlpha4] * x);
    const double m = p[kRcA1] * childhood + p[kRcA2] * labour + p[kRcA3] * retirement + p[kRcA4] * elderly + p[kRcC];
    dv[kRcA1] = childhood;
    dv[kRcAlpha1] = -x * p[kRcA1] * childhood;
    dv[kRcA2] = labour;
    dv[kRcAlpha2] = -d2 * p[kRcA2] * labour;
    // Where exp(-Lambda (x - Mu)) overflows the hump is exactly 0, and so are
    // its derivatives (the limit of e exp(-e)), not inf times 0.
    dv[kRcLambda2] = labour == 0.0 ? 0.0 : d2 * e2 * p[kRcA2] * labour;
    dv[kRcMu2] = labour == 0.0 ? 0.0 : (p[kRcAlpha2] - p[kRcLambda2] * e2) * p[kRcA2] * labour;
    dv[kRcA3] = retirement;
    dv[kRcAlpha3] = -d3 * p[kRcA3] * retirement;
    dv[kRcLambda3] = retirement == 0.0 ? 0.0 : d3 * e3 * p[kRcA3] * retirement;
    dv[kRcMu3] = retirement == 0.0 ? 0.0 : (p[kRcAlpha3] - p[kRcLambda3] * e3) * p[kRcA3] * retirement;
    dv[kRcA4] = elderly;
    dv[kRcAlpha4] = x * p[kRcA4] * elderly;
    dv[kRcC] = 1.0;
    if (m_ModelType != kScaled) return m;
    // m / (1 + m): its derivative is dm / (1 + m)^2.
    const double scale = 1.0 / ((1.0 + m) * (1.0 + m));
    for (int k = 0; k < kRcParamCount; ++k) dv[k] *= scale;
    return m / (1.0 + m);
}

double RogersCastroModel::ProbGradient(std::span<const double> p, double x, double n, double* dp) const {
    // P = 1 - prod (1 - v_k): dP = sum_k dv_k prod_{j != k} (1 - v_j), with
    // the products before k carried forward and those after k folded in at
    // each step (dP_K = dP_{K-1} (1 - v_K) + stay_{K-1} dv_K).
    double stay = 1.0;
    std::fill(dp, dp + kRcParamCount, 0.0);
    int k = 0;
    do {
        double dv[kRcParamCount];
        const double v = ValueGradient(p, x + k, dv);
        for (int i = 0; i < kRcParamCount; ++i) dp[i] = dp[i] * (1.0 - v) + stay * dv[i];
        stay *= 1.0 - v;
        ++k;
    } while (k < n);
    return 1.0 - stay;
}

std::vector<int> RogersCastroModel::WindowPoints() const {
    std::vector<int> points;
    for (std::size_t i = 0; i < m_X.size(); ++i)
        if (m_X[i] >= m_MinAge && m_X[i] <= m_MaxAge) points.push_back(static_cast<int>(i));
    return points;
}

namespace {

// x ln(x / m), 0 at x = 0.
double XLogRatio(double x, double m) { return x == 0.0 ? 0.0 : x * std::log(x / m); }

}  // namespace

double RogersCastroModel::Residual(double m, double q, double w, double* slope) const {
    // The likelihoods as deviance residuals: sign(q - m) sqrt(2 w d) with d
    // the unit deviance, whose squares sum to twice the error measure less a
    // constant. The slope d r / d m is w (m - q) / (V(m) r) with V = m for
    // POISSON and m (1 - m) for BINOMIAL, -sqrt(w / V) where r = 0.
    double deviance = 0.0, variance = 1.0;
    switch (m_ErrType) {
        case kRel:
            if (slope) *slope = q / (m * m);
            return (m - q) / m;
        case kPoisson:
            deviance = XLogRatio(q, m) - (q - m);
            variance = m;
            break;
        case kBinomial:
            deviance = XLogRatio(q, m) + XLogRatio(1.0 - q, 1.0 - m);
            variance = m * (1.0 - m);
            break;
        default:
            if (slope) *slope = 1.0;
            return m - q;
    }
    const double r = (q >= m ? 1.0 : -1.0) * std::sqrt(2.0 * w * std::max(deviance, 0.0));
    if (slope) *slope = r != 0.0 ? w * (m - q) / (variance * r) : -std::sqrt(w / variance);
    return r;
}

void RogersCastroModel::Residuals(const std::vector<int>& points, std::span<const double> p,
                                  std::span<double> r) const {
    RogersCastroParams values{};
    std::copy(p.begin(), p.end(), values.begin());
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int i = points[j];
        r[j] = Residual(Prob(values, m_X[i], m_N[i]), m_Q[i], m_W[i], nullptr);
    }
}

void RogersCastroModel::Jacobian(const std::vector<int>& points, std::span<const double> p,
                                 const LeastSquaresJacobian& jacobian) const {
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int i = points[j];
        double dm[kRcParamCount];
        double slope = 0.0;
        Residual(ProbGradient(p, m_X[i], m_N[i], dm), m_Q[i], m_W[i], &slope);
        for (int k = 0; k < kRcParamCount; ++k) jacobian(static_cast<int>(j), k) = slope * dm[k];
    }
}

bool RogersCastroModel::Minimise(const char* prefix, int restarts, double& minimum, std::string& err) {
    FitStage stage;
    stage.failure = prefix;
    stage.powellRestarts = restarts;
    stage.objective = [this](std::span<const double> p) {
        RogersCastroParams values{};
        std::copy(p.begin(), p.end(), values.begin());
        return Objective(values);
    };
    // NORMAL's measure, with its ln h, is no sum of squares: Powell alone.
    if (m_ErrType != kNormal) {
        const std::vector<int> points = WindowPoints();
        stage.residualCount = static_cast<int>(points.size());
        stage.residuals = [this, points](std::span<const double> p, std::span<double> r) { Residuals(points, p, r); };
        stage.jacobian = [this, points](std::span<const double> p, const LeastSquaresJacobian& j) {
            Jacobian(points, p, j);
        };
    }
    // The coordinates are already scaled (each parameter over its default
    // start), and the schedule has far-off local minima (a retirement peak
    // moved to age 1000): short first steps in the coordinates as they are
    // keep the solver near the start, as Powell's searches stay.
    stage.solver.scaleByJacobian = false;
    stage.solver.stepBound = 0.01;
    m_Fit.SetTolerance(m_Tol);
    return m_Fit.RunStage(stage, minimum, err);
}

bool RogersCastroModel::CheckSizes(std::string& err) const {
    if (m_X.size() != m_Q.size() || m_X.size() != m_N.size()) {
        err = "RogersCastro: x and q must have same size";
        return false;
    }
    return true;
}

void RogersCastroModel::ApplyStarts() { m_Fit.ApplyStarts(); }

bool RogersCastroModel::Finish(double minimum, RogersCastroParams& p, double& out, std::string& err) const {
    bool finite = std::isfinite(minimum);
    for (double v : m_Fit.Values()) finite = finite && std::isfinite(v);
    if (!finite) {
        err = "RogersCastroModel: the fit ended at parameters or an objective that are not finite numbers";
        return false;
    }
    if (minimum >= kInvalidObjective) {
        err = "RogersCastroModel: no parameters give a finite value of the error measure";
        return false;
    }
    std::copy(m_Fit.Values().begin(), m_Fit.Values().end(), p.begin());
    out = minimum;
    return true;
}

bool RogersCastroModel::FitAllComponents(RogersCastroParams& p, double& minimum, std::string& err) {
    SetActive({kRcA1, kRcA2, kRcA3, kRcA4, kRcAlpha1, kRcAlpha2, kRcAlpha3, kRcAlpha4, kRcLambda2, kRcLambda3,
               kRcMu2, kRcMu3, kRcC});
    m_MinAge = 0.0;
    m_MaxAge = 90.0;
    // Powell's stopping rule compares one pass with the next, so in the long
    // curved valleys of this model it stops early; fresh unit directions
    // from the point reached go on until a whole restart gains less than
    // the tolerance.
    double f = 0.0;
    if (!Minimise("RogersCastroModel: Problem fitting all components: ", kMaxRestarts, f, err)) return false;
    return Finish(f, p, minimum, err);
}

bool RogersCastroModel::FitStaged(RogersCastroParams& p, double& minimum, std::string& err) {
    if (!CheckSizes(err)) return false;
    ApplyStarts();
    struct Stage {
        std::vector<int> params;
        double minAge, maxAge;
        const char* prefix;
    };
    const Stage stages[] = {
        {{kRcA1, kRcAlpha1, kRcC}, 0.0, 16.0, "RogersCastroModel: Problem fitting childhood components: "},
        {{kRcA2, kRcAlpha2, kRcLambda2, kRcMu2, kRcC}, 17.0, 45.0,
         "RogersCastroModel: Problem fitting labour components: "},
        {{kRcA3, kRcAlpha3, kRcLambda3, kRcMu3, kRcC}, 50.0, 75.0,
         "RogersCastroModel: Problem fitting retire components: "},
        {{kRcA4, kRcAlpha4, kRcC}, 70.0, 84.0, "RogersCastroModel: Problem fitting elderly components: "},
    };
    double f = 0.0;
    for (const Stage& stage : stages) {
        SetActive(stage.params);
        m_MinAge = stage.minAge;
        m_MaxAge = stage.maxAge;
        if (!Minimise(stage.prefix, 0, f, err)) return false;
    }
    return FitAllComponents(p, minimum, err);
}

bool RogersCastroModel::FitAll(RogersCastroParams& p, double& minimum, std::string& err) {
    if (!CheckSizes(err)) return false;
    ApplyStarts();
    return FitAllComponents(p, minimum, err);
}

bool RogersCastroModel::Fit(RogersCastroParams& p, double& minimum, std::string& err) {
    return FitStaged(p, minimum, err) || FitAll(p, minimum, err);
}

void RogersCastroModel::HoldAtZero(int held) {
    std::string ignored;  // 0 is a valid start
    if (held & kElderlyHeld) {
        SetFitElderly(0.0);
        for (const int k : {kRcA4, kRcAlpha4}) SetStart(k, 0.0, ignored);
    }
    if (held & kRetirementHeld) {
        SetFitRetire(0.0);
        for (const int k : {kRcA3, kRcAlpha3, kRcLambda3, kRcMu3}) SetStart(k, 0.0, ignored);
    }
}

bool RogersCastroModel::FitOrReduce(RogersCastroParams& p, double& minimum, std::string& err) {
    int held = kNoneHeld;
    return FitOrReduce(p, minimum, held, err);
}

bool RogersCastroModel::FitOrReduce(RogersCastroParams& p, double& minimum, int& held, std::string& err) {
    held = kNoneHeld;
    const RogersCastroModel start = *this;
    if (Fit(p, minimum, err)) return true;
    struct Reduced {
        int held;
        int components;  // of the four
    };
    constexpr Reduced kReduced[] = {{kElderlyHeld, 3}, {kRetirementHeld, 3}, {kElderlyHeld | kRetirementHeld, 2}};
    int bestComponents = 0;
    for (const Reduced& r : kReduced) {
        RogersCastroModel model = start;
        model.HoldAtZero(r.held);
        RogersCastroParams fitted{};
        double f = 0.0;
        std::string message;
        if (!model.Fit(fitted, f, message)) continue;
        if (r.components > bestComponents || (r.components == bestComponents && f < minimum)) {
            bestComponents = r.components;
            held = r.held;
            p = fitted;
            minimum = f;
            *this = model;
        }
    }
    // Without a reduced fit err keeps the full fit's message.
    return bestComponents > 0;
}

bool RogersCastroModel::FitWithTests(RogersCastroParams& p, double& minimum, std::string& err) {
    SetFitAll();
    RogersCastroParams best{};
    double f = 0.0;
    int held = kNoneHeld;
    if (!FitOrReduce(best, f, held, err)) return false;

    // Drops a component when the fit without it is not significantly worse:
    // 2 (f' - f) against chi-square with df degrees of freedom.
    auto test = [&](void (RogersCastroModel::*setFit)(double), std::initializer_list<int> zeroed, double df) {
        (this->*setFit)(0.0);
        RogersCastroParams starts = best;
        for (int z : zeroed) starts[z] = 0.0;
        if (!SetStarts(starts, err)) return false;
        RogersCastroParams reduced{};
        double fReduced = 0.0;
        if (!Fit(reduced, fReduced, err)) return false;
        const double tail = ChiSquareTail(std::max(0.0, 2.0 * (fReduced - f)), df);
        if (tail <= m_SigLev) {
            (this->*setFit)(1.0);
        } else {
            best = reduced;
            f = fReduced;
        }
        return true;
    };
    if (!(held & kElderlyHeld) && !test(&RogersCastroModel::SetFitElderly, {kRcA4, kRcAlpha4}, 2.0)) return false;
    if (!(held & kRetirementHeld) && !test(&RogersCastroModel::SetFitRetire, {kRcA3, kRcAlpha3, kRcLambda3, kRcMu3}, 4.0)) {
        return false;
    }
    p = best;
    minimum = f;
    return true;
}
