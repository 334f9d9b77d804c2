// The fertility build methods whose definition lets f dip below 0. The
// contract test skips the checks of a non-negative f and a never-falling F
// for a method that may dip anywhere, the fuzz targets for every method
// listed (and then also the sign of the total and of the births).
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array kFertMayGoNegative{
    MethodException{.name = "BEERS",
                    .reason = "only the outer ends of the first and last groups with births are repaired"},
    MethodException{.name = "CALIBRATED_SPLINE", .reason = "a penalised spline whose weights are those of the solve"},
    MethodException{.name = "QUADRATIC_SPLINE",
                    .reason = "between the half-peak age H and the end age the spline falls from 0.5 to 0 with a "
                              "flat end, and dips below 0 there for some fitted knots",
                    .scope = MethodException::Scope::kOnSomeData},
};

inline const MethodException* FertMayGoNegative(std::string_view name) {
    return FindMethodException(kFertMayGoNegative, name);
}
