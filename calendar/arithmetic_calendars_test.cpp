/*
 * Checks the calendars that need only day arithmetic: Gregorian, Julian, Excel serials, plain
 * fixed days and days counted from Easter Sunday. Dates meet in one fixed day number, so a date in
 * one calendar can be checked against another. The free conversion functions are compared with
 * known days first; the calendar objects, created from the registry by code, are then compared
 * with known days or with those functions. The tests share only constant tables and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

using Components = std::vector<double>;

// Fixed days from Python's date(y, m, d).toordinal(), which counts the same
// way (1 January of year 1 is 1).
struct GregorianCase {
    // Doubles, as the conversions return; ints read from these fields would be a narrowing error
    // inside Components{...}.
    double year, month, day, fixed;
};
constexpr GregorianCase kGregorianCases[] = {
    {1, 1, 1, 1},
    {1900, 1, 1, 693596},
    {2000, 1, 1, 730120},
    {2000, 12, 31, 730485},  // the last day of a 400-year cycle
    {2001, 1, 1, 730486},
    {2023, 3, 15, 738594},
    {2024, 1, 1, 738886},
    {2024, 12, 31, 739251},
};

// Goes both ways for each date. Exact comparison is right here, because whole day numbers of this
// size have exact doubles.
TEST(Gregorian, FixedDaysOfKnownDates) {
    for (const GregorianCase& c : kGregorianCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(FixedFromGregorian(c.year, c.month, c.day), c.fixed);
        EXPECT_EQ(GregorianFromFixed(c.fixed), (Components{c.year, c.month, c.day}));
        EXPECT_EQ(GregorianYearFromFixed(c.fixed), c.year);
    }
    EXPECT_EQ(GregorianEpoch(), 1.0);
}

// Years run through 0 without a gap, so the rule holds unchanged below it: -4 and -400 are leap
// years, while -100 is a century not divisible by 400.
TEST(Gregorian, LeapYearsIncludeYearZero) {
    for (double year : {2000.0, 2024.0, 1600.0, 0.0, -4.0, -400.0}) EXPECT_TRUE(GregorianLeapYear(year)) << year;
    for (double year : {1900.0, 2023.0, 2100.0, -1.0, -100.0}) EXPECT_FALSE(GregorianLeapYear(year)) << year;
}

// Parts out of range are carried by the arithmetic (30 February 2023 is 2 March).
TEST(Gregorian, OutOfRangeComponentsCarry) {
    EXPECT_EQ(FixedFromGregorian(2023, 13, 1), FixedFromGregorian(2024, 1, 1));
    EXPECT_EQ(FixedFromGregorian(2023, 3, 0), FixedFromGregorian(2023, 2, 28));
    EXPECT_EQ(FixedFromGregorian(2023, 2, 30), FixedFromGregorian(2023, 3, 2));
    // Both parts carry: month 0 of 1000 is December 999, and day 0 of that month is the day before
    // 1 December.
    EXPECT_EQ(FixedFromGregorian(1000, 0, 0), FixedFromGregorian(999, 11, 30));
    EXPECT_TRUE(std::isnan(FixedFromGregorian(Components{2023, 3})));  // a missing day
}

TEST(Gregorian, YearHelpers) {
    EXPECT_EQ(GregorianNewYear(2024), 738886.0);
    EXPECT_EQ(GregorianYearEnd(2024), 739251.0);
    // Both ends belong to the year: 739251 - 738886 + 1 = 366 days.
    EXPECT_EQ(GregorianYearRange(2024), std::make_pair(738886.0, 739251.0));
    EXPECT_EQ(DayNumber(2024, 12, 31), 366.0);
    EXPECT_EQ(DayNumber(2023, 3, 1), 60.0);  // 31 + 28 + 1
    EXPECT_EQ(DaysRemaining(2024, 12, 31), 0.0);
    EXPECT_EQ(DaysRemaining(2023, 1, 1), 364.0);
    // The earlier date comes first for a positive result, here 292 days.
    EXPECT_EQ(GregorianDateDifference({2023, 3, 15}, {2024, 1, 1}), 738886.0 - 738594.0);
}

TEST(Julian, NoYearZero) {
    EXPECT_EQ(JulianEpoch(), -1.0);
    EXPECT_EQ(FixedFromJulian(1, 1, 1), -1.0);
    // The year before 1 is -1, so these two days are neighbours, at -2 and -1.
    EXPECT_EQ(FixedFromJulian(-1, 12, 31) + 1, FixedFromJulian(1, 1, 1));
    EXPECT_EQ(JulianFromFixed(-2), (Components{-1, 12, 31}));
    // 15 March 2023 Gregorian is 2 March 2023 Julian (13 days apart since 1900).
    EXPECT_EQ(FixedFromJulian(2023, 3, 2), 738594.0);
    // With no year 0, negative leap years sit one off the multiples of four: -1 and -5 are leap
    // years and -4 is not. Centuries get no exception, so 1900 is one too.
    for (double year : {4.0, 1900.0, -1.0, -5.0}) EXPECT_TRUE(JulianLeapYear(year)) << year;
    for (double year : {3.0, -4.0, 2023.0}) EXPECT_FALSE(JulianLeapYear(year)) << year;
}

// Serial 1 is 31 December 1899; the serials count no 29 February 1900.
TEST(Excel, SerialDays) {
    // The epoch is the day of serial 1, not of serial 0, so a serial converts by adding 693594:
    // 45000 + 693594 = 738594.
    EXPECT_EQ(ExcelEpoch(), 693595.0);
    EXPECT_EQ(FixedFromExcel(1), FixedFromGregorian(1899, 12, 31));
    EXPECT_EQ(FixedFromExcel(60), FixedFromGregorian(1900, 2, 28));
    EXPECT_EQ(FixedFromExcel(61), FixedFromGregorian(1900, 3, 1));
    EXPECT_EQ(FixedFromExcel(45000), FixedFromGregorian(2023, 3, 15));
    EXPECT_EQ(ExcelFromFixed(738594), 45000.0);
}

TEST(Easter, KnownSundays) {
    EXPECT_EQ(Easter(2024), FixedFromGregorian(2024, 3, 31));
    EXPECT_EQ(Easter(2019), FixedFromGregorian(2019, 4, 21));
}

// Easter 2022, 2023, 2024, 2025: 17 April, 9 April, 31 March, 20 April.
struct EasterDayCase {
    Components gregorian;
    // The year of the last Easter Sunday on or before the date, then the day counted from it, with
    // the Sunday itself as day 1. For 15 March 2023 that Sunday is 17 April 2022, 332 days
    // earlier, hence {2022, 333}.
    Components easter;
};
const EasterDayCase kEasterDays[] = {
    {{2024, 3, 31}, {2024, 1}},
    {{2024, 4, 9}, {2024, 10}},
    {{2024, 3, 30}, {2023, 357}},  // the day before Easter ends the previous year
    {{2024, 1, 1}, {2023, 268}},   // 9 April 2023 + 267 days
    {{2023, 3, 15}, {2022, 333}},
};

TEST(Easter, CalendarCountsDaysFromEasterSunday) {
    const auto calendar = CalendarRegistry::Create("EAST");
    // Ends the test here if the code is not registered, before the pointer is used.
    ASSERT_TRUE(calendar);
    for (const EasterDayCase& c : kEasterDays) {
        SCOPED_TRACE(testing::Message() << c.easter[0] << "/" << c.easter[1]);
        const double fixed = FixedFromGregorian(c.gregorian);
        EXPECT_EQ(calendar->FromFixed(fixed), c.easter);
        EXPECT_EQ(calendar->ToFixed(c.easter), fixed);
    }
}

TEST(Calendars, ToFixedAndFromFixedOfTheSimpleCalendars) {
    const auto excel = CalendarRegistry::Create("X");
    const auto fixed = CalendarRegistry::Create("RD");
    const auto julian = CalendarRegistry::Create("J");
    const auto gregorian = CalendarRegistry::Create("G");
    ASSERT_TRUE(excel && fixed && julian && gregorian);
    EXPECT_EQ(excel->ToFixed({45000}), 738594.0);
    EXPECT_EQ(excel->FromFixed(738594), Components{45000});
    // A fraction of a day passes through unchanged in both directions.
    EXPECT_EQ(fixed->ToFixed({738594.5}), 738594.5);
    EXPECT_EQ(fixed->FromFixed(738594.5), Components{738594.5});
    EXPECT_EQ(julian->ToFixed({2023, 3, 2}), 738594.0);
    EXPECT_EQ(gregorian->FromFixed(738594), (Components{2023, 3, 15}));
    // An empty date gives NaN, which needs isnan because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(excel->ToFixed({})));
}

// Start and expected dates are Gregorian except for the Julian calendar.
struct IntervalCase {
    const char* code;
    Components start;
    const char* unit;
    double count;
    Components expected;  // empty: refused
    const char* message;
};
// A month step changes the month first and then lets the day overflow: 31 January 2023 plus one
// month is "31 February", 3 March. Going back a month from there need not return to the start. The
// Gregorian and Julian units are matched whole and by case, so "y", "YY" and "Y " are refused.
// Julian steps skip the missing year 0: -2 plus 3 years passes -1 and 1 to reach 2.
const IntervalCase kIntervalCases[] = {
    // The day of the month is carried, not cut to the month's length.
    {"G", {2023, 1, 31}, "M", 1, {2023, 3, 3}, ""},
    {"G", {2023, 3, 31}, "M", -1, {2023, 3, 3}, ""},
    {"G", {2024, 1, 31}, "M", 1, {2024, 3, 2}, ""},
    {"G", {2024, 2, 29}, "Y", 1, {2025, 3, 1}, ""},
    {"G", {2023, 3, 15}, "M", 14, {2024, 5, 15}, ""},
    {"G", {2023, 3, 15}, "M", -15, {2021, 12, 15}, ""},
    {"G", {2023, 3, 15}, "D", -15, {2023, 2, 28}, ""},
    {"G", {2023, 3, 15}, "Y", -2023, {0, 3, 15}, ""},
    {"G", {2023, 3, 15}, "y", 1, {}, "Err: Gregorian calendar does not support interval type y."},
    {"G", {2023, 3, 15}, "YY", 1, {}, "Err: Gregorian calendar does not support interval type YY."},
    {"G", {2023, 3, 15}, "W", 1, {}, "Err: Gregorian calendar does not support interval type W."},
    {"G", {2023, 3, 15}, "Y ", 1, {}, "Err: Gregorian calendar does not support interval type Y ."},
    {"J", {2020, 2, 29}, "Y", 1, {2021, 3, 1}, ""},
    {"J", {2023, 1, 31}, "M", 1, {2023, 3, 3}, ""},
    // Across the era: one year after 1 March 1 BC is 1 March AD 1.
    {"J", {-1, 3, 1}, "Y", 1, {1, 3, 1}, ""},
    {"J", {1, 3, 1}, "Y", -1, {-1, 3, 1}, ""},
    {"J", {-1, 12, 15}, "M", 1, {1, 1, 15}, ""},
    {"J", {1, 1, 15}, "M", -1, {-1, 12, 15}, ""},
    {"J", {-2, 6, 1}, "Y", 3, {2, 6, 1}, ""},
    {"J", {2023, 3, 2}, "m", 1, {}, "Err: Julian calendar does not support interval type m."},
    {"X", {2023, 3, 15}, "D", 1, {2023, 3, 16}, ""},
    {"X", {2023, 3, 15}, "M", 1, {}, "Err: Excel calendar does not support interval type M."},
    {"RD", {2023, 3, 15}, "Y", 1, {2023, 3, 16}, ""},  // every unit counts days
    {"RD", {2023, 3, 15}, "anything", -3, {2023, 3, 12}, ""},
    {"RD", {2023, 3, 15}, "", 2, {2023, 3, 17}, ""},
    // Easter + 9 days keeps its distance from Easter: 9 April 2024 to 29 April 2025.
    {"EAST", {2024, 3, 31}, "Y", 1, {2025, 4, 20}, ""},
    {"EAST", {2024, 4, 9}, "Y", 1, {2025, 4, 29}, ""},
    {"EAST", {2024, 4, 9}, "Y", -1, {2023, 4, 18}, ""},
    {"EAST", {2024, 4, 9}, "D", 3, {2024, 4, 12}, ""},
    {"EAST", {2024, 4, 9}, "M", 1, {}, "Err: Easter calendar does not support interval type M."},
};

// Reads only the "J" rows as Julian; dates of the Excel, fixed-day and Easter rows are written in
// Gregorian form.
double ToFixedIn(const std::string& code, const Components& ymd) {
    return code == "J" ? FixedFromJulian(ymd) : FixedFromGregorian(ymd);
}

TEST(Calendars, AddInterval) {
    for (const IntervalCase& c : kIntervalCases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.start[0] << "-" << c.start[1] << "-" << c.start[2]
                                        << " + " << c.count << " '" << c.unit << "'");
        const auto calendar = CalendarRegistry::Create(c.code);
        ASSERT_TRUE(calendar);
        // A marker value: a refused interval must leave the output as it was, so those rows expect
        // -1 afterwards.
        double out = -1.0;
        std::string err;
        const bool ok = calendar->AddInterval(ToFixedIn(c.code, c.start), c.unit, c.count, out, err);
        // An empty expected date marks a refusal; a row that succeeds must also leave the message
        // empty.
        EXPECT_EQ(ok, !c.expected.empty());
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(out, c.expected.empty() ? -1.0 : ToFixedIn(c.code, c.expected));
    }
}

TEST(Calendars, AddIntervalTakesFractionalCounts) {
    const auto gregorian = CalendarRegistry::Create("G");
    ASSERT_TRUE(gregorian);
    double out = 0;
    std::string err;
    ASSERT_TRUE(gregorian->AddInterval(738594, "D", 0.5, out, err));
    // Half a day is exact in binary, so equality holds without a tolerance.
    EXPECT_EQ(out, 738594.5);
}

}  // namespace
