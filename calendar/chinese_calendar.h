// The Chinese ("C") and Korean ("K") lunisolar calendars. Months begin on
// the day, in the city's standard time, of an astronomical new moon; a year
// has 12 or 13 months, and in a 13-month winter-solstice year the first month
// without a major solar term is a leap month. Components are (cycle, year
// 1-60, month 1-12, leap 0 or 1, day 1-30); date numbers CCCCYYMMLDD.
//
// A moment far outside the range of the series (such as cycle 1e300) makes
// the astronomical searches give up, and the conversions give NaN.
#pragma once

#include <string>
#include <vector>

#include "calendar/astronomy.h"
#include "calendar/calendar.h"

// Fixed day of the Chinese epoch, Gregorian (-2636, 2, 15).
inline constexpr double ChineseEpoch = -963099.0;

// Beijing, on Beijing mean time (7 h 45 min 40 s) before Gregorian 1929 and
// on 8 hours from then on, by the Gregorian year of floor(t).
Location ChineseLocation(double t);

class ChineseCalendar : public Calendar {
public:
    std::string GetName() const override;
    std::string GetDefaultFormat() const override;
    std::string GetComponentCodes() const override;
    double ToFixed(const std::vector<double>& components) const override;
    std::vector<double> FromFixed(double day) const override;
    // Units "C" (cycles), "Y", "M" (keeping the leap flag) and "D"; the day
    // then goes through ToFixed, so a leap flag on a month without a leap
    // month lands in the following month. Any other unit fails with
    // "Unknown interval type :<unit>".
    bool AddInterval(double day, const std::string& unit, double count, double& out,
                     std::string& err) const override;

    // The observer of every rule below, for the moment t.
    virtual Location GetLocation(double t) const;

    // Universal time of the midnight that begins date in the city.
    double MidnightInChina(double date) const;
    // The first standard-time moment at or after t at which the sun reaches lambda.
    double ChineseSolarLongitudeOnOrAfter(double lambda, double t) const;
    // The major (zhongqi, 1-12) and minor (jieqi) solar terms in force at the
    // city's midnight that begins date, and the days on or after date on
    // which the next ones begin (as moments of standard time).
    double CurrentMajorSolarTerm(double date) const;
    double CurrentMinorSolarTerm(double date) const;
    double MajorSolarTermOnOrAfter(double date) const;
    double MinorSolarTermOnOrAfter(double date) const;
    // The day of the winter solstice on or before date; Bogus when 400 days
    // from the estimate do not find it.
    double ChineseWinterSolsticeOnOrBefore(double date) const;
    // The first day of the month on or after date, and before date.
    double ChineseNewMoonOnOrAfter(double date) const;
    double ChineseNewMoonBefore(double date) const;
    // The month that begins on date has no major solar term.
    bool ChineseNoMajorSolarTerm(double date) const;
    // Some month from the one beginning on earlier to the one beginning on
    // later has no major solar term; looks back at most 15 months (false
    // past them, as for a month that cannot be found).
    bool ChinesePriorLeapMonth(double earlier, double later) const;
    // New Year of the winter-solstice year (sui) of date; the last New Year
    // on or before date; the New Year in a Gregorian year.
    double ChineseNewYearInSui(double date) const;
    double ChineseNewYearOnOrBefore(double date) const;
    double ChineseNewYear(double gregorianYear) const;

private:
    // The month 12 beginning after the winter solstice on or before date,
    // the month 11 of the next solstice, and whether the sui between them
    // has 13 months.
    struct Sui {
        double m12;
        double nextM11;
        bool leapYear;
    };
    Sui SuiOf(double date) const;
};

// The same rules observed from Seoul, on the zone in force in Korea at t.
class KoreanCalendar final : public ChineseCalendar {
public:
    std::string GetName() const override;
    Location GetLocation(double t) const override;
};
