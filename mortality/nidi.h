// "NIDI": the ten-parameter Nidi law of the one-year probability of death,
//
//   q1(t) = A / (B + t)                                  infant
//         + A0 L(B0 exp(B0 (t - M0)))                    accident
//         + L(B1 exp(B1 (t - M1)))                       aging, t <= X0
//           or L0 - h(X0) + h(t)                         aging, t > X0
//
// with L(u) = u / (1 + u), L0 = L(B1 exp(B1 (X0 - M1))) and
// h(y) = W / (1 + W/G), W = B2 exp(B2 (y - M1)): above X0 the aging term
// rises towards the plateau P = L0 - h(X0) + G = L0 + G^2 / (G + W0),
// W0 = W at X0. An interval's probability is that of its whole years. The
// method fits the law to the interval probabilities of survival-fraction
// nodes (NidiModel) or to interval death rates (NidiModelASDR) and hands
// the survival of the fitted one-year probabilities at whole ages to a
// hybrid-force curve. (NidiChildhood, nidi_childhood.h, is another thing:
// the childhood force of the spline methods.)
#pragma once

#include <span>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "mortality/parametric_law.h"
#include "numeric/staged_fit.h"

struct NidiParams {
    double A = 0.0;  // infant
    double B = 0.0;
    double A0 = 0.0;  // accident
    double B0 = 0.0;
    double M0 = 0.0;
    double M1 = 0.0;  // aging
    double B1 = 0.0;
    double B2 = 0.0;
    double X0 = 0.0;
    double G = 0.0;
};

// The law, its start values, fit flags and fits, shared by the fits to
// interval probabilities and to central rates. The fits minimise over
// coordinates t with A = 0.0001 t^2, B = 0.1 t^2, A0 = 0.0001 t^2, B0 = t^2,
// M0 = 16 t^2, M1 = 80 t^2, B1 = 0.1 t^2, B2 = 0.1 t^2, X0 = 80 t^2, and G
// carried by the plateau P = t^2 / (1 + t^2) in [0, 1): G is the root of
// G^2 / (G + W0) = P - L0, 0 where P <= L0. A stage sums over the intervals
// starting in its window the squared error (250 |fitted - observed| +
// 25 |ln(fitted / observed)|)^2 (0.0001 standing for an observed 0 in the
// logarithm; for rates the first part compares the interval survivals
// exp(-n m)). Its coordinates are those of its parameters whose fit flag is
// set:
//   aging             M1, B1, B2, X0, G    40 .. 100         aging term
//   infant            A, B                 0 .. 15           infant term
//   infant, accident  A, B, A0, B0, M0     0 .. 40           both terms
//   infant, aging     A, B, M1 .. G        0 .. 15, 40 .. 100
// and the last stage fits all ten to FullObjective. Fit runs aging, infant,
// infant and aging, all; Fit2 infant and accident, all; FitAll all alone.
class NidiLaw {
public:
    bool SetTol(double tol, std::string& err);
    // Start values, not negative ("Astart < 0", "Bstart < 0", "A0start < 0",
    // "B0start < 0", "M0start < 0", "M1 < 0", "B1 < 0", "B2 < 0", "X0 < 0",
    // "G < 0"); k in the order A, B, A0, B0, M0, M1, B1, B2, X0, G. Without
    // one: A 0.0001, B 0.1, A0 0.0001, B0 1, M0 16, M1 80, B1 0.1, B2 0.1,
    // X0 80, G 0.7.
    bool SetStart(int k, double v, std::string& err);
    // A parameter whose flag is 0 keeps its start value in every stage.
    void SetFitFlag(int k, double flag) { m_Fit.SetFitFlag(k, flag); }
    void GetStartValues(NidiParams& p) const;

    // p receives the start values first and the fit on success. A failing
    // infant stage of Fit goes on from where it stopped; any other failing
    // stage fails its fit with the stage's message. Start values whose
    // plateau is 1 or more fail where G is fitted.
    bool Fit(NidiParams& p, std::string& err);
    bool Fit2(NidiParams& p, std::string& err);
    bool FitAll(NidiParams& p, std::string& err);
    // The three fits, each from the start values, scored by FullObjective;
    // the lowest wins (ties in the order Fit, Fit2, FitAll), also where its
    // fit failed. "Fit, Fit2, and FitAll failed" when all three did; p is
    // then unchanged.
    bool FitBest(NidiParams& p, std::string& err);

    // The objective of the last stage (see each model), at its smallest 0
    // where the law meets the data.
    double FullObjective(const NidiParams& p) const;

    // The law's one-year probability at age t, unclamped.
    static double OneYearProb(const NidiParams& p, double t);
    // The one-year probability of a curve node, clamped to [0, 1 - 1e-12];
    // NaN where the law is not defined.
    static double NodeQ(const NidiParams& p, double t);
    // P = L0 - h(X0) + G.
    static double Plateau(const NidiParams& p);
    // The G whose plateau is P with the other parameters of p: the root of
    // G^2 / (G + W0) = P - L0, 0 where P <= L0.
    static double GFromPlateau(double plateau, const NidiParams& p);

    // Objective and residual evaluations of the fits so far.
    int Evaluations() const { return m_Fit.Evaluations(); }

protected:
    // name heads the messages ("NidiModel", "NidiModelASDR").
    explicit NidiLaw(const char* name);
    virtual ~NidiLaw() = default;

    // Intervals [x, x + n), observed values and deaths.
    void StoreData(std::vector<double> x, std::vector<double> n, std::vector<double> v, std::vector<double> d);
    // The parameters of the fit's values (G from the plateau where fitted).
    NidiParams ParamsOf(std::span<const double> values) const;
    // The fitted value of interval i under the terms, and the residual of a
    // stage against the observed value.
    virtual double Fitted(const NidiParams& p, int terms, int i) const = 0;
    virtual double Residual(double fitted, int i) const = 0;
    // What FullObjective compares: the fitted values of the whole law and
    // the deaths they give, the weight of the value term beyond 250, and
    // the open-years residual (0 where none applies).
    struct FullTerms {
        std::vector<double> fitted;
        std::vector<double> deaths;
        double valueScale = 1.0;
        double open = 0.0;
    };
    virtual void Full(const NidiParams& p, FullTerms& terms) const = 0;

    const std::string& Name() const { return m_Name; }
    std::vector<double> m_X;
    std::vector<double> m_N;
    std::vector<double> m_V;  // observed probabilities or rates
    std::vector<double> m_D;  // observed deaths of a cohort of 1 at birth

private:
    // Where G is fitted its plateau at the start values must be below 1.
    bool CheckStartPlateau(const NidiParams& start, std::string& err) const;
    // The checks and start values before every fit.
    bool Begin(const char* sizes, NidiParams& p, std::string& err);
    FitStage Stage(std::string failure, std::vector<int> parameters, int terms, std::vector<int> points) const;
    FitStage FullStage(std::string failure) const;
    // Residuals whose squares sum to the squares of FullObjective's terms,
    // (5000 a)^2 + (25 b)^2 + (250 c)^2 + open^2 for a + b + c + open^2:
    // the same minimum where the law meets the data, and a start near it
    // for the search on FullObjective itself.
    void FullResiduals(std::span<const double> v, std::span<double> r) const;
    bool RunFull(NidiParams& p, std::string& err);

    std::string m_Name;
    double m_Tol = 0.0001;
    double m_GStart = 0.7;  // G's start (the fit carries the plateau)
    StagedFit m_Fit;
};

// The law fitted to interval probabilities. FullObjective is
//   5000 sqrt(mean (d^ - d)^2) + 25 sqrt(mean ln^2(q^ / q)) + 250 sqrt(mean (q^ - q)^2)
// with deaths d of a cohort of 1 at the first start age's survival, plus,
// where openYears > 0 and the last interval starts below 110,
// ((T - openYears) / U)^2: T the law's years lived beyond the end of the
// last interval and U their scale (parametric_law::LivedBeyond).
class NidiModel : public NidiLaw {
public:
    NidiModel();
    // Widths positive and finite, probabilities numbers in [0, 1].
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                 std::string& err, double openYears);
    // Every width 1.
    bool SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err, double openYears);

private:
    double Fitted(const NidiParams& p, int terms, int i) const override;
    double Residual(double fitted, int i) const override;
    void Full(const NidiParams& p, FullTerms& terms) const override;

    double m_OpenYears = 0.0;
};

// The law fitted to central rates. FullObjective is
//   25 sqrt(mean ln^2(m^ / m)) + 5000 sqrt(mean (d^ - d)^2)
//     + 250 sqrt(mean (m^ - m)^2) |x_last - x_first| / N
// with the deaths of the rates, each holding from the end of the interval
// before (from birth for the first).
class NidiModelASDR : public NidiLaw {
public:
    NidiModelASDR();
    // At least 10 rows; rates numbers not negative, the open one positive.
    bool SetData(const MortData& data, std::string& err);
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& r,
                 std::string& err);

private:
    double Fitted(const NidiParams& p, int terms, int i) const override;
    double Residual(double fitted, int i) const override;
    void Full(const NidiParams& p, FullTerms& terms) const override;
};

// The method: fits on the data's intervals (NidiModel from nodes,
// NidiModelASDR from rates), then builds the curve of the fitted one-year
// probabilities to age 110, or to the end of the data beyond it.
class NidiMortBuildMethod final : public ParametricLawMortBuildMethod {
public:
    NidiMortBuildMethod();

    // The leading nodes before the first open or zero one make the
    // intervals (at least 10: "NIDI: number of points less than 10").
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;

    // "A" .. "G" (start values) and "FITA" .. "FITG" (0 holds the parameter
    // at its start); every value a number.
    static bool SetExtraInfo(const std::vector<PropertyValue>& elements, NidiLaw& model, std::string& err);

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;

private:
    bool BuildCurve(const NidiParams& p, int years, std::string& err);
};
