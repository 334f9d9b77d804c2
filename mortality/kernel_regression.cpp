/*
 * Turns the text settings into members, then smooths by giving the shared one-year driver a fit
 * and a predict callback around one local polynomial smoother.
 */
#include "mortality/kernel_regression.h"

#include "numeric/lpoly.h"
#include "store/extra_info.h"

namespace {

using one_year_smoothing::OneYearKind;

const bool kRegistered = RegisterMortBuildMethod<LPolyMortBuildMethod>("KERNEL_REGRESSION");

}  // namespace

// A degree beyond int is kept at the int limit, for the smoother to refuse
// as too high.
bool LPolyMortBuildMethod::ReadExtraInfo(std::string& err) {
    // KERNEL and BANDWIDTH are stored as plain text, so a bad name such as FOO passes here and
    // fails only in Smooth.
    return ExtraInfoReader()
        .Key("MINAGE", one_year_smoothing::MinAgeSetter(m_MinAge))
        .Key("DEGREE", WholeNumber(m_Degree, {AtLeast(0.0, ThenValue("Local polynomial degree less than zero: "))},
                                   ValueNotANumber("Degree")))
        .Key("KERNEL", Text(m_KernelName))
        .Key("BANDWIDTH", Text(m_BandwidthText))
        .Read(m_ExtraInfo, err);
}

bool LPolyMortBuildMethod::Smooth(OneYearKind kind, std::string& err) {
    // Both lambdas capture this smoother by reference: predict evaluates what fit loaded, so fit
    // has to succeed first.
    LPoly smoother;
    // SetKernel takes no error string; an unknown kernel is reported by a later call.
    const auto fit = [&](const std::vector<double>& ages, const std::vector<double>& logs, std::string& e) {
        if (!smoother.SetDegree(m_Degree, e)) return false;
        smoother.SetKernel(m_KernelName);
        return smoother.SetBandwidthText(m_BandwidthText, e) && smoother.SetData(ages, logs, e);
    };
    const auto predict = [&](double age, double& logValue, std::string& e) {
        return smoother.Evaluate(age, logValue, e);
    };
    return one_year_smoothing::SmoothLogValues(m_Curve, kind, "KERNEL_REGRESSION", m_MinAge, fit, predict, err);
}
