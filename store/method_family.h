// The operations every family of methods shares: one registry per family
// base class, filled by name from static initialisers in the methods' own
// files, and creation by name.
//
// Declaring a new family takes its base class B alone: each method's file registers with
// `const bool kRegistered = MethodFamily<B>::Register<Method>("NAME");`; users call MethodFamily<B>::Create.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/name_registry.h"
#include "store/property_value.h"

// Runs build on a copy of method and keeps the copy only when build
// succeeds, so that a refused build leaves the method as it was. For
// methods whose build changes several members before it can fail.
template <class Method, class Build>
bool BuildOnCopy(Method& method, Build&& build) {
    Method next(method);
    if (!build(next)) return false;
    method = std::move(next);
    return true;
}

template <class Base>
class MethodFamily {
public:
    // The family's registry, created on the first call, so that it exists
    // before the first registrar runs whatever the order of the source files.
    static NameRegistry<Base>& Registry() {
        static NameRegistry<Base> registry;
        return registry;
    }

    // Registers Method (default-constructed) under name; false when the name
    // is taken (the first registration keeps it; the clash is recorded).
    template <class Method>
    static bool Register(std::string name, const SourceSite& where = SourceSite::current()) {
        return RegisterClass<Method>(Registry(), std::move(name), where);
    }
    // Registers a creator; false for a null creator or a taken name.
    static bool RegisterCreator(std::string name, Creator<Base> creator,
                                const SourceSite& where = SourceSite::current()) {
        return Registry().Add(std::move(name), creator, RegistrationOrigin(where));
    }

    static bool IsRegistered(const std::string& name) { return ::IsRegistered(Registry(), name); }
    // The registered names in byte order.
    static std::vector<std::string> Names() { return Registry().Names(); }

    // A new method of the class registered under name, or null.
    static std::unique_ptr<Base> Create(const std::string& name) { return CreateFromRegistry(Registry(), name); }
    // As Create; an unregistered name fails with unknownMessage followed by the name.
    static std::unique_ptr<Base> Create(const std::string& name, const std::string& unknownMessage, std::string& err) {
        std::unique_ptr<Base> method = Create(name);
        if (!method) err = unknownMessage + name;
        return method;
    }
    // As Create, the new method holding extraInfo, the elements of its
    // build-method string, in its m_ExtraInfo (for bases that have one).
    static std::unique_ptr<Base> CreateWithExtraInfo(const std::string& name, std::vector<PropertyValue> extraInfo) {
        std::unique_ptr<Base> method = Create(name);
        if (method) method->m_ExtraInfo = std::move(extraInfo);
        return method;
    }
    static std::unique_ptr<Base> CreateWithExtraInfo(const std::string& name, std::vector<PropertyValue> extraInfo,
                                                     const std::string& unknownMessage, std::string& err) {
        std::unique_ptr<Base> method = Create(name, unknownMessage, err);
        if (method) method->m_ExtraInfo = std::move(extraInfo);
        return method;
    }
};
