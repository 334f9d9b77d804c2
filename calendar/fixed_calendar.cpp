/*
 * Registers the fixed day number as a calendar under "RD", so that it can be used through the same
 * interface as the dated calendars.
 */
#include "calendar/calendar.h"

namespace {

// The fixed day number itself; every interval unit counts days.
class FixedCalendar final : public Calendar {
public:
    std::string GetName() const override { return "Rata Die Number"; }
    std::string GetDefaultFormat() const override { return std::string(DateFormats::kDN); }
    std::string GetComponentCodes() const override { return "D"; }
    double ToFixed(const std::vector<double>& components) const override { return ComponentAt(components, 0); }
    std::vector<double> FromFixed(double day) const override { return {day}; }

    // The unit is not even checked: 3 of "M" moves 738594 to 738597, and an unknown unit gives no
    // error, unlike in the Excel and Gregorian calendars.
    bool AddInterval(double day, const std::string& /*unit*/, double count, double& out,
                     std::string& /*err*/) const override {
        out = day + count;
        return true;
    }
};

const bool kRegistered = CalendarRegistry::Register(
    "RD", []() -> std::unique_ptr<Calendar> { return std::make_unique<FixedCalendar>(); });

}  // namespace
