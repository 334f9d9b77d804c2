#include "numeric/open_tail.h"

#include <cmath>
#include <functional>
#include <string>

#include "numeric/root_finding.h"
#include "numeric/special_functions.h"

namespace {

constexpr double kSqrtPi = 1.77245385090552;
constexpr int kMaxHalvings = 40;
constexpr double kSlopeAccuracy = 1e-9;
// Relative accuracy of a slope above 1.
constexpr double kSteepSlopeAccuracy = 1e-9;
constexpr double kMaxSteepSlope = 1e300;

// Bisection for the root of a residual on the slope bracket [0, 1]; r stays
// on the side where the residual is not positive. False after kMaxHalvings.
bool BisectSlope(const std::function<double(double)>& residual, double f0, double& slope) {
    double r = f0 < 0.0 ? 0.0 : 1.0;
    double d = f0 < 0.0 ? 1.0 : -1.0;
    for (int halving = 0; halving < kMaxHalvings; ++halving) {
        d *= 0.5;
        const double mid = r + d;
        const double fmid = residual(mid);
        if (fmid <= 0.0) r = mid;
        if (std::abs(d) < kSlopeAccuracy || fmid == 0.0) {
            slope = r;
            return true;
        }
    }
    return false;
}

// The refusals of the slope solvers for a fixed starting force: a rate m
// that is not positive, a force that is not positive, and a force above m
// (no non-negative slope lowers E below 1/F).
bool CheckSlopeArguments(double m, double force, const char* solver, std::string& err) {
    if (!(m > 0.0)) {
        err = std::string("Negative DeathRate in ") + solver;
        return false;
    }
    if (!(force > 0.0)) {
        err = std::string("Non-positive force in ") + solver;
        return false;
    }
    if (force > m) {
        err = std::string("Cannot match DeathRate with non-negative slope in ") + solver;
        return false;
    }
    return true;
}

}  // namespace

double OpenExpectation(double force, double slope) {
    // F / sqrt(0) is +infinity, where G tends to 1/sqrt(pi): E = 1/F.
    return kSqrtPi / force * XErfcScaled(force / std::sqrt(2.0 * slope));
}

double OpenSlopeObjective(double m, double force, double slope) { return OpenExpectation(force, slope) - 1.0 / m; }

double OpenForceSlopeObjective(double a, double b, double m, double slope) {
    return OpenExpectation(a + b * slope, slope) - 1.0 / m;
}

bool SolveOpenSlope(double m, double force, double& slope, std::string& err) {
    if (!CheckSlopeArguments(m, force, "SolveOpenSlope", err)) return false;
    const auto residual = [m, force](double s) { return OpenSlopeObjective(m, force, s); };
    const double f0 = residual(0.0);
    // Written so that a residual that is not a number counts as unbracketed.
    if (!(f0 * residual(1.0) < 0.0)) {
        err = "Root must be bracketed for bisection in SolveOpenSlope";
        return false;
    }
    if (!BisectSlope(residual, f0, slope)) {
        err = "Too many bisections in SolveOpenSlope";
        return false;
    }
    return true;
}

bool SolveSteepOpenSlope(double m, double force, double& slope, std::string& err) {
    if (!CheckSlopeArguments(m, force, "SolveSteepOpenSlope", err)) return false;
    const auto residual = [m, force](double s) { return OpenSlopeObjective(m, force, s); };
    if (!(residual(1.0) > 0.0)) {
        err = "No steep slope needed in SolveSteepOpenSlope";
        return false;
    }
    // E falls as s grows, so the first doubling that takes the residual
    // below 0 brackets the root. Beyond kMaxSteepSlope, 2s in E would
    // overflow.
    double lo = 1.0, hi = 2.0;
    while (hi <= kMaxSteepSlope && residual(hi) > 0.0) {
        lo = hi;
        hi *= 2.0;
    }
    std::string ignored;
    if (!(hi <= kMaxSteepSlope) || !rtbis(residual, 0.0, lo, hi, kSteepSlopeAccuracy * lo, slope, ignored)) {
        err = "No finite slope matches DeathRate in SolveSteepOpenSlope";
        return false;
    }
    return true;
}

bool SolveOpenForceSlope(double a, double b, double m, double& force, double& slope, std::string& err) {
    if (!(m > 0.0)) {
        err = "Negative DeathRate in SolveOpenForceSlope";
        return false;
    }
    // The force a + b s is linear in s, so positive at both ends of [0, 1]
    // means positive on the whole bracket.
    if (!(a > 0.0) || !(a + b > 0.0)) {
        err = "Non-positive force in SolveOpenForceSlope";
        return false;
    }
    const auto residual = [a, b, m](double s) { return OpenForceSlopeObjective(a, b, m, s); };
    const double f0 = residual(0.0);
    if (!(f0 * residual(1.0) < 0.0)) {
        err = "Root must be bracketed for bisection in SolveOpenForceSlope";
        return false;
    }
    double root = 0.0;
    if (!BisectSlope(residual, f0, root)) {
        err = "Too many bisections in SolveOpenForceSlope";
        return false;
    }
    slope = root;
    force = a + b * root;
    return true;
}
