/*
 * Runs the steps common to the bandwidth methods and supplies the helpers they build on. Select
 * checks the degree and the data, hands over to the method's DoSelect and stores the result, which
 * GetBandwidth then returns. The data checks must come first, because the range, margin and search
 * code relies on non-empty, finite data with a positive range. A method that minimises a criterion
 * passes it to SearchBandwidth, summing over either the observations of InsideMargins or the
 * points of EvaluationGrid.
 */
#include "numeric/bandwidth_selector.h"

#include <algorithm>
#include <cmath>

#include "numeric/line_search.h"
#include "numeric/local_poly_fit.h"

using LPolyUtils::SelectionFailure;

bool BandwidthSelector::Select(const std::vector<double>& x, const std::vector<double>& y,
                               int degree, const KernelFunction& kernel, std::string& error) {
    if (!CheckDegree(degree, error) || !CheckSelectionData(x, y, error)) return false;
    double h = 0.0;
    if (!DoSelect(x, y, degree, kernel, h, error)) return false;
    // Written as !(h > 0.0) so that NaN is refused too. A rule of thumb whose sigma2 is 0 yields h
    // = 0 and ends here.
    if (!(h > 0.0) || !std::isfinite(h)) {
        error = SelectionFailure("the selected bandwidth " + std::to_string(h) +
                                 " is not finite and positive");
        return false;
    }
    m_Bandwidth = h;
    return true;
}

// One global bandwidth serves every point, so x0 is ignored and this version cannot fail.
bool BandwidthSelector::GetBandwidth(double /*x0*/, double& h, std::string& /*error*/) const {
    h = m_Bandwidth;
    return true;
}

bool CheckLocalDegree(int degree, std::string& error) {
    if (degree < 0) {
        error = "Degree must be non-negative";
        return false;
    }
    if (degree > kMaxLocalDegree) {
        error = "Err: Degree must be at most " + std::to_string(kMaxLocalDegree);
        return false;
    }
    return true;
}

bool BandwidthSelector::CheckDegree(int degree, std::string& error) const { return CheckLocalDegree(degree, error); }

bool CheckSelectionData(const std::vector<double>& x, const std::vector<double>& y,
                        std::string& error) {
    if (x.size() != y.size()) {
        error = SelectionFailure("x and y must have same size");
        return false;
    }
    if (x.empty()) {
        error = SelectionFailure("No observations");
        return false;
    }
    // This has to precede DataRange: NaN compares false with everything, so the minimum and
    // maximum would mean nothing.
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            error = SelectionFailure("x and y must be finite numbers");
            return false;
        }
    }
    double xmin = 0.0, xmax = 0.0;
    DataRange(x, xmin, xmax);
    if (!(xmax > xmin)) {
        error = SelectionFailure("all x values are equal");
        return false;
    }
    return true;
}

// An empty x would dereference the end iterator, so callers check for observations first.
void DataRange(const std::vector<double>& x, double& xmin, double& xmax) {
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    xmin = *lo;
    xmax = *hi;
}

double SearchBandwidth(const std::function<double(double)>& criterion, double lower,
                       double upper, double tol) {
    // Each step shrinks the interval by 0.618, so this cap is never reached
    // from an interval of finite positive bandwidths; it only guards the loop.
    constexpr int kMaxSteps = 2000;
    LineMinimum minimum;
    std::string unused;  // a criterion that cannot fail
    // The criteria report a failed fit as NaN, not through a return value; NeverFails adapts them
    // to the interface of the search.
    SearchInterval(NeverFails(criterion), lower, upper, tol, kMaxSteps, minimum, unused);
    return minimum.x;
}

// Both bounds are found by binary search, so the sample must be ascending. For x = 0, 1, ..., 20
// the margin is 1 and the points 1 and 19 fall on the limits and are left out: first = 2, last =
// 19.
void InsideMargins(const SortedSample& sample, std::size_t& first, std::size_t& last) {
    const double xmin = sample.x.front(), xmax = sample.x.back();
    const double margin = 0.05 * (xmax - xmin);
    const auto begin = sample.x.begin();
    first = static_cast<std::size_t>(
        std::partition_point(begin, sample.x.end(), [&](double v) { return !(xmin + margin < v); }) -
        begin);
    // Starting at first guarantees last >= first. With x = {0, 1} nothing lies inside and both
    // become 1, an empty range.
    last = static_cast<std::size_t>(
        std::partition_point(begin + static_cast<std::ptrdiff_t>(first), sample.x.end(),
                             [&](double v) { return v < xmax - margin; }) -
        begin);
}

std::vector<double> EvaluationGrid(const std::vector<double>& x) {
    if (x.empty()) return {};
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t k = static_cast<std::size_t>(
        std::unique(sorted.begin(), sorted.end()) - sorted.begin());
    // std::unique leaves unspecified values behind the k distinct ones, so the maximum is sorted[k
    // - 1], not sorted.back().
    const double xmin = sorted.front(), xmax = sorted[k - 1];
    // A single distinct value would make the spacing below 0 / 0.
    if (k == 1) return {xmin};
    // Repeated values lower the number of points: x = {3, 1, 1, 7} has k = 3 and gives 1, 4, 7, so
    // a grid point need not be an observation.
    std::vector<double> grid(k);
    for (std::size_t i = 0; i < k; ++i)
        grid[i] = xmin + static_cast<double>(i) * (xmax - xmin) / static_cast<double>(k - 1);
    return grid;
}

bool LeaveOneOut(const std::vector<double>& x, const std::vector<double>& y, std::size_t i,
                 std::vector<double>& xOut, std::vector<double>& yOut, std::string& error) {
    if (y.size() != x.size()) {
        error = "Err: LeaveOneOut: x and y must have same size";
        return false;
    }
    if (x.size() < 2) {
        error = "Dataset too small to leave one out";
        return false;
    }
    if (i >= x.size()) {
        error = "Err: LeaveOneOut: observation " + std::to_string(i) + " is out of range";
        return false;
    }
    // The outputs are written only once the checks have passed. Erasing the same index from both
    // keeps the pairs aligned and in order.
    xOut.assign(x.begin(), x.end());
    yOut.assign(y.begin(), y.end());
    xOut.erase(xOut.begin() + static_cast<std::ptrdiff_t>(i));
    yOut.erase(yOut.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}
