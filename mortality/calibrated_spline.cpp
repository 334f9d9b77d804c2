/*
 * Fits spline coefficients to abridged death rates or survival fractions and turns them into a
 * survival curve that answers the queries. A build checks its input, fixes survival to age 1,
 * derives one exposure per observation, takes start coefficients from a provisional curve, runs
 * the shared iteration and stores the result. Rates and fractions differ in the model function and
 * solver handed to the iteration, while the subclass supplies the weighting of each step. Builds
 * from probabilities of dying come back to the survival-fraction build through the bootstrap. Work
 * happens in locals until the finishing step, so a build that fails earlier leaves the stored fit
 * alone.
 */
#include "mortality/calibrated_spline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mortality/constant_force.h"
#include "numeric/linear_algebra.h"
#include "mortality/population_counts.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// No convergence test ends the iteration early, so changing this number changes the result of
// every fit.
constexpr int kIterations = 5;
// Exposure multiplies the observations' weights but not the penalty, so a larger number makes the
// fit follow the data more closely and a smaller one leaves more to the penalty.
constexpr double kDefaultExposure = 1000.0;
// Every exposure from a population is at least one person.
constexpr double kLeastExposure = 1.0;
// The stationary population's years are counted to this age.
constexpr double kStationaryEnd = 120.0;
// Start values of ln(force) for a year without deaths and before any year
// with a usable force.
const double kNoDeathsLogForce = std::log(0.0001);
const double kFirstLogForce = std::log(0.6);

// The kind decides which setting is read: flat, population or total. The others may hold leftovers
// without effect.
enum class ExposureKind { Flat, Population, Stationary };

// What the extra info sets for one build.
struct Settings {
    ExposureKind kind = ExposureKind::Flat;
    double flat = kDefaultExposure;
    std::string population;
    double total = 0.0;
    std::string csData;
};

// The first element: "P=total" (two pieces at "=", the first "P" in any
// case), else a positive number, else a population-curve handle.
ExtraInfoSetter ExposureSetter(Settings& settings) {
    // The lambda keeps a reference to the settings, so they must outlive the reader that applies
    // it. "p=50000" gives Stationary with total 50000, and "250" gives Flat with 250.
    return {[&settings](const ExtraInfoElement& e, std::string& err) {
        const std::vector<std::string> pieces = Split(e.value, '=');
        if (pieces.size() == 2 && ToUpper(pieces[0]) == "P") {
            double total = 0.0;
            if (!ParseDouble(pieces[1], total)) {
                err = "Problem parsing total population: " + e.text;
                return false;
            }
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // totals.
            if (!(total > 0.0)) {
                err = "Total population <= 0";
                return false;
            }
            settings.kind = ExposureKind::Stationary;
            settings.total = total;
            return true;
        }
        HandleOrNumberValue value;
        if (!HandleOrNumber(value, {Above(0.0, ThenElement("Problem parsing extrainfo element "))}).apply(e, err)) {
            return false;
        }
        settings.kind = value.isNumber ? ExposureKind::Flat : ExposureKind::Population;
        // With a handle, flat keeps its default; the exposure vector is first filled with it and
        // then overwritten interval by interval.
        if (value.isNumber) settings.flat = value.number;
        settings.population = value.handle;
        return true;
    }};
}

// The settings of the extra info; the class's default calibration data
// unless the second element names some.
bool ReadSettings(const std::vector<PropertyValue>& elements, const std::string& defaultCSData, Settings& settings,
                  std::string& err) {
    settings.csData = defaultCSData;
    return ExtraInfoReader().Position(ExposureSetter(settings)).Position(Text(settings.csData)).Read(elements, err);
}

// The persons of the population curve in each interval [start, end).
bool PopulationExposures(const std::string& handle, const std::vector<double>& start, const std::vector<double>& end,
                         std::vector<double>& exposure, std::string& err) {
    // A bad handle is reported here, before any interval is looked up.
    if (!CheckPopulationCurve(handle, err)) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        double below = 0.0, upTo = 0.0;
        if (!PersonsBelow(handle, start[i], below, err) || !PersonsBelow(handle, end[i], upTo, err)) return false;
        // Counts of 1000.0 below one age and 1000.4 below the next differ by 0.4 and give 1.
        // Without the floor an interval with no persons would have weight 0 and drop out of the
        // fit.
        exposure[i] = std::max(upTo - below, kLeastExposure);
    }
    return true;
}

// The stationary population of total persons whose mortality is the
// constant-force curve of the whole input: total x (years lived in the
// interval) / (years lived to 120).
bool StationaryExposures(double total, const std::function<bool(ConstantForceMortBuildMethod&, std::string&)>& build,
                         const std::vector<double>& start, const std::vector<double>& end,
                         std::vector<double>& exposure, std::string& err) {
    // This curve exists for the exposures alone; the caller's build function feeds it the full
    // data, infant part included, although the infant part is not fitted.
    ConstantForceMortBuildMethod stationary;
    std::string message;
    if (!build(stationary, message)) {
        err = "Problem building stationary rates: " + message;
        return false;
    }
    double sf = 0.0, years = 0.0;
    if (!stationary.SF(kStationaryEnd, sf, years, message)) {
        err = "Problem building statonary rates: " + message;
        return false;
    }
    // The years lived are the divisor below, so zero or NaN has to stop here.
    if (!(years > 0.0)) {
        err = "Problem building stationary rates: ssfo <= 0.0";
        return false;
    }
    for (std::size_t i = 0; i < start.size(); ++i) {
        double y0 = 0.0, y1 = 0.0;
        if (!stationary.SF(start[i], sf, y0, err) || !stationary.SF(end[i], sf, y1, err)) return false;
        // With a total of 80000, 80 years lived to age 120 and 4.5 years lived in the interval,
        // the exposure is 4.5 x 80000 / 80 = 4500 persons.
        exposure[i] = std::max((y1 - y0) * total / years, kLeastExposure);
    }
    return true;
}

bool Exposures(const Settings& settings, const std::vector<double>& start, const std::vector<double>& end,
               const std::function<bool(ConstantForceMortBuildMethod&, std::string&)>& buildStationary,
               std::vector<double>& exposure, std::string& err) {
    // This also gives the vector its size; the population and stationary branches write by index
    // and rely on it.
    exposure.assign(start.size(), settings.flat);
    switch (settings.kind) {
    case ExposureKind::Flat: return true;
    case ExposureKind::Population: return PopulationExposures(settings.population, start, end, exposure, err);
    case ExposureKind::Stationary:
        return StationaryExposures(settings.total, buildStationary, start, end, exposure, err);
    }
    return true;
}

// theta from the least-squares fit of the grid basis to ln(force) of each
// grid year of the curve: ln(0.0001) for a year without deaths, and the
// previous year's value (ln 0.6 for the first) where the curve gives no
// usable force (no survivors, or survival that rises).
bool StartCoefficients(const MortBuildMethod& curve, const CalibrationData& calibration, std::vector<double>& theta,
                       std::string& err) {
    // The grid needs one more age than the basis has rows, since year j runs from ages[j] to
    // ages[j + 1].
    const std::vector<double>& ages = calibration.ages;
    std::vector<double> logForce(calibration.gridBasis.size());
    double previous = kFirstLogForce;
    for (std::size_t j = 0; j < logForce.size(); ++j) {
        double s0 = 0.0, s1 = 0.0, years = 0.0;
        if (!curve.SF(ages[j], s0, years, err) || !curve.SF(ages[j + 1], s1, years, err)) return false;
        // Equal fractions mean a force of 0, whose logarithm is minus infinity and would spoil the
        // least-squares fit, so this case is taken before the general formula.
        if (s1 == s0) {
            logForce[j] = kNoDeathsLogForce;
        } else if (!(s0 > 0.0) || !(s1 > 0.0) || s1 > s0) {
            logForce[j] = previous;
        } else {
            // Average force over the year, then its logarithm: from 0.9 to 0.891 over one year the
            // ratio is 0.99, the force about 0.01005 and the stored value about -4.6.
            logForce[j] = std::log(-std::log(s1 / s0) / (ages[j + 1] - ages[j]));
        }
        // Substituted values are carried forward too: a year without usable force that follows one
        // without deaths also starts at ln(0.0001).
        previous = logForce[j];
    }
    theta.assign(static_cast<std::size_t>(calibration.basis.GetCount()), 0.0);
    return LSQSolve(calibration.gridBasis, logForce, theta, err);
}

// The start from rates: the curve of the rows with a positive rate and use
// (hybrid force, else constant force).
bool InitFromDR(const MortData& data, const CalibrationData& calibration, std::vector<double>& theta,
                std::string& err) {
    // Zero rates are left out of the starting curve but still count as observations in the fit.
    // The infant row belongs to the start, because the caller passes the full data here.
    MortData kept;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        if (!(data.value[i] > 0.0 && data.use[i] > 0.0)) continue;
        kept.x.push_back(data.x[i]);
        kept.xend.push_back(data.xend[i]);
        // A positive use admits the row and its size is then dropped: a use of 0.5 counts as 1.
        kept.use.push_back(1.0);
        kept.value.push_back(data.value[i]);
        ++kept.n;
    }
    if (kept.n == 0) {
        err = "Preprocessing: empty AsdrData";
        return false;
    }
    HybridForceMortBuildMethod hybrid;
    std::string ignored;
    // A failed hybrid build is no error for the caller, so its message is discarded; the one that
    // can surface is from the constant-force fallback.
    if (hybrid.BuildFromDR(kept, ignored)) return StartCoefficients(hybrid, calibration, theta, err);
    ConstantForceMortBuildMethod constant;
    return constant.BuildFromDR(kept, err) && StartCoefficients(constant, calibration, theta, err);
}

// The start from survival fractions: the closed hybrid-force curve of the
// observation nodes.
bool InitFromSF(const std::vector<double>& ages, const std::vector<double>& sf, const CalibrationData& calibration,
                std::vector<double>& theta, std::string& err) {
    // The caller passes the nodes after age 1, so the infant node itself does not shape the start.
    HybridForceMortBuildMethod hybrid;
    return hybrid.BuildFromSF(ages, sf, 0.0, err) && StartCoefficients(hybrid, calibration, theta, err);
}

// Rates that are numbers, none negative: a fit has nothing to do with others.
bool CheckRates(const MortData& data, std::string& err) {
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // NaN fails the first comparison and infinity the second. Zero passes, as an age group
        // without deaths is a valid observation.
        if (!(data.value[i] >= 0.0 && std::isfinite(data.value[i]))) {
            err = "Err: Death rate " + FormatNumber(data.value[i]) + " from age " + FormatNumber(data.x[i]) +
                  " in the calibrated-spline build is not a finite number of 0 or more.";
            return false;
        }
    }
    return true;
}

// The rows after the first (the fitted ones of a rate build).
MortData WithoutFirstRow(const MortData& data) {
    // Needs at least one row: the count is unsigned and 0 - 1 would wrap. The rate build has
    // refused fewer than two rows before it calls this.
    MortData rest;
    rest.n = data.n - 1;
    rest.x.assign(data.x.begin() + 1, data.x.end());
    rest.xend.assign(data.xend.begin() + 1, data.xend.end());
    rest.use.assign(data.use.begin() + 1, data.use.end());
    rest.value.assign(data.value.begin() + 1, data.value.end());
    return rest;
}

// Rows after the infant year start at age 1 or later, where the model
// begins: a row below 1 overlaps the infant row.
bool CheckObservationStarts(const MortData& observed, std::string& err) {
    for (std::uint32_t i = 0; i < observed.n; ++i) {
        // Rows [0, 1) and [0.5, 5) are refused at the second one, since 0.5 is below 1.
        if (!(observed.x[i] >= 1.0)) {
            err = "Err: The death-rate row from age " + FormatNumber(observed.x[i]) +
                  " starts below age 1, where the calibrated-spline model begins.";
            return false;
        }
    }
    return true;
}

// Finite node ages that ascend (the last may be +infinity), with survival
// fractions above 0 that never rise; the value at an infinite node is not read.
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err) {
    // Starting at 1 limits the first fraction to 1. Equal neighbours such as 0.95 and 0.95 pass,
    // and give an observed force of 0.
    double prevSF = 1.0;
    for (std::size_t i = 0; i < xend.size(); ++i) {
        // Infinity counts as an open node in the last place alone; anywhere else it is refused as
        // a non-finite age.
        const bool open = i + 1 == xend.size() && IsPositiveInfinity(xend[i]);
        if (!(std::isfinite(xend[i]) || open) || (i > 0 && !(xend[i] > xend[i - 1]))) {
            err = "Err: Node age " + FormatNumber(xend[i]) + " in the calibrated-spline build is not a finite age" +
                  (i > 0 ? " above " + FormatNumber(xend[i - 1]) : std::string()) + ".";
            return false;
        }
        if (open) break;
        if (!(sf[i] > 0.0 && sf[i] <= prevSF)) {
            err = "Err: Survival fraction " + FormatNumber(sf[i]) + " at age " + FormatNumber(xend[i]) +
                  " in the calibrated-spline build must be above 0 and at most " + FormatNumber(prevSF) + ".";
            return false;
        }
        prevSF = sf[i];
    }
    return true;
}

// A positive definite matrix has a positive diagonal, so this cheap test rules out matrices on
// which Cholesky must fail. A NaN on the diagonal fails it too.
bool AllDiagonalPositive(const CalibratedSplineFrame::Matrix& p) {
    for (std::size_t j = 0; j < p.size(); ++j) {
        if (!(p[j][j] > 0.0)) return false;
    }
    return true;
}

// The constant exists for its initialiser, which registers the class under this name during static
// initialisation.
const bool kCalibratedSpline = RegisterMortBuildMethod<CalibratedSplineMortBuildMethod>("CALIBRATED_SPLINE");

// Fixes the constructor's argument and inherits everything else. It equals the base class's own
// default, so both names give the same fit; the female class below differs in its calibration
// data.
class MaleCalibratedSplineMortBuildMethod final : public CalibratedSplineMortBuildMethod {
public:
    MaleCalibratedSplineMortBuildMethod() : CalibratedSplineMortBuildMethod(kMaleCSData) {}
};
const bool kMale = RegisterMortBuildMethod<MaleCalibratedSplineMortBuildMethod>("MALE_CALIBRATED_SPLINE");

class FemaleCalibratedSplineMortBuildMethod final : public CalibratedSplineMortBuildMethod {
public:
    FemaleCalibratedSplineMortBuildMethod() : CalibratedSplineMortBuildMethod(kFemaleCSData) {}
};
const bool kFemale = RegisterMortBuildMethod<FemaleCalibratedSplineMortBuildMethod>("FEMALE_CALIBRATED_SPLINE");

}  // namespace

// The input checks come before the calibration data are loaded, and the stored curve is replaced
// in Finish at the end. The infant row is split off first: it sets survival at age 1, and the
// remaining rows are the observations.
bool CalibratedSplineFrame::DoBuildFromDR(const MortData& data, std::string& err) {
    Settings settings;
    if (!ReadSettings(GetExtraInfo(), m_DefaultCSData, settings, err)) return false;
    if (data.n <= 1) {
        err = "BuildFromDR: Num rates <= 1";
        return false;
    }
    // The comparison is exact: a first row from 0 to 5 is refused, because survival to age 1 could
    // not be read from it.
    if (!(data.x[0] == 0.0 && data.xend[0] == 1.0)) {
        err = "BuildFromDR: No infant mortality rate";
        return false;
    }
    if (!CheckRates(data, err)) return false;
    const double m0 = data.value[0];
    // A rate of 0.02 gives 0.99 / 1.01, about 0.9802. At 2 the numerator is 0 and nobody reaches
    // age 1, hence the check that follows.
    const double firstSF = (1.0 - m0 / 2.0) / (1.0 + m0 / 2.0);
    if (!(firstSF > 0.0)) {
        err = "Err: The infant death rate " + FormatNumber(m0) +
              " in the calibrated-spline build leaves no survivors at age 1: it must be below 2.";
        return false;
    }
    const MortData observed = WithoutFirstRow(data);
    if (!CheckObservationStarts(observed, err)) return false;

    CalibrationData calibration;
    std::vector<double> exposure, theta;
    // Short-circuit evaluation keeps the order and leaves err with the message of the first step
    // that failed. The exposures cover the observed rows, while the stationary curve and the start
    // use the full data.
    if (!LoadCSData(settings.csData, calibration, err) ||
        !Exposures(settings, observed.x, observed.xend,
                   [&data](ConstantForceMortBuildMethod& c, std::string& m) { return c.BuildFromDR(data, m); },
                   exposure, err) ||
        !InitFromDR(data, calibration, theta, err)) {
        return false;
    }
    const CalibratedSplineModel model(calibration, firstSF);
    const Evaluate rates = [&](const std::vector<double>& t, std::vector<double>& fit, Matrix& jacobian,
                               std::string& m) { return model.DeathRate(t, observed, fit, jacobian, m); };
    return Iterate(calibration, rates, observed.x, observed.xend, observed.value, exposure,
                   StepSolver::CholeskyThenLU, theta, err) &&
           Finish(calibration, model, theta, err);
}

// The early return ignores its arguments, so it has to stay ahead of the checks: nodes of a later
// rebuild are neither validated nor fitted.
bool CalibratedSplineFrame::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                        double openYears, std::string& err) {
    // A later rebuild within one build from probabilities keeps the fit made.
    if (m_FitOnce.Fitted()) return true;
    Settings settings;
    if (!ReadSettings(GetExtraInfo(), m_DefaultCSData, settings, err)) return false;
    if (xend.size() <= 1) {
        err = "BuildFromSF: Num survival fractions <= 1";
        return false;
    }
    if (xend.size() != sf.size()) {
        err = "BuildFromSF: xend and sf must be same size";
        return false;
    }
    if (xend[0] != 1.0) {
        err = "CSMort_BuildFromSF: No infant survival fraction";
        return false;
    }
    if (!CheckNodes(xend, sf, err)) return false;
    // The observation nodes: all but the first, and but an infinite last.
    const bool open = IsPositiveInfinity(xend.back());
    // Nodes 1, 5, 10 and infinity give ages 5 and 10 with the fractions at index 1 and 2, so both
    // vectors have the same length.
    const std::vector<double> ages(xend.begin() + 1, xend.end() - (open ? 1 : 0));
    const std::vector<double> fractions(sf.begin() + 1, sf.begin() + 1 + static_cast<std::ptrdiff_t>(ages.size()));
    // Interval i runs from the node before (age 1 for the first) to ages[i];
    // its observed value is the average force over it.
    std::vector<double> start(ages.size()), observed(ages.size());
    // Survival of 0.98 at age 1 and 0.97 at age 5 gives -ln(0.97 / 0.98) / 4, about 0.00256.
    // CheckNodes has ensured positive, non-rising fractions and ascending ages, so the logarithm
    // is finite, the value not negative and the divisor above 0.
    for (std::size_t i = 0; i < ages.size(); ++i) {
        start[i] = i == 0 ? xend[0] : ages[i - 1];
        const double before = i == 0 ? sf[0] : fractions[i - 1];
        observed[i] = -std::log(fractions[i] / before) / (ages[i] - start[i]);
    }

    CalibrationData calibration;
    std::vector<double> exposure, theta;
    if (!LoadCSData(settings.csData, calibration, err) ||
        !Exposures(settings, start, ages,
                   [&](ConstantForceMortBuildMethod& c, std::string& m) { return c.BuildFromSF(xend, sf, openYears, m); },
                   exposure, err) ||
        !InitFromSF(ages, fractions, calibration, theta, err)) {
        return false;
    }
    const CalibratedSplineModel model(calibration, sf[0]);
    const Evaluate forces = [&](const std::vector<double>& t, std::vector<double>& fit, Matrix& jacobian,
                                std::string& m) { return model.ForceXY(t, ages, fit, jacobian, m); };
    if (!Iterate(calibration, forces, start, ages, observed, exposure, StepSolver::LU, theta, err) ||
        !Finish(calibration, model, theta, err)) {
        return false;
    }
    // Set after Finish has stored the curve, so a failed fit is not marked as made.
    m_FitOnce.MarkFitted();
    return true;
}

bool CalibratedSplineFrame::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    // Copies are taken up front because the fit inside the bootstrap overwrites both members
    // before it is known whether the bootstrap as a whole succeeds.
    const std::vector<double> coefficients = m_Coefficients;
    const HybridForceMortBuildMethod curve = m_Curve;
    if (m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); })) return true;
    // The fit may have been made before the bootstrap failed.
    m_Coefficients = coefficients;
    m_Curve = curve;
    return false;
}

// Theta is both start and result and changes at each step. After a failure it may hold a
// half-finished iterate, which the callers drop because it is their local.
bool CalibratedSplineFrame::Iterate(const CalibrationData& calibration, const Evaluate& evaluate,
                                    const std::vector<double>& start, const std::vector<double>& end,
                                    const std::vector<double>& observed, const std::vector<double>& exposure,
                                    StepSolver solver, std::vector<double>& theta, std::string& err) const {
    for (int step = 1; step <= kIterations; ++step) {
        std::vector<double> fit;
        Matrix jacobian;
        if (!evaluate(theta, fit, jacobian, err)) return false;
        for (std::size_t i = 0; i < fit.size(); ++i) {
            // Both steps divide by the model's value.
            if (!(fit[i] > 0.0 && std::isfinite(fit[i]))) {
                err = "Err: The calibrated-spline model gives the value " + FormatNumber(fit[i]) +
                      " over the ages " + FormatNumber(start[i]) + " to " + FormatNumber(end[i]) +
                      ", which cannot be fitted: the model works in whole years of age.";
                return false;
            }
        }
        // Each step starts again from the bare penalty and a zero right-hand side; carrying them
        // over would count the observations of earlier steps again.
        Matrix p = calibration.shape;
        std::vector<double> b(theta.size(), 0.0);
        AddObservations({observed, fit, jacobian, exposure, theta}, p, b);
        // AddObservations fills the diagonal and the entries above it, so they are mirrored below
        // before a solver sees the matrix.
        for (std::size_t j = 0; j < p.size(); ++j) {
            for (std::size_t k = j + 1; k < p.size(); ++k) p[k][j] = p[j][k];
        }
        bool solved = false;
        if (solver == StepSolver::CholeskyThenLU && AllDiagonalPositive(p)) {
            // The factorisation gets a copy, which leaves p intact for the LU fallback. Its
            // message is dropped because a failure here just leads to that fallback.
            Matrix factor = p;
            std::string ignored;
            solved = CHLSolve(factor, b, theta, ignored);
        }
        if (!solved) {
            // The solution replaces b, from which theta is then taken.
            if (!Solve(p, b, err, solver == StepSolver::CholeskyThenLU ? 2 : 0)) return false;
            theta = b;
        }
        // Checked at every step, as the next one evaluates the model at these coefficients and the
        // last one goes straight to Finish.
        if (!AllFinite(theta)) {
            err = "Err: Step " + std::to_string(step) +
                  " of the calibrated-spline fit gave coefficients that are not finite numbers.";
            return false;
        }
    }
    return true;
}

bool CalibratedSplineFrame::Finish(const CalibrationData& calibration, const CalibratedSplineModel& model,
                                   const std::vector<double>& theta, std::string& err) {
    // Built in a local and moved into the member after success, so the curve and its coefficients
    // change together or not at all.
    HybridForceMortBuildMethod curve;
    if (!curve.BuildFromSF(calibration.ages, model.Survival(theta), 0.0, err)) return false;
    m_Curve = std::move(curve);
    m_Coefficients = theta;
    return true;
}

bool CalibratedSplineFrame::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}

// Linearises the model around the current theta and adds the weighted normal equations. The
// solution is the new theta itself, not an increment, which is why J . theta is added to the
// residual.
void CalibratedSplineMortBuildMethod::AddObservations(const StepTerms& t, Matrix& p, std::vector<double>& b) const {
    for (std::size_t i = 0; i < t.fit.size(); ++i) {
        const std::vector<double>& row = t.jacobian[i];
        const double fit = t.fit[i];
        // Observed 0.012, fitted 0.010 and exposure 1000 give 1.1 x 1000 / 0.010 = 110000.
        // Observed values are not negative, so the bracket is at least 0.5 and the weight stays
        // positive.
        const double w = (1.0 + 0.5 * (t.observed[i] - fit) / fit) * t.exposure[i] / fit;
        double working = t.observed[i] - fit;
        for (std::size_t k = 0; k < row.size(); ++k) working += row[k] * t.theta[k];
        for (std::size_t j = 0; j < row.size(); ++j) {
            b[j] += w * row[j] * working;
            // Starting k at j leaves the lower half untouched; Iterate overwrites it from the
            // upper half.
            for (std::size_t k = j; k < row.size(); ++k) p[j][k] += w * row[j] * row[k];
        }
    }
}
