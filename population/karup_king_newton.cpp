/*
 * Resplits pairs of neighbouring groups from the totals of the pairs around them and registers the
 * method built on this smoothing.
 */
#include <cstddef>

#include "population/five_year_groups.h"
#include "population/graduation.h"

bool SmoothKarupKingNewton(const std::vector<double>& groups, std::vector<double>& smoothed, std::string&) {
    const auto T = [&groups](std::size_t i) { return groups[i] + groups[i + 1]; };
    smoothed = groups;
    // A pair needs another pair on both sides, so the first two groups and the last two or three
    // stay as given; fewer than six groups come back unchanged.
    for (std::size_t i = 2; i + 3 < groups.size(); i += 2) {
        smoothed[i] = T(i) / 2.0 + (T(i - 2) - T(i + 2)) / 16.0;
        smoothed[i + 1] = T(i) - smoothed[i];
    }
    return true;
}

// Split by Karup-King's multipliers.
KarupKingNewtonPCurveBuildMethod::KarupKingNewtonPCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve not yet built", SmoothKarupKingNewton, kKarupKingSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<KarupKingNewtonPCurveBuildMethod>("KARUP_KING_NEWTON");
}  // namespace
