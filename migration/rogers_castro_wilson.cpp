/*
 * Configures the shared schedule build method for the sixteen-parameter schedule. The constructor
 * hands the base class the law, which holds the mathematics, and the form, which holds names,
 * limits and accepted options; the base does the building.
 */
#include "migration/rogers_castro_wilson.h"

namespace {

const ScheduleMethodForm& Form() {
    static const ScheduleMethodForm form = [] {
        const std::vector<int> all = AllParameters(kRwParamCount);
        return ScheduleMethodForm{
            .name = "ROGERS_CASTRO_WILSON",
            .sfCountName = "ROGER_CASTRO_WILSON",
            .mpCountName = "ROGERS_CASTRO_WILSON",
            .minimumPoints = 16,
            .gpMessage = "BuildFromGP not yet implemented",
            .table = all,
            .keys = all,
            .componentKeys = true,
            .modelType = true,
            .tests = true,
            .params = true,
            .paramObj = true,
            .readsTable = true,
            .tableResetsSSE = false,
            .curveAdvice = "MODELTYPE=SCALED or other parameters",
        };
    }();
    return form;
}

}  // namespace

RogersCastroWilsonMigrationBuildMethod::RogersCastroWilsonMigrationBuildMethod()
    : ScheduleMigrationBuildMethod(RogersCastroWilsonLaw(), Form()) {}

RogersCastroWilsonParams RogersCastroWilsonMigrationBuildMethod::Params() const {
    return ParametersAs<kRwParamCount>();
}

namespace {
// The initializer runs for its side effect, registering the class under this name at program
// start, before a build can ask for it.
const bool kRegistered =
    RegisterMigrationBuildMethod<RogersCastroWilsonMigrationBuildMethod>("ROGERS_CASTRO_WILSON");
}  // namespace
