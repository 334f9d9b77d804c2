/*
 * Registers a build method that adds no fitting code of its own: the constructor hands the base
 * class the schedule's law and the form below, and Params() copies the fitted values out as a
 * fixed array.
 */
#include "migration/mod_rogers_castro_wilson.h"

namespace {

const ScheduleMethodForm& Form() {
    static const ScheduleMethodForm form = [] {
        const std::vector<int> all = AllParameters(kMrParamCount);
        // Tests compare the message for too few points exactly: BuildFromSF reports it under
        // sfCountName, without the S, so the two spellings must stay different.
        return ScheduleMethodForm{
            .name = "MOD_ROGERS_CASTRO_WILSON",
            .sfCountName = "MOD_ROGER_CASTRO_WILSON",
            .mpCountName = "MOD_ROGERS_CASTRO_WILSON",
            .minimumPoints = 17,
            .gpMessage = "BuildFromGP not yet implemented",
            .table = all,
            .keys = all,
            .componentKeys = true,
            .modelType = true,
            .tests = true,
            .params = true,
            .paramObj = true,
            .readsTable = true,
            .tableResetsSSE = true,
            .curveAdvice = "MODELTYPE=SCALED or other parameters",
        };
    }();
    return form;
}

}  // namespace

ModRogersCastroWilsonMigrationBuildMethod::ModRogersCastroWilsonMigrationBuildMethod()
    : ScheduleMigrationBuildMethod(ModRogersCastroWilsonLaw(), Form()) {}

ModRogersCastroWilsonParams ModRogersCastroWilsonMigrationBuildMethod::Params() const {
    return ParametersAs<kMrParamCount>();
}

namespace {
// Initialising this constant is what performs the registration.
const bool kRegistered =
    RegisterMigrationBuildMethod<ModRogersCastroWilsonMigrationBuildMethod>("MOD_ROGERS_CASTRO_WILSON");
}  // namespace
