// Penalised composite link models: the single-year counts gamma_i of ages
// 0 .. MaxAge are exp(eta_i), eta = B alpha for a basis B at the whole ages,
// and each group's count is modelled as the sum of gamma_i over the ages it
// covers. A difference penalty lambda alpha'P alpha keeps the counts
// smooth; alpha is fitted by a fixed number of Newton (scoring) steps, and
// lambda is given or chosen by an information criterion through the bounded
// penalty search (numeric/penalty_search.h). The fitted counts, as one-year
// rows, end in a hybrid exponential curve that answers every query; an age
// that no group covers, or that the basis does not reach, holds nobody.
//
// - "PCLM" (Pclm2PCurveBuildMethod): a cubic B-spline basis on breakpoints
//   every 2.5 years, Poisson or normal errors, BIC by default.
// - "PCLM2015" (PclmPCurveBuildMethod): one coefficient per single age (the
//   identity basis), Poisson errors, AIC by default.
#pragma once

#include <string>
#include <vector>

#include "numeric/penalty_search.h"
#include "population/hybrid_exponential.h"
#include "population/pcurve_build_method.h"

// The criteria of a penalised fit of n groups with deviance Dev and effective
// dimension ED, by code: 0 BIC, Dev + ED ln n (NaN for n <= 0); 1 AIC, Dev +
// 2 ED; 2 HQC, Dev + 2 ED ln ln n (NaN unless ln n > 0); 3 AICc, AIC + 2 ED
// (ED + 1)/(n - ED - 1), +infinity where n - ED - 1 <= 0 (the correction's
// pole, which would otherwise draw the search to the smallest penalties).
enum PclmInfoType { kPclmBic = 0, kPclmAic = 1, kPclmHqc = 2, kPclmAicc = 3 };
double InfoCriterion(int infoType, double deviance, double dimension, int n);

// The penalty search of the composite link models (and of any fit that
// shares their criterion): from 100 and 500, halving while f(b) > f(a) and
// collapsing to 100 after 20 halvings, brackets on ln lambda, golden section
// to 1 %.
PenaltySearchRule CompositeLinkSearchRule();

// The fit of a model (population/composite_link.h).
struct CompositeLinkModel;

// What both models share: the final curve, which answers the queries, and
// the figures of the last successful build. A build that fails leaves both
// as they were.
class CompositeLinkPCurveBuildMethod : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return m_Final.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Final.NotBuiltMessage(); }

    // Fits the last build made: the trials of its penalty search and the final fit.
    int TrialFits() const { return m_TrialFits; }

protected:
    // The figures a build leaves, reported by the parameter tables.
    struct Figures {
        double penalty = -1.0;  // the penalty given, or the one the search chose
        int order = 2;          // of the difference penalty
        double info = 0.0;      // criterion, effective dimension and deviance of the final fit
        double dim = 0.0;
        double dev = 0.0;
    };

    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override;
    // The fit at penalty (>= 0), or at the one the search of the criterion
    // infoType chooses (< 0), and the final curve of its counts as one-year
    // rows from age 0; the curve and the figures are replaced only when all
    // of it succeeds.
    bool FitAndFinish(const CompositeLinkModel& model, double penalty, int order, int infoType, std::string& err);
    // The table's first entries, "Penalty" and "Order", and its last ones,
    // "Info", "Dim" and "Dev", each one value.
    void AddLeadingFigures(PropertyTable& table) const;
    void AddFitFigures(PropertyTable& table) const;

private:
    HybridExponentialPCurveBuildMethod m_Final;
    Figures m_Figures;
    int m_TrialFits = 0;
};

// "PCLM": B-splines of degree 3 (extra info "DEGREE") on breakpoints MinAge,
// MinAge + 2.5, ..., MaxAge ("MINAGE", "KNOTSPACING", "MAXAGE", default 0,
// 2.5, 110) or given ones ("KNOTS", which sets MaxAge to the last one,
// truncated); a penalty of order 2 ("ORDER"), given or searched ("PENALTY",
// a number or a criterion name; "INFOTYPE"); 10 Newton steps ("MAXITS") from
// the least-squares fit of the log single-year counts of the groups' hybrid
// exponential curve; Poisson or normal errors ("ERRTYPE"), the normal ones
// with a flat variance or the persons a population curve holds in each group
// ("VAR", 1000 or a handle).
class Pclm2PCurveBuildMethod final : public CompositeLinkPCurveBuildMethod {
public:
    // "Penalty", "Order", "Degree", "Knots" (after a build), "Info", "Dim", "Dev".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // The most basis functions and the highest age a fit carries: beyond the
    // human age range, and where one build already costs about as many
    // Newton steps as a search makes at the defaults.
    static constexpr int kMaxBasis = 130;
    static constexpr int kMaxAge = 130;

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;

private:
    int m_Degree = 3;                 // of the last build
    std::vector<double> m_Breakpoints;  // of the last build's basis
};

// "PCLM2015": the log count of every single age 0 .. MaxAge is a coefficient
// ("MAXAGE", default 110), the penalty of order 2 acts on them directly;
// Poisson errors, AIC by default, 5 Newton steps from ln(T/m) at every age
// (T the persons of all groups, m the single ages from the first group's start
// to the last group's end).
class PclmPCurveBuildMethod final : public CompositeLinkPCurveBuildMethod {
public:
    // "Penalty", "Order", "Info", "Dim", "Dev".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // The highest age a fit carries, as for "PCLM".
    static constexpr int kMaxAge = 130;

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;
};
