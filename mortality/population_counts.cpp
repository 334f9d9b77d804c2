/*
 * Keeps one process-wide set of function pointers and forwards each question about a population
 * curve to it. The pointers start out null, and a query whose pointer is null fails through
 * NoCurve with the handle in its message.
 */
#include "mortality/population_counts.h"

namespace {

// Constructed on first use, so another file's static initialiser can supply the counts whatever
// the order of initialisation.
PopulationCounts& Supplied() {
    static PopulationCounts counts{};
    return counts;
}

bool NoCurve(const std::string& handle, std::string& err) {
    err = "Err: PCurve object " + handle + " does not exist in the pool.";
    return false;
}

}  // namespace

void SupplyPopulationCounts(const PopulationCounts& counts) { Supplied() = counts; }

bool CheckPopulationCurve(const std::string& handle, std::string& err) {
    const PopulationCounts& counts = Supplied();
    return counts.check != nullptr ? counts.check(handle, err) : NoCurve(handle, err);
}

bool PersonsBelow(const std::string& handle, double x, double& out, std::string& err) {
    const PopulationCounts& counts = Supplied();
    return counts.below != nullptr ? counts.below(handle, x, out, err) : NoCurve(handle, err);
}

bool PersonsBetween(const std::string& handle, double x, double h, double& out, std::string& err) {
    const PopulationCounts& counts = Supplied();
    return counts.between != nullptr ? counts.between(handle, x, h, out, err) : NoCurve(handle, err);
}
