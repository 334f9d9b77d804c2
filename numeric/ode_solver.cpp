/*
 * Carries a state vector from x1 to x2 in steps whose length follows an error estimate. The driver
 * loop evaluates the slope at the start of each step, builds the error scale from it and clips the
 * step at x2. The step routine then retries from that same point with ever shorter trials until
 * one passes, and hands back a proposal for the next step. Progress lives in local copies and
 * reference arguments, so the solver object supplies just the tolerance and the derivative
 * function.
 */
#include "numeric/ode_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "store/numbers.h"

namespace {

constexpr int kMaxSteps = 10000;
constexpr double kTiny = 1e-30;

// Step-size control of rkqs.
constexpr double kSafety = 0.9;
// The shrink exponent cuts harder than the growth one: a scaled error of 16 gives 0.9 * 16^-0.25 =
// 0.45 of the step, where -0.2 would give about 0.52.
constexpr double kPGrow = -0.2;
constexpr double kPShrink = -0.25;
// (5 / kSafety)^(1 / kPGrow): below this error the step grows fivefold.
constexpr double kErrCon = 1.89e-4;

// The Cash-Karp tableau: nodes a, coupling coefficients b, fifth-order
// weights c, and dc = c minus the embedded fourth-order weights.
constexpr double kA2 = 0.2, kA3 = 0.3, kA4 = 0.6, kA5 = 1.0, kA6 = 0.875;
constexpr double kB21 = 0.2;
constexpr double kB31 = 3.0 / 40.0, kB32 = 9.0 / 40.0;
constexpr double kB41 = 0.3, kB42 = -0.9, kB43 = 1.2;
constexpr double kB51 = -11.0 / 54.0, kB52 = 2.5, kB53 = -70.0 / 27.0, kB54 = 35.0 / 27.0;
constexpr double kB61 = 1631.0 / 55296.0, kB62 = 175.0 / 512.0, kB63 = 575.0 / 13824.0,
                 kB64 = 44275.0 / 110592.0, kB65 = 253.0 / 4096.0;
// The second and fifth stages have weight zero in the fifth-order sum, so kDC5 is just the negated
// fourth-order weight.
constexpr double kC1 = 37.0 / 378.0, kC3 = 250.0 / 621.0, kC4 = 125.0 / 594.0,
                 kC6 = 512.0 / 1771.0;
constexpr double kDC1 = kC1 - 2825.0 / 27648.0, kDC3 = kC3 - 18575.0 / 48384.0,
                 kDC4 = kC4 - 13525.0 / 55296.0, kDC5 = -277.0 / 14336.0, kDC6 = kC6 - 0.25;

}  // namespace

bool OdeSolver::Integrate(std::vector<double>& ystart, double x1, double x2, double h1,
                          double hmin, std::string& error) const {
    // Calling an empty std::function throws, so this turns it into an error message; odeint itself
    // makes no such check.
    if (!m_Derivs) {
        error = "Err: OdeSolver: no derivative function set";
        return false;
    }
    int nok = 0, nbad = 0;
    return odeint(ystart, x1, x2, m_Eps, h1, hmin, nok, nbad, m_Derivs, error);
}

bool OdeSolver::odeint(std::vector<double>& ystart, double x1, double x2, double eps, double h1,
                       double hmin, int& nok, int& nbad, const Derivs& derivs,
                       std::string& error) {
    const std::size_t n = ystart.size();
    std::vector<double> y = ystart;
    std::vector<double> dydx(n), yscal(n);
    double x = x1;
    double h = WithSignOf(h1, x2 - x1);
    nok = nbad = 0;
    for (int step = 0; step < kMaxSteps; ++step) {
        derivs(x, y, dydx);
        // The 1e-30 keeps the divisor in rkqs above zero when a component and its slope are both
        // 0.
        for (std::size_t i = 0; i < n; ++i) yscal[i] = std::abs(y[i]) + std::abs(dydx[i] * h) + kTiny;
        // The product is positive when x + h falls outside the interval: from 0 to 1 with x = 0.9
        // and h = 0.2 it is 0.1 * 1.1, and h becomes 0.1. With x1 = x2 a non-zero h becomes 0.
        if ((x + h - x2) * (x + h - x1) > 0.0) h = x2 - x;  // do not step past x2
        double hdid = 0.0, hnext = 0.0;
        if (!rkqs(y, dydx, x, h, eps, yscal, hdid, hnext, derivs, error)) return false;
        // Exact equality is meant: rkqs returns htry itself when the first trial passes.
        if (hdid == h) {
            ++nok;
        } else {
            ++nbad;
        }
        // Multiplying by the direction makes one test serve both ways. It comes before the hmin
        // check so that a tiny final step still counts as arrival.
        if ((x - x2) * (x2 - x1) >= 0.0) {
            ystart = y;
            return true;
        }
        if (std::abs(hnext) <= hmin) {
            error = "Step size too small in odeint";
            return false;
        }
        h = hnext;
    }
    error = "Too many steps in routine odeint";
    return false;
}

bool OdeSolver::rkqs(std::vector<double>& y, const std::vector<double>& dydx, double& x,
                     double htry, double eps, const std::vector<double>& yscal, double& hdid,
                     double& hnext, const Derivs& derivs, std::string& error) {
    const std::size_t n = y.size();
    std::vector<double> ytemp(n), yerr(n);
    double h = htry;
    double errmax = 0.0;
    for (;;) {
        CashKarpStep(y, dydx, x, h, ytemp, yerr, derivs);
        errmax = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < n; ++i) {
            const double scaled = std::abs(yerr[i] / yscal[i]);
            // std::max(errmax, NaN) keeps errmax, so a NaN would vanish from the maximum without
            // this flag.
            finite = finite && std::isfinite(scaled) && std::isfinite(ytemp[i]);
            errmax = std::max(errmax, scaled);
        }
        errmax /= eps;
        if (finite && errmax <= 1.0) break;
        // A non-finite estimate or state fails the step like a large error
        // (a NaN would pass the test above and be carried to x2): shrink by
        // the largest factor, 10, until the step no longer moves x.
        const double htemp = finite ? kSafety * h * std::pow(errmax, kPShrink) : 0.1 * h;
        // For a backward step h is negative, so the tenfold limit on the cut needs min instead of
        // max.
        h = h >= 0.0 ? std::max(htemp, 0.1 * h) : std::min(htemp, 0.1 * h);
        if (x + h == x) {
            error = "stepsize underflow in rkqs";
            return false;
        }
    }
    // The fivefold branch also covers an error of 0, where the power would be infinite.
    hnext = errmax > kErrCon ? kSafety * h * std::pow(errmax, kPGrow) : 5.0 * h;
    hdid = h;
    x += h;
    y = ytemp;
    return true;
}

// dydx serves as the first stage and must hold the slope at (x, y), which leaves five derivative
// calls per trial.
void OdeSolver::CashKarpStep(const std::vector<double>& y, const std::vector<double>& dydx,
                             double x, double h, std::vector<double>& yout,
                             std::vector<double>& yerr, const Derivs& derivs) {
    const std::size_t n = y.size();
    std::vector<double> ak2(n), ak3(n), ak4(n), ak5(n), ak6(n), ytemp(n);
    for (std::size_t i = 0; i < n; ++i) ytemp[i] = y[i] + kB21 * h * dydx[i];
    derivs(x + kA2 * h, ytemp, ak2);
    for (std::size_t i = 0; i < n; ++i) ytemp[i] = y[i] + h * (kB31 * dydx[i] + kB32 * ak2[i]);
    derivs(x + kA3 * h, ytemp, ak3);
    for (std::size_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + h * (kB41 * dydx[i] + kB42 * ak2[i] + kB43 * ak3[i]);
    }
    derivs(x + kA4 * h, ytemp, ak4);
    for (std::size_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + h * (kB51 * dydx[i] + kB52 * ak2[i] + kB53 * ak3[i] + kB54 * ak4[i]);
    }
    derivs(x + kA5 * h, ytemp, ak5);
    for (std::size_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + h * (kB61 * dydx[i] + kB62 * ak2[i] + kB63 * ak3[i] + kB64 * ak4[i] +
                               kB65 * ak5[i]);
    }
    derivs(x + kA6 * h, ytemp, ak6);
    yout.resize(n);
    yerr.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        yout[i] = y[i] + h * (kC1 * dydx[i] + kC3 * ak3[i] + kC4 * ak4[i] + kC6 * ak6[i]);
        yerr[i] = h * (kDC1 * dydx[i] + kDC3 * ak3[i] + kDC4 * ak4[i] + kDC5 * ak5[i] +
                       kDC6 * ak6[i]);
    }
}
