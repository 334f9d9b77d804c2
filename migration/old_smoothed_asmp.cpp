/*
 * Smooths a preliminary hybrid-intensity curve made from migration probabilities, and registers
 * two variants by name during static initialisation. Both go through the same constructor and
 * differ here only in name and penalty.
 */
#include "migration/pspline_smoothing.h"

PSplineMigrationBuildMethod::PSplineMigrationBuildMethod() : PSplineMigrationBuildMethod("OLD_SMOOTHED_ASMP", -1.0) {}

PSplineMigrationBuildMethod::PSplineMigrationBuildMethod(std::string name, double penalty)
    : PSplineSmoothingBase(std::move(name), "PSplineMigrationBuildMethod", penalty) {}

// The penalty passed is 0, where the other variant passes -1.
BSplineMigrationBuildMethod::BSplineMigrationBuildMethod() : PSplineMigrationBuildMethod("OLD_BSPLINE_ASMP", 0.0) {}

bool PSplineMigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                              std::string& err) {
    HybridIntensityMigrationBuildMethod preliminary;
    // The open-interval life expectancy is ignored; the preliminary curve comes from data alone.
    if (!PreliminaryFromMP(data, PreprocessingFailure(), preliminary, err)) return false;
    return SmoothCurve(preliminary, err);
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<PSplineMigrationBuildMethod>("OLD_SMOOTHED_ASMP");
const bool kRegisteredUnpenalised = RegisterMigrationBuildMethod<BSplineMigrationBuildMethod>("OLD_BSPLINE_ASMP");
}  // namespace
