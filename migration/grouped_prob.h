// Group probabilities: a migration curve averaged over the single ages of an
// age group, with the numbers of a population curve as weights.
#pragma once

#include <functional>
#include <string>

class MigrationBuildMethod;

// The probability that a person of the group aged [a, a + 1) migrates within
// the period (false with a message when the curve cannot say).
using AgeProbability = std::function<bool(double a, double& probability, std::string& err)>;

// The population-weighted mean of probability(a) over the single ages
// a = x0, x0 + 1, ... below x0 + w, each weighted by Number(pcurve, a, 1).
// The sum ends at the first age with fewer than 1e-10 people and, for an
// open group (w = +infinity), below age 150 at the latest. No people counted
// fails with "GroupedProb: N = 0". The curve is read before the population
// at each age; the first failure is passed up.
bool AverageOverGroup(const std::string& pcurve, double x0, double w, const AgeProbability& probability,
                      double& out, std::string& err);

// The probability that a person aged between x0 and x0 + w at the start of a
// period of d years migrates within it, under the curve of method:
// the average of 1 - S(a + d) / S(a). An age with S(a) = 0 counts as 1, the
// limit of the ratio (nobody is left there who has not migrated).
bool GroupedProb(const MigrationBuildMethod& method, const std::string& pcurve, double x0, double d, double w,
                 double& out, std::string& err);

// The age m in [x0, 110] that halves the population of the curve pcurve
// between x0 and 110: Number(x0, m - x0) = Number(m, 110 - m), by bisection
// to 1e-7 (the root on the side of the smaller first half). The curve's and
// the bisection's messages are passed up.
bool OpenGroupMedian(const std::string& pcurve, double x0, double& median, std::string& err);
