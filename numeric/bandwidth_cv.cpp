// Leave-one-out cross-validation.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/local_poly_fit.h"

namespace {

// The squared leave-one-out prediction errors of the observations strictly
// more than 5 per cent of the range inside both ends ([first, last) of the
// sorted data), divided by all n. A singular fit without an observation
// makes the value NaN.
double CvCriterion(const SortedSample& sample, int degree, const KernelFunction& kernel,
                   std::size_t first, std::size_t last, double h, std::vector<double>& errors) {
    if (!LPolyUtils::LeaveOneOutErrors(kernel, sample, degree, h, first, last, errors))
        return std::nan("");
    double total = 0.0;
    for (const double e : errors) total += e * e;
    return total / static_cast<double>(sample.Size());
}

class CVBandwidthSelector final : public BandwidthSelector {
protected:
    // The search runs from W / n to W / 2.
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string&) const override {
        const SortedSample sample = SortSample(x, y);
        std::size_t first = 0, last = 0;
        InsideMargins(sample, first, last);
        const double width = sample.x.back() - sample.x.front();
        const double lower = width / static_cast<double>(x.size());
        std::vector<double> errors;
        const auto criterion = [&](double bandwidth) {
            return CvCriterion(sample, degree, kernel, first, last, bandwidth, errors);
        };
        h = SearchBandwidth(criterion, lower, 0.5 * width, 0.001);
        return true;
    }
};

const bool kRegistered = RegisterBandwidthSelector<CVBandwidthSelector>("CV");

}  // namespace
