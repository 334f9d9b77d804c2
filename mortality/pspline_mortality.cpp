#include "mortality/pspline_mortality.h"

#include <algorithm>
#include <cmath>

#include "mortality/format.h"
#include "numeric/pspline.h"

namespace {

const bool kRegistered = RegisterMortBuildMethod<PSplineMortBuildMethod>("SMOOTHED_ASDR");

constexpr int kLastAge = 110;

}  // namespace

bool PSplineMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                         double openYears, std::string& err) {
    // A later rebuild within one build from probabilities keeps the fit made.
    if (m_FitOnce.Fitted()) return true;
    if (!m_Curve->BuildFromSF(xend, sf, openYears, err)) {
        err = "PSplineMortBuildMethod: preprocessing failed.";
        return false;
    }
    if (!Smooth(err)) return false;
    m_FitOnce.MarkFitted();
    return true;
}

bool PSplineMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
}

bool PSplineMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    if (!m_Curve->BuildFromDR(data, err)) {
        err = "PSplineMortBuildMethod: preprocessing failed.";
        return false;
    }
    return Smooth(err);
}

bool PSplineMortBuildMethod::Smooth(std::string& err) {
    std::vector<double> ages, rates, logRates;
    for (int a = 0; a <= kLastAge; ++a) {
        double s0 = 0.0, y0 = 0.0, s1 = 0.0, y1 = 0.0;
        if (!m_Curve->SF(a, s0, y0, err) || !m_Curve->SF(a + 1, s1, y1, err)) return false;
        if (s0 == 0.0) {
            err = "PSpline: Zero years lived";
            return false;
        }
        // Where l is below the rounding of the cumulative years (about 1e-14
        // of e0 at the oldest ages) their difference is lost; the year's
        // integrated force, from l alone, is its rate there.
        const double years = y1 - y0;
        const double m = years > 1e-12 * y1 ? (s0 - s1) / years : -std::log(s1 / s0);
        // The smoother works on ln m: a rate of 0 (no deaths in the year),
        // a negative or an undefined one has no logarithm.
        if (!(m > 0.0) || !std::isfinite(m)) {
            err = "Err: PSpline: the single-year death rate " + FormatNumber(m) + " at age " + std::to_string(a) +
                  " is not positive and finite, so its logarithm cannot be smoothed.";
            return false;
        }
        ages.push_back(a);
        rates.push_back(m);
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
    return m_Curve->BuildFromDR(smoothed, err);
}

bool PSplineMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve->SF(x, sf, cumYears, err);
}
