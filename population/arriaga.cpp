/*
 * Re-splits each pair of adjacent groups using the totals of neighbouring pairs, and registers
 * this smoothing as the ARRIAGA build method.
 */
#include <cstddef>

#include "population/five_year_groups.h"
#include "population/graduation.h"

// Needs at least three totals, since each end formula reads two neighbours. Only one half is
// passed to round; the other is the remainder, so a pair still adds up to its total.
std::vector<double> ArriagaHalves(const std::vector<double>& totals, double (*round)(double)) {
    const std::size_t pairs = totals.size();
    std::vector<double> halves(2 * pairs);
    for (std::size_t k = 0; k < pairs; ++k) {
        const double t = totals[k];
        if (k == 0) {
            halves[1] = round((8.0 * t + 5.0 * totals[1] - totals[2]) / 24.0);
            halves[0] = t - halves[1];
        } else if (k + 1 < pairs) {
            // Totals 300, 240, 180 give (2640 - 300 + 360) / 24 = 112.5 here, leaving 127.5 for
            // the lower half.
            halves[2 * k + 1] = round((11.0 * t - totals[k - 1] + 2.0 * totals[k + 1]) / 24.0);
            halves[2 * k] = t - halves[2 * k + 1];
        } else {
            halves[2 * k] = round((8.0 * t + 5.0 * totals[k - 1] - totals[k - 2]) / 24.0);
            halves[2 * k + 1] = t - halves[2 * k];
        }
    }
    return halves;
}

std::vector<double> SmoothArriagaPairs(const std::vector<double>& groups, std::size_t first) {
    std::vector<double> totals;
    // An odd group left at the end joins no pair and keeps its value, as do those before first.
    for (std::size_t i = first; i + 1 < groups.size(); i += 2) totals.push_back(groups[i] + groups[i + 1]);
    const std::vector<double> halves = ArriagaHalves(totals, [](double v) { return v; });
    std::vector<double> smoothed = groups;
    for (std::size_t k = 0; k < halves.size(); ++k) smoothed[first + k] = halves[k];
    return smoothed;
}

bool SmoothArriaga(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err) {
    // Six groups make the three pairs that ArriagaHalves needs.
    if (groups.size() < 6) {
        err = "Arriaga: Must have at least six groups";
        return false;
    }
    smoothed = SmoothArriagaPairs(groups, 0);
    return true;
}

ArriagaPCurveBuildMethod::ArriagaPCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve not yet built", SmoothArriaga, kSpragueSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<ArriagaPCurveBuildMethod>("ARRIAGA");
}  // namespace
