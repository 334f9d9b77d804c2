/*
 * Registers the six-parameter curve and evaluates it as two symmetric humps, passing each Sigma to
 * the shared hump functions as both the lower and the upper spread. Rate and CumulativeRate are
 * static, and the virtual Cumulative forwards to the latter.
 */
#include "fertility/peristera_kostaki_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<PeristeraKostaki6FertBuildMethod>("PERISTERA_KOSTAKI6");

}  // namespace

// Row order must match the Parameter enum, whose values index p. Each scale is a tenth of its
// default, so every coordinate starts at y = sqrt(10).
PeristeraKostaki6FertModel::PeristeraKostaki6FertModel()
    : FertLawModel("PeristeraKostaki6FertModel",
                   {{"C1", 0.1, FitTransform::Square(0.01), 0},
                    {"Mu1", 20.0, FitTransform::Square(2.0), 1},
                    {"Sigma1", 4.0, FitTransform::Square(0.4), 2},
                    {"C2", 0.1, FitTransform::Square(0.01), 3},
                    {"Mu2", 30.0, FitTransform::Square(3.0), 4},
                    {"Sigma2", 4.0, FitTransform::Square(0.4), 5}},
                   1e-4) {}

double PeristeraKostaki6FertModel::Rate(std::span<const double> p, double x) {
    // With a Sigma of 0 a hump is 0 / 0 at its own Mu, so the sum there is not a number.
    return HumpRate(p[kC1], p[kMu1], p[kSigma1], p[kSigma1], x) + HumpRate(p[kC2], p[kMu2], p[kSigma2], p[kSigma2], x);
}

double PeristeraKostaki6FertModel::CumulativeRate(std::span<const double> p, double x) {
    return HumpCumulative(p[kC1], p[kMu1], p[kSigma1], p[kSigma1], x) +
           HumpCumulative(p[kC2], p[kMu2], p[kSigma2], p[kSigma2], x);
}

double PeristeraKostaki6FertModel::Cumulative(std::span<const double> p, double x) const {
    return CumulativeRate(p, x);
}

std::vector<FertLawStage> PeristeraKostaki6FertModel::Stages() const {
    return ComponentStages("PeristeraKostaki6FertModel", NonMarital(), Marital());
}

PeristeraKostaki6FertBuildMethod::PeristeraKostaki6FertBuildMethod()
    : FertModelBuildMethod("Peristera-Kostaki: Unknown ErrType: ") {}

