/*
 * Narrows the thirteen-parameter law to seven by form and by fit: the form lists only the
 * childhood, labour and constant keys, and PrepareFit holds the other two components out of the
 * model.
 */
#include "migration/rogers_castro7.h"

namespace {

const ScheduleMethodForm& Form() {
    static const ScheduleMethodForm form = {
        .name = "ROGERS_CASTRO7",
        .sfCountName = "ROGER_CASTRO7",
        .mpCountName = "ROGER_CASTRO7",
        .minimumPoints = 7,
        .gpMessage = "BuildFromGP not yet implemented for this buildmethod",
        .table = {kRcA1, kRcAlpha1, kRcA2, kRcAlpha2, kRcMu2, kRcLambda2, kRcC},
        .keys = {kRcA1, kRcA2, kRcAlpha1, kRcAlpha2, kRcLambda2, kRcMu2, kRcC},
        .componentKeys = false,
        .modelType = false,
        .tests = false,
        .params = false,
        .paramObj = false,
        .readsTable = false,
        .tableResetsSSE = false,
        .curveAdvice = "other parameters",
    };
    return form;
}

}  // namespace

RogersCastro7MigrationBuildMethod::RogersCastro7MigrationBuildMethod()
    : ScheduleMigrationBuildMethod(RogersCastroLaw(), Form()) {}

// Bits follow the component positions in the law: 1u << 2 | 1u << 3 is 12, which leaves childhood
// (bit 0) and labour (bit 1) untouched.
void RogersCastro7MigrationBuildMethod::PrepareFit(ScheduleFit& model) const {
    // A3 = A4 = 0 and their components fixed; the other parameters of those
    // components no longer matter, and are held at 0 with them.
    model.HoldComponents(1u << kRcRetirement | 1u << kRcElderly);
}

// Still thirteen values, so the kRc indices and RogersCastroModel::Value work on the result
// unchanged.
RogersCastroParams RogersCastro7MigrationBuildMethod::Params() const {
    return ParametersAs<kRcParamCount>();
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<RogersCastro7MigrationBuildMethod>("ROGERS_CASTRO7");
}  // namespace
