/*
 * Converts between Gregorian dates and fixed days and registers the calendar under "G".
 * FixedFromGregorian holds the arithmetic; the way back finds the year from the cycle lengths,
 * then the month and day by measuring from dates that FixedFromGregorian gives. Interval steps
 * change one part of the date and rely on the same function to carry a day that runs past its
 * month.
 */
#include <cmath>

#include "calendar/calendar.h"
#include "calendar/year_month_day.h"

namespace {

// The c term of the month count: the days that a 30.6-day month average
// puts too many before March.
double MarchCorrection(double month, bool leap) {
    // For March the month count gives floor(739 / 12) = 61 days before it, but there are 59, or 60
    // in a leap year; hence -2 and -1.
    if (month <= 2) return 0.0;
    return leap ? -1.0 : -2.0;
}

class GregorianCalendar final : public Calendar {
public:
    std::string GetName() const override { return "Gregorian"; }
    std::string GetDefaultFormat() const override { return std::string(DateFormats::kYYYYMMDD); }
    std::string GetComponentCodes() const override { return "YMD"; }
    double ToFixed(const std::vector<double>& components) const override { return FixedFromGregorian(components); }
    std::vector<double> FromFixed(double day) const override { return GregorianFromFixed(day); }

    bool AddInterval(double day, const std::string& unit, double count, double& out,
                     std::string& err) const override {
        std::vector<double> ymd = GregorianFromFixed(day);
        if (!AddToYearMonthDay(ymd, unit, count)) {
            err = "Err: Gregorian calendar does not support interval type " + unit + ".";
            return false;
        }
        out = FixedFromGregorian(ymd);
        return true;
    }
};

const bool kRegistered = CalendarRegistry::Register(
    "G", []() -> std::unique_ptr<Calendar> { return std::make_unique<GregorianCalendar>(); });

}  // namespace

// The day is not cut to the length of the new month: 31 January 2023 plus one "M" becomes 31
// February, which converts to 3 March. An unknown unit leaves ymd unchanged.
bool AddToYearMonthDay(std::vector<double>& ymd, const std::string& unit, double count) {
    if (unit == "Y") {
        ymd[0] += count;
    } else if (unit == "M") {
        // Months are counted from 0 here so that the division finds the years: November plus 3
        // gives n = 13, one year on and month 2.
        const double n = ymd[1] - 1.0 + count;
        ymd[0] += std::floor(n / 12.0);
        ymd[1] = Mod(n, 12.0) + 1.0;
    } else if (unit == "D") {
        ymd[2] += count;
    } else {
        return false;
    }
    return true;
}

double GregorianEpoch() { return 1.0; }

bool GregorianLeapYear(double year) {
    // Of the century years, only those with remainder 0 are leap: 2000 is, while 1900 leaves 300
    // and is not.
    const double r = Mod(year, 400.0);
    return Mod(year, 4.0) == 0 && r != 100 && r != 200 && r != 300;
}

// For 15 March 2023 the years before give 738030 + 505 - 20 + 5 = 738520, the months 61 - 2, and
// the day 15: 738594. The day is simply added, so day 0 is the last day of the month before.
double FixedFromGregorian(double year, double month, double day) {
    const double y = year - 1.0;
    return GregorianEpoch() - 1.0 + 365.0 * y + std::floor(y / 4.0) - std::floor(y / 100.0) +
           std::floor(y / 400.0) + std::floor((367.0 * month - 362.0) / 12.0) +
           MarchCorrection(month, GregorianLeapYear(year)) + day;
}

double FixedFromGregorian(const std::vector<double>& components) {
    return FixedFromGregorian(ComponentAt(components, 0), ComponentAt(components, 1), ComponentAt(components, 2));
}

// Takes whole cycles of 400, 100, 4 and 1 years off the days in turn. Day 738594 gives 5, 0, 5 and
// 2, so 2022 full years have passed and the year is 2023.
double GregorianYearFromFixed(double d) {
    const double d0 = d - GregorianEpoch();
    const double n400 = std::floor(d0 / 146097.0);
    const double d1 = Mod(d0, 146097.0);
    const double n100 = std::floor(d1 / 36524.0);
    const double d2 = Mod(d1, 36524.0);
    const double n4 = std::floor(d2 / 1461.0);
    const double d3 = Mod(d2, 1461.0);
    const double n1 = std::floor(d3 / 365.0);
    const double year = 400.0 * n400 + 100.0 * n100 + 4.0 * n4 + n1;
    // n100 = 4 or n1 = 4 only on the last day of a leap cycle, which still
    // belongs to the year counted so far.
    return (n100 == 4 || n1 == 4) ? year : year + 1.0;
}

std::vector<double> GregorianFromFixed(double d) {
    const double year = GregorianYearFromFixed(d);
    const double prior = d - FixedFromGregorian(year, 1, 1);
    double correction = 0.0;
    // Makes February count as 30 days, as the month formula expects. For 15 March 2023, prior is
    // 73 and the correction 2, so floor(1273 / 367) = 3.
    if (d >= FixedFromGregorian(year, 3, 1)) correction = GregorianLeapYear(year) ? 1.0 : 2.0;
    const double month = std::floor((12.0 * (prior + correction) + 373.0) / 367.0);
    return {year, month, d - FixedFromGregorian(year, month, 1) + 1.0};
}

// Positive when b is the later date.
double GregorianDateDifference(const std::vector<double>& a, const std::vector<double>& b) {
    return FixedFromGregorian(b) - FixedFromGregorian(a);
}

double GregorianNewYear(double year) { return FixedFromGregorian(year, 1, 1); }

double GregorianYearEnd(double year) { return FixedFromGregorian(year, 12, 31); }

std::pair<double, double> GregorianYearRange(double year) {
    return {GregorianNewYear(year), GregorianYearEnd(year)};
}

// Measured from the last day of the year before, so 1 January is day 1 and 15 March 2023 is day
// 74.
double DayNumber(double year, double month, double day) {
    return FixedFromGregorian(year, month, day) - FixedFromGregorian(year - 1.0, 12, 31);
}

double DaysRemaining(double year, double month, double day) {
    return FixedFromGregorian(year, 12, 31) - FixedFromGregorian(year, month, day);
}
