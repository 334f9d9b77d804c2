// The mortality pool: builds the curve of a "MORTALITY" object of the object
// store on its first request, keeps it while the object is unchanged, and
// drops it when the store replaces or deletes the object.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mortality/mortality_curve.h"
#include "store/object.h"

// Told when a mortality object was stored (removed false) or deleted.
class MortalityObserver {
public:
    virtual void MortalityChanged(const std::string& name, bool removed) = 0;

protected:
    MortalityObserver() = default;
    MortalityObserver(const MortalityObserver&) = default;
    MortalityObserver& operator=(const MortalityObserver&) = default;
    ~MortalityObserver() = default;
};

class MortalityPool final : public ObjectObserver {
public:
    static MortalityPool& Instance();

    // The pool knows the name (the part of the handle before any colon).
    bool Contains(const std::string& handle) const;
    // The built curve, building it first when needed; null with the message
    // when the name is unknown or the build fails (a failed build is tried
    // again on the next request). A request for a curve while that same
    // curve is being built (an object that names itself, directly or through
    // others, as a standard or reference) fails instead of recursing.
    // The curve stays valid until its object is replaced or deleted.
    const Mortality* Get(const std::string& handle, std::string& err);
    // A new curve of the class that the object's first data subtable
    // selects, read and built; null with the message on failure.
    static std::unique_ptr<Mortality> CreateMortality(const Object& obj, std::string& err);

    void ObjectChanged(std::string name, std::string type, bool removed) override;

    // Dependants are held once each and not owned.
    void AddObserver(MortalityObserver* dependant);
    void RemoveObserver(MortalityObserver* dependant);
    void NotifyObservers(const std::string& name, bool removed) const;

    MortalityPool(const MortalityPool&) = delete;
    MortalityPool& operator=(const MortalityPool&) = delete;

private:
    MortalityPool();
    ~MortalityPool();

    struct Entry {
        std::unique_ptr<Mortality> curve;  // null while unbuilt, after a change or a failed build
        unsigned long long stored = 0;     // the store notice that last set this entry
    };
    std::map<std::string, Entry> m_Curves;
    unsigned long long m_Notices = 0;
    std::vector<MortalityObserver*> m_Observers;
    // Names whose build is running.
    std::set<std::string> m_Building;
};

// The curve of a handle: "Err: Mortality object " + handle + " does not
// exist in the pool." when the pool does not know it, else MortalityPool::Get.
const Mortality* GetMortality(const std::string& handle, std::string& err);
