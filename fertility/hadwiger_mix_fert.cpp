/*
 * Splits one total rate R between two Hadwiger curves from age 0 by the weight M, and sets up the
 * staged, penalised fit of the six parameters. The build method reads the penalty weights from the
 * extra info into the model, whose setters refuse negative ones before they reach the penalty
 * list.
 */
#include "fertility/hadwiger_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HadwigerMixFertBuildMethod>("OLD_HADWIGER_MIX");

using M = HadwigerMixFertModel;

// The penalties in the order of Penalties(): shapes, weight, scales.
enum Penalty { kShapes, kWeight, kScales };

// On a negative value the old weight stays and err becomes the caller's whole message.
bool SetPenalty(std::vector<FertLawPenalty>& penalties, int which, double value, const char* negative,
                std::string& err) {
    if (value < 0.0) {
        err = negative;
        return false;
    }
    penalties[which].weight = value;
    return true;
}

}  // namespace

// M is bounded, not squared, so both shares of R stay non-negative: its default 0.2 starts at y =
// 0.5, since 0.25 / 1.25 = 0.2. The last number of each row is its place in the optimisation,
// which puts M last.
HadwigerMixFertModel::HadwigerMixFertModel()
    : FertLawModel("HadwigerMixFertModel",
                   {{"R", 1.6, FitTransform::Square(0.16), 0},
                    {"M", 0.2, FitTransform::Bounded(), 5},
                    {"B1", 1.0, FitTransform::Square(0.1), 1},
                    {"C1", 20.0, FitTransform::Square(2.0), 2},
                    {"B2", 1.0, FitTransform::Square(0.1), 3},
                    {"C2", 30.0, FitTransform::Square(3.0), 4}},
                   1e-4) {
    // The order must match the Penalty enum, by which the setters index. At the defaults the
    // shapes are equal and add nothing, M adds 1e-9 * 0.64 and the scales 1e-7 * 100.
    Penalties() = {{.weight = 1e-6, .a = kB1, .b = kB2},
                   {.weight = 1e-9, .a = kM, .b = -1, .target = 1.0},
                   {.weight = 1e-7, .a = kC1, .b = kC2}};
}

double HadwigerMixFertModel::Rate(std::span<const double> p, double x) {
    return HadwigerRate(p[kR] * p[kM], 0.0, p[kC1], p[kB1], x) +
           HadwigerRate(p[kR] * (1.0 - p[kM]), 0.0, p[kC2], p[kB2], x);
}

// The shares add up to R whatever M is: R = 1.7 and M = 0.35 give 0.595 and 1.105.
double HadwigerMixFertModel::CumulativeRate(std::span<const double> p, double x) {
    return HadwigerCumulative(p[kR] * p[kM], 0.0, p[kC1], p[kB1], x) +
           HadwigerCumulative(p[kR] * (1.0 - p[kM]), 0.0, p[kC2], p[kB2], x);
}

double HadwigerMixFertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> HadwigerMixFertModel::Stages() const {
    return {{"HadwigerMixFertModel: Problem fitting components with M fixed: ", {kR, kB1, kC1, kB2, kC2}},
            {"HadwigerMixFertModel: Problem fitting M: ", {kM}},
            {"HadwigerMixFertModel: Problem fitting all: ", {kR, kM, kB1, kC1, kB2, kC2}}};
}

bool HadwigerMixFertModel::SetMpen(double value, std::string& err) {
    return SetPenalty(Penalties(), kWeight, value, "Mpen < 0.0", err);
}

bool HadwigerMixFertModel::SetBpen(double value, std::string& err) {
    return SetPenalty(Penalties(), kShapes, value, "Bpen < 0.0", err);
}

bool HadwigerMixFertModel::SetCpen(double value, std::string& err) {
    return SetPenalty(Penalties(), kScales, value, "Cpen < 0.0", err);
}


bool HadwigerMixFertBuildMethod::ReadExtraInfo(FertLawModel& model, std::string& err) {
    // The cast relies on the model type named in the base class's template argument.
    M& mix = static_cast<M&>(model);
    return model.Keys()
        .Key("MPEN", Number([&mix](double v, std::string& e) { return mix.SetMpen(v, e); }))
        .Key("BPEN", Number([&mix](double v, std::string& e) { return mix.SetBpen(v, e); }))
        .Key("CPEN", Number([&mix](double v, std::string& e) { return mix.SetCpen(v, e); }))
        .Read(GetExtraInfo(), err);
}
