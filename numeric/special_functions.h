// Special functions of the parametric models: log-gamma, incomplete gamma
// and beta functions, the chi-square distribution, the error function family,
// Dawson's integral, exponential integrals, the integrals
// I_n(x) = integral over [-1, 1] of (1 - t^2)^n e^(x t) dt, and the inverse
// of (1 - e^(-m))/m.
//
// The plain functions return a quiet NaN for an invalid argument or an
// iteration that does not converge within its limit; callers test for NaN.
// The I_n routines return a bool and write their message into the caller's
// text.
#pragma once

#include <string>
#include <vector>

// ln Gamma(x) for x > 0 (six-term Lanczos series, about 2e-10 absolute);
// the argument is not checked.
double LogGamma(double x);

// NOTE: not normalised. The lower incomplete gamma function
// gamma(a, x) = integral of t^(a-1) e^(-t) over [0, x], and the upper one
// Gamma(a, x) = integral over [x, infinity); gamma + Gamma = Gamma(a). NaN for
// x < 0 or a <= 0. Divide by exp(LogGamma(a)) for the regularised P and Q.
double IncompleteGammaP(double a, double x);
double IncompleteGammaQ(double a, double x);
// gamma(a, x) by its series (at most 100 terms): 0 at x = 0, NaN for x < 0
// or without convergence.
void IncompleteGammaSeries(double& value, double a, double x);
// Gamma(a, x) by its continued fraction (at most 100 iterations; NaN
// without convergence).
void IncompleteGammaFraction(double& value, double a, double x);

// Regularised: P(chi^2 with df degrees of freedom <= x) and its upper tail.
double ChiSquareCdf(double x, double df);
double ChiSquareTail(double x, double df);

// The regularised incomplete beta function I_x(a, b); NaN for x outside
// [0, 1] and for a <= 0 or b <= 0.
double IncompleteBeta(double a, double b, double x);
// Its continued fraction (at most 100 iterations; NaN without convergence).
double IncompleteBetaFraction(double a, double b, double x);

// The error function family from one Chebyshev-fitted approximation of
// erfc(z) with t = 1/(1 + |z|/2), relative error below 1.2e-7.
double Erfc(double x);
double Erf(double x);
// e^(x^2) erfc(x), without overflow for large positive x.
double ErfcScaled(double x);
// x e^(x^2) erfc(x); tends to 2 exp(-1.26551223) as x goes to infinity.
double XErfcScaled(double x);

// Dawson's integral F(x) = e^(-x^2) times the integral of e^(t^2) over [0, x]
// (a sampled series, about 2e-7; odd in x).
double DawsonIntegral(double x);

// E_n(x) = integral over [1, infinity) of e^(-x t) / t^n dt; NaN for n < 0,
// x < 0, and x = 0 with n = 0 or 1.
double ExpIntEn(int n, double x);
// e^x E_n(x).
double ExpIntEnScaled(int n, double x);
// Ei(x) for x > 0 (NaN otherwise).
double ExpIntEi(double x);
// e^(-x) Ei(x).
double ExpIntEiScaled(double x);

// I_0(x) = 2 sinh(x)/x and I_1(x) = 4 (x cosh x - sinh x)/x^3 (2 and 4/3 at 0).
double ifunc0(double x);
double ifunc1(double x);
// (1 - t^2)^n e^(x t), the integrand of I_n (n < 0 gives the reciprocal power).
double ifunc_integrand(int n, double x, double t);
// Laplace's approximation of I_n(x) for n > 0 ("n<0 in ifunc_asym"; n = 0
// has no such approximation and fails).
bool ifunc_asym(int n, double x, double& out, std::string& message);
// I_n(x) by Simpson quadrature at tolerance 1e-10 ("n<0 in ifunc_int", and
// the integrator's messages).
bool ifunc_int(int n, double x, double& out, std::string& message);
// The ratio I_(n+1)(x) / I_n(x) by its continued fraction: at most 20
// iterations ("MAXITS exceeded in rfunc_cf"), so it serves moderate x.
bool rfunc_cf(int n, double x, double& out, std::string& message);
// I_0 .. I_nmax in out (resized to nmax + 1) by the upward recurrence; it
// divides by x^2, so elements from 2 on are NaN at x = 0.
bool ifunc_recu(int nmax, double x, std::vector<double>& out, std::string& message);
// I_0 .. I_nmax by the downward recurrence started from rfunc_cf and scaled
// to I_0.
bool ifunc_recd(int nmax, double x, std::vector<double>& out, std::string& message);
// I_0 .. I_n (the downward recurrence); "n < 0 in ifunc".
bool ifunc(int n, double x, std::vector<double>& out, std::string& message);

// The m with (1 - e^(-m))/m = y: NaN for y < 0 (and NaN), +infinity for
// y = 0, 0 for y = 1. Newton iterations below 0.9 and above 1.1, a series
// iteration in between, ten iterations each.
double InvertExpRatio(double y);
double InvertExpRatioBelow(double y, int iterations);
double InvertExpRatioAbove(double y, int iterations);
// The series iteration m <- 2 (1 - y) / S(m) with terms terms of S after the
// leading 1; fewer than one iteration returns 2 (1 - y).
double InvertExpRatioSeries(double y, int iterations, int terms);
