#include "mortality/mortality_pool.h"

#include <algorithm>
#include <functional>

#include "store/text.h"

namespace {

constexpr const char* kType = "MORTALITY";

// Removes a name from the names being built when the build ends, whichever way.
class BuildingMark {
public:
    BuildingMark(std::set<std::string>& building, const std::string& name) : m_Building(building), m_Name(name) {
        m_Building.insert(m_Name);
    }
    ~BuildingMark() { m_Building.erase(m_Name); }
    BuildingMark(const BuildingMark&) = delete;
    BuildingMark& operator=(const BuildingMark&) = delete;

private:
    std::set<std::string>& m_Building;
    std::string m_Name;
};

// The curve class of each data subtable, the first present winning.
std::unique_ptr<Mortality> NewCurveFor(const Object& obj) {
    if (obj.HasSubtable("DeathRates")) return std::make_unique<AsdrMortality>();
    if (obj.HasSubtable("SurvivalFractions")) return std::make_unique<SurvivalMortality>();
    return nullptr;
}

}  // namespace

MortalityPool& MortalityPool::Instance() {
    static MortalityPool pool;
    return pool;
}

MortalityPool::MortalityPool() {
    ObjectPool& store = ObjectPool::Instance();
    for (const std::string& name : store.ListNames(kType)) m_Curves[name].stored = ++m_Notices;
    store.AddObserver(kType, this);
}

MortalityPool::~MortalityPool() { ObjectPool::Instance().RemoveObserver(kType, this); }

bool MortalityPool::Contains(const std::string& handle) const { return m_Curves.count(BaseName(handle)) != 0; }

const Mortality* MortalityPool::Get(const std::string& handle, std::string& err) {
    const std::string name = BaseName(handle);
    auto found = m_Curves.find(name);
    if (found == m_Curves.end()) {
        err = "Err: " + name + " does not exist in the mortality pool";
        return nullptr;
    }
    if (found->second.curve) return found->second.curve.get();
    if (m_Building.count(name) != 0) {
        err = "Err: Mortality object " + name +
              " is needed while it is being built: it names itself, directly or through other objects, as a "
              "standard or reference.";
        return nullptr;
    }
    const Object* obj = ObjectPool::Instance().Find(name, kType);
    if (obj == nullptr) {
        err = "Err: Object " + name + " of type MORTALITY does not exist in the pool.";
        return nullptr;
    }
    const unsigned long long stored = found->second.stored;
    std::unique_ptr<Mortality> curve;
    {
        const BuildingMark mark(m_Building, name);
        curve = CreateMortality(*obj, err);
    }
    if (!curve) return nullptr;
    // A build reaches the store only to read (a standard by handle); should
    // the object have changed meanwhile, the curve read what is gone.
    found = m_Curves.find(name);
    if (found == m_Curves.end() || found->second.stored != stored) {
        err = "Err: Mortality object " + name + " changed while it was being built.";
        return nullptr;
    }
    found->second.curve = std::move(curve);
    return found->second.curve.get();
}

std::unique_ptr<Mortality> MortalityPool::CreateMortality(const Object& obj, std::string& err) {
    std::unique_ptr<Mortality> curve = NewCurveFor(obj);
    if (!curve) {
        err = "Unknown mortality type";
        return nullptr;
    }
    if (!curve->SetObj(obj, err)) return nullptr;
    return curve;
}

void MortalityPool::ObjectChanged(std::string name, std::string type, bool removed) {
    if (ToUpper(type) != kType) return;
    const std::string key = BaseName(name);
    if (removed) {
        m_Curves.erase(key);
    } else {
        Entry& entry = m_Curves[key];
        entry.curve.reset();
        entry.stored = ++m_Notices;
    }
    NotifyObservers(key, removed);
}

void MortalityPool::AddObserver(MortalityObserver* dependant) {
    m_Observers.push_back(dependant);
    std::sort(m_Observers.begin(), m_Observers.end(), std::less<MortalityObserver*>());
    m_Observers.erase(std::unique(m_Observers.begin(), m_Observers.end()), m_Observers.end());
}

void MortalityPool::RemoveObserver(MortalityObserver* dependant) {
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), dependant), m_Observers.end());
}

void MortalityPool::NotifyObservers(const std::string& name, bool removed) const {
    const std::vector<MortalityObserver*> observers = m_Observers;
    for (MortalityObserver* dependant : observers) dependant->MortalityChanged(name, removed);
}

const Mortality* GetMortality(const std::string& handle, std::string& err) {
    MortalityPool& pool = MortalityPool::Instance();
    if (!pool.Contains(handle)) {
        err = "Err: Mortality object " + handle + " does not exist in the pool.";
        return nullptr;
    }
    return pool.Get(handle, err);
}
