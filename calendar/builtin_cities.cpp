// The built-in holiday cities: rules fixed in code, by weekday alone.
#include <algorithm>

#include "calendar/calendar.h"

namespace {

// The days from first to last, both inclusive, stepping by 7.
void AppendWeekly(double first, double last, std::vector<double>& out) {
    // The caller passes a first day already on the wanted weekday. A first day after the last
    // appends nothing, which is what a Tuesday to Thursday span gives for Sundays.
    for (double d = first; d <= last; d += 7) out.push_back(d);
}

class NOTMONDAYHolidayCity final : public HolidayCity {
public:
    std::string GetCityName() const override { return "Not Monday"; }
    std::string GetCountry() const override { return "None"; }
    bool IsHoliday(double date, bool& out, std::string& /*err*/) const override {
        out = DayOfWeekFromFixed(date) != kMonday;
        return true;
    }

private:
    bool ListHolidays(double from, double to, std::vector<double>& out, std::string& /*err*/) const override {
        // Six days in seven qualify, so each day is tested instead of stepping by weeks. From day
        // 1, a Monday, to day 7 this lists days 2 to 7.
        for (double d = from; d <= to; ++d) {
            if (DayOfWeekFromFixed(d) != kMonday) out.push_back(d);
        }
        return true;
    }
};

class NULHolidayCity final : public HolidayCity {
public:
    std::string GetCityName() const override { return "No holidays"; }
    std::string GetCountry() const override { return "None"; }
    bool IsHoliday(double /*date*/, bool& out, std::string& /*err*/) const override {
        out = false;
        return true;
    }

private:
    // The list arrives empty from GetHolidays, so leaving it untouched is the full answer.
    bool ListHolidays(double, double, std::vector<double>&, std::string&) const override { return true; }
};

class SUNHolidayCity final : public HolidayCity {
public:
    std::string GetCityName() const override { return "Sundays"; }
    std::string GetCountry() const override { return "None"; }
    bool IsHoliday(double date, bool& out, std::string& /*err*/) const override {
        out = DayOfWeekFromFixed(date) == kSunday;
        return true;
    }

private:
    bool ListHolidays(double from, double to, std::vector<double>& out, std::string& /*err*/) const override {
        // Both ends are moved inward to a Sunday first: days 1 to 14 become 7 and 14, and both are
        // listed.
        AppendWeekly(KDayOnOrAfter(kSunday, from), KDayOnOrBefore(kSunday, to), out);
        return true;
    }
};

class ZZZHolidayCity final : public HolidayCity {
public:
    std::string GetCityName() const override { return "Saturdays and Sundays"; }
    std::string GetCountry() const override { return "None"; }
    bool IsHoliday(double date, bool& out, std::string& /*err*/) const override {
        const double weekday = DayOfWeekFromFixed(date);
        out = weekday == kSaturday || weekday == kSunday;
        return true;
    }

private:
    bool ListHolidays(double from, double to, std::vector<double>& out, std::string& /*err*/) const override {
        AppendWeekly(KDayOnOrAfter(kSaturday, from), KDayOnOrBefore(kSaturday, to), out);
        AppendWeekly(KDayOnOrAfter(kSunday, from), KDayOnOrBefore(kSunday, to), out);
        // The two runs come one after the other, so days 1 to 14 give 6, 13, 7, 14 and need
        // sorting to the ascending order that GetHolidays promises. No day can repeat, since a day
        // has one weekday. The sort covers the whole list, which relies on it having been empty at
        // the start.
        std::sort(out.begin(), out.end());
        return true;
    }
};

// Initialising these constants is what enters the cities in the registry. The classes are local to
// this namespace, so other code reaches them only through their codes.
const bool kRegisteredNotMonday = HolidayCityRegistry::Family::Register<NOTMONDAYHolidayCity>("~MON");
const bool kRegisteredNul = HolidayCityRegistry::Family::Register<NULHolidayCity>("NUL");
const bool kRegisteredSun = HolidayCityRegistry::Family::Register<SUNHolidayCity>("SUN");
const bool kRegisteredZzz = HolidayCityRegistry::Family::Register<ZZZHolidayCity>("ZZZ");

}  // namespace
