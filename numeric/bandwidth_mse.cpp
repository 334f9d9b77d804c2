// The minimum estimated mean squared error selector.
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

bool FitGridPilot(const std::vector<double>& x, const std::vector<double>& y,
                  const KernelFunction& kernel, int degree, double h,
                  const std::vector<double>& grid, GridPilot& pilot, std::string& error) {
    pilot.coefficients.assign(grid.size(), {});
    pilot.variance.assign(grid.size(), 0.0);
    double rsc = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (!LPolyUtils::RSCAtPoint(x, y, kernel, degree, grid[i], h, rsc, pilot.coefficients[i],
                                    pilot.variance[i], error))
            return false;
    return true;
}

// The sum over the grid of the estimated MSE of coefficient v; a failed fit
// makes it NaN.
double MseCriterion(const std::vector<double>& x, const std::vector<double>& y,
                    const KernelFunction& kernel, int p, int v, int a,
                    const std::vector<double>& grid, const GridPilot& pilot, double h) {
    double total = 0.0;
    std::vector<double> mse, beta;
    std::string ignored;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (!LPolyUtils::MSESolve(x, y, kernel, p, grid[i], h, a, pilot.coefficients[i],
                                  pilot.variance[i], mse, beta, ignored))
            return std::nan("");
        total += mse[v];
    }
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
    GridPilot pilot;
    if (!FitGridPilot(x, y, kernel, p + a, pilotBandwidth, grid, pilot, error)) return false;
    double xmin = 0.0, xmax = 0.0;
    DataRange(x, xmin, xmax);
    const double width = xmax - xmin;
    const double lower = width / static_cast<double>(x.size());
    const auto criterion = [&](double bandwidth) {
        return MseCriterion(x, y, kernel, p, v, a, grid, pilot, bandwidth);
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

