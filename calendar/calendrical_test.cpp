#include <gtest/gtest.h>

#include <cmath>

#include "calendar/calendar.h"

namespace {

// Floor-based remainders by hand: x - y floor(x / y).
struct ModCase {
    double x, y, mod, amod;
};
constexpr ModCase kModCases[] = {
    {-1, 7, 6, 6},      // -1 - 7 * (-1)
    {8, 7, 1, 1},       //
    {-7, 7, 0, 7},      // a multiple: Mod 0, AMod gives y
    {12, 12, 0, 12},    //
    {0, 12, 0, 12},     //
    {13, 12, 1, 1},     //
    {5.5, 2, 1.5, 1.5}, // real-valued
    {-5.5, 2, 0.5, 0.5},
    {3, -7, -4, -4},    // sign of y: 3 - (-7) * (-1)
};

TEST(Calendrical, ModAndAModFollowTheDivisorsSign) {
    for (const ModCase& c : kModCases) {
        SCOPED_TRACE(testing::Message() << c.x << " mod " << c.y);
        EXPECT_DOUBLE_EQ(Mod(c.x, c.y), c.mod);
        EXPECT_DOUBLE_EQ(AMod(c.x, c.y), c.amod);
    }
}

TEST(Calendrical, RoundNearestRoundsHalvesUp) {
    EXPECT_EQ(RoundNearest(2.5), 3.0);
    EXPECT_EQ(RoundNearest(-2.5), -2.0);
    EXPECT_EQ(RoundNearest(-2.6), -3.0);
    EXPECT_EQ(RoundNearest(2.4999), 2.0);
}

// Day 1 is Monday 1 January of year 1; 15 March 2023 (fixed 738594) was a
// Wednesday; day 0 (31 December of year 0) a Sunday.
TEST(Calendrical, DayOfWeekCountsFromMondayOfDayOne) {
    EXPECT_EQ(DayOfWeekFromFixed(1), kMonday);
    EXPECT_EQ(DayOfWeekFromFixed(738594), kWednesday);
    EXPECT_EQ(DayOfWeekFromFixed(0), kSunday);
    EXPECT_EQ(DayOfWeekFromFixed(-1), kSaturday);
    EXPECT_EQ(DayOfWeekFromFixed(-7), kSunday);
}

// Around Wednesday 15 March 2023 = 738594: Sunday 12 March = 738591, Sunday
// 19 March = 738598, Wednesdays 8 and 22 March = 738587 and 738601.
struct KDayCase {
    const char* name;
    double (*search)(double, double);
    double k, day, expected;
};
const KDayCase kKDayCases[] = {
    {"Sunday on or before Wed 15", KDayOnOrBefore, kSunday, 738594, 738591},
    {"Wednesday on or before Wed 15", KDayOnOrBefore, kWednesday, 738594, 738594},
    {"Sunday on or after Wed 15", KDayOnOrAfter, kSunday, 738594, 738598},
    {"Wednesday on or after Wed 15", KDayOnOrAfter, kWednesday, 738594, 738594},
    {"Sunday nearest Wed 15 (3 back, 4 on)", KDayNearest, kSunday, 738594, 738591},
    {"Sunday nearest Thu 16 (4 back, 3 on)", KDayNearest, kSunday, 738595, 738598},
    {"Wednesday before Wed 15", KDayBefore, kWednesday, 738594, 738587},
    {"Wednesday after Wed 15", KDayAfter, kWednesday, 738594, 738601},
};

TEST(Calendrical, KDaySearches) {
    for (const KDayCase& c : kKDayCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.search(c.k, c.day), c.expected);
    }
}

// JD 2451545.0 is noon of 1 January 2000 (fixed 730120), the J2000 epoch;
// MJD 0 is 17 November 1858 (fixed 678576).
TEST(Calendrical, JulianAndModifiedJulianDays) {
    EXPECT_EQ(MomentFromJD(2451545.0), 730120.5);
    EXPECT_EQ(FixedFromJD(2451545.0), 730120.0);
    EXPECT_EQ(FixedFromJD(2451544.4), 730119.0);
    EXPECT_EQ(JDFromFixed(730120), 2451544.5);
    EXPECT_EQ(JDFromMoment(730120.5), 2451545.0);
    EXPECT_EQ(JDFromFixed(1), 1721425.5);
    EXPECT_EQ(FixedFromMJD(0), 678576.0);
    EXPECT_EQ(MJDFromFixed(730120), 51544.0);
}

TEST(Calendrical, MomentsAndClockTimes) {
    EXPECT_EQ(FixedFromMoment(730120.75), 730120.0);
    EXPECT_EQ(FixedFromMoment(-0.25), -1.0);
    EXPECT_EQ(TimeFromMoment(730120.75), 0.75);
    EXPECT_EQ(TimeFromMoment(-0.25), -0.25);  // the sign of the moment
    EXPECT_EQ(TimeFromClock(18, 0, 0), 0.75);

    // 13:45:30 is (13 + 45.5 / 60) / 24 of a day.
    const double t = 100.0 + TimeFromClock(13, 45, 30);
    EXPECT_NEAR(t - 100.0, (13 + 45.5 / 60) / 24, 1e-15);
    const Clock clock = ClockFromMoment(t);
    EXPECT_EQ(clock.m_Hour, 13.0);
    EXPECT_EQ(clock.m_Minute, 45.0);
    EXPECT_NEAR(clock.m_Second, 30.0, 1e-5);
}

}  // namespace
