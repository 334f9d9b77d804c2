// Helpers shared by the holiday cities, the bump conventions and the date
// arithmetic; not part of the folder's interface.
#pragma once

#include <string>

#include "store/object.h"

// The text of a body property's first value; "" when it has none.
std::string PropertyText(const Object& object, const char* name);

// A day number for a message: whole days without decimals.
std::string DayText(double day);

// The day itself when it is a business day of the cities, else the first
// business day after it (RollForward) or the last before it (RollBackward).
bool RollForward(double day, const std::string& cities, double& out, std::string& err);
bool RollBackward(double day, const std::string& cities, double& out, std::string& err);

// The Gregorian month number (1-12) of a day.
double MonthOf(double day);

// RollForward (RollBackward when forward is false), falling back to the
// other direction from the same day when the first lands in another month.
bool ModifiedRoll(double day, const std::string& cities, bool forward, double& out, std::string& err);
