#include <algorithm>
#include <cmath>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"

namespace {

// The new-moon searches step through at most this many lunations past their
// estimate, which is off by at most one within the range of the series.
constexpr int kMaxNewMoonSteps = 10;
constexpr double kDaysPerPhaseDegree = kMeanSynodicMonth / 360.0;

// The number of the new moon nearest before t, from the mean lunation and
// the phase at t.
double EstimateNewMoonNumber(double t) {
    return RoundNearest((t - NthNewMoon(0)) / kMeanSynodicMonth - LunarPhase(t) / 360.0);
}

}  // namespace

// The phase from the two longitudes, unless it disagrees by more than half a
// turn with the phase from the mean lunation, as it can near a new moon.
double LunarPhase(double t) {
    const double phi = Mod(LunarLongitude(t) - SolarLongitude(t), 360.0);
    const double n = RoundNearest((t - NthNewMoon(0)) / kMeanSynodicMonth);
    const double phiPrime = 360.0 * Mod((t - NthNewMoon(n)) / kMeanSynodicMonth, 1.0);
    return std::abs(phi - phiPrime) > 180.0 ? phiPrime : phi;
}

double NewMoonBefore(double t) {
    if (!std::isfinite(t)) return Bogus;
    double k = EstimateNewMoonNumber(t) - 1.0;
    double moon = NthNewMoon(k);
    if (!(moon < t)) return NthNewMoon(k - 1.0);
    for (int step = 0; step < kMaxNewMoonSteps; ++step) {
        const double next = NthNewMoon(k + 1.0);
        if (!(next < t)) return moon;
        k += 1.0;
        moon = next;
    }
    return Bogus;
}

double NewMoonAtOrAfter(double t) {
    if (!std::isfinite(t)) return Bogus;
    const double n = EstimateNewMoonNumber(t);
    for (int step = 0; step <= kMaxNewMoonSteps; ++step) {
        const double moon = NthNewMoon(n + step);
        if (moon >= t) return moon;
    }
    return Bogus;
}

double LunarPhaseAtOrBefore(double phi, double t) {
    const double tau = t - kDaysPerPhaseDegree * Mod(LunarPhase(t) - phi, 360.0);
    return InvertAngular(LunarPhase, phi, tau - 2.0, std::min(t, tau + 2.0));
}

double LunarPhaseAtOrAfter(double phi, double t) {
    const double tau = t + kDaysPerPhaseDegree * Mod(phi - LunarPhase(t), 360.0);
    return InvertAngular(LunarPhase, phi, std::max(t, tau - 2.0), tau + 2.0);
}

double LunarAltitude(double t, const Location& location) {
    const double phi = location.GetLatitude();
    const double lambda = LunarLongitude(t);
    const double beta = LunarLatitude(t);
    const double alpha = RightAscension(t, beta, lambda);
    const double delta = Declination(t, beta, lambda);
    const double hourAngle = Mod(SiderealFromMoment(t) + location.GetLongitude() - alpha, 360.0);
    const double altitude = ArcSinDegrees(SinDegrees(phi) * SinDegrees(delta) +
                                          CosDegrees(phi) * CosDegrees(delta) * CosDegrees(hourAngle));
    return Mod(altitude + 180.0, 360.0) - 180.0;
}

// 6378140 m: the earth's equatorial radius.
double LunarParallax(double t, const Location& location) {
    return ArcSinDegrees(6378140.0 / LunarDistance(t) * CosDegrees(LunarAltitude(t, location)));
}

double TopocentricLunarAltitude(double t, const Location& location) {
    return LunarAltitude(t, location) - LunarParallax(t, location);
}
