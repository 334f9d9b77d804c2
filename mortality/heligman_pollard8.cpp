/*
 * Fits an eight-parameter mortality law to interval probabilities or to interval death rates and
 * builds a curve from the result. OneYearQ is the core: it combines an infant, an accident and an
 * aging component into odds S and returns S / (S + 1), from which the interval values, objectives
 * and curve nodes are derived. A build loads the data into a model, reads options and start
 * values, and calls FitBest, which compares a staged fit with a direct one. The stages share the
 * current parameters in m_Fit, so each continues from the previous one, and their callbacks read
 * the model's data through this.
 */
#include "mortality/heligman_pollard8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "mortality/population_counts.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

using parametric_law::AgeWindow;
using parametric_law::LawParameter;

// The order is shared by kLaw, kStartNames, ToArray, FromArray and the parameter lists of the
// stages. kParameterCount is also the least number of data points a build accepts.
enum Parameter { kA, kB, kC, kD, kE, kF, kG, kH, kParameterCount };
// Bit flags, so a stage can fit a partial law: kInfant | kAging is 5, kWhole is 7.
enum Term { kInfant = 1, kAccident = 2, kAging = 4, kWhole = kInfant | kAccident | kAging };

// Name, default start and search coordinate. With A = 0.0001 t^2 the start 0.002 lies at t =
// sqrt(20), about 4.47. D starts at t = 0, where the slope 2 * scale * t is zero, which is why
// FullStage has a second start with D taken from the data.
const LawParameter kLaw[kParameterCount] = {
    {"A", 0.002, FitTransform::Square(0.0001)}, {"B", 0.03, FitTransform::Square(0.001)},
    {"C", 0.1, FitTransform::Square(0.01)},     {"D", 0.0, FitTransform::Square(0.0001)},
    {"E", 8.0, FitTransform::Square(1.0)},      {"F", 32.0, FitTransform::Square(1.0)},
    {"G", 0.00002, FitTransform::Square(0.000001)}, {"H", 1.1, FitTransform::Square(0.1)},
};
constexpr const char* kStartNames[kParameterCount] = {"Astart", "Bstart", "Cstart", "Dstart",
                                                      "Estart", "Fstart", "Gstart", "Hstart"};

// The observed value that stands for an observed 0 in the relative loss.
constexpr double kZeroObserved = 0.0001;
// Weight of the penalties on E in the full objective: 0.001 (E/20)^4 is
// (sqrt(0.001) (E/20)^2)^2.
const double kPenaltyRoot = std::sqrt(0.001);
// Intervals whose start lies here start the accident hump of the solver.
constexpr AgeWindow kHumpWindow{10.0, 35.0};
// The last start age at which the years lived beyond the data are fitted.
constexpr double kOpenYearsBelow = 100.0;

// The initialisation of this constant does the registration under the name; the value itself is
// not read here.
const bool kRegistered = RegisterMortBuildMethod<UNABRMortBuildMethod>("HELIGMAN_POLLARD8");

std::array<double, kParameterCount> ToArray(const HeligmanPollard8Params& p) {
    return {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H};
}

// v must hold at least eight values in enum order.
HeligmanPollard8Params FromArray(std::span<const double> v) {
    return {v[kA], v[kB], v[kC], v[kD], v[kE], v[kF], v[kG], v[kH]};
}

// A component left out of a partial law stays 0 and adds nothing to the odds under either model
// type, as 0 / (1 - 0) is 0.
struct Components {
    double a = 0.0;
    double d = 0.0;
    double g = 0.0;
};

// The components in terms at age y (powers as real powers; the accident
// component is 0 at y = 0).
Components ComponentsAt(std::span<const double> p, double y, int terms) {
    Components c;
    // With the default starts this is 0.002^(0.03^0.1), about 0.0126, at y = 0 and about 0.0020 at
    // y = 1. At y + B = 0 with C > 0 the inner power is 0 and the component is 1 for A > 0.
    if (terms & kInfant) c.a = std::pow(p[kA], std::pow(y + p[kB], p[kC]));
    // ln 0 is minus infinity, and with E = 0 the product below would be 0 times infinity, a NaN.
    if ((terms & kAccident) && y != 0.0) {
        const double l = std::log(y / p[kF]);
        // The hump has height D at y = F and is symmetric in ln y: with E = 8 and F = 32, ages 16
        // and 64 both have exp(-8 (ln 2)^2), about 0.021 of the peak.
        c.d = p[kD] * std::exp(-p[kE] * l * l);
    }
    if (terms & kAging) c.g = p[kG] * std::pow(p[kH], y);
    return c;
}

// The odds S of dying within the year.
double Odds(const Components& c, int modelType) {
    if (modelType == 1) return c.a + c.d + c.g;
    // Here the infant and aging components are probabilities turned into odds, while the accident
    // component is added as it is. An aging component of 0.2756 alone has odds 0.3805 and comes
    // back from OneYearQ as 0.2756; under type 1 it is itself the odds and gives 0.2160. The
    // caller must have excluded components of 1 or more.
    return c.a / (1.0 - c.a) + c.d + c.g / (1.0 - c.g);
}

// The one-year probability S / (S + 1). A model-type-2 component of 1 or
// more has no odds (they would be infinite or negative): it is certain
// death, in the objectives as on the curve, so that no search can exploit
// a probability above 1 or below 0.
double OneYearQ(std::span<const double> p, double y, int terms, int modelType) {
    const Components c = ComponentsAt(p, y, terms);
    // Tested before Odds, which would divide by zero at exactly 1. A NaN component compares false
    // and passes on into the result.
    if (modelType == 2 && (c.a >= 1.0 || c.g >= 1.0)) return 1.0;
    const double s = Odds(c, modelType);
    // Finite odds of 0 or more give a value in [0, 1), for example 0.25 gives 0.2.
    return s / (s + 1.0);
}

}  // namespace

// observed selects what Fitted computes, which extra residuals apply and whether NORMAL is
// accepted; name is the prefix of the error messages.
HeligmanPollard8Law::HeligmanPollard8Law(Observed observed, const char* name)
    : m_Observed(observed), m_Name(name), m_Fit(parametric_law::FitParameters(kLaw)) {}

bool HeligmanPollard8Law::SetTol(double tol, std::string& err) {
    // Written as a negation so that a NaN is refused too. The tolerance reaches m_Fit only when a
    // fit begins.
    if (!(tol > 0.0)) {
        err = m_Name + ": tol must be positive";
        return false;
    }
    m_Tol = tol;
    return true;
}

// k is a Parameter index from 0 to 7. Negative values are refused because a scale times t^2 cannot
// represent them.
bool HeligmanPollard8Law::SetStart(int k, double v, std::string& err) {
    // The finite test comes first because NaN < 0.0 is false and a NaN would pass the second test.
    if (!std::isfinite(v)) {
        err = std::string("Err: ") + kStartNames[k] + " = " + FormatNumber(v) + " is not a finite number.";
        return false;
    }
    if (v < 0.0) {
        err = std::string(kStartNames[k]) + " < 0.0";
        return false;
    }
    m_Fit.SetStart(k, v);
    return true;
}

bool HeligmanPollard8Law::SetModelType(int type, std::string& err) {
    if (type != 1 && type != 2) {
        err = m_Name + ": Unknown model type " + std::to_string(type);
        return false;
    }
    m_ModelType = type;
    return true;
}

// NORMAL is accepted for probabilities only; for rates it ends in the same error as an unknown
// word. Case does not matter, and a refused text leaves the current type.
bool HeligmanPollard8Law::SetErrType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "REL") {
        m_ErrType = kRel;
    } else if (upper == "POISSON") {
        m_ErrType = kPoisson;
    } else if (upper == "NORMAL" && m_Observed == Observed::kProbabilities) {
        m_ErrType = kNormal;
    } else {
        err = "Unknown errtype: " + upper;
        return false;
    }
    return true;
}

// Only the handle is kept. The persons are counted at the beginning of a fit, when the intervals
// are known.
void HeligmanPollard8Law::SetPCurve(const std::string& handle) {
    m_PCurve = handle;
    m_UsePCurve = true;
}

void HeligmanPollard8Law::GetStartValues(HeligmanPollard8Params& p) const {
    std::array<double, kParameterCount> v{};
    for (int k = 0; k < kParameterCount; ++k) v[k] = m_Fit.Start(k);
    p = FromArray(v);
}

// Checks nothing: the SetData methods validate before they call it. The weights are not touched
// here; ComputeWeights renews them for the next fit.
void HeligmanPollard8Law::StoreData(std::vector<double> x, std::vector<double> n, std::vector<double> v,
                                    double openYears) {
    m_X = std::move(x);
    m_N = std::move(n);
    m_V = std::move(v);
    m_OpenYears = openYears;
}

// The weight is 1 without a population curve, otherwise the persons the curve has in the age
// range. It must run before an objective is evaluated.
bool HeligmanPollard8Law::ComputeWeights(std::string& err) {
    m_W.resize(m_X.size(), 1.0);
    if (!m_UsePCurve) return true;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        // For an interval from 20 to 25, probabilities are weighted by the persons in the first
        // year only, rates by those in all five.
        const double width = m_Observed == Observed::kProbabilities ? 1.0 : m_N[i];
        double persons = 0.0;
        if (!PersonsBetween(m_PCurve, m_X[i], width, persons, err)) return false;
        // The positive form also catches a NaN. Weights must not be negative because Residual
        // takes their square root; a weight of 0 is allowed and removes the point's influence.
        if (!(persons >= 0.0 && std::isfinite(persons))) {
            err = "Err: " + m_Name + ": the population curve " + m_PCurve + " gives " + FormatNumber(persons) +
                  " persons from age " + FormatNumber(m_X[i]) + ", not a weight of 0 or more.";
            return false;
        }
        m_W[i] = persons;
    }
    return true;
}

double HeligmanPollard8Law::EvalIntervalQ(const HeligmanPollard8Params& p, double x, double n) const {
    return 1.0 - SurvivalBetween(p, x, x + n);
}

// The survival itself, so that a small one keeps its precision.
double HeligmanPollard8Law::SurvivalBetween(const HeligmanPollard8Params& p, double x1, double x2) const {
    const std::array<double, kParameterCount> v = ToArray(p);
    const double n = x2 - x1;
    // With rates, an interval longer than kRateYears counts only its first kRateYears years.
    const bool cut = m_Observed == Observed::kRates && n > parametric_law::kRateYears;
    const double width = cut ? parametric_law::kRateYears : n;
    return parametric_law::IntervalSurvival([&](double y) { return OneYearQ(v, y, kWhole, m_ModelType); }, x1, width);
}

// The value for a curve node. A NaN is returned unchanged so that it does not pass for a
// probability; other values are held between 0 and kMaxNodeQ, including the certain death OneYearQ
// can return.
double HeligmanPollard8Law::NodeQ(const HeligmanPollard8Params& p, double y) const {
    const double q = OneYearQ(ToArray(p), y, kWhole, m_ModelType);
    return std::isnan(q) ? q : std::clamp(q, 0.0, parametric_law::kMaxNodeQ);
}

// The model's counterpart of m_V[i], in the same unit: a rate for rates, an interval probability
// otherwise. terms may select a partial law, although the observed value covers all causes of the
// law.
double HeligmanPollard8Law::Fitted(std::span<const double> p, int terms, int i) const {
    const auto q = [&](double y) { return OneYearQ(p, y, terms, m_ModelType); };
    if (m_Observed == Observed::kRates) return parametric_law::IntervalRate(q, m_X[i], m_N[i]);
    return parametric_law::IntervalProbability(q, m_X[i], m_N[i]);
}

double HeligmanPollard8Law::Loss(double fitted, double observed, double w) const {
    switch (m_ErrType) {
        // Smallest at fitted = observed, but not 0 there: with w = 1 and observed 0.01, a fitted
        // 0.01 gives 0.0561 and 0.02 gives 0.0591.
        case kPoisson: return w * (fitted - observed * std::log(fitted));
        case kNormal: return w * (fitted - observed) * (fitted - observed) / (2.0 * fitted);
        default: {
            // A relative error, so young and old ages count alike despite their different levels.
            // An observed 0 is read as 0.0001: a fitted 0.0003 gives ratio 2 and loss 4 w.
            const double ratio = fitted / (observed == 0.0 ? kZeroObserved : observed) - 1.0;
            return w * ratio * ratio;
        }
    }
}

// REL and NORMAL: the square root of the loss with its sign. POISSON: the
// loss less its value at fitted = observed, w (o - o ln o), which is
// w o (t - ln(1 + t)) >= 0 with t = fitted / observed - 1 (w fitted at o = 0).
double HeligmanPollard8Law::Residual(double fitted, double observed, double w) const {
    switch (m_ErrType) {
        case kPoisson: {
            // The formula below divides by observed; at 0 the loss is just w times fitted, so its
            // root is the residual.
            if (observed == 0.0) return std::sqrt(w * fitted);
            const double t = fitted / observed - 1.0;
            // With w = 1, observed 0.01 and fitted 0.02, t is 1 and r is sqrt(0.01 (1 - ln 2)),
            // about 0.055; its square is the 0.0031 by which the two losses differ. log1p keeps
            // precision for small t, and max stops rounding from putting a negative number under
            // the root.
            const double r = std::sqrt(w * observed * std::max(0.0, t - std::log1p(t)));
            // The sign lets the residual pass smoothly through 0 as fitted crosses observed;
            // without it there would be a kink at the best fit.
            return t < 0.0 ? -r : r;
        }
        case kNormal: return std::sqrt(w / (2.0 * fitted)) * (fitted - observed);
        default: return std::sqrt(w) * (fitted / (observed == 0.0 ? kZeroObserved : observed) - 1.0);
    }
}

// The open-years residual (0 where no target applies), then the penalties on E.
void HeligmanPollard8Law::FillExtraResiduals(std::span<const double> p, std::span<double> r) const {
    if (m_Observed == Observed::kProbabilities) {
        // The slot is filled even without a target, so that the number of residuals stays
        // constant.
        r[0] = 0.0;
        if (m_OpenYears > 0.0 && !m_X.empty() && m_X.back() < kOpenYearsBelow) {
            // The end of the last interval, where the data stop and the open years begin.
            const double x0 = m_X.back() + m_N.back();
            const auto q = [&](double y) { return OneYearQ(p, y, kWhole, m_ModelType); };
            r[0] = parametric_law::OpenYearsResidual(q, x0, m_OpenYears);
        }
    } else {
        // For rates a small E, a very wide hump, is penalised by 0.001 (5/E)^4: 0.00015 at E = 8
        // but 0.625 at E = 1, and infinite at E = 0.
        const double small = 5.0 / p[kE];
        r[0] = kPenaltyRoot * small * small;
    }
    // For both kinds of data a large E, a very narrow hump, is penalised: E = 40 adds 0.001 * 2^4
    // = 0.016.
    const double large = p[kE] / 20.0;
    r[1] = kPenaltyRoot * large * large;
}

double HeligmanPollard8Law::FullObjectiveAt(std::span<const double> p) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) sum += Loss(Fitted(p, kWhole, static_cast<int>(i)), m_V[i], Weight(i));
    double extra[2];
    FillExtraResiduals(p, extra);
    // The extras are residuals, so they are squared here, while Loss already returns finished
    // terms.
    return sum + extra[0] * extra[0] + extra[1] * extra[1];
}

double HeligmanPollard8Law::FullObjective(const HeligmanPollard8Params& p) const {
    const std::array<double, kParameterCount> v = ToArray(p);
    return FullObjectiveAt(v);
}

bool HeligmanPollard8Law::CheckSizes(std::string& err) const {
    if (m_X.size() != m_V.size() || m_X.size() != m_N.size()) {
        err = m_Name + ": x and q must have same size";
        return false;
    }
    return true;
}

FitStage HeligmanPollard8Law::Stage(std::string failure, std::vector<int> parameters, int terms,
                                    std::vector<int> points) const {
    FitStage stage;
    stage.failure = std::move(failure);
    stage.parameters = std::move(parameters);
    // points is captured by copy because the stage outlives this call. this is captured as a
    // pointer, so the model must stay in place while the stage is in use.
    stage.objective = [this, terms, points](std::span<const double> p) {
        double sum = 0.0;
        for (const int i : points) sum += Loss(Fitted(p, terms, i), m_V[i], Weight(i));
        return sum;
    };
    // Without points, as for infant ages in data starting at 20, the stage has an objective of 0
    // and no residuals.
    if (points.empty()) return stage;
    stage.residualCount = static_cast<int>(points.size());
    stage.residuals = [this, terms, points](std::span<const double> p, std::span<double> r) {
        for (std::size_t j = 0; j < points.size(); ++j) {
            const int i = points[j];
            r[j] = parametric_law::DefinedResidual(Residual(Fitted(p, terms, i), m_V[i], Weight(i)));
        }
    };
    return stage;
}

FitStage HeligmanPollard8Law::FullStage(std::string failure) const {
    FitStage stage;
    stage.failure = std::move(failure);
    // Aging first, then infant, then the hump; this is the order handed to the search, not the
    // enum order.
    stage.parameters = {kG, kH, kA, kB, kC, kD, kE, kF};
    stage.objective = [this](std::span<const double> p) { return FullObjectiveAt(p); };
    const std::size_t count = m_X.size();
    // The 2 is the number of slots FillExtraResiduals writes; change both together.
    stage.residualCount = static_cast<int>(count) + 2;
    stage.residuals = [this, count](std::span<const double> p, std::span<double> r) {
        for (std::size_t i = 0; i < count; ++i)
            r[i] = Residual(Fitted(p, kWhole, static_cast<int>(i)), m_V[i], Weight(i));
        FillExtraResiduals(p, r.subspan(count));
        for (double& value : r) value = parametric_law::DefinedResidual(value);
    };
    // The first start leaves the current values alone; the second replaces a zero D. If D is
    // already non-zero, both starts are the same.
    stage.solverStarts = {[](std::span<double>) {}, [this](std::span<double> p) { StartAccidentHump(p); }};
    return stage;
}

// The largest excess per year of the data over the infant and aging
// components where the hump lies, at the middle of its interval.
void HeligmanPollard8Law::StartAccidentHump(std::span<double> p) const {
    if (p[kD] != 0.0) return;
    // Selects intervals by their start age. Fitted is called without the accident term, so
    // changing D and F inside the loop does not affect later excesses.
    for (const int i : parametric_law::PointsIn(m_X, {kHumpWindow})) {
        const double excess = m_V[i] - Fitted(p, kInfant | kAging, i);
        // A rate is already per year; an excess probability of 0.005 over a five-year interval
        // becomes 0.001.
        const double perYear = m_Observed == Observed::kRates ? excess : excess / m_N[i];
        // D begins at 0, so only a positive excess is taken; if there is none, D and F stay as
        // they were.
        if (perYear > p[kD]) {
            p[kD] = perYear;
            // The middle of the interval, 22.5 for ages 20 to 25; the cap keeps a long last
            // interval from moving F far up.
            p[kF] = m_X[i] + 0.5 * std::min(m_N[i], parametric_law::kRateYears);
        }
    }
}

// Aging and infant are fitted alone, then together, then the whole law, each stage starting from
// the values left before. Once weights and sizes pass, p holds the start values, and it keeps them
// if the fit fails.
bool HeligmanPollard8Law::Fit(HeligmanPollard8Params& p, std::string& err) {
    if (!ComputeWeights(err) || !CheckSizes(err)) return false;
    GetStartValues(p);
    m_Fit.SetTolerance(m_Tol);
    // Resets the current parameters to the starts, so a fit does not depend on one run earlier on
    // the same model.
    m_Fit.ApplyStarts();
    const FitStage aging = Stage(m_Name + ": Problem fitting Aging component: ", {kG, kH}, kAging,
                                 parametric_law::PointsIn(m_X, {{40.0, 100.0}}));
    FitStage infant = Stage(m_Name + ": Problem fitting Infant component: ", {kA, kB, kC}, kInfant,
                            parametric_law::PointsIn(m_X, {{0.0, 15.0}}));
    infant.keepLastPoint = true;
    const FitStage both = Stage(m_Name + ": Problem fitting Infant and Aging components. ", {kA, kB, kC, kG, kH},
                                kInfant | kAging, parametric_law::PointsIn(m_X, {{0.0, 15.0}, {40.0, 100.0}}));
    double objective = 0.0;
    if (!m_Fit.RunStage(aging, objective, err)) return false;
    // The result is not tested: a failed infant stage does not end the fit, and the next stage
    // refits A, B and C anyway.
    m_Fit.RunStage(infant, objective, err);
    if (!m_Fit.RunStage(both, objective, err)) return false;
    // Failure here still returns true, with the third stage's values and a message in err.
    if (!m_Fit.RunStage(FullStage(""), objective, err)) {
        err = m_Name + ": Problem inproving the fit. Staying with current fit.";
    }
    p = FromArray(m_Fit.Values());
    return true;
}

// Fits all eight parameters at once from the start values. Unlike the last stage of Fit, a failure
// here returns false, since there is no earlier fit to fall back on.
bool HeligmanPollard8Law::FitAll(HeligmanPollard8Params& p, std::string& err) {
    if (!ComputeWeights(err) || !CheckSizes(err)) return false;
    GetStartValues(p);
    m_Fit.SetTolerance(m_Tol);
    m_Fit.ApplyStarts();
    double objective = 0.0;
    std::string message;
    if (!m_Fit.RunStage(FullStage(""), objective, message)) {
        err = m_Name + ": Problem fitting all parameters. Staying with input parameters";
        return false;
    }
    p = FromArray(m_Fit.Values());
    return true;
}

bool HeligmanPollard8Law::FitBest(HeligmanPollard8Params& p, std::string& err) {
    HeligmanPollard8Params staged, direct;
    std::string stagedMessage, directMessage;
    const bool stagedFitted = Fit(staged, stagedMessage);
    // Evaluated after Fit because it needs the weights computed there. The number is used only if
    // the fit succeeded.
    const double stagedObjective = FullObjective(staged);
    const bool directFitted = FitAll(direct, directMessage);
    const double directObjective = FullObjective(direct);
    if (stagedFitted) {
        // The direct fit must be strictly better: a tie, or a NaN on either side, keeps the staged
        // one.
        p = directFitted && directObjective < stagedObjective ? direct : staged;
        return true;
    }
    if (directFitted) {
        p = direct;
        return true;
    }
    err = "Both Fit and FitAll failed";
    return false;
}

HeligmanPollard8::HeligmanPollard8() : HeligmanPollard8Law(Observed::kProbabilities, "HeligmanPollard8") {}

bool HeligmanPollard8::SetData(const std::vector<double>& x, const std::vector<double>& n,
                               const std::vector<double>& q, std::string& err, double openYears) {
    if (x.size() != n.size() || x.size() != q.size()) {
        err = "HeligmanPollard: x, n and q must have same size";
        return false;
    }
    if (!parametric_law::CheckIntervals("HeligmanPollard8", parametric_law::Observed::kProbabilities, x, n, q, err) ||
        !parametric_law::CheckOpenYears("HeligmanPollard8", openYears, err)) {
        return false;
    }
    StoreData(x, n, q, openYears);
    return true;
}

HeligmanPollard8ASDR::HeligmanPollard8ASDR() : HeligmanPollard8Law(Observed::kRates, "HeligmanPollard8ASDR") {}

bool HeligmanPollard8ASDR::SetData(const MortData& data, std::string& err) {
    if (!CheckMortData(data, err)) return false;
    // At least one point per parameter.
    if (data.n < kParameterCount) {
        err = "HeligmanPollard8ASDR: number of points less than 8";
        return false;
    }
    if (!CheckOpenRate(data, err)) return false;
    std::vector<double> n(data.n);
    for (std::uint32_t i = 0; i < data.n; ++i) n[i] = data.xend[i] - data.x[i];
    if (!parametric_law::CheckIntervals("HeligmanPollard8ASDR", parametric_law::Observed::kRates, data.x, n,
                                        data.value, err)) {
        return false;
    }
    // The 0.0 means no open-years target; for rates the first extra slot holds the small-E penalty
    // instead.
    StoreData(data.x, std::move(n), data.value, 0.0);
    return true;
}

double HeligmanPollard8ASDR::EvalIntervalRate(const HeligmanPollard8Params& p, double x, double n) const {
    const std::array<double, kParameterCount> v = ToArray(p);
    return parametric_law::IntervalRate([&](double y) { return OneYearQ(v, y, kWhole, ModelType()); }, x, n);
}

UNABRMortBuildMethod::UNABRMortBuildMethod() : ParametricLawMortBuildMethod(kLaw) {}

bool UNABRMortBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, HeligmanPollard8Law& model,
                                        std::string& err) {
    ExtraInfoReader reader;
    parametric_law::AddStartKeys(reader, kLaw,
                                 [&model](int k, double v, std::string& e) { return model.SetStart(k, v, e); });
    // A number truncated towards zero, then the model's check.
    int type = 0;
    // The setter writes into the local type, which the MODELTYPE key then reads, so both must live
    // until Read returns.
    const ExtraInfoSetter whole = WholeNumber(type, {});
    reader.Key("MODELTYPE", {[whole, &type, &model](const ExtraInfoElement& element, std::string& e) {
                                 // The model sees the number only if it was parsed.
                                 return whole.apply(element, e) && model.SetModelType(type, e);
                             },
                             true})
        .Key("ERRTYPE", Text([&model](const std::string& text, std::string& e) { return model.SetErrType(text, e); }))
        .Key("PCURVE", Text([&model](const std::string& handle, std::string& e) {
                 // The handle is checked first, so a refused one does not switch the weights on.
                 if (!CheckPopulationCurve(handle, e)) return false;
                 model.SetPCurve(handle);
                 return true;
             }));
    return reader.NumbersBeforeKeys().Read(elements, err);
}

bool UNABRMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                       double openYears, std::string& err) {
    // A rebuild within a build from probabilities keeps the fit made.
    if (KeepsFit()) return true;
    const parametric_law::NodeIntervals data = parametric_law::LeadingIntervals(xend, sf);
    if (data.x.size() < kParameterCount) {
        err = "UNABR: number of points less than 8";
        return false;
    }
    int years = 0;
    HeligmanPollard8 model;
    HeligmanPollard8Params p;
    // Stops at the first failure, whose message is in err. The method's own model type is set
    // before the extra info, so a MODELTYPE element overrides it.
    if (!parametric_law::CurveYears(data.x.back() + data.n.back(), 100, "Err: HeligmanPollard8: ", years, err) ||
        !model.SetModelType(m_ModelType, err) || !model.SetData(data.x, data.n, data.q, err, openYears) ||
        !SetExtraInfo(GetExtraInfo(), model, err) || !model.FitBest(p, err)) {
        return false;
    }
    return BuildCurve(model, p, years, err);
}

bool UNABRMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    HeligmanPollard8ASDR model;
    HeligmanPollard8Params p;
    if (!model.SetModelType(m_ModelType, err) || !model.SetData(data, err) ||
        !SetExtraInfo(GetExtraInfo(), model, err) || !model.FitBest(p, err)) {
        return false;
    }
    // Rates give a curve of 100 years whatever their last age; the build from survival derives the
    // length from the end of its data.
    return BuildCurve(model, p, 100, err);
}

bool UNABRMortBuildMethod::BuildCurve(const HeligmanPollard8Law& model, const HeligmanPollard8Params& p, int years,
                                      std::string& err) {
    const std::array<double, kParameterCount> v = ToArray(p);
    // NodeQ uses the model type held by the model, which extra info may have changed, so this must
    // be the model that was fitted.
    return BuildLawCurve({v.begin(), v.end()}, [&](int age) { return model.NodeQ(p, age); },
                         {.years = years, .failure = "Err: HeligmanPollard8: ", .curveFailure = ""}, err);
}
