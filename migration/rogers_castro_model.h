// The thirteen-parameter Rogers-Castro schedule of age-specific migration and
// its fit to observed interval probabilities.
//
// The probability of migrating within one year of age x is
//
//   m(x) = A1 exp(-Alpha1 x)                                     childhood
//        + A2 exp(-Alpha2 (x - Mu2) - exp(-Lambda2 (x - Mu2)))   labour force
//        + A3 exp(-Alpha3 (x - Mu3) - exp(-Lambda3 (x - Mu3)))   retirement
//        + A4 exp(Alpha4 x)                                      elderly
//        + C,
//
// or m / (1 + m) under the model type SCALED, which keeps it below 1.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "numeric/staged_fit.h"

// Positions of the parameters in every group of thirteen values.
enum RogersCastroParam : int {
    kRcA1, kRcA2, kRcA3, kRcA4,
    kRcAlpha1, kRcAlpha2, kRcAlpha3, kRcAlpha4,
    kRcLambda2, kRcLambda3, kRcMu2, kRcMu3, kRcC,
    kRcParamCount
};
using RogersCastroParams = std::array<double, kRcParamCount>;

// The default start values, which are also the fixed scales of the optimiser
// variables (p = scale u^2, so every parameter stays non-negative).
extern const RogersCastroParams kRogersCastroDefaults;
// "A1", "A2", ..., "Alpha1", ..., "C" in the parameter order.
extern const std::array<const char*, kRcParamCount> kRogersCastroNames;

class RogersCastroModel {
public:
    enum ErrType : int { kRel = 0, kAbs = 1, kNormal = 2, kPoisson = 3, kBinomial = 4 };
    enum ModelType : int { kUnscaled = 0, kScaled = 1 };

    RogersCastroModel();
    // Constructors that also store data; a failure of SetData is ignored.
    RogersCastroModel(const std::vector<double>& x, const std::vector<double>& q);
    RogersCastroModel(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q);

    // Observations: start ages x, interval lengths n (1 when absent), observed
    // probabilities q and weights w (1 when absent). Every value must be
    // finite and every n must lie in (0, kMaxYears]: an open interval has no
    // finite product of yearly factors and must be kept out by the caller.
    bool SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err);
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                 std::string& err);
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                 const std::vector<double>& w, std::string& err);

    // Start value of one parameter; negative values fail with the parameter's
    // name followed by "start < 0" ("Mu2start < 0").
    bool SetStart(int param, double value, std::string& err);
    // All thirteen in the parameter order; stops at the first failure.
    bool SetStarts(const RogersCastroParams& starts, std::string& err);
    void ClearStarts() { m_Fit.ClearStarts(); }
    // Fit flag of one parameter: free when value is not 0.
    void SetFit(int param, double value) { m_Fit.SetFitFlag(param, value); }
    void SetFitChildhood(double value);
    void SetFitLabour(double value);
    void SetFitRetire(double value);
    void SetFitElderly(double value);
    void SetFitAll();

    // "ABS" (the default), "REL", "NORMAL", "POISSON", "BINOMIAL", in any case.
    bool SetErrType(const std::string& text, std::string& err);
    // "UNSCALED" (the default) or "SCALED", in any case.
    bool SetModelType(const std::string& text, std::string& err);
    // Significance level of the likelihood-ratio tests, 0 to 1.
    bool SetSigLev(double value, std::string& err);
    // Fractional tolerance of the optimiser, positive.
    bool SetTol(double value, std::string& err);

    int GetErrType() const { return m_ErrType; }
    int GetModelType() const { return m_ModelType; }

    // m(x), scaled under SCALED.
    double Value(const RogersCastroParams& p, double x) const;
    // 1 - (1 - Value(x)) (1 - Value(x+1)) ... over ceil(n) years; 0 for n <= 0
    // and NaN for n that is not finite or above kMaxYears.
    double Prob(const RogersCastroParams& p, double x, double n) const;
    double SurvivalFraction(const RogersCastroParams& p, double x) const { return 1.0 - Prob(p, 0.0, x); }
    double SurvivalFraction(const RogersCastroParams& p, double x, double y) const {
        return 1.0 - Prob(p, x, y - x);
    }

    // The components alone, and their n-year probabilities formed as in Prob.
    static double Childhood(double a1, double alpha1, double x);
    static double Labour(double a2, double alpha2, double lambda2, double mu2, double x);
    static double Retirement(double a3, double alpha3, double lambda3, double mu3, double x);
    static double Elderly(double a4, double alpha4, double x);
    static double ChildhoodProb(double a1, double alpha1, double x, double n);
    static double LabourProb(double a2, double alpha2, double lambda2, double mu2, double x, double n);
    static double RetirementProb(double a3, double alpha3, double lambda3, double mu3, double x, double n);
    static double ElderlyProb(double a4, double alpha4, double x, double n);

    // The fits; p receives the thirteen parameters and minimum the objective
    // at them. A fit fails when the optimiser fails, or when it ends at
    // parameters or a minimum that are not finite numbers. Under ABS, REL,
    // POISSON and BINOMIAL (by its deviance residuals) each stage is a
    // least-squares problem, solved by Levenberg-Marquardt with the
    // schedule's analytic Jacobian and finished by Powell's method on the
    // error measure itself (see numeric/staged_fit.h); NORMAL uses Powell
    // alone.
    // Childhood, labour, retirement and elderly components in turn, then all.
    bool FitStaged(RogersCastroParams& p, double& minimum, std::string& err);
    // All components at once.
    bool FitAll(RogersCastroParams& p, double& minimum, std::string& err);
    // FitStaged, and FitAll when it fails.
    bool Fit(RogersCastroParams& p, double& minimum, std::string& err);
    // Fit; where it fails, the reduced fits with the elderly, the retirement
    // or both components held at zero, keeping among those that succeed the
    // one with the most components (the lowest objective among equals). The
    // model is then that fit's. Fails with Fit's message when every fit fails.
    bool FitOrReduce(RogersCastroParams& p, double& minimum, std::string& err);
    // FitOrReduce with all parameters free, then drop the elderly (2 degrees
    // of freedom) and the retirement component (4), of those the fit still
    // has, unless a likelihood-ratio test at SigLev keeps them.
    bool FitWithTests(RogersCastroParams& p, double& minimum, std::string& err);

    // The objective at p over the current window.
    double Objective(const RogersCastroParams& p) const;

    // Longest interval Prob accepts, in years.
    static constexpr double kMaxYears = 1000.0;
    // The objective when an error term is not finite.
    static constexpr double kInvalidObjective = 1e10;
    // Restarts of the final minimisation at most.
    static constexpr int kMaxRestarts = 50;

    // Objective and residual evaluations of the fits so far.
    int Evaluations() const { return m_Fit.Evaluations(); }

private:
    // Components a reduced fit holds at zero.
    enum Held : int { kNoneHeld = 0, kElderlyHeld = 1, kRetirementHeld = 2 };

    bool FitOrReduce(RogersCastroParams& p, double& minimum, int& held, std::string& err);
    // Fit flags off and start values 0 for the components held.
    void HoldAtZero(int held);
    double Error(double m, double q, double w) const;
    void SetActive(const std::vector<int>& params) { m_Fit.SetStageFlags(params); }
    // One minimisation over the free parameters; prefix heads its failure.
    bool Minimise(const char* prefix, int restarts, double& minimum, std::string& err);
    // The observations in the current window.
    std::vector<int> WindowPoints() const;
    // Value(x) and its derivatives by the thirteen parameters.
    double ValueGradient(std::span<const double> p, double x, double* dv) const;
    // Prob(x, n) and its derivatives.
    double ProbGradient(std::span<const double> p, double x, double n, double* dp) const;
    // The residual of one observation under ABS, REL, POISSON or BINOMIAL,
    // whose squares sum to the error measure (the likelihoods: twice it, less
    // a constant), and its slope d r / d m when asked for.
    double Residual(double m, double q, double w, double* slope) const;
    // The residuals at the points, and their Jacobian.
    void Residuals(const std::vector<int>& points, std::span<const double> p, std::span<double> r) const;
    void Jacobian(const std::vector<int>& points, std::span<const double> p, const LeastSquaresJacobian& j) const;
    // The final minimisation over all components, window 0 to 90.
    bool FitAllComponents(RogersCastroParams& p, double& minimum, std::string& err);
    bool CheckSizes(std::string& err) const;
    void ApplyStarts();
    bool Finish(double minimum, RogersCastroParams& p, double& out, std::string& err) const;

    double m_Tol = 0.0001;
    std::vector<double> m_X;
    std::vector<double> m_N;
    std::vector<double> m_Q;
    std::vector<double> m_W;
    double m_SigLev = 0.05;
    // The parameter values, start values (with their given marks), fit flags
    // and active flags (the stage flags).
    StagedFit m_Fit;
    int m_ModelType = kUnscaled;
    double m_MinAge = 0.0;
    double m_MaxAge = 90.0;
    int m_ErrType = kAbs;
};
