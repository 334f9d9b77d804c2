#include <cmath>
#include <memory>

#include "calendar/solar_calendar.h"

namespace {
const bool kRegistered = CalendarRegistry::Register(
    "JSOL", []() -> std::unique_ptr<Calendar> { return std::make_unique<JSolarCalendar>(); });
}  // namespace

std::string JSolarCalendar::GetName() const { return "Japanese Solar"; }

Location JSolarCalendar::GetLocation(double t) const {
    if (GregorianYearFromFixed(std::floor(t)) < 1888) {
        return Location(35.7, AngleFromDegreesMinutesSeconds(139, 46, 0), 24.0, TimeFromClock(9, 19, 4));
    }
    return Location(35.0, 135.0, 0.0, TimeFromClock(9, 0, 0));
}
