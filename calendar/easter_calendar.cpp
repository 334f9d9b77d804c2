#include <cmath>

#include "calendar/calendar.h"

namespace {

// Days counted from Easter Sunday: (year, day), day 1 on Easter Sunday.
class EasterCalendar final : public Calendar {
public:
    std::string GetName() const override { return "Gregorian Easter"; }
    std::string GetDefaultFormat() const override { return std::string(DateFormats::kYYYYDDD); }
    std::string GetComponentCodes() const override { return "YD"; }

    double ToFixed(const std::vector<double>& components) const override {
        return Easter(ComponentAt(components, 0)) + ComponentAt(components, 1) - 1.0;
    }

    std::vector<double> FromFixed(double day) const override {
        const double year = GregorianYearFromFixed(day);
        const double easter = Easter(year);
        if (day < easter) return {year - 1.0, day - Easter(year - 1.0) + 1.0};
        return {year, day - easter + 1.0};
    }

    // "Y" keeps the distance from Easter Sunday; "D" adds days.
    bool AddInterval(double day, const std::string& unit, double count, double& out,
                     std::string& err) const override {
        if (unit == "Y") {
            std::vector<double> yd = FromFixed(day);
            yd[0] += count;
            out = ToFixed(yd);
        } else if (unit == "D") {
            out = day + count;
        } else {
            err = "Err: Easter calendar does not support interval type " + unit + ".";
            return false;
        }
        return true;
    }
};

const bool kRegistered = CalendarRegistry::Register(
    "EAST", []() -> std::unique_ptr<Calendar> { return std::make_unique<EasterCalendar>(); });

}  // namespace

// The Gregorian computus: the ecclesiastical full moon from the epact (the
// moon's age on 1 January, corrected by the solar and lunar equations of the
// century), then the first Sunday strictly after it.
double Easter(double year) {
    const double century = std::floor(year / 100.0) + 1.0;
    const double golden = Mod(year, 19.0);
    const double shiftedEpact =
        Mod(14.0 + 11.0 * golden - std::floor(0.75 * century) + std::floor((5.0 + 8.0 * century) / 25.0), 30.0);
    const bool adjust = shiftedEpact == 0 || (shiftedEpact == 1 && golden > 10);
    const double adjustedEpact = adjust ? shiftedEpact + 1.0 : shiftedEpact;
    const double paschalMoon = FixedFromGregorian(year, 4, 19) - adjustedEpact;
    return KDayAfter(kSunday, paschalMoon);
}
