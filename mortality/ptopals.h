// "PTOPALS": one-year death rates at ages 0 .. MaxAge modelled as a standard
// schedule times exp(B(a) . alpha), B a B-spline basis, fitted to death
// rates over any age intervals by penalised Poisson scoring with a
// difference penalty on alpha. The model rate of an interval aggregates the
// one-year rates through a survivorship column with a constant force in
// each year. Unless a penalty is given, it minimises BIC (or AIC) over a
// bounded search, and is at least 2K/7 for K basis functions. A hybrid-force
// curve of the fitted one-year rates answers every query. Builds from death
// rates only.
//
// Extra info (the keys of mortality/ptopals_frame.h): 1st the exposures
// (default 3000 persons in every interval), 2nd the standard (default a flat
// rate of 1; a handle names a MORTALITY object), then MAXAGE (110), MINAGE
// (0, kept only), DEGREE (1), ORDER (of the differences, at least 0; 1),
// PENALTY (a negative one automatic; or "AIC" / "BIC"), KNOTSPACING (2:
// breakpoints 0, 1, 1 + h, ... and MaxAge), KNOTS, INFOTYPE (BIC or AIC) and
// MAXITS (scoring steps, 20). Settings persist between builds, an
// automatically chosen penalty too.
#pragma once

#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"
#include "mortality/ptopals_frame.h"

class PTopalsMortBuildMethod : public MortBuildMethod {
public:
    using Matrix = std::vector<std::vector<double>>;

    PTopalsMortBuildMethod() = default;

    // "BuildFromSF not yet implemented".
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }
    // "Penalty" (after an automatic choice the chosen one), "Order",
    // "Degree" and, once a basis exists, its breakpoints as "Knots".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // The steps of a build, in order. Prepare holds the first five: the
    // data (checked), the extra info, the standard, the exposures and the
    // basis with its penalty matrix.
    bool Prepare(const MortData& data, std::string& err);
    bool SetExtraInfo(std::string& err);
    bool SetInfoType(const std::string& text, std::string& err);
    bool ComputeStandardRates(std::string& err);
    bool ComputeExposures(std::string& err);
    bool PrepareBasis(std::string& err);
    // m_Penalty >= 0 fits with it; a negative one is chosen (SelectPenalty).
    bool FitCoefficients(std::string& err);
    // The hybrid-force curve of the one-year rates standard x exp(B alpha).
    bool BuildCurve(std::string& err);

    // The fit, on a prepared method.
    //
    // Every coefficient ln(S_obs / S_std): the exposure-weighted sums of the
    // observed and of the standard's rates over the data intervals.
    bool StartCoefficients(std::vector<double>& alpha, std::string& err) const;
    // mu[a] = standard[a] exp(B(a) . alpha) at ages 0 .. MaxAge, capped at 1.
    void ModelRates(const std::vector<double>& alpha, std::vector<double>& mu) const;
    // The model rate M_i of each data interval from the one-year rates mu,
    // and the design X[i][j] = d ln M_i / d alpha_j.
    bool GroupedRates(const std::vector<double>& mu, std::vector<double>& rates, Matrix& design,
                      std::string& err) const;
    // MaxIts scoring steps from the start coefficients with penalty lambda;
    // the deviance -2 sum E (y ln M - M) and the effective dimension of the
    // last step.
    bool PenalizedFit(double lambda, std::vector<double>& alpha, double& deviance, double& edf,
                      std::string& err) const;
    // BIC (ln n edf + deviance) or AIC (deviance + 2 edf) of a fit with
    // lambda; NaN when the fit fails.
    double InfoCriterion(double lambda) const;
    // The penalty of least criterion, at least 2K/7, its fit, and m_Penalty.
    bool SelectPenalty(std::vector<double>& alpha, double& deviance, double& edf, std::string& err);

    // Full fits (PenalizedFit calls) of the last build.
    int FitCount() const { return m_FitCount; }
    double Penalty() const { return m_Settings.penalty; }
    const std::vector<double>& Coefficients() const { return m_Coefficients; }

    // Bounds on the work of a build (each scoring step solves a K x K system):
    // MaxAge at most 200, at most 130 basis functions (a knot every year to
    // 128 at degree 1) and 100 scoring steps.
    static constexpr int kMaxFittedAge = kPTopalsMaxFittedAge;
    static constexpr int kMaxBasis = 130;
    static constexpr int kMaxIterations = kPTopalsMaxIterations;

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // "BuildFromDP not yet implemented".
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    // The breakpoints of the basis: the KNOTS list, or those of the spacing.
    bool Breakpoints(std::vector<double>& breakpoints, std::string& err) const;
    // The standard's rate over a data interval.
    bool StandardRate(std::size_t i, double& rate, std::string& err) const;

    // The data.
    std::vector<double> m_Observed;
    std::vector<double> m_X;
    std::vector<double> m_Xend;
    int m_Count = 0;
    // Settings; the criterion BIC or AIC by its code (numeric/penalized_scoring.h).
    PTopalsSettings m_Settings{110, 20};
    // Working state of a build.
    std::vector<double> m_StandardRates;  // at ages 0 .. MaxAge
    std::vector<double> m_Exposure;
    WholeAgeBasis m_Basis;
    std::vector<double> m_Coefficients;
    int m_FitCount = 0;

    HybridForceMortBuildMethod m_Curve;
};
