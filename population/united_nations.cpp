/*
 * Smooths the five-year groups with a five-term moving average before the base class splits them
 * with kSpragueSplit.
 */
#include <cstddef>

#include "population/five_year_groups.h"
#include "population/graduation.h"

bool SmoothUnitedNations(const std::vector<double>& groups, std::vector<double>& smoothed, std::string&) {
    const std::vector<double>& g = groups;
    smoothed = groups;
    if (g.size() < 5) return true;
    for (std::size_t i = 2; i + 2 < g.size(); ++i) {
        // The weights add up to 16, so equal groups stay as they are; 100, 100, 100, 140, 140
        // gives 107.5 in the middle.
        smoothed[i] = (-g[i - 2] + 4.0 * g[i - 1] + 10.0 * g[i] + 4.0 * g[i + 1] - g[i + 2]) / 16.0;
    }
    return true;
}

UnitedNationsPCurveBuildMethod::UnitedNationsPCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve not yet built", SmoothUnitedNations, kSpragueSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<UnitedNationsPCurveBuildMethod>("UNITED_NATIONS");
}  // namespace
