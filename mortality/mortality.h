// Mortality curves: the mortality objects, their pool, the measures behind
// the mortality worksheet functions, and the build methods.
//
// - mort_build_method.h: MortData, the MortBuildMethod family and its
//   registry (RegisterMortBuildMethod, CreateMortBuildMethod).
// - constant_force.h: "CONSTANT_FORCE" and the ConstantForce tail.
// - open_interval.h: IsContiguous (the linear tail of an open age interval
//   is numeric/open_tail.h).
// - hybrid_force_curve.h: HybridForce, the free-standing hybrid-force curve
//   (numeric/hybrid_curve.h with the mortality checks and messages).
// - hybrid_force.h: "HYBRID_FORCE", the inner curve of the laws and smoothers.
// - gompertz_tail.h: Gompertz, the old-age tail fitted to the last survival
//   fractions.
// - life_table.h: the LifeTable record, duration measures and their
//   conversions to survival-fraction nodes with cumulative years.
// - linear_sf.h: "LINEAR_SF" and "LINEAR_INVSF", node interpolators of l.
// - pspline_mortality.h: "SMOOTHED_ASDR", P-spline smoothed single-year rates.
// - nidi_childhood.h: NidiChildhood, the childhood force a / (c + x).
// - quadratic_force.h: "QUADRATIC_FORCE" and "MOD_QUADRATIC_FORCE", a cubic
//   spline of the integrated force.
// - cubic_sf.h: "CUBIC_SF", a tension spline of l with childhood and tail.
// - hermite.h: "HERMITE_FORCE" and "HERMITE_SF", which also honour the
//   person-years of a duration measure.
// - table_curves.h: the curve classes of "DeathProbabilities", "Parameters"
//   and "LifeTable" subtables.
// - parametric_law.h: the frame of the parametric laws (parameters, interval
//   probabilities and rates, years beyond the data, the final curve).
// - heligman_pollard.h: "HELIGMAN_POLLARD" and the HeligmanPollard law.
// - heligman_pollard8.h: "HELIGMAN_POLLARD8", the eight-parameter law fitted
//   to interval probabilities and rates.
// - nidi.h: "NIDI", the ten-parameter Nidi law.
// - topals.h: "TOPALS", a penalised B-spline deviation from a standard
//   curve, fitted by maximum likelihood.
// - ptopals.h: "PTOPALS", penalised Poisson scoring of a B-spline deviation
//   from a standard schedule on grouped rates, its penalty by BIC or AIC.
// - ptopals_frame.h: the settings and their keys, the exposures and the
//   parameter table that the mortality and fertility PTOPALS share.
// - one_year_smoothing.h: the shared frame of the one-year log-rate smoothers.
// - kernel_regression.h: "KERNEL_REGRESSION", local polynomial log rates.
// - svr_model.h: SVRModel, one-dimensional support-vector regression (libsvm).
// - svm_method.h: "SVM", support-vector regression of the log rates.
// - spread.h: the frame of the spread methods, a reference mortality plus
//   a spread in the force by data interval.
// - abs_spread.h: "ABS_SPREAD", a spread over another mortality curve.
// - adjusted_heligman_pollard8.h: "ADJUSTED_HELIGMAN_POLLARD8", a spread
//   over the eight-parameter Heligman-Pollard law of the same data.
// - brass.h: "BRASS", the relational logit model on a standard curve.
// - carriere.h: "CARRIERE", the three-component Carriere law, its fit and
//   its closed-form years lived.
// - elandt_johnson.h: "ELANDT_JOHNSON" and "OLD_ELANDT_JOHNSON".
// - calibration_data.h: CalibrationData and LoadCSData, the "CSDATA" results
//   objects of the calibrated-spline methods.
// - calibrated_spline_model.h: CalibratedSplineModel, the single-year model
//   they fit, with its derivatives.
// - calibrated_spline.h: "CALIBRATED_SPLINE", "MOD_CALIBRATED_SPLINE" and
//   their "MALE_" and "FEMALE_" variants.
// - mort_exceptions.h: the methods allowed a rising l, by name.
// - multi_dec.h: the cause-of-death interface a decrement subsystem fills.
// - mortality_curve.h: Mortality and the curve classes by data subtable.
// - mortality_pool.h: MortalityPool and GetMortality.
// - measures.h: survival, deaths, rates, years lived, life expectancy,
//   cause-specific and single-decrement measures by handle.
// - scenario.h: CreateScenarioMort.
#pragma once

#include "mortality/abs_spread.h"
#include "mortality/adjusted_heligman_pollard8.h"
#include "mortality/brass.h"
#include "mortality/calibrated_spline.h"
#include "mortality/calibrated_spline_model.h"
#include "mortality/calibration_data.h"
#include "mortality/carriere.h"
#include "mortality/constant_force.h"
#include "mortality/cubic_sf.h"
#include "mortality/elandt_johnson.h"
#include "mortality/gompertz_tail.h"
#include "mortality/heligman_pollard.h"
#include "mortality/heligman_pollard8.h"
#include "mortality/hermite.h"
#include "mortality/hybrid_force.h"
#include "mortality/hybrid_force_curve.h"
#include "mortality/kernel_regression.h"
#include "mortality/life_table.h"
#include "mortality/linear_sf.h"
#include "mortality/measures.h"
#include "mortality/mort_build_method.h"
#include "mortality/mort_exceptions.h"
#include "mortality/mortality_curve.h"
#include "mortality/mortality_pool.h"
#include "mortality/multi_dec.h"
#include "mortality/nidi.h"
#include "mortality/nidi_childhood.h"
#include "mortality/one_year_smoothing.h"
#include "mortality/open_interval.h"
#include "mortality/parametric_law.h"
#include "mortality/population_counts.h"
#include "mortality/pspline_mortality.h"
#include "mortality/ptopals.h"
#include "mortality/ptopals_frame.h"
#include "mortality/quadratic_force.h"
#include "mortality/scenario.h"
#include "mortality/spread.h"
#include "mortality/svm_method.h"
#include "mortality/svr_model.h"
#include "mortality/table_curves.h"
#include "mortality/topals.h"
