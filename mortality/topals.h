// "TOPALS": a smooth log-linear deviation from a standard mortality curve.
// The one-year death rates at ages 0 .. 99 are the standard's rates times
// exp(B(a) . w), B a B-spline basis; the weights w maximise the penalised
// Poisson log-likelihood
//
//   sum_i E_i (y_i ln r_i(w) - r_i(w)) - penalty sum_k (w_k - w_(k-1))^2
//
// of the observed rates y_i (or, built from survival fractions, the
// interval death probabilities) against the fitted r_i, by Powell's method
// from w = 0. A linear-survival-fraction curve of the fitted one-year rates
// answers every query; beyond age 100 its last force continues.
//
// Extra info: 1st the exposures E (a number: that many persons in every
// interval; "P=total": a stationary population of that size from the data's
// own constant-force curve; any other text: the handle of a PCURVE), 2nd the
// handle of the standard MORTALITY object, then KEY=value elements KNOTS
// ("|"-separated breakpoints, default 0|1|10|20|40|70|100), DEGREE (1), PENALTY
// (1) and TOL (the optimiser's tolerance, 0.0001). Settings persist between
// builds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mortality/fit_once.h"
#include "mortality/linear_sf.h"
#include "mortality/mort_build_method.h"
#include "numeric/bspline.h"
#include "store/extra_info.h"

// Shared with PTOPALS.
//
// The one-year death rates of the standard curve of the handle at ages 0 ..
// count - 1 (DeathRate over [a, a + 1)); a rate that is not positive and
// finite fails with "Non-positive death rate in standard curve".
bool ReadStandardRates(const std::string& handle, int count, std::vector<double>& rates, std::string& err);
// Rows a penalised fit can read: every interval starts at a finite age of at
// least 0 and ends after it starts (a row below age 0 has nobody alive to
// count), and every rate is finite and not negative. method names the
// method in the messages.
bool CheckObservedRates(const MortData& data, const std::string& method, std::string& err);
// breakpoints knots of degree d carry breakpoints + d - 1 basis functions:
// more than most fails with a message that names the method.
bool CheckBasisCount(const std::string& method, double breakpoints, int degree, int most, std::string& err);

class TopalsMortBuildMethod : public MortBuildMethod {
public:
    // Exposure kinds of the first extra-info element.
    enum class Exposure { Flat, Population, Stationary };

    TopalsMortBuildMethod();

    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Fitted.curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return "Curve has not yet been built"; }
    // "StandardMortHandle" (one text), "BSplineWeights" (one per basis
    // function) and "PenalizedLogLik" (one number) of the built curve.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // Reads m_ExtraInfo; the first failing element ends the reading.
    bool SetExtraInfo(std::string& err);
    // The basis on the knots, the standard's rates and the basis values at
    // the fit ages 0 .. 99.
    bool PrepareBasis(std::string& err);
    // The inner curve of the one-year rates standard x exp(B w).
    bool ComputeRates(const std::vector<double>& weights, LinearSurvFracMortBuildMethod& curve,
                      std::string& err) const;

    // The exposures of the last build's observations.
    const std::vector<double>& Exposures() const { return m_Exposure; }
    // Powell fits and objective evaluations of the last build.
    int FitCount() const { return m_FitCount; }
    int ObjectiveEvaluations() const { return m_Evaluations; }

    static constexpr int kFitAges = 100;      // the fit grid: ages 0 .. 99
    static constexpr int kMaxBasis = 100;     // basis functions a fit may carry
    static constexpr double kFailedCandidate = -1.0e10;

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // Through the base's bootstrap, of which only the first survival-fraction
    // build fits; the later ones keep its weights and so its curve.
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    // What a successful build leaves: the queries and the parameter table
    // answer from it, and a failing build does not touch it.
    struct Fitted {
        std::string standardHandle;
        std::vector<double> weights;
        std::optional<double> penalizedLogLik;
        LinearSurvFracMortBuildMethod curve;
    };

    bool SetExposureKind(const ExtraInfoElement& element, std::string& err);
    bool ReadIntervals(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err);
    // The exposures of the intervals; inputs of the stationary curve are
    // either data or the survival-fraction nodes.
    bool ComputeExposures(const MortData* data, const std::vector<double>& xend, const std::vector<double>& sf,
                          double openYears, std::string& err);
    bool StationaryExposures(const MortData* data, const std::vector<double>& xend, const std::vector<double>& sf,
                             double openYears, std::string& err);
    // The objective at the weights, the inner curve built into curve;
    // kFailedCandidate where the curve or a likelihood term fails.
    double Objective(const std::vector<double>& weights, LinearSurvFracMortBuildMethod& curve) const;
    // Maximises the objective from zero weights and keeps the result.
    bool Fit(std::string& err);

    // Settings.
    std::string m_StandardHandle;
    std::vector<double> m_Knots;
    int m_Degree = 1;
    double m_Penalty = 1.0;
    double m_Tol = 0.0001;
    Exposure m_WeightKind = Exposure::Flat;
    double m_FlatExposure = 3000.0;
    std::string m_PopulationHandle;
    double m_TotalPopulation = 0.0;

    // The data of the current build.
    bool m_FromRates = true;
    std::vector<double> m_X;         // start age of each observation interval
    std::vector<double> m_Xend;      // end age (+infinity for an open row)
    std::vector<double> m_Observed;  // death rate, or death probability from survival fractions
    std::vector<double> m_Exposure;
    std::optional<BSplines> m_Basis;
    std::vector<double> m_StandardRates;           // at the fit ages
    std::vector<std::vector<double>> m_GridBasis;  // basis values at the fit ages

    // Within a build from probabilities only the first survival-fraction
    // build fits.
    FitOnce m_FitOnce;
    int m_FitCount = 0;
    int m_Evaluations = 0;

    Fitted m_Fitted;
};
