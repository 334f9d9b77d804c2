// The population build methods whose definition lets the density dip below
// 0 (none today). The contract test and the fuzz targets skip the checks of
// a non-negative density and a never-falling N for the methods listed.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array<MethodException, 0> kPCurveMayGoNegative{};

inline const char* PCurveMayGoNegative(std::string_view name) {
    return FindMethodException(kPCurveMayGoNegative, name);
}
