// Numbers as every subsystem treats them: the end of an open age interval,
// and the form a number takes in a message.
#pragma once

#include <limits>
#include <string>

// True for +infinity, the end age of an open interval (and nothing else).
inline bool IsPositiveInfinity(double x) { return x == std::numeric_limits<double>::infinity(); }

// A number as a property value shows it: the stream's default form (six
// significant digits).
std::string FormatNumber(double x);
