// The open tail of a curve whose force (or intensity) continues beyond its
// last node as a straight line mu(t) = F + s t, t >= 0 years past the node.
// The line is chosen so that the expectation of life at the start of the
// open interval, E(F, s) = integral over t >= 0 of exp(-F t - s t^2/2),
// equals 1/m for the interval's observed rate m (decrements per
// person-year). Mortality, fertility and migration curves share these
// solvers.
#pragma once

#include <string>

// E(F, s) = sqrt(pi) / F * G(F / sqrt(2 s)) with G(z) = z exp(z^2) erfc(z);
// s = 0 gives 1/F. F > 0 and s >= 0.
double OpenExpectation(double force, double slope);

// E(F, s) - 1/m: the residual the slope solvers bring to 0.
double OpenSlopeObjective(double m, double force, double slope);
// E(a + b s, s) - 1/m.
double OpenForceSlopeObjective(double a, double b, double m, double slope);

// The slope s in [0, 1] with E(F, s) = 1/m for a fixed starting force F, by
// bisection (at most 40 halvings, until the step is below 1e-9 or the
// residual is 0). Refuses m <= 0 ("Negative DeathRate in SolveOpenSlope"),
// F <= 0 ("Non-positive force in SolveOpenSlope"), F > m (no non-negative
// slope lowers E below 1/F) and a residual without a change of sign on the
// bracket, which includes F = m. slope is written only on success.
bool SolveOpenSlope(double m, double force, double& slope, std::string& err);

// The slope s above 1 with E(F, s) = 1/m, for a steep tail where
// SolveOpenSlope finds none because E(F, 1) is still above 1/m (0 < F < m,
// so E falls from 1/F towards 0 as s grows). The bracket [1, 2] doubles
// until E falls below 1/m, then bisection to a relative accuracy of 1e-9.
// Refuses what SolveOpenSlope refuses but for the bracket, E(F, 1) <= 1/m
// ("No steep slope needed in SolveSteepOpenSlope") and a slope beyond the
// finite numbers ("No finite slope matches DeathRate in
// SolveSteepOpenSlope"). slope is written only on success.
bool SolveSteepOpenSlope(double m, double force, double& slope, std::string& err);

// The slope s in [0, 1] with E(a + b s, s) = 1/m, where the starting force
// moves with the slope; on success force = a + b s. Refuses m <= 0, a
// starting force that is not positive somewhere on the bracket (a <= 0 or
// a + b <= 0, where E would be infinite and the residual meaningless), and a
// residual without a change of sign. Outputs are written only on success.
bool SolveOpenForceSlope(double a, double b, double m, double& force, double& slope, std::string& err);
