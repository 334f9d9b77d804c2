#include "mortality/kernel_regression.h"

#include <cmath>

#include "numeric/lpoly.h"
#include "store/extra_info.h"

namespace {

using one_year_smoothing::OneYearKind;

const bool kRegistered = RegisterMortBuildMethod<LPolyMortBuildMethod>("KERNEL_REGRESSION");

}  // namespace

// A degree beyond int is kept at the int limit, for the smoother to refuse
// as too high.
bool LPolyMortBuildMethod::SetExtraInfo(std::string& err) {
    return ExtraInfoReader()
        .Key("MINAGE", one_year_smoothing::MinAgeSetter(m_MinAge))
        .Key("DEGREE", WholeNumber(m_Degree, {AtLeast(0.0, ThenValue("Local polynomial degree less than zero: "))},
                                   ValueNotANumber("Degree")))
        .Key("KERNEL", Text(m_KernelName))
        .Key("BANDWIDTH", Text(m_BandwidthText))
        .Read(m_ExtraInfo, err);
}

// Both builds run on a copy, so that a refused build (extra info, raw
// curve or smoothing) leaves the method as it was.
bool LPolyMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    return BuildOnCopy(*this, [&](LPolyMortBuildMethod& next) { return next.BuildFromRates(data, err); });
}

bool LPolyMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                       double openYears, std::string& err) {
    // A later rebuild within one build from probabilities keeps the fit made.
    if (m_FitOnce.Fitted()) return true;
    if (!BuildOnCopy(*this,
                     [&](LPolyMortBuildMethod& next) { return next.BuildFromSurvival(xend, sf, openYears, err); })) {
        return false;
    }
    m_FitOnce.MarkFitted();
    return true;
}

bool LPolyMortBuildMethod::BuildFromRates(const MortData& data, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromDR(data, inner)) {
        err = "LPolyMortBuildMethod: preprocessing failed.";
        return false;
    }
    return SmoothRates(err);
}

bool LPolyMortBuildMethod::BuildFromSurvival(const std::vector<double>& xend, const std::vector<double>& sf,
                                             double openYears, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromSF(xend, sf, openYears, inner)) {
        err = "LPolyMortBuildMethod: preprocessing failed.";
        return false;
    }
    return SmoothProbabilities(err);
}

bool LPolyMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
}

bool LPolyMortBuildMethod::SmoothRates(std::string& err) { return Smooth(OneYearKind::Rate, err); }

bool LPolyMortBuildMethod::SmoothProbabilities(std::string& err) { return Smooth(OneYearKind::Probability, err); }

bool LPolyMortBuildMethod::Smooth(OneYearKind kind, std::string& err) {
    std::vector<double> v, y;
    if (!one_year_smoothing::ReadOneYearValues(m_Curve, kind, v, err) ||
        !one_year_smoothing::LogOneYearValues(v, kind, "KERNEL_REGRESSION", y, err)) {
        return false;
    }
    LPoly smoother;
    if (!smoother.SetDegree(m_Degree, err)) return false;
    smoother.SetKernel(m_KernelName);
    if (!smoother.SetBandwidthText(m_BandwidthText, err) ||
        !smoother.SetData(one_year_smoothing::Ages(), y, err)) {
        return false;
    }
    const int start = one_year_smoothing::SmoothingStartAge(m_MinAge);
    for (int a = start; a < one_year_smoothing::kAgeCount; ++a) {
        double smoothed = 0.0;
        if (!smoother.Evaluate(a, smoothed, err)) return false;
        v[a] = std::exp(smoothed);
    }
    return one_year_smoothing::RebuildFromOneYear(m_Curve, kind, one_year_smoothing::OneYearRecord(v), err);
}

bool LPolyMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}
