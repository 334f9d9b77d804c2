/*
 * Turns stored fertility objects into typed curves and serves them by handle from one shared pool.
 * GetFertility forwards to that pool, whose traits name CreateFertility as the builder and supply
 * the wording of its not-found messages.
 */
#include "fertility/fertility_pool.h"

std::unique_ptr<Fertility> CreateFertility(const Object& obj, std::string& err) {
    std::unique_ptr<Fertility> curve;
    if (obj.HasSubtable("FertilityRates")) {
        curve = std::make_unique<AsfrFertility>();
    } else if (obj.HasSubtable("Parameters")) {
        curve = std::make_unique<ParamFertility>();
    } else {
        err = "Unknown fertility type";
        return nullptr;
    }
    // A curve that fails to load is destroyed here by its unique_ptr, so the caller gets null and
    // err, not a partly filled curve.
    if (!curve->SetObj(obj, err)) return nullptr;
    return curve;
}

FertilityPool& FertilityPool::Instance() {
    static FertilityPool pool;
    return pool;
}

FertilityPool::FertilityPool()
    : TypedPool<Fertility>(Traits{
          .type = "FERTILITY",
          .build = CreateFertility,
          .absentHandle =
              [](const std::string& handle) { return "Err: Fertility object " + handle + " does not exist in the pool."; },
          .unknownName = [](const std::string& name) { return "Err: " + name + " does not exist in the fertility pool"; },
          .notStored = {},
          .reentered = {},
          .changedDuringBuild = {},
      }) {}

const Fertility* GetFertility(const std::string& handle, std::string& err) {
    return FertilityPool::Instance().Find(handle, err);
}
