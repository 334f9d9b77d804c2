#include <memory>

#include "calendar/chinese_calendar.h"

namespace {

const bool kRegistered = CalendarRegistry::Register(
    "K", []() -> std::unique_ptr<Calendar> { return std::make_unique<KoreanCalendar>(); });

// Hours of the zone in force in Korea at moment t: Seoul mean time
// (8 h 27 min 52 s), then 8.5 and 9 hours in turn.
double KoreanZoneHours(double t) {
    if (t < FixedFromGregorian(1908, 4, 1)) return 3809.0 / 450.0;
    if (t < FixedFromGregorian(1912, 1, 1)) return 8.5;
    if (t < FixedFromGregorian(1954, 3, 21)) return 9.0;
    if (t < FixedFromGregorian(1961, 8, 10)) return 8.5;
    return 9.0;
}

}  // namespace

std::string KoreanCalendar::GetName() const { return "Korean Lunisolar"; }

Location KoreanCalendar::GetLocation(double t) const {
    return Location(AngleFromDegreesMinutesSeconds(37, 34, 0), AngleFromDegreesMinutesSeconds(126, 58, 0), 0.0,
                    TimeFromClock(KoreanZoneHours(t), 0, 0));
}
