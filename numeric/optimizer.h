// Local minimisation and maximisation of a scalar function of a parameter
// vector: Powell's direction-set method (line minimisation by downhill
// bracketing and Brent's method) and a BFGS quasi-Newton method with a
// backtracking line search for objectives that come with a gradient.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The objective: a function of the parameter vector. A plain function
// converts to it; a fit may also pass a lambda that holds its model, which
// avoids publishing the model through a global pointer.
using ObjectiveFunction = std::function<double(const std::vector<double>&)>;
// The gradient: fills its second argument (sized like the first) with the
// partial derivatives.
using GradientFunction =
    std::function<void(const std::vector<double>&, std::vector<double>&)>;

// One Optimizer serves one fit. All algorithms minimise the signed objective
// (the objective itself when minimising, its negative when maximising). On
// failure the error text holds the message and p the last point reached.
class Optimizer {
public:
    Optimizer() = default;

    // Powell from the unit directions with ftol = m_Tolerance; fret is the
    // minimum. An empty p succeeds at once with the objective at p.
    bool Minimise(const ObjectiveFunction& objective, std::vector<double>& p, double& fret,
                  std::string& error);
    // As Minimise on the negated objective; on success fret is the maximum.
    bool Maximise(const ObjectiveFunction& objective, std::vector<double>& p, double& fret,
                  std::string& error);
    // BFGS with gtol = m_Tolerance; fret is the minimum.
    bool MinimiseWithGradient(const ObjectiveFunction& objective,
                              const GradientFunction& gradient, std::vector<double>& p,
                              double& fret, std::string& error);
    // As MinimiseWithGradient on the negated objective; fret is the maximum.
    bool MaximiseWithGradient(const ObjectiveFunction& objective,
                              const GradientFunction& gradient, std::vector<double>& p,
                              double& fret, std::string& error);

    // Powell's direction-set method; the directions are the columns of xi
    // (n by n). iter receives the number of completed passes. At most 201
    // passes: "Optimizer::powell exceeding maximum iterations.".
    bool powell(std::vector<double>& p, std::vector<std::vector<double>>& xi, double ftol,
                int& iter, double& fret, std::string& error);
    // Moves p to the minimum along xi and replaces xi by the displacement.
    bool LineMinimise(std::vector<double>& p, std::vector<double>& xi, double& fret,
                      std::string& error);
    // Brackets a minimum of LineValue downhill from ax towards bx, so that
    // bx lies between ax and cx with fb <= fa and fb <= fc. Fails when the
    // bracket leaves the finite numbers or needs more than 1000 extensions
    // (the objective then decreases without bound along the line).
    bool Bracket(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
                 std::string& error);
    // Brent's method on LineValue within the bracket (ax, bx, cx) to the
    // fractional tolerance tol; at most 100 iterations ("Too many iterations
    // in brent").
    bool brent(double ax, double bx, double cx, double tol, double& xmin, double& fmin,
               std::string& error);
    // The signed objective at m_LinePoint + t m_LineDirection.
    double LineValue(double t) const;
    // Quasi-Newton minimisation (BFGS update of the inverse Hessian); at most
    // 200 iterations ("too many iterations in dfpmin").
    bool dfpmin(std::vector<double>& p, double gtol, int& iter, double& fret,
                std::string& error);
    // Backtracking line search from xold along step (shortened to stpmax);
    // check is set when x fell back to xold (f is then fold). An uphill step
    // fails with "Roundoff problem in lnsrch." before any evaluation, and so
    // does a fold that is not finite (with a message of its own). A trial
    // with a non-finite value is followed by a tenth of its step.
    bool lnsrch(const std::vector<double>& xold, double fold, const std::vector<double>& g,
                std::vector<double>& step, std::vector<double>& x, double& f, double stpmax,
                bool& check, std::string& error) const;
    // The signed objective and gradient.
    double Objective(const std::vector<double>& x) const;
    void ObjectiveGradient(const std::vector<double>& x, std::vector<double>& g) const;

    // Fractional tolerance of powell and gradient tolerance of dfpmin;
    // callers assign it before minimising.
    double m_Tolerance = 1e-9;
    ObjectiveFunction m_Objective;
    GradientFunction m_Gradient;
    bool m_Minimise = true;
    // The current line of LineMinimise.
    int m_LineSize = 0;
    std::vector<double> m_LinePoint;
    std::vector<double> m_LineDirection;

private:
    // Minimise and Maximise: Powell from the unit directions on the objective,
    // signed by minimise; a maximum comes back with its own sign.
    bool RunPowell(const ObjectiveFunction& objective, bool minimise, std::vector<double>& p, double& fret,
                   std::string& error);
    // The same for the two gradient forms, by BFGS.
    bool RunDfpmin(const ObjectiveFunction& objective, const GradientFunction& gradient, bool minimise,
                   std::vector<double>& p, double& fret, std::string& error);
};
