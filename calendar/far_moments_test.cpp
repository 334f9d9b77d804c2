#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"
#include "calendar/chinese_calendar.h"
#include "calendar/solar_calendar.h"

// Moments the series cannot place: not finite, or so far away that the
// difference between dynamical and universal time overflows. Every search
// must give up quickly with NaN. These tests run under a ctest time limit
// (calendar/CMakeLists.txt), so a search without end fails them.

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Date texts whose cycle or year 1e300 parses (exponents are read) into a
// moment about 2e304 days away.
TEST(BogusDates, FarDateTextsGiveNoDay) {
    for (const char* text : {"C:1e3000101001", "K:1e3000101001", "CSOL:1e3000101", "JSOL:1e3000101"}) {
        SCOPED_TRACE(text);
        double day = 0.0;
        std::string err;
        ASSERT_TRUE(PropertyValueToDate(PropertyValue(std::string(text)), day, err)) << err;
        EXPECT_TRUE(std::isnan(day));
    }
}

TEST(BogusDates, ConversionsOfNoDayGiveNoComponents) {
    for (const char* code : {"C", "K", "CSOL", "JSOL"}) {
        const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(code);
        ASSERT_TRUE(calendar);
        for (const double day : {Bogus, kInfinity, -kInfinity, 1e300}) {
            SCOPED_TRACE(testing::Message() << code << " " << day);
            const std::vector<double> components = calendar->FromFixed(day);
            EXPECT_TRUE(std::isnan(components.back()));  // the day of the month
            EXPECT_TRUE(std::isnan(calendar->ToFixed(std::vector<double>(components.size(), day))));
            double out = 0.0;
            std::string err;
            ASSERT_TRUE(calendar->AddInterval(day, "D", 1, out, err)) << err;
            EXPECT_TRUE(std::isnan(out));
            PropertyValue value;
            ASSERT_TRUE(FixedToPropertyValue(day, code, value, err)) << err;
            EXPECT_EQ(value.GetString(), std::string(code) + ":DateToValue error");
        }
    }
}

TEST(BogusDates, SearchesGiveUp) {
    for (const double t : {Bogus, kInfinity, -kInfinity, 1e300, -1e300}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(std::isnan(NewMoonBefore(t)));
        EXPECT_TRUE(std::isnan(NewMoonAtOrAfter(t)));
        EXPECT_TRUE(std::isnan(SolarLongitudeAfter(kWinter, t)));
        EXPECT_TRUE(std::isnan(EstimatePriorSolarLongitude(kWinter, t)));
        EXPECT_TRUE(std::isnan(LunarPhaseAtOrAfter(90.0, t)));
        EXPECT_TRUE(std::isnan(LunarPhaseAtOrBefore(90.0, t)));
        EXPECT_TRUE(std::isnan(Sunrise(t, Location(40, 116, 0, 1.0 / 3))));
    }
    // At 1e16 a day more is no change and the solar longitude stays at 0:
    // the solstice search ends at its bound.
    const ChineseCalendar chinese;
    for (const double day : {Bogus, kInfinity, 1e300, 1e16}) {
        SCOPED_TRACE(day);
        EXPECT_TRUE(std::isnan(chinese.ChineseWinterSolsticeOnOrBefore(day)));
        EXPECT_TRUE(std::isnan(chinese.ChineseNewMoonOnOrAfter(day)));
        EXPECT_TRUE(std::isnan(chinese.ChineseNewYearOnOrBefore(day)));
        EXPECT_FALSE(chinese.ChinesePriorLeapMonth(FixedFromGregorian(2023, 1, 22), day));
        EXPECT_FALSE(chinese.ChinesePriorLeapMonth(day, FixedFromGregorian(2023, 4, 20)));
    }
}

}  // namespace
