#include "migration/rogers_castro_model.h"

#include <algorithm>
#include <cmath>

#include "numeric/optimizer.h"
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

RogersCastroModel::RogersCastroModel() {
    m_Values = kRogersCastroDefaults;
    m_Starts = kRogersCastroDefaults;
    m_Fit.fill(true);
    m_Active.fill(true);
}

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
    m_Starts[param] = value;
    m_StartGiven[param] = 1.0;
    return true;
}

bool RogersCastroModel::SetStarts(const RogersCastroParams& starts, std::string& err) {
    for (int i = 0; i < kRcParamCount; ++i)
        if (!SetStart(i, starts[i], err)) return false;
    return true;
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

void RogersCastroModel::SetActive(const std::vector<int>& params) {
    m_Active.fill(false);
    for (int p : params) m_Active[p] = true;
}

bool RogersCastroModel::Minimise(const char* prefix, double& minimum, std::string& err) {
    std::vector<int> free;
    for (int p : kPackOrder)
        if (m_Fit[p] && m_Active[p]) free.push_back(p);
    std::vector<double> u(free.size());
    for (std::size_t i = 0; i < free.size(); ++i)
        u[i] = std::sqrt(m_Values[free[i]] / kRogersCastroDefaults[free[i]]);
    const RogersCastroParams held = m_Values;
    auto unpack = [&free, held](const std::vector<double>& v) {
        RogersCastroParams p = held;
        for (std::size_t i = 0; i < free.size(); ++i) p[free[i]] = kRogersCastroDefaults[free[i]] * v[i] * v[i];
        return p;
    };
    Optimizer optimizer;
    optimizer.m_Tolerance = m_Tol;
    std::string message;
    if (!optimizer.Minimise([&](const std::vector<double>& v) { return Objective(unpack(v)); }, u, minimum,
                            message)) {
        err = prefix + message;
        return false;
    }
    m_Values = unpack(u);
    return true;
}

bool RogersCastroModel::CheckSizes(std::string& err) const {
    if (m_X.size() != m_Q.size() || m_X.size() != m_N.size()) {
        err = "RogersCastro: x and q must have same size";
        return false;
    }
    return true;
}

void RogersCastroModel::ApplyStarts() {
    for (int i = 0; i < kRcParamCount; ++i) m_Values[i] = m_StartGiven[i] != 0.0 ? m_Starts[i] : kRogersCastroDefaults[i];
}

bool RogersCastroModel::Finish(double minimum, RogersCastroParams& p, double& out, std::string& err) const {
    bool finite = std::isfinite(minimum);
    for (double v : m_Values) finite = finite && std::isfinite(v);
    if (!finite) {
        err = "RogersCastroModel: the fit ended at parameters or an objective that are not finite numbers";
        return false;
    }
    if (minimum >= kInvalidObjective) {
        err = "RogersCastroModel: no parameters give a finite value of the error measure";
        return false;
    }
    p = m_Values;
    out = minimum;
    return true;
}

bool RogersCastroModel::FitAllComponents(RogersCastroParams& p, double& minimum, std::string& err) {
    m_Active.fill(true);
    m_MinAge = 0.0;
    m_MaxAge = 90.0;
    const char* prefix = "RogersCastroModel: Problem fitting all components: ";
    double f = 0.0;
    if (!Minimise(prefix, f, err)) return false;
    // Powell's stopping rule compares one pass with the next, so in the long
    // curved valleys of this model it stops early; fresh unit directions
    // from the point reached go on until a whole restart gains less than
    // the tolerance.
    for (int restart = 0; restart < kMaxRestarts && std::isfinite(f); ++restart) {
        double next = 0.0;
        if (!Minimise(prefix, next, err)) return false;
        const bool settled = 2.0 * std::abs(f - next) <= m_Tol * (std::abs(f) + std::abs(next)) + 1e-300;
        f = next;
        if (settled) break;
    }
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
        if (!Minimise(stage.prefix, f, err)) return false;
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

bool RogersCastroModel::FitWithTests(RogersCastroParams& p, double& minimum, std::string& err) {
    SetFitAll();
    RogersCastroParams best{};
    double f = 0.0;
    if (!Fit(best, f, err)) return false;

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
    if (!test(&RogersCastroModel::SetFitElderly, {kRcA4, kRcAlpha4}, 2.0)) return false;
    if (!test(&RogersCastroModel::SetFitRetire, {kRcA3, kRcAlpha3, kRcLambda3, kRcMu3}, 4.0)) return false;
    p = best;
    minimum = f;
    return true;
}
