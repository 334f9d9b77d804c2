// Integration of a function of one variable over a finite interval by
// Simpson's rule, built from successive refinements of the trapezoidal rule.
#pragma once

#include <functional>
#include <string>

class Integrator {
public:
    // The integrand. A plain function converts to it; a caller may also pass
    // a lambda that holds the curve it integrates.
    using Function = std::function<double(double)>;

    Integrator() = default;

    // Same as qsimp.
    bool Integrate(double a, double b, double& result, std::string& error) const;
    // Simpson's rule over [a, b]: at most 20 trapezoid stages, convergence
    // tested from stage 7 on (|s - s_previous| < m_Tolerance |s_previous|, or
    // both 0). Fails with "Function has not be set in Integrator" (nothing is
    // evaluated) or "Too many steps in routine Integrator::qsimp" (also when
    // the integrand gives NaN or is infinite at an end; such a call ends at
    // the first stage whose estimate is not finite). result is written only
    // on success. The running trapezoid estimate lives in the call, so
    // an integrand may itself integrate.
    bool qsimp(double a, double b, double& result, std::string& error) const;
    // Stage n of the extended trapezoidal rule: stage 1 sets estimate to
    // (b - a)(f(a) + f(b))/2; stage n >= 2 refines the estimate left by stage
    // n - 1 with 2^(n-2) new midpoints. Returns the new estimate; n outside
    // 1 to 40 gives NaN.
    static double Trapezoid(const Function& function, double a, double b, int n,
                            double& estimate);

    // Relative accuracy of qsimp.
    double m_Tolerance = 1e-10;
    Function m_Function;
};
