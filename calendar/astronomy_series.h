// Helpers shared by the astronomy files; not part of the folder's interface.
#pragma once

#include <initializer_list>

// a0 + a1 x + a2 x^2 + ..., by Horner's rule.
inline double Poly(double x, std::initializer_list<double> coefficients) {
    double sum = 0.0;
    for (auto a = coefficients.end(); a != coefficients.begin();) sum = sum * x + *--a;
    return sum;
}

// Nutation in longitude and aberration at c Julian centuries from J2000.
double NutationAt(double c);
double AberrationAt(double c);
