/*
 * Turns observed fertility rows and their smoothed rates into the curve that answers queries.
 * KeptRows selects the rows, and BuildSmoothed overwrites their rates by position, so the smoothed
 * list must follow the same order. BuildHybrid replaces the current curve only after the new one
 * has been built.
 */
#include "fertility/smoothed_fert.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "store/numbers.h"

bool HybridEndedFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    return m_Hybrid.GetFR(x, f, F, err);
}

bool HybridEndedFertBuildMethod::BuildHybrid(const FertData& rows, std::string& err) {
    HybridFertBuildMethod next;
    if (!next.BuildFromFR(rows, err)) return false;
    m_Hybrid = std::move(next);
    return true;
}

bool SmoothedFertBuildMethod::KeptRows(const FertData& data, double maxAge, FertData& kept, std::string& err) {
    FertData prepared;
    // The prepared copy serves only the check; the rows kept below come from the raw data.
    PrepareFertData(data, prepared, err);
    if (!CheckFertData(prepared, err)) return false;
    kept = FertData{};
    for (std::size_t i = 0; i < data.x.size(); ++i) {
        // Written as a negated <= so that a NaN start age is dropped too.
        if (!(data.x[i] <= maxAge) || data.use[i] == 0.0) continue;
        kept.x.push_back(data.x[i]);
        kept.xend.push_back(data.xend[i]);
        kept.use.push_back(data.use[i]);
        kept.fr.push_back(data.fr[i]);
    }
    kept.n = static_cast<int>(kept.x.size());
    return true;
}

// The hybrid curve keeps a negative average as it is, and every total over
// the curve would count it; a rate is never below 0.
bool SmoothedFertBuildMethod::BuildSmoothed(FertData kept, const std::vector<double>& smoothed, std::string& err) {
    for (std::size_t i = 0; i < kept.fr.size(); ++i) {
        if (!std::isfinite(smoothed[i])) {
            err = "Smoothed fertility rate is not a number at age " + FormatNumber(kept.x[i]);
            return false;
        }
        kept.fr[i] = smoothed[i] < 0.0 ? 0.0 : smoothed[i];
    }
    return BuildHybrid(kept, err);
}
