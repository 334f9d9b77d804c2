/*
 * Checks the built-in holiday cities, which decide by weekday alone: single days, lists over a
 * range, the refusal of unbounded or overlong ranges, and the registry that creates them by code.
 * Days are written as offsets from one known Monday, so the weekday of an expected day can be read
 * from its offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

// Monday 2 January 2023 is fixed day 738522 (Python date(2023, 1, 2).toordinal()).
constexpr double kMonday = 738522;

// The holiday flags are indexed by the result of DayOfWeekFromFixed, where Sunday is 0.
struct BuiltInCase {
    const char* code;
    const char* name;
    // Holiday or not, Sunday first.
    bool holiday[7];
};
const BuiltInCase kBuiltIns[] = {
    {"~MON", "Not Monday", {true, false, true, true, true, true, true}},
    {"NUL", "No holidays", {false, false, false, false, false, false, false}},
    {"SUN", "Sundays", {true, false, false, false, false, false, false}},
    {"ZZZ", "Saturdays and Sundays", {true, false, false, false, false, false, true}},
};

TEST(BuiltInCity, AnswersByWeekdayWithItsNameAndCountry) {
    for (const BuiltInCase& c : kBuiltIns) {
        SCOPED_TRACE(c.code);
        const std::unique_ptr<HolidayCity> city = HolidayCityRegistry::Create(c.code);
        ASSERT_NE(city, nullptr);
        EXPECT_EQ(city->GetCityName(), c.name);
        EXPECT_EQ(city->GetCountry(), "None");
        // Two weeks, so that every weekday is asked twice, on either side of
        // a Sunday.
        for (double d = kMonday - 1; d < kMonday + 13; ++d) {
            // Starts as the opposite of the expected answer, so a call that returned true without
            // setting it would fail.
            bool holiday = !c.holiday[static_cast<int>(DayOfWeekFromFixed(d))];
            std::string err;
            ASSERT_TRUE(city->IsHoliday(d, holiday, err)) << err;
            EXPECT_EQ(holiday, c.holiday[static_cast<int>(DayOfWeekFromFixed(d))]) << d;
        }
    }
}

// Both ends belong to the range: from a Sunday to the same Sunday gives that one day.
struct RangeCase {
    const char* label;
    const char* code;
    double from;
    double to;
    std::vector<double> holidays;
};
// Offset 0 is a Monday, so Saturdays are at 5 and 12 and Sundays at 6 and 13. The first row ends
// on a holiday and so shows that the last day is included. A range that ends before it starts is a
// success with no holidays.
const RangeCase kRanges[] = {
    {"two weeks from a Monday", "ZZZ", kMonday, kMonday + 13,
     {kMonday + 5, kMonday + 6, kMonday + 12, kMonday + 13}},
    {"a Sunday alone", "SUN", kMonday - 1, kMonday - 1, {kMonday - 1}},
    {"a Monday alone", "SUN", kMonday, kMonday, {}},
    {"Sundays over three weeks", "SUN", kMonday, kMonday + 20, {kMonday + 6, kMonday + 13, kMonday + 20}},
    {"one full week", "~MON", kMonday, kMonday + 6,
     {kMonday + 1, kMonday + 2, kMonday + 3, kMonday + 4, kMonday + 5, kMonday + 6}},
    {"a Monday alone", "~MON", kMonday, kMonday, {}},
    {"a year", "NUL", kMonday, kMonday + 365, {}},
    {"from after to", "ZZZ", kMonday + 13, kMonday, {}},
    {"from after to", "SUN", kMonday + 13, kMonday, {}},
    {"from after to", "~MON", kMonday + 13, kMonday, {}},
    {"from after to", "NUL", kMonday + 13, kMonday, {}},
};

TEST(BuiltInCity, ListsTheHolidaysOfARange) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.label);
        const std::unique_ptr<HolidayCity> city = HolidayCityRegistry::Create(c.code);
        ASSERT_NE(city, nullptr);
        std::vector<double> holidays = {1, 2, 3};  // replaced, not appended to
        std::string err;
        ASSERT_TRUE(city->GetHolidays(c.from, c.to, holidays, err)) << err;
        EXPECT_EQ(holidays, c.holidays);
    }
}

// These ranges are refused by GetHolidays before any day is listed, so the infinite one returns at
// once.
TEST(BuiltInCity, RangesWithoutABoundAreRefused) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::unique_ptr<HolidayCity> city = HolidayCityRegistry::Create("~MON");
    ASSERT_NE(city, nullptr);
    std::vector<double> holidays;
    std::string err;
    EXPECT_FALSE(city->GetHolidays(-kInf, kMonday, holidays, err));
    EXPECT_EQ(err, "Err: Holidays from -inf to 738522 are not between two dates.");
    EXPECT_FALSE(city->GetHolidays(kMonday, std::nan(""), holidays, err));
    EXPECT_EQ(err, "Err: Holidays from 738522 to nan are not between two dates.");
    // One day over the limit: 738522 + 16777216 + 1 = 17515739.
    EXPECT_FALSE(city->GetHolidays(kMonday, kMonday + kMaxHolidaySpan + 1, holidays, err));
    EXPECT_EQ(err, "Err: Holidays from 738522 to 17515739 span more than 16777216 days.");
    // The longest span allowed is listed: 16777217 days from a Monday are
    // 2396745 whole weeks and a Monday and a Tuesday.
    const std::unique_ptr<HolidayCity> sundays = HolidayCityRegistry::Create("SUN");
    // This span equals the limit, and only a larger one is refused. Each whole week holds one
    // Sunday and the two days left over hold none, which gives the count below.
    ASSERT_TRUE(sundays->GetHolidays(kMonday, kMonday + kMaxHolidaySpan, holidays, err)) << err;
    EXPECT_EQ(holidays.size(), 2396745u);
}

// The list is compared whole, so another city registered in this test program would make it fail.
// "~" sorts after the letters, which puts "~MON" last. Codes are matched by case, and an unknown
// one creates nothing.
TEST(HolidayCityRegistry, HoldsTheFourBuiltInsInByteOrder) {
    EXPECT_EQ(HolidayCityRegistry::RegisteredCodes(), (std::vector<std::string>{"NUL", "SUN", "ZZZ", "~MON"}));
    EXPECT_TRUE(HolidayCityRegistry::IsRegistered("SUN"));
    EXPECT_FALSE(HolidayCityRegistry::IsRegistered("sun"));
    EXPECT_EQ(HolidayCityRegistry::Create("sun"), nullptr);
}

}  // namespace
