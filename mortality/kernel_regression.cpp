#include "mortality/kernel_regression.h"

#include <cmath>
#include <limits>

#include "numeric/lpoly.h"
#include "store/build_method.h"
#include "store/text.h"

namespace {

using one_year_smoothing::OneYearKind;

const bool kRegistered = RegisterMortBuildMethod<LPolyMortBuildMethod>("KERNEL_REGRESSION");

}  // namespace

bool LPolyMortBuildMethod::SetExtraInfo(std::string& err) {
    for (const PropertyValue& element : m_ExtraInfo) {
        std::string key, value;
        if (!SplitExtraInfoElement(element, key, value, err)) return false;
        if (key == "MINAGE") {
            if (!SetMinAge(value, err)) return false;
        } else if (key == "DEGREE") {
            if (!SetDegree(value, err)) return false;
        } else if (key == "KERNEL") {
            m_KernelName = value;
        } else if (key == "BANDWIDTH") {
            m_BandwidthText = value;
        } else {
            err = "Unknown parameter in extra info element " + element.ToString();
            return false;
        }
    }
    return true;
}

bool LPolyMortBuildMethod::SetMinAge(const std::string& text, std::string& err) {
    return one_year_smoothing::ParseMinAge(text, m_MinAge, err);
}

bool LPolyMortBuildMethod::SetDegree(const std::string& text, std::string& err) {
    double value = 0.0;
    if (!ParseDouble(text, value)) {
        err = "Problem parsing value of Degree extra info element :" + text;
        return false;
    }
    value = std::trunc(value);
    if (value < 0.0) {
        err = "Local polynomial degree less than zero: " + text;
        return false;
    }
    // A degree beyond int is left for the smoother to refuse as too high.
    constexpr double kIntMax = std::numeric_limits<int>::max();
    m_Degree = value > kIntMax ? std::numeric_limits<int>::max() : static_cast<int>(value);
    return true;
}

bool LPolyMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromDR(data, inner)) {
        err = "LPolyMortBuildMethod: preprocessing failed.";
        return false;
    }
    return SmoothRates(err);
}

bool LPolyMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                       double openYears, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromSF(xend, sf, openYears, inner)) {
        err = "LPolyMortBuildMethod: preprocessing failed.";
        return false;
    }
    return SmoothProbabilities(err);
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
