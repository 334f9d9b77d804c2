// Integration of a system of ordinary differential equations y' = f(x, y)
// by adaptive fifth-order Runge-Kutta steps (the Cash-Karp embedded pair)
// with error control.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class OdeSolver {
public:
    // The right-hand side: writes dy/dx at (x, y) into dydx, which has the
    // size of y. A plain function converts to it; a caller may also pass a
    // lambda that holds its model.
    using Derivs = std::function<void(double x, const std::vector<double>& y,
                                      std::vector<double>& dydx)>;

    OdeSolver() = default;

    void SetTolerance(double eps) { m_Eps = eps; }
    void SetDerivs(Derivs derivs) { m_Derivs = std::move(derivs); }

    // ystart holds y(x1) on entry and y(x2) on success (unchanged on
    // failure); h1 is the first step and hmin the smallest allowed step
    // (callers pass 0). x2 < x1 integrates backwards.
    bool Integrate(std::vector<double>& ystart, double x1, double x2, double h1, double hmin,
                   std::string& error) const;

    // The driver: at most 10000 steps ("Too many steps in routine odeint"),
    // each scaled by |y| + |h dy/dx| + 1e-30; nok and nbad count the steps
    // taken as tried and those that had to be shortened. "Step size too small
    // in odeint" when the next step would be at most hmin.
    static bool odeint(std::vector<double>& ystart, double x1, double x2, double eps, double h1,
                       double hmin, int& nok, int& nbad, const Derivs& derivs,
                       std::string& error);
    // One accepted step from x, starting with htry and shrinking it until the
    // scaled error is at most eps ("stepsize underflow in rkqs" when the step
    // no longer moves x). Advances x and y; hdid is the step taken and hnext
    // the proposal for the next one. A step whose error estimate or new
    // state is not finite counts as failed and is shortened tenfold.
    static bool rkqs(std::vector<double>& y, const std::vector<double>& dydx, double& x,
                     double htry, double eps, const std::vector<double>& yscal, double& hdid,
                     double& hnext, const Derivs& derivs, std::string& error);
    // One Cash-Karp step of size h without acceptance test: yout is the
    // fifth-order solution, yerr its difference from the embedded
    // fourth-order one.
    static void CashKarpStep(const std::vector<double>& y, const std::vector<double>& dydx,
                             double x, double h, std::vector<double>& yout,
                             std::vector<double>& yerr, const Derivs& derivs);

    // Accuracy passed to rkqs.
    double m_Eps = 1e-6;
    Derivs m_Derivs;
};
