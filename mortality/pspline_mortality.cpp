#include "mortality/pspline_mortality.h"

#include <algorithm>
#include <cmath>

#include "mortality/one_year_smoothing.h"
#include "numeric/pspline.h"
#include "store/numbers.h"

namespace {

const bool kRegistered = RegisterMortBuildMethod<PSplineMortBuildMethod>("SMOOTHED_ASDR");

constexpr int kLastAge = one_year_smoothing::kLastAge;

}  // namespace

// Both builds run on a copy, so that a refused build (raw curve or
// smoothing) leaves the method as it was.
bool PSplineMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                         double openYears, std::string& err) {
    // A later rebuild within one build from probabilities keeps the fit made.
    if (m_FitOnce.Fitted()) return true;
    if (!BuildOnCopy(*this, [&](PSplineMortBuildMethod& next) {
            return next.BuildFromSurvival(xend, sf, openYears, err);
        })) {
        return false;
    }
    m_FitOnce.MarkFitted();
    return true;
}

bool PSplineMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    return BuildOnCopy(*this, [&](PSplineMortBuildMethod& next) { return next.BuildFromRates(data, err); });
}

bool PSplineMortBuildMethod::BuildFromSurvival(const std::vector<double>& xend, const std::vector<double>& sf,
                                               double openYears, std::string& err) {
    if (!m_Curve.BuildFromSF(xend, sf, openYears, err)) {
        err = "PSplineMortBuildMethod: preprocessing failed.";
        return false;
    }
    return Smooth(err);
}

bool PSplineMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
}

bool PSplineMortBuildMethod::BuildFromRates(const MortData& data, std::string& err) {
    if (!m_Curve.BuildFromDR(data, err)) {
        err = "PSplineMortBuildMethod: preprocessing failed.";
        return false;
    }
    return Smooth(err);
}

bool PSplineMortBuildMethod::Smooth(std::string& err) {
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
    MortData smoothed;
    for (int a = 0; a <= kLastAge; ++a) {
        double value = rates[static_cast<std::size_t>(a)];
        if (a >= start) {
            double logRate = 0.0;
            if (!spline.Value(a, logRate, err)) return false;
            value = std::exp(logRate);
        }
        smoothed.x.push_back(a);
        smoothed.xend.push_back(a + 1);
        smoothed.use.push_back(1.0);
        smoothed.value.push_back(value);
    }
    smoothed.n = static_cast<std::uint32_t>(smoothed.x.size());
    return m_Curve.BuildFromDR(smoothed, err);
}

bool PSplineMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}
