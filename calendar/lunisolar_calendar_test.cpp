/*
 * Checks the Chinese and Korean lunisolar calendars against known dates. A date travels either as
 * a fixed day number held in a double or as five components: cycle, year in the cycle, month, leap
 * flag and day; FromFixed and ToFixed convert between the two. The tests move from single dates, a
 * leap month and solar terms to interval steps, time zones and a month by month comparison of both
 * calendars. Whole day numbers are exact in a double, so days are compared with plain equality,
 * while zones, coordinates and solar longitude get a tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"
#include "calendar/chinese_calendar.h"

namespace {

using Components = std::vector<double>;

// Shared by the tests below except the last, which reaches the calendars through their code
// letters instead.
const ChineseCalendar kChinese;
const KoreanCalendar kKorean;

double Gregorian(double year, double month, double day) { return FixedFromGregorian(year, month, day); }

// New Year 2024 (10 February) is day 1 of month 1 of year 41 of cycle 78,
// the date number 784101001.
TEST(ChineseCalendar, NewYear2024) {
    // Year 41 of cycle 78 is year 77 * 60 + 41 = 4661 of the count; with year 1 beginning in
    // -2636, that is -2636 + 4660 = 2024. The date number is the components run together: 78 41 01
    // 0 01.
    const double newYear = Gregorian(2024, 2, 10);
    EXPECT_EQ(kChinese.FromFixed(newYear), (Components{78, 41, 1, 0, 1}));
    EXPECT_EQ(kChinese.ToFixed({78, 41, 1, 0, 1}), newYear);
    EXPECT_EQ(kChinese.FormatDate(kChinese.FromFixed(newYear)), "784101001");
    EXPECT_EQ(kChinese.ChineseNewYear(2024), newYear);
    EXPECT_EQ(kChinese.ChineseNewYear(2023), Gregorian(2023, 1, 22));
    // The day before a new year still belongs to the old one, so the search has to go back to 22
    // January 2023.
    EXPECT_EQ(kChinese.ChineseNewYearOnOrBefore(newYear - 1.0), Gregorian(2023, 1, 22));
    EXPECT_EQ(ChineseEpoch, Gregorian(-2636, 2, 15));
}

// 2023 repeats its second month: month 2 from 20 February, leap month 2
// from 22 March, month 3 from 20 April.
TEST(ChineseCalendar, LeapSecondMonthOf2023) {
    EXPECT_EQ(kChinese.FromFixed(Gregorian(2023, 2, 20)), (Components{78, 40, 2, 0, 1}));
    // From 20 February to 21 March is 9 + 21 = 30 days, so this is the last day of month 2. On the
    // next day the month number stays 2 and only the leap flag changes.
    EXPECT_EQ(kChinese.FromFixed(Gregorian(2023, 3, 21)), (Components{78, 40, 2, 0, 30}));
    EXPECT_EQ(kChinese.FromFixed(Gregorian(2023, 3, 22)), (Components{78, 40, 2, 1, 1}));
    EXPECT_EQ(kChinese.FromFixed(Gregorian(2023, 4, 20)), (Components{78, 40, 3, 0, 1}));
    EXPECT_EQ(kChinese.ToFixed({78, 40, 2, 1, 1}), Gregorian(2023, 3, 22));
    EXPECT_EQ(kChinese.ToFixed({78, 40, 2, 0, 1}), Gregorian(2023, 2, 20));
    // The sun reaches 0 degrees on 21 March and 30 degrees on 20 April in Beijing, the last day of
    // month 2 and the first of month 3. The month between them holds no major term, which is what
    // makes it the leap month.
    EXPECT_TRUE(kChinese.ChineseNoMajorSolarTerm(Gregorian(2023, 3, 22)));
    EXPECT_FALSE(kChinese.ChineseNoMajorSolarTerm(Gregorian(2023, 2, 20)));
    // Counted from the month of 23 December 2022, the leap month of 22 March lies within a range
    // that runs to 20 April but not within one that stops at 20 February.
    EXPECT_TRUE(kChinese.ChinesePriorLeapMonth(Gregorian(2022, 12, 23), Gregorian(2023, 4, 20)));
    EXPECT_FALSE(kChinese.ChinesePriorLeapMonth(Gregorian(2022, 12, 23), Gregorian(2023, 2, 20)));
}

// The winter solstice of 2023 was on 22 December in Beijing (11:27 local
// time); the major terms change at longitudes 30 k, the minor ones halfway.
TEST(ChineseCalendar, SolarTermsAtBeijing) {
    // The three queries lie after, on and just before the solstice day. The day itself counts, and
    // one day earlier the answer is the solstice of the year before.
    EXPECT_EQ(kChinese.ChineseWinterSolsticeOnOrBefore(Gregorian(2024, 1, 10)), Gregorian(2023, 12, 22));
    EXPECT_EQ(kChinese.ChineseWinterSolsticeOnOrBefore(Gregorian(2023, 12, 22)), Gregorian(2023, 12, 22));
    EXPECT_EQ(kChinese.ChineseWinterSolsticeOnOrBefore(Gregorian(2023, 12, 21)), Gregorian(2022, 12, 22));
    const double solstice = kChinese.MajorSolarTermOnOrAfter(Gregorian(2023, 12, 1));
    // The search returns a moment with its time of day, so floor reduces it to the day before
    // comparing.
    EXPECT_EQ(std::floor(solstice), Gregorian(2023, 12, 22));
    // The index fits 2 + 270 / 30 = 11; two days earlier the sun is still short of 270 degrees,
    // which gives 2 + 8 = 10.
    EXPECT_EQ(kChinese.CurrentMajorSolarTerm(Gregorian(2023, 12, 23)), 11.0);  // 270 degrees
    EXPECT_EQ(kChinese.CurrentMajorSolarTerm(Gregorian(2023, 12, 21)), 10.0);
    const double minor = kChinese.MinorSolarTermOnOrAfter(Gregorian(2023, 12, 23));
    EXPECT_EQ(std::floor(minor), Gregorian(2024, 1, 6));  // 285 degrees
    EXPECT_EQ(kChinese.CurrentMinorSolarTerm(Gregorian(2024, 1, 7)), 12.0);
    // The term is in Beijing standard time and SolarLongitude takes universal time, hence the
    // conversion. The sun moves about one degree a day, so 0.001 degree allows an error of roughly
    // a minute and a half.
    EXPECT_NEAR(SolarLongitude(UniversalFromStandard(minor, kChinese.GetLocation(minor))), 285.0, 0.001);
}

TEST(ChineseCalendar, MonthsAndYearsMove) {
    // The cases start from month 5 of year 41 and cross both limits. Month 5 + 8 = 13 becomes
    // month 1 of the next year, and 5 - 5 = 0 becomes month 12 of the year before. Year 41 + 20 =
    // 61 becomes year 1 of the next cycle, and 41 - 41 = 0 becomes year 60 of the previous one.
    const double day = kChinese.ToFixed({78, 41, 5, 0, 10});
    const struct {
        const char* unit;
        double count;
        Components result;
    } cases[] = {
        {"M", 12, {78, 42, 5, 0, 10}},  {"M", -12, {78, 40, 5, 0, 10}}, {"M", 8, {78, 42, 1, 0, 10}},
        {"M", -5, {78, 40, 12, 0, 10}}, {"Y", 60, {79, 41, 5, 0, 10}},  {"Y", 20, {79, 1, 5, 0, 10}},
        {"Y", -41, {77, 60, 5, 0, 10}}, {"C", 1, {79, 41, 5, 0, 10}},   {"D", 3, {78, 41, 5, 0, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << c.unit);
        double out = 0.0;
        std::string err;
        ASSERT_TRUE(kChinese.AddInterval(day, c.unit, c.count, out, err)) << err;
        EXPECT_EQ(kChinese.FromFixed(out), c.result);
    }
}

// A leap flag where the new year has no leap month lands in the month after:
// leap month 2 of 2023 plus a year is month 3 of 2024.
TEST(ChineseCalendar, LeapFlagCarriesIntoTheNextMonth) {
    const double day = kChinese.ToFixed({78, 40, 2, 1, 5});
    double out = 0.0;
    std::string err;
    ASSERT_TRUE(kChinese.AddInterval(day, "Y", 1, out, err)) << err;
    EXPECT_EQ(kChinese.FromFixed(out), (Components{78, 41, 3, 0, 5}));
    // ToFixed accepts the leap month that year 41 does not have and must resolve it to the same
    // day as the interval step.
    EXPECT_EQ(kChinese.ToFixed({78, 41, 2, 1, 5}), out);
}

TEST(ChineseCalendar, UnknownIntervalUnit) {
    // The casts give both list elements one pointer type; without them the element type of the
    // braced list could not be deduced.
    for (const Calendar* calendar : {static_cast<const Calendar*>(&kChinese), static_cast<const Calendar*>(&kKorean)}) {
        SCOPED_TRACE(calendar->GetName());
        double out = 7.0;
        std::string err;
        EXPECT_FALSE(calendar->AddInterval(Gregorian(2024, 2, 10), "W", 1, out, err));
        EXPECT_EQ(err, "Unknown interval type :W");
        // A failed step must leave the output as it was, here the 7 set beforehand. The lower case
        // m below shows that units are case-sensitive.
        EXPECT_EQ(out, 7.0);
        EXPECT_FALSE(calendar->AddInterval(Gregorian(2024, 2, 10), "m", 1, out, err));
        EXPECT_EQ(err, "Unknown interval type :m");
    }
}

// Beijing's mean time until 1929, then 8 hours; Korea's zones by the moment.
TEST(ChineseCalendar, ZonesOfBeijingAndSeoul) {
    const Location before = kChinese.GetLocation(Gregorian(1928, 12, 31) + 0.9);
    const Location after = kChinese.GetLocation(Gregorian(1929, 1, 1));
    // GetZone is a fraction of a day, hence the factor 24. The mean time is the longitude over 15:
    // 116 degrees 25 minutes gives 1397 / 180 hours, or 7:45:40.
    EXPECT_NEAR(before.GetZone() * 24.0, 1397.0 / 180.0, 1e-12);
    EXPECT_NEAR(after.GetZone() * 24.0, 8.0, 1e-12);
    EXPECT_NEAR(after.GetLatitude(), 39.0 + 55.0 / 60.0, 1e-12);
    EXPECT_NEAR(after.GetLongitude(), 116.0 + 25.0 / 60.0, 1e-12);
    EXPECT_EQ(after.GetElevation(), 43.5);
    // Each change of zone is probed 0.001 day before midnight and at midnight itself, which must
    // already have the new zone. The first value is again longitude over 15: 126 degrees 58
    // minutes gives 3809 / 450 hours.
    const struct {
        double moment;
        double hours;
    } seoul[] = {
        {Gregorian(1908, 4, 1) - 0.001, 3809.0 / 450.0}, {Gregorian(1908, 4, 1), 8.5},
        {Gregorian(1912, 1, 1) - 0.001, 8.5},           {Gregorian(1912, 1, 1), 9.0},
        {Gregorian(1954, 3, 21) - 0.001, 9.0},          {Gregorian(1954, 3, 21), 8.5},
        {Gregorian(1961, 8, 10) - 0.001, 8.5},          {Gregorian(1961, 8, 10), 9.0},
        {Gregorian(2024, 1, 1), 9.0},
    };
    for (const auto& s : seoul) {
        SCOPED_TRACE(testing::Message() << std::fixed << s.moment);
        const Location location = kKorean.GetLocation(s.moment);
        EXPECT_NEAR(location.GetZone() * 24.0, s.hours, 1e-12);
        EXPECT_NEAR(location.GetLatitude(), 37.0 + 34.0 / 60.0, 1e-12);
        EXPECT_NEAR(location.GetLongitude(), 126.0 + 58.0 / 60.0, 1e-12);
        EXPECT_EQ(location.GetElevation(), 0.0);
    }
}

// The months from 1962 to 2099 whose new moon falls between midnight in
// Seoul (on 9 hours) and midnight in Beijing (on 8): the Gregorian day on
// which the Chinese month begins; the Korean month begins a day later.
const double kKoreanMonthsADayLater[][3] = {
    {1966, 1, 21}, {1968, 4, 27}, {1970, 7, 3}, {1973, 1, 4}, {1973, 12, 24}, {1976, 11, 21},
    {1978, 4, 7}, {1982, 11, 15}, {1987, 5, 27}, {1988, 2, 17}, {1989, 10, 29}, {1990, 10, 18},
    {1995, 7, 27}, {1995, 11, 22}, {1997, 2, 7}, {1999, 1, 17}, {2001, 4, 23}, {2005, 12, 1},
    {2012, 6, 19}, {2012, 8, 17}, {2013, 6, 8}, {2019, 11, 26}, {2020, 2, 23}, {2023, 5, 19},
    {2026, 10, 10}, {2027, 2, 6}, {2028, 1, 26}, {2029, 7, 11}, {2031, 2, 21}, {2035, 1, 9},
    {2036, 12, 17}, {2040, 9, 6}, {2041, 3, 2}, {2046, 6, 4}, {2048, 12, 5}, {2050, 2, 21},
    {2051, 8, 6}, {2052, 10, 22}, {2057, 9, 28}, {2058, 7, 20}, {2059, 10, 6}, {2060, 9, 24},
    {2061, 1, 21}, {2068, 6, 29}, {2069, 2, 21}, {2070, 3, 12}, {2071, 3, 31}, {2080, 11, 11},
    {2081, 3, 10}, {2082, 7, 25}, {2082, 12, 19}, {2089, 2, 10}, {2089, 9, 4}, {2092, 2, 7},
    {2093, 2, 25}, {2094, 3, 16}, {2096, 9, 16}, {2097, 8, 7}, {2098, 8, 26}, {2098, 12, 22},
    {2099, 4, 20},
};

// Exact comparison works because the month starts passed in are whole day numbers.
bool BeginsADayLaterInKorea(double day) {
    return std::any_of(std::begin(kKoreanMonthsADayLater), std::end(kKoreanMonthsADayLater),
                       [day](const double (&g)[3]) { return Gregorian(g[0], g[1], g[2]) == day; });
}

TEST(KoreanCalendar, MonthsBeginOnOtherDaysOnlyForANewMoonBetweenTheMidnights) {
    int months = 0;
    int later = 0;
    // Walks the Chinese months one by one. By 1962 Seoul is on 9 hours for good, so the two
    // midnights stay one hour apart over the whole range.
    for (double start = kChinese.ChineseNewMoonOnOrAfter(Gregorian(1962, 1, 1)); start < Gregorian(2100, 1, 1);) {
        SCOPED_TRACE(testing::Message() << "month from fixed day " << start);
        // Fatal, because the next start is computed from this one and a wrong start would spoil
        // the rest of the walk.
        ASSERT_EQ(kChinese.FromFixed(start).back(), 1.0);
        ++months;
        if (BeginsADayLaterInKorea(start)) {
            ++later;
            EXPECT_NE(kKorean.FromFixed(start).back(), 1.0);
            EXPECT_EQ(kKorean.FromFixed(start + 1.0).back(), 1.0);
            // Midnight at the end of the start day comes at 15:00 universal time in Seoul and at
            // 16:00 in Beijing. A new moon between them belongs to the start day in Beijing but to
            // the next day in Seoul.
            const double moon = NewMoonAtOrAfter(UniversalFromStandard(start, kChinese.GetLocation(start)));
            EXPECT_GE(moon, UniversalFromStandard(start + 1.0, kKorean.GetLocation(moon)));
            EXPECT_LT(moon, UniversalFromStandard(start + 1.0, kChinese.GetLocation(moon)));
        } else {
            EXPECT_EQ(kKorean.FromFixed(start).back(), 1.0);
        }
        // A month has 29 or 30 days. If the day 29 days on is not day 1 of a new month, it is day
        // 30 of this one and the next month begins a day later.
        const double next = start + 29.0;
        start = kChinese.FromFixed(next).back() == 1.0 ? next : next + 1.0;
    }
    // A table row that matches no Chinese month start is never counted, so a wrong date in the
    // table shows up here.
    EXPECT_EQ(later, static_cast<int>(std::size(kKoreanMonthsADayLater)));
    EXPECT_GT(months, 1700);
}

TEST(KoreanCalendar, SharesTheRulesAndItsOwnName) {
    EXPECT_EQ(kKorean.GetName(), "Korean Lunisolar");
    EXPECT_EQ(kKorean.GetDefaultFormat(), "CCCCYYMMLDD");
    EXPECT_EQ(kKorean.GetComponentCodes(), "CYMD");
    EXPECT_EQ(kKorean.FromFixed(Gregorian(2024, 2, 10)), (Components{78, 41, 1, 0, 1}));
    // The month of 19 January 1966 begins on the 21st in Beijing, the 22nd in Seoul.
    EXPECT_EQ(kChinese.FromFixed(Gregorian(1966, 1, 22)).back(), 2.0);
    EXPECT_EQ(kKorean.FromFixed(Gregorian(1966, 1, 22)).back(), 1.0);
}

// Registered, the calendars serve date values and intervals with their codes.
TEST(ChineseCalendar, DateValuesAndIntervalsWithTheCodes) {
    const double newYear = Gregorian(2024, 2, 10);
    for (const char* code : {"C", "K"}) {
        SCOPED_TRACE(code);
        double day = 0.0;
        std::string err;
        ASSERT_TRUE(PropertyValueToDate(PropertyValue(std::string(code) + ":784101001"), day, err)) << err;
        EXPECT_EQ(day, newYear);
        PropertyValue value;
        ASSERT_TRUE(FixedToPropertyValue(newYear, code, value, err)) << err;
        EXPECT_EQ(value.GetString(), std::string(code) + ":784101001");

        double out = 0.0;
        ASSERT_TRUE(AddIntervalToDate(newYear, std::string(code) + ":1M", "NUL", "NO_BUMP", out, err)) << err;
        // Month 1 has 29 days, and 10 February plus 29 days is 10 March in a leap year.
        EXPECT_EQ(out, Gregorian(2024, 3, 10));
        ASSERT_TRUE(AddIntervalToPropertyValue(PropertyValue(std::string(code) + ":784101001"),
                                               std::string(code) + ":-1Y2D", "NUL", "NO_BUMP", value, err))
            << err;
        // The minus sign applies to the year alone: one year back gives day 1 of year 40, and two
        // days forward give day 3.
        EXPECT_EQ(value.GetString(), std::string(code) + ":784001003");
    }
}

}  // namespace
