#include "mortality/pspline_mortality.h"

#include <algorithm>
#include <cmath>

#include "numeric/pspline.h"
#include "store/numbers.h"

namespace {

const bool kRegistered = RegisterMortBuildMethod<PSplineMortBuildMethod>("SMOOTHED_ASDR");

constexpr int kLastAge = one_year_smoothing::kLastAge;

}  // namespace

bool PSplineMortBuildMethod::Smooth(one_year_smoothing::OneYearKind /*kind*/, std::string& err) {
    std::vector<double> ages, rates, logRates;
    if (!one_year_smoothing::ReadOneYearValues(m_Curve, one_year_smoothing::OneYearKind::Rate, rates, err,
                                               "PSpline: Zero years lived")) {
        return false;
    }
    for (int a = 0; a <= kLastAge; ++a) {
        const double m = rates[static_cast<std::size_t>(a)];
        // The smoother works on ln m: a rate of 0 (no deaths in the year),
        // a negative or an undefined one has no logarithm.
        if (!(m > 0.0) || !std::isfinite(m)) {
            err = "Err: PSpline: the single-year death rate " + FormatNumber(m) + " at age " + std::to_string(a) +
                  " is not positive and finite, so its logarithm cannot be smoothed.";
            return false;
        }
        ages.push_back(a);
        logRates.push_back(std::log(m));
    }
    const int start = std::min(static_cast<int>(m_SmoothFromAge), 60);
    PSpline spline(3, 2);
    const int intervals = static_cast<int>(kLastAge - m_SmoothFromAge) / 3;
    // Only the ages the knots cover enter the fit: the basis does not vanish
    // below the first knot, so the infant rate would pull the whole line.
    const std::vector<double> fitAges(ages.begin() + start, ages.end());
    const std::vector<double> fitLogRates(logRates.begin() + start, logRates.end());
    if (!spline.SetMinTol(0.001, err) || !spline.SetUniformKnots(start, kLastAge, intervals, err) ||
        !spline.FitAuto(fitAges, fitLogRates, err)) {
        return false;
    }
    for (int a = start; a <= kLastAge; ++a) {
        double logRate = 0.0;
        if (!spline.Value(a, logRate, err)) return false;
        rates[static_cast<std::size_t>(a)] = std::exp(logRate);
    }
    return m_Curve.BuildFromDR(one_year_smoothing::OneYearRecord(rates), err);
}
