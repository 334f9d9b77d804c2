/*
 * Builds a migration curve in two stages: a hybrid-intensity curve is made from the probabilities
 * or rates, then its single-year probabilities become the observations of the base class's fit.
 * Both inputs meet in FitPreliminary, so they differ only in how the preliminary curve is made.
 */
#include "migration/ptopals.h"

PTopalsMigrationBuildMethod::PTopalsMigrationBuildMethod()
    : PTopalsBase("OLD_PTOPALS", "PTopalsMigrationBuildMethod", 2.0, 0.0) {}

bool PTopalsMigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                              std::string& err) {
    HybridIntensityMigrationBuildMethod preliminary;
    if (!PreliminaryFromMP(data, PreprocessingFailure(), preliminary, err)) return false;
    return FitPreliminary(preliminary, err);
}

bool PTopalsMigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    HybridIntensityMigrationBuildMethod preliminary;
    if (!PreliminaryFromMR(data, PreprocessingFailure(), preliminary, err)) return false;
    return FitPreliminary(preliminary, err);
}

// The single years k = 0 .. MaxAge of the preliminary curve are the rows.
bool PTopalsMigrationBuildMethod::FitPreliminary(const HybridIntensityMigrationBuildMethod& preliminary,
                                                 std::string& err) {
    // Bad extra info ends the fit before any probability is computed.
    if (!ParseExtraInfo(err)) return false;
    std::vector<Observation> years;
    // The bound is inclusive: a MaxAge of 80 gives 81 rows, the last from 80 to 81.
    for (int k = 0; k <= MaxAge(); ++k) {
        Observation o{static_cast<double>(k), k + 1.0, 0.0};
        if (!PreliminaryProbability(preliminary, o.x, o.xend, o.y, err)) return false;
        years.push_back(o);
    }
    return FitObservations(years, err);
}

namespace {
// The initialiser does the registering during static initialisation, so no explicit call is
// needed.
const bool kRegistered = RegisterMigrationBuildMethod<PTopalsMigrationBuildMethod>("OLD_PTOPALS");
}  // namespace
