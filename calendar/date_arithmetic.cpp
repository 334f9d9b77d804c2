/*
 * Moves fixed day numbers by intervals, by business days and by bump methods, and offers the same
 * moves on property values. The functions on plain days do the arithmetic, and those that can fail
 * return false with a message in err. The property value functions share one path: read the value
 * into a day and a calendar code, run the day function, then write the result in that same
 * calendar. An interval is parsed into steps, the steps run in text order, and the bump comes
 * last.
 */
#include <cmath>
#include <cstdlib>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"
#include "store/text.h"

std::string DayText(double day) {
    // The finite check is needed because an infinity equals its own floor and would pass as a
    // whole day.
    if (std::isfinite(day) && std::floor(day) == day) return FormatFixed(day, 0);
    return PropertyValue(day).ToString();
}

double MonthOf(double day) { return GregorianFromFixed(day)[1]; }

// Must succeed before Add is called: with an unsupported code the units are already filled in
// while m_Calendar is null, and Add dereferences it.
bool IntervalSteps::Parse(const std::string& interval, std::string& err) {
    std::string code;
    if (!ParseInterval(interval, code, m_Units, m_Counts, err)) return false;
    m_Calendar = CalendarRegistry::Create(code);
    if (!m_Calendar) {
        err = "Err: Calendar code " + code + " is not supported.";
        return false;
    }
    return true;
}

// Each step starts from the day the previous one reached, so order matters. From 30 January 2023,
// "1M2D" passes through 2 March to 4 March, while "2D1M" passes through 1 February to 1 March. On
// failure out keeps its old value.
bool IntervalSteps::Add(double day, const std::string& cities, double& out, std::string& err) const {
    double x = day;
    for (std::size_t i = 0; i < m_Units.size(); ++i) {
        if (m_Units[i] == kBusinessDayUnit) {
            if (!AddBusinessDays(x, m_Counts[i], cities, x, err)) return false;
        } else if (m_Units[i] == kWeekUnit) {
            x += 7.0 * m_Counts[i];
        } else if (!m_Calendar->AddInterval(x, m_Units[i], m_Counts[i], x, err)) {
            return false;
        }
    }
    out = x;
    return true;
}

bool AddIntervalToDate(double day, const std::string& interval, const std::string& cities, const std::string& bump,
                       double& out, std::string& err) {
    IntervalSteps steps;
    double x = 0;
    // The chain stops at the first failure, so err holds that step's message and out is left to
    // BumpDate alone.
    return steps.Parse(interval, err) && steps.Add(day, cities, x, err) && BumpDate(x, cities, bump, out, err);
}

bool AddBusinessDays(double day, int count, const std::string& cities, double& out, std::string& err) {
    // Zero steps return before the cities are looked at, so a holiday stays put and a bad city
    // code goes unreported.
    if (count == 0) {
        out = day;
        return true;
    }
    if (std::abs(count) > kMaxBusinessDayCount) {
        err = "Err: Business day count " + IntToString(count) + " is outside -" + IntToString(kMaxBusinessDayCount) +
              " to " + IntToString(kMaxBusinessDayCount) + ".";
        return false;
    }
    const double step = count < 0 ? -1.0 : 1.0;
    const int wanted = std::abs(count);
    double x = day;
    int counted = 0;
    int holidaysInARow = 0;
    // The start day itself is not tested. Two days on from Friday 6 January 2023 pass Saturday and
    // Sunday, count Monday 9 as one and stop on Tuesday 10.
    while (counted < wanted) {
        x += step;
        bool holiday = false;
        if (!IsHolidayCities(x, cities, holiday, err)) return false;
        if (!holiday) {
            ++counted;
            holidaysInARow = 0;
        } else if (++holidaysInARow >= kMaxConsecutiveHolidays) {
            err = "Err: No business day found within " + IntToString(kMaxConsecutiveHolidays) +
                  " days for holiday cities " + cities + ".";
            return false;
        }
    }
    out = x;
    return true;
}

std::unique_ptr<BumpMethod> CreateBump(const std::string& method, std::string& err) {
    std::unique_ptr<BumpMethod> bump = BumpMethodRegistry::Create(method);
    if (!bump) err = "Err: Bump method " + method + " is not implemented.";
    return bump;
}

bool BumpDate(double day, const std::string& cities, const std::string& method, double& out, std::string& err) {
    const std::unique_ptr<BumpMethod> bump = CreateBump(method, err);
    return bump && bump->Bump(day, cities, out, err);
}

double NextThirdWednesday(double day) {
    const std::vector<double> ymd = GregorianFromFixed(day);
    const auto thirdWednesday = [](double year, double month) {
        // The first Wednesday falls on the 1st to the 7th, so two weeks later is the 15th to the
        // 21st.
        return KDayOnOrAfter(kWednesday, FixedFromGregorian(year, month, 1)) + 14;
    };
    const double w = thirdWednesday(ymd[0], ymd[1]);
    if (day <= w) return w;
    // The floor is 1 in December and 0 otherwise, while Mod turns month 12 into 0: 21 December
    // 2023 moves on to month 1 of 2024, and March simply becomes April.
    return thirdWednesday(ymd[0] + std::floor(ymd[1] / 12), Mod(ymd[1], 12) + 1);
}

bool ReadDateValue(const PropertyValue& value, const char* unreadableMessage, double& day, std::string& calendarCode,
                   std::string& err) {
    DateValue date;
    if (!PropertyValueToDateValue(value, date)) {
        err = unreadableMessage;
        return false;
    }
    calendarCode = date.GetCalendarCode();
    return DateValueToFixed(date, day, err);
}

bool ReadDateValue(const PropertyValue& value, const char* unreadableMessage, double& day, std::string& err) {
    std::string calendarCode;
    return ReadDateValue(value, unreadableMessage, day, calendarCode, err);
}

namespace {

// Reads the value, applies the day operation and writes the result in the
// value's calendar.
template <class Operation>
bool OnDateValue(const PropertyValue& value, PropertyValue& out, std::string& err, Operation&& operation) {
    double day = 0;
    std::string code;
    if (!ReadDateValue(value, kStartDateMessage, day, code, err)) return false;
    double result = 0;
    // The operation writes its own message through the err it captured, and out is still untouched
    // here.
    if (!operation(day, result)) return false;
    return FixedToPropertyValue(result, code, out, err);
}

}  // namespace

bool AddIntervalToPropertyValue(const PropertyValue& value, const std::string& interval, const std::string& cities,
                                const std::string& bump, PropertyValue& out, std::string& err) {
    return OnDateValue(value, out, err, [&](double day, double& result) {
        return AddIntervalToDate(day, interval, cities, bump, result, err);
    });
}

bool AddBusinessDaysToPropertyValue(const PropertyValue& value, int count, const std::string& cities,
                                    PropertyValue& out, std::string& err) {
    return OnDateValue(value, out, err,
                       [&](double day, double& result) { return AddBusinessDays(day, count, cities, result, err); });
}

bool BumpPropertyValueDate(const PropertyValue& value, const std::string& cities, const std::string& method,
                           PropertyValue& out, std::string& err) {
    return OnDateValue(value, out, err,
                       [&](double day, double& result) { return BumpDate(day, cities, method, result, err); });
}

bool NextThirdWednesdayOfPropertyValue(const PropertyValue& value, PropertyValue& out, std::string& err) {
    return OnDateValue(value, out, err, [](double day, double& result) {
        result = NextThirdWednesday(day);
        return true;
    });
}
