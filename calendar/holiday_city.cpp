/*
 * Checks a range before a city's own listing runs on it; a refused or reversed range leaves the
 * list empty.
 */
#include <cmath>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"

bool HolidayCity::GetHolidays(double from, double to, std::vector<double>& out, std::string& err) const {
    out.clear();
    // This has to come first: comparisons with NaN are false, so a NaN bound would pass both tests
    // below.
    if (!std::isfinite(from) || !std::isfinite(to)) {
        err = "Err: Holidays from " + DayText(from) + " to " + DayText(to) + " are not between two dates.";
        return false;
    }
    if (from > to) return true;
    if (to - from > kMaxHolidaySpan) {
        err = "Err: Holidays from " + DayText(from) + " to " + DayText(to) + " span more than " +
              DayText(kMaxHolidaySpan) + " days.";
        return false;
    }
    return ListHolidays(from, to, out, err);
}
