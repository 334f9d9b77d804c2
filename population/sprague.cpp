#include "population/five_year_groups.h"
#include "population/graduation.h"

// The five-year groups split as they are.
SpraguePCurveBuildMethod::SpraguePCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve has not been built", nullptr, kSpragueSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<SpraguePCurveBuildMethod>("SPRAGUE");
}  // namespace
