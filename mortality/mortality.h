// Mortality curves: the mortality objects, their pool, the measures behind
// the mortality worksheet functions, and the build methods.
//
// - mort_build_method.h: MortData, the MortBuildMethod family and its
//   registry (RegisterMortBuildMethod, CreateMortBuildMethod).
// - constant_force.h: "CONSTANT_FORCE" and the ConstantForce tail.
// - multi_dec.h: the cause-of-death interface a decrement subsystem fills.
// - mortality_curve.h: Mortality and the curve classes by data subtable.
// - mortality_pool.h: MortalityPool and GetMortality.
// - measures.h: survival, deaths, rates, years lived, life expectancy,
//   cause-specific and single-decrement measures by handle.
// - scenario.h: CreateScenarioMort.
#pragma once

#include "mortality/constant_force.h"
#include "mortality/measures.h"
#include "mortality/mort_build_method.h"
#include "mortality/mortality_curve.h"
#include "mortality/mortality_pool.h"
#include "mortality/multi_dec.h"
#include "mortality/scenario.h"
