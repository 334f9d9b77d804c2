// Leave-one-out cross-validation.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/local_poly_fit.h"

namespace {

// The squared leave-one-out prediction errors of the observations strictly
// more than 5 per cent of the range inside both ends, divided by all n. A
// failed fit makes the value NaN.
double CvCriterion(const std::vector<double>& x, const std::vector<double>& y, int degree,
                   const KernelFunction& kernel, double xmin, double xmax, double h) {
    const double margin = 0.05 * (xmax - xmin);
    double total = 0.0;
    std::vector<double> xOut, yOut, beta;
    std::string ignored;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!(xmin + margin < x[i] && x[i] < xmax - margin)) continue;
        if (!LeaveOneOut(x, y, i, xOut, yOut, ignored)) return 0.0;
        if (!LPolyUtils::LocalFit(xOut, yOut, kernel, h, degree, x[i], beta, ignored))
            return std::nan("");
        total += (y[i] - beta[0]) * (y[i] - beta[0]);
    }
    return total / static_cast<double>(x.size());
}

class CVBandwidthSelector final : public BandwidthSelector {
protected:
    // The search runs from W / n to W / 2.
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string&) const override {
        double xmin = 0.0, xmax = 0.0;
        DataRange(x, xmin, xmax);
        const double width = xmax - xmin;
        const double lower = width / static_cast<double>(x.size());
        const auto criterion = [&](double bandwidth) {
            return CvCriterion(x, y, degree, kernel, xmin, xmax, bandwidth);
        };
        h = SearchBandwidth(criterion, lower, 0.5 * width, 0.001);
        return true;
    }
};

const bool kRegistered = RegisterBandwidthSelector<CVBandwidthSelector>("CV");

}  // namespace
