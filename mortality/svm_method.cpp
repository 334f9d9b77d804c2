#include "mortality/svm_method.h"

#include <cmath>

#include "mortality/svr_model.h"
#include "store/build_method.h"
#include "store/text.h"

namespace {

using one_year_smoothing::OneYearKind;

const bool kRegistered = RegisterMortBuildMethod<SVMMortBuildMethod>("SVM");

// A number greater than 0, else the parsing message (name) or the given one.
bool ParsePositive(const std::string& text, const char* name, const char* notPositive, double& out,
                   std::string& err) {
    double value = 0.0;
    if (!ParseDouble(text, value)) {
        err = std::string("Problem parsing value of ") + name + " extra info element :" + text;
        return false;
    }
    if (!(value > 0.0)) {
        err = notPositive + text;
        return false;
    }
    out = value;
    return true;
}

// Any number; true when it is not 0.
bool ParseFlag(const std::string& text, const char* name, bool& out, std::string& err) {
    double value = 0.0;
    if (!ParseDouble(text, value)) {
        err = std::string("Problem parsing value of ") + name + " extra info element :" + text;
        return false;
    }
    out = value != 0.0;
    return true;
}

}  // namespace

bool SVMMortBuildMethod::SetExtraInfo(std::string& err) {
    using Setter = bool (SVMMortBuildMethod::*)(const std::string&, std::string&);
    static constexpr struct { const char* key; Setter set; } kKeys[] = {
        {"MINAGE", &SVMMortBuildMethod::SetMinAge}, {"SIGMA", &SVMMortBuildMethod::SetSigma},
        {"EPSILON", &SVMMortBuildMethod::SetEpsilon}, {"C", &SVMMortBuildMethod::SetC},
        {"SCALEX", &SVMMortBuildMethod::SetScaleX}, {"SCALEY", &SVMMortBuildMethod::SetScaleY}};
    for (const PropertyValue& element : m_ExtraInfo) {
        std::string key, value;
        if (!SplitExtraInfoElement(element, key, value, err)) return false;
        bool known = false;
        for (const auto& k : kKeys) {
            if (key != k.key) continue;
            if (!(this->*k.set)(value, err)) return false;
            known = true;
        }
        if (!known) {
            err = "Unknown parameter in extra info element " + element.ToString();
            return false;
        }
    }
    return true;
}

bool SVMMortBuildMethod::SetMinAge(const std::string& text, std::string& err) {
    return one_year_smoothing::ParseMinAge(text, m_MinAge, err);
}

// The message names epsilon, as the method has always answered for SIGMA.
// A tiny SIGMA would make gamma infinite and the kernel NaN at distance 0.
bool SVMMortBuildMethod::SetSigma(const std::string& text, std::string& err) {
    double sigma = 0.0;
    if (!ParsePositive(text, "Sigma", "SVM epsilon not positive: ", sigma, err)) return false;
    if (!std::isfinite(1.0 / sigma)) {
        err = "Err: SVM: SIGMA " + text + " is too small: the kernel coefficient 1 / SIGMA is not finite.";
        return false;
    }
    m_Sigma = sigma;
    return true;
}

bool SVMMortBuildMethod::SetEpsilon(const std::string& text, std::string& err) {
    return ParsePositive(text, "Epsilon", "SVM epsilon not positive: ", m_Epsilon, err);
}

bool SVMMortBuildMethod::SetC(const std::string& text, std::string& err) {
    return ParsePositive(text, "C", "SVM C not positive: ", m_C, err);
}

bool SVMMortBuildMethod::SetScaleX(const std::string& text, std::string& err) {
    return ParseFlag(text, "ScaleX", m_ScaleX, err);
}

bool SVMMortBuildMethod::SetScaleY(const std::string& text, std::string& err) {
    return ParseFlag(text, "ScaleY", m_ScaleY, err);
}

bool SVMMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromDR(data, inner)) {
        err = "SVMMortBuildMethod: preprocessing failed.";
        return false;
    }
    return FitRates(err);
}

bool SVMMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                     double openYears, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    std::string inner;
    if (!m_Curve.BuildFromSF(xend, sf, openYears, inner)) {
        err = "SVMMortBuildMethod: preprocessing failed.";
        return false;
    }
    return FitProbabilities(err);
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
