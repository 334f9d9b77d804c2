// Helpers shared by the holiday cities, the bump conventions, the date
// arithmetic, business days and schedules; not part of the folder's
// interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "store/object.h"
#include "store/property_value.h"

// The text of a body property's first value; "" when it has none.
std::string PropertyText(const Object& object, const char* name);

// The messages of a start or end date value that is no date.
inline constexpr const char* kStartDateMessage = "Err: Problem converting StartDate to a date.";
inline constexpr const char* kEndDateMessage = "Err: Problem converting EndDate to a date.";

// The day of a worksheet date value and the code of the calendar it is
// written in; unreadableMessage when the value is no date value, else
// DateValueToFixed's message.
bool ReadDateValue(const PropertyValue& value, const char* unreadableMessage, double& day, std::string& calendarCode,
                   std::string& err);
bool ReadDateValue(const PropertyValue& value, const char* unreadableMessage, double& day, std::string& err);

// A day number for a message: whole days without decimals.
std::string DayText(double day);

// The day itself when it is a business day of the cities, else the first
// business day after it (RollForward) or the last before it (RollBackward).
bool RollForward(double day, const std::string& cities, double& out, std::string& err);
bool RollBackward(double day, const std::string& cities, double& out, std::string& err);

// The convention of a bump method name; null with "Err: Bump method <method>
// is not implemented." for an unknown name.
std::unique_ptr<BumpMethod> CreateBump(const std::string& method, std::string& err);

// The Gregorian month number (1-12) of a day.
double MonthOf(double day);

// RollForward (RollBackward when forward is false), falling back to the
// other direction from the same day when the first lands in another month.
bool ModifiedRoll(double day, const std::string& cities, bool forward, double& out, std::string& err);

// An interval text parsed once for many additions: its calendar and steps.
class IntervalSteps {
public:
    // ParseInterval, and the calendar must be registered ("Err: Calendar
    // code <code> is not supported.").
    bool Parse(const std::string& interval, std::string& err);
    // The day plus every step in text order: "B" business days of the
    // cities, "W" weeks, other units by the calendar. Nothing is bumped.
    bool Add(double day, const std::string& cities, double& out, std::string& err) const;

private:
    std::unique_ptr<Calendar> m_Calendar;
    std::vector<std::string> m_Units;
    std::vector<int> m_Counts;
};
