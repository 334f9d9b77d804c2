#include <algorithm>
#include <cmath>
#include <numbers>

#include "calendar/astronomy.h"
#include "calendar/astronomy_series.h"
#include "calendar/calendar.h"
#include "numeric/interpolation.h"

namespace {

constexpr double kHour = 1.0 / 24.0;
// MomentOfDepression stops when two estimates agree this closely (days) and
// gives up after this many refinements, as it may near the polar day.
constexpr double kDepressionPrecision = 30.0 / 86400.0;
constexpr int kMaxDepressionRefinements = 20;
// Mean radius of the earth (metres) for the dip of the horizon.
constexpr double kEarthRadius = 6372000.0;

// Depression of the sun's centre at sunrise and sunset: 16' for the upper
// limb, 34' of mean refraction, and the dip of the horizon seen from h metres
// with its refraction. Below sea level the horizon is taken as at it.
double SunriseDepression(const Location& location) {
    const double h = std::max(0.0, location.GetElevation());
    return 50.0 / 60.0 + ArcCosDegrees(kEarthRadius / (kEarthRadius + h)) + 19.0 / 3600.0 * std::sqrt(h);
}

}  // namespace

double Direction(const Location& location, const Location& focus) {
    const double phi = location.GetLatitude();
    const double phiPrime = focus.GetLatitude();
    const double psi = location.GetLongitude();
    const double psiPrime = focus.GetLongitude();
    const double y = SinDegrees(psiPrime - psi);
    const double x = CosDegrees(phi) * TanDegrees(phiPrime) - SinDegrees(phi) * CosDegrees(psi - psiPrime);
    if ((x == 0 && y == 0) || phiPrime == 90.0) return 0.0;
    if (phiPrime == -90.0) return 180.0;
    return ArcTanDegrees(y, x);
}

// The sum of the eccentricity and obliquity terms of the equation of time,
// a fraction of a turn and so of a day.
double EquationOfTime(double t) {
    const double c = JulianCenturies(t);
    const double lambda = Poly(c, {280.46645, 36000.76983, 0.0003032});
    const double anomaly = Poly(c, {357.52910, 35999.05030, -0.0001559, -0.00000048});
    const double eccentricity = Poly(c, {0.016708617, -0.000042037, -0.0000001236});
    const double y = std::pow(TanDegrees(Obliquity(t) / 2.0), 2);
    const double equation =
        (y * SinDegrees(2.0 * lambda) - 2.0 * eccentricity * SinDegrees(anomaly) +
         4.0 * eccentricity * y * SinDegrees(anomaly) * CosDegrees(2.0 * lambda) -
         0.5 * y * y * SinDegrees(4.0 * lambda) - 1.25 * eccentricity * eccentricity * SinDegrees(2.0 * anomaly)) /
        (2.0 * std::numbers::pi);
    return Sign(equation) * std::min(std::abs(equation), 0.5);
}

double ApparentFromLocal(double t, const Location& location) {
    return t + EquationOfTime(UniversalFromLocal(t, location));
}
double LocalFromApparent(double t, const Location& location) {
    return t - EquationOfTime(UniversalFromLocal(t, location));
}
double StandardFromApparent(double t, const Location& location) {
    return StandardFromLocal(LocalFromApparent(t, location), location);
}
double Midday(double date, const Location& location) { return StandardFromApparent(date + 12.0 * kHour, location); }

double SineOffset(double t, const Location& location, double alpha) {
    const double phi = location.GetLatitude();
    const double universal = UniversalFromLocal(t, location);
    const double delta = Declination(universal, 0.0, SolarLongitude(universal));
    return TanDegrees(phi) * TanDegrees(delta) + SinDegrees(alpha) / (CosDegrees(delta) * CosDegrees(phi));
}

// When the sun does not reach the depression at t, try once more at the
// morning (or evening) of the date, or at noon for a depression below 0.
double ApproxMomentOfDepression(double t, const Location& location, double alpha, bool early) {
    const double firstTry = SineOffset(t, location, alpha);
    const double date = FixedFromMoment(t);
    const double alternative = alpha >= 0 ? (early ? date : date + 1.0) : date + 12.0 * kHour;
    const double value = std::abs(firstTry) > 1.0 ? SineOffset(alternative, location, alpha) : firstTry;
    if (!(std::abs(value) <= 1.0)) return Bogus;
    const double offset = Mod(0.5 + ArcSinDegrees(value) / 360.0, 1.0) - 6.0 * kHour;
    return LocalFromApparent(date + 12.0 * kHour + (early ? -offset : offset), location);
}

double MomentOfDepression(double approx, const Location& location, double alpha, bool early) {
    double t = approx;
    for (int i = 0; i < kMaxDepressionRefinements; ++i) {
        const double next = ApproxMomentOfDepression(t, location, alpha, early);
        if (std::isnan(next)) return Bogus;
        if (std::abs(t - next) < kDepressionPrecision) return next;
        t = next;
    }
    return Bogus;
}

double Dawn(double date, const Location& location, double alpha) {
    const double local = MomentOfDepression(date + 6.0 * kHour, location, alpha, true);
    return std::isnan(local) ? Bogus : StandardFromLocal(local, location);
}

double Dusk(double date, const Location& location, double alpha) {
    const double local = MomentOfDepression(date + 18.0 * kHour, location, alpha, false);
    return std::isnan(local) ? Bogus : StandardFromLocal(local, location);
}

double Sunrise(double date, const Location& location) { return Dawn(date, location, SunriseDepression(location)); }
double Sunset(double date, const Location& location) { return Dusk(date, location, SunriseDepression(location)); }

double DaytimeTemporalHour(double date, const Location& location) {
    return (Sunset(date, location) - Sunrise(date, location)) / 12.0;
}
double NighttimeTemporalHour(double date, const Location& location) {
    return (Sunrise(date + 1.0, location) - Sunset(date, location)) / 12.0;
}

// Hours 6 to 18 count daytime temporal hours from sunrise; the hours before
// 6 belong to the night before the date, those after 18 to the night after.
double StandardFromSundial(double t, const Location& location) {
    const double date = FixedFromMoment(t);
    const double hour = 24.0 * TimeFromMoment(t);
    if (6.0 <= hour && hour <= 18.0) return Sunrise(date, location) + (hour - 6.0) * DaytimeTemporalHour(date, location);
    if (hour < 6.0) {
        return Sunset(date - 1.0, location) + (hour + 6.0) * NighttimeTemporalHour(date - 1.0, location);
    }
    return Sunset(date, location) + (hour - 18.0) * NighttimeTemporalHour(date, location);
}
