// Numbers in messages of the mortality subsystem.
#pragma once

#include <string>

#include "store/property_value.h"

// The stream's default form (six significant digits), as property values show.
inline std::string FormatNumber(double x) { return PropertyValue(x).ToString(); }
