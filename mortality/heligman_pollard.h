// "HELIGMAN_POLLARD": a mortality curve described by the nine-parameter law
//
//   q(x) = A^((x+B)^C) + D exp(-E (ln(x/F))^2) + G H^x / (1 + tanh(K G H^x)),
//
// used directly as the one-year death probability at age x (the accident
// term is 0 at x = 0). The method reads one-year probabilities at ages
// 0 .. 100 from a provisional curve of the data, fits the law to them in
// four stages, and hands the survival of the fitted probabilities at ages
// 1 .. 100 to a hybrid-force curve, which answers every query.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "mortality/constant_force.h"
#include "mortality/mort_build_method.h"
#include "mortality/parametric_law.h"
#include "numeric/staged_fit.h"

struct HeligmanPollardParams {
    double A = 0.0;  // infant component: A^((x+B)^C)
    double B = 0.0;
    double C = 0.0;
    double D = 0.0;  // accident hump: D exp(-E (ln(x/F))^2)
    double E = 0.0;
    double F = 0.0;
    double G = 0.0;  // aging: G H^x / (1 + tanh(K G H^x))
    double H = 0.0;
    double K = 0.0;
};

// The law and its staged fit to observed one-year probabilities q at ages x.
// The fit minimises the sum over the data of ((qhat/q - 1) / w(x))^2, with
// w(x) = min(x + 1, 16) and q = 0 read as 0.0001, on coordinates t with each
// of A .. H a fixed scale times t^2 (so they stay non-negative) and K = 0.1 t:
//   1. aging G, H, K on ages 40 .. 100, aging term only;
//   2. infant A, B, C on ages 0 .. 15, infant term only;
//   3. A, B, C, G, H, K on both ranges, both terms;
//   4. all nine on every age, the whole law.
// Each stage is a least-squares problem with the law's analytic Jacobian,
// solved by Levenberg-Marquardt and finished by Powell's method at the
// optimiser's tolerance (see numeric/staged_fit.h). Stage 4's solver starts
// a zero D from the data (the largest excess of q over the infant and aging
// terms at ages 10 .. 35), since at D = 0 its coordinate has no slope.
class HeligmanPollard {
public:
    HeligmanPollard();

    bool SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err);
    // The optimiser's fractional tolerance (0.0001 by default); must be positive.
    bool SetTol(double tol, std::string& err);
    // Start values; A .. H must not be negative ("Astart < 0.0" ...), K may
    // take either sign. Parameters without a start value start at
    // A 0.002, B 0.03, C 0.1, D 0, E 8, F 32, G 0.00002, H 1.1, K 1.
    bool SetAstart(double v, std::string& err);
    bool SetBstart(double v, std::string& err);
    bool SetCstart(double v, std::string& err);
    bool SetDstart(double v, std::string& err);
    bool SetEstart(double v, std::string& err);
    bool SetFstart(double v, std::string& err);
    bool SetGstart(double v, std::string& err);
    bool SetHstart(double v, std::string& err);
    bool SetKstart(double v, std::string& err);
    // The start of parameter k in the order A .. H, K, by its setter.
    bool SetStart(int k, double v, std::string& err);
    void GetStartValues(HeligmanPollardParams& p) const;
    // The four stages. p receives the start values first and the fitted
    // values on success. A failing infant stage goes on from where its
    // search stopped; a failing last stage keeps the third stage's values
    // (both succeed, with a message in err). A failing first or third stage
    // fails the fit.
    bool Fit(HeligmanPollardParams& p, std::string& err);

    // The whole law's objective at p over the data.
    double Objective(const HeligmanPollardParams& p) const;
    // Objective evaluations of the fits so far (finite-difference columns included).
    int Evaluations() const { return m_Fit.Evaluations(); }

    static double EvalQ(const HeligmanPollardParams& p, double x);
    // dq/dA, .., dq/dH, dq/dK at x, for A, F and H positive (the fit's
    // Jacobian).
    static std::array<double, 9> EvalDerivatives(const HeligmanPollardParams& p, double x);

private:
    class StageTerms;

    // A stage over the data points whose ages it includes, with the terms of the partial law.
    FitStage Stage(const char* failure, std::vector<int> parameters, int terms, bool (*includes)(double)) const;
    // The residuals at the data points of a stage, with the terms of its
    // partial law; memo holds the terms of the stage's last evaluation.
    void Residuals(const std::vector<int>& points, int terms, StageTerms& memo, std::span<const double> p,
                   std::span<double> r) const;
    void Jacobian(const std::vector<int>& points, int terms, std::span<const double> p,
                  const LeastSquaresJacobian& jacobian) const;
    // The solver's start of D in the last stage.
    void StartAccidentHump(std::span<double> p) const;

    double m_Tol = 0.0001;
    std::vector<double> m_X;
    std::vector<double> m_Q;
    std::vector<double> m_LogX;      // ln x (0 at x = 0, where no term uses it)
    std::vector<double> m_Observed;  // q, with 0 read as 0.0001
    std::vector<double> m_Weight;    // w(x)
    StagedFit m_Fit;              // start values and current parameters, A .. H, K
};

// The final (or, after a failed fit, the provisional) curve answers.
class HeligmanPollardMortBuildMethod : public ParametricLawMortBuildMethod {
public:
    HeligmanPollardMortBuildMethod();

    // The provisional curve is a hybrid-force build of the data, or when
    // that fails a constant-force one ("HeligmanPollardMortBuildMethod:
    // preprocessing failed." when both fail); then the fit and the final
    // curve. Extra info "A=..", .., "H=..", "K=.." sets start values.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // The parameter table has the rows "A" .. "H", "K", one value each; a
    // table of those rows builds the curve of its parameters without a fit.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // Reads "KEY=value" elements into the model's start values.
    static bool SetExtraInfo(const std::vector<PropertyValue>& elements, HeligmanPollard& model, std::string& err);

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;

private:
    // One-year probabilities at ages 0 .. 100 from the provisional curve,
    // the fit, and the final curve.
    bool Preprocess(const MortBuildMethod* curve, std::string& err);
    // The final curve: survival of the law's probabilities at ages 0 .. 99,
    // as closed nodes at ages 1 .. 100.
    bool Postprocess(const HeligmanPollardParams& p, std::string& err);

    ConstantForceMortBuildMethod m_Fallback;      // provisional curve when the hybrid build fails
    std::vector<double> m_Ages;                   // 0, 1, .., 100
    std::vector<double> m_Q;                      // probabilities of the last preprocessing
};
