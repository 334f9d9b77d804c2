/*
 * Finds or builds the curve of a stored "PCURVE" object and answers the questions asked of it by
 * handle. The queries go through GetPCurve to one shared pool, which calls CreatePCurve when a
 * curve is first needed, so an unknown handle and a refused build both come back as false with a
 * message. Counts are read from the cumulative number N(x) alone; the density that comes with it
 * is dropped.
 */
#include "population/pcurve_pool.h"
#include "mortality/population_counts.h"
#include "store/parameter_table.h"

#include <limits>

std::unique_ptr<PCurve> CreatePCurve(const Object& obj, std::string& err) {
    if (!obj.HasSubtable("Numbers")) {
        err = "Unknown pcurve type";
        return nullptr;
    }
    auto curve = std::make_unique<NumPCurve>();
    // On failure the half-read curve is destroyed here, so the pool never receives an unbuilt one.
    if (!curve->SetObj(obj, err)) return nullptr;
    return curve;
}

PCurvePool& PCurvePool::Instance() {
    // Constructed on the first call, so code that runs during static initialisation also gets a
    // finished pool.
    static PCurvePool pool;
    return pool;
}

PCurvePool::PCurvePool()
    : TypedPool<PCurve>(Traits{
          .type = "PCURVE",
          .build = CreatePCurve,
          .absentHandle =
              [](const std::string& handle) { return "Err: PCurve object " + handle + " does not exist in the pool."; },
          .unknownName = [](const std::string& name) { return "Err: " + name + " does not exist in the pcurve pool"; },
          .notStored = {},
          .reentered = {},
          .changedDuringBuild = {},
      }) {}

const PCurve* GetPCurve(const std::string& handle, std::string& err) {
    return PCurvePool::Instance().Find(handle, err);
}

// Ages 0 to 5 in a group [0, 10) of 125 persons at constant density give 62.5 - 0. The locals keep
// out unchanged when either reading fails.
bool Number(const std::string& handle, double x, double h, double& out, std::string& err) {
    const PCurve* curve = GetPCurve(handle, err);
    if (curve == nullptr) return false;
    double density = 0.0;
    double below = 0.0;
    double upTo = 0.0;
    if (!curve->GetNumber(x, density, below, err)) return false;
    if (!curve->GetNumber(x + h, density, upTo, err)) return false;
    out = upTo - below;
    return true;
}

namespace {

bool BuildsCurve(const std::string& handle, std::string& err) { return GetPCurve(handle, err) != nullptr; }

// The null test comes first, so a missing curve is not dereferenced.
bool NumberBelow(const std::string& handle, double x, double& out, std::string& err) {
    const PCurve* curve = GetPCurve(handle, err);
    double density = 0.0;
    return curve != nullptr && curve->GetNumber(x, density, out, err);
}

// The mortality methods that weigh by exposure read the persons through these.
const bool kCountsSupplied = (SupplyPopulationCounts({BuildsCurve, NumberBelow, Number}), true);

}  // namespace

bool TotalNumber(const std::string& handle, double& out, std::string& err) {
    const PCurve* curve = GetPCurve(handle, err);
    if (curve == nullptr) return false;
    double density = 0.0;
    double total = 0.0;
    if (!curve->GetNumber(std::numeric_limits<double>::infinity(), density, total, err)) return false;
    out = total;
    return true;
}

bool GetPCurveParamsTable(const std::string& handle, PropertyTable& table, std::string& err) {
    const PCurve* curve = GetPCurve(handle, err);
    if (curve == nullptr) return false;
    return curve->GetParametersTable(table, err);
}

bool GetPCurveParams(const std::string& handle, PropertyMatrix& out, std::string& err) {
    PropertyTable table;
    // A failure returns before out is assigned, so the caller's old matrix survives.
    if (!GetPCurveParamsTable(handle, table, err)) return false;
    out = LabelledColumns(table);
    return true;
}
