/*
 * Adds two Hadwiger curves that both start at age 0 and gives the fit its start values,
 * coordinates and stages. Parameters travel as one flat vector indexed by the Parameter enum, so
 * the constructor's list has to keep the enum's order.
 */
#include "fertility/hadwiger_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HadwigerMix2FertBuildMethod>("HADWIGER_MIX");

}  // namespace

HadwigerMix2FertModel::HadwigerMix2FertModel()
    : FertLawModel("HadwigerMix2FertModel",
                   {{"R1", 0.2, FitTransform::Square(0.02), 0},
                    {"B1", 4.0, FitTransform::Square(0.4), 1},
                    {"C1", 20.0, FitTransform::Square(2.0), 2},
                    {"R2", 1.6, FitTransform::Square(0.16), 3},
                    {"B2", 4.0, FitTransform::Square(0.4), 4},
                    {"C2", 30.0, FitTransform::Square(3.0), 5}},
                   1e-4) {}

// C goes in before B, as HadwigerRate takes scale before shape.
double HadwigerMix2FertModel::Rate(std::span<const double> p, double x) {
    return HadwigerRate(p[kR1], 0.0, p[kC1], p[kB1], x) + HadwigerRate(p[kR2], 0.0, p[kC2], p[kB2], x);
}

double HadwigerMix2FertModel::CumulativeRate(std::span<const double> p, double x) {
    return HadwigerCumulative(p[kR1], 0.0, p[kC1], p[kB1], x) + HadwigerCumulative(p[kR2], 0.0, p[kC2], p[kB2], x);
}

double HadwigerMix2FertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> HadwigerMix2FertModel::Stages() const {
    return ComponentStages("HadwigerMix2FertModel", NonMarital(), Marital());
}

HadwigerMix2FertBuildMethod::HadwigerMix2FertBuildMethod()
    : FertModelBuildMethod("Hadwiger Mixture: Unknown ErrType: ") {}

