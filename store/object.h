// Generic objects and the registry that keeps them under their type and name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/name_map.h"
#include "store/property_value.h"

// An object's body (property name to values) and each subtable (column name
// to column).
using PropertyTable = NameMap<PropertyVector>;
// An object's subtables by name.
using SubtableMap = NameMap<PropertyTable>;

// A named model object as read from the worksheet or a file: a name, an
// upper-case type, a body of properties and named subtables. A value type.
struct Object {
    std::string m_Name;
    std::string m_Type;
    PropertyTable m_Body;
    SubtableMap m_Subtables;

    bool HasProperty(const std::string& name) const { return m_Body.Contains(name); }
    bool HasSubtable(const std::string& name) const { return m_Subtables.Contains(name); }
    // Replace the whole vector or table; a new name goes to the end of the order.
    void SetProperty(const std::string& name, const PropertyVector& values) { m_Body.At(name) = values; }
    void SetSubtable(const std::string& name, const PropertyTable& table) { m_Subtables.At(name) = table; }

    bool operator==(const Object&) const = default;
};

// Told of every store (removed false) and deletion request (removed true) of
// an object of the type it registered for. The registry does not own it.
class ObjectObserver {
public:
    virtual void ObjectChanged(std::string name, std::string type, bool removed) = 0;

protected:
    ObjectObserver() = default;
    ObjectObserver(const ObjectObserver&) = default;
    ObjectObserver& operator=(const ObjectObserver&) = default;
    ~ObjectObserver() = default;
};

// The text before the first colon of a handle, or the whole text.
std::string BaseName(const std::string& handle);
// The same as a view into handle, without a copy.
std::string_view BaseNameView(std::string_view handle);

// The registry of generic objects. Types compare ignoring case, names
// case-sensitively by byte value. Every name argument may be a handle.
class ObjectPool {
public:
    static ObjectPool& Instance();

    // Store a copy under (type, BaseName(name)), replacing an object of that
    // name; the counter starts at 0 and rises with each replacement. Observers
    // are told before it returns. Returns the handle "name:counter".
    std::string Add(const std::string& name, const std::string& type, const Object& object);
    bool Contains(const std::string& name, const std::string& type);
    // Only for names that Contains confirms.
    const Object& Get(const std::string& name, const std::string& type);
    // Remove the object and its counter; observers are told even when nothing
    // was removed. Returns the number removed (0 or 1).
    int Delete(const std::string& name, const std::string& type);
    // The replacement counter, or -1 when the name holds none.
    int GetCounter(const std::string& name, const std::string& type);
    // Every type named here since the last ForgetEmptyTypes, ascending
    // ignoring case.
    std::vector<std::string> ListTypes() const;
    // Forgets the types that hold no object and no replacement counter, so
    // that a store emptied of its objects lists no types (observers stay).
    void ForgetEmptyTypes();
    // Names stored under the type, ascending by byte value.
    std::vector<std::string> ListNames(const std::string& type);

    void AddObserver(const std::string& type, ObjectObserver* observer);
    void RemoveObserver(const std::string& type, ObjectObserver* observer);
    void NotifyObservers(const std::string& name, const std::string& type, bool removed);

    // Lookups that never create a type or a name: null when absent.
    const Object* Find(const std::string& name, const std::string& type) const;

    // Counts the events after which what a build found may no longer hold:
    // every notice (store or deletion request, of any type) and, through
    // CountChange, every change of the data directory's catalogue, every
    // object read from a file and every request refused because its object
    // was being built. What was worked out while the count stayed the same
    // still holds.
    std::uint64_t ChangeCount() const { return m_ChangeCount; }
    void CountChange() { ++m_ChangeCount; }

    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

private:
    ObjectPool() = default;

    NameMap<std::map<std::string, Object>> m_Objects;
    NameMap<std::map<std::string, int>> m_Counters;
    NameMap<std::vector<ObjectObserver*>> m_Observers;
    std::uint64_t m_ChangeCount = 0;
};

// One vector per name stored under ToUpper(type), each holding the name as a
// String value.
PropertyMatrix ListObjectNames(const std::string& type);
// One vector per stored object holding its name and type as String values,
// types in ListTypes order and names in ListNames order.
PropertyMatrix ListObjects();
