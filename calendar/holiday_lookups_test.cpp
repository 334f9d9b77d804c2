#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"

namespace {

using calendar_testing::CityObject;
using calendar_testing::Dates;
using calendar_testing::Day;
using calendar_testing::StoredObjects;
using calendar_testing::Table;
using calendar_testing::Texts;
using calendar_testing::WeekendCity;

// LOOK rests on Saturdays and has 2 January 2023 as a holiday; MORE has 2 and
// 3 January. BROKEN reads only when built, and then fails.
class HolidayLookups : public ::testing::Test {
protected:
    static Object Broken() {
        Object o = CityObject("LookupBroken", "BROKEN");
        o.SetSubtable("Holidays", Table({{"Day", Dates({20230101})}}));
        return o;
    }
    static Object Look() {
        Object o = WeekendCity("LookupLook", "LOOK", {"Saturday"});
        o.SetSubtable("Holidays", Table({{"Date", Dates({20230102})}}));
        return o;
    }
    static Object More() {
        Object o = CityObject("LookupMore", "MORE");
        o.SetSubtable("Holidays", Table({{"Date", Dates({20230103, 20230102})}}));
        return o;
    }
    const StoredObjects m_Cities = {Look(), More(), Broken()};
};

TEST_F(HolidayLookups, EveryCodeMustBeKnownBeforeAnyCityIsAsked) {
    struct Case {
        const char* codes;
        const char* message;
    };
    const Case kCases[] = {
        {"", "Err: Bad city code: "},
        {"LOOK,XXX", "Err: Unrecognised holiday city: XXX."},
        // BROKEN would fail with its reading message if it were built first.
        {"BROKEN,XXX", "Err: Unrecognised holiday city: XXX."},
        {"LOOK,", "Err: Unrecognised holiday city: ."},
        {"LOOK, MORE", "Err: Unrecognised holiday city:  MORE."},
        {"BROKEN", "Holidays table must have a Date column"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.codes);
        bool holiday = false;
        std::string err;
        // 2 January 2023 is a holiday of LOOK.
        EXPECT_FALSE(IsHolidayCities(Day(2023, 1, 2), c.codes, holiday, err));
        EXPECT_EQ(err, c.message);
        std::vector<double> holidays;
        err.clear();
        EXPECT_FALSE(HolidaysBetweenCities(Day(2023, 1, 1), Day(2023, 1, 31), c.codes, holidays, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST_F(HolidayLookups, ADayIsAHolidayInAnyCityAndTheFirstOneEndsTheSearch) {
    struct Case {
        double day;
        const char* codes;
        bool holiday;
    };
    const Case kCases[] = {
        {Day(2023, 1, 7), "LOOK", true},        {Day(2023, 1, 7), "MORE", false},
        {Day(2023, 1, 3), "LOOK,MORE", true},   {Day(2023, 1, 4), "LOOK,MORE", false},
        {Day(2023, 1, 2), "LOOK,BROKEN", true},  // BROKEN is not asked
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.codes);
        bool holiday = !c.holiday;
        std::string err;
        ASSERT_TRUE(IsHolidayCities(c.day, c.codes, holiday, err)) << err;
        EXPECT_EQ(holiday, c.holiday);
    }
    bool holiday = false;
    std::string err;
    EXPECT_FALSE(IsHolidayCities(Day(2023, 1, 4), "LOOK,BROKEN", holiday, err));
    EXPECT_EQ(err, "Holidays table must have a Date column");
}

TEST_F(HolidayLookups, TheHolidaysOfSeveralCitiesAreTheirUnion) {
    std::vector<double> holidays = {1};
    std::string err;
    ASSERT_TRUE(HolidaysBetweenCities(Day(2023, 1, 1), Day(2023, 1, 14), "MORE,LOOK,MORE", holidays, err)) << err;
    EXPECT_EQ(holidays, (std::vector<double>{Day(2023, 1, 2), Day(2023, 1, 3), Day(2023, 1, 7), Day(2023, 1, 14)}));
    ASSERT_TRUE(HolidaysBetweenCities(Day(2023, 1, 14), Day(2023, 1, 1), "LOOK,MORE", holidays, err)) << err;
    EXPECT_EQ(holidays, std::vector<double>{});
}

TEST(MergeDates, GivesTheSortedUnionWithoutRepeats) {
    struct Case {
        std::vector<double> list;
        std::vector<double> out;
        std::vector<double> merged;
    };
    const Case kCases[] = {
        {{1, 3, 5}, {2, 3, 4}, {1, 2, 3, 4, 5}},
        {{}, {1, 2}, {1, 2}},
        {{1, 2}, {}, {1, 2}},
        {{}, {}, {}},
        {{7, 8}, {1, 2}, {1, 2, 7, 8}},
    };
    for (const Case& c : kCases) {
        std::vector<double> out = c.out;
        MergeDates(c.list, out);
        EXPECT_EQ(out, c.merged);
    }
}

TEST_F(HolidayLookups, TheValueFormsReadAndWriteWorksheetDates) {
    bool holiday = false;
    std::string err;
    ASSERT_TRUE(IsHolidayValue(PropertyValue(20230102), "LOOK", holiday, err)) << err;
    EXPECT_TRUE(holiday);
    ASSERT_TRUE(IsHolidayValue(PropertyValue("RD:738523"), "LOOK", holiday, err)) << err;  // 3 January 2023
    EXPECT_FALSE(holiday);
    EXPECT_FALSE(IsHolidayValue(PropertyValue("soon"), "LOOK", holiday, err));
    EXPECT_EQ(err, "Err: Problem converting StartDate to a date.");

    PropertyVector out;
    ASSERT_TRUE(HolidaysBetweenValues(PropertyValue(20230101), PropertyValue(44933.0), "LOOK", "RD", out, err)) << err;
    // Serial 44933 is 7 January 2023.
    EXPECT_EQ(out, (PropertyVector{PropertyValue("RD:738522"), PropertyValue("RD:738527")}));
    ASSERT_TRUE(HolidaysBetweenValues(PropertyValue(20230101), PropertyValue(20230107), "LOOK", "G", out, err)) << err;
    EXPECT_EQ(out, (PropertyVector{PropertyValue(20230102.0), PropertyValue(20230107.0)}));
    EXPECT_FALSE(HolidaysBetweenValues(PropertyValue(), PropertyValue(20230107), "LOOK", "G", out, err));
    EXPECT_EQ(err, "Err: Problem converting StartDate to a date.");
    EXPECT_FALSE(HolidaysBetweenValues(PropertyValue(20230101), PropertyValue("x"), "LOOK", "G", out, err));
    EXPECT_EQ(err, "Err: Problem converting EndDate to a date.");
    EXPECT_FALSE(HolidaysBetweenValues(PropertyValue(20230101), PropertyValue(20230107), "LOOK", "g", out, err));
    EXPECT_EQ(err, "Unkown calendar code: g.");
}

}  // namespace
