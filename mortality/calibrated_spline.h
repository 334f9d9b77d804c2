// "CALIBRATED_SPLINE" and "MOD_CALIBRATED_SPLINE", each with a "MALE_" and a
// "FEMALE_" variant: the single-year model of calibrated_spline_model.h
// fitted to abridged data, death rates by age group or survival fractions at
// node ages, under the quadratic penalty theta' S theta of the calibration
// data's ShapeMatrix S (calibration_data.h).
//
// The infant data are not fitted: they fix l(1), from the first rate m0 as
// (1 - m0/2) / (1 + m0/2) or the first survival fraction, and the model
// starts there. The coefficients start from the least-squares fit of the
// grid basis to ln(force) of a provisional curve of the data, then take
// exactly five steps of penalised, exposure-weighted least squares on the
// model's rates (from rates) or average forces (from survival fractions).
// The methods differ only in that step:
//   - CALIBRATED_SPLINE: a weighted step on the fitted value, weights
//     w = (1 + (obs - fit) / (2 fit)) E / fit;
//   - MOD_CALIBRATED_SPLINE: a Poisson scoring step on ln(fit), weights E fit.
// The fitted l at ages 1, 2, ..., Omega is handed to a closed hybrid-force
// curve, which answers every query.
//
// Extra info, by position: the exposure of every observation, a positive
// number (flat, default 1000), "P=total" (a stationary population of that
// total from a constant-force curve of the data; the key in any case) or the
// handle of a population curve (its numbers in each interval, at least 1);
// then the name of the calibration data, default "DefaultCSData_Mort-M", or
// "DefaultCSData_Mort-F" for the FEMALE_ variants. Parameter tables are not
// read or written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mortality/calibrated_spline_model.h"
#include "mortality/fit_once.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"

inline constexpr char kMaleCSData[] = "DefaultCSData_Mort-M";
inline constexpr char kFemaleCSData[] = "DefaultCSData_Mort-F";

// What the two methods share: everything but the fitting step. A failed
// build leaves the curve of the last successful one.
class CalibratedSplineFrame : public MortBuildMethod {
public:
    using Matrix = CalibratedSplineModel::Matrix;

    // Nodes from age 1 ("CSMort_BuildFromSF: No infant survival fraction"
    // otherwise), ascending, the last may be +infinity (dropped from the fit;
    // its openYears still feed a stationary exposure).
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }

    // theta of the last successful build; empty before.
    const std::vector<double>& Coefficients() const { return m_Coefficients; }

protected:
    explicit CalibratedSplineFrame(std::string defaultCSData) : m_DefaultCSData(std::move(defaultCSData)) {}

    // The first row must be the infant year [0, 1) ("BuildFromDR: No infant
    // mortality rate"); the others are fitted.
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // The base bootstrap, fitting once: its first nodes (the running
    // products of 1 - q, a gap bridged by the constant force of the row
    // after it) are fitted, and its later rebuilds keep that fit. (Refitting
    // at every rebuild would chase nodes that a smoothed curve does not pass
    // through, and could hand the fit nodes that rise.)
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

    // The observations at theta: observed values, the model's values fit
    // (positive) with their derivative rows J (d fit / d theta), and the
    // exposures.
    struct StepTerms {
        const std::vector<double>& observed;
        const std::vector<double>& fit;
        const Matrix& jacobian;
        const std::vector<double>& exposure;
        const std::vector<double>& theta;
    };
    // Adds the observations' part of the step's system P theta_new = b to
    // the entries k >= j of p (which holds the penalty) and to b (zeros).
    virtual void AddObservations(const StepTerms& terms, Matrix& p, std::vector<double>& b) const = 0;

private:
    enum class StepSolver { CholeskyThenLU, LU };
    using Evaluate =
        std::function<bool(const std::vector<double>& theta, std::vector<double>& fit, Matrix& jacobian, std::string&)>;

    // The five steps from theta, for observations over [start[i], end[i]).
    bool Iterate(const CalibrationData& calibration, const Evaluate& evaluate, const std::vector<double>& start,
                 const std::vector<double>& end, const std::vector<double>& observed,
                 const std::vector<double>& exposure, StepSolver solver, std::vector<double>& theta,
                 std::string& err) const;
    // The curve of theta on the grid; kept with theta on success.
    bool Finish(const CalibrationData& calibration, const CalibratedSplineModel& model,
                const std::vector<double>& theta, std::string& err);

    std::string m_DefaultCSData;
    std::vector<double> m_Coefficients;
    HybridForceMortBuildMethod m_Curve;
    FitOnce m_FitOnce;
};

class CalibratedSplineMortBuildMethod : public CalibratedSplineFrame {
public:
    explicit CalibratedSplineMortBuildMethod(std::string defaultCSData = kMaleCSData)
        : CalibratedSplineFrame(std::move(defaultCSData)) {}

protected:
    // b[k] += w J[k] (J . theta + obs - fit), P[j][k] += w J[j] J[k].
    void AddObservations(const StepTerms& terms, Matrix& p, std::vector<double>& b) const override;
};

class ModCalibratedSplineMortBuildMethod : public CalibratedSplineFrame {
public:
    explicit ModCalibratedSplineMortBuildMethod(std::string defaultCSData = kMaleCSData)
        : CalibratedSplineFrame(std::move(defaultCSData)) {}

protected:
    // With R = J / fit, the derivatives of ln(fit):
    // b[k] += E R[k] (obs - fit + fit R . theta), P[j][k] += fit E R[j] R[k].
    void AddObservations(const StepTerms& terms, Matrix& p, std::vector<double>& b) const override;
};
