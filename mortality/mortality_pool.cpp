#include "mortality/mortality_pool.h"

#include "mortality/table_curves.h"

namespace {

// The curve class of each data subtable, the first present winning.
std::unique_ptr<Mortality> NewCurveFor(const Object& obj) {
    if (obj.HasSubtable("DeathRates")) return std::make_unique<AsdrMortality>();
    if (obj.HasSubtable("SurvivalFractions")) return std::make_unique<SurvivalMortality>();
    if (obj.HasSubtable("Parameters")) return std::make_unique<ParamMortality>();
    if (obj.HasSubtable("DeathProbabilities")) return std::make_unique<AsdpMortality>();
    if (obj.HasSubtable("LifeTable")) return std::make_unique<LifeTableMortality>();
    return nullptr;
}

}  // namespace

MortalityPool& MortalityPool::Instance() {
    static MortalityPool pool;
    return pool;
}

// A build reaches the store only to read (a standard by handle), so a
// request for the curve being built is a standard or reference cycle.
MortalityPool::MortalityPool()
    : TypedPool<const Mortality>(Traits{
          .type = "MORTALITY",
          .build = CreateMortality,
          .absentHandle =
              [](const std::string& handle) {
                  return "Err: Mortality object " + handle + " does not exist in the pool.";
              },
          .unknownName =
              [](const std::string& name) { return "Err: " + name + " does not exist in the mortality pool"; },
          .notStored = {},
          .reentered =
              [](const std::string& name) {
                  return "Err: Mortality object " + name +
                         " is needed while it is being built: it names itself, directly or through other objects, "
                         "as a standard or reference.";
              },
          .changedDuringBuild =
              [](const std::string& name) {
                  return "Err: Mortality object " + name + " changed while it was being built.";
              },
      }) {}

std::unique_ptr<Mortality> MortalityPool::CreateMortality(const Object& obj, std::string& err) {
    std::unique_ptr<Mortality> curve = NewCurveFor(obj);
    if (!curve) {
        err = "Unknown mortality type";
        return nullptr;
    }
    if (!curve->SetObj(obj, err)) return nullptr;
    return curve;
}

const Mortality* GetMortality(std::string_view handle, std::string& err) {
    // Looked up once, so that a query does not call Instance each time.
    static MortalityPool& pool = MortalityPool::Instance();
    return pool.Find(handle, err);
}
