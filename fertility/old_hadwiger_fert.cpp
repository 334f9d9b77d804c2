/*
 * Registers the Hadwiger law as "OLD_HADWIGER" and supplies its rate, its integral and the
 * starting point of its fit. Start reads the sampled ages and rates, turns their trapezoid moments
 * into one scale per parameter, and returns false with a message as soon as a moment cannot be
 * used. The scales stay in members as well as in the returned parameters.
 */
#include <algorithm>
#include <cmath>

#include "fertility/hadwiger_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HadwigerFertBuildMethod>("OLD_HADWIGER");

using M = HadwigerFertModel;

}  // namespace

HadwigerFertBuildMethod::HadwigerFertBuildMethod()
    : SampledLawBuildMethod({"R", "D", "T", "H"}, "HadwigerFertBuildMethod: preprocessing failed.",
                            "Missing parameter: ") {}

double HadwigerFertBuildMethod::Integral(double a, double b, double R, double D, double T, double H) {
    return HadwigerCumulative(R, D, T, H, b) - HadwigerCumulative(R, D, T, H, a);
}

double HadwigerFertBuildMethod::Rate(std::span<const double> p, double x) const { return M::Rate(p, x); }

double HadwigerFertBuildMethod::Cumulative(std::span<const double> p, double x) const {
    // D is both a parameter of the law and the lower limit of integration, so the result is 0 at x
    // = D.
    return Integral(p[M::kD], x, p[M::kR], p[M::kD], p[M::kT], p[M::kH]);
}

// The moments of the samples (trapezoid rule): R0 = TFR, D0 = 1, T0 = Mean,
// H0 = Mean / sqrt(2 Var). Each start is also the parameter's scale, so
// every coordinate starts at 1; optimised in the order T, H, D, R.
bool HadwigerFertBuildMethod::Start(std::vector<FitParameter>& parameters, std::string& err) {
    const std::vector<double>& ages = Ages();
    const std::vector<double>& rates = Rates();
    const double tfr = Trapezoid(ages, rates);
    if (tfr == 0.0) {
        err = "TFR = 0";
        return false;
    }
    // Needed beside the mean test: if all rates were negative, the total and the first moment
    // would both be negative and their quotient would still pass as a positive mean.
    if (std::none_of(rates.begin(), rates.end(), [](double r) { return r > 0.0; })) {
        err = "Mode <= 0";
        return false;
    }
    std::vector<double> xr(ages.size()), xxr(ages.size());
    for (std::size_t i = 0; i < ages.size(); ++i) {
        xr[i] = ages[i] * rates[i];
        xxr[i] = ages[i] * xr[i];
    }
    const double mean = Trapezoid(ages, xr) / tfr;
    if (!(mean > 0.0)) {
        err = "Mean <= 0";
        return false;
    }
    // Ages 20, 30, 40, 50 with rates 0, 0.05, 0.05, 0 give a total of 1, a mean of 35 and a
    // variance of 1250 - 1225 = 25, hence H0 = 35 / sqrt(50), about 4.95.
    const double var = Trapezoid(ages, xxr) / tfr - mean * mean;
    if (!(var > 0.0)) {
        err = "Var <= 0";
        return false;
    }
    m_RScale = tfr;
    m_DScale = 1.0;
    m_TScale = mean;
    m_HScale = mean / std::sqrt(2.0 * var);
    // The entries follow the constructor's name order R, D, T, H; the last number in each is its
    // place in the optimisation.
    parameters = {{m_RScale, FitTransform::Square(m_RScale), 3},
                  {m_DScale, FitTransform::Square(m_DScale), 2},
                  {m_TScale, FitTransform::Square(m_TScale), 0},
                  {m_HScale, FitTransform::Square(m_HScale), 1}};
    return true;
}
