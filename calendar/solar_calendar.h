// Solar-term calendars: 24 months a year, month m beginning on the day (in a
// city's standard time) on which the sun reaches longitude 15 (m - 1)
// degrees, month 1 at the March equinox. Components (year, month 1-24, day);
// the year of a date is the Gregorian year in which its month began, so the
// days of early January still in month 19 (which begins at the December
// solstice) belong to the year before. Date numbers YYYYMMDD.
#pragma once

#include <string>
#include <vector>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"

// The rules; a subclass names the city.
class SolarCalendar : public Calendar {
public:
    std::string GetName() const override;
    std::string GetDefaultFormat() const override;
    std::string GetComponentCodes() const override;
    double ToFixed(const std::vector<double>& components) const override;
    // A day belongs to the month whose term the sun reaches before the day
    // ends; a term reached exactly at midnight belongs to the next day.
    std::vector<double> FromFixed(double day) const override;
    // Units "Y", "M" and "D". Months run in the order of the year numbers,
    // 20 to 24, 1 to 19, so that 24 months make a year. A day past the end
    // of the new month carries into the next. Any other unit fails with
    // "Err: Solar calendar does not support interval type <unit>.".
    bool AddInterval(double day, const std::string& unit, double count, double& out,
                     std::string& err) const override;

    // The observer for moment t.
    virtual Location GetLocation(double t) const = 0;

private:
    // The first day of month in year.
    double MonthStart(double year, double month) const;
};

// Observed from Beijing ("CSOL").
class CSolarCalendar final : public SolarCalendar {
public:
    std::string GetName() const override;
    Location GetLocation(double t) const override;
};

// Observed from Tokyo ("JSOL"): Tokyo mean time (9 h 19 min 4 s) before
// Gregorian 1888, Japan standard time (9 hours, 135 degrees east) from then.
class JSolarCalendar final : public SolarCalendar {
public:
    std::string GetName() const override;
    Location GetLocation(double t) const override;
};
