/*
 * Checks the conversions between property values, date values and fixed day numbers in both
 * directions. Most tests walk a table of cases and name the running one in the failure output. The
 * result is usually filled beforehand with a value that no case expects, so a conversion that
 * reports success without writing, or writes although it fails, is noticed. The round trips feed
 * the output of one direction into the other and compare whole days exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

// The one message expected for all rows of kBadValues, whatever the reason for the refusal.
const char* const kNoDate = "Err: Problem converting property value to a date.";

// The expected day is a double because a fraction of a day survives the conversion: 45000.5 gives
// 738594.5.
struct ValueCase {
    const char* label;
    PropertyValue value;
    double fixed;
};
// 15 March 2023 is fixed day 738594 (Python date(2023, 3, 15).toordinal()),
// spreadsheet serial 738594 - 693594 = 45000, Julian 2 March 2023, and day
// 333 after Easter 2022 (17 April 2022, fixed 738262).
const ValueCase kDates[] = {
    {"serial as double", PropertyValue(45000.0), 738594},
    {"serial as integer", PropertyValue(45000), 738594},
    {"YYYYMMDD as double", PropertyValue(20230315.0), 738594},
    {"YYYYMMDD as integer", PropertyValue(20230315), 738594},
    {"text without a code", PropertyValue("20230315"), 738594},
    {"Gregorian text", PropertyValue("G:20230315"), 738594},
    {"serial text", PropertyValue("X:45000"), 738594},
    {"fixed-day text", PropertyValue("RD:738594"), 738594},
    {"Julian text", PropertyValue("J:20230302"), 738594},
    {"Easter text", PropertyValue("EAST:2022333"), 738594},
    {"a fraction passes", PropertyValue(45000.5), 738594.5},
    {"a negative serial passes", PropertyValue(-5.0), 693589},
    {"the largest serial", PropertyValue(9999999.0), 693594 + 9999999},
    // 10^7 is year 1000, month 0, day 0: carried to 30 November 999.
    {"the smallest date number", PropertyValue(10000000.0), 364846},
};

TEST(DateValue, PropertyValuesOfEveryFormGiveTheSameDay) {
    for (const ValueCase& c : kDates) {
        SCOPED_TRACE(c.label);
        // No row expects -1, so a conversion that returned true without setting the day would fail
        // the comparison.
        double day = -1;
        std::string err;
        ASSERT_TRUE(PropertyValueToDate(c.value, day, err)) << err;
        EXPECT_EQ(day, c.fixed);
        EXPECT_EQ(err, "");
    }
}

struct BadValueCase {
    const char* label;
    PropertyValue value;
};
// The texts break the coded form in different ways: the case of the code, the digits, the colons
// or the length. Numbers that are not finite are refused as well.
const BadValueCase kBadValues[] = {
    {"lower-case code", PropertyValue("g:20230315")},
    {"dashes", PropertyValue("G:2023-03-15")},
    {"empty text", PropertyValue("")},
    {"two colons", PropertyValue("G:X:20230315")},
    {"unknown code", PropertyValue("ZZ:20230315")},
    {"code without a date", PropertyValue("G:")},
    {"a colon alone", PropertyValue(":")},
    {"short text", PropertyValue("2023315")},
    {"empty value", PropertyValue()},
    {"NaN", PropertyValue(std::nan(""))},
    {"infinity", PropertyValue(std::numeric_limits<double>::infinity())},
    {"minus infinity", PropertyValue(-std::numeric_limits<double>::infinity())},
};

TEST(DateValue, BadValuesGiveTheConversionMessage) {
    for (const BadValueCase& c : kBadValues) {
        SCOPED_TRACE(c.label);
        double day = -1;
        std::string err;
        EXPECT_FALSE(PropertyValueToDate(c.value, day, err));
        EXPECT_EQ(err, kNoDate);
        // A refused value leaves the caller's day as it was.
        EXPECT_EQ(day, -1);
    }
}

// One DateValue is reused throughout, so each successful call has to replace both the code and the
// components of the call before.
TEST(DateValue, TextsAndNumbersNameTheirCalendar) {
    DateValue date;
    ASSERT_TRUE(TextToDateValue("J:20230302", date));
    EXPECT_EQ(date.GetCalendarCode(), "J");
    EXPECT_EQ(date.GetComponents(), (std::vector<double>{2023, 3, 2}));
    ASSERT_TRUE(TextToDateValue("20230315", date));
    EXPECT_EQ(date.GetCalendarCode(), "G");
    // 9999999 and 1e7 are the two sides of the limit between the number forms: below 10^7 a number
    // is a serial, from there on it is read as YYYYMMDD.
    ASSERT_TRUE(NumberToDateValue(9999999, date));
    EXPECT_EQ(date.GetCalendarCode(), "X");
    EXPECT_EQ(date.GetComponents(), std::vector<double>{9999999});
    ASSERT_TRUE(NumberToDateValue(1e7, date));
    EXPECT_EQ(date.GetCalendarCode(), "G");
    // The components stay as the digits give them, month 0 and day 0 included. They are carried to
    // a real date only when the fixed day is computed.
    EXPECT_EQ(date.GetComponents(), (std::vector<double>{1000, 0, 0}));
    EXPECT_FALSE(NumberToDateValue(std::nan(""), date));
    EXPECT_EQ(date.GetCalendarCode(), "G");  // unchanged
}

TEST(DateValue, UnknownCodeOfADateValue) {
    double day = -1;
    std::string err;
    // A DateValue built directly with an unknown code gets a message naming that code, while the
    // text "ZZ:20230315" gets the general conversion message.
    EXPECT_FALSE(DateValueToFixed(DateValue(2023, 3, 15, "ZZ"), day, err));
    EXPECT_EQ(err, "Err: Unknown calendar code - ZZ");
    EXPECT_EQ(day, -1);
    ASSERT_TRUE(DateValueToFixed(DateValue(2023, 3, 15, "G"), day, err));
    EXPECT_EQ(day, 738594);
}

// The expected value also fixes the form: "G" and "X" come back as plain numbers, the other codes
// as text with the code in front.
struct BackCase {
    const char* code;
    PropertyValue expected;
};
const BackCase kBackCases[] = {
    {"G", PropertyValue(20230315.0)},
    {"X", PropertyValue(45000.0)},
    {"RD", PropertyValue("RD:738594")},
    {"J", PropertyValue("J:20230302")},
    {"EAST", PropertyValue("EAST:2022333")},
};

TEST(DateValue, FixedDayBackToAValueInEachCalendar) {
    for (const BackCase& c : kBackCases) {
        SCOPED_TRACE(c.code);
        PropertyValue value;
        std::string err;
        ASSERT_TRUE(FixedToPropertyValue(738594, c.code, value, err)) << err;
        EXPECT_EQ(value, c.expected);
        double day = -1;
        // A plain number carries no code, so reading it back depends on its size: 20230315 is at
        // least 10^7 and thus a date, 45000 is a serial.
        ASSERT_TRUE(PropertyValueToDate(value, day, err)) << err;
        EXPECT_EQ(day, 738594);
    }
    // The value starts as 1.0 to show that an unknown code leaves it unchanged; the lower-case "g"
    // is unknown because codes are matched by case.
    PropertyValue value(1.0);
    std::string err;
    EXPECT_FALSE(FixedToPropertyValue(738594, "g", value, err));
    EXPECT_EQ(err, "Unknown calendar code: g.");
    EXPECT_EQ(value, PropertyValue(1.0));
}

TEST(DateValue, FixedVectorToPropertyValuesReplacesTheValues) {
    PropertyVector values = {PropertyValue("old")};
    std::string err;
    ASSERT_TRUE(FixedVectorToPropertyValues({738594, 738595}, values, "G", err));
    EXPECT_EQ(values, (PropertyVector{PropertyValue(20230315.0), PropertyValue(20230316.0)}));
    // No days to convert is a success, and it empties the vector instead of keeping the two values
    // from the call before.
    ASSERT_TRUE(FixedVectorToPropertyValues({}, values, "RD", err));
    EXPECT_TRUE(values.empty());
    // Filled again because the previous call emptied it; the failing call must then keep this
    // value.
    values = {PropertyValue("old")};
    EXPECT_FALSE(FixedVectorToPropertyValues({738594}, values, "ZZ", err));
    EXPECT_EQ(err, "Unkown calendar code: ZZ.");
    EXPECT_EQ(values, PropertyVector{PropertyValue("old")});
}

// Writing a DateValue has no failure result: the error text itself becomes the value. The first
// three cases have a wrong number of components for their calendar, and for "RD" the message still
// follows the code.
TEST(DateValue, DatesThatCannotBeWritten) {
    EXPECT_EQ(DateValueToPropertyValue(DateValue({2023, 3, 15, 0}, "G")), PropertyValue("DateToValue error"));
    EXPECT_EQ(DateValueToPropertyValue(DateValue({}, "X")), PropertyValue("DateToValue error"));
    EXPECT_EQ(DateValueToPropertyValue(DateValue({1, 2, 3, 4}, "RD")), PropertyValue("RD:DateToValue error"));
    EXPECT_EQ(DateValueToPropertyValue(DateValue(2023, 3, 15, "ZZ")),
              PropertyValue("DateToValue error. Unknown CalendarCode:ZZ"));
}

// Gregorian dates written as numbers read back from year 1000 on (below that
// the number is a serial); serials and texts read back at every date.
TEST(DateValue, RoundTripsOverFiveCenturiesOfDays) {
    // 1 January 1000 is written as 10000101, above the limit of 10^7. The day before would be
    // 9991231, which reads back as a serial.
    const double first = FixedFromGregorian(1000, 1, 1);
    const double last = FixedFromGregorian(3000, 12, 31);
    // Steps of 97 days visit about 7,500 days of these 2001 years, spread over the months and the
    // days of the month.
    for (double fixed = first; fixed <= last; fixed += 97) {
        SCOPED_TRACE(fixed);
        for (const char* code : {"G", "X", "J", "EAST", "RD"}) {
            PropertyValue value;
            std::string err;
            ASSERT_TRUE(FixedToPropertyValue(fixed, code, value, err)) << code;
            double day = -1;
            ASSERT_TRUE(PropertyValueToDate(value, day, err)) << code << " " << value.ToString() << " " << err;
            EXPECT_EQ(day, fixed) << code;
        }
    }
}

TEST(DateValue, JulianTextsBeforeYearOneThousandReadBack) {
    // (500, 3, 15) is the number 5000315; its text is padded to 05000315.
    const double fixed = FixedFromJulian(500, 3, 15);
    PropertyValue value;
    std::string err;
    ASSERT_TRUE(FixedToPropertyValue(fixed, "J", value, err));
    EXPECT_EQ(value, PropertyValue("J:05000315"));
    double day = -1;
    // The padding matters here: without it the text would have seven digits, a length that
    // kBadValues expects to be refused.
    ASSERT_TRUE(PropertyValueToDate(value, day, err)) << err;
    EXPECT_EQ(day, fixed);
}

}  // namespace
