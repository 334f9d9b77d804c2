/*
 * Redistributes inner ten-year pairs of five-year counts according to their neighbouring pairs,
 * keeping the pair totals, and registers this smoothing as a build method.
 */
#include <cmath>
#include <cstddef>

#include "population/five_year_groups.h"
#include "population/graduation.h"

bool SmoothCarrierFarrag(const std::vector<double>& groups, std::vector<double>& smoothed, std::string&) {
    const auto T = [&groups](std::size_t i) { return groups[i] + groups[i + 1]; };
    smoothed = groups;
    for (std::size_t i = 2; i + 3 < groups.size(); i += 2) {
        const double before = T(i - 2);
        const double after = T(i + 2);
        // The ratio of the neighbouring pairs needs both to hold persons.
        if (!(before > 0.0 && after > 0.0)) continue;
        // Neighbours of 160 and 10 give a fourth root of 2, so the older group gets a third of the
        // pair; the younger takes the remainder, which preserves the total.
        smoothed[i + 1] = T(i) / (1.0 + std::pow(before / after, 0.25));
        smoothed[i] = T(i) - smoothed[i + 1];
    }
    return true;
}

CarrierFarragPCurveBuildMethod::CarrierFarragPCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve not yet built", SmoothCarrierFarrag, kSpragueSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<CarrierFarragPCurveBuildMethod>("CARRIER_FARRAG");
}  // namespace
