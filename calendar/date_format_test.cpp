/*
 * Checks the conversions between date texts, date numbers and lists of components. Most tests walk
 * a table of cases, and the failing calls that pass in a filled output also check that it is left
 * as it was. Negative years get their own cases in each direction, because the sign belongs to the
 * first component and not to the number as a whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

using Components = std::vector<double>;

// One text read under one format; expected is compared only when ok is true.
struct ParseCase {
    const char* text;
    std::string_view format;
    bool ok;
    Components expected;
};
// The last pieces have fixed widths and the first takes the rest. In "120240131" the final four
// characters give 1 and 31, which leaves 12024 as the year. In "784012001" the final seven give
// 40, 12, 0 and 1, which leaves 78.
const ParseCase kParseCases[] = {
    {"20240131", DateFormats::kYYYYMMDD, true, {2024, 1, 31}},
    {"-0100315", DateFormats::kYYYYMMDD, true, {-10, 3, 15}},  // the year takes the sign
    {"05000315", DateFormats::kYYYYMMDD, true, {500, 3, 15}},
    {"120240131", DateFormats::kYYYYMMDD, true, {12024, 1, 31}},  // the year takes what is left
    {"1231", DateFormats::kYYYYMMDD, false, {}},       // shorter than 8 characters
    {"2024-1-31", DateFormats::kYYYYMMDD, false, {}},  // month piece "1-"
    {"2024013x", DateFormats::kYYYYMMDD, false, {}},
    {"20240131", "yyyymmdd", false, {}},  // format names match exactly
    {"2024001", DateFormats::kYYYYDDD, true, {2024, 1}},
    {"1001", DateFormats::kYYYYDDD, true, {1, 1}},
    {"101", DateFormats::kYYYYDDD, false, {}},
    {"784012001", DateFormats::kCCCCYYMMLDD, true, {78, 40, 12, 0, 1}},
    {"784101001", DateFormats::kCCCCYYMMLDD, true, {78, 41, 1, 0, 1}},
    {"4101001", DateFormats::kCCCCYYMMLDD, false, {}},
    {"45000", DateFormats::kDN, true, {45000}},
    {"12.5", DateFormats::kDN, true, {12.5}},
    {"-3", DateFormats::kDN, true, {-3}},
    {"", DateFormats::kDN, false, {}},
    {"12a", DateFormats::kDN, false, {}},
    {"20240131", "SERIAL", false, {}},
};

TEST(DateFormat, ParseDateTextCutsPiecesFromTheEnd) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' as " << c.format);
        // A value that no case expects, so a write on failure would show.
        Components components = {-99};
        EXPECT_EQ(ParseDateText(c.text, components, c.format), c.ok);
        if (c.ok) {
            EXPECT_EQ(components, c.expected);
        } else {
            EXPECT_EQ(components, Components{-99});  // untouched on failure
        }
    }
}

struct FormatCase {
    Components components;
    bool ok;
    const char* text;
};
// Padding depends on the number of components. {0, 5} makes the number 5, which is filled to four
// characters as "0005", while the single component {7} stays "7".
const FormatCase kFormatCases[] = {
    {{2024, 1, 31}, true, "20240131"},
    {{-5, 3, 1}, true, "-0050301"},  // -50301, padded so that it parses again
    {{-10, 3, 15}, true, "-0100315"},
    {{500, 3, 15}, true, "05000315"},
    {{2024, 1}, true, "2024001"},
    {{0, 5}, true, "0005"},
    {{78, 41, 1, 0, 1}, true, "784101001"},
    {{45000}, true, "45000"},
    {{7}, true, "7"},
    {{2024, 1, 31, 0}, false, ""},  // four components have no layout
    {{}, false, ""},
    {{2024, 1, std::nan("")}, false, ""},
};

TEST(DateFormat, FormatDateTextLaysOutByComponentCount) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(testing::Message() << c.components.size() << " components, expecting " << c.text);
        // The format name has no effect on writing, so even an unknown one must give the same
        // text.
        for (std::string_view format : {DateFormats::kYYYYMMDD, DateFormats::kDN, std::string_view("nonsense")}) {
            std::string text = "unchanged";
            EXPECT_EQ(FormatDateText(c.components, text, format), c.ok);
            EXPECT_EQ(text, c.ok ? c.text : "unchanged");
        }
    }
}

TEST(DateFormat, DateNumberTakesItsSignFromTheFirstComponent) {
    double number = 0;
    // The magnitude is built first, 5 * 10000 + 3 * 100 + 1 = 50301, and then takes the sign.
    // Adding month and day to -50000 would give -49699 instead.
    ASSERT_TRUE(DateNumberFromComponents({-5, 3, 1}, number));
    EXPECT_EQ(number, -50301.0);
    ASSERT_TRUE(DateNumberFromComponents({78, 41, 1, 0, 1}, number));
    EXPECT_EQ(number, 784101001.0);
    ASSERT_TRUE(DateNumberFromComponents({2024, 1}, number));
    EXPECT_EQ(number, 2024001.0);
    // Four and six components have no scales, so the call fails.
    EXPECT_FALSE(DateNumberFromComponents({1, 2, 3, 4}, number));
    EXPECT_FALSE(DateNumberFromComponents({1, 2, 3, 4, 5, 6}, number));
}

struct DecodeCase {
    double number;
    std::string_view format;
    Components expected;
};
// A fraction stays in the last component, as in 31.5. For 784012101, taking off 78 * 1e7 leaves
// 4012101, which splits into 40, 12, 1 and 1.
const DecodeCase kDecodeCases[] = {
    {20240131, DateFormats::kYYYYMMDD, {2024, 1, 31}},
    {1e7, DateFormats::kYYYYMMDD, {1000, 0, 0}},
    {20240131.5, DateFormats::kYYYYMMDD, {2024, 1, 31.5}},
    // Negative numbers decode their magnitude and give the sign to the first
    // component, so -100315 is (-10, 3, 15), not the floor-based (-11, 96, -15).
    {-100315, DateFormats::kYYYYMMDD, {-10, 3, 15}},
    {2024001, DateFormats::kYYYYDDD, {2024, 1}},
    {-2024001, DateFormats::kYYYYDDD, {-2024, 1}},
    {784101001, DateFormats::kCCCCYYMMLDD, {78, 41, 1, 0, 1}},
    {784012101, DateFormats::kCCCCYYMMLDD, {78, 40, 12, 1, 1}},
    {45000.25, DateFormats::kDN, {45000.25}},
    {-3, DateFormats::kDN, {-3}},
};

// Each number is decoded and then rebuilt, and must come back exactly. The fractions used, .5 and
// .25, are exact in binary, so plain equality holds.
TEST(DateFormat, ComponentsFromDateNumberInvertsTheNumber) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(testing::Message() << c.number << " as " << c.format);
        Components components;
        ASSERT_TRUE(ComponentsFromDateNumber(c.number, c.format, components));
        EXPECT_EQ(components, c.expected);
        double number = 0;
        ASSERT_TRUE(DateNumberFromComponents(components, number));
        EXPECT_EQ(number, c.number);
    }
    Components untouched = {1};
    EXPECT_FALSE(ComponentsFromDateNumber(20240131, "YMD", untouched));
    EXPECT_EQ(untouched, Components{1});
}

// An index past the end, including index 0 of an empty list, gives NaN instead of reading outside
// the vector.
TEST(DateFormat, ComponentAtGivesNaNForMissingComponents) {
    EXPECT_EQ(ComponentAt({1, 2}, 1), 2.0);
    EXPECT_TRUE(std::isnan(ComponentAt({1, 2}, 2)));
    EXPECT_TRUE(std::isnan(ComponentAt({}, 0)));
}

}  // namespace
