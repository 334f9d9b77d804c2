// "HELIGMAN_POLLARD8": the eight-parameter Heligman-Pollard law fitted to
// the data's own age intervals. At age y the law has three components,
//
//   infant a(y) = A^((y+B)^C),  accident d(y) = D exp(-E (ln(y/F))^2)
//   (0 at y = 0),  aging g(y) = G H^y,
//
// and the odds of dying in the year [y, y+1) are S = a' + d + g', with
// a' = a, g' = g in model type 1 (q/p = a + d + g) and a' = a / (1 - a),
// g' = g / (1 - g) in model type 2 (infant and aging components are
// probabilities). The one-year probability is S / (1 + S), and 1 where a
// model-type-2 component is 1 or more (certain death, not infinite or
// negative odds); an interval's probability is that of its whole years.
// The method fits the law to the interval probabilities of survival-fraction
// nodes (HeligmanPollard8) or to interval death rates (HeligmanPollard8ASDR),
// and hands the survival of the fitted one-year probabilities at whole ages
// to a hybrid-force curve.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "mortality/parametric_law.h"
#include "numeric/staged_fit.h"

struct HeligmanPollard8Params {
    double A = 0.0;  // infant: A^((y+B)^C)
    double B = 0.0;
    double C = 0.0;
    double D = 0.0;  // accident hump: D exp(-E (ln(y/F))^2)
    double E = 0.0;
    double F = 0.0;
    double G = 0.0;  // aging: G H^y
    double H = 0.0;
};

// The law, its start values and its fits, shared by the fits to interval
// probabilities and to central death rates. The fits minimise, over the
// coordinates t of A = 0.0001 t^2, B = 0.001 t^2, C = 0.01 t^2,
// D = 0.0001 t^2, E = t^2, F = t^2, G = 0.000001 t^2, H = 0.1 t^2, a sum of
// losses w L(fitted, observed) per interval (w: population weights, else 1):
//   REL      w (fitted / observed - 1)^2, 0.0001 standing for an observed 0;
//   POISSON  w (fitted - observed ln fitted);
//   NORMAL   w (fitted - observed)^2 / (2 fitted)  (probabilities only).
// Fit runs four stages: aging G, H on the intervals starting at 40 .. 100
// (aging component only); infant A, B, C on those starting at 0 .. 15;
// both on both; then all eight on FullObjective. FitAll minimises
// FullObjective from the start values; FitBest keeps the better.
class HeligmanPollard8Law {
public:
    enum ErrType { kRel = 0, kPoisson = 1, kNormal = 2 };

    // The optimiser's fractional tolerance (0.0001 by default); positive.
    bool SetTol(double tol, std::string& err);
    // Start values, not negative ("Astart < 0.0" ... "Hstart < 0.0"); k in
    // the order A .. H. Without one a parameter starts at A 0.002, B 0.03,
    // C 0.1, D 0, E 8, F 32, G 0.00002, H 1.1.
    bool SetStart(int k, double v, std::string& err);
    bool SetAstart(double v, std::string& err) { return SetStart(0, v, err); }
    bool SetBstart(double v, std::string& err) { return SetStart(1, v, err); }
    bool SetCstart(double v, std::string& err) { return SetStart(2, v, err); }
    bool SetDstart(double v, std::string& err) { return SetStart(3, v, err); }
    bool SetEstart(double v, std::string& err) { return SetStart(4, v, err); }
    bool SetFstart(double v, std::string& err) { return SetStart(5, v, err); }
    bool SetGstart(double v, std::string& err) { return SetStart(6, v, err); }
    bool SetHstart(double v, std::string& err) { return SetStart(7, v, err); }
    // 1 or 2 (see above).
    bool SetModelType(int type, std::string& err);
    int ModelType() const { return m_ModelType; }
    // The text upper-cased: "REL", "POISSON" or, for probabilities, "NORMAL";
    // else "Unknown errtype: " + the text.
    bool SetErrType(const std::string& text, std::string& err);
    // Weights from the persons of the population curve of that handle.
    void SetPCurve(const std::string& handle);
    void GetStartValues(HeligmanPollard8Params& p) const;
    // One weight per interval: 1, or with a population curve its persons
    // (probabilities: aged x .. x + 1 whatever the width; rates: in the
    // whole interval). Fails with the curve's message, or where a weight
    // is negative or not a number.
    bool ComputeWeights(std::string& err);

    // The probability of dying between x and x + n (0 for n <= 0); for the
    // rate model a width above 100 counts as 100.
    double EvalIntervalQ(const HeligmanPollard8Params& p, double x, double n) const;
    // 1 - EvalIntervalQ(x1, x2 - x1), the survival from x1 to x2.
    double SurvivalBetween(const HeligmanPollard8Params& p, double x1, double x2) const;
    // The one-year probability of a curve node at age y, clamped to
    // [0, 1 - 1e-12]; NaN where the law is not defined.
    double NodeQ(const HeligmanPollard8Params& p, double y) const;
    // One term of the objective (see above).
    double Loss(double fitted, double observed, double w) const;
    // The losses of all intervals under the whole law, plus the open-years
    // term (probabilities with a target, below), plus 0.001 (E/20)^4 (and for
    // rates 0.001 (5/E)^4).
    double FullObjective(const HeligmanPollard8Params& p) const;

    // The staged fit. p receives the start values first and the fit on
    // success. A failing infant stage goes on from where it stopped; a
    // failing last stage keeps the third stage's values and D, E, F at their
    // starts (both succeed, with a message in err).
    bool Fit(HeligmanPollard8Params& p, std::string& err);
    // FullObjective from the start values; a failed minimisation fails with
    // "...: Problem fitting all parameters. Staying with input parameters"
    // and leaves p at the start values.
    bool FitAll(HeligmanPollard8Params& p, std::string& err);
    // Fit and FitAll, keeping FitAll's result only where it succeeded with a
    // lower FullObjective than a successful Fit; "Both Fit and FitAll failed"
    // when neither succeeded.
    bool FitBest(HeligmanPollard8Params& p, std::string& err);

    // Objective and residual evaluations of the fits so far.
    int Evaluations() const { return m_Fit.Evaluations(); }

protected:
    using Observed = parametric_law::Observed;
    // name heads the messages ("HeligmanPollard8", "HeligmanPollard8ASDR").
    HeligmanPollard8Law(Observed observed, const char* name);

    // Stores the intervals (start ages, widths, observed values).
    void StoreData(std::vector<double> x, std::vector<double> n, std::vector<double> v, double openYears);

private:
    // The fitted value of interval i under the components in terms.
    double Fitted(std::span<const double> p, int terms, int i) const;
    // The residual of one interval, whose square is its loss up to a
    // constant (POISSON: the deviance residual).
    double Residual(double fitted, double observed, double w) const;
    // The weight of interval i (1 before the weights are computed).
    double Weight(std::size_t i) const { return i < m_W.size() ? m_W[i] : 1.0; }
    // The two residuals of FullObjective beyond the intervals' losses.
    void FillExtraResiduals(std::span<const double> p, std::span<double> r) const;
    double FullObjectiveAt(std::span<const double> p) const;
    FitStage Stage(std::string failure, std::vector<int> parameters, int terms, std::vector<int> points) const;
    FitStage FullStage(std::string failure) const;
    // Solver starts of the last stage and FitAll: as they are, and with a
    // zero D started from the data, where its coordinate has no slope.
    void StartAccidentHump(std::span<double> p) const;
    bool CheckSizes(std::string& err) const;

    Observed m_Observed;
    std::string m_Name;
    bool m_UsePCurve = false;
    std::string m_PCurve;
    int m_ModelType = 1;
    double m_Tol = 0.0001;
    double m_OpenYears = 0.0;
    std::vector<double> m_X;  // interval start ages
    std::vector<double> m_N;  // interval widths
    std::vector<double> m_V;  // observed probabilities or rates
    std::vector<double> m_W;  // weights
    int m_ErrType = kRel;
    StagedFit m_Fit;
};

// The law fitted to interval death probabilities, with an optional target
// for the years lived beyond the data: where openYears > 0 and the last
// interval starts below 100, FullObjective adds ((T - openYears) / U)^2,
// T the law's years lived beyond the end of the last interval and U its
// scale (parametric_law::LivedBeyond).
class HeligmanPollard8 : public HeligmanPollard8Law {
public:
    HeligmanPollard8();
    // Intervals [x, x + n) with probabilities q; widths positive and finite,
    // probabilities numbers in [0, 1].
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                 std::string& err, double openYears);
};

// The law fitted to central death rates (errors REL and POISSON).
class HeligmanPollard8ASDR : public HeligmanPollard8Law {
public:
    HeligmanPollard8ASDR();
    // At least 8 rows; intervals [x, xend) (the open one 100 years in the
    // fit), rates numbers not negative, the open one positive.
    bool SetData(const MortData& data, std::string& err);
    // The law's central rate over [x, x + n) (parametric_law::IntervalRate).
    double EvalIntervalRate(const HeligmanPollard8Params& p, double x, double n) const;
};

// The method: fits on the data's intervals (HeligmanPollard8 from nodes,
// HeligmanPollard8ASDR from rates), then builds the curve of the fitted
// one-year probabilities to age 100, or to the end of the data beyond it.
class UNABRMortBuildMethod final : public ParametricLawMortBuildMethod {
public:
    UNABRMortBuildMethod();

    // The leading nodes before the first open or zero one make the
    // intervals (at least 8: "UNABR: number of points less than 8").
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;

    // "A" .. "H" (start values), "MODELTYPE" (a number, truncated),
    // "ERRTYPE" and "PCURVE" (texts; a handle must name a population curve).
    static bool SetExtraInfo(const std::vector<PropertyValue>& elements, HeligmanPollard8Law& model,
                             std::string& err);

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;

private:
    // The curve of the fitted law to age years.
    bool BuildCurve(const HeligmanPollard8Law& model, const HeligmanPollard8Params& p, int years, std::string& err);

    int m_ModelType = 1;
};
