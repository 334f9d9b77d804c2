// Registry access beyond store/name_registry.h: registering a creator that is
// not a plain default-constructed class (a family's own Register operation).
// Lookups stay with IsRegistered and CreateFromRegistry, which never insert
// a name.
#pragma once

#include <string>
#include <utility>

#include "store/name_registry.h"

// Stores creator under name. A null creator is refused (false, registry
// unchanged), so that every registered name can be created; a name already
// taken keeps its first creator, the clash is recorded and the result is false.
template <class Base>
bool RegisterCreator(NameRegistry<Base>& registry, std::string name, Creator<Base> creator,
                     const SourceSite& where = SourceSite::current()) {
    return registry.Add(std::move(name), creator, RegistrationOrigin(where));
}
