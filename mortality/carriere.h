// "CARRIERE": the Carriere law, a mixture of three survival distributions,
//
//   S(x) = Psi1 S1(x) + Psi2 S2(x) + Psi3 S3(x),   Psi3 = 1 - Psi1 - Psi2,
//
// with the childhood Weibull S1 = exp(-(x/M1)^B1), the teenage inverse
// Weibull S2 = 1 - exp(-(x/M2)^-B2) and the adult Gompertz
// S3 = exp(c - c exp(x/s)) of modal age M3, dispersion s = M3/B3 and
// c = exp(-B3). The years lived from 0 to x, Y(x), are the same mixture of
// the components' integrals of S in closed form:
//
//   Y1 = (M1/B1) gamma(1/B1, (x/M1)^B1),
//   Y2 = M2 Gamma(1 - 1/B2, (x/M2)^-B2) + x S2,
//   Y3 = s e^c (E1(c) - E1(c e^(x/s))),
//
// gamma and Gamma the unnormalised lower and upper incomplete gamma
// functions, E1 the exponential integral. The method fits the eight
// parameters to the death rates or probabilities of the data's intervals and
// answers every query from the law itself.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "numeric/staged_fit.h"

struct CarriereParams {
    double Psi1 = 0.0;  // childhood weight, Weibull scale M1 (years) and shape B1
    double M1 = 0.0;
    double B1 = 0.0;
    double Psi2 = 0.0;  // teenage weight, inverse-Weibull scale M2 (years) and shape B2
    double M2 = 0.0;
    double B2 = 0.0;
    double M3 = 0.0;    // adult Gompertz: modal age M3 (years), B3 = M3 / dispersion
    double B3 = 0.0;
};

// The law of one parameter set, its constants computed once. At evaluates
// S(x) and Y(x) for x > 0 (+infinity included): S at +infinity is 0 and Y
// the expectation of life at birth. Each component above age 1000 (and
// where its argument passes 1000) takes its limit. B1 < 0 fails with
// "WeibullSF: b < 0.0" and B2 <= 1 with "InvWeibullSF: b <= 1.0" (Y2 would
// be infinite); the parameters are not checked otherwise.
class CarriereLaw {
public:
    explicit CarriereLaw(const CarriereParams& p);

    bool At(double x, double& sf, double& years, std::string& err) const;
    // The law's central death rate (S(x) - S(x+n)) / (Y(x+n) - Y(x)) and
    // probability of dying 1 - S(x+n) / S(x) over [x, x + n) (n may be
    // +infinity); NaN where the law fails.
    double Rate(double x, double n) const;
    double Probability(double x, double n) const;

private:
    bool Weibull(double x, double& sf, double& years, std::string& err) const;
    bool InvWeibull(double x, double& sf, double& years, std::string& err) const;
    void Gompertz(double x, double& sf, double& years) const;

    CarriereParams m_P;
    double m_Psi3;
    double m_WeibullTotal;     // (M1/B1) Gamma(1/B1): Y1 at +infinity
    double m_InvWeibullA;      // 1 - 1/B2
    double m_InvWeibullTotal;  // M2 Gamma(1 - 1/B2): Y2 at +infinity
    double m_Sigma;            // M3 / B3
    double m_C;                // exp(-B3)
    double m_E1C;              // E1(c)
};

// The fitting object: the data's intervals, start values, which parameters
// are fitted, and the error measure. The objective sums over the intervals
// that start at ages 0 .. 100 one term of the observed value v, the law's
// value p (the interval's rate or probability) and the weight w:
//   REL (p - v)^2 / p^2, ABS (p - v)^2,
//   NORMAL 0.5 (ln s + (p - v)^2 / s) with s = |p| / w, POISSON w (p - v ln p).
// It is minimised over coordinates t with each parameter one tenth of its
// default start times t^2 (B2 = 1 + 0.3667 t^2), so that every parameter
// stays 0 or more and B2 above 1, by the staged fit (numeric/staged_fit.h):
// REL, ABS and POISSON (deviance residuals) on the least-squares solver,
// then Powell on the objective; NORMAL by Powell alone.
class Carriere {
public:
    enum Parameter { kPsi1, kM1, kB1, kPsi2, kM2, kB2, kM3, kB3, kParameterCount };
    enum ErrType { kRel = 0, kAbs = 1, kNormal = 2, kPoisson = 3 };

    Carriere();

    // Intervals [x, xend) of the record (xend may be +infinity), observed
    // rates (at least 0) or probabilities (0 .. 1), and one weight (at least
    // 0) per row; the record's use column is not read. Anything else fails
    // with a message naming the row.
    bool SetRateData(const MortData& data, const std::vector<double>& weights, std::string& err);
    bool SetProbData(const MortData& data, const std::vector<double>& weights, std::string& err);

    // Start values; any number is taken. Without one a parameter starts at
    // Psi1 0.016, M1 0.3, B1 0.3, Psi2 0.01, M2 22, B2 22/6, M3 82.2, B3 82.2/11.5.
    void SetStart(int k, double value) { m_Fit.SetStart(k, value); }
    void SetStartValues(const CarriereParams& p);
    void GetStartValues(CarriereParams& p) const;
    // A parameter is fitted while its flag is not 0, else held at its start.
    void SetFitFlag(int k, double flag) { m_Fit.SetFitFlag(k, flag); }
    void SetFitChildhood(double flag);  // Psi1, M1, B1
    void SetFitTeenage(double flag);    // Psi2, M2, B2
    void SetFitAdult(double flag);      // M3, B3
    // "ABS", "REL", "NORMAL" or "POISSON" in any case; else
    // "Carriere: Unknown ErrType: " + the text as written.
    bool SetErrType(const std::string& text, std::string& err);

    // The staged fit from the start values: the weights Psi1, Psi2; then
    // with the teenage M2, B2; then the childhood Psi1, M1, B1; then all
    // eight. FitAll fits all eight at once. Each gives the fitted
    // parameters and the objective, or fails with its stage's message
    // ("Carriere: Problem fitting weights: " ...). A result that is not
    // finite is a failure.
    bool Fit(CarriereParams& p, double& objective, std::string& err);
    bool FitAll(CarriereParams& p, double& objective, std::string& err);
    // Both; the staged result unless FitAll's objective is lower, the one
    // that succeeded when the other failed, and when both fail their
    // messages joined by " and ".
    bool FitBest(CarriereParams& p, double& objective, std::string& err);

    // The objective at p (NaN where the law fails).
    double Objective(const CarriereParams& p) const;
    // Objective and residual evaluations of the fits so far.
    int Evaluations() const { return m_Fit.Evaluations(); }

private:
    enum class Kind { kNone, kRates, kProbabilities };

    bool SetData(const MortData& data, const std::vector<double>& weights, Kind kind, std::string& err);
    // The law's value of each used interval, evaluating S and Y once per age.
    void ModelValues(const CarriereParams& p, std::vector<double>& values) const;
    double Term(double p, double v, double w) const;
    // The least-squares residual of one interval, whose square is its term
    // up to a constant.
    double Residual(double p, double v, double w) const;
    FitStage Stage(std::string failure, std::vector<int> parameters) const;
    struct StageSpec {
        const char* failure;
        std::vector<int> parameters;
    };
    // The stages in turn from the start values; the first failure ends the fit.
    bool FitStages(std::initializer_list<StageSpec> stages, CarriereParams& p, double& objective, std::string& err);

    Kind m_Kind = Kind::kNone;
    int m_ErrType = kRel;
    double m_Tol = 0.0001;
    // The intervals that start at ages 0 .. 100, the only ones the objective reads.
    std::vector<double> m_X, m_Xend, m_Value, m_W;
    // The distinct ages of their ends, and each interval's two places among them.
    std::vector<double> m_Ages;
    std::vector<int> m_From, m_To;
    StagedFit m_Fit;
};

class CarriereMortBuildMethod final : public MortBuildMethod {
public:
    // The nodes before an infinite last node (at least 8: "CARRIERE: number
    // of points less than 8") give the probabilities of the intervals
    // between them, which BuildFromDP fits; openYears is not read.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Built; }
    std::string NotBuiltMessage() const override { return "Mort curve has not been built"; }
    // Rows "Psi1", "M1", "B1", "Psi2", "M2", "B2", "M3", "B3", "SSE", one value each.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // The eight parameter rows ("No Psi1 property in parameter table" ...),
    // "SSE" optional (0), then SetParameters.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // Keys PSI1 .. B3 (start values), FITPSI1 .. FITB3, FITCHILDHOOD,
    // FITTEENAGE, FITADULT (flags), ERRTYPE, PCURVE (weights from the
    // persons of that population curve in each interval; probabilities:
    // aged x .. x + 1) and PARAMS (the eight starts, "|"-separated).
    bool SetExtraInfo(const std::vector<PropertyValue>& elements, Carriere& model, std::string& err);
    // Checks, first failure wins: "Psi1 < 0.0", "Psi2 < 0.0", "Psi3 < 0.0"
    // (Psi1 + Psi2 > 1), "M1 < 0.0", "B1 < 0.0", "M2 < 0.0", "B2 < 1.0",
    // "M3 < 0.0", "B3 < 0.0"; a value that is not a finite number fails
    // naming its row. Nothing is stored unless every check passes.
    bool SetParameters(const CarriereParams& p, double sse, std::string& err);

    const CarriereParams& Parameters() const { return m_Params; }
    double SSE() const { return m_SSE; }

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    // The law at x; a value that is not a number fails naming the age.
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    bool Build(const MortData& data, bool rates, std::string& err);
    bool Weights(const MortData& data, bool rates, std::vector<double>& weights, std::string& err) const;

    CarriereParams m_Params;
    double m_SSE = 0.0;
    bool m_Built = false;
    CarriereLaw m_Law{CarriereParams{}};
    bool m_UsePCurve = false;
    std::string m_PCurve;
};
