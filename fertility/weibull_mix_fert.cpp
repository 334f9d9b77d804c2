/*
 * Evaluates the two-component Weibull rate and its cumulative rate in closed form, and sets up the
 * parameters and fitting stages of the "WEIBULL_MIX" method. Rate and CumulativeRate each add one
 * helper call per component, picking the parameters by the enum.
 */
#include "fertility/weibull_mix_fert.h"

#include <cmath>
#include <limits>

namespace {

const bool kRegistered = RegisterFertBuildMethod<WeibullMixFertBuildMethod>("WEIBULL_MIX");

constexpr double kInf = std::numeric_limits<double>::infinity();

// In log space, so that a steep component far past its scale gives 0 and
// not an infinite power times a vanishing exponential.
double ComponentRate(double R, double alpha, double beta, double x) {
    const double u = alpha * x;
    // The negated test also catches NaN. Infinity is answered here because the exponent below
    // would be infinity minus infinity for beta above 1.
    if (!(u > 0.0) || x == kInf) return 0.0;
    const double logU = std::log(u);
    // With u = 24000 and beta = 2400, beta * logU is about 24206, whose exponential overflows to
    // infinity; the outer exponent is then minus infinity and the rate 0.
    return R * alpha * beta * std::exp((beta - 1.0) * logU - std::exp(beta * logU));
}

double ComponentCumulative(double R, double alpha, double beta, double x) {
    const double u = alpha * x;
    if (!(u > 0.0)) return 0.0;
    // expm1 keeps the digits of a tiny power: for 1e-20, 1 - exp(-1e-20) would round to 0. At
    // infinite age it gives -1, hence exactly R.
    return -R * std::expm1(-std::pow(u, beta));
}

}  // namespace

// The rows must stand in the order of the Parameter enum, which indexes p. The last number is the
// place in the optimising order: Beta1 (1) goes before Alpha1 (2).
WeibullMixFertModel::WeibullMixFertModel()
    : FertLawModel("WeibullMixFertModel",
                   {{"R1", 0.2, FitTransform::Square(0.02), 0},
                    {"Alpha1", 0.15, FitTransform::Square(0.015), 2},
                    {"Beta1", 2.67, FitTransform::Square(0.267), 1},
                    {"R2", 1.6, FitTransform::Square(0.16), 3},
                    {"Alpha2", 0.055, FitTransform::Square(0.0055), 5},
                    {"Beta2", 3.74, FitTransform::Square(0.374), 4}},
                   1e-4) {}

double WeibullMixFertModel::Rate(std::span<const double> p, double x) {
    return ComponentRate(p[kR1], p[kAlpha1], p[kBeta1], x) + ComponentRate(p[kR2], p[kAlpha2], p[kBeta2], x);
}

double WeibullMixFertModel::CumulativeRate(std::span<const double> p, double x) {
    return ComponentCumulative(p[kR1], p[kAlpha1], p[kBeta1], x) +
           ComponentCumulative(p[kR2], p[kAlpha2], p[kBeta2], x);
}

double WeibullMixFertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> WeibullMixFertModel::Stages() const {
    return ComponentStages("WeibullMixFertModel", NonMarital(), Marital());
}

WeibullMixFertBuildMethod::WeibullMixFertBuildMethod()
    : FertModelBuildMethod("Weibull Mixture: Unknown ErrType: ") {}

