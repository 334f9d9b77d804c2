#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"
#include "calendar/chinese_calendar.h"

namespace {

constexpr double kMinute = 1.0 / 1440.0;

// Distance between two angles on the circle, degrees in [0, 180].
double AngularDistance(double a, double b) { return std::abs(Mod(a - b + 180.0, 360.0) - 180.0); }

TEST(Astronomy, EpochAndLocation) {
    EXPECT_EQ(J2000, GregorianNewYear(2000) + 0.5);
    EXPECT_TRUE(std::isnan(Bogus));
    const Location origin;
    EXPECT_EQ(origin.GetLatitude(), 0.0);
    EXPECT_EQ(origin.GetZone(), 0.0);
    Location place(39.5, 116.25, 43.5, 8.0 / 24.0);
    EXPECT_EQ(place.GetLatitude(), 39.5);
    EXPECT_EQ(place.GetLongitude(), 116.25);
    EXPECT_EQ(place.GetElevation(), 43.5);
    EXPECT_EQ(place.GetZone(), 8.0 / 24.0);
    place.SetZone(0.25);
    place.SetElevation(-10.0);
    EXPECT_EQ(place.GetZone(), 0.25);
    EXPECT_EQ(place.GetElevation(), -10.0);
}

// The direction of (x, y) in every quadrant and on the axes.
TEST(Astronomy, ArcTanDegreesGivesTheDirectionOfAPoint) {
    const struct {
        double y, x, degrees;
    } cases[] = {{1, 1, 45},   {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315},
                 {1, 0, 90},   {-1, 0, 270}, {0, -1, 180},  {0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_NEAR(ArcTanDegrees(c.y, c.x), c.degrees, 1e-12);
    }
    EXPECT_TRUE(std::isnan(ArcTanDegrees(0, 0)));
    EXPECT_NEAR(AngleFromDegreesMinutesSeconds(23, 26, 21.448), 23.439291111, 1e-9);
}

// Beijing at 116 degrees 25 minutes east keeps mean time 7 h 45 min 40 s
// ahead of Greenwich; on an 8-hour zone its standard time runs 14 min 20 s
// ahead of its mean time.
TEST(Astronomy, TimeConversionsAtBeijing) {
    const Location beijing(39.0, 116.0 + 25.0 / 60.0, 43.5, 8.0 / 24.0);
    const double t = 738000.25;
    EXPECT_NEAR(ZoneFromLongitude(beijing.GetLongitude()), TimeFromClock(7, 45, 40), 1e-12);
    EXPECT_NEAR(LocalFromUniversal(t, beijing) - t, TimeFromClock(7, 45, 40), 1e-9);
    EXPECT_NEAR(StandardFromLocal(t, beijing) - t, TimeFromClock(0, 14, 20), 1e-9);
    EXPECT_NEAR(LocalFromStandard(StandardFromLocal(t, beijing), beijing), t, 1e-9);
    EXPECT_NEAR(UniversalFromLocal(LocalFromUniversal(t, beijing), beijing), t, 1e-9);
    EXPECT_NEAR(UniversalFromStandard(StandardFromUniversal(t, beijing), beijing), t, 1e-9);
}

// Hand computations: 1988-2019 use (year - 1933) seconds; 1650 the
// 1620-1699 polynomial in v = 50: 196.5833 - 4.0675 * 50 + 0.0219167 * 2500
// = 48.00005 seconds.
TEST(Astronomy, EphemerisCorrectionByRangeOfYears) {
    EXPECT_DOUBLE_EQ(EphemerisCorrection(FixedFromGregorian(2000, 6, 1)), 67.0 / 86400.0);
    EXPECT_DOUBLE_EQ(EphemerisCorrection(FixedFromGregorian(1988, 1, 1)), 55.0 / 86400.0);
    EXPECT_NEAR(EphemerisCorrection(FixedFromGregorian(1650, 3, 1)), 48.00005 / 86400.0, 1e-12);
    // The polynomials of the neighbouring ranges meet within a few seconds.
    for (double year : {1700.0, 1800.0, 1900.0, 1988.0}) {
        SCOPED_TRACE(year);
        const double jump =
            EphemerisCorrection(FixedFromGregorian(year, 1, 1)) - EphemerisCorrection(FixedFromGregorian(year - 1, 12, 31));
        EXPECT_LT(std::abs(jump) * 86400.0, 3.0);
    }
    EXPECT_NEAR(DynamicalFromUniversal(UniversalFromDynamical(730000.5)), 730000.5, 1e-9);
}

// 23 degrees 26 minutes 21.448 seconds at J2000; the mean sidereal time at
// J2000 is 280.46061837 degrees.
TEST(Astronomy, ObliquityAndSiderealTimeAtJ2000) {
    EXPECT_NEAR(Obliquity(UniversalFromDynamical(J2000)), AngleFromDegreesMinutesSeconds(23, 26, 21.448), 1e-9);
    EXPECT_NEAR(SiderealFromMoment(J2000), 280.46061837, 1e-9);
    // On the equator of the ecliptic at longitude 90 the declination is the obliquity.
    EXPECT_NEAR(Declination(J2000, 0, 90), Obliquity(J2000), 1e-9);
    EXPECT_NEAR(RightAscension(J2000, 0, 90), 90.0, 1e-9);
}

// No precession at J2000 itself, about 5029 seconds (1.397 degrees) a
// century after it.
TEST(Astronomy, PrecessionGrowsFromJ2000) {
    EXPECT_LT(AngularDistance(Precession(UniversalFromDynamical(J2000)), 0.0), 1e-9);
    EXPECT_NEAR(Precession(UniversalFromDynamical(J2000 + 36525.0)), 5029.0966 / 3600.0, 0.01);
    const double t = FixedFromGregorian(2024, 6, 1);
    EXPECT_NEAR(SiderealSolarLongitude(t, 0.0), Mod(SolarLongitude(t) - Precession(t), 360.0), 1e-12);
}

TEST(Astronomy, SolarLongitudeAtTheMarchEquinoxOf2000) {
    EXPECT_LT(AngularDistance(SolarLongitude(730199.32), 0.0), 0.01);
    // The sun moves about a degree a day.
    EXPECT_NEAR(AngularDistance(SolarLongitude(730200.32), 0.0), 0.99, 0.03);
}

TEST(Astronomy, SolarLongitudeSearches) {
    const double t = FixedFromGregorian(2024, 1, 1);
    for (double lambda : {0.0, 90.0, 180.0, 270.0, 345.0}) {
        SCOPED_TRACE(lambda);
        const double after = SolarLongitudeAfter(lambda, t);
        EXPECT_GE(after, t);
        EXPECT_LT(after, t + 366.0);
        EXPECT_LT(AngularDistance(SolarLongitude(after), lambda), 0.001);
        const double estimate = EstimatePriorSolarLongitude(lambda, after + 100.0);
        EXPECT_NEAR(estimate, after, 0.1);
        EXPECT_LE(EstimatePriorSolarLongitude(lambda, after + 0.5), after + 0.5);
    }
}

TEST(Astronomy, NthNewMoonOfJanuary2000) {
    EXPECT_NEAR(NthNewMoon(24724), 730125.76, 0.01);  // 6 January 2000, about 18:14 UT
    EXPECT_NEAR(NthNewMoon(24725) - NthNewMoon(24724), 29.5, 0.3);
    EXPECT_LT(AngularDistance(LunarPhase(NthNewMoon(24724)), 0.0), 0.01);
}

TEST(Astronomy, NewMoonSearchesBracketTheMoment) {
    for (double t : {730125.0, 730125.76, 730126.0, 738900.5, 693600.25}) {
        SCOPED_TRACE(testing::Message() << std::fixed << t);
        const double before = NewMoonBefore(t);
        const double after = NewMoonAtOrAfter(t);
        EXPECT_LT(before, t);
        EXPECT_GE(after, t);
        EXPECT_LT(after - before, 29.9);
        EXPECT_LT(AngularDistance(LunarPhase(before), 0.0), 0.01);
        EXPECT_LT(AngularDistance(LunarPhase(after), 0.0), 0.01);
    }
    // At a new moon itself: that one is at or after, the one before is a lunation back.
    const double moon = NthNewMoon(24724);
    EXPECT_EQ(NewMoonAtOrAfter(moon), moon);
    EXPECT_EQ(NewMoonBefore(moon), NthNewMoon(24723));
}

TEST(Astronomy, LunarPhaseSearches) {
    const double t = FixedFromGregorian(2024, 5, 1);
    for (double phi : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(phi);
        const double after = LunarPhaseAtOrAfter(phi, t);
        const double before = LunarPhaseAtOrBefore(phi, t);
        EXPECT_GE(after, t);
        EXPECT_LE(before, t);
        EXPECT_LT(after - before, 29.9);
        EXPECT_LT(AngularDistance(LunarPhase(after), phi), 0.001);
        EXPECT_LT(AngularDistance(LunarPhase(before), phi), 0.001);
    }
}

// f(x) = 10 x degrees reaches 25 at x = 2.5.
TEST(Astronomy, InvertAngularBisectsAnIncreasingAngle) {
    const auto f = [](double x) { return Mod(10.0 * x, 360.0); };
    EXPECT_NEAR(InvertAngular(f, 25.0, 0.0, 10.0), 2.5, 0.00001);
    // 1e6 days halve to below 0.00001 within 40 steps; 1e8 do not.
    EXPECT_FALSE(std::isnan(InvertAngular([](double) { return 0.0; }, 0.0, 0.0, 1e6)));
    EXPECT_TRUE(std::isnan(InvertAngular([](double) { return 0.0; }, 0.0, 0.0, 1e8)));
    EXPECT_TRUE(std::isnan(InvertAngular(f, 25.0, 10.0, 0.0)));  // b < a
    EXPECT_TRUE(std::isnan(InvertAngular(f, 25.0, 0.0, Bogus)));
}

// The initial great-circle bearing atan2(sin dl cos p2, cos p1 sin p2 -
// sin p1 cos p2 cos dl), whose terms are those of Direction times cos p2 > 0.
TEST(Astronomy, DirectionIsTheGreatCircleBearing) {
    const Location greenwich(51.4778, 0.0, 0.0, 0.0);
    const Location mecca(21.4225, 39.8262, 0.0, 0.0);
    const Location newYork(40.7128, -74.0060, 0.0, 0.0);
    const Location sydney(-33.8688, 151.2093, 0.0, 0.0);
    const struct {
        Location from, to;
    } cases[] = {{greenwich, mecca}, {newYork, mecca}, {sydney, greenwich}, {mecca, newYork}};
    for (const auto& c : cases) {
        const double p1 = c.from.GetLatitude() * std::numbers::pi / 180.0;
        const double p2 = c.to.GetLatitude() * std::numbers::pi / 180.0;
        const double dl = (c.to.GetLongitude() - c.from.GetLongitude()) * std::numbers::pi / 180.0;
        const double bearing = std::atan2(std::sin(dl) * std::cos(p2),
                                          std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
        EXPECT_NEAR(Direction(c.from, c.to), Mod(bearing * 180.0 / std::numbers::pi, 360.0), 1e-9);
    }
    EXPECT_EQ(Direction(greenwich, Location(90, 0, 0, 0)), 0.0);
    EXPECT_EQ(Direction(greenwich, Location(-90, 0, 0, 0)), 180.0);
    EXPECT_EQ(Direction(greenwich, greenwich), 0.0);
    EXPECT_NEAR(Direction(Location(), Location(0, 90, 0, 0)), 90.0, 1e-9);
}

TEST(Astronomy, SundialHoursRunFromSunriseToSunset) {
    const Location beijing = ChineseLocation(FixedFromGregorian(2024, 1, 1));
    const double date = FixedFromGregorian(2024, 6, 21);
    const double sunrise = Sunrise(date, beijing);
    const double sunset = Sunset(date, beijing);
    EXPECT_NEAR(StandardFromSundial(date + 0.25, beijing), sunrise, 1e-9);
    EXPECT_NEAR(StandardFromSundial(date + 0.75, beijing), sunset, 1e-9);
    EXPECT_NEAR(StandardFromSundial(date + 0.5, beijing), (sunrise + sunset) / 2.0, 1e-9);
    EXPECT_NEAR(DaytimeTemporalHour(date, beijing) * 12.0, sunset - sunrise, 1e-9);
    EXPECT_NEAR(NighttimeTemporalHour(date, beijing) * 12.0, Sunrise(date + 1.0, beijing) - sunset, 1e-9);
    // Past midnight the hours belong to the night after the previous sunset.
    EXPECT_NEAR(StandardFromSundial(date, beijing),
                Sunset(date - 1.0, beijing) + 6.0 * NighttimeTemporalHour(date - 1.0, beijing), 1e-9);
    // True noon lies halfway between sunrise and sunset, within a minute.
    EXPECT_NEAR(Midday(date, beijing), (sunrise + sunset) / 2.0, kMinute);
}

// Within the polar circle the sun neither rises at midwinter nor sets at
// midsummer; the searches say so instead of inventing a moment.
TEST(Astronomy, NoSunriseInThePolarNight) {
    const Location svalbard(78.2, 15.6, 0.0, 1.0 / 24.0);
    EXPECT_TRUE(std::isnan(Sunrise(FixedFromGregorian(2024, 12, 21), svalbard)));
    EXPECT_TRUE(std::isnan(Sunset(FixedFromGregorian(2024, 6, 21), svalbard)));
    EXPECT_TRUE(std::isnan(DaytimeTemporalHour(FixedFromGregorian(2024, 12, 21), svalbard)));
    EXPECT_FALSE(std::isnan(Sunrise(FixedFromGregorian(2024, 3, 20), svalbard)));
}

// A place below sea level sees the sea-level horizon.
TEST(Astronomy, SunriseBelowSeaLevel) {
    const Location deadSea(31.5, 35.5, -430.0, 2.0 / 24.0);
    const Location seaLevel(31.5, 35.5, 0.0, 2.0 / 24.0);
    const double date = FixedFromGregorian(2024, 4, 1);
    EXPECT_FALSE(std::isnan(Sunrise(date, deadSea)));
    EXPECT_EQ(Sunrise(date, deadSea), Sunrise(date, seaLevel));
}

}  // namespace
