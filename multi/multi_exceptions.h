// The decrement and transition methods whose definition lets the survivors
// of one cause (or destination) fall below 0 or rise above those alive: the
// fuzz targets skip their check that each cause's survivors lie between 0
// and the total for the methods listed. The sum over all causes is the
// total for every method.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array kMultiDecMayGoNegative{
    MethodException{.name = "HYBRID_RATIO",
                    .reason = "the ratio of the open interval runs linearly in l to 2 r - R at l = 0, below 0 when "
                              "the last row's ratio r is less than half its node ratio R"},
};

inline const MethodException* MultiDecMayGoNegative(std::string_view name) {
    return FindMethodException(kMultiDecMayGoNegative, name);
}

inline constexpr std::array kMultiTransMayGoNegative{
    MethodException{.name = "HYBRID_RATIO",
                    .reason = "the ratio of the open interval runs linearly in S to 2 r - R at S = 0, below 0 when "
                              "the last row's ratio r is less than half its node ratio R"},
};

inline const MethodException* MultiTransMayGoNegative(std::string_view name) {
    return FindMethodException(kMultiTransMayGoNegative, name);
}
