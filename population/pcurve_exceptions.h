// The population build methods whose definition lets the density dip below
// 0. The contract test skips the checks of a non-negative density and a
// never-falling N for a method that may dip anywhere, the fuzz targets for
// every method listed.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array kPCurveMayGoNegative{
    MethodException{.name = "QUADRATIC_DENSITY",
                    .reason = "N is a natural cubic spline through the cumulative numbers at the group ends, which "
                              "need not rise between them",
                    .scope = MethodException::Scope::kBetweenNodes},
};

inline const MethodException* PCurveMayGoNegative(std::string_view name) {
    return FindMethodException(kPCurveMayGoNegative, name);
}
