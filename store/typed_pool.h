// The cache of built typed objects for one object type: the mechanism shared
// by the mortality, population-curve, fertility and migration pools.
//
// A pool knows every name the store holds under its type, builds the typed
// object of a name on its first request, keeps it, and drops it when the
// store reports that the generic object was replaced or deleted; the next
// request builds again. A build that fails is remembered with its message,
// which answers every request at once until the store changes in any way
// (ObjectPool::ChangeCount), since the build may have read, or looked for
// and missed, any object; a build during which the count moved (it read a
// file, stored something, or met an object that was being built) is not
// remembered. A concrete pool supplies its type, its builder and
// its messages, and usually derives from TypedPool to add its singleton:
//
//   class PCurvePool final : public TypedPool<PCurve> {
//   public:
//       static PCurvePool& Instance() { static PCurvePool pool; return pool; }
//   private:
//       PCurvePool() : TypedPool<PCurve>(MakeTraits()) {}
//   };
//
// The pool registers with the store in its constructor, after it has made
// sure that the store exists (ObjectPool::Instance), so that the store,
// constructed first, is destroyed after every pool that observes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/object.h"
#include "store/text.h"

// A dependant of a typed pool, told after the pool dropped the typed object
// of name (removed: the generic object was deleted, else stored again). The
// pool does not own it; it must leave the pool (RemoveObserver) before it dies.
class PoolObserver {
public:
    virtual void PoolObjectChanged(const std::string& name, bool removed) = 0;

protected:
    PoolObserver() = default;
    PoolObserver(const PoolObserver&) = default;
    PoolObserver& operator=(const PoolObserver&) = default;
    ~PoolObserver() = default;
};

// The shared messages of every pool.
// A request for name while the pool is building name: the object refers to
// itself, directly or through other objects.
std::string PoolReentryMessage(const std::string& name, const std::string& type);
// The generic object of name was stored again or deleted while its typed
// object was being built, so that build no longer matches the store.
std::string PoolChangedDuringBuildMessage(const std::string& name, const std::string& type);
// A name the pool knows but the store does not hold:
// "Err: Object " + name + " of type " + type + " does not exist in the pool.".
std::string PoolNotStoredMessage(const std::string& name, const std::string& type);

template <class T>
class TypedPool : public ObjectObserver {
public:
    // Builds the typed object of a generic object; null with a message.
    using Builder = std::function<std::unique_ptr<T>(const Object& object, std::string& err)>;
    // A message about a handle or name.
    using Message = std::function<std::string(const std::string& text)>;

    struct Traits {
        std::string type;     // the object type observed, upper case ("PCURVE")
        Builder build;
        Message absentHandle;  // Find of a handle the pool does not hold (given the handle as passed)
        Message unknownName;   // Get of a name the pool does not hold (given the base name)
        Message notStored;     // a known name the store no longer holds; PoolNotStoredMessage when empty
        // A pool that words these itself; empty: the shared messages above.
        Message reentered;           // PoolReentryMessage
        Message changedDuringBuild;  // PoolChangedDuringBuildMessage
    };

    explicit TypedPool(Traits traits) : m_Traits(std::move(traits)) {
        ObjectPool& store = ObjectPool::Instance();
        for (const std::string& name : store.ListNames(m_Traits.type)) m_Entries.emplace(name, Entry{});
        store.AddObserver(m_Traits.type, this);
    }

    ~TypedPool() { ObjectPool::Instance().RemoveObserver(m_Traits.type, this); }

    TypedPool(const TypedPool&) = delete;
    TypedPool& operator=(const TypedPool&) = delete;

    const std::string& Type() const { return m_Traits.type; }

    // The pool knows BaseName(handle): the store holds, or held when last
    // reported, an object of the type under that name.
    bool Contains(const std::string& handle) const { return m_Entries.count(BaseName(handle)) != 0; }

    // The built object of a handle the pool holds, else null with the
    // absent-handle message (the handle as passed, counter included). The
    // last object found answers again without a search of the names or a
    // copy of the handle.
    T* Find(std::string_view handle, std::string& err) {
        if (T* last = Last(handle)) return last;
        const std::string text(handle);
        if (!Contains(text)) {
            err = m_Traits.absentHandle(text);
            return nullptr;
        }
        return Get(text, err);
    }

    // The typed object of BaseName(handle), built from the stored generic
    // object on the first request. A failed build is remembered (see above).
    // The pointer stays valid until the generic object is stored again or
    // deleted.
    T* Get(const std::string& handle, std::string& err) {
        if (T* last = Last(handle)) return last;
        const std::string name = BaseName(handle);
        const auto entry = m_Entries.find(name);
        if (entry == m_Entries.end()) {
            err = m_Traits.unknownName(name);
            return nullptr;
        }
        if (entry->second.built) return Remember(entry->first, entry->second.built.get());
        if (entry->second.failure && entry->second.failure->changeCount == ObjectPool::Instance().ChangeCount()) {
            err = entry->second.failure->message;
            return nullptr;
        }
        entry->second.failure.reset();
        if (m_Building.count(name) != 0) {
            // What the builds under way make of this refusal depends on where
            // they started, so none of them is remembered.
            ObjectPool::Instance().CountChange();
            err = m_Traits.reentered ? m_Traits.reentered(name) : PoolReentryMessage(name, m_Traits.type);
            return nullptr;
        }
        const Object* stored = ObjectPool::Instance().Find(name, m_Traits.type);
        if (stored == nullptr) {
            err = m_Traits.notStored ? m_Traits.notStored(name) : PoolNotStoredMessage(name, m_Traits.type);
            return nullptr;
        }
        return Build(name, *stored, err);
    }

    // The store's notice: drop the typed object of name; a name stored for
    // the first time becomes known, a deleted one is forgotten. Dependants
    // are then told.
    void ObjectChanged(std::string name, std::string type, bool removed) override {
        if (ToUpper(type) != ToUpper(m_Traits.type)) return;
        name = BaseName(name);  // the store sends names; a handle is taken alike
        m_Last = nullptr;
        const auto building = m_Building.find(name);
        if (building != m_Building.end()) building->second = true;
        if (removed) {
            m_Entries.erase(name);
        } else {
            m_Entries[name] = Entry{};
        }
        // A copy, so that a dependant that leaves while being told does not
        // disturb the walk.
        const std::vector<PoolObserver*> dependants = m_Observers;
        for (PoolObserver* dependant : dependants) dependant->PoolObjectChanged(name, removed);
    }

    // Each dependant is held once, in the order of its first registration.
    void AddObserver(PoolObserver* dependant) {
        if (dependant == nullptr) return;
        if (std::find(m_Observers.begin(), m_Observers.end(), dependant) == m_Observers.end()) {
            m_Observers.push_back(dependant);
        }
    }
    void RemoveObserver(PoolObserver* dependant) {
        m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), dependant), m_Observers.end());
    }

private:
    // Marks name as being built for as long as it lives, so that a request
    // for name from inside its own build fails instead of recursing; the mark
    // goes however the build ends.
    class BuildMark {
    public:
        BuildMark(std::map<std::string, bool>& building, const std::string& name)
            : m_Building(building), m_Name(name) {
            m_Building.emplace(m_Name, false);
        }
        ~BuildMark() { m_Building.erase(m_Name); }
        BuildMark(const BuildMark&) = delete;
        BuildMark& operator=(const BuildMark&) = delete;
        // The store reported a change of the name since the mark was set.
        bool Changed() const { return m_Building.at(m_Name); }

    private:
        std::map<std::string, bool>& m_Building;
        std::string m_Name;
    };

    // A build that failed: its message, and the store's change count it saw.
    struct Failure {
        std::string message;
        std::uint64_t changeCount = 0;
    };
    // The typed object of a name (null while not built and after the generic
    // object changed), or the last failure to build it.
    struct Entry {
        std::unique_ptr<T> built;
        std::optional<Failure> failure;
    };

    // The object of the last lookup when handle names it, else null. A base
    // name holds no colon, so the handle names it when it starts with it and
    // ends there or goes on with a colon.
    T* Last(std::string_view handle) const {
        if (m_Last == nullptr || !handle.starts_with(m_LastName)) return nullptr;
        const std::string_view rest = handle.substr(m_LastName.size());
        return rest.empty() || rest.front() == ':' ? m_Last : nullptr;
    }
    T* Remember(const std::string& name, T* object) {
        m_LastName = name;
        m_Last = object;
        return object;
    }

    T* Build(const std::string& name, const Object& stored, std::string& err) {
        // The builder reads a copy: a build that stores or deletes objects
        // cannot pull the generic object away from under it.
        const Object source = stored;
        const std::uint64_t changeCount = ObjectPool::Instance().ChangeCount();
        const BuildMark mark(m_Building, name);
        std::unique_ptr<T> built = m_Traits.build(source, err);
        const auto entry = m_Entries.find(name);
        if (!built) {
            if (entry != m_Entries.end() && changeCount == ObjectPool::Instance().ChangeCount()) {
                entry->second.failure = Failure{err, changeCount};
            }
            return nullptr;
        }
        if (mark.Changed() || entry == m_Entries.end()) {
            err = m_Traits.changedDuringBuild ? m_Traits.changedDuringBuild(name)
                                              : PoolChangedDuringBuildMessage(name, m_Traits.type);
            return nullptr;
        }
        entry->second.built = std::move(built);
        return Remember(entry->first, entry->second.built.get());
    }

    Traits m_Traits;
    std::map<std::string, Entry> m_Entries;
    // The last object looked up and its name; cleared by every notice from
    // the store, before any object of the pool is dropped.
    T* m_Last = nullptr;
    std::string m_LastName;
    // Names being built, each with whether the store reported a change of
    // it during the build.
    std::map<std::string, bool> m_Building;
    std::vector<PoolObserver*> m_Observers;
};
