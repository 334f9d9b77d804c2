/*
 * Checks day arithmetic on fixed days first and then on property values. The interval tests run
 * tables of cases through the whole chain of parsing, stepping and bumping, one table for results
 * and one for exact error messages. The business day tests cover zero steps, the count limit and
 * the limit on holidays in a row, using cities built for the purpose. The last tests check that a
 * result comes back in the calendar of its input and that failures leave the output alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"

namespace {

using calendar_testing::Day;

// One successful call: day and result are fixed day numbers, and label appears only in the trace
// of a failing case.
struct IntervalCase {
    const char* label;
    double day;
    const char* interval;
    const char* cities;
    const char* bump;
    double result;
};
// 15 March 2023 is fixed day 738594 and 15 April 738625 (Python
// date.toordinal()). Friday 6 January 2023 is followed by Saturday 7 and
// Sunday 8.
const IntervalCase kIntervals[] = {
    {"a month", 738594, "1M", "NUL", "NO_BUMP", 738625},
    {"two weeks", 738594, "2W", "NUL", "NO_BUMP", 738594 + 14},
    {"weeks in the Julian calendar", 738594, "J:-3W", "NUL", "NO_BUMP", 738594 - 21},
    {"31 January and a month is 3 March", Day(2023, 1, 31), "1M", "NUL", "NO_BUMP", Day(2023, 3, 3)},
    {"a month, then two days", Day(2023, 1, 30), "1M2D", "NUL", "NO_BUMP", Day(2023, 3, 4)},
    {"two days, then a month", Day(2023, 1, 30), "2D1M", "NUL", "NO_BUMP", Day(2023, 3, 1)},
    // 29 February 2025 carries to 1 March.
    {"a year, then six months back", Day(2024, 2, 29), "1Y-6M", "NUL", "NO_BUMP", Day(2024, 9, 1)},
    {"a Julian month", Day(2023, 3, 15), "J:1M", "NUL", "NO_BUMP", Day(2023, 4, 15)},
    {"fixed days", 738594, "RD:10D", "NUL", "NO_BUMP", 738604},
    {"two business days from a Friday", Day(2023, 1, 6), "2B", "ZZZ", "NO_BUMP", Day(2023, 1, 10)},
    {"a business day back from a Monday", Day(2023, 1, 9), "-1B", "ZZZ", "NO_BUMP", Day(2023, 1, 6)},
    {"business days of no city are days", Day(2023, 1, 6), "2B", "NUL", "NO_BUMP", Day(2023, 1, 8)},
    {"a day onto a Saturday, bumped", Day(2023, 1, 6), "1D", "ZZZ", "FORWARD", Day(2023, 1, 9)},
    // Bumped after each step it would be Monday: the bump comes once, at the end.
    {"a day there and back, bumped once", Day(2023, 1, 6), "1D-1D", "ZZZ", "FORWARD", Day(2023, 1, 6)},
};

// The pairs "1M2D" and "2D1M" start from the same day and end on different ones, which pins the
// step order. The "1D-1D" case pins the single bump: Friday to Saturday and back needs no bump,
// whereas bumping the Saturday would have led to Monday.
TEST(AddIntervalToDate, AddsTheStepsInTextOrderAndBumpsOnce) {
    for (const IntervalCase& c : kIntervals) {
        SCOPED_TRACE(std::string(c.interval) + ": " + c.label);
        double out = 0;
        std::string err;
        ASSERT_TRUE(AddIntervalToDate(c.day, c.interval, c.cities, c.bump, out, err)) << err;
        EXPECT_EQ(out, c.result);
    }
}

// One failing call and the whole message it must leave in err.
struct IntervalFailure {
    const char* interval;
    const char* cities;
    const char* bump;
    const char* message;
};
// The rows fail at different stages. "Z:1M" stops in Parse because no calendar has that code,
// "X:1M" parses and then fails in the calendar's own step, and the bump names and cities at the
// end fail only once the month has been added.
const IntervalFailure kIntervalFailures[] = {
    {"X:1M", "NUL", "NO_BUMP", "Err: Excel calendar does not support interval type M."},
    {"Z:1M", "NUL", "NO_BUMP", "Err: Calendar code Z is not supported."},
    {"", "NUL", "NO_BUMP", "Err: Empty interval string."},
    {"1M:2M", "NUL", "NO_BUMP", "Err: Calendar code 1M is not supported."},
    {"M", "NUL", "NO_BUMP", "Err: 'M' is not a correctly formatted interval."},
    {"1M", "NUL", "SOON", "Err: Bump method SOON is not implemented."},
    {"1B", "", "NO_BUMP", "Err: Bad city code: "},
    {"1M", "XXX", "FORWARD", "Err: Unrecognised holiday city: XXX."},
};

TEST(AddIntervalToDate, PassesOnTheFirstFailure) {
    for (const IntervalFailure& c : kIntervalFailures) {
        SCOPED_TRACE(c.interval);
        double out = -1;
        std::string err;
        EXPECT_FALSE(AddIntervalToDate(738594, c.interval, c.cities, c.bump, out, err));
        EXPECT_EQ(err, c.message);
    }
}

// Covers zero, forward and backward counts, then both sides of the count limit.
TEST(AddBusinessDays, CountsOnlyBusinessDaysAndLeavesADayWithoutSteps) {
    double out = 0;
    std::string err;
    // A Saturday stays a Saturday without steps, even over no valid city.
    ASSERT_TRUE(AddBusinessDays(Day(2023, 1, 7), 0, "ZZZ", out, err)) << err;
    EXPECT_EQ(out, Day(2023, 1, 7));
    ASSERT_TRUE(AddBusinessDays(Day(2023, 1, 7), 0, "", out, err)) << err;
    EXPECT_EQ(out, Day(2023, 1, 7));
    // From a Saturday, one step forward passes Sunday and counts Monday 9 January, while one step
    // back counts Friday 6 January at once.
    ASSERT_TRUE(AddBusinessDays(Day(2023, 1, 7), 1, "ZZZ", out, err)) << err;
    EXPECT_EQ(out, Day(2023, 1, 9));
    ASSERT_TRUE(AddBusinessDays(Day(2023, 1, 7), -1, "ZZZ", out, err)) << err;
    EXPECT_EQ(out, Day(2023, 1, 6));
    // Ten business days from a Monday are two full weeks, so the result is 14 days later.
    ASSERT_TRUE(AddBusinessDays(Day(2023, 1, 2), 10, "ZZZ", out, err)) << err;
    EXPECT_EQ(out, Day(2023, 1, 16));
    // The limit itself is accepted. NUL has no holidays, so every step counts and the result is
    // exactly that many days later.
    ASSERT_TRUE(AddBusinessDays(Day(2023, 1, 2), kMaxBusinessDayCount, "NUL", out, err)) << err;
    EXPECT_EQ(out, Day(2023, 1, 2) + kMaxBusinessDayCount);
    // One past the limit fails on the negative side too, since the check uses the absolute count.
    EXPECT_FALSE(AddBusinessDays(Day(2023, 1, 2), -kMaxBusinessDayCount - 1, "NUL", out, err));
    EXPECT_EQ(err, "Err: Business day count -1000001 is outside -1000000 to 1000000.");
}

// Every weekday a weekend day from the day after day0 to last; business days
// before and after.
Object WeekLongWeekend(const std::string& code, double firstYyyymmdd, double lastYyyymmdd) {
    using calendar_testing::Dates;
    using calendar_testing::Texts;
    Object o = calendar_testing::CityObject("Closed" + code, code);
    const double a = firstYyyymmdd;
    const double b = lastYyyymmdd;
    // The columns run in parallel, one row for each weekday, so all seven share the same first and
    // last date.
    o.SetSubtable("Weekend", calendar_testing::Table({
                                 {"Day", Texts({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                                "Saturday"})},
                                 {"StartDate", Dates({a, a, a, a, a, a, a})},
                                 {"EndDate", Dates({b, b, b, b, b, b, b})},
                             }));
    return o;
}

TEST(AddBusinessDays, GivesUpAfterTenYearsOfHolidays) {
    // 2 January 2000 to 2 January 2010 are 3654 days; ten years and six days
    // later comes 3660 days after 1 January 2000.
    const double day0 = Day(2000, 1, 1);
    // Confirms the day difference on which both closing dates below depend.
    ASSERT_EQ(Day(2010, 1, 8) - day0, 3660);
    // The two dated cities sit on either side of the limit. OPEN3660 is closed on days 1 to 3659
    // after day0, one short of the limit, so day 3660 counts. SHUT3660 is also closed on day 3660,
    // which makes the run reach 3660 and the search give up.
    const calendar_testing::StoredObjects cities = {
        WeekLongWeekend("OPEN3660", 20000102, 20100107),  // a business day on day 3660
        WeekLongWeekend("SHUT3660", 20000102, 20100108),  // none within 3660 days
        calendar_testing::WeekendCity("AllWeek", "ALL",
                                      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}),
    };
    double out = 0;
    std::string err;
    ASSERT_TRUE(AddBusinessDays(day0, 1, "OPEN3660", out, err)) << err;
    EXPECT_EQ(out, day0 + 3660);
    EXPECT_FALSE(AddBusinessDays(day0, 1, "SHUT3660", out, err));
    EXPECT_EQ(err, "Err: No business day found within 3660 days for holiday cities SHUT3660.");

    // The message repeats the city list as it was passed, not just the city that is always closed.
    const char* const kEndless = "Err: No business day found within 3660 days for holiday cities ALL,NUL.";
    // These bump methods must also stop with the same message rather than search without end when
    // no business day exists.
    for (const char* bump : {"FORWARD", "BACKWARD", "MOD_FORWARD", "NEAREST_BACKWARD", "IMM", "DAY3_FORWARD"}) {
        SCOPED_TRACE(bump);
        EXPECT_FALSE(BumpDate(day0, "ALL,NUL", bump, out, err));
        EXPECT_EQ(err, kEndless);
    }
    EXPECT_FALSE(AddBusinessDays(day0, -1, "ALL,NUL", out, err));
    EXPECT_EQ(err, kEndless);
    // The business day step fails before any bump is reached, so its message comes through the
    // interval call unchanged.
    EXPECT_FALSE(AddIntervalToDate(day0, "1B", "ALL,NUL", "NO_BUMP", out, err));
    EXPECT_EQ(err, kEndless);
}

// The cases include the third Wednesday itself, which is its own answer, the day after it, which
// moves to the next month, and 21 December 2023, which also moves to the next year.
TEST(NextThirdWednesday, StaysInTheMonthUntilItsThirdWednesdayHasPassed) {
    struct Case {
        double day;
        double next;
    };
    const Case kCases[] = {
        {Day(2023, 3, 1), Day(2023, 3, 15)},   {Day(2023, 3, 15), Day(2023, 3, 15)},
        {Day(2023, 3, 16), Day(2023, 4, 19)},  {Day(2023, 12, 21), Day(2024, 1, 17)},
        {Day(2024, 5, 1), Day(2024, 5, 15)},   {Day(2024, 5, 31), Day(2024, 6, 19)},
    };
    for (const Case& c : kCases) EXPECT_EQ(NextThirdWednesday(c.day), c.next) << c.day;
}

// Numbers come back as numbers and prefixed texts keep their prefix. Gregorian text without a
// prefix comes back as a number, because results in that calendar are written as date numbers.
TEST(DateValueArithmetic, WritesTheResultInTheCalendarOfTheInput) {
    struct Case {
        const char* label;
        PropertyValue value;
        PropertyValue result;
    };
    // 15 March 2023 plus one month in each form: serial 45000, Julian
    // 2 March 2023, fixed day 738594.
    const Case kCases[] = {
        {"serial", PropertyValue(45000.0), PropertyValue(45031.0)},
        {"YYYYMMDD", PropertyValue(20230315), PropertyValue(20230415.0)},
        {"Gregorian text", PropertyValue("20230315"), PropertyValue(20230415.0)},
        {"Julian text", PropertyValue("J:20230302"), PropertyValue("J:20230402")},
        {"fixed-day text", PropertyValue("RD:738594"), PropertyValue("RD:738625")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        PropertyValue out;
        std::string err;
        ASSERT_TRUE(AddIntervalToPropertyValue(c.value, "1M", "NUL", "NO_BUMP", out, err)) << err;
        EXPECT_EQ(out, c.result);
    }
    PropertyValue out;
    std::string err;
    ASSERT_TRUE(AddBusinessDaysToPropertyValue(PropertyValue(20230106), 1, "ZZZ", out, err)) << err;
    EXPECT_EQ(out, PropertyValue(20230109.0));
    // Fixed day 738527 is Saturday 7 January 2023, so a backward bump gives the Friday, one day
    // less.
    ASSERT_TRUE(BumpPropertyValueDate(PropertyValue("RD:738527"), "ZZZ", "BACKWARD", out, err)) << err;
    EXPECT_EQ(out, PropertyValue("RD:738526"));
    ASSERT_TRUE(NextThirdWednesdayOfPropertyValue(PropertyValue(20230316), out, err)) << err;
    EXPECT_EQ(out, PropertyValue(20230419.0));
}

// Each of the four property value functions gets a value that cannot be read as a date, and all
// must give the same message.
TEST(DateValueArithmetic, AValueThatIsNoDateIsTheStartDate) {
    const char* const kNoDate = "Err: Problem converting StartDate to a date.";
    // Starts with a recognisable text so that the last check can show that none of the failed
    // calls wrote to it.
    PropertyValue out("untouched");
    std::string err;
    EXPECT_FALSE(AddIntervalToPropertyValue(PropertyValue("15/03/2023"), "1M", "NUL", "NO_BUMP", out, err));
    EXPECT_EQ(err, kNoDate);
    EXPECT_FALSE(AddBusinessDaysToPropertyValue(PropertyValue(), 1, "NUL", out, err));
    EXPECT_EQ(err, kNoDate);
    EXPECT_FALSE(BumpPropertyValueDate(PropertyValue("Q:1"), "NUL", "NO_BUMP", out, err));
    EXPECT_EQ(err, kNoDate);
    EXPECT_FALSE(NextThirdWednesdayOfPropertyValue(PropertyValue(""), out, err));
    EXPECT_EQ(err, kNoDate);
    // The day operation's own failure passes through.
    EXPECT_FALSE(AddIntervalToPropertyValue(PropertyValue(45000), "1M", "NUL", "LATER", out, err));
    EXPECT_EQ(err, "Err: Bump method LATER is not implemented.");
    EXPECT_EQ(out, PropertyValue("untouched"));
}

}  // namespace
