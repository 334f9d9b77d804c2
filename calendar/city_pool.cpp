/*
 * Answers lookups of holiday cities by code from two maps: built-ins created up front, and entries
 * for CITY objects found in the data directory or the object store. An entry starts with just the
 * object's name, city name and country; its rules are built on the first GetCity and then kept.
 * The pool observes the store, so a changed object drops its entry and registers afresh. In every
 * lookup an entry hides a built-in with the same code.
 */
#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"
#include "store/text.h"

namespace {
const char* const kCityType = "CITY";
}  // namespace

CityPool& CityPool::Instance() {
    static CityPool pool(DataDirectory::Instance());
    return pool;
}

CityPool::CityPool(DataDirectory& directory) : m_Directory(directory) {
    ObjectPool& store = ObjectPool::Instance();
    for (const std::string& code : HolidayCityRegistry::RegisteredCodes()) {
        m_BuiltIns.emplace(code, HolidayCityRegistry::Create(code));
    }
    for (const std::string& name : m_Directory.ListNames(kCityType)) {
        Object object;
        std::string ignored;  // an unreadable file is skipped
        if (m_Directory.Read(name, kCityType, object, ignored)) Register(object);
    }
    // Runs after the directory scan because Register overwrites: when a file and a stored object
    // carry the same code, the stored one answers.
    for (const std::string& name : store.ListNames(kCityType)) {
        if (const Object* object = store.Find(name, kCityType)) Register(*object);
    }
    store.AddObserver(kCityType, this);
}

CityPool::~CityPool() { ObjectPool::Instance().RemoveObserver(kCityType, this); }

bool CityPool::Contains(const std::string& code) const {
    return m_Entries.count(code) != 0 || m_BuiltIns.count(code) != 0;
}

// The pool owns the returned city, and the pointer dies once its entry is registered again or
// forgotten. If an object's rules fail to build, the lookup fails even where a built-in has that
// code.
const HolidayCity* CityPool::GetCity(const std::string& code, std::string& err) {
    const auto entry = m_Entries.find(code);
    if (entry != m_Entries.end()) {
        if (entry->second.m_City) return entry->second.m_City.get();
        return Build(code, entry->second, err);
    }
    const auto builtIn = m_BuiltIns.find(code);
    if (builtIn != m_BuiltIns.end()) return builtIn->second.get();
    err = "Err: " + code + " does not exist in the city pool";
    return nullptr;
}

// Builds from a copy of the stored object, else from the data directory's
// file; a failed build keeps nothing, so the next request tries again.
const HolidayCity* CityPool::Build(const std::string& code, Entry& entry, std::string& err) {
    Object source;
    if (const Object* stored = ObjectPool::Instance().Find(entry.m_ObjectName, kCityType)) {
        source = *stored;
    } else if (m_Directory.Contains(entry.m_ObjectName, kCityType)) {
        if (!m_Directory.Read(entry.m_ObjectName, kCityType, source, err)) return nullptr;
    } else {
        err = "Err: Object " + entry.m_ObjectName + " of type CITY with city code " + code +
              " does not exist in the pool.";
        return nullptr;
    }
    // On failure BuildCity gives null, so the entry stays unbuilt and the caller gets null with
    // err set by SetObj.
    entry.m_City = BuildCity(source, err);
    return entry.m_City.get();
}

// Needs no built rules, so a city whose build fails still has a name here. An unknown code gives
// an empty string, not an error.
std::string CityPool::GetCityName(const std::string& code) const {
    if (const auto entry = m_Entries.find(code); entry != m_Entries.end()) return entry->second.m_CityName;
    if (const auto builtIn = m_BuiltIns.find(code); builtIn != m_BuiltIns.end()) return builtIn->second->GetCityName();
    return std::string();
}

std::string CityPool::GetCountry(const std::string& code) const {
    if (const auto entry = m_Entries.find(code); entry != m_Entries.end()) return entry->second.m_Country;
    if (const auto builtIn = m_BuiltIns.find(code); builtIn != m_BuiltIns.end()) return builtIn->second->GetCountry();
    return std::string();
}

std::vector<std::string> CityPool::ListCodes() const {
    // The map drops codes held by both sources and sorts by byte, so ~MON comes after ZZZ.
    std::map<std::string, bool> codes;
    for (const auto& entry : m_Entries) codes.emplace(entry.first, true);
    for (const auto& builtIn : m_BuiltIns) codes.emplace(builtIn.first, true);
    std::vector<std::string> list;
    for (const auto& code : codes) list.push_back(code.first);
    return list;
}

void CityPool::ObjectChanged(std::string name, std::string type, bool removed) {
    if (ToUpper(type) != kCityType) return;
    name = BaseName(name);
    // The object may now carry another code (or none): whatever it carried
    // before is forgotten first, so that no code answers with stale rules.
    Forget(name);
    if (removed) return;
    if (const Object* object = ObjectPool::Instance().Find(name, kCityType)) Register(*object);
}

void CityPool::Register(const Object& object) {
    std::string ignored;  // an object that is no city is skipped without a message
    if (!CheckCityObject(object, ignored)) return;
    Entry& entry = m_Entries[PropertyText(object, "City")];
    entry.m_ObjectName = object.m_Name;
    entry.m_CityName = PropertyText(object, "CityName");
    entry.m_Country = PropertyText(object, "Country");
    // Drops rules built from the earlier object; the next GetCity builds from the new one.
    entry.m_City.reset();
}

void CityPool::Forget(const std::string& objectName) {
    // Entries are keyed by code, so finding an object's name takes a full scan. Erase returns the
    // next iterator, which is why the loop header doesn't advance.
    for (auto entry = m_Entries.begin(); entry != m_Entries.end();) {
        entry = entry->second.m_ObjectName == objectName ? m_Entries.erase(entry) : std::next(entry);
    }
}

std::unique_ptr<HolidayCity> CityPool::BuildCity(const Object& object, std::string& err) {
    auto city = std::make_unique<ObjHolidayCity>();
    if (!city->SetObj(object, err)) return nullptr;
    return city;
}
