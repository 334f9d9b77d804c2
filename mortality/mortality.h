// Mortality curves: the mortality objects, their pool, the measures behind
// the mortality worksheet functions, and the build methods.
//
// - mort_build_method.h: MortData, the MortBuildMethod family and its
//   registry (RegisterMortBuildMethod, CreateMortBuildMethod).
// - constant_force.h: "CONSTANT_FORCE" and the ConstantForce tail.
// - open_interval.h: SolveOpenSlope and SolveOpenForceSlope, the linear tail
//   of an open age interval (also used by fertility and migration curves),
//   and IsContiguous.
// - hybrid_force_curve.h: HybridForce, the free-standing hybrid-force curve.
// - hybrid_force.h: "HYBRID_FORCE", the inner curve of the laws and smoothers.
// - heligman_pollard.h: "HELIGMAN_POLLARD" and the HeligmanPollard law.
// - multi_dec.h: the cause-of-death interface a decrement subsystem fills.
// - mortality_curve.h: Mortality and the curve classes by data subtable.
// - mortality_pool.h: MortalityPool and GetMortality.
// - measures.h: survival, deaths, rates, years lived, life expectancy,
//   cause-specific and single-decrement measures by handle.
// - scenario.h: CreateScenarioMort.
#pragma once

#include "mortality/constant_force.h"
#include "mortality/heligman_pollard.h"
#include "mortality/hybrid_force.h"
#include "mortality/hybrid_force_curve.h"
#include "mortality/measures.h"
#include "mortality/mort_build_method.h"
#include "mortality/mortality_curve.h"
#include "mortality/mortality_pool.h"
#include "mortality/multi_dec.h"
#include "mortality/open_interval.h"
#include "mortality/scenario.h"
