#include "fertility/peristera_kostaki_fert.h"

#include <cmath>
#include <limits>

#include <boost/math/special_functions/erf.hpp>

#include "numeric/boost_policy.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<PeristeraKostakiFertBuildMethod>("PERISTERA_KOSTAKI");

constexpr double kInf = std::numeric_limits<double>::infinity();
// sqrt(pi) / 2: the integral of exp(-t^2) over [0, +infinity).
constexpr double kHalfSqrtPi = 0.886226925452758052;

double Erf(double x) { return boost::math::erf(x, NoThrowMathPolicy()); }

}  // namespace

double HumpRate(double C, double Mu, double below, double above, double x) {
    if (!(x > 0.0) || x == kInf) return 0.0;
    const double t = (x - Mu) / (x < Mu ? below : above);
    return C * std::exp(-t * t);
}

// The integral from 0 of the left half, then of the right half from Mu on:
// k C (s erf((x - Mu) / s) + below erf(Mu / below)), s the spread at x; the
// form of k C below (r erf((x - Mu) / s) - erf(-Mu / below)) with
// r = above / below, without the division.
double HumpCumulative(double C, double Mu, double below, double above, double x) {
    if (!(x > 0.0)) return 0.0;
    const double s = x < Mu ? below : above;
    const double right = x == kInf ? s : s * Erf((x - Mu) / s);
    return kHalfSqrtPi * C * (right + below * Erf(Mu / below));
}

PeristeraKostakiFertModel::PeristeraKostakiFertModel()
    : FertLawModel("PeristeraKostakiFertModel",
                   {{"C1", 0.1, FitTransform::Square(0.01), 0},
                    {"Mu1", 20.0, FitTransform::Square(2.0), 1},
                    {"Sigma11", 4.0, FitTransform::Square(0.4), 2},
                    {"Sigma12", 4.0, FitTransform::Square(0.4), 3},
                    {"C2", 0.1, FitTransform::Square(0.01), 4},
                    {"Mu2", 30.0, FitTransform::Square(3.0), 5},
                    {"Sigma2", 4.0, FitTransform::Square(0.4), 6}},
                   1e-4) {}

double PeristeraKostakiFertModel::Rate(std::span<const double> p, double x) {
    return HumpRate(p[kC1], p[kMu1], p[kSigma11], p[kSigma12], x) + HumpRate(p[kC2], p[kMu2], p[kSigma2], p[kSigma2], x);
}

double PeristeraKostakiFertModel::CumulativeRate(std::span<const double> p, double x) {
    return HumpCumulative(p[kC1], p[kMu1], p[kSigma11], p[kSigma12], x) +
           HumpCumulative(p[kC2], p[kMu2], p[kSigma2], p[kSigma2], x);
}

double PeristeraKostakiFertModel::Cumulative(std::span<const double> p, double x) const {
    return CumulativeRate(p, x);
}

std::vector<FertLawStage> PeristeraKostakiFertModel::Stages() const {
    return ComponentStages("PeristeraKostakiFertModel", NonMarital(), Marital());
}

PeristeraKostakiFertBuildMethod::PeristeraKostakiFertBuildMethod()
    : FertModelBuildMethod("Peristera-Kostaki: Unknown ErrType: ") {}

