/*
 * Fits a mortality curve whose one-year death rates are a standard schedule times the exponential
 * of a B-spline in age, choosing the spline weights by a penalised likelihood. A fit reads the
 * extra info, prepares the basis and standard rates, sets the observed intervals, weighs them with
 * exposures and then runs the optimiser; each step uses members that the earlier ones filled, so
 * the order is fixed. Death probabilities go through a bootstrap in which the first successful fit
 * stands. Queries read only m_Fitted, which a fit replaces once it has fully succeeded.
 */
#include "mortality/topals.h"

#include <algorithm>
#include <cmath>

#include "mortality/constant_force.h"
#include "mortality/measures.h"
#include "numeric/optimizer.h"
#include "mortality/population_counts.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// The stationary population is counted up to this age.
constexpr double kStationaryEnd = 120.0;

// Initialised for its side effect, which makes the method available under the name TOPALS; nothing
// needs to read the value.
const bool kRegistered = RegisterMortBuildMethod<TopalsMortBuildMethod>("TOPALS");

}  // namespace

// Reads one rate for each whole age from 0 to count - 1. They are gathered in a local vector, so
// rates keeps its old contents when any age fails.
bool ReadStandardRates(const std::string& handle, int count, std::vector<double>& rates, std::string& err) {
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int a = 0; a < count; ++a) {
        if (!DeathRate(handle, a, 1.0, values[a], err)) return false;
        // ln of the rate is the model's offset: 0 or a non-number has none.
        if (!(values[a] > 0.0) || !std::isfinite(values[a])) {
            err = "Non-positive death rate in standard curve";
            return false;
        }
    }
    rates = std::move(values);
    return true;
}

// An end of +infinity passes, so an open last row is allowed. A rate of 0 is accepted because the
// objective takes the logarithm of the fitted rate, not of the observed one. The negated
// comparisons also catch NaN. No rows at all pass, so the caller tests for that itself.
bool CheckObservedRates(const MortData& data, const std::string& method, std::string& err) {
    for (std::uint32_t i = 0; i < data.n; ++i) {
        const double x = data.x[i], xend = data.xend[i], rate = data.value[i];
        if (!std::isfinite(x) || x < 0.0) {
            err = "Err: " + method + ": the age interval from " + FormatNumber(x) + " starts below age 0.";
            return false;
        }
        if (!(xend > x)) {
            err = "Err: " + method + ": the age interval from " + FormatNumber(x) + " to " + FormatNumber(xend) +
                  " does not end after it starts.";
            return false;
        }
        if (!(rate >= 0.0) || !std::isfinite(rate)) {
            err = "Err: " + method + ": death rate " + FormatNumber(rate) + " at age " + FormatNumber(x) +
                  " must be a finite number of at least 0.";
            return false;
        }
    }
    return true;
}

bool CheckBasisCount(const std::string& method, double breakpoints, int degree, int most, std::string& err) {
    // For example, 7 knots of degree 3 give 7 + 3 - 1 = 9 functions. The sum is done in double, so
    // a large knot count cannot overflow an int.
    const double count = breakpoints + degree - 1.0;
    if (count <= most) return true;
    err = "Err: " + method + ": " + FormatNumber(breakpoints) + " knots of degree " + std::to_string(degree) +
          " give " + FormatNumber(count) + " basis functions; at most " + std::to_string(most) + " can be fitted.";
    return false;
}

// These knots apply unless the extra info has a KNOTS entry.
TopalsMortBuildMethod::TopalsMortBuildMethod() : m_Knots{0.0, 1.0, 10, 20, 40, 70, 100} {}

// Picks the source of the weights from the type and form of one element: the text "P=50000" means
// a stationary population of 50000 in total, other text is the handle of a population, and a
// positive number is one flat exposure for every interval.
bool TopalsMortBuildMethod::SetExposureKind(const ExtraInfoElement& element, std::string& err) {
    if (element.stored.IsString()) {
        const std::vector<std::string> pieces = Split(element.text, '=');
        // The P may be in either case. Text that does not split into exactly two pieces at "=", or
        // has another word before it, is taken as a population handle.
        if (pieces.size() == 2 && ToUpper(pieces[0]) == "P") {
            double total = 0.0;
            if (!ParseDouble(pieces[1], total)) {
                err = "Problem parsing total population: " + element.text;
                return false;
            }
            if (total <= 0.0) {
                err = "Total population <= 0";
                return false;
            }
            m_WeightKind = Exposure::Stationary;
            m_TotalPopulation = total;
            return true;
        }
        m_WeightKind = Exposure::Population;
        m_PopulationHandle = element.text;
        return true;
    }
    // A value that is neither text nor a number becomes 0, so it fails the same test as a number
    // that is not positive.
    const double number = element.stored.IsNumber() ? element.stored.GetDouble() : 0.0;
    if (!(number > 0.0) || !std::isfinite(number)) {
        err = "Problem parsing extrainfo element " + element.text;
        return false;
    }
    m_WeightKind = Exposure::Flat;
    m_FlatExposure = number;
    return true;
}

// The exposure comes first and the handle of the standard curve second; the other settings are
// found by key. This has to run before PrepareBasis, which uses the handle, the knots and the
// degree.
bool TopalsMortBuildMethod::SetExtraInfo(std::string& err) {
    const ExtraInfoSetter exposure{
        [this](const ExtraInfoElement& element, std::string& e) { return SetExposureKind(element, e); }};
    return ExtraInfoReader()
        .Position(exposure)
        .Position(Text(m_StandardHandle))
        .Key("KNOTS",
             Text([this](const std::string& value, std::string& e) { return ParseKnotList(value, m_Knots, e); }))
        .Key("DEGREE", WholeNumber(m_Degree,
                                   {AtLeast(1.0, ThenValue("B-Spline degree ", " is less than 1")),
                                    AtMost(20.0, ThenValue("Err: BSpline degree above 20: "))},
                                   ThenValue("Problem converting B-Spline degree ", " to a number")))
        .Key("PENALTY", Number(m_Penalty, {}, ThenValue("Problem converting penalty ", " to a number")))
        .Key("TOL", Number(m_Tol, {Above(0.0, "Tolerance must be positive")},
                           ThenValue("Problem converting tolerance ", " to a number")))
        .Read(m_ExtraInfo, err);
}

bool TopalsMortBuildMethod::PrepareBasis(std::string& err) {
    // More functions than the fit can carry are refused before the basis is made.
    if (!CheckBasisCount("TOPALS", static_cast<double>(m_Knots.size()), m_Degree, kMaxBasis, err)) return false;
    m_Basis.emplace(m_Degree);
    if (!m_Basis->SetKnots(m_Knots, err)) return false;
    if (!ReadStandardRates(m_StandardHandle, kFitAges, m_StandardRates, err)) return false;
    // The spline is evaluated once per build: row a holds every basis function at age a. Each
    // candidate of the optimiser then costs only sums of products. The table has as many rows as
    // m_StandardRates has entries, which ComputeRates relies on.
    m_GridBasis.assign(kFitAges, std::vector<double>(static_cast<std::size_t>(m_Basis->GetCount()), 0.0));
    for (int a = 0; a < kFitAges; ++a) {
        if (!m_Basis->Evaluate(a, m_GridBasis[a], err)) return false;
    }
    return true;
}

// Weights of 0 give back the standard rates. Where the weighted basis sums to 0.1, a standard rate
// of 0.02 becomes 0.02 * exp(0.1), about 0.0221. Working on the log scale means no choice of
// weights can make a rate negative.
bool TopalsMortBuildMethod::ComputeRates(const std::vector<double>& weights, LinearSurvFracMortBuildMethod& curve,
                                         std::string& err) const {
    std::vector<double> rates(m_GridBasis.size());
    for (std::size_t a = 0; a < rates.size(); ++a) {
        double eta = 0.0;
        for (std::size_t j = 0; j < weights.size(); ++j) eta += m_GridBasis[a][j] * weights[j];
        rates[a] = m_StandardRates[a] * std::exp(eta);
    }
    return curve.BuildFromOneYearRates(rates, err);
}

// Turns survival nodes into intervals, each with the probability of dying within it, starting from
// l = 1 at age 0. Nodes at 1 and 5 with survival 0.9 and 0.72 give [0, 1) with 0.1 and [1, 5) with
// 1 - 0.72 / 0.9 = 0.2.
bool TopalsMortBuildMethod::ReadIntervals(const std::vector<double>& xend, const std::vector<double>& sf,
                                          std::string& err) {
    if (xend.empty()) {
        err = "Empty survival curve";
        return false;
    }
    if (xend.size() != sf.size()) {
        err = "Err: TOPALS: xend and sf must have the same size.";
        return false;
    }
    // A last node at +infinity is left out, since ComputeExposures divides by the length of each
    // interval. A non-finite age before the last one is an error in the loop below.
    const std::size_t k = std::isfinite(xend.back()) ? xend.size() : xend.size() - 1;
    if (k == 0) {
        err = "No finitie maturies";
        return false;
    }
    m_X.clear();
    m_Xend.clear();
    m_Observed.clear();
    double age = 0.0, l = 1.0;
    for (std::size_t i = 0; i < k; ++i) {
        if (!(xend[i] > age) || !std::isfinite(xend[i])) {
            err = "Err: TOPALS: survival node age " + FormatNumber(xend[i]) + " must be finite and above " +
                  FormatNumber(age) + ", the age before it.";
            return false;
        }
        // The probability 1 - sf / l of the interval needs someone alive at its start.
        if (!(l > 0.0) || !(sf[i] >= 0.0 && sf[i] <= l)) {
            err = "Err: TOPALS: survival fraction " + FormatNumber(sf[i]) + " at age " + FormatNumber(xend[i]) +
                  " must lie from 0 to " + FormatNumber(l) + ", the one before, which must be above 0.";
            return false;
        }
        m_X.push_back(age);
        m_Xend.push_back(xend[i]);
        m_Observed.push_back(1.0 - sf[i] / l);
        age = xend[i];
        // Survival may reach 0 only at the last node used: a further one would fail the test that
        // l is above 0.
        l = sf[i];
    }
    return true;
}

// Spreads m_TotalPopulation over the intervals in proportion to the years lived in them, on a
// constant-force curve built from the observed data. With a total of 1000000 and 80 years lived up
// to kStationaryEnd, an interval with 0.99 years gets 1000000 / 80 * 0.99 = 12375. A null data
// means the curve is built from the survival nodes instead of from rates.
bool TopalsMortBuildMethod::StationaryExposures(const MortData* data, const std::vector<double>& xend,
                                                const std::vector<double>& sf, double openYears, std::string& err) {
    ConstantForceMortBuildMethod stationary;
    if (data != nullptr ? !stationary.BuildFromDR(*data, err) : !stationary.BuildFromSF(xend, sf, openYears, err)) {
        return false;
    }
    double s = 0.0, total = 0.0;
    std::string message;
    if (!stationary.SF(kStationaryEnd, s, total, message)) {
        err = "Problem building statonary rates: " + message;
        return false;
    }
    if (!(total > 0.0)) {
        err = "Problem building stationary rates: ssfo <= 0.0";
        return false;
    }
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        double s0 = 0.0, y0 = 0.0, s1 = 0.0, y1 = 0.0;
        if (!stationary.SF(m_X[i], s0, y0, err) || !stationary.SF(m_Xend[i], s1, y1, err)) return false;
        // The floor of 1 keeps an interval with almost no one in it from dropping out of the fit.
        m_Exposure[i] = std::max(m_TotalPopulation / total * (y1 - y0), 1.0);
    }
    return true;
}

bool TopalsMortBuildMethod::ComputeExposures(const MortData* data, const std::vector<double>& xend,
                                             const std::vector<double>& sf, double openYears, std::string& err) {
    // Runs for every kind of exposure: it gives the flat case its values and sizes the vector that
    // the other two fill by index.
    m_Exposure.assign(m_X.size(), m_FlatExposure);
    if (m_WeightKind == Exposure::Stationary && !StationaryExposures(data, xend, sf, openYears, err)) return false;
    if (m_WeightKind == Exposure::Population) {
        for (std::size_t i = 0; i < m_X.size(); ++i) {
            double persons = 0.0;
            if (!PersonsBetween(m_PopulationHandle, m_X[i], m_Xend[i] - m_X[i], persons, err)) return false;
            m_Exposure[i] = std::max(persons, 1.0);
        }
    }
    // The probabilities of a survival-fraction build are over whole
    // intervals: their weight is the persons per year of the interval.
    if (!m_FromRates) {
        // So 5000 persons over a five-year interval weigh 1000. The floor of 1 was applied before
        // this division, so a long interval can still end up with a weight below 1.
        for (std::size_t i = 0; i < m_X.size(); ++i) m_Exposure[i] /= m_Xend[i] - m_X[i];
    }
    return true;
}

double TopalsMortBuildMethod::Objective(const std::vector<double>& weights,
                                        LinearSurvFracMortBuildMethod& curve) const {
    std::string err;
    if (!ComputeRates(weights, curve, err)) return kFailedCandidate;
    double logLik = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        double s0 = 0.0, y0 = 0.0, s1 = 0.0, y1 = 0.0;
        if (!curve.SF(m_X[i], s0, y0, err) || !curve.SF(m_Xend[i], s1, y1, err)) return kFailedCandidate;
        // The fitted value must be the same kind of quantity as m_Observed: deaths over years
        // lived for rates, the share dying for survival fractions. If l falls from 0.9 to 0.72
        // over 3.24 years lived, the first is about 0.0556 and the second 0.2.
        const double fitted = m_FromRates ? (s0 - s1) / (y1 - y0) : 1.0 - s1 / s0;
        // A Poisson log-likelihood without its constant term; each interval's term is largest
        // where the fitted value equals the observed one.
        logLik += (m_Observed[i] * std::log(fitted) - fitted) * m_Exposure[i];
    }
    double roughness = 0.0;
    // Only differences between neighbouring weights are penalised: 0.1, 0.3, 0.2 cost 0.04 + 0.01
    // = 0.05, while equal weights cost nothing, so a uniform shift of the standard is free.
    for (std::size_t k = 1; k < weights.size(); ++k) {
        const double step = weights[k] - weights[k - 1];
        roughness += step * step;
    }
    const double value = logLik - m_Penalty * roughness;
    // A fitted rate of 0 (ln 0) or a curve that overflows scores as a failed candidate.
    return std::isfinite(value) ? value : kFailedCandidate;
}

bool TopalsMortBuildMethod::Fit(std::string& err) {
    // Weights of 0 start the search at the standard curve itself.
    std::vector<double> weights(static_cast<std::size_t>(m_Basis->GetCount()), 0.0);
    LinearSurvFracMortBuildMethod scratch;
    int evaluations = 0;
    const ObjectiveFunction objective = [&](const std::vector<double>& w) {
        ++evaluations;
        return Objective(w, scratch);
    };
    Optimizer optimizer;
    optimizer.m_Tolerance = m_Tol;
    double best = 0.0;
    ++m_FitCount;
    const bool found = optimizer.Maximise(objective, weights, best, err);
    // Added before the result is tested, so the evaluations of a failed search are counted too.
    m_Evaluations += evaluations;
    if (!found) return false;
    Fitted fitted{m_StandardHandle, weights, best, {}};
    // The curve is built again from the final weights, because scratch holds whichever candidate
    // was evaluated last. m_Fitted is assigned only after this succeeds, so a failed fit leaves
    // the earlier one in place.
    if (!ComputeRates(weights, fitted.curve, err)) return false;
    m_Fitted = std::move(fitted);
    return true;
}

bool TopalsMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    m_FitCount = 0;
    m_Evaluations = 0;
    // Has to be set before the exposures and the fit, as both branch on it.
    m_FromRates = true;
    if (!SetExtraInfo(err) || !PrepareBasis(err)) return false;
    if (data.n == 0) {
        err = "Err: TOPALS: no death rates to fit.";
        return false;
    }
    if (!CheckObservedRates(data, "TOPALS", err)) return false;
    m_X = data.x;
    m_Xend = data.xend;
    m_Observed = data.value;
    // Passing data makes a stationary population come from the rates, so the survival nodes can be
    // empty.
    return ComputeExposures(&data, {}, {}, 0.0, err) && Fit(err);
}

bool TopalsMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                        double openYears, std::string& err) {
    // Within a build from probabilities the first fit stands: its curve is
    // the answer to every later node set of the bootstrap.
    if (m_FitOnce.Fitted()) return true;
    // Within a build from probabilities DoBuildFromDP has already reset the counters, and they go
    // on adding up across the bootstrap's calls.
    if (!m_FitOnce.Active()) {
        m_FitCount = 0;
        m_Evaluations = 0;
    }
    m_FromRates = false;
    if (!SetExtraInfo(err) || !PrepareBasis(err) || !ReadIntervals(xend, sf, err) ||
        !ComputeExposures(nullptr, xend, sf, openYears, err) || !Fit(err)) {
        return false;
    }
    // Reached only after a successful fit, so a failed attempt is never taken as the answer to
    // later node sets.
    m_FitOnce.MarkFitted();
    return true;
}

bool TopalsMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    // The bootstrap can fail after a fit inside it has already replaced m_Fitted, so the earlier
    // result is saved here and put back on failure. The counters are not put back.
    const Fitted kept = m_Fitted;
    m_FitCount = 0;
    m_Evaluations = 0;
    const bool built = m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
    if (!built) m_Fitted = kept;
    return built;
}

bool TopalsMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Fitted.curve.SF(x, sf, cumYears, err);
}

bool TopalsMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    table.At("StandardMortHandle") = {PropertyValue(m_Fitted.standardHandle)};
    FromDoubleVector(table.At("BSplineWeights"), m_Fitted.weights);
    // The entry is created even without a fitted value and is then left empty, so the table has
    // the same columns either way.
    PropertyVector& logLik = table.At("PenalizedLogLik");
    if (m_Fitted.penalizedLogLik) logLik = {PropertyValue(*m_Fitted.penalizedLogLik)};
    return true;
}
