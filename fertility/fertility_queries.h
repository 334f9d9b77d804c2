// The fertility measures behind the fertility worksheet functions, by
// handle. f(x) is the fertility rate at age x and F(x) the cumulative rate
// below x; x is an age and n an interval length in years.
//
// Each returns true and writes out, or false with the message of the pool,
// of the curve or its own.
#pragma once

#include <string>

#include "store/object.h"
#include "store/property_value.h"

// (F(x+n) - F(x)) / n, the average rate over [x, x+n); f(x) when n = 0.
bool FertRate(const std::string& handle, double x, double n, double& out, std::string& err);
// F(+infinity), the total fertility rate.
bool TotalFertRate(const std::string& handle, double& out, std::string& err);
// F(x).
bool CumFertRate(const std::string& handle, double x, double& out, std::string& err);

// Births per year: the integral of f(t) n(t) over the fertility curve's
// fertile span, n the density of the population curve, by adaptive
// Runge-Kutta steps to the accuracy epsilon. The fertility object's FromPop
// must be the population curve's population and their dates equal; both
// are checked before integrating. A failure to evaluate either curve inside
// the span is reported with that curve's message.
bool Births(const std::string& fertHandle, const std::string& pcurveHandle, double epsilon, double& out,
            std::string& err);
// The net reproduction rate: the integral of f(t) S(t) over the fertile
// span, S the survival fraction of the (female) mortality curve, divided by
// 1 + sexRatio (male births per female birth). Checks and failures as for
// Births.
bool NetReproRate(const std::string& fertHandle, const std::string& mortHandle, double sexRatio, double epsilon,
                  double& out, std::string& err);

// The parameter table of the fertility curve (Fertility::GetParametersTable).
bool GetParamsTableByHandle(const std::string& handle, PropertyTable& table, std::string& err);
// The same as one vector per parameter, in the table's order: its name as a
// String value, then its values.
bool GetFertParams(const std::string& handle, PropertyMatrix& out, std::string& err);
