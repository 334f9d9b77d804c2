/*
 * Checks how GenDates builds a schedule from a start, an anchor, an end and an interval, along
 * with its one-way forms and the form that takes worksheet values. Cases expected to succeed
 * mostly go through Schedule, which reports a failed call and hands back the dates for comparison
 * with a list written out by Days. Refused cases call the function directly, so that the false
 * return and the exact message are both checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"

namespace {

using calendar_testing::Day;

// The schedule, or a test failure.
std::vector<double> Schedule(double start, double anchor, double end, const char* frequency, const char* regularBump,
                             const char* endBump, const char* cities, double direction) {
    std::vector<double> out;
    std::string err;
    // ASSERT_TRUE would not compile here, because it leaves the function without a value. After a
    // failed call the caller therefore goes on and compares whatever is in out.
    EXPECT_TRUE(GenDates(start, anchor, end, frequency, regularBump, endBump, cities, direction, out, err)) << err;
    return out;
}

std::vector<double> Days(std::initializer_list<std::vector<double>> ymds) {
    std::vector<double> days;
    for (const std::vector<double>& ymd : ymds) days.push_back(FixedFromGregorian(ymd));
    return days;
}

TEST(GenDates, ForwardAndBackwardGiveTheSameMonthlySchedule) {
    const std::vector<double> expected = Days({{2023, 1, 15}, {2023, 2, 15}, {2023, 3, 15}, {2023, 4, 15},
                                               {2023, 5, 15}, {2023, 6, 15}, {2023, 7, 15}});
    // Forward, the anchor on the start rolls to 15 February; backward, the
    // anchor on the end rolls to 15 June.
    EXPECT_EQ(Schedule(Day(2023, 1, 15), Day(2023, 1, 15), Day(2023, 7, 15), "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1),
              expected);
    // Only the sign of direction shows in the result: -0.5 still steps by whole months.
    EXPECT_EQ(
        Schedule(Day(2023, 1, 15), Day(2023, 7, 15), Day(2023, 7, 15), "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", -0.5),
        expected);
    // An anchor before the start rolls in; one inside the period stays.
    EXPECT_EQ(Schedule(Day(2023, 1, 15), Day(2022, 3, 15), Day(2023, 7, 15), "1M", "NO_BUMP", "NO_BUMP", "NUL", 1),
              expected);
    // Forward from 1 May the steps are 1 June and 1 July; 1 August is past the end, so the end
    // closes the list. Nothing is generated between the start and the anchor.
    EXPECT_EQ(Schedule(Day(2023, 1, 15), Day(2023, 5, 1), Day(2023, 7, 15), "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1),
              Days({{2023, 1, 15}, {2023, 5, 1}, {2023, 6, 1}, {2023, 7, 1}, {2023, 7, 15}}));
    // Backward, the long irregular period falls at the other end: 1 March steps to 1 February, and
    // 1 January already lies before the start.
    EXPECT_EQ(
        Schedule(Day(2023, 1, 15), Day(2023, 3, 1), Day(2023, 7, 15), "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", -1),
        Days({{2023, 1, 15}, {2023, 2, 1}, {2023, 3, 1}, {2023, 7, 15}}));
}

TEST(GenDates, MonthEndsDriftBecauseEachDateStepsFromThePreviousOne) {
    // 31 January plus a month is day 31 of a 28-day February, which carries to 3 March. Later
    // steps keep that 3rd; two months counted from the anchor would have given 31 March instead.
    EXPECT_EQ(Schedule(Day(2023, 1, 31), Day(2023, 1, 31), Day(2023, 7, 31), "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1),
              Days({{2023, 1, 31}, {2023, 3, 3}, {2023, 4, 3}, {2023, 5, 3}, {2023, 6, 3}, {2023, 7, 3}, {2023, 7, 31}}));
}

TEST(GenDates, BumpsCanMergeDatesAndEachDateOccursOnce) {
    // Weekly from Saturday 7 January 2023: rolled BACKWARD, the first
    // regular date is the start, Friday 6 January; rolled FORWARD, Saturday
    // 14 January is the end, Monday 16 January.
    EXPECT_EQ(Schedule(Day(2023, 1, 6), Day(2023, 1, 7), Day(2023, 1, 16), "WEEKLY", "BACKWARD", "NO_BUMP", "ZZZ", 1),
              Days({{2023, 1, 6}, {2023, 1, 13}, {2023, 1, 16}}));
    EXPECT_EQ(Schedule(Day(2023, 1, 6), Day(2023, 1, 7), Day(2023, 1, 16), "WEEKLY", "FORWARD", "NO_BUMP", "ZZZ", 1),
              Days({{2023, 1, 6}, {2023, 1, 9}, {2023, 1, 16}}));
    // The ends take the end bump: Sunday 15 January rolls forward to Monday.
    EXPECT_EQ(Schedule(Day(2023, 1, 2), Day(2023, 1, 2), Day(2023, 1, 15), "WEEKLY", "NO_BUMP", "FORWARD", "ZZZ", 1),
              Days({{2023, 1, 2}, {2023, 1, 9}, {2023, 1, 16}}));
}

TEST(GenDates, QuarterlyDatesRolledModifiedForwardStayWeekdaysOfTheirMonths) {
    const double start = Day(2023, 1, 30);
    const double end = Day(2025, 10, 30);
    const std::vector<double> plain = Schedule(start, start, end, "QUARTERLY", "NO_BUMP", "NO_BUMP", "ZZZ", 1);
    const std::vector<double> rolled = Schedule(start, start, end, "QUARTERLY", "MOD_FORWARD", "MOD_FORWARD", "ZZZ", 1);
    ASSERT_EQ(plain.size(), 12u);  // 30 January 2023 to 30 October 2025, quarterly
    // The loop below indexes rolled by positions in plain, so a different length has to stop the
    // test here.
    ASSERT_EQ(rolled.size(), plain.size());
    int moved = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i]);
        const double weekday = DayOfWeekFromFixed(rolled[i]);
        EXPECT_TRUE(weekday != kSaturday && weekday != kSunday);
        EXPECT_EQ(GregorianFromFixed(rolled[i])[1], GregorianFromFixed(plain[i])[1]);
        // Two days is the furthest a weekend roll goes: Saturday forward to Monday, or Sunday back
        // to Friday when Monday is in the next month.
        EXPECT_LE(std::abs(rolled[i] - plain[i]), 2);
        moved += rolled[i] != plain[i];
    }
    // 30 April 2023 (a Sunday) goes back to Friday 28 April: 1 May is in May.
    EXPECT_EQ(rolled[1], Day(2023, 4, 28));
    // The other weekend date is Sunday 30 July 2023, which goes on to Monday 31 July, so both ways
    // of rolling are exercised.
    EXPECT_GT(moved, 1);
}

TEST(GenDates, IntervalsThatDoNotMoveOnwardAreRefused) {
    struct Case {
        const char* label;
        double anchor;
        const char* frequency;
        double direction;
        const char* message;
    };
    const double start = Day(2023, 1, 15);
    const double end = Day(2023, 7, 15);
    // An anchor on the start or end must first be rolled inside, while 1 March needs no roll, so
    // the zero-length intervals meet separate checks. Their texts differ, and the exact match
    // shows which check refused.
    const Case kCases[] = {
        {"zero direction", start, "MONTHLY", 0, "Err: Direction cannot equal zero."},
        {"bad frequency", start, "monthly", 1, "Err: 'monthly' is not a correctly formatted interval."},
        {"anchor roll, forward", start, "0D", 1, "Err: Interval G:0D is not postive in GenDates."},
        {"inside, forward", Day(2023, 3, 1), "0D", 1, "Err: Interval G:0D is not positive in GenDates."},
        {"anchor roll, backward", end, "0M", -1, "Err: Interval G:0M is not negative in backwards GenDates."},
        {"inside, backward", Day(2023, 3, 1), "0M", -1, "Err: Interval G:0M is not negative in backward GenDates."},
        {"unknown bump", start, "MONTHLY", 1, "Err: Bump method SOON is not implemented."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        std::vector<double> out;
        std::string err;
        // The bump is chosen by the label, so renaming the last case without changing this string
        // would run it with NO_BUMP, a call that succeeds.
        const char* bump = std::string(c.label) == "unknown bump" ? "SOON" : "NO_BUMP";
        EXPECT_FALSE(GenDates(start, c.anchor, end, c.frequency, bump, "NO_BUMP", "NUL", c.direction, out, err));
        EXPECT_EQ(err, c.message);
    }
    // The forward and backward forms themselves refuse a wrongly signed interval.
    std::vector<double> out;
    std::string err;
    // GenDates takes the way from direction; these two read it from the sign of the interval
    // itself, and the message repeats the interval as passed, without the G: seen above.
    EXPECT_FALSE(GenDatesForward(start, start, end, "-1M", "NO_BUMP", "NO_BUMP", "NUL", out, err));
    EXPECT_EQ(err, "Err: Interval -1M is not postive in GenDates.");
    EXPECT_FALSE(GenDatesBackward(start, end, end, "1M", "NO_BUMP", "NO_BUMP", "NUL", out, err));
    EXPECT_EQ(err, "Err: Interval 1M is not negative in backwards GenDates.");
}

TEST(GenDates, WalksOverACityOfNoBusinessDaysEnd) {
    const calendar_testing::StoredObjects closed = {calendar_testing::WeekendCity(
        "ScheduleAllWeek", "ALL", {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})};
    const char* const kMessage = "Err: No business day found within 3660 days for holiday cities ALL.";
    std::vector<double> out;
    std::string err;
    EXPECT_FALSE(GenDates(Day(2023, 1, 1), Day(2023, 1, 1), Day(2023, 12, 31), "QUARTERLY", "FORWARD", "FORWARD",
                          "ALL", 1, out, err));
    EXPECT_EQ(err, kMessage);
    // No date is bumped here; the failing search is the one that counts five business days for the
    // interval.
    EXPECT_FALSE(GenDates(Day(2023, 1, 1), Day(2023, 1, 1), Day(2023, 12, 31), "5B", "NO_BUMP", "NO_BUMP", "ALL", 1,
                          out, err));
    EXPECT_EQ(err, kMessage);
}

TEST(GenDates, SchedulesBeyondTheBoundAreRefused) {
    // Daily steps of the fixed-day calendar, the cheapest there are.
    std::vector<double> out;
    std::string err;
    // This is the longest daily schedule accepted. The result alone takes about 134 MB, at 8 bytes
    // a date.
    ASSERT_TRUE(GenDatesForward(0, 0, kMaxScheduleDates + 1, "RD:1D", "NO_BUMP", "NO_BUMP", "NUL", out, err)) << err;
    // 16777216 regular dates 1 ... 16777216, the start and the end.
    EXPECT_EQ(out.size(), kMaxScheduleDates + 2);
    EXPECT_FALSE(GenDatesForward(0, 0, kMaxScheduleDates + 2, "RD:1D", "NO_BUMP", "NO_BUMP", "NUL", out, err));
    EXPECT_EQ(err, "Err: GenDates: more than 16777216 dates of interval RD:1D from 0 to 16777218.");
    // An anchor too many steps away.
    EXPECT_FALSE(GenDatesBackward(0, 2 * kMaxScheduleDates + 2, 10, "RD:-1D", "NO_BUMP", "NO_BUMP", "NUL", out, err));
    EXPECT_EQ(err, "Err: GenDates: more than 16777216 dates of interval RD:-1D from 0 to 10.");
}

TEST(GenDates, WorksheetDatesComeBackInTheStartsCalendar) {
    PropertyVector out;
    std::string err;
    // RD:738535 is 15 January 2023.
    ASSERT_TRUE(GenDatesOfPropertyValues(PropertyValue("RD:738535"), PropertyValue(20230115),
                                         PropertyValue(20230415.0), "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1, out,
                                         err))
        << err;
    // The inputs come in different forms and the output follows the first: 738535 plus 31, 28 and
    // 31 days gives the 15th of February, March and April.
    EXPECT_EQ(out, (PropertyVector{PropertyValue("RD:738535"), PropertyValue("RD:738566"), PropertyValue("RD:738594"),
                                   PropertyValue("RD:738625")}));
    ASSERT_TRUE(GenDatesOfPropertyValues(PropertyValue(44941.0), PropertyValue(20230115), PropertyValue(20230315),
                                         "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1, out, err))
        << err;
    // 44941.0 is the spreadsheet serial number of 15 January 2023, so the list stays in serials:
    // plus 31, then plus 28.
    EXPECT_EQ(out, (PropertyVector{PropertyValue(44941.0), PropertyValue(44972.0), PropertyValue(45000.0)}));
    EXPECT_FALSE(GenDatesOfPropertyValues(PropertyValue(""), PropertyValue(20230115), PropertyValue(20230315),
                                          "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1, out, err));
    EXPECT_EQ(err, "Err: Problem converting StartDate to a date.");
    EXPECT_FALSE(GenDatesOfPropertyValues(PropertyValue(20230115), PropertyValue(""), PropertyValue(20230315),
                                          "MONTHLY", "NO_BUMP", "NO_BUMP", "NUL", 1, out, err));
    EXPECT_EQ(err, "Err: Problem converting property value to a date.");
}

}  // namespace
