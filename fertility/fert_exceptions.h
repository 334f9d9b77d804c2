// The fertility build methods whose definition lets f dip below 0. The
// contract test and the fuzz targets skip the checks of a non-negative f
// and a never-falling F for the methods listed, by name.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array kFertMayGoNegative{
    // Beers' repair of negative single years covers only the outer ends of
    // the first and the last group with births.
    MethodException{"BEERS", "only the outer ends of the first and last groups with births are repaired"},
    MethodException{"CALIBRATED_SPLINE", "a penalised spline whose weights are those of the solve"},
};

inline const char* FertMayGoNegative(std::string_view name) { return FindMethodException(kFertMayGoNegative, name); }
