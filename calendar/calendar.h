// Calendars and dates. Every date is a fixed day number: a double counting
// days, day 1 being Monday 1 January of year 1 of the proleptic Gregorian
// calendar (rata die). Whole numbers are dates, fractions moments of a day.
//
// This header offers the calendrical helpers, the four date-number formats,
// the Calendar family with its registry of calendar codes, the arithmetic
// calendars ("G", "J", "X", "RD", "EAST"), date values tagged with a calendar
// code, and interval and frequency texts. The astronomical calendars ("C",
// "K", "CSOL", "JSOL") register under their codes like the others; their
// rules are in chinese_calendar.h and solar_calendar.h, and the astronomy
// they share in astronomy.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/method_family.h"
#include "store/property_value.h"

// ---------------------------------------------------------------------------
// Calendrical helpers. All work on doubles; k is a weekday (0 Sunday to
// 6 Saturday), d a fixed day number, t a moment (a day number with a fraction).

inline constexpr double kSunday = 0;
inline constexpr double kMonday = 1;
inline constexpr double kTuesday = 2;
inline constexpr double kWednesday = 3;
inline constexpr double kThursday = 4;
inline constexpr double kFriday = 5;
inline constexpr double kSaturday = 6;

// floor(x + 0.5).
double RoundNearest(double x);
// x - y floor(x / y): the floor-based remainder, with the sign of y.
double Mod(double x, double y);
// Mod(x, y), but y where that is 0, so the values run 1 ... y.
double AMod(double x, double y);

// floor(t): the day of a moment.
double FixedFromMoment(double t);
// The fraction of the day: the remainder of t by 1 with the sign of t.
double TimeFromMoment(double t);
// Hours, minutes and seconds as a fraction of a day.
double TimeFromClock(double hour, double minute, double second);
struct Clock {
    double m_Hour;
    double m_Minute;
    double m_Second;
};
Clock ClockFromMoment(double t);

// Julian day numbers count from noon; the fixed day 0 starts at JD 1721424.5.
double MomentFromJD(double jd);
double FixedFromJD(double jd);
double JDFromMoment(double t);
double JDFromFixed(double d);
// Modified Julian days: MJD 0 is fixed day 678576.
double FixedFromMJD(double mjd);
double MJDFromFixed(double d);

// Mod(d, 7): 0 Sunday, 1 Monday ... 6 Saturday (fixed day 1 is a Monday).
double DayOfWeekFromFixed(double d);
// The weekday k on or before, on or after, nearest to, strictly before and
// strictly after the day d.
double KDayOnOrBefore(double k, double d);
double KDayOnOrAfter(double k, double d);
double KDayNearest(double k, double d);
double KDayBefore(double k, double d);
double KDayAfter(double k, double d);

// ---------------------------------------------------------------------------
// Date-number formats: a date written as one number. The format names are the
// calendars' default formats; with components (c, y, m, l, d):
//   "DN"           day number               d
//   "YYYYDDD"      year, day of year        y * 1000 + d
//   "YYYYMMDD"     year, month, day         y * 10^4 + m * 100 + d
//   "CCCCYYMMLDD"  cycle, year, month, leap, day
//                                           c * 10^7 + y * 10^5 + m * 1000 + l * 100 + d
namespace DateFormats {
inline constexpr std::string_view kYYYYMMDD = "YYYYMMDD";
inline constexpr std::string_view kDN = "DN";
inline constexpr std::string_view kYYYYDDD = "YYYYDDD";
inline constexpr std::string_view kCCCCYYMMLDD = "CCCCYYMMLDD";
}  // namespace DateFormats

// Splits the text by character positions counted from its end (day the last
// two or three characters, and so on; the first piece takes what is left) and
// reads each piece wholly as a number, so signs and fractions pass. False for
// a text too short for the format, a piece that is not a number, or an
// unknown format name; components are written only on success.
bool ParseDateText(const std::string& text, std::vector<double>& components, std::string_view format);
// The date number of the components written without decimals, padded with
// zeros after any sign to the length that ParseDateText needs (4 characters
// for 2 components, 8 for 3 or 5). The number of components (1, 2, 3 or 5)
// decides the layout; the format name is not used. False for any other count
// and for a number that is not finite.
bool FormatDateText(const std::vector<double>& components, std::string& text, std::string_view format);
// The date number of 1, 2, 3 or 5 components. The first component carries the
// sign of the whole number: (-5, 3, 1) gives -50301.
bool DateNumberFromComponents(const std::vector<double>& components, double& number);
// The components of a date number in the named format; the inverse of
// DateNumberFromComponents, negative numbers included. False for an unknown
// format name.
bool ComponentsFromDateNumber(double number, std::string_view format, std::vector<double>& components);

// The i-th component, or NaN when there are fewer: a date with components
// missing is no day, and the calendars give NaN for it.
double ComponentAt(const std::vector<double>& components, std::size_t i);

// ---------------------------------------------------------------------------
// The Calendar family. A calendar is stateless: create one from the registry
// for an operation and let it go afterwards. Components are the calendar's
// date parts (year, month, day and the like); they need not be whole, and
// out-of-range parts (month 13, day 0) are carried by the arithmetic.
class Calendar {
public:
    virtual ~Calendar() = default;

    // Parses a date text in the default format. On failure writes
    // "Err: Date <text> is not in format <format>".
    bool CheckDate(const std::string& text, std::vector<double>& components, std::string& err) const;
    // The components as a date text in the default format; "" when there is
    // no date number for them.
    std::string FormatDate(const std::vector<double>& components) const;

    virtual std::string GetName() const = 0;
    // One of the DateFormats names.
    virtual std::string GetDefaultFormat() const = 0;
    virtual double ToFixed(const std::vector<double>& components) const = 0;
    virtual std::vector<double> FromFixed(double day) const = 0;
    // One letter per component, for display.
    virtual std::string GetComponentCodes() const = 0;
    // day moved by count (any real) of the calendar's unit, a text of one
    // upper-case letter. An unsupported unit leaves out unchanged and fails
    // with the calendar's message.
    virtual bool AddInterval(double day, const std::string& unit, double count, double& out,
                             std::string& err) const = 0;

protected:
    Calendar() = default;
    Calendar(const Calendar&) = default;
    Calendar& operator=(const Calendar&) = default;
};

// Calendars by code. Codes match exactly, case included ("g" is no code).
// Each calendar registers itself from a static initialiser in its own file.
namespace CalendarRegistry {
using Family = MethodFamily<Calendar>;
inline bool IsRegistered(const std::string& code) { return Family::IsRegistered(code); }
// A new calendar owned by the caller, or null for an unregistered code.
inline std::unique_ptr<Calendar> Create(const std::string& code) { return Family::Create(code); }
// Stores the creator under code; false (and no change) for a null creator
// or a code already taken (the first registration keeps it; the clash is
// recorded). The result can initialise a constant.
inline bool Register(std::string code, Creator<Calendar> creator,
                     const std::source_location& where = std::source_location::current()) {
    return Family::RegisterCreator(std::move(code), creator, where);
}
// The registered codes in byte order.
inline std::vector<std::string> RegisteredCodes() { return Family::Names(); }
}  // namespace CalendarRegistry

// ---------------------------------------------------------------------------
// Gregorian calendar ("G"): components (year, month, day), astronomical years
// (year 0 exists, it is 1 BC). Functions taking components read missing ones
// as NaN.

double GregorianEpoch();  // fixed day 1
bool GregorianLeapYear(double year);
double FixedFromGregorian(double year, double month, double day);
double FixedFromGregorian(const std::vector<double>& components);
double GregorianYearFromFixed(double d);
std::vector<double> GregorianFromFixed(double d);
// Days from date a to date b.
double GregorianDateDifference(const std::vector<double>& a, const std::vector<double>& b);
double GregorianNewYear(double year);
double GregorianYearEnd(double year);
// New year's day and the last day of the year.
std::pair<double, double> GregorianYearRange(double year);
// Day of the year, 1 for 1 January.
double DayNumber(double year, double month, double day);
// Days left in the year after the date, 0 for 31 December.
double DaysRemaining(double year, double month, double day);

// Julian calendar ("J"): components (year, month, day); there is no year 0,
// year -1 (1 BC) is followed by year 1.
double JulianEpoch();  // fixed day -1, that is Gregorian (0, 12, 30)
bool JulianLeapYear(double year);
double FixedFromJulian(double year, double month, double day);
double FixedFromJulian(const std::vector<double>& components);
std::vector<double> JulianFromFixed(double d);

// Spreadsheet serial day numbers ("X"): serial 1 is 31 December 1899, serial
// 60 is 28 February 1900 and serial 61 is 1 March 1900 (no 29 February 1900).
double ExcelEpoch();  // fixed day 693595, Gregorian (1900, 1, 0)
double FixedFromExcel(double serial);
double ExcelFromFixed(double d);

// The fixed day of Easter Sunday in a Gregorian year (Gregorian computus).
// Calendar "EAST" counts days from it: components (year, day), day 1 being
// Easter Sunday; days before Easter belong to the previous year.
double Easter(double year);

// ---------------------------------------------------------------------------
// Date values: a date in one calendar, as a worksheet gives it.
//
// A worksheet value is a date as follows: a number below 10,000,000 is a
// spreadsheet serial ("X"); a larger number is a Gregorian date written
// YYYYMMDD ("G"), so a Gregorian date before year 1000 cannot be given as a
// number; a text CODE:TEXT is TEXT in the default format of calendar CODE;
// a text without a colon is a Gregorian YYYYMMDD date.
class DateValue {
public:
    DateValue() = default;
    DateValue(double year, double month, double day, std::string calendarCode)
        : m_Components{year, month, day}, m_CalendarCode(std::move(calendarCode)) {}
    DateValue(std::vector<double> components, std::string calendarCode)
        : m_Components(std::move(components)), m_CalendarCode(std::move(calendarCode)) {}

    std::vector<double> GetComponents() const { return m_Components; }
    std::string GetCalendarCode() const { return m_CalendarCode; }
    void Set(std::vector<double> components, std::string calendarCode) {
        m_Components = std::move(components);
        m_CalendarCode = std::move(calendarCode);
    }

private:
    std::vector<double> m_Components;
    std::string m_CalendarCode;
};

// The fixed day of a worksheet value. Fails with "Err: Problem converting
// property value to a date." for an empty value, a number that is not finite,
// a text with more than one colon, an unknown code or a text that does not
// parse; then as DateValueToFixed.
bool PropertyValueToDate(const PropertyValue& value, double& day, std::string& err);
// The date a worksheet value names; false (no message) as above.
bool PropertyValueToDateValue(const PropertyValue& value, DateValue& date);
// Below 10^7 a serial ("X"), else YYYYMMDD ("G"); fractions and negative
// numbers pass. False, leaving date unchanged, for NaN and infinities.
bool NumberToDateValue(double number, DateValue& date);
// "CODE:TEXT" or a Gregorian "YYYYMMDD" text; false (no message) for an empty
// text, more than one colon, an unregistered code or a text that does not
// parse in the calendar's format.
bool TextToDateValue(const std::string& text, DateValue& date);
// Fails with "Err: Unknown calendar code - <code>" for an unregistered code.
bool DateValueToFixed(const DateValue& date, double& day, std::string& err);
// "G" and "X" dates as their date number (Double), other calendars as the
// String "CODE:TEXT"; the String "DateToValue error" (with
// ". Unknown CalendarCode:<code>" for an unregistered code) when that fails.
PropertyValue DateValueToPropertyValue(const DateValue& date);
// The day as a value in the calendar; fails with
// "Unknown calendar code: <code>." for an unregistered code.
bool FixedToPropertyValue(double day, const std::string& calendarCode, PropertyValue& value, std::string& err);
// Each day as a value in the calendar, in order; fails with
// "Unkown calendar code: <code>." (that spelling) for an unregistered code.
bool FixedVectorToPropertyValues(const std::vector<double>& days, PropertyVector& values,
                                 const std::string& calendarCode, std::string& err);

// ---------------------------------------------------------------------------
// Intervals: [CODE:] step {step}, each step a count (a run of "+-0123456789")
// followed by a unit (a run of any other characters), as in 1Y6M, -2B or
// J:1M. Without a code the calendar is "G". Units are kept exactly as
// written; "B" (business days) and "W" (weeks) hold in every calendar, the
// others are the calendar's AddInterval units.

// Splits an interval into its calendar code and its steps in text order.
// Fails with "Err: Empty interval string." or "Err: '<text>' is not a
// correctly formatted interval.", the latter also for a count that is not an
// integer within +-2147483647. The outputs may be partly written on failure.
bool ParseInterval(const std::string& text, std::string& calendarCode, std::vector<std::string>& units,
                   std::vector<int>& counts, std::string& err);
// The interval of a frequency ("ANNUALLY", "SEMI", "QUARTERLY", "MONTHLY",
// "WEEKLY", "DAILY", or an interval text) pointing forward for a positive
// direction and backward for a negative one; an interval text comes back as
// CODE:steps with every count's sign set by the direction. Fails with
// "Err: Direction cannot equal zero." for a zero or NaN direction, else as
// ParseInterval.
bool FrequencyToInterval(const std::string& frequency, double direction, std::string& interval, std::string& err);
