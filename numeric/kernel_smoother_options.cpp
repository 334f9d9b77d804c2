/*
 * Turns extra-info text into smoother settings and runs a local polynomial smoother with them. The
 * key function binds each option to a reader key, and the smoothing function passes the filled
 * options to a fresh LPoly and queries it point by point.
 */
#include "numeric/kernel_smoother_options.h"

#include "numeric/lpoly.h"

// A degree beyond int is kept at the int limit, for the smoother to refuse
// as too high.
void AddKernelSmootherKeys(ExtraInfoReader& reader, KernelSmootherOptions& options) {
    reader.Key("MAXAGE", WholeNumber(options.maxAge, {AtLeast(0.0, "MaxAge < 0")}, ValueNotANumber("MaxAge")))
        .Key("MINAGE", WholeNumber(options.minAge, {AtLeast(0.0, "MinAge < 0")}, ValueNotANumber("MinAge")))
        .Key("DEGREE", WholeNumber(options.degree, {AtLeast(0.0, ThenValue("Local polynomial degree less than zero: "))},
                                   ValueNotANumber("Degree")))
        .Key("KERNEL", Text(options.kernel))
        .Key("BANDWIDTH", Text(options.bandwidth));
}

bool KernelSmooth(const KernelSmootherOptions& options, const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& at, std::vector<double>& values, std::string& err) {
    LPoly smoother;
    if (!smoother.SetDegree(options.degree, err)) return false;
    // No result is tested here, so an unknown kernel name surfaces as the failure of a later call.
    smoother.SetKernel(options.kernel);
    if (!smoother.SetBandwidthText(options.bandwidth, err) || !smoother.SetData(x, y, err)) return false;
    // Results gather in a local vector, so a failure at a later point leaves values untouched, and
    // at may even be the same vector as values.
    std::vector<double> out(at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (!smoother.Evaluate(at[i], out[i], err)) return false;
    }
    values = std::move(out);
    return true;
}
