#include "calendar/calendar.h"
#include "store/registry_access.h"

namespace {
// Created on the first call, so it exists before the first registrar runs
// whatever the order of the source files.
NameRegistry<BumpMethod>& Registry() {
    static NameRegistry<BumpMethod> registry;
    return registry;
}
}  // namespace

namespace BumpMethodRegistry {

bool Contains(const std::string& name) { return IsRegistered(Registry(), name); }

std::unique_ptr<BumpMethod> Create(const std::string& name) { return CreateFromRegistry(Registry(), name); }

bool Register(std::string name, Creator<BumpMethod> creator) {
    return RegisterCreator(Registry(), std::move(name), creator);
}

std::vector<std::string> Names() { return RegisteredNames(Registry()); }

}  // namespace BumpMethodRegistry
