#include <cmath>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"
#include "store/registry_access.h"

bool HolidayCity::GetHolidays(double from, double to, std::vector<double>& out, std::string& err) const {
    out.clear();
    if (!std::isfinite(from) || !std::isfinite(to)) {
        err = "Err: Holidays from " + DayText(from) + " to " + DayText(to) + " are not between two dates.";
        return false;
    }
    if (from > to) return true;
    if (to - from > kMaxHolidaySpan) {
        err = "Err: Holidays from " + DayText(from) + " to " + DayText(to) + " span more than " +
              DayText(kMaxHolidaySpan) + " days.";
        return false;
    }
    return ListHolidays(from, to, out, err);
}

namespace {
// Created on the first call, so it exists before the first registrar runs
// whatever the order of the source files.
NameRegistry<HolidayCity>& Registry() {
    static NameRegistry<HolidayCity> registry;
    return registry;
}
}  // namespace

namespace HolidayCityRegistry {

bool IsRegistered(const std::string& code) { return ::IsRegistered(Registry(), code); }

std::unique_ptr<HolidayCity> Create(const std::string& code) { return CreateFromRegistry(Registry(), code); }

bool Register(std::string code, Creator<HolidayCity> creator) {
    return RegisterCreator(Registry(), std::move(code), creator);
}

std::vector<std::string> RegisteredCodes() { return RegisteredNames(Registry()); }

}  // namespace HolidayCityRegistry
