#include <cmath>

#include "calendar/calendar.h"
#include "calendar/year_month_day.h"

namespace {

// Years counted with a year 0 (1 BC = 0), in which plain arithmetic holds.
double AstronomicalYear(double julianYear) { return julianYear < 0 ? julianYear + 1.0 : julianYear; }
double JulianYear(double astronomicalYear) {
    return astronomicalYear <= 0 ? astronomicalYear - 1.0 : astronomicalYear;
}

class JulianCalendar final : public Calendar {
public:
    std::string GetName() const override { return "Julian"; }
    std::string GetDefaultFormat() const override { return std::string(DateFormats::kYYYYMMDD); }
    std::string GetComponentCodes() const override { return "YMD"; }
    double ToFixed(const std::vector<double>& components) const override { return FixedFromJulian(components); }
    std::vector<double> FromFixed(double day) const override { return JulianFromFixed(day); }

    // Years and months are added on the astronomical count, so that one year
    // after 1 BC is 1 AD; the year without a 0 would give year 0 there.
    bool AddInterval(double day, const std::string& unit, double count, double& out,
                     std::string& err) const override {
        std::vector<double> ymd = JulianFromFixed(day);
        ymd[0] = AstronomicalYear(ymd[0]);
        if (!AddToYearMonthDay(ymd, unit, count)) {
            err = "Err: Julian calendar does not support interval type " + unit + ".";
            return false;
        }
        ymd[0] = JulianYear(ymd[0]);
        out = FixedFromJulian(ymd);
        return true;
    }
};

const bool kRegistered = CalendarRegistry::Register(
    "J", []() -> std::unique_ptr<Calendar> { return std::make_unique<JulianCalendar>(); });

}  // namespace

double JulianEpoch() { return FixedFromGregorian(0, 12, 30); }

bool JulianLeapYear(double year) { return Mod(year, 4.0) == (year > 0 ? 0.0 : 3.0); }

double FixedFromJulian(double year, double month, double day) {
    const double y = AstronomicalYear(year) - 1.0;
    double correction = 0.0;
    if (month > 2) correction = JulianLeapYear(year) ? -1.0 : -2.0;
    return JulianEpoch() - 1.0 + 365.0 * y + std::floor(y / 4.0) + std::floor((367.0 * month - 362.0) / 12.0) +
           correction + day;
}

double FixedFromJulian(const std::vector<double>& components) {
    return FixedFromJulian(ComponentAt(components, 0), ComponentAt(components, 1), ComponentAt(components, 2));
}

std::vector<double> JulianFromFixed(double d) {
    const double approx = std::floor((4.0 * (d - JulianEpoch()) + 1464.0) / 1461.0);
    const double year = JulianYear(approx);
    const double prior = d - FixedFromJulian(year, 1, 1);
    double correction = 0.0;
    if (d >= FixedFromJulian(year, 3, 1)) correction = JulianLeapYear(year) ? 1.0 : 2.0;
    const double month = std::floor((12.0 * (prior + correction) + 373.0) / 367.0);
    return {year, month, d - FixedFromJulian(year, month, 1) + 1.0};
}
