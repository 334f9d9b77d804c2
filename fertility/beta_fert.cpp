/*
 * Supplies the beta-density fertility law: its rate, its cumulative rate and the change of
 * variables used in fitting it. The static functions taking named parameters do the arithmetic,
 * and the span overloads unpack a parameter vector by the enum and call them. ToFitValues and
 * ToParameters are inverse steps that swap Mean and Beta for their gaps, so their orders mirror
 * each other.
 */
#include "fertility/beta_fert.h"

#include <cmath>

#include <boost/math/special_functions/beta.hpp>

#include "numeric/boost_policy.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<BetaFertBuildMethod>("BETA");

// The shape (p, q) of the mean and variance on (Alpha, Beta).
void Shape(double Alpha, double Beta, double Mean, double Var, double& p, double& q) {
    // q comes first because p is derived from it. The defaults 15, 55, 25, 25 give q = 30 (10 * 30
    // / 25 - 1) / 40 = 8.25 and p = 10 * 8.25 / 30 = 2.75.
    q = (Beta - Mean) * ((Mean - Alpha) * (Beta - Mean) / Var - 1.0) / (Beta - Alpha);
    p = (Mean - Alpha) * q / (Beta - Mean);
}

}  // namespace

// The rows must stay in the order of the Parameter enum, which indexes every parameter vector. The
// last number of a row is its place among the fit's variables: Alpha, Mean, Beta, Var, R.
BetaFertModel::BetaFertModel()
    : FertLawModel("BetaFertModel",
                   {{"R", 2.0, FitTransform::Square(0.2), 4},
                    {"Alpha", 15.0, FitTransform::Square(1.5), 0},
                    {"Beta", 55.0, FitTransform::Square(1.0), 2},
                    {"Mean", 25.0, FitTransform::Square(1.0), 1},
                    {"Var", 25.0, FitTransform::Square(2.5), 3}},
                   1e-4) {}

double BetaFertModel::Rate(double R, double Alpha, double Beta, double Mean, double Var, double x) {
    // The negated test also sends a NaN age to 0.
    if (!(x > Alpha && x < Beta)) return 0.0;
    double p = 0.0, q = 0.0;
    Shape(Alpha, Beta, Mean, Var, p, q);
    const double width = Beta - Alpha;
    return R * boost::math::ibeta_derivative(p, q, (x - Alpha) / width, NoThrowMathPolicy()) / width;
}

double BetaFertModel::Cumulative(double R, double Alpha, double Beta, double Mean, double Var, double x) {
    // The ends are answered before Shape runs, so ages outside (Alpha, Beta) get 0 or R even when
    // Var admits no density.
    if (x <= Alpha) return 0.0;
    if (x >= Beta) return R;
    double p = 0.0, q = 0.0;
    Shape(Alpha, Beta, Mean, Var, p, q);
    return R * boost::math::ibeta(p, q, (x - Alpha) / (Beta - Alpha), NoThrowMathPolicy());
}

double BetaFertModel::Rate(std::span<const double> p, double x) {
    return Rate(p[kR], p[kAlpha], p[kBeta], p[kMean], p[kVar], x);
}

double BetaFertModel::CumulativeRate(std::span<const double> p, double x) {
    return Cumulative(p[kR], p[kAlpha], p[kBeta], p[kMean], p[kVar], x);
}

double BetaFertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> BetaFertModel::Stages() const {
    return {{"BetaFertModel: Problem fitting all components: ", {kR, kAlpha, kBeta, kMean, kVar}}};
}

// From Alpha 15, Mean 25, Beta 55 the gaps are 30 for Beta and 10 for Mean. In the other order
// Beta's gap would be taken from 10 and come out as 45.
void BetaFertModel::ToFitValues(std::vector<double>& values) const {
    // Beta's gap first, from the Mean it was given.
    if (Estimated(kBeta)) values[kBeta] = std::abs(values[kBeta] - values[kMean]);
    if (Estimated(kMean)) values[kMean] = std::abs(values[kMean] - values[kAlpha]);
}

std::span<const double> BetaFertModel::ToParameters(std::span<const double> fitValues,
                                                    std::vector<double>& scratch) const {
    scratch.assign(fitValues.begin(), fitValues.end());
    // Mean is rebuilt before Beta, which adds to the new Mean: 15 + 10 = 25, then 25 + 30 = 55.
    // The returned span views scratch, so it holds only while scratch is left alone.
    if (Estimated(kMean)) scratch[kMean] = scratch[kAlpha] + fitValues[kMean];
    if (Estimated(kBeta)) scratch[kBeta] = scratch[kMean] + fitValues[kBeta];
    return scratch;
}
