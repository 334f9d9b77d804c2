#include <algorithm>

#include "fertility/gamma_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<GammaFertBuildMethod>("OLD_GAMMA");

using M = GammaFertModel;
constexpr double kScale = 0.1;

}  // namespace

GammaFertBuildMethod::GammaFertBuildMethod()
    : SampledLawBuildMethod({"R", "B", "C", "D"}, "GammaFertBuildMethod: preprocessing failed.", "") {}

double GammaFertBuildMethod::Integral(double a, double b, double R, double B, double C, double D) {
    return M::Cumulative(R, B, C, D, b) - M::Cumulative(R, B, C, D, a);
}

double GammaFertBuildMethod::Rate(std::span<const double> p, double x) const { return M::Rate(p, x); }

double GammaFertBuildMethod::Cumulative(std::span<const double> p, double x) const {
    return Integral(p[M::kD], x, p[M::kR], p[M::kB], p[M::kC], p[M::kD]);
}

// D0 is the first sample age with a positive rate, B0 = C0 = 2, and R0 makes
// the curve's integral over the sample ages that of the samples. Each
// parameter is 0.1 y^2, optimised in the order D, C, B, R.
bool GammaFertBuildMethod::Start(std::vector<FitParameter>& parameters, std::string& err) {
    const std::vector<double>& ages = Ages();
    const std::vector<double>& rates = Rates();
    const auto positive = std::find_if(rates.begin(), rates.end(), [](double r) { return r > 0.0; });
    if (positive == rates.end()) {
        err = "ASFRs are all zero";
        return false;
    }
    const double D0 = ages[positive - rates.begin()];
    const double B0 = 2.0, C0 = 2.0;
    const double R0 = Trapezoid(ages, rates) / Integral(ages.front(), ages.back(), 1.0, B0, C0, D0);
    parameters = {{R0, FitTransform::Square(kScale), 3},
                  {B0, FitTransform::Square(kScale), 2},
                  {C0, FitTransform::Square(kScale), 1},
                  {D0, FitTransform::Square(kScale), 0}};
    return true;
}
