#include "calendar/chinese_calendar.h"

#include <cmath>
#include <memory>

namespace {

// The solstice search steps one day at a time from an estimate a day or so
// early; this many steps means the series give nothing usable.
constexpr int kMaxSolsticeSteps = 400;
// ChinesePriorLeapMonth looks back over at most this many months (a sui has
// 13 at most, plus the one before it).
constexpr int kMaxPriorMonths = 15;

// Components (cycle, year, month, leap, day).
enum Component { kCycle = 0, kYear = 1, kMonth = 2, kLeap = 3, kDay = 4 };

// Moves the (cycle, year) of c by years, year staying in 1-60.
void AddYears(std::vector<double>& c, double years) {
    const double year = c[kYear] + years;
    c[kCycle] += std::floor((year - 1.0) / 60.0);
    c[kYear] = AMod(year, 60.0);
}

const bool kRegistered = CalendarRegistry::Register(
    "C", []() -> std::unique_ptr<Calendar> { return std::make_unique<ChineseCalendar>(); });

}  // namespace

Location ChineseLocation(double t) {
    const double zone = GregorianYearFromFixed(std::floor(t)) < 1929 ? TimeFromClock(7, 45, 40) : TimeFromClock(8, 0, 0);
    return Location(AngleFromDegreesMinutesSeconds(39, 55, 0), AngleFromDegreesMinutesSeconds(116, 25, 0), 43.5,
                    zone);
}

std::string ChineseCalendar::GetName() const { return "Chinese Lunisolar"; }
std::string ChineseCalendar::GetDefaultFormat() const { return std::string(DateFormats::kCCCCYYMMLDD); }
std::string ChineseCalendar::GetComponentCodes() const { return "CYMD"; }
Location ChineseCalendar::GetLocation(double t) const { return ChineseLocation(t); }

double ChineseCalendar::MidnightInChina(double date) const { return UniversalFromStandard(date, GetLocation(date)); }

double ChineseCalendar::ChineseSolarLongitudeOnOrAfter(double lambda, double t) const {
    const double sun = SolarLongitudeAfter(lambda, UniversalFromStandard(t, GetLocation(t)));
    return StandardFromUniversal(sun, GetLocation(sun));
}

// Major term k begins at longitude 30 (k - 2), minor term k at 30 (k - 3) + 15.
double ChineseCalendar::CurrentMajorSolarTerm(double date) const {
    const double s = SolarLongitude(MidnightInChina(date));
    return AMod(2.0 + std::floor(s / 30.0), 12.0);
}

double ChineseCalendar::CurrentMinorSolarTerm(double date) const {
    const double s = SolarLongitude(MidnightInChina(date));
    return AMod(3.0 + std::floor((s - 15.0) / 30.0), 12.0);
}

double ChineseCalendar::MajorSolarTermOnOrAfter(double date) const {
    const double s = SolarLongitude(MidnightInChina(date));
    return ChineseSolarLongitudeOnOrAfter(Mod(30.0 * std::ceil(s / 30.0), 360.0), date);
}

double ChineseCalendar::MinorSolarTermOnOrAfter(double date) const {
    const double s = SolarLongitude(MidnightInChina(date));
    return ChineseSolarLongitudeOnOrAfter(Mod(30.0 * std::ceil((s - 15.0) / 30.0) + 15.0, 360.0), date);
}

// The first day from just before the estimate whose following midnight has
// the sun past 270 degrees.
double ChineseCalendar::ChineseWinterSolsticeOnOrBefore(double date) const {
    if (!std::isfinite(date)) return Bogus;
    const double approx = EstimatePriorSolarLongitude(kWinter, MidnightInChina(date + 1.0));
    if (!std::isfinite(approx)) return Bogus;
    double day = std::floor(approx) - 1.0;
    for (int step = 0; step < kMaxSolsticeSteps; ++step, day += 1.0) {
        if (SolarLongitude(MidnightInChina(day + 1.0)) > kWinter) return day;
    }
    return Bogus;
}

double ChineseCalendar::ChineseNewMoonOnOrAfter(double date) const {
    const double t = NewMoonAtOrAfter(MidnightInChina(date));
    return std::floor(StandardFromUniversal(t, GetLocation(t)));
}

double ChineseCalendar::ChineseNewMoonBefore(double date) const {
    const double t = NewMoonBefore(MidnightInChina(date));
    return std::floor(StandardFromUniversal(t, GetLocation(t)));
}

bool ChineseCalendar::ChineseNoMajorSolarTerm(double date) const {
    return CurrentMajorSolarTerm(date) == CurrentMajorSolarTerm(ChineseNewMoonOnOrAfter(date + 1.0));
}

// later >= earlier and (later has no major term or the prior month qualifies),
// unrolled into a loop over the months back from later.
bool ChineseCalendar::ChinesePriorLeapMonth(double earlier, double later) const {
    double month = later;
    for (int level = 0; level < kMaxPriorMonths; ++level) {
        if (!(month >= earlier)) return false;
        if (ChineseNoMajorSolarTerm(month)) return true;
        month = ChineseNewMoonBefore(month);
    }
    return false;
}

ChineseCalendar::Sui ChineseCalendar::SuiOf(double date) const {
    const double s1 = ChineseWinterSolsticeOnOrBefore(date);
    const double s2 = ChineseWinterSolsticeOnOrBefore(s1 + 370.0);
    const double m12 = ChineseNewMoonOnOrAfter(s1 + 1.0);
    const double nextM11 = ChineseNewMoonBefore(s2 + 1.0);
    return Sui{m12, nextM11, RoundNearest((nextM11 - m12) / kMeanSynodicMonth) == 12};
}

// New Year is the second new moon after the solstice, or the third when a
// leap month (a month without a major term) falls among months 12 and 13 of
// a 13-month sui.
double ChineseCalendar::ChineseNewYearInSui(double date) const {
    const Sui sui = SuiOf(date);
    const double m13 = ChineseNewMoonOnOrAfter(sui.m12 + 1.0);
    if (sui.leapYear && (ChineseNoMajorSolarTerm(sui.m12) || ChineseNoMajorSolarTerm(m13))) {
        return ChineseNewMoonOnOrAfter(m13 + 1.0);
    }
    return m13;
}

double ChineseCalendar::ChineseNewYearOnOrBefore(double date) const {
    const double newYear = ChineseNewYearInSui(date);
    return date >= newYear ? newYear : ChineseNewYearInSui(date - 180.0);
}

double ChineseCalendar::ChineseNewYear(double gregorianYear) const {
    return ChineseNewYearOnOrBefore(FixedFromGregorian(gregorianYear, 7, 1));
}

// Months count from month 12 of the sui; in a leap sui those from the leap
// month on count one less, and the leap month is the first without a major
// term. The year counts from the epoch by the mean tropical year.
std::vector<double> ChineseCalendar::FromFixed(double day) const {
    const Sui sui = SuiOf(day);
    const double m = ChineseNewMoonBefore(day + 1.0);
    const bool afterLeap = sui.leapYear && ChinesePriorLeapMonth(sui.m12, m);
    const double month = AMod(RoundNearest((m - sui.m12) / kMeanSynodicMonth) - (afterLeap ? 1.0 : 0.0), 12.0);
    const bool leapMonth =
        sui.leapYear && ChineseNoMajorSolarTerm(m) && !ChinesePriorLeapMonth(sui.m12, ChineseNewMoonBefore(m));
    const double elapsed = std::floor(1.5 - month / 12.0 + (day - ChineseEpoch) / kMeanTropicalYear);
    const double cycle = std::floor((elapsed - 1.0) / 60.0) + 1.0;
    return {cycle, AMod(elapsed, 60.0), month, leapMonth ? 1.0 : 0.0, day - m + 1.0};
}

// From the New Year of the year, go forward (month - 1) months of 29 days,
// then take the next new moon when that month is not the one wanted (as
// after a leap month).
double ChineseCalendar::ToFixed(const std::vector<double>& components) const {
    const double cycle = ComponentAt(components, kCycle);
    const double year = ComponentAt(components, kYear);
    const double month = ComponentAt(components, kMonth);
    const double leap = ComponentAt(components, kLeap);
    const double day = ComponentAt(components, kDay);
    const double midYear =
        std::floor(ChineseEpoch + ((cycle - 1.0) * 60.0 + year - 1.0 + 0.5) * kMeanTropicalYear);
    const double newYear = ChineseNewYearOnOrBefore(midYear);
    const double p = ChineseNewMoonOnOrAfter(newYear + (month - 1.0) * 29.0);
    const std::vector<double> d = FromFixed(p);
    const bool found = d[kMonth] == month && d[kLeap] == leap;
    const double priorNewMoon = found ? p : ChineseNewMoonOnOrAfter(p + 1.0);
    return priorNewMoon + day - 1.0;
}

bool ChineseCalendar::AddInterval(double day, const std::string& unit, double count, double& out,
                                  std::string& err) const {
    std::vector<double> c = FromFixed(day);
    if (unit == "C") {
        c[kCycle] += count;
    } else if (unit == "Y") {
        AddYears(c, count);
    } else if (unit == "M") {
        const double years = std::floor((c[kMonth] - 1.0 + count) / 12.0);
        c[kMonth] = AMod(c[kMonth] + count, 12.0);
        AddYears(c, years);
    } else if (unit == "D") {
        c[kDay] += count;
    } else {
        err = "Unknown interval type :" + unit;
        return false;
    }
    out = ToFixed(c);
    return true;
}
