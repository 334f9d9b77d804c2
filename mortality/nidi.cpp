/*
 * Fits a ten-parameter law of yearly death probability, the sum of an infant, an accident and an
 * aging term, to observed probabilities or rates, and builds a mortality curve from it. A build
 * gives a model its data, then its start values and fit flags, and then calls FitBest, which needs
 * both. FitBest runs three fits from the same start values and keeps the parameters with the
 * lowest FullObjective. The fits see the data through Fitted, Residual and Full, which each model
 * supplies for its kind of data. BuildCurve turns the chosen parameters into probabilities by age.
 */
#include "mortality/nidi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "store/numbers.h"

namespace {

using parametric_law::LawParameter;

// kLaw, kStartNames, ToArray and the fit's value vector all follow this order, so a new parameter
// needs its place in each. G stays last because GetStartValues takes every parameter before it
// from the fit.
enum Parameter { kA, kB, kA0, kB0, kM0, kM1, kB1, kB2, kX0, kG, kParameterCount };
// Bits, so that a stage can fit a part of the law: kInfant | kAging is 5 and leaves the accident
// term out.
enum Term { kInfant = 1, kAccident = 2, kAging = 4, kWhole = kInfant | kAccident | kAging };

// G's fit coordinate carries the plateau P (see NidiLaw::ParamsOf), so its
// default start here stands for none: each fit starts it from the start values.
const LawParameter kLaw[kParameterCount] = {
    {"A", 0.0001, FitTransform::Square(0.0001)}, {"B", 0.1, FitTransform::Square(0.1)},
    {"A0", 0.0001, FitTransform::Square(0.0001)}, {"B0", 1.0, FitTransform::Square(1.0)},
    {"M0", 16.0, FitTransform::Square(16.0)},     {"M1", 80.0, FitTransform::Square(80.0)},
    {"B1", 0.1, FitTransform::Square(0.1)},       {"B2", 0.1, FitTransform::Square(0.1)},
    {"X0", 80.0, FitTransform::Square(80.0)},     {"G", 0.0, FitTransform::Bounded()},
};
// The messages of a start value below 0 are these names + " < 0".
constexpr const char* kStartNames[kParameterCount] = {"Astart",  "Bstart", "A0start", "B0start", "M0start",
                                                      "M1",      "B1",     "B2",      "X0",      "G"};

// The observed value that stands for an observed 0 in the logarithms.
constexpr double kZeroObserved = 0.0001;
// The open-years term applies to data whose last interval starts below this.
constexpr double kOpenYearsBelow = 110.0;

// The constant exists for its initialiser, which makes the method available under "NIDI" without a
// call from elsewhere.
const bool kRegistered = RegisterMortBuildMethod<NidiMortBuildMethod>("NIDI");

std::array<double, kParameterCount> ToArray(const NidiParams& p) {
    return {p.A, p.B, p.A0, p.B0, p.M0, p.M1, p.B1, p.B2, p.X0, p.G};
}

// L(u) = u / (1 + u), in a form that keeps a large u finite.
double Logistic(double u) { return u >= 1.0 ? 1.0 / (1.0 + 1.0 / u) : u / (1.0 + u); }
// h = W / (1 + W/G) (0 for G = 0), in a form that keeps a large W finite.
double Approach(double w, double g) { return w >= 1.0 ? 1.0 / (1.0 / w + 1.0 / g) : w / (1.0 + w / g); }

// The law at one parameter set, with its constants at X0.
class Law {
public:
    // L0 and H0 are what the early and the late aging branch give at X0. They belong to this
    // parameter set, so changed parameters need a new Law.
    explicit Law(const NidiParams& p)
        : m_P(p), m_L0(Logistic(p.B1 * std::exp(p.B1 * (p.X0 - p.M1)))),
          m_H0(Approach(p.B2 * std::exp(p.B2 * (p.X0 - p.M1)), p.G)) {}

    // Sums the terms selected by the bits. With the default start values the infant term at t = 0
    // is 0.0001 / 0.1 = 0.001.
    double Q(double t, int terms) const {
        double q = 0.0;
        if (terms & kInfant) q += m_P.A / (m_P.B + t);
        if (terms & kAccident) q += m_P.A0 * Logistic(m_P.B0 * std::exp(m_P.B0 * (t - m_P.M0)));
        // Past X0 the late branch is shifted by L0 - H0. At X0 it would give L0 - H0 + H0 = L0,
        // the value of the early branch, so the term has no jump there.
        if (terms & kAging) {
            q += t <= m_P.X0 ? Logistic(m_P.B1 * std::exp(m_P.B1 * (t - m_P.M1)))
                             : m_L0 - m_H0 + Approach(m_P.B2 * std::exp(m_P.B2 * (t - m_P.M1)), m_P.G);
        }
        return q;
    }
    // The limit of the aging term at high ages when B2 is positive. With W0 the late branch's w at
    // X0, G - H0 equals G^2 / (G + W0), so the plateau is L0 + G^2 / (G + W0).
    double Plateau() const { return m_L0 - m_H0 + m_P.G; }

private:
    NidiParams m_P;
    double m_L0;
    double m_H0;
};

// The error 250 |a| + 25 |b| of a stage, with the sign of both where they
// agree (always, unless an observed 0 stands in), so that it is smooth
// where the fit meets the data.
double Combined(double a, double b) {
    // For a = 0.01 and b = 0.2 the error is 2.5 + 5 = 7.5, and -7.5 when both are negative. An
    // observed 0 fitted as 0.00005 gives a > 0 but b = ln 0.5 < 0; a plain sum would let the two
    // cancel, so the absolute values are added: 0.0125 + 17.33.
    const double first = 250.0 * a, second = 25.0 * b;
    return a * b >= 0.0 ? first + second : std::abs(first) + std::abs(second);
}

// An observed 0 would make the ratio infinite. With the replacement, a fitted 0.001 against an
// observed 0 gives ln 10 = 2.30.
double LogRatio(double fitted, double observed) {
    return std::log(fitted / (observed == 0.0 ? kZeroObserved : observed));
}

// Deaths of a cohort of 1 at birth from rates m: each rate holds from the
// end of the interval before (from birth for the first) to its own end.
std::vector<double> DeathsOfRates(const std::vector<double>& x, const std::vector<double>& n,
                                  const std::vector<double>& m) {
    std::vector<double> d(x.size());
    double l = 1.0, previousEnd = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The span starts at the previous end, not at x[i], so a gap in the data is covered by the
        // rate after it. With x = {0, 5} and n = {1, 5} the second rate acts from 1 to 10, for 9
        // years.
        const double survival = std::exp(-m[i] * (x[i] + n[i] - previousEnd));
        d[i] = l * (1.0 - survival);
        l *= survival;
        previousEnd = x[i] + n[i];
    }
    return d;
}

double RootMean(double sum, std::size_t count) { return std::sqrt(sum / static_cast<double>(count)); }

}  // namespace

NidiLaw::NidiLaw(const char* name) : m_Name(name), m_Fit(parametric_law::FitParameters(kLaw)) {}

bool NidiLaw::SetTol(double tol, std::string& err) {
    // Written as a negation so that NaN is refused too.
    if (!(tol > 0.0)) {
        err = m_Name + ": tol must be positive";
        return false;
    }
    m_Tol = tol;
    return true;
}

bool NidiLaw::SetStart(int k, double v, std::string& err) {
    // Comes before the sign test, because NaN < 0 is false and would let NaN through.
    if (!std::isfinite(v)) {
        err = std::string("Err: ") + kStartNames[k] + " = " + FormatNumber(v) + " is not a finite number.";
        return false;
    }
    if (v < 0.0) {
        err = std::string(kStartNames[k]) + " < 0";
        return false;
    }
    // G is kept apart because the fit's own G slot may hold a plateau. Begin converts it once all
    // start values and flags are known, so the order in which they are set does not matter.
    if (k == kG) {
        m_GStart = v;
    } else {
        m_Fit.SetStart(k, v);
    }
    return true;
}

// Reads G from m_GStart, not from the fit, whose start for G is overwritten by each Begin with
// what may be a plateau.
void NidiLaw::GetStartValues(NidiParams& p) const {
    std::array<double, kParameterCount> v{};
    for (int k = 0; k < kG; ++k) v[k] = m_Fit.Start(k);
    v[kG] = m_GStart;
    p = {v[kA], v[kB], v[kA0], v[kB0], v[kM0], v[kM1], v[kB1], v[kB2], v[kX0], v[kG]};
}

double NidiLaw::OneYearProb(const NidiParams& p, double t) { return Law(p).Q(t, kWhole); }

// The sum of the terms is not bound to stay within 0 and kMaxNodeQ, so it is clamped for use as a
// curve node. NaN is handed on as it is and not turned into a bound.
double NidiLaw::NodeQ(const NidiParams& p, double t) {
    const double q = OneYearProb(p, t);
    return std::isnan(q) ? q : std::clamp(q, 0.0, parametric_law::kMaxNodeQ);
}

double NidiLaw::Plateau(const NidiParams& p) { return Law(p).Plateau(); }

// (D + sqrt(D^2 + 4 D W0)) / 2 with D = P - L0.
double NidiLaw::GFromPlateau(double plateau, const NidiParams& p) {
    const double l0 = Logistic(p.B1 * std::exp(p.B1 * (p.X0 - p.M1)));
    const double w0 = p.B2 * std::exp(p.B2 * (p.X0 - p.M1));
    const double d = plateau - l0;
    // Solves D = G^2 / (G + W0) for its positive root. D = 0.2 and W0 = 0.15 give (0.2 + sqrt(0.04
    // + 0.12)) / 2 = 0.3, and back again 0.09 / 0.45 = 0.2. A plateau at or below L0 leaves no
    // room for the late branch, so G is 0.
    return d > 0.0 ? 0.5 * (d + std::sqrt(d * d + 4.0 * d * w0)) : 0.0;
}

// d must be as long as x, because the full fit reads both by one index.
void NidiLaw::StoreData(std::vector<double> x, std::vector<double> n, std::vector<double> v, std::vector<double> d) {
    m_X = std::move(x);
    m_N = std::move(n);
    m_V = std::move(v);
    m_D = std::move(d);
}

// The fit's G coordinate is the plateau where G is fitted, G itself where it is held.
NidiParams NidiLaw::ParamsOf(std::span<const double> v) const {
    NidiParams p{v[kA], v[kB], v[kA0], v[kB0], v[kM0], v[kM1], v[kB1], v[kB2], v[kX0], v[kG]};
    // Runs after the other parameters are in place, since the conversion uses B1, B2, M1 and X0:
    // for one plateau, G changes whenever they do.
    if (m_Fit.FitFlag(kG) != 0.0) p.G = GFromPlateau(v[kG], p);
    return p;
}

bool NidiLaw::CheckStartPlateau(const NidiParams& start, std::string& err) const {
    // A held G is never turned into a plateau coordinate, so its start needs no check.
    if (m_Fit.FitFlag(kG) == 0.0) return true;
    const double plateau = Plateau(start);
    // A NaN plateau fails this comparison and is refused as well.
    if (plateau < 1.0) return true;
    err = "Err: " + m_Name + ": the start values give the aging term the plateau " + FormatNumber(plateau) +
          " (L0 + G^2 / (G + W0)); it must be below 1.";
    return false;
}

// Puts the fit back to the start values, so that what an earlier fit reached does not carry over.
// From here on p holds the start values, which a caller still sees there if a later stage fails.
// The text in sizes follows the model name in the message about unequal sizes.
bool NidiLaw::Begin(const char* sizes, NidiParams& p, std::string& err) {
    if (m_X.size() != m_V.size() || m_X.size() != m_N.size()) {
        err = m_Name + sizes;
        return false;
    }
    GetStartValues(p);
    if (!CheckStartPlateau(p, err)) return false;
    // Must come before ApplyStarts, which would otherwise use the G start of an earlier run. With
    // the default start values L0 is 0.1 / 1.1 = 0.0909 and G is 0, so a fitted G starts at the
    // plateau 0.0909.
    m_Fit.SetStart(kG, m_Fit.FitFlag(kG) != 0.0 ? Plateau(p) : p.G);
    m_Fit.SetTolerance(m_Tol);
    m_Fit.ApplyStarts();
    return true;
}

// Makes a stage that moves only the listed parameters and compares only the selected terms with
// the data at the given indices into m_X. The stage's functions keep a pointer to this model, so
// it must not outlive the model.
FitStage NidiLaw::Stage(std::string failure, std::vector<int> parameters, int terms, std::vector<int> points) const {
    FitStage stage;
    stage.failure = std::move(failure);
    stage.parameters = std::move(parameters);
    // With no data in the age range, the stage gets an objective that is 0 everywhere and no
    // residuals.
    if (points.empty()) {
        stage.objective = [](std::span<const double>) { return 0.0; };
        return stage;
    }
    stage.residualCount = static_cast<int>(points.size());
    stage.residuals = [this, terms, points](std::span<const double> v, std::span<double> r) {
        const NidiParams p = ParamsOf(v);
        for (std::size_t j = 0; j < points.size(); ++j)
            r[j] = parametric_law::DefinedResidual(Residual(Fitted(p, terms, points[j]), points[j]));
    };
    return stage;
}

FitStage NidiLaw::FullStage(std::string failure) const {
    FitStage stage;
    stage.failure = std::move(failure);
    stage.parameters = {kA, kB, kA0, kB0, kM0, kM1, kB1, kB2, kX0, kG};
    // FullObjective judges the fit while FullResiduals feeds the solver, so a change to the
    // weights of one belongs in the other too.
    stage.objective = [this](std::span<const double> v) { return FullObjective(ParamsOf(v)); };
    if (m_X.empty()) return stage;
    // Three residuals for each interval and one for the open years: 10 intervals give 31.
    // FullResiduals fills exactly this layout.
    stage.residualCount = 3 * static_cast<int>(m_X.size()) + 1;
    stage.residuals = [this](std::span<const double> v, std::span<double> r) { FullResiduals(v, r); };
    stage.solver.stepBound = 0.01;
    // Two starting points: the values as they stand, and the same with B0 set to 0.25.
    stage.solverStarts = {[](std::span<double>) {}, [](std::span<double> v) { v[kB0] = 0.25; }};
    return stage;
}

double NidiLaw::FullObjective(const NidiParams& p) const {
    if (m_X.empty()) return 0.0;
    FullTerms t;
    Full(p, t);
    double deaths = 0.0, logs = 0.0, values = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        deaths += (t.deaths[i] - m_D[i]) * (t.deaths[i] - m_D[i]);
        logs += LogRatio(t.fitted[i], m_V[i]) * LogRatio(t.fitted[i], m_V[i]);
        values += (t.fitted[i] - m_V[i]) * (t.fitted[i] - m_V[i]);
    }
    const std::size_t count = m_X.size();
    // Adds the root mean squares of three kinds of deviation, weighted, and the squared open-years
    // term. Deaths off by 0.001, logarithms by 0.1 and values by 0.01 throughout, at scale 1, give
    // 5 + 2.5 + 2.5 = 10.
    return 5000.0 * RootMean(deaths, count) + 25.0 * RootMean(logs, count) +
           250.0 * t.valueScale * RootMean(values, count) + t.open * t.open;
}

void NidiLaw::FullResiduals(std::span<const double> v, std::span<double> r) const {
    FullTerms t;
    Full(ParamsOf(v), t);
    const std::size_t count = m_X.size();
    // Dividing by the root of the count makes the length of each block equal its weighted root
    // mean square in FullObjective, whatever the number of intervals.
    const double root = std::sqrt(static_cast<double>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // The blocks follow one another. With 10 intervals the deaths take 0 to 9, the logarithms
        // 10 to 19, the values 20 to 29, and the open-years term 30.
        r[i] = 5000.0 * (t.deaths[i] - m_D[i]) / root;
        r[count + i] = 25.0 * LogRatio(t.fitted[i], m_V[i]) / root;
        r[2 * count + i] = 250.0 * t.valueScale * (t.fitted[i] - m_V[i]) / root;
    }
    r[3 * count] = t.open;
    for (double& value : r) value = parametric_law::DefinedResidual(value);
}

bool NidiLaw::RunFull(NidiParams& p, std::string& err) {
    double objective = 0.0;
    if (!m_Fit.RunStage(FullStage(m_Name + ": Problem fitting all components: "), objective, err)) return false;
    // Written only on success; a failed run leaves p as Begin set it.
    p = ParamsOf(m_Fit.Values());
    return true;
}

// Goes from the parts to the whole: aging on ages 40 to 100, infant on 0 to 15, the two together
// on both ranges, then all ten parameters. The accident parameters keep their start values until
// the last stage.
bool NidiLaw::Fit(NidiParams& p, std::string& err) {
    if (!Begin(": x and q must have same size", p, err)) return false;
    const FitStage aging = Stage(m_Name + ": Problem fitting Aging component: ", {kM1, kB1, kB2, kX0, kG}, kAging,
                                 parametric_law::PointsIn(m_X, {{40.0, 100.0}}));
    FitStage infant = Stage(m_Name + ": Problem fitting Infant component: ", {kA, kB}, kInfant,
                            parametric_law::PointsIn(m_X, {{0.0, 15.0}}));
    infant.keepLastPoint = true;
    const FitStage both =
        Stage(m_Name + ": Problem fitting Infant and Aging components. ", {kA, kB, kM1, kB1, kB2, kX0, kG},
              kInfant | kAging, parametric_law::PointsIn(m_X, {{0.0, 15.0}, {40.0, 100.0}}));
    double objective = 0.0;
    if (!m_Fit.RunStage(aging, objective, err)) return false;
    // The result is not tested: a failure here does not end the fit, as the next stage fits A and
    // B again together with the aging parameters.
    m_Fit.RunStage(infant, objective, err);
    return m_Fit.RunStage(both, objective, err) && RunFull(p, err);
}

// Starts from the young ages instead: infant and accident on 0 to 40, with the aging parameters
// left at their start values until the full stage.
bool NidiLaw::Fit2(NidiParams& p, std::string& err) {
    if (!Begin(Name() == "NidiModelASDR" ? ": x and r must have same size" : ": x and q must have same size", p,
               err)) {
        return false;
    }
    const FitStage both = Stage(m_Name + ": Problem fitting Infant and Accident components: ", {kA, kB, kA0, kB0, kM0},
                                kInfant | kAccident, parametric_law::PointsIn(m_X, {{0.0, 40.0}}));
    double objective = 0.0;
    return m_Fit.RunStage(both, objective, err) && RunFull(p, err);
}

bool NidiLaw::FitAll(NidiParams& p, std::string& err) {
    return Begin(": x and q must have same size", p, err) && RunFull(p, err);
}

bool NidiLaw::FitBest(NidiParams& p, std::string& err) {
    NidiParams start;
    GetStartValues(start);
    // Each fit makes this check too, but its message is discarded below. Checking first lets the
    // caller see the specific reason.
    if (!CheckStartPlateau(start, err)) return false;
    using FitOperation = bool (NidiLaw::*)(NidiParams&, std::string&);
    bool any = false;
    NidiParams best = p;
    double bestScore = 0.0;
    bool first = true;
    for (const FitOperation fit : {&NidiLaw::Fit, &NidiLaw::Fit2, &NidiLaw::FitAll}) {
        NidiParams copy = p;
        std::string message;
        // The fit stands on the left of ||, so it runs even after an earlier one has succeeded.
        // With the operands swapped, the first success would skip the rest.
        any = (this->*fit)(copy, message) || any;
        // A score that is not a number never wins over a later one; ties keep the earlier fit.
        double score = FullObjective(copy);
        // Left as NaN, a first score would make each later comparison false and so win by default.
        if (std::isnan(score)) score = std::numeric_limits<double>::infinity();
        if (first || score < bestScore) {
            best = copy;
            bestScore = score;
            first = false;
        }
    }
    if (!any) {
        err = "Fit, Fit2, and FitAll failed";
        return false;
    }
    // The fit object holds the values of the last fit run, which need not be the best one, so the
    // result has to be taken from p.
    p = best;
    return true;
}

NidiModel::NidiModel() : NidiLaw("NidiModel") {}

bool NidiModel::SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                        std::string& err, double openYears) {
    if (x.size() != n.size() || x.size() != q.size()) {
        err = "NidiModel: x, n and q must have same size";
        return false;
    }
    if (!parametric_law::CheckIntervals(Name(), parametric_law::Observed::kProbabilities, x, n, q, err) ||
        !parametric_law::CheckOpenYears(Name(), openYears, err)) {
        return false;
    }
    std::vector<double> d(x.size());
    double l = 1.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The deaths of a cohort of 1 at the first age: q = {0.1, 0.2} gives 0.1 and 0.9 * 0.2 =
        // 0.18, leaving 0.72 alive.
        d[i] = l * q[i];
        l *= 1.0 - q[i];
    }
    StoreData(x, n, q, std::move(d));
    m_OpenYears = openYears;
    return true;
}

bool NidiModel::SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err,
                        double openYears) {
    // Tested here so that the message speaks of x and q alone; the intervals of one year made
    // below always match x.
    if (x.size() != q.size()) {
        err = "NidiModel: x and q must have same size";
        return false;
    }
    return SetData(x, std::vector<double>(x.size(), 1.0), q, err, openYears);
}

double NidiModel::Fitted(const NidiParams& p, int terms, int i) const {
    const Law law(p);
    return parametric_law::IntervalProbability([&](double t) { return law.Q(t, terms); }, m_X[i], m_N[i]);
}

// Both differences are fitted against observed, so they share a sign unless the observed value is
// 0.
double NidiModel::Residual(double fitted, int i) const {
    return Combined(fitted - m_V[i], LogRatio(fitted, m_V[i]));
}

void NidiModel::Full(const NidiParams& p, FullTerms& terms) const {
    const Law law(p);
    const auto q1 = [&](double t) { return law.Q(t, kWhole); };
    terms.fitted.resize(m_X.size());
    terms.deaths.resize(m_X.size());
    double l = m_X.empty() ? 1.0 : parametric_law::IntervalSurvival(q1, 0.0, m_X[0]);
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        const double q = parametric_law::IntervalProbability(q1, m_X[i], m_N[i]);
        terms.fitted[i] = q;
        terms.deaths[i] = q * l;
        l *= 1.0 - q;
    }
    terms.open = 0.0;
    // Used only when open years were given and the last interval starts below 110. The term then
    // covers the ages from the end of that interval on.
    if (m_OpenYears > 0.0 && !m_X.empty() && m_X.back() < kOpenYearsBelow)
        terms.open = parametric_law::OpenYearsResidual(q1, m_X.back() + m_N.back(), m_OpenYears);
}

NidiModelASDR::NidiModelASDR() : NidiLaw("NidiModelASDR") {}

bool NidiModelASDR::SetData(const MortData& data, std::string& err) {
    if (!CheckMortData(data, err)) return false;
    // At least as many points as the law has parameters.
    if (data.n < kParameterCount) {
        err = "NidiModelASDR: number of points less than 10";
        return false;
    }
    if (!CheckOpenRate(data, err)) return false;
    std::vector<double> n(data.n);
    for (std::uint32_t i = 0; i < data.n; ++i) n[i] = data.xend[i] - data.x[i];
    return SetData(data.x, n, data.value, err);
}

bool NidiModelASDR::SetData(const std::vector<double>& x, const std::vector<double>& n,
                            const std::vector<double>& r, std::string& err) {
    if (x.size() != n.size() || x.size() != r.size()) {
        err = "NidiModelASDR: x, n and q must have same size";
        return false;
    }
    if (!parametric_law::CheckIntervals(Name(), parametric_law::Observed::kRates, x, n, r, err)) return false;
    // The observed deaths come from the same function that Full applies to the fitted rates, so
    // the two are comparable interval by interval.
    StoreData(x, n, r, DeathsOfRates(x, n, r));
    return true;
}

double NidiModelASDR::Fitted(const NidiParams& p, int terms, int i) const {
    const Law law(p);
    return parametric_law::IntervalRate([&](double t) { return law.Q(t, terms); }, m_X[i], m_N[i]);
}

// The interval survivals exp(-n m), 0 for the open interval.
double NidiModelASDR::Residual(double fitted, int i) const {
    const double n = m_N[i], m = m_V[i];
    // Observed minus fitted survival, so that a fitted rate that is too high gives a positive
    // value, as in the logarithm. For n = 5, m = 0.02 and a fitted 0.03 this is 0.9048 - 0.8607 =
    // 0.0441, and with ln 1.5 = 0.405 the residual is about 21.2.
    return Combined(std::exp(-n * m) - std::exp(-n * fitted), LogRatio(fitted, m));
}

// Ten intervals starting at ages from 0 to 90 give the scale 90 / 10 = 9, which raises the weight
// of the small differences between rates.
void NidiModelASDR::Full(const NidiParams& p, FullTerms& terms) const {
    const Law law(p);
    const auto q1 = [&](double t) { return law.Q(t, kWhole); };
    terms.fitted.resize(m_X.size());
    for (std::size_t i = 0; i < m_X.size(); ++i) terms.fitted[i] = parametric_law::IntervalRate(q1, m_X[i], m_N[i]);
    terms.deaths = DeathsOfRates(m_X, m_N, terms.fitted);
    // The rate term is scaled by the age span per interval.
    terms.valueScale = m_X.empty() ? 1.0 : std::abs(m_X.back() - m_X.front()) / static_cast<double>(m_X.size());
    // This model takes no open-years figure, so the last residual is 0.
    terms.open = 0.0;
}

NidiMortBuildMethod::NidiMortBuildMethod() : ParametricLawMortBuildMethod(kLaw) {}

bool NidiMortBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, NidiLaw& model,
                                       std::string& err) {
    ExtraInfoReader reader;
    parametric_law::AddStartKeys(reader, kLaw,
                                 [&model](int k, double v, std::string& e) { return model.SetStart(k, v, e); });
    // Adds a key for each parameter, such as FITA or FITM1, whose number becomes its fit flag;
    // FITG = 0 holds G at its start value. k is captured by value because the setters run after
    // the loop has ended.
    for (int k = 0; k < kParameterCount; ++k) {
        reader.Key(std::string("FIT") + kLaw[k].name, Number([&model, k](double v, std::string&) {
                       model.SetFitFlag(k, v);
                       return true;
                   }));
    }
    return reader.NumbersBeforeKeys().Read(elements, err);
}

bool NidiMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                      double openYears, std::string& err) {
    // A rebuild within a build from probabilities keeps the fit made.
    if (KeepsFit()) return true;
    const parametric_law::NodeIntervals data = parametric_law::LeadingIntervals(xend, sf);
    if (data.x.size() < kParameterCount) {
        err = "NIDI: number of points less than 10";
        return false;
    }
    int years = 0;
    NidiModel model;
    NidiParams p;
    // The order matters: the model needs its data and its settings before FitBest, and the first
    // step that fails leaves its message in err and stops the rest.
    if (!parametric_law::CurveYears(data.x.back() + data.n.back(), 110, "Err: NIDI: ", years, err) ||
        !model.SetData(data.x, data.n, data.q, err, openYears) || !SetExtraInfo(GetExtraInfo(), model, err) ||
        !model.FitBest(p, err)) {
        return false;
    }
    return BuildCurve(p, years, err);
}

bool NidiMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    NidiModelASDR model;
    NidiParams p;
    if (!model.SetData(data, err) || !SetExtraInfo(GetExtraInfo(), model, err) || !model.FitBest(p, err)) {
        return false;
    }
    // Rates always give a curve of 110 years, whatever the last age in the data.
    return BuildCurve(p, 110, err);
}

bool NidiMortBuildMethod::BuildCurve(const NidiParams& p, int years, std::string& err) {
    // The values go out in the order of kLaw, the table this method was constructed with.
    const std::array<double, kParameterCount> v = ToArray(p);
    return BuildLawCurve({v.begin(), v.end()}, [&](int age) { return NidiLaw::NodeQ(p, age); },
                         {.years = years, .failure = "Err: NIDI: ", .curveFailure = ""}, err);
}
