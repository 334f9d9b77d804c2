/*
 * Counts business days by subtracting the cities' holidays from the length of the span, after
 * reading worksheet values as dates where needed.
 */
#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"

bool BusinessDaysBetween(double start, double end, const std::string& cities, double& count, std::string& err) {
    // Written as a negation so that a NaN end also gives 0.
    if (!(start < end)) {
        count = 0;
        return true;
    }
    std::vector<double> holidays;
    if (!HolidaysBetweenCities(start + 1, end, cities, holidays, err)) return false;
    // Friday to Monday over "ZZZ" is 3 days less 2 holidays, so 1.
    count = end - start - static_cast<double>(holidays.size());
    return true;
}

bool BusinessDaysBetweenValues(const PropertyValue& start, const PropertyValue& end, const std::string& cities,
                               double& count, std::string& err) {
    double from = 0;
    double to = 0;
    return ReadDateValue(start, kStartDateMessage, from, err) &&
           ReadDateValue(end, kEndDateMessage, to, err) &&
           BusinessDaysBetween(from, to, cities, count, err);
}
