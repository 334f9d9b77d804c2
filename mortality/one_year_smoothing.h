// The shared frame of the smoothing build methods that work on one-year
// values: read the one-year death rates or death probabilities at ages
// 0 .. 110 off a raw curve, smooth their logarithms, and rebuild the curve
// from 111 closed one-year rows (ages 0 .. 111). Ages below the smoothing
// start keep their raw values.
#pragma once

#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"
#include "store/extra_info.h"
#include "store/property_value.h"

namespace one_year_smoothing {

inline constexpr int kLastAge = 110;          // one-year values at ages 0 .. kLastAge
inline constexpr int kAgeCount = kLastAge + 1;
inline constexpr double kMaxStartAge = 60.0;  // the smoothing start is at most this age

enum class OneYearKind { Rate, Probability };

// Ages 0 .. kLastAge.
std::vector<double> Ages();

// v[a] for a = 0 .. kLastAge from the curve's S and Y at a and a + 1: the
// central rate (S(a) - S(a+1)) / (Y(a+1) - Y(a)) or the probability
// (S(a) - S(a+1)) / S(a). On a steep table S falls below the rounding of
// the cumulative years (about 1e-16 of e0) at the oldest ages, so that
// their difference no longer resolves the year: where Y(a+1) - Y(a) is at
// most 1e-12 of Y(a+1), the rate is the year's integrated force from S
// alone, -ln(S(a+1) / S(a)). Fails with the curve's message, or with
// zeroYearsMessage where nobody is left alive (S(a) = 0).
bool ReadOneYearValues(const MortBuildMethod& curve, OneYearKind kind, std::vector<double>& v, std::string& err,
                       const char* zeroYearsMessage = "Zero years lived");

// y = ln v. A value that is 0, negative or not finite has no usable
// logarithm (a year without deaths gives 0): it is refused with a message
// naming the method and the age rather than passing -infinity or NaN on.
bool LogOneYearValues(const std::vector<double>& v, OneYearKind kind, const std::string& method,
                      std::vector<double>& y, std::string& err);

// The first smoothed age: minAge (a non-negative whole number) capped at 60.
int SmoothingStartAge(double minAge);

// 111 closed rows [a, a+1) with use 1 and the given values.
MortData OneYearRecord(const std::vector<double>& values);

// Rebuilds the curve from the record: BuildFromDR for rates, BuildFromDP
// with no open interval (-1) for probabilities.
bool RebuildFromOneYear(HybridForceMortBuildMethod& curve, OneYearKind kind, const MortData& record,
                        std::string& err);

// The "MINAGE" key: a number (else "Problem parsing value of MinAge extra
// info element :" + text) truncated to a whole number, at least 0 (else
// "MinAge < 0").
ExtraInfoSetter MinAgeSetter(double& minAge);

}  // namespace one_year_smoothing
