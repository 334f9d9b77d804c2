#include "calendar/solar_calendar.h"

#include <cmath>

namespace {
constexpr double kDegreesPerMonth = 15.0;
constexpr double kMonthsPerYear = 24.0;
// Month 20 (285 degrees) is the first month to begin in a Gregorian year.
constexpr double kFirstMonthOfYear = 20.0;
}  // namespace

std::string SolarCalendar::GetName() const { return "Solar"; }
std::string SolarCalendar::GetDefaultFormat() const { return std::string(DateFormats::kYYYYMMDD); }
std::string SolarCalendar::GetComponentCodes() const { return "YMD"; }

// The day, in the city's standard time, of the first moment from 00:00
// universal time of 1 January of year at which the sun reaches the month's
// longitude.
double SolarCalendar::MonthStart(double year, double month) const {
    const double t = SolarLongitudeAfter((month - 1.0) * kDegreesPerMonth, FixedFromGregorian(year, 1, 1));
    return std::floor(StandardFromUniversal(t, GetLocation(t)));
}

double SolarCalendar::ToFixed(const std::vector<double>& components) const {
    return MonthStart(ComponentAt(components, 0), ComponentAt(components, 1)) + ComponentAt(components, 2) - 1.0;
}

std::vector<double> SolarCalendar::FromFixed(double day) const {
    double year = GregorianYearFromFixed(day);
    const double begins = SolarLongitude(UniversalFromStandard(day, GetLocation(day)));
    const double ends = SolarLongitude(UniversalFromStandard(day + 1.0, GetLocation(day + 1.0)));
    const double longitude = Mod(ends, kDegreesPerMonth) == 0 ? begins : ends;
    const double month = std::floor(longitude / kDegreesPerMonth) + 1.0;
    double start = MonthStart(year, month);
    if (day < start) {
        year -= 1.0;
        start = MonthStart(year, month);
    }
    return {year, month, day - start + 1.0};
}

bool SolarCalendar::AddInterval(double day, const std::string& unit, double count, double& out,
                                std::string& err) const {
    std::vector<double> ymd = FromFixed(day);
    if (unit == "Y") {
        ymd[0] += count;
    } else if (unit == "M") {
        // Count from month 20, the first month to begin in a Gregorian year.
        const double n = Mod(ymd[1] - kFirstMonthOfYear, kMonthsPerYear) + count;
        ymd[0] += std::floor(n / kMonthsPerYear);
        ymd[1] = Mod(n + kFirstMonthOfYear - 1.0, kMonthsPerYear) + 1.0;
    } else if (unit == "D") {
        ymd[2] += count;
    } else {
        err = "Err: Solar calendar does not support interval type " + unit + ".";
        return false;
    }
    out = ToFixed(ymd);
    return true;
}
