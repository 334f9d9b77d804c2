// Beers' osculatory formulas on a five-year grid: subdivision of five-year
// group totals into single years, and interpolation of values given five
// years apart to every year. The ordinary forms reproduce the data (group
// totals, or the given points); the modified forms smooth them.
#pragma once

#include <string>
#include <vector>

// n >= 5 group totals give 5n single-year values; values[5g + r] is year r of
// group g. Fails with "Beers: Must have at least five groups".
bool BeersInterpolate(const std::vector<double>& groups, std::vector<double>& values,
                      std::string& message);
// The modified (smoothing) multipliers; "ModBeers: Must have at least five
// groups".
bool ModBeersInterpolate(const std::vector<double>& groups, std::vector<double>& values,
                         std::string& message);
// m >= 6 values at years 0, 5, 10, ... give 5m - 4 yearly values, values[5j]
// at point j. Fails with "Beers: Must have at least six points".
bool BeersInterpolatePoints(const std::vector<double>& points, std::vector<double>& values,
                            std::string& message);
// The modified multipliers; same minimum and message.
bool ModBeersInterpolatePoints(const std::vector<double>& points, std::vector<double>& values,
                               std::string& message);
