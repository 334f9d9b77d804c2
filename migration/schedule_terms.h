// The terms the migration schedules are made of, each with its derivatives
// by its own parameters: p holds every parameter of a schedule, the indices
// name the term's, and dv (when not null) receives d term / d p_k at those
// indices.
#pragma once

#include <cmath>
#include <span>

namespace schedule_terms {

// a exp(-alpha (x - mu) - exp(-lambda (x - mu))): a peak that rises double
// exponentially and falls exponentially.
inline double HumpValue(double a, double alpha, double lambda, double mu, double x) {
    return a * std::exp(-alpha * (x - mu) - std::exp(-lambda * (x - mu)));
}

inline double Hump(std::span<const double> p, int a, int alpha, int lambda, int mu, double x, double* dv) {
    const double value = HumpValue(p[a], p[alpha], p[lambda], p[mu], x);
    if (dv) {
        const double d = x - p[mu], e = std::exp(-p[lambda] * d);
        const double shape = std::exp(-p[alpha] * d - e);
        dv[a] = shape;
        dv[alpha] = -d * p[a] * shape;
        // Where exp(-lambda (x - mu)) overflows the peak is exactly 0, and so
        // are its derivatives (the limit of e exp(-e)), not inf times 0.
        dv[lambda] = shape == 0.0 ? 0.0 : d * e * p[a] * shape;
        dv[mu] = shape == 0.0 ? 0.0 : (p[alpha] - p[lambda] * e) * p[a] * shape;
    }
    return value;
}

// a exp(alpha t): t = -x for a falling term, t = x for a rising one.
inline double Exponential(std::span<const double> p, int a, int alpha, double t, double* dv) {
    const double shape = std::exp(p[alpha] * t);
    if (dv) {
        dv[a] = shape;
        dv[alpha] = t * p[a] * shape;
    }
    return p[a] * shape;
}

// a exp(-((x - mu) / sigma)^2): a bell centred on mu, a at mu and a / e at
// mu +- sigma.
inline double Bell(std::span<const double> p, int a, int mu, int sigma, double x, double* dv) {
    const double z = (x - p[mu]) / p[sigma];
    const double shape = std::exp(-z * z);
    if (dv) {
        dv[a] = shape;
        dv[mu] = p[a] * shape * 2.0 * z / p[sigma];
        dv[sigma] = p[a] * shape * 2.0 * z * z / p[sigma];
    }
    return p[a] * shape;
}

}  // namespace schedule_terms
