// The mortality measures behind the mortality worksheet functions, by handle.
//
// For the curve of the handle: S(x) = l(x) with S(0) = 1, Y(x) = person-years
// lived from 0 to x per birth, Sc(x) = the share of births alive at x who will
// die of one of the listed causes, Sd(x) = the single-decrement survival of
// the causes. x is an age and n an interval length in years; causes is a
// comma-separated list of cause codes.
//
// Each returns true and writes out, or false with the message of the pool,
// of the curve or its own. Messages that name the curve use the handle as
// passed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/object.h"
#include "store/property_value.h"

bool SurvFrac(std::string_view handle, double x, double& out, std::string& err);
// The curve's nodes: their ages, S and Y at each.
bool SurvFracCurve(std::string_view handle, std::vector<double>& ages, std::vector<double>& sf,
                   std::vector<double>& cumYears, std::string& err);
bool SurvFracByCause(std::string_view handle, const std::string& causes, double x, double& out,
                     std::string& err);
// 1 - S(x).
bool DeathDist(std::string_view handle, double x, double& out, std::string& err);
// 1 - Sc(x) / Sc(0); refused when the causes take nobody (Sc(0) = 0).
bool DeathDistByCause(std::string_view handle, const std::string& causes, double x, double& out,
                      std::string& err);

// The next six give 0 for n = 0 without looking the handle up.
// S(x) - S(x+n).
bool Deaths(std::string_view handle, double x, double n, double& out, std::string& err);
// Sc(x) - Sc(x+n).
bool DeathsByCause(std::string_view handle, const std::string& causes, double x, double n, double& out,
                   std::string& err);
// 1 - S(x+n) / S(x).
bool DeathProb(std::string_view handle, double x, double n, double& out, std::string& err);
// (Sc(x) - Sc(x+n)) / S(x).
bool DeathProbByCause(std::string_view handle, const std::string& causes, double x, double n, double& out,
                      std::string& err);
// (S(x) - S(x+n)) / (Y(x+n) - Y(x)); 0 when no years are lived in the interval.
bool DeathRate(std::string_view handle, double x, double n, double& out, std::string& err);
// (Sc(x) - Sc(x+n)) / (Y(x+n) - Y(x)); 0 when no years are lived in the interval.
bool DeathRateByCause(std::string_view handle, const std::string& causes, double x, double n, double& out,
                      std::string& err);

// S(x+n) / S(x); 1 for n <= 0 without looking the handle up.
bool SurvProb(std::string_view handle, double x, double n, double& out, std::string& err);
// Y(x+n) - Y(x).
bool YearsLived(std::string_view handle, double x, double n, double& out, std::string& err);
// Y(+infinity) - Y(x).
bool YearsLivedAfter(std::string_view handle, double x, double& out, std::string& err);
// (Y(+infinity) - Y(x)) / S(x); refused where S(x) is so small that the
// quotient is not finite or the years still to live are below 0 by rounding.
bool LifeExp(std::string_view handle, double x, double& out, std::string& err);
// Sc(x) / S(x): the probability of eventually dying of the causes when alive at x.
bool DyingProb(std::string_view handle, const std::string& causes, double x, double& out, std::string& err);

bool SDSurvFrac(std::string_view handle, const std::string& causes, double x, double& out, std::string& err);
// The integral of Sd over [x, x+n], by adaptive Runge-Kutta steps (accuracy 1e-7).
bool SDYearsLived(std::string_view handle, const std::string& causes, double x, double n, double& out,
                  std::string& err);
// The integral of Sd over [x, +infinity): [x, A] as SDYearsLived and [A, +infinity)
// in u = 1/t, where A is the larger of x and 40.
bool SDYearsLivedAfter(std::string_view handle, const std::string& causes, double x, double& out,
                       std::string& err);

// The parameter table of the curve's build method.
bool GetMortParamsTable(std::string_view handle, PropertyTable& table, std::string& err);
// The same as one vector per parameter: its name as a String, then its values.
bool GetMortParams(std::string_view handle, PropertyMatrix& out, std::string& err);
