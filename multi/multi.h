// Decrements and transitions: cause-specific decrement ratios and
// destination-specific transition ratios applied to a total curve.
#pragma once
//
// - ratio_curves.h: the constant, hybrid and linear splits of a survival
//   curve by interval shares, over plain arrays (shared with transitions).
// - death_ratios.h: DeathRatiosData, ReadDeathRatios and the cause-list
//   grammar ParseCauseCodes.
// - ratio_multi_dec.h: the decrement methods "CONSTANT_RATIO" and
//   "HYBRID_RATIO" (registered in the mortality curves' registry) and the
//   unregistered linear method.
// - ratio_multi_trans.h: the transition methods "CONSTANT_RATIO" and
//   "HYBRID_RATIO" (registered in the migration curves' registry);
//   pspline_multi_trans.h: "PSPLINE".
// - code_table.h: the code lists of both families; ratio_method.h: the
//   ratio methods over a split curve, for both families.
// - multi_exceptions.h: the methods whose causes' or destinations'
//   survivors may leave [0, l], by name.

#include "multi/code_table.h"
#include "multi/death_ratios.h"
#include "multi/multi_exceptions.h"
#include "multi/pspline_multi_trans.h"
#include "multi/ratio_curves.h"
#include "multi/ratio_method.h"
#include "multi/ratio_multi_dec.h"
#include "multi/ratio_multi_trans.h"
