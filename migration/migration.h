// Migration models: the migration objects ("MIGRATION"), their pool, the
// computations behind the migration worksheet functions, and the build
// methods that turn the data into a curve of the survival fraction S(x), the
// probability of not having migrated between age 0 and x.
//
// - migration_build_method.h: MigrationData (MigrationProbData,
//   MigrationRateData), GroupedProbData, the MigrationBuildMethod family with
//   its bootstraps and its registry (RegisterMigrationBuildMethod,
//   CreateMigrationBuildMethod).
// - grouped_prob.h: GroupedProb of a build method over a population curve,
//   OpenGroupMedian.
// - constant_intensity.h: "CONSTANT_INTENSITY".
// - hybrid_intensity.h: "HYBRID_INTENSITY", also the final curve of the
//   methods that fit a schedule.
// - multi_trans.h: the destination interface a transition subsystem fills
//   (MultiTransBuildMethod and its registry), MigrationRatiosData and its
//   reader ReadMigrationRatios.
// - migration_curve.h: Migration, AsmpMigration, AgmpMigration,
//   ParamMigration and ParseMigrationPopulation.
// - migration_pool.h: MigrationPool, CreateMigration and GetMigration.
// - migration_queries.h: MigrationProb, MigrationProbToPop, MigrationRatio,
//   MigrationRate, the curve and parameter readers, GroupedProb by handle and
//   the readers of a stored object's "MigrationProbabilities" by handle.
// - schedule_fit.h: the fit shared by the parametric schedules (ScheduleLaw,
//   ScheduleFit); schedule_terms.h: the terms they are made of;
//   schedule_method.h: the build method shared by the methods that fit one
//   (ScheduleMigrationBuildMethod).
// - rogers_castro_model.h: the thirteen-parameter Rogers-Castro schedule and
//   its fits; rogers_castro.h: "ROGERS_CASTRO".
// - rogers_castro7.h: "ROGERS_CASTRO7", the seven-parameter schedule.
// - rogers_castro_wilson_model.h: the sixteen-parameter Rogers-Castro-Wilson
//   schedule; rogers_castro_wilson.h: "ROGERS_CASTRO_WILSON".
// - mod_rogers_castro_wilson_model.h: the seventeen-parameter modified
//   Rogers-Castro-Wilson schedule; mod_rogers_castro_wilson.h:
//   "MOD_ROGERS_CASTRO_WILSON".
// - kernel_regression.h: "KERNEL_REGRESSION" and "OLD_KERNEL_REGRESSION".
// - topals.h: "TOPALS" and "STUDENT_TOPALS"; ptopals.h: "PTOPALS" and
//   "OLD_PTOPALS"; pspline_smoothing.h: "SMOOTHED_ASMP", "BSPLINE_ASMP",
//   "OLD_SMOOTHED_ASMP" and "OLD_BSPLINE_ASMP".
// - spline_settings.h: the settings and keys of the penalised B-spline fits
//   and their whole-age basis; probability_clamp.h: the check of fitted
//   one-year probabilities before they reach a curve.
// - one_year_migration.h: MultiYearMigrationProb and OneYearMigration.
// - return_migration.h: ReturnMigrationCalibrator.
// - migration_rewrite.h: ParseExtraInfoList, CreateOneYearMig and
//   CalibReturnMigration.
// - migration_exceptions.h: the methods allowed a rising S, by name.
#pragma once

#include "migration/constant_intensity.h"
#include "migration/grouped_prob.h"
#include "migration/hybrid_intensity.h"
#include "migration/kernel_regression.h"
#include "migration/migration_build_method.h"
#include "migration/migration_curve.h"
#include "migration/migration_exceptions.h"
#include "migration/migration_pool.h"
#include "migration/migration_queries.h"
#include "migration/migration_rewrite.h"
#include "migration/mod_rogers_castro_wilson.h"
#include "migration/mod_rogers_castro_wilson_model.h"
#include "migration/multi_trans.h"
#include "migration/one_year_migration.h"
#include "migration/probability_clamp.h"
#include "migration/pspline_smoothing.h"
#include "migration/ptopals.h"
#include "migration/return_migration.h"
#include "migration/rogers_castro.h"
#include "migration/rogers_castro7.h"
#include "migration/rogers_castro_wilson.h"
#include "migration/rogers_castro_wilson_model.h"
#include "migration/rogers_castro_model.h"
#include "migration/schedule_fit.h"
#include "migration/schedule_method.h"
#include "migration/schedule_terms.h"
#include "migration/spline_settings.h"
#include "migration/topals.h"
