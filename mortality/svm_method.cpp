/*
 * Fits a support-vector regression to log one-year values and passes it to the shared smoothing
 * routine as a fit and a predict callback. The settings are parsed from the extra info into
 * members, which the smoothing step then reads.
 */
#include "mortality/svm_method.h"

#include <cmath>

#include "mortality/svr_model.h"
#include "store/extra_info.h"

namespace {

using one_year_smoothing::OneYearKind;

// The constant exists for its initialiser, which registers the method under its name during static
// initialisation.
const bool kRegistered = RegisterMortBuildMethod<SVMMortBuildMethod>("SVM");

}  // namespace

// The SIGMA message names epsilon, as the method has always answered. A tiny
// SIGMA would make gamma infinite and the kernel NaN at distance 0.
bool SVMMortBuildMethod::ReadExtraInfo(std::string& err) {
    // Being above 0 is not enough: 1e-320 is positive, yet its reciprocal overflows to infinity.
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

bool SVMMortBuildMethod::Smooth(OneYearKind kind, std::string& err) {
    // Both callbacks capture this one local model by reference, so predict answers from what fit
    // trained.
    SVRModel model(m_ScaleX, m_ScaleY);
    const auto fit = [&](const std::vector<double>& ages, const std::vector<double>& logs, std::string& e) {
        // The default SIGMA of 125 gives gamma 0.008. Training comes last because it uses the
        // values set before it.
        return model.SetC(m_C, e) && model.SetGamma(1.0 / m_Sigma, e) && model.SetEpsilon(m_Epsilon, e) &&
               model.Train(ages, logs, e);
    };
    const auto predict = [&](double age, double& logValue, std::string& e) {
        return model.Predict(age, logValue, e);
    };
    return one_year_smoothing::SmoothLogValues(m_Curve, kind, "SVM", m_MinAge, fit, predict, err);
}
