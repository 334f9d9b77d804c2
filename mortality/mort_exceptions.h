// The mortality build methods whose definition lets l rise between two ages
// (none today). The contract test and the fuzz targets skip that check for
// the methods listed, by name.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array<MethodException, 0> kMortMayRise{};

inline const char* MortMayRise(std::string_view name) { return FindMethodException(kMortMayRise, name); }
