// "ROGERS_CASTRO7": the seven-parameter Rogers-Castro schedule, childhood and
// labour components and the constant (A1, Alpha1, A2, Alpha2, Mu2, Lambda2,
// C): the thirteen-parameter schedule (migration/rogers_castro_model.h) with
// the retirement and elderly components held at 0, fitted as
// "ROGERS_CASTRO" fits and made into a curve as it does
// (migration/schedule_method.h). Always UNSCALED, without the
// likelihood-ratio selection, and not from a parameter table.
//
// Extra info, "KEY=value" elements (keys in any case): A1, A2, ALPHA1,
// ALPHA2, LAMBDA2, MU2 and C (start values, not negative), FIT + each of
// them, ERRTYPE (ABS, REL, NORMAL, POISSON, BINOMIAL) and PCURVE. Any other
// key fails as unknown.
#pragma once

#include "migration/rogers_castro_model.h"
#include "migration/schedule_method.h"

class RogersCastro7MigrationBuildMethod : public ScheduleMigrationBuildMethod {
public:
    RogersCastro7MigrationBuildMethod();

    // The thirteen parameters of the schedule, A3 and A4 (and the retirement
    // and elderly parameters with them) 0.
    RogersCastroParams Params() const;

protected:
    void PrepareFit(ScheduleFit& model) const override;
};
