/*
 * Puts the mortality family's input checks and messages around the hybrid curve it inherits, which
 * does the fitting and evaluating. A build tests sizes first, then node count, node values and
 * open years, and hands over only the finite nodes. A query screens its age before the inherited
 * evaluation. Failures return false with the reason in err.
 */
#include "mortality/hybrid_force_curve.h"

#include <cmath>

#include "store/numbers.h"

namespace {

std::string TailFailure(double age, double force, double slope) {
    if (slope < 0.0) return "HybridForceMBM: Force has negative slope in the tail";
    return "Err: HybridForce: the tail beyond age " + FormatNumber(age) + " (force " + FormatNumber(force) +
           ", slope " + FormatNumber(slope) + ") gives no finite person-years lived.";
}

std::string OpenRateFailure(double rate) {
    return "Err: Death rate " + FormatNumber(rate) +
           " of the open interval must be a positive number in HybridForce::SolveOpenTail.";
}

// The initialisers are positional, so they must follow the field order of HybridCurvePolicy; the
// last two are functions that build their message from the numbers at hand.
const HybridCurvePolicy kMortalityPolicy = {HybridCurvePolicy::DipTest::kAnywhere, HybridCurvePolicy::Order::kScaleLast,
                                            "HybridForce: IntSurvFrac. ", TailFailure, OpenRateFailure};

// The n finite nodes must give finite, positive interval lengths and
// logarithms of survival ratios: ages finite and ascending, fractions
// finite and positive.
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, std::size_t n, std::string& err) {
    for (std::size_t i = 0; i < n; ++i) {
        // The first node has no predecessor, hence the i > 0 guard. Equal ages fail too: 0, 1, 1
        // stops at i = 2, as a zero length would.
        if (!std::isfinite(xend[i]) || (i > 0 && !(xend[i] > xend[i - 1]))) {
            err = "Err: Node age " + FormatNumber(xend[i]) + " in HybridForce::BuildFromSF" +
                  (i > 0 ? " after age " + FormatNumber(xend[i - 1]) : std::string()) +
                  ": node ages must be finite and ascend.";
            return false;
        }
        // Written as a negated comparison so that NaN is refused along with zero and negatives.
        if (!(sf[i] > 0.0) || !std::isfinite(sf[i])) {
            err = "Err: Survival fraction " + FormatNumber(sf[i]) + " at age " + FormatNumber(xend[i]) +
                  " in HybridForce::BuildFromSF must be a positive number.";
            return false;
        }
    }
    return true;
}

// The person-years of an open interval, relative to the radix sf0.
bool CheckOpenYears(double openYears, double sf0, std::string& err) {
    // Needs sf0 above 0, which CheckNodes establishes beforehand. With sf0 = 0.9, openYears = 1.8
    // becomes 2 years per survivor at the origin.
    const double relative = openYears / sf0;
    if (relative == 0.0) {
        err = "Zero person-years lived in open interval";
        return false;
    }
    // Negative or unbounded years would give a negative or zero open rate.
    if (!(relative > 0.0) || !std::isfinite(relative)) {
        // Multiplying by sf0 again reports the years in the caller's units.
        err = "Err: Person-years lived in open interval must be a positive number, not " +
              FormatNumber(relative * sf0) + ".";
        return false;
    }
    return true;
}

}  // namespace

HybridForce::HybridForce() : HybridCurve(kMortalityPolicy) {}

bool HybridForce::ExtrapFromSF(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                               double openYears) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in HybridForce::ExtrapFromSF.";
        return false;
    }
    if (xend.empty()) {
        err = "BuildFromSF: xend has zero size.";
        return false;
    }
    const bool open = IsPositiveInfinity(xend.back());
    // The infinite age is not a node, so ages {0, +infinity} count as one and are refused. The
    // fraction given at infinity is never read.
    const std::size_t n = xend.size() - (open ? 1 : 0);
    if (n < 2) {
        err = "HybridForce::BuildFromSF: Need at least two nodes";
        return false;
    }
    if (!CheckNodes(xend, sf, n, err)) return false;
    if (open && !CheckOpenYears(openYears, sf[0], err)) return false;
    const std::vector<double> ages(xend.begin(), xend.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double> fractions(sf.begin(), sf.begin() + static_cast<std::ptrdiff_t>(n));
    return Build(ages, fractions, open, openYears, err);
}

bool HybridForce::SF(double x, double& sf, double& cumYears, double& dsf, std::string& err) const {
    // NaN must be caught first: it compares false with 0 and would pass the origin test below.
    if (std::isnan(x)) {
        err = "Err: HybridForce::SF: the age is not a number.";
        return false;
    }
    // Tested ahead of the node count, so an age below Origin() gets zeros even from a curve
    // without nodes.
    if (x - Origin() < 0.0) {
        sf = cumYears = dsf = 0.0;
        return true;
    }
    if (NodeCount() == 0) {
        err = "HybridForce:: m_X has zero size.";
        return false;
    }
    return Evaluate(x, sf, cumYears, dsf, err);
}
