// Gamma fertility: the rate is a gamma density scaled by the total
// fertility rate R, with shape B, scale C (years) and start age D. With
// z = (x - D) / C > 0:
//   f(x) = (R / C) z^(B - 1) e^(-z) / Gamma(B),
//   F(x) = R P(B, z), P the regularised lower incomplete gamma function,
// and f = F = 0 for z <= 0; F(+infinity) = R, the mean age is D + B C.
//
// - "GAMMA" (Gamma2FertBuildMethod with GammaFertModel) fits the four
//   parameters to the mean rates of the data intervals by least squares;
//   extra info sets start values ("R=", "B=", "C=", "D="), fit flags
//   ("FITR=" ..., "FITALL=") and the tolerance ("TOL=").
// - "OLD_GAMMA" (GammaFertBuildMethod) takes no extra info: it smooths the
//   data by a hybrid curve, samples it at 12.5, 13.5, ..., 49.5 and fits the
//   density to the samples as point values.
//
// Both keep the fertile span 12 to 55, though the curve has mass outside it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fertility/fert_law.h"

// The gamma curve and its fit: parameters R, B, C, D (defaults 1.6, 32,
// 0.93, 0.0001, each p = (default / 10) y^2, optimised in the order B, C, D,
// R), tolerance 1e-6, one stage "GammaFertModel: Problem fitting all
// components: ".
class GammaFertModel final : public FertLawModel {
public:
    enum Parameter { kR, kB, kC, kD };

    GammaFertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    // f in log space, (R / C) exp((B - 1) ln z - z - ln Gamma(B)); 0 for
    // z <= 0 and at x = +infinity.
    static double Rate(double R, double B, double C, double D, double x);
    // R P(B, z): 0 for z <= 0, R at x = +infinity; NaN where P has no value
    // (B <= 0).
    static double Cumulative(double R, double B, double C, double D, double x);
    static double MeanRate(double R, double B, double C, double D, double x, double h);
    // f and F of the parameters p, in the law's order.
    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class Gamma2FertBuildMethod final : public FertModelBuildMethod<GammaFertModel, FertLawBuildMethod> {};

// The rates of the smoothed data at the 38 sample ages give the start:
// D0 the first age with a positive rate ("ASFRs are all zero" without one),
// B0 = C0 = 2, R0 = (the trapezoid integral of the samples) / (the integral
// of the R = 1 curve over [12.5, 49.5]). Then all four parameters, each
// 0.1 y^2 (optimised in the order D, C, B, R), minimise the sum of squares
// of f at the sample ages less the samples, at tolerance 1e-9.
class GammaFertBuildMethod final : public SampledLawBuildMethod {
public:
    // "GammaFertBuildMethod: preprocessing failed." when the data give no
    // smoothed curve; tables "R", "B", "C", "D" ("No R property in parameter
    // table" ...).
    GammaFertBuildMethod();

    // F(b) - F(a) of the curve with these parameters.
    static double Integral(double a, double b, double R, double B, double C, double D);

protected:
    double Rate(std::span<const double> p, double x) const override;
    // Integral from D to x.
    double Cumulative(std::span<const double> p, double x) const override;
    bool Start(std::vector<FitParameter>& parameters, std::string& err) override;
};
