#include "mortality/heligman_pollard.h"

#include <array>
#include <cmath>

#include "numeric/optimizer.h"
#include "store/extra_info.h"
#include "store/numbers.h"

namespace {

enum Parameter { kA, kB, kC, kD, kE, kF, kG, kH, kK, kParameterCount };

constexpr const char* kNames[kParameterCount] = {"A", "B", "C", "D", "E", "F", "G", "H", "K"};
constexpr double kDefaults[kParameterCount] = {0.002, 0.03, 0.1, 0.0, 8.0, 32.0, 0.00002, 1.1, 1.0};
// A .. H = scale t^2, K = scale t.
constexpr double kScales[kParameterCount] = {0.0001, 0.001, 0.01, 0.0001, 1.0, 1.0, 0.000001, 0.1, 0.1};
// Probability that stands for an observed 0 in the relative residual.
constexpr double kZeroQ = 0.0001;
// Objective value of trial points where the law is not a number (a zero F
// or H, a negative denominator): large but finite, so that the line
// searches turn back rather than meet NaN.
constexpr double kPenalty = 1e30;
constexpr int kFirstAge = 0;
constexpr int kLastAge = 100;

const bool kRegistered = RegisterMortBuildMethod<HeligmanPollardMortBuildMethod>("HELIGMAN_POLLARD");

double FromCoordinate(int p, double t) { return p == kK ? kScales[p] * t : kScales[p] * t * t; }
double ToCoordinate(int p, double v) { return p == kK ? v / kScales[p] : std::sqrt(v / kScales[p]); }

std::array<double, kParameterCount> ToArray(const HeligmanPollardParams& p) {
    return {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H, p.K};
}

HeligmanPollardParams FromArray(const std::array<double, kParameterCount>& v) {
    return {v[kA], v[kB], v[kC], v[kD], v[kE], v[kF], v[kG], v[kH], v[kK]};
}

double InfantTerm(const HeligmanPollardParams& p, double x) { return std::pow(p.A, std::pow(x + p.B, p.C)); }

double AccidentTerm(const HeligmanPollardParams& p, double x) {
    if (x == 0.0) return 0.0;
    const double l = std::log(x / p.F);
    return p.D * std::exp(-p.E * l * l);
}

double AgingTerm(const HeligmanPollardParams& p, double x) {
    const double gh = p.G * std::pow(p.H, x);
    return gh / (1.0 + std::tanh(p.K * gh));
}

enum Term { kInfant = 1, kAccident = 2, kAging = 4 };

}  // namespace

struct HeligmanPollard::Stage {
    const char* failure;                  // message prefix when the search fails
    std::vector<int> parameters;          // coordinates, in this order
    int terms;                            // the partial law
    bool (*includes)(double x);           // the ages of the stage
};

namespace {

bool AgingAges(double x) { return x >= 40.0 && x <= 100.0; }
bool InfantAges(double x) { return x >= 0.0 && x <= 15.0; }
bool InfantAndAgingAges(double x) { return InfantAges(x) || AgingAges(x); }
bool AllAges(double) { return true; }

}  // namespace

bool HeligmanPollard::SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err) {
    if (x.size() != q.size()) {
        err = "HeligmanPollard: x and q must have same size";
        return false;
    }
    m_X = x;
    m_Q = q;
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

bool HeligmanPollard::SetStart(int index, double v, const char* name, bool nonNegative, std::string& err) {
    if (!std::isfinite(v)) {
        err = std::string("Err: ") + name + " = " + FormatNumber(v) + " is not a finite number.";
        return false;
    }
    if (nonNegative && v < 0.0) {
        err = std::string(name) + " < 0.0";
        return false;
    }
    m_Start[index] = v;
    return true;
}

bool HeligmanPollard::SetAstart(double v, std::string& err) { return SetStart(kA, v, "Astart", true, err); }
bool HeligmanPollard::SetBstart(double v, std::string& err) { return SetStart(kB, v, "Bstart", true, err); }
bool HeligmanPollard::SetCstart(double v, std::string& err) { return SetStart(kC, v, "Cstart", true, err); }
bool HeligmanPollard::SetDstart(double v, std::string& err) { return SetStart(kD, v, "Dstart", true, err); }
bool HeligmanPollard::SetEstart(double v, std::string& err) { return SetStart(kE, v, "Estart", true, err); }
bool HeligmanPollard::SetFstart(double v, std::string& err) { return SetStart(kF, v, "Fstart", true, err); }
bool HeligmanPollard::SetGstart(double v, std::string& err) { return SetStart(kG, v, "Gstart", true, err); }
bool HeligmanPollard::SetHstart(double v, std::string& err) { return SetStart(kH, v, "Hstart", true, err); }
bool HeligmanPollard::SetKstart(double v, std::string& err) { return SetStart(kK, v, "Kstart", false, err); }

void HeligmanPollard::GetStartValues(HeligmanPollardParams& p) const {
    std::array<double, kParameterCount> v{};
    for (int k = 0; k < kParameterCount; ++k) v[k] = m_Start[k].value_or(kDefaults[k]);
    p = FromArray(v);
}

double HeligmanPollard::EvalQ(const HeligmanPollardParams& p, double x) {
    return InfantTerm(p, x) + AccidentTerm(p, x) + AgingTerm(p, x);
}

double HeligmanPollard::StageObjective(const Stage& stage, const std::vector<double>& coordinates) const {
    std::array<double, kParameterCount> v = m_Current;
    for (std::size_t j = 0; j < stage.parameters.size(); ++j) {
        v[stage.parameters[j]] = FromCoordinate(stage.parameters[j], coordinates[j]);
    }
    const HeligmanPollardParams p = FromArray(v);
    double sum = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        const double x = m_X[i];
        if (!stage.includes(x)) continue;
        double qhat = 0.0;
        if (stage.terms & kInfant) qhat += InfantTerm(p, x);
        if (stage.terms & kAccident) qhat += AccidentTerm(p, x);
        if (stage.terms & kAging) qhat += AgingTerm(p, x);
        const double ratio = qhat / (m_Q[i] == 0.0 ? kZeroQ : m_Q[i]);
        const double weight = x + 1.0 <= 16.0 ? x + 1.0 : 16.0;
        const double r = (ratio - 1.0) / weight;
        sum += r * r;
    }
    return std::isfinite(sum) && sum < kPenalty ? sum : kPenalty;
}

bool HeligmanPollard::RunStage(const Stage& stage, bool keepLastPoint, std::string& err) {
    std::vector<double> coordinates;
    for (const int p : stage.parameters) coordinates.push_back(ToCoordinate(p, m_Current[p]));
    Optimizer optimizer;
    optimizer.m_Tolerance = m_Tol;
    double value = 0.0;
    std::string message;
    const bool ok = optimizer.Minimise(
        [this, &stage](const std::vector<double>& t) { return StageObjective(stage, t); }, coordinates, value,
        message);
    if (ok || keepLastPoint) {
        for (std::size_t j = 0; j < stage.parameters.size(); ++j) {
            m_Current[stage.parameters[j]] = FromCoordinate(stage.parameters[j], coordinates[j]);
        }
    }
    if (!ok) err = stage.failure + message;
    return ok;
}

bool HeligmanPollard::Fit(HeligmanPollardParams& p, std::string& err) {
    if (m_X.size() != m_Q.size()) {
        err = "HeligmanPollard: x and q must have same size";
        return false;
    }
    GetStartValues(p);
    m_Current = ToArray(p);
    const Stage aging{"HeligmanPollard: Problem fitting Aging component: ", {kG, kH, kK}, kAging, AgingAges};
    const Stage infant{"HeligmanPollard: Problem fitting Infant component: ", {kA, kB, kC}, kInfant, InfantAges};
    const Stage both{"HeligmanPollard: Problem fitting Infant and Aging components. ",
                     {kA, kB, kC, kG, kH, kK}, kInfant | kAging, InfantAndAgingAges};
    const Stage all{"", {kG, kH, kK, kA, kB, kC, kD, kE, kF}, kInfant | kAccident | kAging, AllAges};
    if (!RunStage(aging, false, err)) return false;
    RunStage(infant, true, err);
    if (!RunStage(both, false, err)) return false;
    if (!RunStage(all, false, err)) err = "HeligmanPollard: Problem inproving the fit. Staying with current fit.";
    p = FromArray(m_Current);
    return true;
}

HeligmanPollardMortBuildMethod::HeligmanPollardMortBuildMethod() {
    for (int age = kFirstAge; age <= kLastAge; ++age) m_Ages.push_back(age);
    m_Q.assign(m_Ages.size(), 0.0);
}

// A start value per parameter; every value is a number, read before the key
// is looked up.
bool HeligmanPollardMortBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements,
                                                  HeligmanPollard& model, std::string& err) {
    using Setter = bool (HeligmanPollard::*)(double, std::string&);
    static constexpr std::array<Setter, kParameterCount> kSetters = {
        &HeligmanPollard::SetAstart, &HeligmanPollard::SetBstart, &HeligmanPollard::SetCstart,
        &HeligmanPollard::SetDstart, &HeligmanPollard::SetEstart, &HeligmanPollard::SetFstart,
        &HeligmanPollard::SetGstart, &HeligmanPollard::SetHstart, &HeligmanPollard::SetKstart};
    ExtraInfoReader reader;
    for (int k = 0; k < kParameterCount; ++k) {
        reader.Key(kNames[k], Number([&model, k](double x, std::string& e) { return (model.*kSetters[k])(x, e); }));
    }
    return reader.NumbersBeforeKeys().Read(elements, err);
}

bool HeligmanPollardMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                 double openYears, std::string& err) {
    std::string message;
    if (m_Curve.BuildFromSF(xend, sf, openYears, message)) return Preprocess(&m_Curve, err);
    if (m_Fallback.BuildFromSF(xend, sf, openYears, message)) return Preprocess(&m_Fallback, err);
    err = "HeligmanPollardMortBuildMethod: preprocessing failed.";
    return false;
}

bool HeligmanPollardMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    std::string message;
    if (m_Curve.BuildFromDR(data, message)) return Preprocess(&m_Curve, err);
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
    if (!model.SetData(m_Ages, m_Q, err) || !SetExtraInfo(GetExtraInfo(), model, err)) return false;
    if (!model.Fit(m_Params, err)) return false;
    return Postprocess(m_Params, err);
}

bool HeligmanPollardMortBuildMethod::Postprocess(const HeligmanPollardParams& p, std::string& err) {
    std::vector<double> xend, sf;
    double running = 1.0;
    for (int age = kFirstAge; age < kLastAge; ++age) {
        const double q = HeligmanPollard::EvalQ(p, age);
        // A probability outside [0, 1) would make the survival negative, zero or not a number.
        if (!(q >= 0.0 && q < 1.0)) {
            err = "Heligman-Pollard post processing failed: the law gives the death probability " +
                  FormatNumber(q) + " at age " + std::to_string(age) + ", not in [0, 1).";
            return false;
        }
        running *= 1.0 - q;
        xend.push_back(age + 1.0);
        sf.push_back(running);
    }
    std::string message;
    if (!m_Curve.BuildFromSF(xend, sf, 1.0, message)) {
        err = "Heligman-Pollard post processing failed: " + message;
        return false;
    }
    m_Params = p;
    return true;
}

bool HeligmanPollardMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}

bool HeligmanPollardMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    const std::array<double, kParameterCount> v = ToArray(m_Params);
    for (int k = 0; k < kParameterCount; ++k) table.At(kNames[k]) = {PropertyValue(v[k])};
    return true;
}

bool HeligmanPollardMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::array<double, kParameterCount> v{};
    for (int k = 0; k < kParameterCount; ++k) {
        const PropertyVector* row = table.Find(kNames[k]);
        // A row without a value is as good as no row.
        if (row == nullptr || row->empty()) {
            err = std::string("No ") + kNames[k] + " property in parameter table";
            return false;
        }
        v[k] = row->front().GetDouble();
    }
    return Postprocess(FromArray(v), err);
}
