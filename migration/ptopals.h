// "PTOPALS" and "OLD_PTOPALS": single-year migration probabilities at the
// whole ages k = 0 .. MaxAge modelled as a standard schedule times the
// exponential of a B-spline in age,
//
//   q(k) = standard(k) exp(sum_j B_j(k) a_j),
//
// with the coefficients a maximising the weighted Poisson log-likelihood
// sum_i w_i (y_i ln P_i - P_i) less lambda/2 |D a|^2, D the differences of
// the penalty order, by MaxIts steps of penalised Fisher scoring from a flat
// start. lambda is given (PENALTY >= 0; 0 is an unpenalised fit) or, for a
// negative PENALTY, chosen by BIC or AIC over the bounded penalty search
// (numeric/penalty_search.h). An owned "HYBRID_INTENSITY" curve of the
// fitted q(k) answers every query.
//
// PTOPALS fits the observed rows directly: a row [x, e) is the probability
// P = 1 - prod (1 - q(k)) of migrating at least once over the whole years k
// it covers, so rows of any width feed one schedule. OLD_PTOPALS first
// builds a hybrid-intensity curve from the data and fits the single-year
// probabilities read off it (P = q(k)).
//
// Extra info: 1st the weights (a number: a flat population in every row,
// default 3000; other text: the handle of a PCURVE, whose population in the
// first year of each row weighs it), 2nd the standard (a number: a flat
// probability, default 1; other text: the handle of a MIGRATION object, whose
// one-year probabilities are the standard), then the keys of
// spline_settings.h with INFOTYPE and MAXITS. Defaults: ages 0 .. 90, knots
// every 3 years (OLD_PTOPALS every 2), degree 1, order 1, penalty -1 (BIC),
// 5 scoring steps. Settings persist from build to build.
#pragma once

#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"
#include "migration/spline_settings.h"
#include "numeric/penalty_search.h"
#include "store/extra_info.h"

// What the two methods share: the extra info, the standard, the weights,
// the basis, the scoring fit, the penalty choice and the final curve.
class PTopalsBase : public MigrationBuildMethod {
public:
    // One observed interval [x, xend) and its probability.
    struct Observation {
        double x = 0.0;
        double xend = 0.0;
        double y = 0.0;
    };

    // The consecutive intervals from 0 to each end as probabilities (a last
    // end of +infinity dropped), built by the virtual BuildFromMP.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    // "BuildFromGP not yet implemented for this buildmethod".
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }

    // The rule of the penalty search: bracketing on the penalty itself from
    // (start, 50), halving 50 while the criterion does not fall from start,
    // "PTopals: bracketing failed" for a bracket below 0, "PTopals: criterion
    // not finite at penalty " + lambda where the criterion is not finite at
    // the start or at the choice.
    static PenaltySearchRule SearchRule(double start);

    const SplineSettings& Settings() const { return m_Settings; }
    const std::vector<double>& Coefficients() const { return m_Coefficients; }
    // The penalty of the last successful build (given, or chosen) and the
    // number of scoring fits it ran.
    double LastPenalty() const { return m_LastPenalty; }
    int FitCount() const { return m_FitCount; }
    // The breakpoints of the basis of the last successful build.
    const std::vector<double>& Breakpoints() const { return m_Breakpoints; }

protected:
    // name is the registered name, className the class in the preprocessing
    // message, knotSpacing the default spacing of automatic knots and
    // searchStart the first penalty of the search.
    PTopalsBase(std::string name, std::string className, double knotSpacing, double searchStart);

    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

    // Reads the extra info into the settings; stops at the first failure.
    bool ParseExtraInfo(std::string& err);
    // On parsed settings: the standard, the weights of the observations, the
    // basis, the fit and the final curve, which replaces m_Curve only when
    // every step succeeds. n counts all observations (BIC and the start
    // value), the fit uses the leading ones that end by MaxAge + 1.
    bool FitObservations(const std::vector<Observation>& observations, std::string& err);
    // 1 - S(e) / S(x) of a preliminary curve; S(x) = 0 fails.
    static bool PreliminaryProbability(const MigrationBuildMethod& curve, double x, double e, double& out,
                                       std::string& err);
    // "<class>: preprocessing failed." for a preliminary curve that failed.
    std::string PreprocessingFailure() const { return m_ClassName + ": preprocessing failed."; }

    const std::string& Name() const { return m_Name; }
    int MaxAge() const { return m_Settings.maxAge; }

private:
    bool ReadStandard(std::vector<double>& standard, std::string& err) const;
    bool ReadWeights(const std::vector<Observation>& observations, std::vector<double>& weights,
                     std::string& err) const;

    std::string m_Name;
    std::string m_ClassName;
    double m_SearchStart;
    SplineSettings m_Settings;
    HandleOrNumberValue m_Population{true, 3000.0, ""};
    HandleOrNumberValue m_Standard{true, 1.0, ""};
    std::vector<double> m_Coefficients;
    std::vector<double> m_Breakpoints;
    double m_LastPenalty = 0.0;
    int m_FitCount = 0;
    HybridIntensityMigrationBuildMethod m_Curve;
};

// "PTOPALS".
class PTopals2MigrationBuildMethod : public PTopalsBase {
public:
    PTopals2MigrationBuildMethod();
    // Fits the data's rows (checked first); the use vector and openLifeExp
    // are not read.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    // A hybrid-intensity curve of the rates first (its failure:
    // "PTopals2MigrationBuildMethod: preprocessing failed."), whose
    // probabilities over the same rows are then fitted.
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
};

// "OLD_PTOPALS".
class PTopalsMigrationBuildMethod : public PTopalsBase {
public:
    PTopalsMigrationBuildMethod();
    // A hybrid-intensity curve of the data first (open-interval value 0; its
    // failure: "PTopalsMigrationBuildMethod: preprocessing failed."), then the
    // fit of its one-year probabilities at the ages 0 .. MaxAge.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;

private:
    bool FitPreliminary(const HybridIntensityMigrationBuildMethod& preliminary, std::string& err);
};
