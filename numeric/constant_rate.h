// Person-years lived between two nodes of a curve that runs at a constant
// rate (a force of mortality, a migration intensity) between them.
#pragma once

#include <cmath>

// From l = s0 to s1 = s0 exp(-rate length): (s0 - s1) / rate, or s0 length
// without decrements. Where the decrement over the interval is below 1e-6
// the difference of the nodes is mostly rounding (nodes one unit in the last
// place apart gave a whole year lived at l = 0.96), and the closed form from
// s0 is taken instead.
inline double YearsAtConstantRate(double s0, double s1, double rate, double length) {
    const double lost = rate * length;
    if (lost == 0.0) return s0 * length;
    if (std::abs(lost) < 1e-6) return s0 * length * (-std::expm1(-lost) / lost);
    return (s0 - s1) / rate;
}
