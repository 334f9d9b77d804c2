/*
 * Binds the thirteen-parameter law to the shared schedule build method: the constructor passes the
 * law and one constant form to the base class, and a namespace-scope constant registers the class
 * by name at start-up.
 */
#include "migration/rogers_castro.h"

// Maps table position to parameter index: position 1 holds Alpha1, which is index 4 in a parameter
// group, so table values cannot be copied across unmapped.
const std::array<int, kRcParamCount> kRogersCastroTableOrder = {
    kRcA1, kRcAlpha1, kRcA2, kRcAlpha2, kRcMu2, kRcLambda2, kRcA3, kRcAlpha3, kRcMu3, kRcLambda3, kRcA4, kRcAlpha4, kRcC};

namespace {

const ScheduleMethodForm& Form() {
    static const ScheduleMethodForm form = {
        .name = "ROGERS_CASTRO",
        .sfCountName = "ROGER_CASTRO",
        .mpCountName = "ROGER_CASTRO",
        .minimumPoints = 13,
        .gpMessage = "BuildFromGP not yet implemented for this buildmethod",
        .table = {kRogersCastroTableOrder.begin(), kRogersCastroTableOrder.end()},
        .keys = {kRogersCastroTableOrder.begin(), kRogersCastroTableOrder.end()},
        .componentKeys = true,
        .modelType = true,
        .tests = true,
        .params = true,
        .paramObj = false,
        .readsTable = true,
        .tableResetsSSE = true,
        .curveAdvice = "MODELTYPE=SCALED or other parameters",
    };
    return form;
}

}  // namespace

RogersCastroMigrationBuildMethod::RogersCastroMigrationBuildMethod()
    : ScheduleMigrationBuildMethod(RogersCastroLaw(), Form()) {}

RogersCastroParams RogersCastroMigrationBuildMethod::Params() const {
    return ParametersAs<kRcParamCount>();
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<RogersCastroMigrationBuildMethod>("ROGERS_CASTRO");
}  // namespace
