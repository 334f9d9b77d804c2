// "ROGERS_CASTRO_WILSON": a migration curve from the sixteen-parameter
// Rogers-Castro-Wilson schedule (migration/rogers_castro_wilson_model.h),
// fitted to the interval probabilities of a migration object or taken from a
// parameter table (migration/schedule_method.h).
//
// Extra info, "KEY=value" elements (keys in any case):
//   A1 .. LAMBDA5, C      start value of a parameter (not negative; SIGMA3
//                         its absolute value)
//   FITA1 .. FITC         the parameter is fitted unless the value is 0
//   FITCHILDHOOD, FITLABOUR, FITRETIRE, FITELDERLY, FITSTUDENT   the same
//                         for a component
//   ERRTYPE               ABS (default), REL, NORMAL, POISSON, BINOMIAL, WABS,
//                         WREL, LOG, SQRTABS, SQRTREL
//   MODELTYPE             UNSCALED (default) or SCALED
//   PCURVE                handle of a population curve weighting each row by
//                         its population aged x to x + 1 (under the measures
//                         that weigh: NORMAL, POISSON, BINOMIAL, WABS, WREL)
//   SIGLEV, LRFIT         likelihood-ratio selection of the student, elderly
//                         and retirement components at that level (NORMAL,
//                         POISSON or BINOMIAL errors)
//   PARAMS                16 start values in the table's order
//   PARAMOBJ              a migration object whose parameter table gives
//                         the starts it holds, C excepted
// The parameters and SSE are 0 before a build; a parameter table read keeps
// the SSE of the last fit.
#pragma once

#include "migration/rogers_castro_wilson_model.h"
#include "migration/schedule_method.h"

class RogersCastroWilsonMigrationBuildMethod : public ScheduleMigrationBuildMethod {
public:
    RogersCastroWilsonMigrationBuildMethod();

    RogersCastroWilsonParams Params() const;
};
