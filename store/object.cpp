/*
 * Keeps one pool of objects, filed by type and then by base name, with a parallel counter for each
 * name that tells successive versions apart. Types match without regard to case, while names
 * within a type are matched exactly. Handles such as "CURVE:2" are cut at the colon before a
 * lookup, so an old handle reaches the current object. Adding and deleting both end in
 * NotifyObservers, after the maps are up to date.
 */
#include "store/object.h"

#include <algorithm>
#include <limits>

#include "store/text.h"

std::string BaseName(const std::string& handle) { return std::string(BaseNameView(handle)); }

// Without a colon, find gives npos and the whole handle is kept. The view points into the caller's
// characters and must not outlive them.
std::string_view BaseNameView(std::string_view handle) { return handle.substr(0, handle.find(':')); }

ObjectPool& ObjectPool::Instance() {
    static ObjectPool pool;
    return pool;
}

// A first Add of "CURVE" returns "CURVE:0"; adding again, even as "CURVE:0", replaces the object
// and returns "CURVE:1".
std::string ObjectPool::Add(const std::string& name, const std::string& type, const Object& object) {
    const std::string n = BaseName(name);
    std::map<std::string, Object>& objects = m_Objects.At(type);
    std::map<std::string, int>& counters = m_Counters.At(type);
    // Must be read before the object is stored below, or every Add would look like a replacement.
    const bool replacing = objects.count(n) != 0;
    int& counter = counters[n];
    // A counter that has run to its limit starts again at 0 rather than overflow.
    counter = replacing && counter < std::numeric_limits<int>::max() ? counter + 1 : 0;
    // Copied before observers run: one that deletes this name would leave the counter reference
    // dangling.
    const int stored = counter;
    objects[n] = object;
    NotifyObservers(n, type, false);
    return n + ":" + IntToString(stored);
}

bool ObjectPool::Contains(const std::string& name, const std::string& type) {
    return m_Objects.At(type).count(BaseName(name)) != 0;
}

// An absent name gets a default Object inserted, with no counter and no notification; use Find to
// look without inserting.
const Object& ObjectPool::Get(const std::string& name, const std::string& type) {
    return m_Objects.At(type)[BaseName(name)];
}

// The counter goes with the object, so the next Add of the name starts again at 0. Observers are
// told even when nothing was removed and the result is 0.
int ObjectPool::Delete(const std::string& name, const std::string& type) {
    const std::string n = BaseName(name);
    const int removed = static_cast<int>(m_Objects.At(type).erase(n));
    if (std::map<std::string, int>* counters = m_Counters.Find(type)) counters->erase(n);
    NotifyObservers(n, type, true);
    return removed;
}

// Gives -1 for a name without a counter, which differs from the 0 of a first Add.
int ObjectPool::GetCounter(const std::string& name, const std::string& type) {
    const std::map<std::string, int>& counters = m_Counters.At(type);
    const auto found = counters.find(BaseName(name));
    return found == counters.end() ? -1 : found->second;
}

std::vector<std::string> ObjectPool::ListTypes() const {
    std::vector<std::string> types;
    for (const auto& entry : m_Objects.Entries()) types.push_back(entry.first);
    return types;
}

// Lookups through At leave empty entries behind; this drops types that hold neither objects nor
// counters. Observers stay registered.
void ObjectPool::ForgetEmptyTypes() {
    const auto empty = [this](const std::string& type) {
        const std::map<std::string, Object>* held = m_Objects.Find(type);
        const std::map<std::string, int>* counted = m_Counters.Find(type);
        return (held == nullptr || held->empty()) && (counted == nullptr || counted->empty());
    };
    const std::vector<std::string>& objectTypes = m_Objects.Keys();
    const std::vector<std::string>& counterTypes = m_Counters.Keys();
    if (std::none_of(objectTypes.begin(), objectTypes.end(), empty) &&
        std::none_of(counterTypes.begin(), counterTypes.end(), empty)) {
        return;
    }
    // Rebuilt rather than erased one by one: NameMap::Erase walks the key order.
    NameMap<std::map<std::string, Object>> objects;
    NameMap<std::map<std::string, int>> counters;
    for (const std::string& type : m_Objects.Keys()) {
        if (empty(type)) continue;
        std::map<std::string, Object>& held = *m_Objects.Find(type);
        std::map<std::string, int>* counted = m_Counters.Find(type);
        objects.At(type) = std::move(held);
        if (counted != nullptr) counters.At(type) = std::move(*counted);
    }
    // Picks up types that have counters but no entry among the objects; the others were moved by
    // the loop above.
    for (const std::string& type : m_Counters.Keys()) {
        std::map<std::string, int>& counted = *m_Counters.Find(type);
        if (!counted.empty() && !counters.Contains(type)) counters.At(type) = std::move(counted);
    }
    m_Objects = std::move(objects);
    m_Counters = std::move(counters);
}

std::vector<std::string> ObjectPool::ListNames(const std::string& type) {
    std::vector<std::string> names;
    for (const auto& entry : m_Objects.At(type)) names.push_back(entry.first);
    return names;
}

// The raw pointer is kept as given, so the observer must be removed before it is destroyed. Added
// twice, it is told twice; one RemoveObserver drops both.
void ObjectPool::AddObserver(const std::string& type, ObjectObserver* observer) {
    m_Observers.At(type).push_back(observer);
}

void ObjectPool::RemoveObserver(const std::string& type, ObjectObserver* observer) {
    std::vector<ObjectObserver*>& list = m_Observers.At(type);
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void ObjectPool::NotifyObservers(const std::string& name, const std::string& type, bool removed) {
    CountChange();
    // A copy, so that an observer that registers or leaves while being told
    // does not disturb the walk.
    const std::vector<ObjectObserver*> observers = m_Observers.At(type);
    // An observer removed during this walk is still called from the copy, and one added waits for
    // the next change.
    for (ObjectObserver* observer : observers) observer->ObjectChanged(name, type, removed);
}

const Object* ObjectPool::Find(const std::string& name, const std::string& type) const {
    const std::map<std::string, Object>* objects = m_Objects.Find(type);
    if (objects == nullptr) return nullptr;
    const auto found = objects->find(BaseName(name));
    return found == objects->end() ? nullptr : &found->second;
}

PropertyMatrix ListObjectNames(const std::string& type) {
    PropertyMatrix result;
    for (const std::string& name : ObjectPool::Instance().ListNames(ToUpper(type))) {
        result.push_back(PropertyVector{PropertyValue(name)});
    }
    return result;
}

// One row of name and type per object, grouped by type, with names in byte order.
PropertyMatrix ListObjects() {
    ObjectPool& pool = ObjectPool::Instance();
    PropertyMatrix result;
    for (const std::string& type : pool.ListTypes()) {
        for (const std::string& name : pool.ListNames(type)) {
            result.push_back(PropertyVector{PropertyValue(name), PropertyValue(type)});
        }
    }
    return result;
}
