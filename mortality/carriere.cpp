/*
 * Fits an eight-parameter mixture of three survival distributions to observed death rates or
 * probabilities and then answers survival queries from the fitted law. A build reads the settings
 * into a fresh fitting object, works out the weights, loads the intervals, fits them, and stores
 * the result after checking it. The fitting object turns each trial parameter set into a law,
 * reads it at the distinct interval ends, and hands the staged solver an objective and, where the
 * error measure allows, residuals. Starts, fit flags and current values live in that solver, so
 * settings and data must be in place before a fit. Queries read the law stored with the last
 * accepted parameters.
 */
#include "mortality/carriere.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/special_functions/gamma.hpp>

#include "mortality/parametric_law.h"
#include "numeric/boost_policy.h"
#include "numeric/special_functions.h"
#include "mortality/population_counts.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/parameter_table.h"
#include "store/text.h"

namespace {

// The position of a parameter is shared by the enum, kNames, kDefaults, ToArray and FromArray.
// Reordering one without the others would mix up values with no compile error.
constexpr int kCount = Carriere::kParameterCount;
constexpr const char* kNames[kCount] = {"Psi1", "M1", "B1", "Psi2", "M2", "B2", "M3", "B3"};
constexpr double kDefaults[kCount] = {0.016, 0.3, 0.3, 0.01, 22.0, 22.0 / 6.0, 82.2, 82.2 / 11.5};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Above this age (or argument of the exponential) a component takes its limit.
constexpr double kLimit = 1000.0;
// Below this u = (x / m)^b, the Weibull years are x (1 - u / (1 + b)) to rounding.
constexpr double kWeibullSeries = 1e-8;
// E1(v) < e^(-v) / v underflows beyond this.
constexpr double kE1Negligible = 700.0;
// The ages of the intervals the objective reads.
constexpr double kMinAge = 0.0;
// Only an interval's start is held to this range: one from 100 to infinity is kept, one from 101
// is dropped.
constexpr double kMaxAge = 100.0;
// The last stage of the staged fit and the whole of FitAll.
constexpr const char* kEverything = "Carriere: Problem fitting everythint: ";
const std::vector<int> kAll = {Carriere::kPsi1, Carriere::kM1, Carriere::kB1, Carriere::kPsi2,
                               Carriere::kM2,   Carriere::kB2, Carriere::kM3, Carriere::kB3};

// The registration is a side effect of this initialiser; the bool just gives the call a place to
// run at namespace scope.
const bool kRegistered = RegisterMortBuildMethod<CarriereMortBuildMethod>("CARRIERE");

// Each parameter one tenth of its default times t^2; B2 from 1.
std::vector<FitParameter> LawParameters() {
    std::vector<FitParameter> parameters;
    for (int k = 0; k < kCount; ++k) {
        // The scaling puts the parameters on a similar footing for the solver although their sizes
        // differ widely. Psi1 has scale 0.0016 and M3 has 8.22, yet both defaults are reached at
        // t^2 = 10. B2 is 1 + 0.3667 t^2, so its default 3.6667 is at t^2 of about 7.27.
        const double scale = kDefaults[k] / 10.0;
        parameters.push_back(
            {kDefaults[k], k == Carriere::kB2 ? FitTransform::SquareAbove(1.0, scale) : FitTransform::Square(scale), k});
    }
    return parameters;
}

std::array<double, kCount> ToArray(const CarriereParams& p) {
    return {p.Psi1, p.M1, p.B1, p.Psi2, p.M2, p.B2, p.M3, p.B3};
}

// Needs at least eight values and ignores the rest, which lets SetParametersTable pass its nine
// with the SSE last.
CarriereParams FromArray(std::span<const double> v) {
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

}  // namespace

// Nothing is checked here. For B2 of 1 or less the inverse-Weibull constants are meaningless, and
// InvWeibull refuses such a shape before it reads them. With M1 = B1 = 0.3 the Weibull total is
// Gamma(3.33), about 2.78 years.
CarriereLaw::CarriereLaw(const CarriereParams& p)
    : m_P(p),
      m_Psi3(1.0 - p.Psi1 - p.Psi2),
      m_WeibullTotal(p.M1 / p.B1 * std::exp(LogGamma(1.0 / p.B1))),
      m_InvWeibullA(1.0 - 1.0 / p.B2),
      m_InvWeibullTotal(p.M2 * std::exp(LogGamma(1.0 - 1.0 / p.B2))),
      m_Sigma(p.M3 / p.B3),
      m_C(std::exp(-p.B3)),
      m_E1C(ExpIntEn(1, std::exp(-p.B3))) {}

bool CarriereLaw::Weibull(double x, double& sf, double& years, std::string& err) const {
    if (m_P.B1 < 0.0) {
        err = "WeibullSF: b < 0.0";
        return false;
    }
    // At age 0 with a positive shape, u is 0 and the series branch below gives a survival of 1 and
    // 0 years. At infinity u is infinite and takes the limit branch.
    const double u = std::pow(x / m_P.M1, m_P.B1);
    if (u > kLimit) {
        sf = 0.0;
        years = m_WeibullTotal;
    } else if (u < kWeibullSeries) {
        // The first two terms of the series of gamma(1/b, u): exact to
        // rounding here, and still x where a steep shape makes u underflow.
        sf = std::exp(-u);
        // The next term of the series is below u^2 / 2, at most 5e-17 here, so leaving it out does
        // not show in a double.
        years = x * (1.0 - u / (1.0 + m_P.B1));
    } else {
        sf = std::exp(-u);
        years = m_P.M1 / m_P.B1 * IncompleteGammaP(1.0 / m_P.B1, u);
    }
    return true;
}

bool CarriereLaw::InvWeibull(double x, double& sf, double& years, std::string& err) const {
    // At a shape of exactly 1 the gamma argument 1 - 1/b is 0, where the gamma function has a
    // pole, so equality fails too.
    if (m_P.B2 <= 1.0) {
        err = "InvWeibullSF: b <= 1.0";
        return false;
    }
    // This must come before the general formula: at infinite age x * sf would be infinity times 0,
    // which is NaN.
    if (x > kLimit) {
        sf = 0.0;
        years = m_InvWeibullTotal;
        return true;
    }
    // The exponent is negative, so u falls with age, the reverse of the Weibull. With M2 = 22 and
    // B2 = 3.667, age 22 gives u = 1 and a survival of 1 - 1/e = 0.632. Ages below about 3.3 give
    // u above 1000 and count as full survival; age 0 gives an infinite u and lands there too.
    const double u = std::pow(x / m_P.M2, -m_P.B2);
    if (u > kLimit) {
        sf = 1.0;
        years = x;
    } else {
        // Gamma(a, u) straight from Boost: as Gamma(a) less gamma(a, u) it
        // cancels away for a shape B2 near 1, whose a is near 0 and Gamma(a)
        // near 1 / a.
        sf = -std::expm1(-u);
        // The gamma term is the years lived by those who die before x, and x * sf the years of
        // those still alive at x.
        years = m_P.M2 * boost::math::tgamma(m_InvWeibullA, u, NoThrowMathPolicy()) + x * sf;
    }
    return true;
}

// S3 = exp(c - v) with v = c e^(x/s), written as exp(-c (e^(x/s) - 1)) for
// its precision near birth.
void CarriereLaw::Gompertz(double x, double& sf, double& years) const {
    const double scale = m_Sigma * std::exp(m_C);
    if (x > kLimit) {
        sf = 0.0;
        years = scale * m_E1C;
        return;
    }
    // At the modal age x = M3 the exponent x / s is B3, which cancels the exp(-B3) in c. So v is 1
    // there and the survival is exp(c - 1), about 0.368 for the default parameters.
    const double grown = std::expm1(x / m_Sigma);
    const double v = m_C * (grown + 1.0);
    sf = std::exp(-m_C * grown);
    // At age 0 v equals c, the two integrals cancel and the years are 0. For large v, including a
    // grown that has overflowed to infinity, the second integral is taken as 0 without a call.
    years = scale * (m_E1C - (v > kE1Negligible ? 0.0 : ExpIntEn(1, v)));
}

// The weights sum to 1, so the mixture is 1 at age 0 when its components are. When a component
// fails, sf and years keep what the caller had in them.
bool CarriereLaw::At(double x, double& sf, double& years, std::string& err) const {
    double s1 = 0.0, y1 = 0.0, s2 = 0.0, y2 = 0.0, s3 = 0.0, y3 = 0.0;
    if (!Weibull(x, s1, y1, err) || !InvWeibull(x, s2, y2, err)) return false;
    Gompertz(x, s3, y3);
    sf = m_P.Psi1 * s1 + m_P.Psi2 * s2 + m_Psi3 * s3;
    years = m_P.Psi1 * y1 + m_P.Psi2 * y2 + m_Psi3 * y3;
    return true;
}

// Past the age where the survival has underflowed to 0, both differences can be 0 and the quotient
// is NaN. The law's error text is dropped, so a caller sees just the NaN.
double CarriereLaw::Rate(double x, double n) const {
    double s0 = 0.0, y0 = 0.0, s1 = 0.0, y1 = 0.0;
    std::string err;
    if (!At(x, s0, y0, err) || !At(x + n, s1, y1, err)) return kNaN;
    return (s0 - s1) / (y1 - y0);
}

double CarriereLaw::Probability(double x, double n) const {
    double s0 = 0.0, y0 = 0.0, s1 = 0.0, y1 = 0.0;
    std::string err;
    if (!At(x, s0, y0, err) || !At(x + n, s1, y1, err)) return kNaN;
    return 1.0 - s1 / s0;
}

Carriere::Carriere() : m_Fit(LawParameters()) {}

bool Carriere::SetRateData(const MortData& data, const std::vector<double>& weights, std::string& err) {
    return SetData(data, weights, Kind::kRates, err);
}

bool Carriere::SetProbData(const MortData& data, const std::vector<double>& weights, std::string& err) {
    return SetData(data, weights, Kind::kProbabilities, err);
}

// Everything is gathered in local vectors and moved into the members at the end, so a refused
// record leaves the earlier data in place. Rows that start above age 100 are validated like the
// others before they are left out.
bool Carriere::SetData(const MortData& data, const std::vector<double>& weights, Kind kind, std::string& err) {
    if (!CheckMortData(data, err)) return false;
    if (weights.size() != data.n) {
        err = "Err: Carriere: " + std::to_string(weights.size()) + " weights for " + std::to_string(data.n) +
              " intervals.";
        return false;
    }
    const bool rates = kind == Kind::kRates;
    std::vector<double> x, xend, value, w;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        const std::string from = " of the interval from age " + FormatNumber(data.x[i]);
        const double v = data.value[i];
        // These tests are written as the negation of what is wanted so that a NaN, which fails
        // every comparison, is refused. An infinite end passes; an infinite start does not.
        if (!(data.x[i] >= 0.0 && std::isfinite(data.x[i]) && data.xend[i] > data.x[i])) {
            err = "Err: Carriere: the interval from age " + FormatNumber(data.x[i]) + " to " +
                  FormatNumber(data.xend[i]) + " is not an age interval from age 0 or more.";
        } else if (rates && !(v >= 0.0 && std::isfinite(v))) {
            err = "Err: Carriere: death rate " + FormatNumber(v) + from + " is not a finite number of 0 or more.";
        } else if (!rates && !(v >= 0.0 && v <= 1.0)) {
            err = "Err: Carriere: death probability " + FormatNumber(v) + from + " is not between 0 and 1.";
        } else if (!(weights[i] >= 0.0 && std::isfinite(weights[i]))) {
            err = "Err: Carriere: weight " + FormatNumber(weights[i]) + from + " is not a finite number of 0 or more.";
        } else {
            if (data.x[i] < kMinAge || data.x[i] > kMaxAge) continue;
            x.push_back(data.x[i]);
            xend.push_back(data.xend[i]);
            value.push_back(v);
            w.push_back(weights[i]);
            continue;
        }
        // Reached when one of the checks above has set err; an accepted or left-out row has
        // already gone on to the next.
        return false;
    }
    // Adjacent intervals share an age, so the law is evaluated once for it. Intervals 0-1, 1-5 and
    // 5-10 give the ages 0, 1, 5, 10, with m_From = 0, 1, 2 and m_To = 1, 2, 3. The copy has to be
    // taken before x and xend are moved from below.
    std::vector<double> ages = x;
    ages.insert(ages.end(), xend.begin(), xend.end());
    std::sort(ages.begin(), ages.end());
    ages.erase(std::unique(ages.begin(), ages.end()), ages.end());
    // The search finds an exact match, since each age looked up was put into the list.
    const auto place = [&ages](double age) {
        return static_cast<int>(std::lower_bound(ages.begin(), ages.end(), age) - ages.begin());
    };
    m_From.clear();
    m_To.clear();
    for (std::size_t i = 0; i < x.size(); ++i) {
        m_From.push_back(place(x[i]));
        m_To.push_back(place(xend[i]));
    }
    m_Kind = kind;
    m_X = std::move(x);
    m_Xend = std::move(xend);
    m_Value = std::move(value);
    m_W = std::move(w);
    m_Ages = std::move(ages);
    return true;
}

void Carriere::SetStartValues(const CarriereParams& p) {
    const std::array<double, kCount> v = ToArray(p);
    for (int k = 0; k < kCount; ++k) m_Fit.SetStart(k, v[k]);
}

void Carriere::GetStartValues(CarriereParams& p) const {
    std::array<double, kCount> v{};
    for (int k = 0; k < kCount; ++k) v[k] = m_Fit.Start(k);
    p = FromArray(v);
}

// The group setters write the same flags as SetFitFlag, so for any one parameter the last call
// decides.
void Carriere::SetFitChildhood(double flag) {
    for (const int k : {kPsi1, kM1, kB1}) m_Fit.SetFitFlag(k, flag);
}

void Carriere::SetFitTeenage(double flag) {
    for (const int k : {kPsi2, kM2, kB2}) m_Fit.SetFitFlag(k, flag);
}

void Carriere::SetFitAdult(double flag) {
    for (const int k : {kM3, kB3}) m_Fit.SetFitFlag(k, flag);
}

// An unknown name leaves the current error measure unchanged.
bool Carriere::SetErrType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "ABS") {
        m_ErrType = kAbs;
    } else if (upper == "REL") {
        m_ErrType = kRel;
    } else if (upper == "NORMAL") {
        m_ErrType = kNormal;
    } else if (upper == "POISSON") {
        m_ErrType = kPoisson;
    } else {
        err = "Carriere: Unknown ErrType: " + text;
        return false;
    }
    return true;
}

void Carriere::ModelValues(const CarriereParams& p, std::vector<double>& values) const {
    const CarriereLaw law(p);
    std::vector<double> s(m_Ages.size(), kNaN), y(m_Ages.size(), kNaN);
    std::string err;
    for (std::size_t k = 0; k < m_Ages.size(); ++k) {
        // The parameters decide whether the law fails, not the age, so one failure makes the whole
        // set NaN. The solver then sees an undefined objective instead of a partial sum.
        if (!law.At(m_Ages[k], s[k], y[k], err)) {
            values.assign(m_X.size(), kNaN);
            return;
        }
    }
    values.resize(m_X.size());
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        // The indices point into m_Ages, not into the intervals. Survival falling from 0.9 to 0.81
        // over an interval gives a probability of 0.1; with 0.855 years lived the rate is 0.105.
        const int a = m_From[i], b = m_To[i];
        switch (m_Kind) {
            case Kind::kRates: values[i] = (s[a] - s[b]) / (y[b] - y[a]); break;
            case Kind::kProbabilities: values[i] = 1.0 - s[b] / s[a]; break;
            default: values[i] = kNaN;
        }
    }
}

// The weight enters NORMAL and POISSON alone; ABS and REL ignore it, so a PCURVE makes no
// difference to them.
double Carriere::Term(double p, double v, double w) const {
    switch (m_ErrType) {
        case kAbs: return (p - v) * (p - v);
        case kNormal: {
            // The spread s depends on the model value p, so the log term is needed: without it a
            // larger p would lower the penalty for any misfit.
            const double s = std::abs(p) / w;
            return 0.5 * (std::log(s) + (p - v) * (p - v) / s);
        }
        // Smallest at p = v, but not 0 there. With w = 1000 and v = 0.01 it is 56.05 at p = 0.01
        // and 59.12 at p = 0.02.
        case kPoisson: return w * (p - v * std::log(p));
        default: {
            const double r = (p - v) / p;
            return r * r;
        }
    }
}

// POISSON: the term less its least value w (v - v ln v), which is
// w v (t - ln(1 + t)) >= 0 with t = p / v - 1 (w p at v = 0).
double Carriere::Residual(double p, double v, double w) const {
    switch (m_ErrType) {
        case kAbs: return p - v;
        case kPoisson: {
            // Without this case p / v would divide by 0.
            if (v == 0.0) return std::sqrt(w * p);
            const double t = p / v - 1.0;
            // For w = 1000, v = 0.01 and p = 0.02, t is 1 and the square of the residual is 10 (1
            // - ln 2) = 3.07, the rise of the term above its minimum. Near t = 0 the difference
            // can round to just below 0, and max keeps the root from becoming NaN.
            const double r = std::sqrt(w * v * std::max(0.0, t - std::log1p(t)));
            // The sign makes the residual pass through 0 smoothly as p crosses v. The bare root
            // would have a kink there, which spoils the derivatives a least-squares solver relies
            // on.
            return t < 0.0 ? -r : r;
        }
        // Serves REL. NORMAL would land here too, but Stage gives it no residuals.
        default: return (p - v) / p;
    }
}

// One undefined term makes the whole sum NaN; without data the sum is 0.
double Carriere::Objective(const CarriereParams& p) const {
    std::vector<double> values;
    ModelValues(p, values);
    double sum = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) sum += Term(values[i], m_Value[i], m_W[i]);
    return sum;
}

FitStage Carriere::Stage(std::string failure, std::vector<int> parameters) const {
    FitStage stage;
    stage.failure = std::move(failure);
    stage.parameters = std::move(parameters);
    // The callbacks hold this object by pointer and read its data and error measure when called,
    // so a stage must not outlive the object or be run across a change of data.
    stage.objective = [this](std::span<const double> p) { return Objective(FromArray(p)); };
    // The NORMAL term contains a logarithm and can be negative, so it is no square of a residual.
    // Returning early leaves the stage with its objective alone.
    if (m_ErrType == kNormal || m_X.empty()) return stage;
    stage.residualCount = static_cast<int>(m_X.size());
    stage.residuals = [this](std::span<const double> p, std::span<double> r) {
        std::vector<double> values;
        ModelValues(FromArray(p), values);
        for (std::size_t i = 0; i < values.size(); ++i) r[i] = parametric_law::DefinedResidual(Residual(values[i], m_Value[i], m_W[i]));
    };
    return stage;
}

bool Carriere::FitStages(std::initializer_list<StageSpec> stages, CarriereParams& p, double& objective,
                         std::string& err) {
    // ApplyStarts puts the solver back on the start values, so a second fit on the same object
    // does not carry on from the first one's result. Within one fit, each stage goes on from the
    // values the stage before it left.
    m_Fit.SetTolerance(m_Tol);
    m_Fit.ApplyStarts();
    double f = 0.0;
    for (const StageSpec& stage : stages) {
        if (!m_Fit.RunStage(Stage(stage.failure, stage.parameters), f, err)) return false;
    }
    // The outputs are written after the last stage has succeeded, and f then holds that stage's
    // objective. A failed fit leaves p and objective alone.
    p = FromArray(m_Fit.Values());
    objective = f;
    return true;
}

// The early stages settle a few parameters at a time while the adult M3 and B3 stay at their
// starts; these first move in the last stage, together with the rest.
bool Carriere::Fit(CarriereParams& p, double& objective, std::string& err) {
    return FitStages({{"Carriere: Problem fitting weights: ", {kPsi1, kPsi2}},
                      {"Carriere: Problem fitting childhood + teenage components: ", {kPsi1, kPsi2, kM2, kB2}},
                      {"Carriere: Problem fitting childhood components: ", {kPsi1, kM1, kB1}},
                      {kEverything, kAll}},
                     p, objective, err);
}

bool Carriere::FitAll(CarriereParams& p, double& objective, std::string& err) {
    return FitStages({{kEverything, kAll}}, p, objective, err);
}

// Both fits are run even if the first succeeds. Their objectives can be compared because they use
// the same data, weights and error measure; a tie goes to the staged result.
bool Carriere::FitBest(CarriereParams& p, double& objective, std::string& err) {
    CarriereParams staged, direct;
    double stagedObjective = 0.0, directObjective = 0.0;
    std::string stagedMessage, directMessage;
    const bool stagedFitted = Fit(staged, stagedObjective, stagedMessage);
    const bool directFitted = FitAll(direct, directObjective, directMessage);
    if (stagedFitted && (!directFitted || stagedObjective <= directObjective)) {
        p = staged;
        objective = stagedObjective;
        return true;
    }
    if (directFitted) {
        p = direct;
        objective = directObjective;
        return true;
    }
    err = stagedMessage + " and " + directMessage;
    return false;
}

bool CarriereMortBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, Carriere& model,
                                           std::string& err) {
    ExtraInfoReader reader;
    // The handlers keep a reference to the model, which is enough because the reader is local and
    // is used up before this method returns. The member pointer and index are captured by value,
    // since they change with the loop.
    const auto each = [&model](void (Carriere::*set)(int, double), int k) {
        return Number([&model, set, k](double v, std::string&) {
            (model.*set)(k, v);
            return true;
        });
    };
    for (int k = 0; k < kCount; ++k) {
        reader.Key(kNames[k], each(&Carriere::SetStart, k)).Key(std::string("FIT") + kNames[k], each(&Carriere::SetFitFlag, k));
    }
    const auto group = [&model](void (Carriere::*set)(double)) {
        return Number([&model, set](double v, std::string&) {
            (model.*set)(v);
            return true;
        });
    };
    // PCURVE is stored in this object, not in the model, because Weights reads it afterwards.
    // PARAMS replaces the eight starts together, and not at all if the list does not parse.
    return reader.Key("FITCHILDHOOD", group(&Carriere::SetFitChildhood))
        .Key("FITTEENAGE", group(&Carriere::SetFitTeenage))
        .Key("FITADULT", group(&Carriere::SetFitAdult))
        .Key("ERRTYPE", Text([&model](const std::string& v, std::string& e) { return model.SetErrType(v, e); }))
        .Key("PCURVE", AndThen(Text(m_PCurve), [this] { m_UsePCurve = true; }))
        .Key("PARAMS", Text([&model](const std::string& v, std::string& e) {
                 std::vector<double> starts;
                 if (!ParseParameterList(v, kCount, starts, e)) return false;
                 model.SetStartValues(FromArray(starts));
                 return true;
             }))
        .Read(elements, err);
}

bool CarriereMortBuildMethod::SetParameters(const CarriereParams& p, double sse, std::string& err) {
    const std::array<double, kCount> v = ToArray(p);
    // The loop runs one step past the parameters so that the last pass tests the SSE. It must come
    // before the range checks: a NaN compares false with everything and would pass them all.
    for (int k = 0; k <= kCount; ++k) {
        const double value = k < kCount ? v[k] : sse;
        if (!std::isfinite(value)) {
            err = std::string("Err: Carriere: ") + (k < kCount ? kNames[k] : "SSE") + " = " + FormatNumber(value) +
                  " is not a finite number.";
            return false;
        }
    }
    const struct {
        bool fails;
        const char* message;
    } checks[] = {
        {p.Psi1 < 0.0, "Psi1 < 0.0"}, {p.Psi2 < 0.0, "Psi2 < 0.0"}, {p.Psi1 + p.Psi2 > 1.0, "Psi3 < 0.0"},
        {p.M1 < 0.0, "M1 < 0.0"},     {p.B1 < 0.0, "B1 < 0.0"},     {p.M2 < 0.0, "M2 < 0.0"},
        {p.B2 < 1.0, "B2 < 1.0"},     {p.M3 < 0.0, "M3 < 0.0"},     {p.B3 < 0.0, "B3 < 0.0"},
    };
    // Weights of 0.7 and 0.4 would leave the adult component -0.1, so they are refused under the
    // name Psi3.
    for (const auto& check : checks) {
        if (check.fails) {
            err = check.message;
            return false;
        }
    }
    // Parameters, SSE and law change together, so the table written out and the survival queries
    // describe the same curve.
    m_Params = p;
    m_SSE = sse;
    m_Law = CarriereLaw(p);
    m_Built = true;
    return true;
}

bool CarriereMortBuildMethod::Weights(const MortData& data, bool rates, std::vector<double>& weights,
                                      std::string& err) const {
    weights.assign(data.n, 1.0);
    if (!m_UsePCurve) return true;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // Rates take the persons over the interval's full width, probabilities those of a single
        // year of age: for 20 to 25 that is ages 20 to 25 or 20 to 21. An open interval passes an
        // infinite width.
        if (!PersonsBetween(m_PCurve, data.x[i], rates ? data.xend[i] - data.x[i] : 1.0, weights[i], err)) return false;
    }
    return true;
}

bool CarriereMortBuildMethod::Build(const MortData& data, bool rates, std::string& err) {
    if (data.n < kCount) {
        err = "CARRIERE: number of points less than 8";
        return false;
    }
    // A new model for each build means that starts, flags and error measure from an earlier one do
    // not linger.
    Carriere model;
    std::vector<double> weights;
    CarriereParams p;
    double objective = 0.0;
    // The settings must be read first, since they decide whether Weights uses a population curve.
    if (!SetExtraInfo(GetExtraInfo(), model, err) || !Weights(data, rates, weights, err)) return false;
    if (!(rates ? model.SetRateData(data, weights, err) : model.SetProbData(data, weights, err))) return false;
    // Parameters are stored after a successful fit, so a fit that fails leaves the earlier
    // parameters and law untouched.
    return model.FitBest(p, objective, err) && SetParameters(p, objective, err);
}

bool CarriereMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) { return Build(data, true, err); }

// The law is fitted to the probabilities themselves: no bootstrap, one fit.
bool CarriereMortBuildMethod::DoBuildFromDP(const MortData& data, double /*openLifeExp*/, std::string& err) {
    return Build(data, false, err);
}

bool CarriereMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                          double /*openYears*/, std::string& err) {
    // Ages and fractions are paired by position below, so their counts have to agree first.
    if (sf.size() != xend.size()) {
        err = "Err: CARRIERE: " + std::to_string(xend.size()) + " node ages and " + std::to_string(sf.size()) +
              " survival fractions.";
        return false;
    }
    const MortData data = ProbabilityRowsFromNodes<MortData>(xend, sf);
    if (data.n < static_cast<std::uint32_t>(kCount)) {
        err = "CARRIERE: number of points less than 8";
        return false;
    }
    // The 0.0 stands for the open life expectancy, which DoBuildFromDP does not read.
    return BuildFromDP(data, 0.0, err);
}

bool CarriereMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    if (!m_Law.At(x, sf, cumYears, err)) return false;
    // At can succeed and still yield a NaN or an infinity from its arithmetic; this keeps such
    // values from reaching the caller as a result.
    if (!std::isfinite(sf) || !std::isfinite(cumYears)) {
        err = "Err: Carriere: the law gives the survival fraction " + FormatNumber(sf) + " and the years lived " +
              FormatNumber(cumYears) + " at age " + FormatNumber(x) + ", not finite numbers.";
        return false;
    }
    return true;
}

bool CarriereMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!m_Built) {
        err = NotBuiltMessage();
        return false;
    }
    table.Clear();
    const std::array<double, kCount> v = ToArray(m_Params);
    // The row names are those SetParametersTable looks for, so a table written here can be read
    // back.
    for (int k = 0; k < kCount; ++k) table.At(kNames[k]) = {PropertyValue(v[k])};
    table.At("SSE") = {PropertyValue(m_SSE)};
    return true;
}

// A row without a value is as good as no row.
bool CarriereMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    // The values come back in the order of these rows: eight parameters in enum order, then the
    // SSE at index kCount. Adding a row before the SSE would shift it.
    std::vector<ParameterRow> rows;
    for (const char* name : kNames) rows.push_back({name});
    rows.push_back({"SSE", ParameterValues::Any, 0.0});
    std::vector<double> v;
    if (!ReadParameterValues(table, rows, {.method = "CARRIERE", .emptyIsMissing = true}, v, err)) return false;
    return SetParameters(FromArray(v), v[kCount], err);
}
