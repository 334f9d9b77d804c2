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
};

class Gamma2FertBuildMethod final : public FertLawBuildMethod {
public:
    Gamma2FertBuildMethod();

protected:
    void Curve(std::span<const double> p, double x, double& f, double& F) const override;
    std::unique_ptr<FertLawModel> NewModel() const override;
};

// The rates of the smoothed data at the 38 sample ages give the start:
// D0 the first age with a positive rate ("ASFRs are all zero" without one),
// B0 = C0 = 2, R0 = (the trapezoid integral of the samples) / (the integral
// of the R = 1 curve over [12.5, 49.5]). Then all four parameters, each
// 0.1 y^2 (optimised in the order D, C, B, R), minimise the sum of squares
// of f at the sample ages less the samples, at tolerance 1e-9.
class GammaFertBuildMethod final : public FertBuildMethod {
public:
    GammaFertBuildMethod();

    // "GammaFertBuildMethod: preprocessing failed." when the data give no
    // smoothed curve.
    bool BuildFromFR(const FertData& data, std::string& err) override;
    // Without a built flag the method answers from the parameters it holds
    // (0 until a build).
    bool IsBuilt() const override { return true; }
    std::string NotBuiltMessage() const override { return "Curve not built yet"; }
    // "R", "B", "C", "D".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // The four values, first entry each ("No R property in parameter table" ...).
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // F(b) - F(a) of the curve with these parameters.
    static double Integral(double a, double b, double R, double B, double C, double D);

protected:
    // "Non-finite fertility rate" where f or F is not a number.
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    bool StartValues(double& R0, double& B0, double& C0, double& D0, std::string& err) const;

    std::vector<double> m_X;   // the sample ages
    std::vector<double> m_FR;  // the smoothed rates there
    double m_R = 0.0;
    double m_B = 0.0;
    double m_C = 0.0;
    double m_D = 0.0;
    HybridFertBuildMethod m_Hybrid;
};
