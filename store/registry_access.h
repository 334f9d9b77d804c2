// Registry access beyond store/name_registry.h: registering a creator that is
// not a plain default-constructed class (a family's own Register operation).
// Lookups stay with IsRegistered and CreateFromRegistry, which search with
// find() and so never insert a name.
#pragma once

#include <string>
#include <utility>

#include "store/name_registry.h"

// Stores creator under name, replacing an earlier entry. A null creator is
// refused (false, registry unchanged), so that every registered name can be
// created: CreateFromRegistry calls the stored creator without a test.
template <class Base>
bool RegisterCreator(NameRegistry<Base>& registry, std::string name, Creator<Base> creator) {
    if (creator == nullptr) return false;
    registry.insert_or_assign(std::move(name), creator);
    return true;
}
