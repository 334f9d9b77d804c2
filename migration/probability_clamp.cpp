/*
 * Screens one probability, testing for failure before it clamps, so that minus infinity is refused
 * instead of becoming 0.
 */
#include "migration/probability_clamp.h"

#include <cmath>

#include "store/numbers.h"

bool ClampMigrationProb(double& p, double age, const std::string& method, std::string& err) {
    if (!std::isfinite(p) || p >= 1.0) {
        err = "Migration probability " + FormatNumber(p) + " at age " + FormatNumber(age) +
              " is outside [0, 1) in " + method;
        return false;
    }
    if (p < 0.0) p = 0.0;
    return true;
}
