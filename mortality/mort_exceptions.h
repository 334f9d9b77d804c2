// The mortality build methods whose definition lets l rise between two ages
// (and leave [0, 1] there). The contract test skips its check of a falling
// l for a method that may rise anywhere; the fuzz targets check a method
// that may rise only between its nodes at the nodes.
#pragma once

#include <array>
#include <string_view>

#include "store/method_exceptions.h"

inline constexpr std::array kMortMayRise{
    MethodException{.name = "HYBRID_FORCE",
                    .reason = "its force is quadratic within each interval, with node forces of 0 or more; inside an "
                              "interval it may dip below 0 (only the last closed interval is tested, and the open "
                              "tail that replaces it there may fail to fit)",
                    .scope = MethodException::Scope::kBetweenNodes},
    MethodException{.name = "QUADRATIC_FORCE",
                    .reason = "the integrated force is a natural cubic spline through its node values, which need "
                              "not rise between them",
                    .scope = MethodException::Scope::kBetweenNodes},
    MethodException{.name = "MOD_QUADRATIC_FORCE",
                    .reason = "the integrated force is a natural cubic spline through its node values, which need "
                              "not rise between them",
                    .scope = MethodException::Scope::kBetweenNodes},
    MethodException{.name = "ELANDT_JOHNSON",
                    .reason = "quintic pieces through the survival nodes, which need not fall between them",
                    .scope = MethodException::Scope::kBetweenNodes},
    MethodException{.name = "OLD_ELANDT_JOHNSON",
                    .reason = "quintic pieces through the survival nodes, which need not fall between them",
                    .scope = MethodException::Scope::kBetweenNodes},
    MethodException{.name = "CUBIC_SF",
                    .reason = "a tension spline through the survival fractions, which is neither monotone nor bounded by "
                              "0 and 1 between them",
                    .scope = MethodException::Scope::kBetweenNodes},
};

inline const MethodException* MortMayRise(std::string_view name) { return FindMethodException(kMortMayRise, name); }
