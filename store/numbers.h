// Numbers as every subsystem treats them: the end of an open age interval,
// the form a number takes in a message, and shares that sum to one.
#pragma once

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

// True for +infinity, the end age of an open interval (and nothing else).
inline bool IsPositiveInfinity(double x) { return x == std::numeric_limits<double>::infinity(); }

// |a| with the sign of b: +|a| for b >= 0 (0 and -0 included), else -|a|.
inline double WithSignOf(double a, double b) { return b >= 0.0 ? std::abs(a) : -std::abs(a); }

// True when every value is a finite number (also for no values).
bool AllFinite(std::span<const double> values);

// A number as a property value shows it: the stream's default form (six
// significant digits).
std::string FormatNumber(double x);
// x as FormatNumber shows it, unless that reads the same as other's: then
// with the fewest digits that read back as x, so that a message tells the two
// apart (1.0000000000000002 above 1, not "1 above 1").
std::string FormatNumberApart(double x, double other);

// Divides the row by its sum, so that its shares sum to one (also when the
// sum of finite entries overflows): a negative entry fails with negative, a
// sum of zero with zero (the row then unchanged).
bool NormaliseShares(std::vector<double>& row, const char* negative, const char* zero, std::string& err);
