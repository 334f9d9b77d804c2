// The fertility build methods whose definition lets f dip below 0. The
// contract test skips the checks of a non-negative f and a never-falling F
// for a method that may dip anywhere, the fuzz targets for every method
// listed (and then also the sign of the total and of the births). Then the
// methods whose parameter table, read back, may build another curve than
// the data did: the fuzz targets compare the two curves for every other
// method.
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

inline constexpr std::array kFertTableMayDiffer{
    MethodException{.name = "BRASS",
                    .reason = "a fit takes the standard's Gompits relative to its cumulative rate at the data's last "
                              "end age, a parameter table relative to its total: the curves differ where the data end "
                              "before the standard",
                    .scope = MethodException::Scope::kOnSomeData},
};

inline const MethodException* FertTableMayDiffer(std::string_view name) {
    return FindMethodException(kFertTableMayDiffer, name);
}
