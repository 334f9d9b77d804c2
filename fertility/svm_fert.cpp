/*
 * Fits a support vector regression of the rate on age and registers it as the build method "SVM".
 * BuildFromFR first lets SetExtraInfo turn the elements of the method text into settings, then
 * trains the model on the kept rows and hands its predictions to BuildSmoothed.
 */
#include <cmath>

#include "fertility/smoothed_fert.h"
#include "mortality/svr_model.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<SVMFertBuildMethod>("SVM");

}  // namespace

// A SIGMA so small that 1 / SIGMA is not finite would make the kernel NaN at
// distance 0.
bool SVMFertBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err) {
    // SIGMA 1e-310 is above 0, yet 1 / 1e-310 is past the largest double, so the positive test
    // alone would let it through.
    const NumberCheck sigmaNotTiny{[](double sigma) { return std::isfinite(1.0 / sigma); },
                                   ThenValue("Err: SVM: SIGMA ",
                                             " is too small: the kernel coefficient 1 / SIGMA is not finite.")};
    return ExtraInfoReader()
        .Key("MAXAGE", WholeNumber(m_FitMaxAge, {AtLeast(0.0, "MaxAge < 0")}, ValueNotANumber("MaxAge")))
        .Key("MINAGE", WholeNumber(m_FitMinAge, {AtLeast(0.0, "MinAge < 0")}, ValueNotANumber("MinAge")))
        .Key("SIGMA", Number(m_Sigma, {Above(0.0, ThenValue("SVM sigma not positive: ")), sigmaNotTiny},
                             ValueNotANumber("Sigma")))
        .Key("EPSILON", PositiveNumber(m_Epsilon, ThenValue("SVM epsilon not positive: "), ValueNotANumber("Epsilon")))
        .Key("C", PositiveNumber(m_C, ThenValue("SVM C not positive: "), ValueNotANumber("C")))
        .Key("SCALEX", Flag(m_ScaleX, ValueNotANumber("ScaleX")))
        .Key("SCALEY", Flag(m_ScaleY, ValueNotANumber("ScaleY")))
        .Read(elements, err);
}

// The model, trained on every kept row, gives each row's rate at its start
// age.
bool SVMFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData kept;
    // The settings must be read first: KeptRows takes m_FitMaxAge, which SetExtraInfo may just
    // have changed.
    if (!SetExtraInfo(GetExtraInfo(), err) || !KeptRows(data, m_FitMaxAge, kept, err)) return false;
    SVRModel model(m_ScaleX, m_ScaleY);
    // The kernel coefficient is the inverse of SIGMA, so a larger SIGMA gives a wider kernel. The
    // chain stops at the first failure, which leaves its message in err.
    if (!model.SetC(m_C, err) || !model.SetGamma(1.0 / m_Sigma, err) || !model.SetEpsilon(m_Epsilon, err) ||
        !model.Train(kept.x, kept.fr, err)) {
        return false;
    }
    std::vector<double> predicted(kept.x.size());
    for (std::size_t i = 0; i < kept.x.size(); ++i) {
        if (!model.Predict(kept.x[i], predicted[i], err)) return false;
    }
    // The predictions match the kept rows index by index. kept is moved from here, so nothing may
    // read it afterwards.
    return BuildSmoothed(std::move(kept), predicted, err);
}
