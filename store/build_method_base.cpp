/*
 * Supplies the shared fallbacks and checks of the build methods, each reporting failure as false
 * with a text in err.
 */
#include "store/build_method_base.h"

#include <cmath>

bool BuildMethodBase::GetParametersTable(PropertyTable& /*table*/, std::string& err) const {
    err = "GetParametersTable not implemented for this buildmethod.";
    return false;
}

bool BuildMethodBase::SetParametersTable(const PropertyTable& /*table*/, std::string& err) {
    err = "SetParametersTable not implemented for this buildmethod.";
    return false;
}

bool BuildMethodBase::CheckBuilt(std::string& err) const {
    if (IsBuilt()) return true;
    err = NotBuiltMessage();
    return false;
}

// NaN needs its own test: comparisons such as x < 0 are false for it, so range checks would let it
// through.
bool CheckAgeIsNumber(double x, const char* notANumber, std::string& err) {
    if (!std::isnan(x)) return true;
    err = notANumber;
    return false;
}
