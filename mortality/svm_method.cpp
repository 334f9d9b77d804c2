#include "mortality/svm_method.h"

#include <cmath>

#include "mortality/svr_model.h"
#include "store/extra_info.h"

namespace {

using one_year_smoothing::OneYearKind;

const bool kRegistered = RegisterMortBuildMethod<SVMMortBuildMethod>("SVM");

}  // namespace

// The SIGMA message names epsilon, as the method has always answered. A tiny
// SIGMA would make gamma infinite and the kernel NaN at distance 0.
bool SVMMortBuildMethod::SetExtraInfo(std::string& err) {
    const NumberCheck sigmaNotTiny{[](double sigma) { return std::isfinite(1.0 / sigma); },
                                   ThenValue("Err: SVM: SIGMA ",
                                             " is too small: the kernel coefficient 1 / SIGMA is not finite.")};
    return ExtraInfoReader()
        .Key("MINAGE", one_year_smoothing::MinAgeSetter(m_MinAge))
        .Key("SIGMA", Number(m_Sigma, {Above(0.0, ThenValue("SVM epsilon not positive: ")), sigmaNotTiny},
                             ValueNotANumber("Sigma")))
        .Key("EPSILON", PositiveNumber(m_Epsilon, ThenValue("SVM epsilon not positive: "), ValueNotANumber("Epsilon")))
        .Key("C", PositiveNumber(m_C, ThenValue("SVM C not positive: "), ValueNotANumber("C")))
        .Key("SCALEX", Flag(m_ScaleX, ValueNotANumber("ScaleX")))
        .Key("SCALEY", Flag(m_ScaleY, ValueNotANumber("ScaleY")))
        .Read(m_ExtraInfo, err);
}

// Both builds run on a copy, so that a refused build (extra info, raw
// curve or smoothing) leaves the method as it was.
bool SVMMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    return BuildOnCopy(*this, [&](SVMMortBuildMethod& next) { return next.BuildFromRates(data, err); });
}

bool SVMMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                     double openYears, std::string& err) {
    // A later rebuild within one build from probabilities keeps the fit made.
    if (m_FitOnce.Fitted()) return true;
    if (!BuildOnCopy(*this,
                     [&](SVMMortBuildMethod& next) { return next.BuildFromSurvival(xend, sf, openYears, err); })) {
        return false;
    }
    m_FitOnce.MarkFitted();
    return true;
}

bool SVMMortBuildMethod::BuildFromRates(const MortData& data, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromDR(data, inner)) {
        err = "SVMMortBuildMethod: preprocessing failed.";
        return false;
    }
    return FitRates(err);
}

bool SVMMortBuildMethod::BuildFromSurvival(const std::vector<double>& xend, const std::vector<double>& sf,
                                           double openYears, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromSF(xend, sf, openYears, inner)) {
        err = "SVMMortBuildMethod: preprocessing failed.";
        return false;
    }
    return FitProbabilities(err);
}

bool SVMMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
}

bool SVMMortBuildMethod::FitRates(std::string& err) { return Fit(OneYearKind::Rate, err); }

bool SVMMortBuildMethod::FitProbabilities(std::string& err) { return Fit(OneYearKind::Probability, err); }

bool SVMMortBuildMethod::Fit(OneYearKind kind, std::string& err) {
    std::vector<double> v, y;
    if (!one_year_smoothing::ReadOneYearValues(m_Curve, kind, v, err) ||
        !one_year_smoothing::LogOneYearValues(v, kind, "SVM", y, err)) {
        return false;
    }
    SVRModel model(m_ScaleX, m_ScaleY);
    if (!model.SetC(m_C, err) || !model.SetGamma(1.0 / m_Sigma, err) || !model.SetEpsilon(m_Epsilon, err) ||
        !model.Train(one_year_smoothing::Ages(), y, err)) {
        return false;
    }
    const int start = one_year_smoothing::SmoothingStartAge(m_MinAge);
    for (int a = start; a < one_year_smoothing::kAgeCount; ++a) {
        double fitted = 0.0;
        if (!model.Predict(a, fitted, err)) return false;
        v[a] = std::exp(fitted);
    }
    return one_year_smoothing::RebuildFromOneYear(m_Curve, kind, one_year_smoothing::OneYearRecord(v), err);
}

bool SVMMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve.SF(x, sf, cumYears, err);
}
