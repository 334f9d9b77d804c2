// Registries that create the classes of one family by an upper-case name.
//
// A name means one class for the whole program: the first registration of a
// name keeps it, a later one is refused and recorded in RegistryClashes(),
// so that a test can fail naming both registrations. Which of two clashing
// registrars runs first is up to the static-initialisation order, so a clash
// is a fault to mend, never a way to replace a method.
//
// Families declare their registry through store/method_family.h; a registry
// of its own (a test's) is a plain variable:
//
//   NameRegistry<Shape> registry;
//   RegisterClass<Square>(registry, "SQUARE");
//
// Names are case-sensitive; callers upper-case a name before the lookup.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

template <class Base>
using Creator = std::unique_ptr<Base> (*)();

// The file and line of a call, taken as a default argument the way
// std::source_location::current() is; clang 14 (the fuzz build) lacks the
// builtin that std::source_location needs, while both compilers give these.
struct SourceSite {
    const char* file;
    unsigned line;
    static constexpr SourceSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// A refused second registration: the name, and where the kept (first) and
// the refused registration were made ("mortality/constant_force.cpp:13").
struct RegistryClash {
    std::string name;
    std::string kept;
    std::string refused;
};

// Every clash of every registry in this program, in the order they happened.
const std::vector<RegistryClash>& RegistryClashes();
// One line per clash naming both registrations; empty when there is none.
std::string DescribeRegistryClashes();
// The place of a registration as a clash names it: the last folder and file
// of the source and the line.
std::string RegistrationOrigin(const SourceSite& where);
// Adds a clash to RegistryClashes() (done by NameRegistry::Add).
void RecordRegistryClash(RegistryClash clash);

template <class Base>
class NameRegistry {
public:
    // Stores creator under name unless the name is taken. A taken name keeps
    // its first creator and the clash is recorded; a null creator is refused
    // outright. Returns whether creator was stored.
    bool Add(std::string name, Creator<Base> creator, std::string origin) {
        if (creator == nullptr) return false;
        const auto found = m_Entries.find(name);
        if (found != m_Entries.end()) {
            RecordRegistryClash({std::move(name), found->second.origin, std::move(origin)});
            return false;
        }
        m_Entries.emplace(std::move(name), Entry{creator, std::move(origin)});
        return true;
    }
    // The creator registered under name, or null. Never inserts a name.
    Creator<Base> Find(const std::string& name) const {
        const auto found = m_Entries.find(name);
        return found == m_Entries.end() ? nullptr : found->second.creator;
    }
    // The registered names in byte order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        names.reserve(m_Entries.size());
        for (const auto& entry : m_Entries) names.push_back(entry.first);
        return names;
    }
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }

private:
    struct Entry {
        Creator<Base> creator;
        std::string origin;
    };
    std::map<std::string, Entry> m_Entries;
};

template <class Base>
bool IsRegistered(const NameRegistry<Base>& registry, const std::string& name) {
    return registry.Find(name) != nullptr;
}

// A new object of the class registered under name, or null.
template <class Base>
std::unique_ptr<Base> CreateFromRegistry(const NameRegistry<Base>& registry, const std::string& name) {
    const Creator<Base> creator = registry.Find(name);
    return creator == nullptr ? nullptr : creator();
}

// Stores the creator of Derived under name; a name already taken keeps its
// class and the clash is recorded. The result can initialise a
// namespace-scope constant; where defaults to the caller's line.
template <class Derived, class Base>
bool RegisterClass(NameRegistry<Base>& registry, std::string name,
                   const SourceSite& where = SourceSite::current()) {
    return registry.Add(
        std::move(name), []() -> std::unique_ptr<Base> { return std::make_unique<Derived>(); },
        RegistrationOrigin(where));
}

// The registered names in byte order.
template <class Base>
std::vector<std::string> RegisteredNames(const NameRegistry<Base>& registry) {
    return registry.Names();
}
