// "TOPALS" and "STUDENT_TOPALS": a migration schedule fitted as a smooth
// deviation from a standard schedule. The one-year probabilities at the
// fixed grid of ages 0 .. 89 are
//
//   LOG (default): standard(x) exp(eta(x)),   LINEAR: standard(x) + eta(x),
//
// with eta(x) = sum_j B_j(x) a_j a B-spline in age (0 outside the knots,
// where the fit is the standard); an owned "HYBRID_INTENSITY" curve of them
// answers every query. The coefficients maximise, by Powell's method from
// a = 0, the weighted Poisson log-likelihood less a roughness penalty,
//
//   sum_i w_i (y_i ln mu_i - mu_i) - penalty sum_j (a_(j+1) - a_j)^2,
//
// of the observed values y_i against the curve's mu_i over the same
// intervals: its probability 1 - S(xend) / S(x), or built from rates its
// central rate. STUDENT_TOPALS differs only in its default knots, denser at
// the student ages.
//
// Extra info: 1st the weights (a number above 0: a constant weight, default
// 3000; a quoted text: the handle of a PCURVE, whose population in each
// interval, at least 1, weighs it), 2nd the handle of the standard MIGRATION
// object, then KEY=value elements KNOTS ("|"-separated, not decreasing;
// default 0|15|25|60|90, STUDENT_TOPALS 0|15|17|18|19|25|60|90), DEGREE (at
// least 1, default 1), PENALTY (default 1) and MODELTYPE (LOG or LINEAR).
// Built from probabilities, each weight is divided by its interval's width
// (an open interval weighs nothing). Settings persist from build to build.
#pragma once

#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"

class TopalsMigrationBuildMethod : public MigrationBuildMethod {
public:
    TopalsMigrationBuildMethod();

    // The consecutive intervals from 0 to each end as probabilities (a last
    // end of +infinity dropped), built by the virtual BuildFromMP.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    // Fits the rates of the data (checked first).
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    // Fits the probabilities of the data (checked first); the use vector and
    // openLifeExp are not read.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    // "BuildFromGP not yet implemented for this buildmethod".
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return "Curve has not yet been built"; }
    // "StandardMigrationHandle" (one text), "BSplineWeights" (the
    // coefficients) and "PenalizedLogLik" (the maximum).
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // The setters of the keys, from the value's text.
    bool SetKnots(const std::string& text, std::string& err);
    bool SetDegree(const std::string& text, std::string& err);
    bool SetPenalty(const std::string& text, std::string& err);
    bool SetModelType(const std::string& text, std::string& err);

    const std::vector<double>& Knots() const { return m_Knots; }
    int Degree() const { return m_Degree; }
    double Penalty() const { return m_Penalty; }
    int ModelType() const { return m_ModelType; }  // 1 LOG, 0 LINEAR
    const std::string& StandardHandle() const { return m_StandardHandle; }
    const std::vector<double>& Coefficients() const { return m_Coefficients; }
    double PenalizedLogLik() const { return m_PenalizedLogLik; }
    // Objective evaluations of the last fit (each rebuilds the inner curve).
    int ObjectiveEvaluations() const { return m_Evaluations; }
    // The weights of the last build's observations.
    const std::vector<double>& Weights() const { return m_Weights; }
    // The objective at coefficients a on the last build's data and basis
    // (false where the schedule, its curve or a likelihood term cannot be
    // evaluated).
    bool Objective(const std::vector<double>& a, double& value) const;

    // The fixed grid: single years 0 .. 89.
    static constexpr int kGridAges = 90;

protected:
    // name is the registered name, for the messages.
    explicit TopalsMigrationBuildMethod(std::string name);

    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

private:
    // The fitted grid probabilities and their curve at coefficients a.
    bool Schedule(const std::vector<double>& a, HybridIntensityMigrationBuildMethod& curve,
                  std::string& err) const;
    bool Evaluate(const std::vector<double>& a, HybridIntensityMigrationBuildMethod& curve, double& value) const;
    // The objective less m_Saturated, the likelihood of the observations
    // themselves (the function the optimiser maximises).
    bool Deviation(const std::vector<double>& a, HybridIntensityMigrationBuildMethod& curve, double& value) const;
    bool ParseExtraInfo(std::string& err);
    // The basis rows and the standard at the grid ages.
    bool PrepareBasis(std::string& err);
    bool PrepareWeights(std::string& err);
    bool Fit(const MigrationData& data, bool fromRates, std::string& err);

    std::string m_Name;
    int m_ModelType = 1;
    std::string m_StandardHandle;
    std::vector<double> m_Knots;
    int m_Degree = 1;
    double m_Penalty = 1.0;
    std::vector<double> m_Coefficients;
    std::vector<std::vector<double>> m_BasisRows;  // at the grid ages, for the last build
    bool m_FromRates = false;
    std::vector<double> m_X;
    std::vector<double> m_Xend;
    std::vector<double> m_Values;
    std::vector<double> m_Weights;
    std::vector<double> m_SaturatedTerms;  // w (y ln y - y) of each observation
    double m_Saturated = 0.0;
    bool m_PopulationWeights = false;
    double m_Weight = 3000.0;
    std::string m_WeightHandle;
    std::vector<double> m_Standard;  // at the grid ages
    HybridIntensityMigrationBuildMethod m_Curve;
    double m_PenalizedLogLik = 0.0;
    int m_Evaluations = 0;
};

// "STUDENT_TOPALS": the knots 0, 15, 17, 18, 19, 25, 60, 90 by default.
class StudentTopalsMigrationBuildMethod : public TopalsMigrationBuildMethod {
public:
    StudentTopalsMigrationBuildMethod();
};
