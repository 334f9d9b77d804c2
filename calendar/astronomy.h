// Calendrical astronomy: where an observer stands, universal, local mean and
// standard time, and the series for the sun and the moon that the lunisolar
// and solar-term calendars need (new moons, the moments at which the sun
// reaches a longitude, sunrise and sunset).
//
// A moment is a fixed day number with a fraction (see calendar.h), universal
// time unless a function says otherwise. Angles are in degrees. The formulas
// and series are those of Reingold & Dershowitz, Calendrical Calculations,
// 3rd ed. (2008), which abridge the standard series for the sun and the moon.
// A search that finds no answer, or a moment that is not finite, gives Bogus
// (a quiet NaN), which then propagates through the arithmetic.
#pragma once

#include <functional>
#include <limits>

// An observer: latitude (degrees, north positive), longitude (degrees, east
// positive), elevation (metres) and zone (standard time minus universal time,
// as a fraction of a day).
class Location {
public:
    Location() = default;
    Location(double latitude, double longitude, double elevation, double zone)
        : m_Latitude(latitude), m_Longitude(longitude), m_Elevation(elevation), m_Zone(zone) {}

    double GetLatitude() const { return m_Latitude; }
    double GetLongitude() const { return m_Longitude; }
    double GetElevation() const { return m_Elevation; }
    double GetZone() const { return m_Zone; }
    void SetLatitude(double latitude) { m_Latitude = latitude; }
    void SetLongitude(double longitude) { m_Longitude = longitude; }
    void SetElevation(double elevation) { m_Elevation = elevation; }
    void SetZone(double zone) { m_Zone = zone; }

private:
    double m_Latitude = 0.0;
    double m_Longitude = 0.0;
    double m_Elevation = 0.0;
    double m_Zone = 0.0;
};

// No answer: a quiet NaN.
inline constexpr double Bogus = std::numeric_limits<double>::quiet_NaN();
// Noon of 1 January 2000 (GregorianNewYear(2000) + 12 hours), the epoch of
// the series.
inline constexpr double J2000 = 730120.5;
// Solar longitudes of the seasons.
inline constexpr double kSpring = 0.0;
inline constexpr double kSummer = 90.0;
inline constexpr double kAutumn = 180.0;
inline constexpr double kWinter = 270.0;
// Mean lengths in days.
inline constexpr double kMeanSynodicMonth = 29.530588861;
inline constexpr double kMeanTropicalYear = 365.242189;

// ---------------------------------------------------------------------------
// Angles and time of day.

double SinDegrees(double x);
double CosDegrees(double x);
double TanDegrees(double x);
double ArcSinDegrees(double x);
double ArcCosDegrees(double x);
// atan(x) in degrees.
double ArcTanOfRatioDegrees(double x);
double AngleFromDegreesMinutesSeconds(double degrees, double minutes, double seconds);
// The direction of the point (x, y) in [0, 360); NaN for the origin.
double ArcTanDegrees(double y, double x);

// longitude / 360: the mean-time offset of a meridian, in days.
double ZoneFromLongitude(double longitude);
double UniversalFromLocal(double t, const Location& location);
double LocalFromUniversal(double t, const Location& location);
double StandardFromUniversal(double t, const Location& location);
double UniversalFromStandard(double t, const Location& location);
double StandardFromLocal(double t, const Location& location);
double LocalFromStandard(double t, const Location& location);

// ---------------------------------------------------------------------------
// Sun and moon. c is JulianCenturies(t) unless a function takes c itself.

// Dynamical minus universal time in days, by the Gregorian year of t.
double EphemerisCorrection(double t);
double DynamicalFromUniversal(double t);
double UniversalFromDynamical(double t);
// Julian centuries of dynamical time from J2000.
double JulianCenturies(double t);
// Mean sidereal time at Greenwich, degrees.
double SiderealFromMoment(double t);
// Obliquity of the ecliptic.
double Obliquity(double t);
// Equatorial coordinates of ecliptic latitude beta and longitude lambda.
double Declination(double t, double beta, double lambda);
double RightAscension(double t, double beta, double lambda);

// Mean elements of the moon's and the sun's motion, as polynomials in c.
double MeanLunarLongitude(double c);
double LunarElongation(double c);
double SolarAnomaly(double c);
double LunarAnomaly(double c);
double MoonNode(double c);

// Nutation in longitude, aberration and general precession, degrees.
double Nutation(double t);
double Aberration(double t);
double Precession(double t);

// Apparent geocentric longitude of the sun in [0, 360).
double SolarLongitude(double t);
// Solar longitude measured from the sidereal zodiac that starts at start.
double SiderealSolarLongitude(double t, double start);
// The first moment at or after t at which the sun reaches lambda.
double SolarLongitudeAfter(double lambda, double t);
// An estimate (within a day or so) of the last moment before t at which the
// sun stood at lambda.
double EstimatePriorSolarLongitude(double lambda, double t);

// The n-th new moon counted from that of 11 January of year 1 (n = 0);
// n = 24724 is the new moon of 6 January 2000.
double NthNewMoon(double n);
// Apparent geocentric longitude and latitude of the moon (degrees) and its
// distance from the earth (metres).
double LunarLongitude(double t);
double LunarLatitude(double t);
double LunarDistance(double t);
// Lunar minus solar longitude in [0, 360): 0 at new moon, 180 at full moon.
double LunarPhase(double t);
// The last new moon before t and the first at or after t. Each steps through
// at most 10 new moons past its estimate, so a moment far outside the range
// of the series ends in Bogus instead of a search without end.
double NewMoonBefore(double t);
double NewMoonAtOrAfter(double t);
// The last moment at or before, and the first at or after, t with lunar
// phase phi.
double LunarPhaseAtOrBefore(double phi, double t);
double LunarPhaseAtOrAfter(double phi, double t);

// The moment x in [a, b] with f(x) = y, f an angle that increases through
// the interval, found by at most 40 bisections to within 0.00001 day. Bogus
// when b < a, when an end is not finite, or when 40 halvings do not reach
// that width.
double InvertAngular(const std::function<double(double)>& f, double y, double a, double b);

// ---------------------------------------------------------------------------
// Local positions and times that no calendar uses.

// Altitude of the moon above the horizon, degrees in [-180, 180); the
// parallax that lowers it for an observer on the earth's surface, and the
// altitude so lowered.
double LunarAltitude(double t, const Location& location);
double LunarParallax(double t, const Location& location);
double TopocentricLunarAltitude(double t, const Location& location);
// Bearing of focus from location, degrees east of north.
double Direction(const Location& location, const Location& focus);

// Apparent minus mean solar time in days, at most half a day either way.
double EquationOfTime(double t);
double ApparentFromLocal(double t, const Location& location);
double LocalFromApparent(double t, const Location& location);
double StandardFromApparent(double t, const Location& location);
// Standard time of true noon on date.
double Midday(double date, const Location& location);

// Sine of the sun's hour angle when it stands alpha degrees below the
// horizon, with the solar declination at local moment t.
double SineOffset(double t, const Location& location, double alpha);
// Local moment in the morning (early) or evening of the day of t at which
// the sun stands alpha degrees below the horizon; Bogus when it does not.
double ApproxMomentOfDepression(double t, const Location& location, double alpha, bool early);
// The same, refined from approx until two estimates lie within 30 seconds;
// Bogus when that does not happen within 20 refinements.
double MomentOfDepression(double approx, const Location& location, double alpha, bool early);
// Standard time of the morning and evening moments of depression alpha.
double Dawn(double date, const Location& location, double alpha);
double Dusk(double date, const Location& location, double alpha);
// Standard time at which the upper limb of the sun crosses the horizon, with
// the mean refraction and the dip of the horizon seen from the elevation.
double Sunrise(double date, const Location& location);
double Sunset(double date, const Location& location);
// A twelfth of the daylight and of the following night, days.
double DaytimeTemporalHour(double date, const Location& location);
double NighttimeTemporalHour(double date, const Location& location);
// Standard time of the moment whose fraction of the day, read as hours on a
// sundial of temporal hours (sunrise at 6, sunset at 18), is that of t.
double StandardFromSundial(double t, const Location& location);
