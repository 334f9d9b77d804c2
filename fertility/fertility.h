// Fertility models: the fertility objects ("FERTILITY"), their pool, births
// and net reproduction, and the fertility build methods, which turn observed
// rates into a rate f(x) (births per woman per year of age) and a cumulative
// rate F(x) (births per woman below age x).
//
// - fert_build_method.h: FertData, the FertBuildMethod family and its
//   registry, the build-method parser and PrepareFertData.
// - fertility_curve.h: Fertility, AsfrFertility ("FertilityRates") and
//   ParamFertility ("Parameters").
// - fertility_pool.h: FertilityPool, CreateFertility and GetFertility.
// - fertility_queries.h: FertRate, TotalFertRate, CumFertRate, Births,
//   NetReproRate and the parameter table by handle.
// - hybrid_fert.h: "HYBRID_FERT", the piecewise-quadratic curve that most
//   methods end with.
// - step_fert.h: "CONSTANT_FERT" and "BEERS".
// - fert_law.h: what the parametric laws share: the staged fit to interval
//   mean rates, the build method answering from the fitted closed form.
// - gamma_fert.h: "GAMMA" and "OLD_GAMMA".
// - hadwiger_fert.h: "HADWIGER", "OLD_HADWIGER", "OLD_HADWIGER_MIX" and
//   "HADWIGER_MIX".
// - peristera_kostaki_fert.h: "PERISTERA_KOSTAKI" and "PERISTERA_KOSTAKI6".
// - weibull_mix_fert.h: "WEIBULL_MIX".
// - beta_fert.h: "BETA".
// - brass_fert.h: "BRASS", relative to a standard fertility object.
// - coale_trussell_fert.h: "COALE_TRUSSELL" and NaturalFertility.
// - hfd_fert.h: "HFD", the logit-spline curve.
// - quadratic_spline_fert.h: "QUADRATIC_SPLINE".
// - smoothed_fert.h: the smoothers "KERNEL_REGRESSION", "SVM" and
//   "SMOOTHED_ASFR", ending in a hybrid curve of the smoothed rates.
// - calibrated_spline_fert.h: "CALIBRATED_SPLINE" and "HFC", with the reader
//   of their calibration data ("CSDATA").
// - ptopals_fert.h: "PTOPALS", a standard schedule times smooth relative
//   risks fitted by penalised Poisson scoring.
// - fert_exceptions.h: the methods allowed a negative f, by name.
#pragma once

#include "fertility/beta_fert.h"
#include "fertility/brass_fert.h"
#include "fertility/calibrated_spline_fert.h"
#include "fertility/coale_trussell_fert.h"
#include "fertility/fert_build_method.h"
#include "fertility/fert_exceptions.h"
#include "fertility/fert_law.h"
#include "fertility/fertility_curve.h"
#include "fertility/fertility_pool.h"
#include "fertility/fertility_queries.h"
#include "fertility/gamma_fert.h"
#include "fertility/hadwiger_fert.h"
#include "fertility/hfd_fert.h"
#include "fertility/hybrid_fert.h"
#include "fertility/peristera_kostaki_fert.h"
#include "fertility/ptopals_fert.h"
#include "fertility/quadratic_spline_fert.h"
#include "fertility/smoothed_fert.h"
#include "fertility/step_fert.h"
#include "fertility/weibull_mix_fert.h"
