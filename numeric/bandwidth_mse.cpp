// The minimum estimated mean squared error selector.
#include <algorithm>
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/local_poly_fit.h"

namespace {

// Derivative order and extra pilot order of the selector's own use.
constexpr int kDerivative = 0;
constexpr int kExtraOrder = 2;

// The pilot of degree p + a at each grid point: its coefficients and local
// variance.
struct GridPilot {
    std::vector<std::vector<double>> coefficients;
    std::vector<double> variance;
};

bool FitGridPilot(const SortedSample& sample, const KernelFunction& kernel, int degree, double h,
                  const std::vector<double>& grid, GridPilot& pilot, std::string& error) {
    pilot.coefficients.assign(grid.size(), {});
    pilot.variance.assign(grid.size(), 0.0);
    double rsc = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (!LPolyUtils::RSCAtPoint(sample, kernel, degree, grid[i], h, rsc, pilot.coefficients[i],
                                    pilot.variance[i], error))
            return false;
    return true;
}

// The sum over the grid (ascending) of the estimated MSE of coefficient v;
// a failed fit makes it NaN.
double MseCriterion(const SortedSample& sample, const KernelFunction& kernel, int p, int v, int a,
                    const std::vector<double>& grid, const GridPilot& pilot, double h) {
    double total = 0.0;
    if (!LPolyUtils::MSEOnGrid(sample, kernel, p, v, h, a, grid, pilot.coefficients,
                               pilot.variance, total))
        return std::nan("");
    return total;
}

}  // namespace

bool MSEBandwidthSelector::SelectForDerivative(const std::vector<double>& x,
                                               const std::vector<double>& y,
                                               const KernelFunction& kernel, int p, int v, int a,
                                               const std::vector<double>& grid, double& h,
                                               std::string& error) {
    if (p < v) {
        error = "MSEBandwidth: v > p";
        return false;
    }
    if (v < 0 || a < 0) {
        error = "Err: MSEBandwidth: v and a must be non-negative";
        return false;
    }
    // The pilot bandwidth is tuned for derivative p + 1 of a fit of degree p + a.
    double pilotBandwidth = 0.0;
    std::string pilotError;
    if (!RSCBandwidthSelector::SelectForDerivative(x, y, kernel, p + a, p + 1, grid,
                                                   pilotBandwidth, pilotError)) {
        error = "Problem findin MSE pilot bandwidth: " + pilotError;
        return false;
    }
    // The criterion sums over the grid, so an ascending copy changes nothing
    // but lets the fits sweep it in one pass.
    std::vector<double> ascending = grid;
    std::sort(ascending.begin(), ascending.end());
    const SortedSample sample = SortSample(x, y);
    GridPilot pilot;
    if (!FitGridPilot(sample, kernel, p + a, pilotBandwidth, ascending, pilot, error)) return false;
    const double width = sample.x.back() - sample.x.front();
    const double lower = width / static_cast<double>(x.size());
    const auto criterion = [&](double bandwidth) {
        return MseCriterion(sample, kernel, p, v, a, ascending, pilot, bandwidth);
    };
    h = SearchBandwidth(criterion, lower, 0.5 * width, 0.0001);
    return true;
}

bool MSEBandwidthSelector::DoSelect(const std::vector<double>& x, const std::vector<double>& y,
                                    int degree, const KernelFunction& kernel, double& h,
                                    std::string& error) const {
    return SelectForDerivative(x, y, kernel, degree, kDerivative, kExtraOrder, EvaluationGrid(x),
                               h, error);
}

namespace {
const bool kRegistered = RegisterBandwidthSelector<MSEBandwidthSelector>("MSE");
}  // namespace

