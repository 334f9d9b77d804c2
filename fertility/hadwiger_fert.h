// Hadwiger fertility: the rate is a density of inverse-Gaussian shape
// scaled by the total fertility rate R, starting at age D, with scale T
// (years; the mean age is D + T) and shape H (the larger, the narrower). With
// z = (x - D) / T > 0 and s = sqrt(z):
//   f(x) = R H / (T sqrt(pi)) z^(-3/2) exp(-H^2 (s - 1/s)^2),
//   F(x) = (R / 2) [erfc(-H (s - 1/s)) + exp(-H^2 (s - 1/s)^2) erfcx(H (s + 1/s))],
// erfcx(u) = e^(u^2) erfc(u), and f = F = 0 for z <= 0. The second term of F
// equals exp(4 H^2) erfc(H (s + 1/s)) but stays finite where exp(4 H^2)
// overflows (H above about 13.3). erfc is Boost.Math's, accurate to double
// precision, so that F' = f to rounding. F(+infinity) = R.
//
// - "HADWIGER" (Hadwiger2FertBuildMethod, HadwigerFertModel): the twin of
//   "GAMMA", with parameters R, D, T, H.
// - "OLD_HADWIGER" (HadwigerFertBuildMethod): the twin of "OLD_GAMMA",
//   starting from the moments of the smoothed data.
// - "OLD_HADWIGER_MIX" (HadwigerMixFertBuildMethod, HadwigerMixFertModel):
//   two Hadwiger curves from age 0 sharing R by a weight M, with penalties
//   drawing the shapes and scales together and M towards 1.
// - "HADWIGER_MIX" (HadwigerMix2FertBuildMethod, HadwigerMix2FertModel): a
//   non-marital (R1, B1, C1) and a marital (R2, B2, C2) Hadwiger curve from
//   age 0, optionally weighted by a population curve, by least squares or a
//   Poisson objective.
//
// All keep the fertile span 12 to 55, though the curves have mass outside it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fertility/fert_law.h"

// One Hadwiger curve at x; x may be +infinity (f = 0, F = R).
double HadwigerRate(double R, double D, double T, double H, double x);
double HadwigerCumulative(double R, double D, double T, double H, double x);

// Parameters R, D, T, H (defaults 1.6, 10, 16, 1, each p = (default / 10)
// y^2, optimised in the order D, T, H, R), tolerance 1e-6, one stage
// "HadwigerFertModel: Problem fitting all components: ".
class HadwigerFertModel final : public FertLawModel {
public:
    enum Parameter { kR, kD, kT, kH };

    HadwigerFertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    static double Rate(double R, double D, double T, double H, double x) { return HadwigerRate(R, D, T, H, x); }
    static double Cumulative(double R, double D, double T, double H, double x) {
        return HadwigerCumulative(R, D, T, H, x);
    }
    static double MeanRate(double R, double D, double T, double H, double x, double h);
    // f and F of the parameters p, in the law's order.
    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class Hadwiger2FertBuildMethod final : public FertModelBuildMethod<HadwigerFertModel, FertLawBuildMethod> {};

// The moments of the rates of the smoothed data at the 38 sample ages (by
// the trapezoid rule) give the start: R0 = TFR ("TFR = 0"; "Mode <= 0"
// without a positive rate), D0 = 1, T0 = Mean ("Mean <= 0"), H0 = Mean /
// sqrt(2 Var) ("Var <= 0"). These are also the scales: T = T0 y0^2,
// H = H0 y1^2, D = D0 y2^2, R = R0 y3^2, all y starting at 1, minimise the
// sum of squares of f at the sample ages less the samples, at tolerance 1e-9.
class HadwigerFertBuildMethod final : public SampledLawBuildMethod {
public:
    // "HadwigerFertBuildMethod: preprocessing failed." when the data give no
    // smoothed curve; tables "R", "D", "T", "H" ("Missing parameter: R" ...).
    HadwigerFertBuildMethod();

    // F(b) - F(a) of the curve with these parameters.
    static double Integral(double a, double b, double R, double D, double T, double H);

protected:
    double Rate(std::span<const double> p, double x) const override;
    // Integral from D to x.
    double Cumulative(std::span<const double> p, double x) const override;
    bool Start(std::vector<FitParameter>& parameters, std::string& err) override;

private:
    // The scales of the last build: its start values R0, D0, T0, H0.
    double m_RScale = 0.0;
    double m_DScale = 0.0;
    double m_TScale = 0.0;
    double m_HScale = 0.0;
};

// Parameters R, M, B1, C1, B2, C2: F = HadwigerCumulative(R M, 0, C1, B1)
// + HadwigerCumulative(R (1 - M), 0, C2, B2). Defaults 1.6, 0.2, 1, 20, 1,
// 30; M = y^2 / (1 + y^2), the others (default / 10) y^2; optimised in the
// order R, B1, C1, B2, C2, M. The objective adds Bpen (B1 - B2)^2 (1e-6),
// Mpen (M - 1)^2 (1e-9) and Cpen (C1 - C2)^2 (1e-7) to the sum of squares.
// Tolerance 1e-4; stages: everything but M, M alone, all.
class HadwigerMixFertModel final : public FertLawModel {
public:
    enum Parameter { kR, kM, kB1, kC1, kB2, kC2 };

    HadwigerMixFertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    // A negative weight fails with "Mpen < 0.0", "Bpen < 0.0" or "Cpen < 0.0";
    // 0 switches the penalty off.
    bool SetMpen(double value, std::string& err);
    bool SetBpen(double value, std::string& err);
    bool SetCpen(double value, std::string& err);

    // f and F of the parameters p, in the law's order.
    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class HadwigerMixFertBuildMethod final : public FertModelBuildMethod<HadwigerMixFertModel, FertLawBuildMethod> {
protected:
    // The law's keys and "MPEN=", "BPEN=", "CPEN=".
    bool ReadExtraInfo(FertLawModel& model, std::string& err) override;
};

// Parameters R1, B1, C1, R2, B2, C2 (defaults 0.2, 4, 20, 1.6, 4, 30, each
// (default / 10) y^2, optimised in this order): F is the sum of
// HadwigerCumulative(Rk, 0, Ck, Bk). Tolerance 1e-4; stages: the marital
// component (R2, B2, C2), the non-marital one (R1, B1, C1), all.
class HadwigerMix2FertModel final : public FertLawModel {
public:
    enum Parameter { kR1, kB1, kC1, kR2, kB2, kC2 };
    static std::vector<int> NonMarital() { return {kR1, kB1, kC1}; }
    static std::vector<int> Marital() { return {kR2, kB2, kC2}; }

    HadwigerMix2FertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    // f and F of the parameters p, in the law's order.
    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class HadwigerMix2FertBuildMethod final
    : public FertModelBuildMethod<HadwigerMix2FertModel, FertComponentsBuildMethod> {
public:
    // "ERRTYPE=" other than ABS or POISSON fails with "Hadwiger Mixture:
    // Unknown ErrType: " + the text.
    HadwigerMix2FertBuildMethod();
};
