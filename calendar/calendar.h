// Calendars and dates. Every date is a fixed day number: a double counting
// days, day 1 being Monday 1 January of year 1 of the proleptic Gregorian
// calendar (rata die). Whole numbers are dates, fractions moments of a day.
//
// This header offers the calendrical helpers, the four date-number formats,
// the Calendar family with its registry of calendar codes, the arithmetic
// calendars ("G", "J", "X", "RD", "EAST"), date values tagged with a calendar
// code, interval and frequency texts, holiday cities with their pool and
// lookups, bump conventions, date arithmetic, business days, day counts,
// date schedules, and financial curves with their pool. The astronomical
// calendars ("C", "K", "CSOL", "JSOL") register under their codes like the
// others; their rules are in chinese_calendar.h and solar_calendar.h, and
// the astronomy they share in astronomy.h.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numeric/curve_bootstrap.h"
#include "store/data_directory.h"
#include "store/method_family.h"
#include "store/object.h"
#include "store/property_value.h"
#include "store/typed_pool.h"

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
                     const SourceSite& where = SourceSite::current()) {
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

// ---------------------------------------------------------------------------
// Holiday cities. A city says which days are holidays (non-business days).
// Cities are named by codes, compared exactly and case-sensitively. Four
// built-in cities are fixed in code ("~MON" every day but Monday, "NUL" no
// holidays, "SUN" Sundays, "ZZZ" Saturdays and Sundays); the others are read
// from "CITY" objects. Everything else reaches cities through the lookups over
// holiday-city texts below, which take them from the CityPool.

// The longest span of days that one holiday list may cover: about 45,900
// years, far beyond any schedule, but a bound on the list's size.
inline constexpr double kMaxHolidaySpan = 16777216;

class HolidayCity {
public:
    virtual ~HolidayCity() = default;

    virtual std::string GetCityName() const = 0;
    virtual std::string GetCountry() const = 0;
    // Whether the day is a holiday; false with a message when a rule of the
    // city cannot be evaluated.
    virtual bool IsHoliday(double date, bool& out, std::string& err) const = 0;
    // Replaces out with the holidays d, from <= d <= to, ascending without
    // repeats; from > to gives none. Fails for an end that is not finite and
    // for a span beyond kMaxHolidaySpan days.
    bool GetHolidays(double from, double to, std::vector<double>& out, std::string& err) const;

protected:
    HolidayCity() = default;
    HolidayCity(const HolidayCity&) = default;
    HolidayCity& operator=(const HolidayCity&) = default;

    // GetHolidays once its checks passed: from <= to, a span within the
    // bound, out empty.
    virtual bool ListHolidays(double from, double to, std::vector<double>& out, std::string& err) const = 0;
};

// The built-in cities by code; each registers itself from a static
// initialiser (MethodFamily<HolidayCity>::Register).
namespace HolidayCityRegistry {
using Family = MethodFamily<HolidayCity>;
inline bool IsRegistered(const std::string& code) { return Family::IsRegistered(code); }
// A new built-in city owned by the caller, or null for an unregistered code.
inline std::unique_ptr<HolidayCity> Create(const std::string& code) { return Family::Create(code); }
// The registered codes in byte order ("~MON" sorts last).
inline std::vector<std::string> RegisteredCodes() { return Family::Names(); }
}  // namespace HolidayCityRegistry

// A "CITY" object: body properties "City" (its code), "CityName", "Country"
// and the optional "IncludeCities" (codes of cities whose holidays it takes
// over); optional subtables "Weekend" (Day, StartDate, EndDate), "Holidays"
// (Date), "FixedDateHolidays" (Date, Frequency, Bump, BumpCity, StartDate,
// EndDate, Offset) and "FixedDayHolidays" (Number, Day, Month, Bump,
// BumpCity, StartDate, EndDate, Offset). Names match ignoring case.

// The type must be "CITY" and the body must hold "City", "CityName" and
// "Country", checked in that order.
bool CheckCityObject(const Object& object, std::string& err);
// "SUNDAY" ... "SATURDAY" in any case give 0 ... 6.
bool DayOfWeekFromName(const std::string& text, double& out, std::string& err);
// "MONTH" or "MONTH-DAY": a full month name in any case, optionally a dash
// and a day of the month (default 1).
bool MonthDayFromText(const std::string& text, double& month, double& day, std::string& err);

// The holiday city of a "CITY" object. Its rules are read once by SetObj and
// evaluated afresh on every question.
//
// A rule bumps its dates over other cities ("BumpCity") and a city takes the
// holidays of others ("IncludeCities"); when such a chain comes back to a
// question the city is still answering (the same day, or the same range), the
// inner question fails with "Err: Holiday city <code> depends on itself
// through BumpCity or IncludeCities." instead of recursing without end.
class ObjHolidayCity final : public HolidayCity {
public:
    // Reads the object into the city; on false the message names the first
    // problem and the city must not be used.
    bool SetObj(const Object& object, std::string& err);

    std::string GetCityName() const override { return m_CityName; }
    std::string GetCountry() const override { return m_Country; }
    bool IsHoliday(double date, bool& out, std::string& err) const override;

private:
    // Both ends inclusive; a side without its column is open.
    struct Window {
        double m_Start = -std::numeric_limits<double>::infinity();
        double m_End = std::numeric_limits<double>::infinity();
        bool Contains(double x) const { return m_Start <= x && x <= m_End; }
    };
    struct WeekendRule {
        double m_Weekday = 0;
        Window m_Window;
    };
    // A date repeating at a frequency from its anchor, offset and bumped.
    struct FixedDateRule {
        double m_Date = 0;
        std::string m_Frequency;
        std::string m_Bump;
        std::string m_BumpCity;
        Window m_Window;
        bool m_HasOffset = false;
        std::string m_Offset;
    };
    // The m_Number-th weekday on or after a day of a month, every year.
    struct FixedDayRule {
        double m_Number = 0;
        double m_Weekday = 0;
        double m_Month = 0;
        double m_MonthDay = 0;
        std::string m_Bump;
        std::string m_BumpCity;
        Window m_Window;
        bool m_HasOffset = false;
        std::string m_Offset;
    };
    // A question being answered: IsHoliday of m_From, or the holidays from
    // m_From to m_To.
    struct Question {
        bool m_Range = false;
        double m_From = 0;
        double m_To = 0;
    };
    class OpenQuestion;

    bool ListHolidays(double from, double to, std::vector<double>& out, std::string& err) const override;

    bool ReadIncludeCities(std::string& err);
    bool ReadWeekend(std::string& err);
    bool ReadHolidays(std::string& err);
    bool ReadFixedDateHolidays(std::string& err);
    bool ReadFixedDayHolidays(std::string& err);

    bool IsWeekend(double x) const;
    bool IsListed(double x) const;
    bool FixedDateFalls(const FixedDateRule& rule, double x, bool& out, std::string& err) const;
    bool FixedDayFalls(const FixedDayRule& rule, double x, bool& out, std::string& err) const;
    void ListWeekend(double from, double to, std::vector<double>& out) const;
    bool ListFixedDate(double from, double to, std::vector<double>& out, std::string& err) const;
    bool ListFixedDay(double from, double to, std::vector<double>& out, std::string& err) const;
    void ListListed(double from, double to, std::vector<double>& out) const;
    std::string TooManySteps(const char* table, double target) const;

    // The object the city was read from.
    Object m_Object;
    std::string m_City;
    std::string m_CityName;
    std::string m_Country;
    bool m_HasIncludeCities = false;
    std::string m_IncludeCities;
    // Ascending, without repeats.
    std::vector<double> m_Holidays;
    std::vector<WeekendRule> m_Weekend;
    std::vector<FixedDateRule> m_FixedDate;
    std::vector<FixedDayRule> m_FixedDay;
    // The questions this city is answering further up the current call.
    mutable std::vector<Question> m_Open;
};

// The name of the first stored "CITY" object (by name) whose "City" text is
// code and which passes CheckCityObject.
bool FindCityObject(const std::string& code, std::string& name);
// The built-in city of a registered code, else the city of the object that
// FindCityObject finds; null (no message) when there is neither or the
// object does not read.
std::unique_ptr<HolidayCity> CreateHolidayCity(const std::string& code);
// A registered code, or one that FindCityObject finds.
bool IsHolidayCityCode(const std::string& code);

// The single place where cities are found by code. It knows the "CITY"
// objects of the data directory and of the store by their "City" code (the
// store's object wins, and of two with one code the later registered), and
// the built-in codes, which answer whenever no object carries their code. A
// city is built on its first request and kept until its object changes. The
// pool observes the store for type "CITY".
class CityPool final : public ObjectObserver {
public:
    // The pool of the add-in, over DataDirectory::Instance().
    static CityPool& Instance();

    // A pool over the catalogue; the add-in uses Instance(), tests build
    // their own. Registers with the store after making sure it exists, so
    // that the store outlives the pool.
    explicit CityPool(DataDirectory& directory);
    ~CityPool();
    CityPool(const CityPool&) = delete;
    CityPool& operator=(const CityPool&) = delete;

    bool Contains(const std::string& code) const;
    // The city of a code, built on demand; null with a message. The pool
    // keeps it; the pointer stays valid until the store reports a change of
    // the object the city was read from.
    const HolidayCity* GetCity(const std::string& code, std::string& err);
    // "" for a code the pool does not hold.
    std::string GetCityName(const std::string& code) const;
    std::string GetCountry(const std::string& code) const;
    // The held codes in byte order.
    std::vector<std::string> ListCodes() const;

    // A stored object forgets every code it carried and registers its
    // current code when it passes CheckCityObject; a removed one forgets
    // its codes.
    void ObjectChanged(std::string name, std::string type, bool removed) override;

    // A new city read from the object; null with SetObj's message.
    static std::unique_ptr<HolidayCity> BuildCity(const Object& object, std::string& err);

private:
    struct Entry {
        std::string m_ObjectName;
        std::string m_CityName;
        std::string m_Country;
        std::unique_ptr<HolidayCity> m_City;  // null until the first request
    };

    void Register(const Object& object);
    void Forget(const std::string& objectName);
    const HolidayCity* Build(const std::string& code, Entry& entry, std::string& err);

    DataDirectory& m_Directory;
    std::map<std::string, Entry> m_Entries;
    std::map<std::string, std::unique_ptr<HolidayCity>> m_BuiltIns;
};

// Lookups over holiday-city texts: codes separated by "," (not trimmed, so
// "LON, NYC" holds the code " NYC"). A day is a holiday when it is one in any
// listed city. An empty text fails with "Err: Bad city code: "; every code
// must be held by the CityPool ("Err: Unrecognised holiday city: <code>.")
// before any city is built. Date lists are ascending without repeats.

// Stops at the first city that reports a holiday.
bool IsHolidayCities(double date, const std::string& codes, bool& out, std::string& err);
// The union of the cities' holidays from from to to, both inclusive.
bool HolidaysBetweenCities(double from, double to, const std::string& codes, std::vector<double>& out,
                           std::string& err);
// Merges the ascending list into the ascending out: their union, ascending,
// without repeats.
void MergeDates(const std::vector<double>& list, std::vector<double>& out);
// The date as a worksheet value; "Err: Problem converting StartDate to a
// date." when it does not read as one.
bool IsHolidayValue(const PropertyValue& date, const std::string& codes, bool& out, std::string& err);
// The dates as worksheet values (StartDate, EndDate messages as above); the
// holidays come back as dates of the calendar code.
bool HolidaysBetweenValues(const PropertyValue& start, const PropertyValue& end, const std::string& codes,
                           const std::string& calendarCode, PropertyVector& out, std::string& err);

// ---------------------------------------------------------------------------
// Bump conventions: a convention moves a day that may be a holiday of the
// given cities onto an acceptable day. "NO_BUMP", "FIRST_DAY" and "LAST_DAY"
// never read the city text; the others fail with the lookups' message.
class BumpMethod {
public:
    virtual ~BumpMethod() = default;
    virtual bool Bump(double date, const std::string& cities, double& out, std::string& err) const = 0;

protected:
    BumpMethod() = default;
    BumpMethod(const BumpMethod&) = default;
    BumpMethod& operator=(const BumpMethod&) = default;
};

// The thirteen conventions by name (exact, case-sensitive): "NO_BUMP",
// "FORWARD", "BACKWARD", "MOD_FORWARD", "MOD_BACKWARD", "LAST_DAY",
// "FIRST_DAY", "IMM", "DAY2_FORWARD", "DAY3_FORWARD", "DAY4_FORWARD",
// "NEAREST_FORWARD", "NEAREST_BACKWARD"; each registers itself from a static
// initialiser (MethodFamily<BumpMethod>::Register).
namespace BumpMethodRegistry {
using Family = MethodFamily<BumpMethod>;
inline bool Contains(const std::string& name) { return Family::IsRegistered(name); }
// A new convention owned by the caller, or null for an unknown name.
inline std::unique_ptr<BumpMethod> Create(const std::string& name) { return Family::Create(name); }
// The names in byte order.
inline std::vector<std::string> Names() { return Family::Names(); }
}  // namespace BumpMethodRegistry

// ---------------------------------------------------------------------------
// Date arithmetic on fixed day numbers.

// Interval units that hold in every calendar: business days and weeks.
inline constexpr std::string_view kBusinessDayUnit = "B";
inline constexpr std::string_view kWeekUnit = "W";

// The most consecutive holidays a walk over business days passes before it
// gives up: ten years of days.
inline constexpr int kMaxConsecutiveHolidays = 3660;
// The largest business-day count AddBusinessDays takes, either way.
inline constexpr int kMaxBusinessDayCount = 1000000;

// Adds the interval's steps to the day in text order ("B" business days of
// the cities, "W" seven days, any other unit by the interval's calendar),
// then bumps the result once. Fails with "Err: Calendar code <code> is not
// supported." for an unregistered calendar, else with the messages of the
// interval, the calendar, the lookups and the bump. Plain calendar
// arithmetic is city "NUL" with bump "NO_BUMP".
bool AddIntervalToDate(double day, const std::string& interval, const std::string& cities, const std::string& bump,
                       double& out, std::string& err);
// The count-th business day after the day (before it for a negative count);
// a count of 0 gives the day itself unexamined. Fails when
// kMaxConsecutiveHolidays days in a row are holidays, and for a count
// beyond kMaxBusinessDayCount either way.
bool AddBusinessDays(double day, int count, const std::string& cities, double& out, std::string& err);
// Fails with "Err: Bump method <method> is not implemented." for an unknown
// convention.
bool BumpDate(double day, const std::string& cities, const std::string& method, double& out, std::string& err);
// The third Wednesday of the day's month, or of the next month when the day
// lies after it.
double NextThirdWednesday(double day);

// The same on worksheet date values; a value that is no date fails with
// "Err: Problem converting StartDate to a date.", and the result is written
// in the calendar of the input value.
bool AddIntervalToPropertyValue(const PropertyValue& value, const std::string& interval, const std::string& cities,
                                const std::string& bump, PropertyValue& out, std::string& err);
bool AddBusinessDaysToPropertyValue(const PropertyValue& value, int count, const std::string& cities,
                                    PropertyValue& out, std::string& err);
bool BumpPropertyValueDate(const PropertyValue& value, const std::string& cities, const std::string& method,
                           PropertyValue& out, std::string& err);
bool NextThirdWednesdayOfPropertyValue(const PropertyValue& value, PropertyValue& out, std::string& err);

// ---------------------------------------------------------------------------
// Business days between dates: the days after start up to and including end
// that are not holidays of the cities; 0 when start >= end, without looking
// at the cities.
bool BusinessDaysBetween(double start, double end, const std::string& cities, double& count, std::string& err);
// The same on worksheet date values ("Err: Problem converting StartDate to a
// date.", "Err: Problem converting EndDate to a date.").
bool BusinessDaysBetweenValues(const PropertyValue& start, const PropertyValue& end, const std::string& cities,
                               double& count, std::string& err);

// ---------------------------------------------------------------------------
// Day counts: the year fraction days / basis between two dates. A method
// writes both; no method reorders the dates, so an end before the start
// gives a negative fraction (0 for "BUS/252").
class DayCountMethod {
public:
    virtual ~DayCountMethod() = default;
    virtual bool Count(double start, double end, const std::string& cities, double& days, double& basis,
                       std::string& err) const = 0;

protected:
    DayCountMethod() = default;
    DayCountMethod(const DayCountMethod&) = default;
    DayCountMethod& operator=(const DayCountMethod&) = default;
};

// The seven methods by name (exact, case-sensitive): "30/360", "ACT/360",
// "ACT/365", "30E/360", "30/360+1", "BUS/252" (business days of the cities
// over 252, the only one that reads the cities), "ACT/365.25"; each
// registers itself from a static initialiser.
namespace DayCountRegistry {
using Family = MethodFamily<DayCountMethod>;
inline bool Contains(const std::string& name) { return Family::IsRegistered(name); }
inline std::unique_ptr<DayCountMethod> Create(const std::string& name) { return Family::Create(name); }
// The names in byte order.
inline std::vector<std::string> Names() { return Family::Names(); }
}  // namespace DayCountRegistry

// The fraction of the method: a fixed "NUMBER_a" or "NUMBER_a/b" (b not 0,
// dates and cities unused), else a registered method's days / basis. Any
// other text fails with "Err: Daycount <method> is not a recognised daycount
// method.".
bool DayCountFraction(double start, double end, const std::string& method, const std::string& cities, double& out,
                      std::string& err);
// The same on worksheet date values; the fraction comes back as a Double.
bool DayCountFractionOfPropertyValues(const PropertyValue& start, const PropertyValue& end, const std::string& method,
                                      const std::string& cities, PropertyValue& out, std::string& err);

// ---------------------------------------------------------------------------
// Date schedules. The dates step from an anchor by an interval, each from the
// previous unbumped date with plain calendar arithmetic over the cities
// (bump "NO_BUMP"), so 31 January steps to 3 March and then to 3 April; an
// anchor inside the period stays where it is. Then start and end are bumped
// with the end bump and the other dates with the regular bump; the schedule
// is all of them, ascending without repeats.

// The most dates a schedule holds, and the most interval steps that bring
// its anchor into the period.
inline constexpr double kMaxScheduleDates = 16777216;

// Forward (direction > 0) or backward (direction < 0) generation with the
// frequency's interval in that direction; a zero direction fails with
// "Err: Direction cannot equal zero.".
bool GenDates(double start, double anchor, double end, const std::string& frequency, const std::string& regularBump,
              const std::string& endBump, const std::string& cities, double direction, std::vector<double>& out,
              std::string& err);
// The anchor rolls forward past start, then dates are taken from it while
// they lie before end; the interval must step forward.
bool GenDatesForward(double start, double anchor, double end, const std::string& interval,
                     const std::string& regularBump, const std::string& endBump, const std::string& cities,
                     std::vector<double>& out, std::string& err);
// The mirror image: the anchor rolls back before end, dates are taken while
// they lie after start; the interval must step backward.
bool GenDatesBackward(double start, double anchor, double end, const std::string& interval,
                      const std::string& regularBump, const std::string& endBump, const std::string& cities,
                      std::vector<double>& out, std::string& err);
// GenDates on worksheet date values; the schedule comes back in the calendar
// of the start value ("Err: Problem converting StartDate to a date." when it
// is no date).
bool GenDatesOfPropertyValues(const PropertyValue& start, const PropertyValue& anchor, const PropertyValue& end,
                              const std::string& frequency, const std::string& regularBump,
                              const std::string& endBump, const std::string& cities, double direction,
                              PropertyVector& out, std::string& err);

// ---------------------------------------------------------------------------
// Financial curves: discount factors at dates, and at times in years from a
// valuation date measured by the day count of the curve's "DiscountBasis".
// A "CURVE" object has the body properties "Currency", "ValuationDate",
// "Cities" (holiday cities for day counts and bumps), "DiscountBasis" and
// "BuildMethod", and one of: market instruments ("Cash", "Futures", "Swaps":
// LiborCurve), node factors ("DiscountFactors": DiscountCurve) or
// "Parameters" (ParameterCurve). The build method named by "BuildMethod"
// gives the curve its shape.

class LiborCurveBuilder;

// How a curve turns its data into discount factors: from the market of a
// Libor curve (instruments in ascending order of maturity), from node times
// and factors (in the order given), or from a parameters table. Failures
// return false with a message.
class CurveBuildMethod : public DiscountFactorSource {
public:
    virtual bool BuildFromMarket(const LiborCurveBuilder& market, std::string& err) = 0;
    virtual bool BuildFromDiscountFactors(const std::vector<double>& times, const std::vector<double>& factors,
                                          std::string& err) = 0;
    virtual bool BuildFromParameters(const PropertyTable& table, std::string& err) = 0;
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const = 0;

protected:
    CurveBuildMethod() = default;
    CurveBuildMethod(const CurveBuildMethod&) = default;
    CurveBuildMethod& operator=(const CurveBuildMethod&) = default;
};

// The curve build methods by name (exact, case-sensitive). The add-in
// registers none, so every complete "CURVE" object fails with its class's
// "Unknown BuildMethod" message.
namespace CurveBuildMethodRegistry {
using Family = MethodFamily<CurveBuildMethod>;
inline bool Contains(const std::string& name) { return Family::IsRegistered(name); }
}  // namespace CurveBuildMethodRegistry

// A financial curve. Each keeps a copy of the object it was read from.
class Curve : public DiscountFactorSource {
public:
    // Reads the object and builds the curve; on false the curve must not be
    // used.
    virtual bool SetObj(const Object& object, std::string& err) = 0;
    // The factor at the time the day count of "DiscountBasis" gives from the
    // valuation date to the date.
    bool DiscountFactorAtDate(double date, double& out, std::string& err) const;
    // The factor at a time in years; a factor that is not finite fails with
    // a message naming the curve and the time.
    bool DiscountFactorAtTime(double time, double& out, std::string& err) const;
    // The node times and the factors there.
    virtual bool GetDFCurve(std::vector<double>& times, std::vector<double>& factors, std::string& err) const = 0;
    double GetValuationDate() const { return m_ValuationDate; }
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const = 0;
    std::string GetCurrency() const { return m_Currency; }

    bool DiscountFactor(double t, double& discountFactor, std::string& message) const final {
        return DiscountFactorAtTime(t, discountFactor, message);
    }

protected:
    Curve() = default;
    Curve(const Curve&) = default;
    Curve& operator=(const Curve&) = default;

    // The factor at a time, before the check that it is finite.
    virtual bool FactorAtTime(double time, double& out, std::string& err) const = 0;

    // Keeps a copy of the object and reads "Currency", "ValuationDate",
    // "Cities" and "DiscountBasis", in that order.
    bool ReadCommonProperties(const Object& object, std::string& err);
    // The text of "BuildMethod" ("Err: No BuildMethod property in curve
    // <name>" when there is none).
    bool ReadBuildMethodName(std::string& method, std::string& err) const;
    // A new build method of the name; null with prefix + name when the
    // registry does not hold it.
    static std::unique_ptr<CurveBuildMethod> CreateBuildMethod(const std::string& method, const std::string& prefix,
                                                               std::string& err);
    // The time of a date: the day count of "DiscountBasis" from the
    // valuation date over the curve's cities.
    bool TimeOfDate(double date, double& time, std::string& err) const;
    // out = factor when it is finite; else a message naming the curve and
    // the time.
    bool AcceptFactor(double time, double factor, double& out, std::string& err) const;
    const std::string& Name() const { return m_Object.m_Name; }

    Object m_Object;
    std::string m_Currency;
    double m_ValuationDate = 0;
    std::string m_Cities;
    std::string m_DiscountBasis;
};

// A curve through node discount factors: a "DiscountFactors" table of
// "DiscountFactor" with either "Date" or "Time".
class DiscountCurve final : public Curve {
public:
    bool SetObj(const Object& object, std::string& err) override;
    bool GetDFCurve(std::vector<double>& times, std::vector<double>& factors, std::string& err) const override;
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

private:
    bool FactorAtTime(double time, double& out, std::string& err) const override;
    bool ReadDiscountFactors(std::string& err);

    std::vector<double> m_Times;
    std::vector<double> m_Factors;
    std::unique_ptr<CurveBuildMethod> m_BuildMethod;
};

// The instruments of one kind (cash, futures or swaps) as a Libor curve reads
// them, one entry per row: times in years from the valuation date, a use
// weight (the instrument takes part when it is above 0), payment times with
// one accrual fraction each, and the rate.
struct CurveInstrumentRows {
    std::vector<double> m_StartTimes;
    std::vector<double> m_Maturities;
    std::vector<double> m_UseWeights;
    std::vector<std::vector<double>> m_PaymentTimes;
    std::vector<std::vector<double>> m_AccrualFractions;
    std::vector<double> m_Rates;
};

// The market of a Libor curve: the used instruments of every kind in
// ascending order of maturity, each with its type ("CASH", "FUTURE",
// "SWAP") and use weight, and the build method that builds from them.
class LiborCurveBuilder : public CurveInstrumentSet {
public:
    // Fails with "Err: Duplicate maturies in curve." when two used
    // instruments mature at the same time, and with "LiborCurveBuilder:
    // market is empty" when none is used.
    bool SetMarket(const CurveInstrumentRows& cash, const CurveInstrumentRows& futures,
                   const CurveInstrumentRows& swaps, std::string& err);
    // "LiborCurveBuilder::SetBuildMethod - Unknown BuildMethod <name>" when
    // the registry does not hold the name.
    bool SetBuildMethod(const std::string& name, std::string& err);
    bool Build(std::string& err);
    // The build method's factor; "Curve has not been built yet" without one.
    bool DiscountFactor(double t, double& out, std::string& err) const;
    bool GetParametersTable(PropertyTable& table, std::string& err) const;
    // The used maturities in reading order (cash, futures, swaps), and the
    // last of them.
    const std::vector<double>& MaturityList() const { return m_MaturityList; }
    double EndTime() const { return m_MaturityList.empty() ? 0 : m_MaturityList.back(); }

    std::vector<std::string> m_Types;
    std::vector<double> m_UseWeights;

private:
    std::vector<double> m_MaturityList;
    std::unique_ptr<CurveBuildMethod> m_BuildMethod;
};

// Discount factors beyond the end of a Libor curve's market: "CONSTANT_ZERO"
// keeps the zero rate at the end, "CONSTANT_FORWARD" the forward rate of its
// last day, "CONSTANT_PAR" the continuous rate of its last instrument.
class LiborCurveExtrap {
public:
    bool Set(const std::string& method, const LiborCurveBuilder& market, std::string& err);
    bool DiscountFactor(double t, double& out, std::string& err) const;

private:
    std::string m_Method = "DEFAULT_EXTRAP";
    double m_TMax = 0;
    double m_DfMax = 0;
    double m_ZeroRate = 0;
    double m_ForwardRate = 0;
    double m_ParRate = 0;
};

// A curve from market instruments: "Cash" (Settle, Maturity, Basis, Rate,
// Use), "Futures" (Settle, Maturity, Basis, Price, Use) and "Swaps" (Settle,
// Maturity, RollDate, Freq, Basis, Coupon, Use), each with its bump property
// ("CashBump", "FuturesBump", "SwapBump"). Cash and swaps that overlap the
// futures in use are dropped. "ExtrapMethod" (default "NATIVE", the build
// method's own) names the extrapolation beyond the last maturity.
class LiborCurve final : public Curve {
public:
    bool SetObj(const Object& object, std::string& err) override;
    bool GetDFCurve(std::vector<double>& times, std::vector<double>& factors, std::string& err) const override;
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    // A swap matures too soon to be used when it matures within this many
    // days after the last futures maturity.
    static constexpr double kSwapCutOff = 6.0;

private:
    // The dates of each row of one kind: settlement and bumped maturity.
    struct RowDates {
        std::vector<double> m_Settle;
        std::vector<double> m_Maturity;
    };
    struct Kind;

    bool FactorAtTime(double time, double& out, std::string& err) const override;
    bool ReadKind(const Kind& kind, CurveInstrumentRows& rows, RowDates& dates, std::string& err) const;
    bool ReadSwapSchedule(const PropertyTable& table, std::size_t row, std::size_t rows, double settle,
                          double maturity, const std::string& bump, const std::string& basis,
                          CurveInstrumentRows& out, std::string& err) const;
    void NoteFuturesInUse(const CurveInstrumentRows& futures, const RowDates& dates);
    void DropOverlappingCash(CurveInstrumentRows& cash, const RowDates& dates) const;
    void DropOverlappingSwaps(CurveInstrumentRows& swaps, const RowDates& dates) const;

    LiborCurveBuilder m_Market;
    double m_EndTime = 0;
    LiborCurveExtrap m_Extrap;
    bool m_FuturesInUse = false;
    double m_FuturesFirstSettle = 0;
    double m_FuturesLastMaturity = 0;
    std::string m_BuildMethodName;
    std::string m_ExtrapMethod = "NATIVE";
};

// A curve described by the object's "Parameters" table, which the build
// method reads whole.
class ParameterCurve final : public Curve {
public:
    bool SetObj(const Object& object, std::string& err) override;
    // Always fails: "GetDFCurve not implemented for ParameterCurves.".
    bool GetDFCurve(std::vector<double>& times, std::vector<double>& factors, std::string& err) const override;
    // A copy of the object's "Parameters" table.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

private:
    bool FactorAtTime(double time, double& out, std::string& err) const override;

    PropertyTable m_Parameters;
    std::unique_ptr<CurveBuildMethod> m_BuildMethod;
};

// The curve of a "CURVE" object by the tables it holds: any of "Cash",
// "Futures", "Swaps" a LiborCurve, else "DiscountFactors" a DiscountCurve,
// else "Parameters" a ParameterCurve, else "Unknown Curve type"; null with
// the message of SetObj when it fails.
std::unique_ptr<Curve> CreateCurve(const Object& object, std::string& err);

// The curves of the store's "CURVE" objects, built on their first request
// and dropped when the object is stored again or deleted.
class CurvePool final : public TypedPool<Curve> {
public:
    static CurvePool& Instance();

private:
    CurvePool();
};

// The curve of a handle: "Err: Curve <handle> does not exist in the pool."
// for a name the pool does not hold, else as CurvePool::Get ("Err: <name>
// does not exist in the curve pool", "Err: Object <name> of type CURVE does
// not exist in the pool.", or the message of the build).
Curve* GetCurve(const std::string& handle, std::string& err);
