// Root finding by bisection: where a function of one variable reaches a
// target value.
#pragma once

#include <functional>
#include <string>

// A function of one variable. A plain function converts to it; a caller may
// also pass a lambda that holds the curve it examines.
using RootFunction = std::function<double(double)>;

// Bisection on function(x) - target over the bracket [x1, x2] until its
// width falls below xacc or a midpoint meets the target exactly. The
// residuals at the two ends must have strictly opposite signs, so an exact
// root at an end point is refused ("Root must be bracketed for bisection in
// rtbis"). At most 40 halvings ("Too many bisections in rtbis"); on failure
// root is not written.
bool rtbis(const RootFunction& function, double target, double x1, double x2, double xacc,
           double& root, std::string& error);

class BisectionSolver {
public:
    BisectionSolver() = default;

    // Sets m_Function and m_Target, then runs rtbis with m_Tolerance.
    bool Solve(const RootFunction& function, double target, double x1, double x2, double& root,
               std::string& error);
    // Bisection of Residual over [x1, x2] to the absolute accuracy xacc.
    bool rtbis(double x1, double x2, double xacc, double& root, std::string& error) const;
    // m_Function(x) - m_Target; NaN before a function is set.
    double Residual(double x) const;

    RootFunction m_Function;
    double m_Target = 0.0;
    // Absolute tolerance on the width of the bracket.
    double m_Tolerance = 1e-7;
};
