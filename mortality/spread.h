// The frame of the spread methods ("ABS_SPREAD", "ADJUSTED_HELIGMAN_POLLARD8"):
// a population's mortality as a reference mortality plus an additive
// spread in the force of mortality. Each data interval [x, x + n) of the
// survival-fraction nodes has the spread
//
//   s = ln(P_ref l(x) / l(x + n)) / n,
//
// P_ref the reference's survival over the interval, so that one year of
// reference mortality q_ref adjusted by s is q = 1 - exp(-s) (1 - q_ref).
// Year j (the year [j, j + 1) of a grid of whole ages 0 .. N - 1) takes the
// spread of the data interval that holds its end. Above the data, from
// L = trunc(X) on (X the last data age), one open spread is solved so that
// the years lived beyond X match the data's open years; without open years
// it is the last interval's spread. The survival of the adjusted years at
// the ages 1 .. N goes to a hybrid-force curve, which answers every query.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/parametric_law.h"

namespace spread {

// The oldest age of the grid; data must end at or below it.
inline constexpr double kTopAge = 120.0;
// The largest one-year probability of the grid: certain death leaves a tiny
// survival, not a negative or zero one.
inline constexpr double kMaxQ = 1.0 - 1e-12;

// q in [0, kMaxQ] (a value that is not a number stays one).
double Clamp(double q);
// One year of an extra constant force s on the probability qRef: 1 -
// exp(-s) (1 - qRef), clamped, so that a negative spread larger than the
// reference's force gives no rising survival.
double Adjusted(double qRef, double s);

// The data intervals of survival-fraction nodes (parametric_law::
// LeadingIntervals) checked: at least one (a first node that is open or has
// survival 0 leaves none), each of positive width with a probability of
// dying in [0, 1), and the last data age at most kTopAge; else "Err: " +
// method + ": " + a message naming the value.
bool CheckIntervals(const std::string& method, const parametric_law::NodeIntervals& data, std::string& err);
// The spread of each interval from the reference's survival over it; a
// spread that is not a finite number (a reference that leaves nobody where
// the data have survivors) fails naming the interval.
bool IntervalSpreads(const std::string& method, const parametric_law::NodeIntervals& data,
                     const std::vector<double>& referenceSurvival, std::vector<double>& spreads, std::string& err);

// The grid's size N: the whole part of u = X + 10 openYears / l(X) (ten
// expectations of life beyond the data), raised to least, cut to kTopAge.
int GridYears(const parametric_law::NodeIntervals& data, double openYears, double least);

// The reference's one-year probability of dying at whole age j.
using ReferenceQ = std::function<bool(int j, double& q, std::string& err)>;

// The years lived above the data as a function of the open spread s; value
// receives them, a failure its message.
using SpreadObjective = std::function<bool(double s, double& value, std::string& err)>;

// The spread s at which objective(s) = target: from s and s + 0.001, at most
// 50 widenings by 1.6 of the end whose value lies farther from target
// ("SolveForSpread: Failed to bracket root"), then at most 40 halvings
// ("SolveForSpread: Too many bisections") until a step is below 1e-7 or a
// midpoint meets the target; s receives that last midpoint, at which the
// objective was last evaluated. A failing evaluation ends the search with
// its message.
bool SolveForSpread(const SpreadObjective& objective, double target, double& s, std::string& err);

// The curve of the spreads on the grid of years ages; openYears > 0 sets
// the open spread by SolveForSpread from 0, anything else takes the last
// interval's. curve is built (its last build is the result; on failure it
// may hold any build) and openSpread receives the open spread.
bool BuildCurve(const parametric_law::NodeIntervals& data, const std::vector<double>& spreads, int years,
                const ReferenceQ& reference, double openYears, HybridForceMortBuildMethod& curve,
                double& openSpread, std::string& err);

}  // namespace spread
