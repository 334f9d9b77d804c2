// "PTOPALS": single-year fertility rates at ages a = 0 .. MaxAge modelled as
// a standard schedule times a smooth pattern of relative risks,
//   r(a) = s(a) exp(sum_k B_ak alpha_k),
// B a B-spline basis at the whole ages, fitted to rates over any intervals
// (the average of r over the single ages of each row) by penalised Poisson
// scoring, the exposures being persons per row, with a difference penalty
// lambda on alpha; lambda given, or chosen by an information criterion over
// the bounded penalty search. The standard is 0 outside the data's ages
// [first start, last end), so the curve has no births there. A hybrid curve
// of the MaxAge + 1 fitted years answers every query; the fertile span stays
// 12 to 55.
//
// Extra info (the keys of mortality/ptopals_frame.h): 1st the exposures
// (default 3000 persons in every row), 2nd the standard (default a flat rate
// of 1; a handle names a FERTILITY object, whose average over each year is
// taken), then MAXAGE (55), MINAGE (0), DEGREE (1), ORDER (of the
// differences, above 0; 1), PENALTY (negative: chosen; or a criterion name),
// KNOTSPACING (2: breakpoints MinAge, MinAge + h, ... and MaxAge), KNOTS,
// INFOTYPE (BIC, AIC, HQC or AICC) and MAXITS (scoring steps, exactly that
// many, 5). MAXAGE, MINAGE and KNOTSPACING after KNOTS return to automatic
// breakpoints. A chosen penalty is kept, and used by a later build whose
// extra info gives none.
#pragma once

#include <string>
#include <vector>

#include "fertility/smoothed_fert.h"
#include "mortality/ptopals_frame.h"
#include "numeric/penalized_scoring.h"

class PTopalsFertBuildMethod final : public HybridEndedFertBuildMethod {
public:
    using Matrix = std::vector<std::vector<double>>;

    // A refused build leaves the method as it was.
    bool BuildFromFR(const FertData& data, std::string& err) override;
    // "Penalty" (the one used), "Order", "Degree" and, once a basis exists,
    // its breakpoints as "Knots".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // The steps of a build, in order, on this object. Prepare holds the
    // first five: the data, the extra info, the standard, the exposures and
    // the basis with its penalty matrix and the start of every fit.
    bool Prepare(const FertData& data, std::string& err);
    bool SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err);
    // m_Penalty >= 0 fits with it; a negative one is chosen by the search.
    bool FitCoefficients(std::string& err);
    bool BuildFinalCurve(std::string& err);

    // On a prepared method: exactly MaxIts scoring steps from the start
    // ln(T_obs / T_std) with penalty lambda; the deviance
    // -2 sum E (y ln mu - mu) and the effective dimension of the last step.
    // The search's trials solve their steps with kCholeskyFirst; the fit a
    // build keeps with kEigen.
    bool FitAtPenalty(double lambda, std::vector<double>& alpha, double& deviance, double& dimension,
                      std::string& err, ScoringSolve solve = ScoringSolve::kEigen) const;
    // The criterion of a fit at lambda: NaN where the fit fails or lambda is
    // beyond the search's bound; AICc is +infinity where n - ED - 1 <= 0.
    double CriterionAtPenalty(double lambda) const;
    // The largest penalty a search tries: 1e6 tr(M0) / K, M0 the
    // unpenalised scoring matrix at the start.
    double PenaltyBound() const { return m_PenaltyBound; }

    double Penalty() const { return m_Settings.penalty; }
    int InfoType() const { return m_Settings.infoType; }
    int FitMaxAge() const { return m_Settings.maxAge; }
    const std::vector<double>& Coefficients() const { return m_Coef; }
    const std::vector<double>& Standard() const { return m_Standard; }
    const std::vector<double>& Exposure() const { return m_Exposure; }
    int FittedRows() const { return m_NFit; }
    // Full fits (FitAtPenalty calls) of the last FitCoefficients.
    int FitCount() const { return m_FitCount; }

    // Bounds on the work of a build (each scoring step solves a K x K
    // system, and a search makes up to about a hundred fits): MaxAge at most
    // 200, at most 64 basis functions (a breakpoint every year to 63 at
    // degree 1), degree at most 20 and 100 scoring steps.
    static constexpr int kMaxFittedAge = kPTopalsMaxFittedAge;
    static constexpr int kMaxBasis = 64;
    static constexpr int kMaxDegree = kPTopalsMaxDegree;
    static constexpr int kMaxIterations = kPTopalsMaxIterations;

private:
    bool BuildStandard(std::string& err);
    bool BuildExposure(std::string& err);
    bool SetupBasis(std::string& err);
    bool Breakpoints(std::vector<double>& breakpoints, std::string& err) const;
    // The start of every fit, the rows it fits and the search's bound.
    bool StartFits(std::string& err);
    // The rates r(a) at alpha.
    std::vector<double> SingleYearRates(const std::vector<double>& alpha) const;
    // For rows j < NFit: mu_j, the mean of r over the row's single ages, and
    // X_j = d ln mu_j / d alpha (zeros where mu_j = 0).
    void GroupRates(const std::vector<double>& r, std::vector<double>& mu, Matrix& X) const;
    // The working weights E mu and the residuals E (y - mu) of the rows
    // j < NFit, both 0 where mu_j = 0.
    void RowWeights(const std::vector<double>& mu, std::vector<double>& weights, std::vector<double>& residuals) const;
    // The composite link models' penalty search (CompositeLinkSearchRule) of
    // the criterion, then the fit at the penalty chosen.
    bool ChoosePenalty(std::vector<double>& alpha, std::string& err);

    // The prepared data.
    std::vector<double> m_FR, m_X, m_Xend;
    int m_N = 0;
    int m_NFit = 0;
    // Settings; the criterion by its code (numeric/penalized_scoring.h).
    PTopalsSettings m_Settings{55, 5};
    // Working state of a build.
    std::vector<double> m_Standard;  // s(a), a = 0 .. MaxAge
    std::vector<double> m_Exposure;
    WholeAgeBasis m_Basis;
    std::vector<double> m_Start;
    double m_PenaltyBound = 0.0;
    std::vector<double> m_Coef;
    int m_FitCount = 0;
};
