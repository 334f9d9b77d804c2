/*
 * Registers two build methods that smooth rows of probabilities through the shared SmoothRows,
 * differing only in their name and in the penalty handed down: -1.0 for SMOOTHED_ASMP, 0.0 for
 * BSPLINE_ASMP.
 */
#include "migration/pspline_smoothing.h"

PSpline2MigrationBuildMethod::PSpline2MigrationBuildMethod() : PSpline2MigrationBuildMethod("SMOOTHED_ASMP", -1.0) {}

PSpline2MigrationBuildMethod::PSpline2MigrationBuildMethod(std::string name, double penalty)
    : PSplineSmoothingBase(std::move(name), "PSpline2MigrationBuildMethod", penalty) {}

BSpline2MigrationBuildMethod::BSpline2MigrationBuildMethod() : PSpline2MigrationBuildMethod("BSPLINE_ASMP", 0.0) {}

// The life expectancy is not read; result and message are those of SmoothRows.
bool PSpline2MigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                               std::string& err) {
    return SmoothRows(data, err);
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<PSpline2MigrationBuildMethod>("SMOOTHED_ASMP");
const bool kRegisteredUnpenalised = RegisterMigrationBuildMethod<BSpline2MigrationBuildMethod>("BSPLINE_ASMP");
}  // namespace
