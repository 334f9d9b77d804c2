// The migration build methods whose definition lets S rise between two ages
// (none today). The contract test and the fuzz targets skip that check for
// the methods listed, by name.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array<MethodException, 0> kMigrationMayRise{};

inline const MethodException* MigrationMayRise(std::string_view name) {
    return FindMethodException(kMigrationMayRise, name);
}
