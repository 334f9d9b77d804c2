/*
 * Converts moments between local mean, zone standard, universal and dynamical time, and derives
 * sidereal time, obliquity, equatorial coordinates and precession from them. Moments are day
 * numbers with fractions, zones and corrections are fractions of a day, and angles are degrees.
 * Local and standard time meet through universal time. The slowly changing quantities take a
 * universal moment and pass it through JulianCenturies, which adds the ephemeris correction before
 * counting from J2000. InvertAngular stands apart, as a search for the moment at which an angle
 * reaches a given value.
 */
#include <cmath>
#include <numbers>

#include "calendar/astronomy.h"
#include "calendar/astronomy_series.h"
#include "calendar/calendar.h"
#include "numeric/interpolation.h"

namespace {
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerCentury = 36525.0;
// Bisection of InvertAngular: stop below this width (days), give up after
// this many halvings.
constexpr double kInversionPrecision = 0.00001;
constexpr int kMaxBisections = 40;
}  // namespace

double SinDegrees(double x) { return std::sin(x * kRadiansPerDegree); }
double CosDegrees(double x) { return std::cos(x * kRadiansPerDegree); }
double TanDegrees(double x) { return std::tan(x * kRadiansPerDegree); }
double ArcSinDegrees(double x) { return std::asin(x) / kRadiansPerDegree; }
double ArcCosDegrees(double x) { return std::acos(x) / kRadiansPerDegree; }
double ArcTanOfRatioDegrees(double x) { return std::atan(x) / kRadiansPerDegree; }

double AngleFromDegreesMinutesSeconds(double degrees, double minutes, double seconds) {
    return degrees + minutes / 60.0 + seconds / 3600.0;
}

// The arctangent of y / x alone cannot tell opposite directions apart, so the sign of x picks the
// half plane. For y = 1, x = -1 it gives -45, and adding 180 gives 135; for y = -1, x = 1 the same
// -45 wraps to 315.
double ArcTanDegrees(double y, double x) {
    if (x == 0 && y == 0) return Bogus;
    // Handled before the division by x: y = -1 gives -90, which wraps to 270.
    if (x == 0) return Mod(90.0 * Sign(y), 360.0);
    const double alpha = ArcTanOfRatioDegrees(y / x);
    return Mod(x < 0 ? alpha + 180.0 : alpha, 360.0);
}

// A full circle is one day, so 90 degrees east is 0.25 and western longitudes are negative.
double ZoneFromLongitude(double longitude) { return longitude / 360.0; }

double UniversalFromLocal(double t, const Location& location) {
    return t - ZoneFromLongitude(location.GetLongitude());
}
double LocalFromUniversal(double t, const Location& location) {
    return t + ZoneFromLongitude(location.GetLongitude());
}
double StandardFromUniversal(double t, const Location& location) { return t + location.GetZone(); }
double UniversalFromStandard(double t, const Location& location) { return t - location.GetZone(); }
// At longitude 116.25 on a zone of 8/24 this subtracts 0.32292 and adds 0.33333, a net 15 minutes.
double StandardFromLocal(double t, const Location& location) {
    return StandardFromUniversal(UniversalFromLocal(t, location), location);
}
double LocalFromStandard(double t, const Location& location) {
    return LocalFromUniversal(UniversalFromStandard(t, location), location);
}

// Polynomial fits to observed and extrapolated values of dynamical minus
// universal time, one per range of Gregorian years (ranges inclusive).
double EphemerisCorrection(double t) {
    // Every branch depends on the year alone, so the correction is constant within a year and
    // steps at new year.
    const double year = GregorianYearFromFixed(std::floor(t));
    if (1988 <= year && year <= 2019) return (year - 1933.0) / kSecondsPerDay;
    // Centuries from the start of 1900 to the middle of the year, negative for the 1800s. The two
    // polynomials in c give days directly; the other branches give seconds and are divided by
    // kSecondsPerDay.
    const double c = (FixedFromGregorian(year, 7, 1) - FixedFromGregorian(1900, 1, 1)) / kDaysPerCentury;
    if (1900 <= year && year <= 1987) {
        return Poly(c, {-0.00002, 0.000297, 0.025184, -0.181133, 0.553040, -0.861938, 0.677066, -0.212591});
    }
    if (1800 <= year && year <= 1899) {
        return Poly(c, {-0.000009, 0.003844, 0.083563, 0.865736, 4.867575, 15.845535, 31.332267, 38.291999,
                        28.316289, 11.636204, 2.043794});
    }
    if (1700 <= year && year <= 1799) {
        return Poly(year - 1700.0, {8.118780842, -0.005092142, 0.003336121, -0.0000266484}) / kSecondsPerDay;
    }
    if (1620 <= year && year <= 1699) {
        return Poly(year - 1600.0, {196.5833, -4.0675, 0.0219167}) / kSecondsPerDay;
    }
    // Years before 1620 or after 2019 use a parabola with its lowest point in 1810, so the
    // correction grows with distance from that year.
    const double x = 0.5 + FixedFromGregorian(year, 1, 1) - FixedFromGregorian(1810, 1, 1);
    return (x * x / 41048480.0 - 15.0) / kSecondsPerDay;
}

double DynamicalFromUniversal(double t) { return t + EphemerisCorrection(t); }
// Reads the correction at the dynamical moment. As it is constant within a year, this undoes
// DynamicalFromUniversal exactly, up to rounding, unless a new year falls between the two moments.
double UniversalFromDynamical(double t) { return t - EphemerisCorrection(t); }
double JulianCenturies(double t) { return (DynamicalFromUniversal(t) - J2000) / kDaysPerCentury; }

double SiderealFromMoment(double t) {
    // Counts centuries from t itself, without the ephemeris correction that JulianCenturies adds.
    // The linear term turns 360.98564736629 degrees a day, so one day after J2000 the angle is
    // about 281.44627.
    const double c = (t - J2000) / kDaysPerCentury;
    return Mod(Poly(c, {280.46061837, 360.98564736629 * kDaysPerCentury, 0.000387933, -1.0 / 38710000.0}),
               360.0);
}

// 23 degrees 26 minutes 21.448 seconds, decreasing by about 47 seconds a century.
double Obliquity(double t) {
    const double c = JulianCenturies(t);
    // Only the seconds vary, and they may turn negative: at c = 1 they are about -25.366, which
    // the sum carries to 23.42629 degrees.
    return AngleFromDegreesMinutesSeconds(23, 26, Poly(c, {21.448, -46.8150, -0.00059, 0.001813}));
}

// Takes ecliptic latitude beta and longitude lambda. On the ecliptic itself (beta 0) the first
// term vanishes and the result swings between plus and minus the obliquity.
double Declination(double t, double beta, double lambda) {
    const double epsilon = Obliquity(t);
    return ArcSinDegrees(SinDegrees(beta) * CosDegrees(epsilon) +
                         CosDegrees(beta) * SinDegrees(epsilon) * SinDegrees(lambda));
}

double RightAscension(double t, double beta, double lambda) {
    const double epsilon = Obliquity(t);
    // Passing the two parts separately keeps the quadrant: beta 0 and lambda 180 give 180, where a
    // plain ratio would give 0.
    return ArcTanDegrees(SinDegrees(lambda) * CosDegrees(epsilon) - TanDegrees(beta) * SinDegrees(epsilon),
                         CosDegrees(lambda));
}

// The two largest terms of the nutation in longitude: the moon's node (A)
// and twice the sun's mean longitude (B).
double NutationAt(double c) {
    const double a = Poly(c, {124.90, -1934.134, 0.002063});
    const double b = Poly(c, {201.11, 72001.5377, 0.00057});
    // In degrees, and never beyond about 0.00514 either way, the sum of the two amplitudes.
    return -0.004778 * SinDegrees(a) - 0.0003667 * SinDegrees(b);
}

// In degrees, always negative: between about -0.00567 and -0.00548.
double AberrationAt(double c) { return 0.0000974 * CosDegrees(177.63 + 35999.01848 * c) - 0.005575; }

double Nutation(double t) { return NutationAt(JulianCenturies(t)); }
double Aberration(double t) { return AberrationAt(JulianCenturies(t)); }

// The polynomials are in arc seconds, hence the divisions by 3600. At c = 0 both eta and p are 0
// and the arctangent gives back capP, so the terms cancel; rounding may leave a value just under
// 360 instead of 0, so compare results on the circle.
double Precession(double t) {
    const double c = JulianCenturies(t);
    const double eta = Mod(Poly(c, {0.0, 47.0029, -0.03302, 0.000060}) / 3600.0, 360.0);
    const double capP = Mod(174.876384 - Poly(c, {0.0, 869.8089, -0.03536}) / 3600.0, 360.0);
    const double p = Mod(Poly(c, {0.0, 5029.0966, 1.11113, 0.000006}) / 3600.0, 360.0);
    return Mod(p + capP - ArcTanDegrees(CosDegrees(eta) * SinDegrees(capP), CosDegrees(capP)), 360.0);
}

// Bisects for the x in [a, b] where the increasing angle f reaches y. The bracket is kept as its
// lower end a and its width, and f should stay within half a turn of y across it.
double InvertAngular(const std::function<double(double)>& f, double y, double a, double b) {
    // The finiteness checks are needed for NaN, which makes b < a false.
    if (!std::isfinite(a) || !std::isfinite(b) || b < a) return Bogus;
    double width = b - a;
    for (int i = 0; i < kMaxBisections; ++i) {
        const double mid = a + width / 2.0;
        // Tested before f is called, so a bracket that is already narrow returns its middle at
        // once. With 40 tests and 39 halvings between them, the starting width must be below about
        // 5.5 million days.
        if (width < kInversionPrecision) return mid;
        // f(mid) still short of y (by less than half a turn): the answer lies above mid.
        if (Mod(f(mid) - y, 360.0) >= 180.0) a = mid;
        // Halving the width without moving a keeps the lower half; after a = mid it keeps the
        // upper half. The remainder above works across 0: with y = 10 and f(mid) = 340 it is 330,
        // so the search moves up.
        width /= 2.0;
    }
    return Bogus;
}
