/*
 * Does day-count arithmetic on doubles: floor-based remainders, conversions between moments, clock
 * times and Julian days, and weekday searches. A moment is a fixed day plus the fraction of the
 * day since midnight. The other weekday searches all shift the day and call KDayOnOrBefore.
 */
#include <cmath>

#include "calendar/calendar.h"

namespace {
// Fixed day 0 begins at this Julian day (noon-based count).
constexpr double kJDOffset = 1721424.5;
// Fixed day of MJD 0 (17 November 1858).
constexpr double kMJDOffset = 678576.0;
}  // namespace

double RoundNearest(double x) { return std::floor(x + 0.5); }

double Mod(double x, double y) { return x - y * std::floor(x / y); }

// For positive y the result lies above 0 and up to y, which suits months counted 1 to 12.
double AMod(double x, double y) {
    const double m = Mod(x, y);
    return m == 0 ? y : m;
}

double FixedFromMoment(double t) { return std::floor(t); }

// fmod keeps the sign of t, so a moment before day 0 gives a negative fraction, unlike Mod.
double TimeFromMoment(double t) { return std::fmod(t, 1.0); }

double TimeFromClock(double hour, double minute, double second) {
    return (hour + (minute + second / 60.0) / 60.0) / 24.0;
}

Clock ClockFromMoment(double t) {
    const double hours = 24.0 * TimeFromMoment(t);
    return Clock{std::floor(hours), std::floor(Mod(60.0 * hours, 60.0)), Mod(3600.0 * hours, 60.0)};
}

double MomentFromJD(double jd) { return jd - kJDOffset; }
double FixedFromJD(double jd) { return std::floor(MomentFromJD(jd)); }
double JDFromMoment(double t) { return t + kJDOffset; }
double JDFromFixed(double d) { return JDFromMoment(d); }
double FixedFromMJD(double mjd) { return mjd + kMJDOffset; }
double MJDFromFixed(double d) { return d - kMJDOffset; }

double DayOfWeekFromFixed(double d) { return Mod(d, 7.0); }

// For Sunday (0) and day 738594 the remainder is 3, giving 738591.
double KDayOnOrBefore(double k, double d) { return d - DayOfWeekFromFixed(d - k); }
double KDayOnOrAfter(double k, double d) { return KDayOnOrBefore(k, d + 6.0); }
double KDayNearest(double k, double d) { return KDayOnOrBefore(k, d + 3.0); }
double KDayBefore(double k, double d) { return KDayOnOrBefore(k, d - 1.0); }
double KDayAfter(double k, double d) { return KDayOnOrBefore(k, d + 7.0); }

double ComponentAt(const std::vector<double>& components, std::size_t i) {
    return i < components.size() ? components[i] : std::nan("");
}
