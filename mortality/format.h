// Numbers in messages of the mortality subsystem: FormatNumber of the store
// (store/property_value.h), the stream's default form (six significant
// digits), as property values show. One definition for the whole add-in.
#pragma once

#include <string>

#include "store/property_value.h"
