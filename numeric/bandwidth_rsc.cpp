// The residual squares criterion of Fan and Gijbels.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_constants.h"
#include "numeric/local_poly_fit.h"

namespace {

// The sum of RSCAtPoint over the grid; a failed fit makes it NaN.
double RscCriterion(const SortedSample& sample, const KernelFunction& kernel, int p,
                    const std::vector<double>& grid, double h) {
    double total = 0.0, rsc = 0.0, sigma2 = 0.0;
    std::vector<double> beta;
    std::string ignored;
    for (const double g : grid) {
        if (!LPolyUtils::RSCAtPoint(sample, kernel, p, g, h, rsc, beta, sigma2, ignored))
            return std::nan("");
        total += rsc;
    }
    return total;
}

}  // namespace

// The search runs from W / n to W / 2 at tolerance 1e-4; the minimiser is
// the bandwidth for the level of degree p, which RSCAdjustment turns into
// the one for derivative v.
bool RSCBandwidthSelector::SelectForDerivative(const std::vector<double>& x,
                                               const std::vector<double>& y,
                                               const KernelFunction& kernel, int p, int v,
                                               const std::vector<double>& grid, double& h,
                                               std::string& error) {
    if (!CheckSelectionData(x, y, error)) return false;
    if (grid.empty()) {
        error = LPolyUtils::SelectionFailure("RSC: empty evaluation grid");
        return false;
    }
    const SortedSample sample = SortSample(x, y);
    const double width = sample.x.back() - sample.x.front();
    const double lower = width / static_cast<double>(x.size());
    const auto criterion = [&](double bandwidth) {
        return RscCriterion(sample, kernel, p, grid, bandwidth);
    };
    const double hRsc =
        SearchBandwidth(criterion, lower, 0.5 * width, 0.0001);
    double adjustment = 0.0;
    if (!LPolyUtils::RSCAdjustment(kernel, p, v, adjustment, error)) return false;
    h = hRsc * adjustment;
    return true;
}

bool RSCBandwidthSelector::DoSelect(const std::vector<double>& x, const std::vector<double>& y,
                                    int degree, const KernelFunction& kernel, double& h,
                                    std::string& error) const {
    return SelectForDerivative(x, y, kernel, degree, 0, EvaluationGrid(x), h, error);
}

namespace {
const bool kRegistered = RegisterBandwidthSelector<RSCBandwidthSelector>("RSC");
}  // namespace
