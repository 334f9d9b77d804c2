/*
 * Checks the solar-term calendars of Beijing and Tokyo, first against a few known dates and then
 * by properties over long ranges. The known dates pin down ToFixed and FromFixed for Beijing; the
 * interval tests state their cases in components and convert with those two, so they rely on them
 * being right. The day-by-day sweep runs for both cities, and the last test reaches the calendars
 * by their codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"
#include "calendar/solar_calendar.h"

namespace {

using Components = std::vector<double>;

const CSolarCalendar kChineseSolar;
const JSolarCalendar kJapaneseSolar;

double Gregorian(double year, double month, double day) { return FixedFromGregorian(year, month, day); }

// The March equinox of 2024 fell on 20 March in Beijing (11:06 local time);
// the 345-degree term began on 5 March, the 270-degree one on 22 December
// 2023 and the 285-degree one on 6 January 2024.
TEST(SolarCalendar, DaysAroundTheTurnOfTheYear) {
    const struct {
        double year, month, day;
        Components solar;
    } cases[] = {
        {2024, 3, 20, {2024, 1, 1}},  {2024, 3, 19, {2024, 24, 15}}, {2024, 3, 5, {2024, 24, 1}},
        {2024, 1, 3, {2023, 19, 13}}, {2024, 1, 10, {2024, 20, 5}},  {2023, 12, 22, {2023, 19, 1}},
        {2024, 1, 6, {2024, 20, 1}},  {2024, 1, 5, {2023, 19, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        const double day = Gregorian(c.year, c.month, c.day);
        // On 3 January the sun is in month 19, but month 19 of 2024 begins only in December 2024,
        // so FromFixed drops the year to 2023: 22 December is day 1 and 3 January day 13.
        EXPECT_EQ(kChineseSolar.FromFixed(day), c.solar);
        EXPECT_EQ(kChineseSolar.ToFixed(c.solar), day);
    }
}

// Months count in the order of the year number, 20 to 24, 1 to 19, so that
// 24 of them make a year (the year number changes between months 19 and 20).
TEST(SolarCalendar, MonthArithmeticFollowsTheYearNumber) {
    // AddInterval counts months from 20. In the last case month 3 is Mod(3 - 20, 24) = 7, and less
    // 50 that is -43; floor(-43 / 24) = -2 takes 2024 to 2022, and Mod(-43 + 19, 24) + 1 gives
    // month 1.
    const struct {
        Components from;
        double count;
        Components to;
    } cases[] = {
        {{2024, 24, 10}, 1, {2024, 1, 10}},  {{2024, 1, 10}, -1, {2024, 24, 10}}, {{2024, 19, 5}, 1, {2025, 20, 5}},
        {{2024, 20, 5}, -1, {2023, 19, 5}},  {{2024, 5, 5}, 24, {2025, 5, 5}},    {{2024, 5, 5}, -24, {2023, 5, 5}},
        {{2024, 18, 5}, 3, {2025, 21, 5}},   {{2024, 20, 5}, 23, {2024, 19, 5}},  {{2024, 3, 5}, -50, {2022, 1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from[0] << "/" << c.from[1] << " " << c.count << "M");
        double out = 0.0;
        std::string err;
        ASSERT_TRUE(kChineseSolar.AddInterval(kChineseSolar.ToFixed(c.from), "M", c.count, out, err)) << err;
        // Comparing components works because days 5 and 10 exist in months of 14 to 16 days; a day
        // 16 could carry into the next month.
        EXPECT_EQ(kChineseSolar.FromFixed(out), c.to);
    }
}

TEST(SolarCalendar, YearsAndDaysMove) {
    const double day = kChineseSolar.ToFixed({2024, 7, 3});
    double out = 0.0;
    std::string err;
    ASSERT_TRUE(kChineseSolar.AddInterval(day, "Y", 2, out, err)) << err;
    EXPECT_EQ(kChineseSolar.FromFixed(out), (Components{2026, 7, 3}));
    ASSERT_TRUE(kChineseSolar.AddInterval(day, "D", 20, out, err)) << err;
    // Day 3 becomes day 23, which month 7 does not have; ToFixed simply counts on from the month's
    // start, so the move is exactly 20 days.
    EXPECT_EQ(out, day + 20);
    // A day past the end of the month carries into the next.
    EXPECT_EQ(kChineseSolar.FromFixed(kChineseSolar.ToFixed({2024, 1, 20})), (Components{2024, 2, 5}));
}

TEST(SolarCalendar, UnknownIntervalUnit) {
    for (const SolarCalendar* calendar : {static_cast<const SolarCalendar*>(&kChineseSolar),
                                          static_cast<const SolarCalendar*>(&kJapaneseSolar)}) {
        SCOPED_TRACE(calendar->GetName());
        // The 7.0 is a marker: AddInterval returns false before it writes out.
        double out = 7.0;
        std::string err;
        EXPECT_FALSE(calendar->AddInterval(Gregorian(2024, 3, 20), "W", 1, out, err));
        EXPECT_EQ(err, "Err: Solar calendar does not support interval type W.");
        EXPECT_EQ(out, 7.0);
    }
}

// Tokyo mean time at 139 degrees 46 minutes east before 1888, Japan standard
// time at 135 degrees east after.
TEST(SolarCalendar, TokyoZoneOf1880And1900) {
    const Location in1880 = kJapaneseSolar.GetLocation(Gregorian(1880, 6, 1));
    // Local mean time is longitude / 360 of a day: 139 degrees 46 minutes gives 33544 seconds,
    // which is 9:19:04.
    EXPECT_NEAR(in1880.GetZone(), TimeFromClock(9, 19, 4), 1e-15);
    EXPECT_NEAR(in1880.GetLongitude(), 139.0 + 46.0 / 60.0, 1e-12);
    EXPECT_EQ(in1880.GetLatitude(), 35.7);
    EXPECT_EQ(in1880.GetElevation(), 24.0);
    const Location in1900 = kJapaneseSolar.GetLocation(Gregorian(1900, 6, 1));
    EXPECT_NEAR(in1900.GetZone(), 9.0 / 24.0, 1e-15);
    EXPECT_EQ(in1900.GetLongitude(), 135.0);
    EXPECT_EQ(in1900.GetLatitude(), 35.0);
    EXPECT_EQ(in1900.GetElevation(), 0.0);
    // The change of observer is bracketed closely: noon on 31 December 1887 still has mean time,
    // and the midnight that begins 1 January 1888 already has the new zone.
    EXPECT_NEAR(kJapaneseSolar.GetLocation(Gregorian(1887, 12, 31) + 0.5).GetZone(), TimeFromClock(9, 19, 4), 1e-15);
    EXPECT_NEAR(kJapaneseSolar.GetLocation(Gregorian(1888, 1, 1)).GetZone(), 9.0 / 24.0, 1e-15);
    // Beijing: 7 h 45 min 40 s before 1929.
    EXPECT_NEAR(kChineseSolar.GetLocation(Gregorian(1928, 6, 1)).GetZone(), TimeFromClock(7, 45, 40), 1e-15);
    EXPECT_NEAR(kChineseSolar.GetLocation(Gregorian(1929, 6, 1)).GetZone(), 8.0 / 24.0, 1e-15);
}

TEST(SolarCalendar, EveryDayOf1990To2030RoundTripsInMonthsOf14To16Days) {
    for (const SolarCalendar* calendar : {static_cast<const SolarCalendar*>(&kChineseSolar),
                                          static_cast<const SolarCalendar*>(&kJapaneseSolar)}) {
        SCOPED_TRACE(calendar->GetName());
        Components previous = calendar->FromFixed(Gregorian(1989, 12, 31));
        for (double day = Gregorian(1990, 1, 1); day <= Gregorian(2030, 12, 31); ++day) {
            const Components c = calendar->FromFixed(day);
            ASSERT_EQ(calendar->ToFixed(c), day) << "fixed day " << day;
            if (c[2] == 1.0) {
                // previous[2] is the last day number of the month just ended, and so its length.
                // Mod turns 24 into 0, so month 24 is followed by 1.
                ASSERT_EQ(c[1], Mod(previous[1], 24.0) + 1.0) << "fixed day " << day;
                ASSERT_GE(previous[2], 14.0) << "fixed day " << day;
                ASSERT_LE(previous[2], 16.0) << "fixed day " << day;
            } else {
                ASSERT_EQ(c[2], previous[2] + 1.0) << "fixed day " << day;
            }
            previous = c;
        }
    }
}

TEST(SolarCalendar, AMonthForwardOrBackMovesThirteenToSeventeenDays) {
    for (double year = 2020; year <= 2030; ++year) {
        for (double month = 1; month <= 24; ++month) {
            SCOPED_TRACE(testing::Message() << year << "/" << month);
            const double day = kChineseSolar.ToFixed({year, month, 5});
            for (double count : {1.0, -1.0}) {
                double out = 0.0;
                std::string err;
                ASSERT_TRUE(kChineseSolar.AddInterval(day, "M", count, out, err)) << err;
                // Multiplying by count makes a backward move positive. Day 5 exists in both
                // months, so a step forward covers the length of the month left, and a step back
                // that of the month before.
                const double moved = (out - day) * count;
                EXPECT_GE(moved, 13.0);
                EXPECT_LE(moved, 17.0);
            }
        }
    }
}

// Registered, the calendar serves date values and intervals with its code.
TEST(SolarCalendar, DateValuesAndIntervalsWithTheCodes) {
    double day = 0.0;
    std::string err;
    ASSERT_TRUE(PropertyValueToDate(PropertyValue(std::string("CSOL:20240101")), day, err)) << err;
    EXPECT_EQ(day, Gregorian(2024, 3, 20));
    PropertyValue value;
    ASSERT_TRUE(FixedToPropertyValue(Gregorian(2024, 1, 3), "CSOL", value, err)) << err;
    EXPECT_EQ(value.GetString(), "CSOL:20231913");
    ASSERT_TRUE(FixedToPropertyValue(Gregorian(2024, 3, 20), "JSOL", value, err)) << err;
    EXPECT_EQ(value.GetString(), "JSOL:20240101");
    double out = 0.0;
    // 14 March is day 10 of month 24, which began on 5 March; a month on is month 1 of the same
    // year number.
    ASSERT_TRUE(AddIntervalToDate(Gregorian(2024, 3, 14), "CSOL:1M", "NUL", "NO_BUMP", out, err)) << err;
    EXPECT_EQ(out, kChineseSolar.ToFixed({2024, 1, 10}));
}

}  // namespace
