/*
 * Evaluates the gamma curve in closed form and supplies it to the fitting base as a four-parameter
 * law. The static functions taking separate parameters do the arithmetic; the span overloads
 * unpack a parameter vector into them, and the virtual Cumulative goes through CumulativeRate.
 */
#include "fertility/gamma_fert.h"

#include <cmath>
#include <limits>

#include <boost/math/special_functions/gamma.hpp>

#include "numeric/boost_policy.h"
#include "numeric/special_functions.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<Gamma2FertBuildMethod>("GAMMA");

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Each default starts at y = sqrt(10), as 1.6 = 0.16 * 10, so the optimiser sees equally sized
// variables.
GammaFertModel::GammaFertModel()
    : FertLawModel("GammaFertModel",
                   {{"R", 1.6, FitTransform::Square(0.16), 3},
                    {"B", 32.0, FitTransform::Square(3.2), 0},
                    {"C", 0.93, FitTransform::Square(0.093), 1},
                    {"D", 0.0001, FitTransform::Square(0.00001), 2}},
                   1e-6) {}

double GammaFertModel::Rate(double R, double B, double C, double D, double x) {
    // Without this exit the exponent would become infinity minus infinity, a NaN.
    if (x == kInf) return 0.0;
    const double z = (x - D) / C;
    if (std::isnan(z)) return kNaN;
    if (z <= 0.0) return 0.0;
    // LogGamma keeps large shapes finite: Gamma(B) itself overflows a double beyond about B = 171.
    return R / C * std::exp((B - 1.0) * std::log(z) - z - LogGamma(B));
}

double GammaFertModel::Cumulative(double R, double B, double C, double D, double x) {
    const double z = (x - D) / C;
    if (std::isnan(z)) return kNaN;
    if (z <= 0.0) return 0.0;
    if (z == kInf) return R;
    return R * boost::math::gamma_p(B, z, NoThrowMathPolicy());
}

// h must not be zero; an infinite h gives 0 when both cumulatives are finite.
double GammaFertModel::MeanRate(double R, double B, double C, double D, double x, double h) {
    return (Cumulative(R, B, C, D, x + h) - Cumulative(R, B, C, D, x)) / h;
}

double GammaFertModel::Rate(std::span<const double> p, double x) { return Rate(p[kR], p[kB], p[kC], p[kD], x); }

double GammaFertModel::CumulativeRate(std::span<const double> p, double x) {
    return Cumulative(p[kR], p[kB], p[kC], p[kD], x);
}

double GammaFertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> GammaFertModel::Stages() const {
    return {{"GammaFertModel: Problem fitting all components: ", {kR, kB, kC, kD}}};
}
