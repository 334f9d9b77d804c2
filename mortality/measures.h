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
#include <vector>

#include "store/object.h"
#include "store/property_value.h"

bool SurvFrac(const std::string& handle, double x, double& out, std::string& err);
// The curve's nodes: their ages, S and Y at each.
bool SurvFracCurve(const std::string& handle, std::vector<double>& ages, std::vector<double>& sf,
                   std::vector<double>& cumYears, std::string& err);
bool SurvFracByCause(const std::string& handle, const std::string& causes, double x, double& out,
                     std::string& err);
// 1 - S(x).
bool DeathDist(const std::string& handle, double x, double& out, std::string& err);
// 1 - Sc(x) / Sc(0); refused when the causes take nobody (Sc(0) = 0).
bool DeathDistByCause(const std::string& handle, const std::string& causes, double x, double& out,
                      std::string& err);

// The next six give 0 for n = 0 without looking the handle up.
// S(x) - S(x+n).
bool Deaths(const std::string& handle, double x, double n, double& out, std::string& err);
// Sc(x) - Sc(x+n).
bool DeathsByCause(const std::string& handle, const std::string& causes, double x, double n, double& out,
                   std::string& err);
// 1 - S(x+n) / S(x).
bool DeathProb(const std::string& handle, double x, double n, double& out, std::string& err);
// (Sc(x) - Sc(x+n)) / S(x).
bool DeathProbByCause(const std::string& handle, const std::string& causes, double x, double n, double& out,
                      std::string& err);
// (S(x) - S(x+n)) / (Y(x+n) - Y(x)); 0 when no years are lived in the interval.
bool DeathRate(const std::string& handle, double x, double n, double& out, std::string& err);
// (Sc(x) - Sc(x+n)) / (Y(x+n) - Y(x)); 0 when no years are lived in the interval.
bool DeathRateByCause(const std::string& handle, const std::string& causes, double x, double n, double& out,
                      std::string& err);

// S(x+n) / S(x); 1 for n <= 0 without looking the handle up.
bool SurvProb(const std::string& handle, double x, double n, double& out, std::string& err);
// Y(x+n) - Y(x).
bool YearsLived(const std::string& handle, double x, double n, double& out, std::string& err);
// Y(+infinity) - Y(x).
bool YearsLivedAfter(const std::string& handle, double x, double& out, std::string& err);
// (Y(+infinity) - Y(x)) / S(x).
bool LifeExp(const std::string& handle, double x, double& out, std::string& err);
// Sc(x) / S(x): the probability of eventually dying of the causes when alive at x.
bool DyingProb(const std::string& handle, const std::string& causes, double x, double& out, std::string& err);

bool SDSurvFrac(const std::string& handle, const std::string& causes, double x, double& out, std::string& err);
// The integral of Sd over [x, x+n], by adaptive Runge-Kutta steps (accuracy 1e-7).
bool SDYearsLived(const std::string& handle, const std::string& causes, double x, double n, double& out,
                  std::string& err);
// The integral of Sd over [x, +infinity): [x, A] as SDYearsLived and [A, +infinity)
// in u = 1/t, where A is the larger of x and 40.
bool SDYearsLivedAfter(const std::string& handle, const std::string& causes, double x, double& out,
                       std::string& err);

// The parameter table of the curve's build method.
bool GetMortParamsTable(const std::string& handle, PropertyTable& table, std::string& err);
// The same as one vector per parameter: its name as a String, then its values.
bool GetMortParams(const std::string& handle, PropertyMatrix& out, std::string& err);
