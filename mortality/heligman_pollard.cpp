#include "mortality/heligman_pollard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

enum Parameter { kA, kB, kC, kD, kE, kF, kG, kH, kK, kParameterCount };

// A .. H = scale t^2 (non-negative), K = scale t (either sign).
const parametric_law::LawParameter kLaw[kParameterCount] = {
    {"A", 0.002, FitTransform::Square(0.0001)},     {"B", 0.03, FitTransform::Square(0.001)},
    {"C", 0.1, FitTransform::Square(0.01)},         {"D", 0.0, FitTransform::Square(0.0001)},
    {"E", 8.0, FitTransform::Square(1.0)},          {"F", 32.0, FitTransform::Square(1.0)},
    {"G", 0.00002, FitTransform::Square(0.000001)}, {"H", 1.1, FitTransform::Square(0.1)},
    {"K", 1.0, FitTransform::Linear(0.1)},
};
constexpr const char* kStartNames[kParameterCount] = {"Astart", "Bstart", "Cstart", "Dstart", "Estart",
                                                      "Fstart", "Gstart", "Hstart", "Kstart"};
// Probability that stands for an observed 0 in the relative residual.
constexpr double kZeroQ = 0.0001;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kFirstAge = 0;
constexpr int kLastAge = 100;
// Ages where the solver looks for the accident hump's start.
constexpr double kHumpFrom = 10.0;
constexpr double kHumpTo = 35.0;

const bool kRegistered = RegisterMortBuildMethod<HeligmanPollardMortBuildMethod>("HELIGMAN_POLLARD");

std::array<double, kParameterCount> ToArray(const HeligmanPollardParams& p) {
    return {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H, p.K};
}

HeligmanPollardParams FromArray(std::span<const double> v) {
    return {v[kA], v[kB], v[kC], v[kD], v[kE], v[kF], v[kG], v[kH], v[kK]};
}

enum Term { kInfant = 1, kAccident = 2, kAging = 4 };

// The law's terms at one age, as the residuals and their derivatives use
// them: a^b as exp(b ln a) where a > 0 (pow elsewhere, for its special
// values), ln(x/F) as ln x - ln F, and 1 + tanh(z) as 2 / (1 + exp(-2z)),
// which also keeps its precision near z = 0.
struct LawTerms {
    double base = 0.0;      // x + B
    double u = 0.0;         // (x + B)^C
    double infant = 0.0;    // A^u
    double l = 0.0;         // ln(x / F)
    double hump = 0.0;      // exp(-E l^2)
    double accident = 0.0;  // D hump
    double hx = 0.0;        // H^x
    double g = 0.0;         // G H^x
    double e = 0.0;         // exp(-2 K g), so that 1 + tanh(K g) = 2 / (1 + e)
    double aging = 0.0;     // g / (1 + tanh(K g)) = g (1 + e) / 2
};

double Power(double base, double exponent, double logBase) {
    return base > 0.0 ? std::exp(exponent * logBase) : std::pow(base, exponent);
}

void InfantTerm(std::span<const double> p, double logA, double x, LawTerms& t) {
    t.base = x + p[kB];
    t.u = p[kC] == 0.0 ? 1.0 : Power(t.base, p[kC], t.base > 0.0 ? std::log(t.base) : 0.0);
    t.infant = Power(p[kA], t.u, logA);
}

// The hump exp(-E l^2) without its level D; 0 at x = 0.
void HumpTerm(std::span<const double> p, double logF, double x, double logX, LawTerms& t) {
    if (x == 0.0) return;
    t.l = p[kF] > 0.0 ? logX - logF : std::log(x / p[kF]);
    t.hump = std::exp(-p[kE] * t.l * t.l);
}

void AgingTerm(std::span<const double> p, double logH, double x, LawTerms& t) {
    t.hx = x == 0.0 ? 1.0 : Power(p[kH], x, logH);
    t.g = p[kG] * t.hx;
    t.e = std::exp(-2.0 * p[kK] * t.g);
    t.aging = 0.5 * t.g * (1.0 + t.e);
}

// logs: ln A, ln F, ln H (used only where the argument is positive).
LawTerms Evaluate(std::span<const double> p, const double* logs, double x, double logX, int terms) {
    LawTerms t;
    if (terms & kInfant) InfantTerm(p, logs[0], x, t);
    if (terms & kAccident) {
        HumpTerm(p, logs[1], x, logX, t);
        t.accident = p[kD] * t.hump;
    }
    if (terms & kAging) AgingTerm(p, logs[2], x, t);
    return t;
}

void Logs(std::span<const double> p, double* logs) {
    logs[0] = p[kA] > 0.0 ? std::log(p[kA]) : 0.0;
    logs[1] = p[kF] > 0.0 ? std::log(p[kF]) : 0.0;
    logs[2] = p[kH] > 0.0 ? std::log(p[kH]) : 0.0;
}

// dq/dp of the partial law at x into dq (the parameters of the terms left
// out stay as they are).
void Derivatives(std::span<const double> p, const double* logs, double x, double logX, int terms, double* dq) {
    const LawTerms t = Evaluate(p, logs, x, logX, terms);
    if (terms & kInfant) {
        dq[kA] = t.infant * t.u / p[kA];
        dq[kB] = t.infant * logs[0] * p[kC] * t.u / t.base;
        dq[kC] = t.infant * logs[0] * t.u * std::log(t.base);
    }
    if ((terms & kAccident) && x != 0.0) {
        dq[kD] = t.hump;
        dq[kE] = -t.accident * t.l * t.l;
        dq[kF] = t.accident * 2.0 * p[kE] * t.l / p[kF];
    }
    if (terms & kAging) {
        const double byG = 0.5 * (1.0 + t.e) - t.g * p[kK] * t.e;  // d aging / d g
        dq[kG] = byG * t.hx;
        dq[kH] = byG * p[kG] * x * t.hx / p[kH];
        dq[kK] = -t.g * t.g * t.e;
    }
}

bool AgingAges(double x) { return x >= 40.0 && x <= 100.0; }
bool InfantAges(double x) { return x >= 0.0 && x <= 15.0; }
bool InfantAndAgingAges(double x) { return InfantAges(x) || AgingAges(x); }
bool AllAges(double) { return true; }

}  // namespace

// The terms at a stage's ages for the parameters they were last computed
// with, so that a search that moves one parameter (as Powell's first pass
// does, line by line) recomputes only the term that depends on it. One per
// stage; the values are those a fresh computation gives.
class HeligmanPollard::StageTerms {
public:
    explicit StageTerms(std::size_t size) : m_Infant(size), m_Hump(size), m_Aging(size) {}

    // Brings the terms up to date with p at the ages x[points] (with ln x).
    void Update(std::span<const double> p, int terms, const std::vector<int>& points, const std::vector<double>& x,
                const std::vector<double>& logX) {
        double logs[3];
        Logs(p, logs);
        if ((terms & kInfant) && Moved(m_InfantAt, p, {kA, kB, kC})) {
            for (std::size_t j = 0; j < points.size(); ++j) {
                LawTerms t;
                InfantTerm(p, logs[0], x[points[j]], t);
                m_Infant[j] = t.infant;
            }
        }
        if ((terms & kAccident) && Moved(m_HumpAt, p, {kE, kF})) {
            for (std::size_t j = 0; j < points.size(); ++j) {
                LawTerms t;
                HumpTerm(p, logs[1], x[points[j]], logX[points[j]], t);
                m_Hump[j] = t.hump;
            }
        }
        if ((terms & kAging) && Moved(m_AgingAt, p, {kG, kH, kK})) {
            for (std::size_t j = 0; j < points.size(); ++j) {
                LawTerms t;
                AgingTerm(p, logs[2], x[points[j]], t);
                m_Aging[j] = t.aging;
            }
        }
    }
    // The partial law at the j-th age: Update's terms, D times the hump.
    double Q(std::size_t j, std::span<const double> p, int terms) const {
        return ((terms & kInfant) ? m_Infant[j] : 0.0) + ((terms & kAccident) ? p[kD] * m_Hump[j] : 0.0) +
               ((terms & kAging) ? m_Aging[j] : 0.0);
    }

private:
    // Whether the parameters differ from those of the last computation (NaN at first), which they replace.
    template <std::size_t N>
    static bool Moved(std::array<double, N>& at, std::span<const double> p, const int (&which)[N]) {
        bool moved = false;
        for (std::size_t k = 0; k < N; ++k) {
            if (!(at[k] == p[which[k]])) moved = true;
            at[k] = p[which[k]];
        }
        return moved;
    }

    std::vector<double> m_Infant, m_Hump, m_Aging;
    std::array<double, 3> m_InfantAt{kNaN, kNaN, kNaN};
    std::array<double, 2> m_HumpAt{kNaN, kNaN};
    std::array<double, 3> m_AgingAt{kNaN, kNaN, kNaN};
};

HeligmanPollard::HeligmanPollard() : m_Fit(parametric_law::FitParameters(kLaw)) {}

bool HeligmanPollard::SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err) {
    if (x.size() != q.size()) {
        err = "HeligmanPollard: x and q must have same size";
        return false;
    }
    m_X = x;
    m_Q = q;
    m_LogX.assign(x.size(), 0.0);
    m_Observed.assign(x.size(), 0.0);
    m_Weight.assign(x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != 0.0) m_LogX[i] = std::log(x[i]);
        m_Observed[i] = q[i] == 0.0 ? kZeroQ : q[i];
        m_Weight[i] = x[i] + 1.0 <= 16.0 ? x[i] + 1.0 : 16.0;
    }
    return true;
}

bool HeligmanPollard::SetTol(double tol, std::string& err) {
    if (!(tol > 0.0)) {
        err = "HeligmanPollard: tol must be positive";
        return false;
    }
    m_Tol = tol;
    return true;
}

// A .. H must not be negative; K may take either sign.
bool HeligmanPollard::SetStart(int k, double v, std::string& err) {
    if (!std::isfinite(v)) {
        err = std::string("Err: ") + kStartNames[k] + " = " + FormatNumber(v) + " is not a finite number.";
        return false;
    }
    if (k != kK && v < 0.0) {
        err = std::string(kStartNames[k]) + " < 0.0";
        return false;
    }
    m_Fit.SetStart(k, v);
    return true;
}

bool HeligmanPollard::SetAstart(double v, std::string& err) { return SetStart(kA, v, err); }
bool HeligmanPollard::SetBstart(double v, std::string& err) { return SetStart(kB, v, err); }
bool HeligmanPollard::SetCstart(double v, std::string& err) { return SetStart(kC, v, err); }
bool HeligmanPollard::SetDstart(double v, std::string& err) { return SetStart(kD, v, err); }
bool HeligmanPollard::SetEstart(double v, std::string& err) { return SetStart(kE, v, err); }
bool HeligmanPollard::SetFstart(double v, std::string& err) { return SetStart(kF, v, err); }
bool HeligmanPollard::SetGstart(double v, std::string& err) { return SetStart(kG, v, err); }
bool HeligmanPollard::SetHstart(double v, std::string& err) { return SetStart(kH, v, err); }
bool HeligmanPollard::SetKstart(double v, std::string& err) { return SetStart(kK, v, err); }

void HeligmanPollard::GetStartValues(HeligmanPollardParams& p) const {
    std::array<double, kParameterCount> v{};
    for (int k = 0; k < kParameterCount; ++k) v[k] = m_Fit.Start(k);
    p = FromArray(v);
}

double HeligmanPollard::EvalQ(const HeligmanPollardParams& p, double x) {
    const std::array<double, kParameterCount> v = ToArray(p);
    double logs[3];
    Logs(v, logs);
    const LawTerms t = Evaluate(v, logs, x, x > 0.0 ? std::log(x) : 0.0, kInfant | kAccident | kAging);
    return t.infant + t.accident + t.aging;
}

std::array<double, 9> HeligmanPollard::EvalDerivatives(const HeligmanPollardParams& p, double x) {
    const std::array<double, kParameterCount> v = ToArray(p);
    double logs[3];
    Logs(v, logs);
    std::array<double, kParameterCount> dq{};
    Derivatives(v, logs, x, x > 0.0 ? std::log(x) : 0.0, kInfant | kAccident | kAging, dq.data());
    return dq;
}

double HeligmanPollard::Objective(const HeligmanPollardParams& p) const {
    std::vector<int> points(m_X.size());
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<int>(i);
    std::vector<double> r(points.size());
    StageTerms terms(points.size());
    Residuals(points, kInfant | kAccident | kAging, terms, ToArray(p), r);
    double sum = 0.0;
    for (const double v : r) sum += v * v;
    return sum;
}

void HeligmanPollard::Residuals(const std::vector<int>& points, int terms, StageTerms& memo, std::span<const double> p,
                                std::span<double> r) const {
    memo.Update(p, terms, points, m_X, m_LogX);
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int i = points[j];
        r[j] = (memo.Q(j, p, terms) / m_Observed[i] - 1.0) / m_Weight[i];
    }
}

void HeligmanPollard::Jacobian(const std::vector<int>& points, int terms, std::span<const double> p,
                               const LeastSquaresJacobian& jacobian) const {
    double logs[3];
    Logs(p, logs);
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int i = points[j];
        double dq[kParameterCount] = {};
        Derivatives(p, logs, m_X[i], m_LogX[i], terms, dq);
        const double s = 1.0 / (m_Observed[i] * m_Weight[i]);
        for (int k = 0; k < kParameterCount; ++k) jacobian(static_cast<int>(j), k) = s * dq[k];
    }
}

FitStage HeligmanPollard::Stage(const char* failure, std::vector<int> parameters, int terms,
                                bool (*includes)(double)) const {
    std::vector<int> points;
    for (std::size_t i = 0; i < m_X.size(); ++i)
        if (includes(m_X[i])) points.push_back(static_cast<int>(i));
    FitStage stage;
    stage.failure = failure;
    stage.parameters = std::move(parameters);
    if (points.empty()) {
        stage.objective = [](std::span<const double>) { return 0.0; };
        return stage;
    }
    stage.residualCount = static_cast<int>(points.size());
    stage.residuals = [this, points, terms, memo = std::make_shared<StageTerms>(points.size())](
                          std::span<const double> p, std::span<double> r) { Residuals(points, terms, *memo, p, r); };
    stage.jacobian = [this, points, terms](std::span<const double> p, const LeastSquaresJacobian& jacobian) {
        Jacobian(points, terms, p, jacobian);
    };
    return stage;
}

void HeligmanPollard::StartAccidentHump(std::span<double> p) const {
    if (p[kD] != 0.0) return;
    double logs[3];
    Logs(p, logs);
    double excess = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        if (m_X[i] < kHumpFrom || m_X[i] > kHumpTo) continue;
        const LawTerms t = Evaluate(p, logs, m_X[i], m_LogX[i], kInfant | kAging);
        excess = std::max(excess, m_Observed[i] - t.infant - t.aging);
    }
    p[kD] = excess;
}

bool HeligmanPollard::Fit(HeligmanPollardParams& p, std::string& err) {
    if (m_X.size() != m_Q.size()) {
        err = "HeligmanPollard: x and q must have same size";
        return false;
    }
    GetStartValues(p);
    m_Fit.SetTolerance(m_Tol);
    m_Fit.ApplyStarts();
    const FitStage aging = Stage("HeligmanPollard: Problem fitting Aging component: ", {kG, kH, kK}, kAging, AgingAges);
    FitStage infant = Stage("HeligmanPollard: Problem fitting Infant component: ", {kA, kB, kC}, kInfant, InfantAges);
    infant.keepLastPoint = true;
    const FitStage both = Stage("HeligmanPollard: Problem fitting Infant and Aging components. ",
                                {kA, kB, kC, kG, kH, kK}, kInfant | kAging, InfantAndAgingAges);
    FitStage all = Stage("", {kG, kH, kK, kA, kB, kC, kD, kE, kF}, kInfant | kAccident | kAging, AllAges);
    // The solver also tries the aging term from its start: the staged aging
    // fit may end where K G H^x is large at every old age, so that K no
    // longer matters and its coordinate has almost no slope.
    all.solverStarts = {[this](std::span<double> values) { StartAccidentHump(values); },
                        [this](std::span<double> values) {
                            StartAccidentHump(values);
                            for (const int k : {kG, kH, kK}) values[k] = m_Fit.Start(k);
                        }};
    double objective = 0.0;
    if (!m_Fit.RunStage(aging, objective, err)) return false;
    m_Fit.RunStage(infant, objective, err);
    if (!m_Fit.RunStage(both, objective, err)) return false;
    if (!m_Fit.RunStage(all, objective, err)) err = "HeligmanPollard: Problem inproving the fit. Staying with current fit.";
    p = FromArray(m_Fit.Values());
    return true;
}

HeligmanPollardMortBuildMethod::HeligmanPollardMortBuildMethod() : ParametricLawMortBuildMethod(kLaw) {
    for (int age = kFirstAge; age <= kLastAge; ++age) m_Ages.push_back(age);
    m_Q.assign(m_Ages.size(), 0.0);
}

// A start value per parameter; every value is a number, read before the key
// is looked up.
bool HeligmanPollardMortBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements,
                                                  HeligmanPollard& model, std::string& err) {
    ExtraInfoReader reader;
    parametric_law::AddStartKeys(reader, kLaw,
                                 [&model](int k, double v, std::string& e) { return model.SetStart(k, v, e); });
    return reader.NumbersBeforeKeys().Read(elements, err);
}

bool HeligmanPollardMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                 double openYears, std::string& err) {
    // A later rebuild within one build from probabilities keeps the fit
    // made: the curve of its parameters is the one built.
    if (KeepsFit()) return true;
    std::string message;
    if (Curve().BuildFromSF(xend, sf, openYears, message)) return Preprocess(&Curve(), err);
    if (m_Fallback.BuildFromSF(xend, sf, openYears, message)) return Preprocess(&m_Fallback, err);
    err = "HeligmanPollardMortBuildMethod: preprocessing failed.";
    return false;
}

bool HeligmanPollardMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    std::string message;
    if (Curve().BuildFromDR(data, message)) return Preprocess(&Curve(), err);
    if (m_Fallback.BuildFromDR(data, message)) return Preprocess(&m_Fallback, err);
    err = "HeligmanPollardMortBuildMethod: preprocessing failed.";
    return false;
}

bool HeligmanPollardMortBuildMethod::Preprocess(const MortBuildMethod* curve, std::string& err) {
    if (curve == nullptr) {
        err = "Uninitialized preprocessor";
        return false;
    }
    for (std::size_t i = 0; i < m_Ages.size(); ++i) {
        double s0 = 0.0, s1 = 0.0, years = 0.0;
        if (!curve->SF(m_Ages[i], s0, years, err) || !curve->SF(m_Ages[i] + 1.0, s1, years, err)) return false;
        if (!(s0 > 0.0)) {
            err = "HeligmanPollard: Zero survival frac";
            return false;
        }
        m_Q[i] = (s0 - s1) / s0;
    }
    HeligmanPollard model;
    HeligmanPollardParams p;
    if (!model.SetData(m_Ages, m_Q, err) || !SetExtraInfo(GetExtraInfo(), model, err)) return false;
    return model.Fit(p, err) && Postprocess(p, err);
}

// A probability outside [0, 1) would make the survival negative, zero or not
// a number: it fails the build.
bool HeligmanPollardMortBuildMethod::Postprocess(const HeligmanPollardParams& p, std::string& err) {
    const std::array<double, kParameterCount> v = ToArray(p);
    const std::string failure = "Heligman-Pollard post processing failed: ";
    return BuildLawCurve({v.begin(), v.end()}, [&p](int age) { return HeligmanPollard::EvalQ(p, age); },
                         {.years = kLastAge,
                          .openYears = 1.0,
                          .rule = parametric_law::OutOfRange::kRefuse,
                          .failure = failure,
                          .curveFailure = failure},
                         err);
}

// A row without a value is as good as no row.
bool HeligmanPollardMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<ParameterRow> rows;
    for (const parametric_law::LawParameter& parameter : kLaw) rows.push_back({parameter.name});
    std::vector<double> v;
    if (!ReadParameterValues(table, rows, {.method = "HELIGMAN_POLLARD", .emptyIsMissing = true}, v, err)) {
        return false;
    }
    std::array<double, kParameterCount> values{};
    std::copy(v.begin(), v.end(), values.begin());
    return Postprocess(FromArray(values), err);
}
