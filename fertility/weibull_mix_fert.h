// "WEIBULL_MIX" (WeibullMixFertBuildMethod with WeibullMixFertModel): the
// rate is the sum of two scaled Weibull densities, a non-marital (R1,
// Alpha1, Beta1) and a marital (R2, Alpha2, Beta2) component; Rk is the
// component's total, Alphak the inverse of its age scale, Betak its shape:
//   f(x) = sum Rk Alphak Betak (Alphak x)^(Betak - 1) exp(-(Alphak x)^Betak),
//   F(x) = sum Rk (1 - exp(-(Alphak x)^Betak)),
// a component contributing nothing where Alphak x <= 0; F(+infinity) =
// R1 + R2. Fitted as the Peristera-Kostaki methods are (three stages,
// population weights, least squares or Poisson); an unknown ERRTYPE fails
// with "Weibull Mixture: Unknown ErrType: " + the text. The fertile span
// stays 12 to 55.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fertility/fert_law.h"

// Defaults R1 0.2, Alpha1 0.15, Beta1 2.67, R2 1.6, Alpha2 0.055, Beta2 3.74
// (peaks near 6 and 17), each (default / 10) y^2, optimised in the order R1,
// Beta1, Alpha1, R2, Beta2, Alpha2; tolerance 1e-4.
class WeibullMixFertModel final : public FertLawModel {
public:
    enum Parameter { kR1, kAlpha1, kBeta1, kR2, kAlpha2, kBeta2 };
    static std::vector<int> NonMarital() { return {kR1, kAlpha1, kBeta1}; }
    static std::vector<int> Marital() { return {kR2, kAlpha2, kBeta2}; }

    WeibullMixFertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class WeibullMixFertBuildMethod final : public FertModelBuildMethod<WeibullMixFertModel, FertComponentsBuildMethod> {
public:
    WeibullMixFertBuildMethod();
};
