#include "migration/rogers_castro_wilson.h"

#include <algorithm>

namespace {

const ScheduleMethodForm& Form() {
    static const ScheduleMethodForm form = [] {
        std::vector<int> all;
        for (int k = 0; k < kRwParamCount; ++k) all.push_back(k);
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
    RogersCastroWilsonParams p{};
    std::copy(Parameters().begin(), Parameters().end(), p.begin());
    return p;
}

namespace {
const bool kRegistered =
    RegisterMigrationBuildMethod<RogersCastroWilsonMigrationBuildMethod>("ROGERS_CASTRO_WILSON");
}  // namespace
