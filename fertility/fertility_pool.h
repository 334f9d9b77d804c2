// The pool of built fertility curves, reached by handle (a name, or a name,
// a colon and a replacement count).
#pragma once

#include <memory>
#include <string>

#include "fertility/fertility_curve.h"
#include "store/typed_pool.h"

// The typed curve of a generic "FERTILITY" object: an AsfrFertility when it
// has a "FertilityRates" subtable (also when it has "Parameters"), else a
// ParamFertility when it has "Parameters", else null with "Unknown
// fertility type"; null with SetObj's message when the build fails.
std::unique_ptr<Fertility> CreateFertility(const Object& obj, std::string& err);

// Observes the store for "FERTILITY" objects; builds each curve on its first
// request and drops it when its object is stored again or deleted.
class FertilityPool final : public TypedPool<Fertility> {
public:
    static FertilityPool& Instance();

private:
    FertilityPool();
};

// The built curve, or null with "Err: Fertility object " + handle + " does
// not exist in the pool." (the handle as passed) or the build's message. The
// pointer stays valid until the object is stored again or deleted.
const Fertility* GetFertility(const std::string& handle, std::string& err);
