#include "store/numbers.h"

#include "store/property_value.h"

std::string FormatNumber(double x) { return PropertyValue(x).ToString(); }
