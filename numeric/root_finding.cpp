/*
 * Finds where a function meets a target by repeatedly halving a bracket. The free function does
 * the search and keeps no state; the class stores the function, target and tolerance and forwards
 * to it. Solve replaces the stored function and target, which later Residual and member rtbis
 * calls then use.
 */
#include "numeric/root_finding.h"

#include <cmath>

namespace {

constexpr int kMaxBisections = 40;

}  // namespace

bool rtbis(const RootFunction& function, double target, double x1, double x2, double xacc,
           double& root, std::string& error) {
    if (!function) {
        error = "Err: rtbis: no function given";
        return false;
    }
    const double f1 = function(x1) - target;
    const double f2 = function(x2) - target;
    // Signs are compared directly: a product of two tiny residuals could
    // underflow to 0, and a NaN residual brackets nothing.
    const bool bracketed = (f1 < 0.0 && f2 > 0.0) || (f1 > 0.0 && f2 < 0.0);
    if (!bracketed) {
        error = "Root must be bracketed for bisection in rtbis";
        return false;
    }
    // Orient the search so that the residual is negative at rtb.
    double rtb = f1 < 0.0 ? x1 : x2;
    // Signed step from rtb to the other end, negative when the residual falls as x rises.
    double dx = f1 < 0.0 ? x2 - x1 : x1 - x2;
    for (int halving = 0; halving < kMaxBisections; ++halving) {
        dx *= 0.5;
        const double xmid = rtb + dx;
        const double fmid = function(xmid) - target;
        // Keeps the residual at rtb at or below 0. For x^2 = 2 on [0, 2], midpoint 1 gives -1 and
        // rtb moves; 1.5 gives 0.25 and rtb stays 1.
        if (fmid <= 0.0) rtb = xmid;
        if (std::abs(dx) < xacc || fmid == 0.0) {
            root = rtb;
            return true;
        }
    }
    error = "Too many bisections in rtbis";
    return false;
}

bool BisectionSolver::Solve(const RootFunction& function, double target, double x1, double x2,
                            double& root, std::string& error) {
    m_Function = function;
    m_Target = target;
    return rtbis(x1, x2, m_Tolerance, root, error);
}

bool BisectionSolver::rtbis(double x1, double x2, double xacc, double& root,
                            std::string& error) const {
    // Without the leading :: the member would hide the free function.
    return ::rtbis(m_Function, m_Target, x1, x2, xacc, root, error);
}

double BisectionSolver::Residual(double x) const {
    return m_Function ? m_Function(x) - m_Target : std::nan("");
}
