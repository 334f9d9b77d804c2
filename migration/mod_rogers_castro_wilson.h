// "MOD_ROGERS_CASTRO_WILSON": a migration curve from the seventeen-parameter
// modified Rogers-Castro-Wilson schedule
// (migration/mod_rogers_castro_wilson_model.h), fitted to the interval
// probabilities of a migration object or taken from a parameter table
// (migration/schedule_method.h).
//
// Extra info, "KEY=value" elements (keys in any case):
//   A1 .. LAMBDA5, C      start value of a parameter (SIGMA3 its absolute
//                         value; C not negative)
//   FITA1 .. FITC         the parameter is fitted unless the value is 0
//   FITCHILDHOOD, FITLABOUR, FITRETIRE, FITELDERLY, FITSTUDENT   the same
//                         for a component
//   ERRTYPE               ABS (default), REL, NORMAL, POISSON, BINOMIAL, WABS,
//                         WREL, LOG, SQRTABS, SQRTREL
//   MODELTYPE             UNSCALED (default) or SCALED
//   PCURVE                handle of a population curve weighting each row by
//                         its population aged x to x + 1
//   SIGLEV, LRFIT         likelihood-ratio selection of the student, elderly
//                         and retirement components at that level (NORMAL,
//                         POISSON or BINOMIAL errors)
//   PARAMS                17 start values in the table's order
//   PARAMOBJ              a migration object whose parameter table gives
//                         the starts it holds, C excepted
#pragma once

#include "migration/mod_rogers_castro_wilson_model.h"
#include "migration/schedule_method.h"

class ModRogersCastroWilsonMigrationBuildMethod : public ScheduleMigrationBuildMethod {
public:
    ModRogersCastroWilsonMigrationBuildMethod();

    ModRogersCastroWilsonParams Params() const;
};
