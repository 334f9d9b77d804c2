// The mortality pool: builds the curve of a "MORTALITY" object of the object
// store on its first request, keeps it while the object is unchanged, and
// drops it when the store replaces or deletes the object. The mechanism is the
// shared TypedPool; this pool supplies the curve builder and its messages.
#pragma once

#include <memory>
#include <string>

#include "mortality/mortality_curve.h"
#include "store/object.h"
#include "store/typed_pool.h"

// Told when a mortality object was stored (removed false) or deleted.
class MortalityObserver : public PoolObserver {
public:
    virtual void MortalityChanged(const std::string& name, bool removed) = 0;

    void PoolObjectChanged(const std::string& name, bool removed) final { MortalityChanged(name, removed); }

protected:
    MortalityObserver() = default;
    MortalityObserver(const MortalityObserver&) = default;
    MortalityObserver& operator=(const MortalityObserver&) = default;
    ~MortalityObserver() = default;
};

// Contains(handle): the pool knows the name (the part of the handle before
// any colon). Get(handle, err): the built curve, building it first when
// needed; null with the message when the name is unknown or the build fails
// (a failed build is tried again on the next request). A request for a curve
// while that same curve is being built (an object that names itself,
// directly or through others, as a standard or reference) fails instead of
// recursing. The curve stays valid until its object is replaced or deleted.
// AddObserver and RemoveObserver: dependants are held once each and not owned.
class MortalityPool final : public TypedPool<const Mortality> {
public:
    static MortalityPool& Instance();

    // A new curve of the class that the object's first data subtable
    // selects, read and built; null with the message on failure.
    static std::unique_ptr<Mortality> CreateMortality(const Object& obj, std::string& err);

private:
    MortalityPool();
    ~MortalityPool() = default;
};

// The curve of a handle: "Err: Mortality object " + handle + " does not
// exist in the pool." when the pool does not know it, else MortalityPool::Get.
const Mortality* GetMortality(std::string_view handle, std::string& err);
