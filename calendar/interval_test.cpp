#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace {

struct IntervalCase {
    const char* text;
    const char* code;
    std::vector<int> counts;
    std::vector<std::string> units;
};
const IntervalCase kIntervals[] = {
    {"3M", "G", {3}, {"M"}},
    {"1Y6M", "G", {1, 6}, {"Y", "M"}},
    {"1Y-6M", "G", {1, -6}, {"Y", "M"}},
    {"-2B", "G", {-2}, {"B"}},
    {"+10B", "G", {10}, {"B"}},
    {"K:-1M", "K", {-1}, {"M"}},  // the code is checked where the interval is applied
    {"J:1M", "J", {1}, {"M"}},
    {"1Y 6M", "G", {1, 6}, {"Y ", "M"}},  // units are kept as written
    {"2weeks", "G", {2}, {"weeks"}},
    {"0D", "G", {0}, {"D"}},
    {"2147483647D", "G", {2147483647}, {"D"}},
    {"-2147483647D", "G", {-2147483647}, {"D"}},
    {":1D", "", {1}, {"D"}},
};

TEST(Interval, ParsesCodeAndSteps) {
    for (const IntervalCase& c : kIntervals) {
        SCOPED_TRACE(c.text);
        std::string code;
        std::vector<std::string> units = {"old"};
        std::vector<int> counts = {99};
        std::string err;
        ASSERT_TRUE(ParseInterval(c.text, code, units, counts, err)) << err;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(units, c.units);
    }
}

TEST(Interval, MalformedIntervals) {
    // Counts that are no 32-bit integer (or whose negation is none) are refused
    // like any other malformed step, never left to overflow.
    for (const char* text : {"Y", "5", "A:B:1M", "G:", "M3", "1Y2", "+-M", "1-2M", "--1D", "2147483648D",
                             "-2147483648D", "99999999999999999999M", "G:1M:"}) {
        SCOPED_TRACE(text);
        std::string code;
        std::vector<std::string> units;
        std::vector<int> counts;
        std::string err;
        EXPECT_FALSE(ParseInterval(text, code, units, counts, err));
        EXPECT_EQ(err, std::string("Err: '") + text + "' is not a correctly formatted interval.");
    }
    std::string code;
    std::vector<std::string> units;
    std::vector<int> counts;
    std::string err;
    EXPECT_FALSE(ParseInterval("", code, units, counts, err));
    EXPECT_EQ(err, "Err: Empty interval string.");
}

struct FrequencyCase {
    const char* frequency;
    double direction;
    const char* interval;
};
const FrequencyCase kFrequencies[] = {
    {"ANNUALLY", 1, "1Y"},   {"ANNUALLY", -1, "-1Y"}, {"SEMI", 1, "6M"},      {"SEMI", -1, "-6M"},
    {"QUARTERLY", 2, "3M"},  {"QUARTERLY", -0.5, "-3M"}, {"MONTHLY", 1, "1M"}, {"MONTHLY", -1, "-1M"},
    {"WEEKLY", 1, "7D"},     {"WEEKLY", -1, "-7D"},   {"DAILY", 1e-300, "1D"}, {"DAILY", -1, "-1D"},
    // Other texts are intervals: the code comes first and each count takes
    // the direction's sign.
    {"2W", -1, "G:-2W"},     {"J:1M", 1, "J:1M"},     {"-1Y6M", 1, "G:1Y6M"},  {"1Y-6M", -3, "G:-1Y-6M"},
    {"2147483647D", -1, "G:-2147483647D"},
};

TEST(Frequency, NamedFrequenciesAndIntervals) {
    for (const FrequencyCase& c : kFrequencies) {
        SCOPED_TRACE(testing::Message() << c.frequency << " direction " << c.direction);
        std::string interval;
        std::string err;
        ASSERT_TRUE(FrequencyToInterval(c.frequency, c.direction, interval, err)) << err;
        EXPECT_EQ(interval, c.interval);
    }
}

TEST(Frequency, Failures) {
    std::string interval = "unchanged";
    std::string err;
    EXPECT_FALSE(FrequencyToInterval("monthly", 1, interval, err));  // names are case-sensitive
    EXPECT_EQ(err, "Err: 'monthly' is not a correctly formatted interval.");
    for (double direction : {0.0, -0.0, std::nan("")}) {
        SCOPED_TRACE(direction);
        err.clear();
        EXPECT_FALSE(FrequencyToInterval("MONTHLY", direction, interval, err));
        EXPECT_EQ(err, "Err: Direction cannot equal zero.");
        EXPECT_FALSE(FrequencyToInterval("not an interval", direction, interval, err));
        EXPECT_EQ(err, "Err: Direction cannot equal zero.");  // before the frequency is read
    }
    EXPECT_FALSE(FrequencyToInterval("", 1, interval, err));
    EXPECT_EQ(err, "Err: Empty interval string.");
    EXPECT_EQ(interval, "unchanged");
}

}  // namespace
