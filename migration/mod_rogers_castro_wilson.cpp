#include "migration/mod_rogers_castro_wilson.h"

#include <algorithm>

namespace {

const ScheduleMethodForm& Form() {
    static const ScheduleMethodForm form = [] {
        std::vector<int> all;
        for (int k = 0; k < kMrParamCount; ++k) all.push_back(k);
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
    ModRogersCastroWilsonParams p{};
    std::copy(Parameters().begin(), Parameters().end(), p.begin());
    return p;
}

namespace {
const bool kRegistered =
    RegisterMigrationBuildMethod<ModRogersCastroWilsonMigrationBuildMethod>("MOD_ROGERS_CASTRO_WILSON");
}  // namespace
