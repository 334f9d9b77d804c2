// "ROGERS_CASTRO": a migration curve from the thirteen-parameter
// Rogers-Castro schedule (migration/rogers_castro_model.h), fitted to the
// interval probabilities of a migration object or taken from a parameter
// table (migration/schedule_method.h).
//
// Extra info, "KEY=value" elements (keys in any case):
//   A1 .. C               start value of a parameter (not negative)
//   FITA1 .. FITC         the parameter is fitted unless the value is 0
//   FITCHILDHOOD, FITLABOUR, FITRETIRE, FITELDERLY   the same for a component
//   ERRTYPE               ABS (default), REL, NORMAL, POISSON, BINOMIAL
//   MODELTYPE             UNSCALED (default) or SCALED
//   PCURVE                handle of a population curve weighting each row by
//                         its population aged x to x + 1
//   SIGLEV, LRFIT         likelihood-ratio selection of the retirement and
//                         elderly components at that level (NORMAL, POISSON
//                         or BINOMIAL errors)
//   PARAMS                13 start values "A1|Alpha1|A2|Alpha2|Mu2|Lambda2|
//                         A3|Alpha3|Mu3|Lambda3|A4|Alpha4|C"
#pragma once

#include <array>
#include <string>
#include <vector>

#include "migration/rogers_castro_model.h"
#include "migration/schedule_method.h"

// The order of the parameter table and of PARAMS.
extern const std::array<int, kRcParamCount> kRogersCastroTableOrder;

class RogersCastroMigrationBuildMethod : public ScheduleMigrationBuildMethod {
public:
    RogersCastroMigrationBuildMethod();

    // Applies the extra-info elements to model and to this method.
    bool ParseExtraInfo(const std::vector<PropertyValue>& elements, RogersCastroModel& model, std::string& err) {
        return ReadExtraInfo(elements, model, err);
    }
    RogersCastroParams Params() const;
};
