/*
 * Smooths groups through SmoothArriagaPairs once there are enough of them, and registers the build
 * method that uses it.
 */
#include "population/five_year_groups.h"
#include "population/graduation.h"

bool SmoothModArriaga(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err) {
    // Checked first so that smoothed is untouched on failure: six groups fail, seven pass.
    if (groups.size() < 7) {
        err = "ModArriaga: Must have at least seven groups";
        return false;
    }
    smoothed = SmoothArriagaPairs(groups, 1);
    return true;
}

ModArriagaPCurveBuildMethod::ModArriagaPCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve not yet built", SmoothModArriaga, kSpragueSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<ModArriagaPCurveBuildMethod>("MOD_ARRIAGA");
}  // namespace
