#include "fertility/hadwiger_fert.h"

#include <cmath>
#include <limits>

#include <boost/math/special_functions/erf.hpp>

#include "numeric/boost_policy.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<Hadwiger2FertBuildMethod>("HADWIGER");

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSqrtPi = 1.772453850905516;

// Up to this u, exp(u^2) and erfc(u) are both normal doubles.
constexpr double kLargestDirect = 26.0;

// exp(-H^2 d^2) erfcx(u) with u = H (s + 1/s) and u^2 = H^2 (d^2 + 4): up to
// u = 26 as exp(4 H^2) erfc(u); beyond, where exp(4 H^2) may overflow, by the
// asymptotic series erfcx(u) = (1 / (u sqrt(pi))) sum (-1)^n (2n - 1)!! /
// (2 u^2)^n, whose ninth term is below 2e-19 there.
double HadwigerTail(double H, double d, double u) {
    if (u <= kLargestDirect) return std::exp(4.0 * H * H) * boost::math::erfc(u, NoThrowMathPolicy());
    const double v = 1.0 / (2.0 * u * u);
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 8; ++n) {
        term *= -(2.0 * n - 1.0) * v;
        sum += term;
    }
    return std::exp(-H * H * d * d) * sum / (u * kSqrtPi);
}

}  // namespace

double HadwigerRate(double R, double D, double T, double H, double x) {
    if (x == kInf) return 0.0;
    const double z = (x - D) / T;
    if (std::isnan(z)) return kNaN;
    if (z <= 0.0) return 0.0;
    // z + 1/z - 2 = (s - 1/s)^2, without the cancellation near z = 1.
    const double s = std::sqrt(z);
    const double d = s - 1.0 / s;
    return R * H / (T * kSqrtPi) * std::exp(-H * H * d * d) / (z * s);
}

double HadwigerCumulative(double R, double D, double T, double H, double x) {
    const double z = (x - D) / T;
    if (std::isnan(z)) return kNaN;
    if (z <= 0.0) return 0.0;
    if (z == kInf) return R;
    const double s = std::sqrt(z);
    const double d = s - 1.0 / s;
    return 0.5 * R * (boost::math::erfc(-H * d, NoThrowMathPolicy()) + HadwigerTail(H, d, H * (s + 1.0 / s)));
}

HadwigerFertModel::HadwigerFertModel()
    : FertLawModel("HadwigerFertModel",
                   {{"R", 1.6, FitTransform::Square(0.16), 3},
                    {"D", 10.0, FitTransform::Square(1.0), 0},
                    {"T", 16.0, FitTransform::Square(1.6), 1},
                    {"H", 1.0, FitTransform::Square(0.1), 2}},
                   1e-6) {}

double HadwigerFertModel::MeanRate(double R, double D, double T, double H, double x, double h) {
    return (HadwigerCumulative(R, D, T, H, x + h) - HadwigerCumulative(R, D, T, H, x)) / h;
}

double HadwigerFertModel::Rate(std::span<const double> p, double x) {
    return HadwigerRate(p[kR], p[kD], p[kT], p[kH], x);
}

double HadwigerFertModel::CumulativeRate(std::span<const double> p, double x) {
    return HadwigerCumulative(p[kR], p[kD], p[kT], p[kH], x);
}

double HadwigerFertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> HadwigerFertModel::Stages() const {
    return {{"HadwigerFertModel: Problem fitting all components: ", {kR, kD, kT, kH}}};
}
