// The one check of fitted or smoothed one-year migration probabilities
// before a method hands them to its hybrid-intensity curve. Every method that
// produces such values itself (the P-spline smoothers, TOPALS, PTOPALS, the
// kernel-regression methods) passes each value through it, so that they all
// treat a value outside [0, 1) alike:
// - below 0 (a smoother overshooting where migration is rare) it becomes 0;
// - 1 or more, or not a number (a fit that ran away), it would empty the
//   curve's interval: the check fails with "Migration probability " + value
//   + " at age " + age + " is outside [0, 1) in " + method.
#pragma once

#include <string>

// p is changed only when it is below 0; method names the method (its
// registered name) in the message.
bool ClampMigrationProb(double& p, double age, const std::string& method, std::string& err);
