// Population curves: the population age-distribution objects ("PCURVE"),
// their pool, and the build methods that turn grouped counts into an age
// density n(x) and a cumulative number N(x) of persons below age x.
//
// - pcurve_build_method.h: PCurveData, PCurveBuildMethod, the registry of
//   build methods by name and the build-method parser.
// - pcurve.h: PCurve and NumPCurve, the curve read from a "Numbers" subtable.
// - pcurve_pool.h: PCurvePool and the operations by handle: GetPCurve,
//   Number, TotalNumber, GetPCurveParamsTable, GetPCurveParams.
// - hybrid_exponential.h: "HYBRID_EXPONENTIAL", the smooth curve that most
//   methods end with, and IntegrateHybridExponential.
// - density_interpolants.h: "CONSTANT_DENSITY", "QUADRATIC_DENSITY",
//   "HYBRID_DENSITY".
// - five_year_groups.h: five-year groups from any grouped numbers
//   (AbridgeFiveYears) and back to single years (SplitFiveYears, Sprague
//   and Karup-King multipliers).
// - graduation.h: the graduation methods "SPRAGUE", "ARRIAGA",
//   "MOD_ARRIAGA", "KARUP_KING_NEWTON", "CARRIER_FARRAG", "STRONG",
//   "UNITED_NATIONS", "FEENEY", "WEIGHTED_AVERAGE" and their smoothing steps.
// - pclm.h: the penalised composite link models "PCLM" and "PCLM2015" and
//   their information criteria.
// - pcurve_exceptions.h: the methods allowed a negative density, by name.
#pragma once

#include "population/density_interpolants.h"
#include "population/five_year_groups.h"
#include "population/graduation.h"
#include "population/hybrid_exponential.h"
#include "population/pclm.h"
#include "population/pcurve.h"
#include "population/pcurve_build_method.h"
#include "population/pcurve_exceptions.h"
#include "population/pcurve_pool.h"
