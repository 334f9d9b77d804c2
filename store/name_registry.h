// Registries that create the classes of one family by an upper-case name.
//
// A family declares an accessor returning its registry as a function-local
// static, so the registry exists before the first registrar runs whatever
// the order of the source files:
//
//   NameRegistry<Kernel>& KernelRegistry() { static NameRegistry<Kernel> r; return r; }
//   const bool kRegistered = RegisterClass<Epan2>(KernelRegistry(), "EPAN2");
//
// Names are case-sensitive; callers upper-case a name before the lookup.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

template <class Base>
using Creator = std::unique_ptr<Base> (*)();

template <class Base>
using NameRegistry = std::map<std::string, Creator<Base>>;

template <class Base>
bool IsRegistered(const NameRegistry<Base>& registry, const std::string& name) {
    return registry.count(name) != 0;
}

// A new object of the class registered under name, or null.
template <class Base>
std::unique_ptr<Base> CreateFromRegistry(const NameRegistry<Base>& registry, const std::string& name) {
    const auto found = registry.find(name);
    return found == registry.end() ? nullptr : found->second();
}

// Stores the creator of Derived under name; a later registration of the same
// name wins. Returns true so it can initialise a namespace-scope constant.
template <class Derived, class Base>
bool RegisterClass(NameRegistry<Base>& registry, std::string name) {
    registry[std::move(name)] = []() -> std::unique_ptr<Base> { return std::make_unique<Derived>(); };
    return true;
}

// The registered names in byte order.
template <class Base>
std::vector<std::string> RegisteredNames(const NameRegistry<Base>& registry) {
    std::vector<std::string> names;
    for (const auto& entry : registry) names.push_back(entry.first);
    return names;
}
