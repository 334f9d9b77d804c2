/*
 * Converts between spreadsheet serials and fixed days by a constant shift, so fractions and
 * negative serials pass through, and registers the calendar under "X".
 */
#include "calendar/calendar.h"

namespace {

class ExcelCalendar final : public Calendar {
public:
    std::string GetName() const override { return "Excel Serial Day Number"; }
    std::string GetDefaultFormat() const override { return std::string(DateFormats::kDN); }
    std::string GetComponentCodes() const override { return "D"; }
    double ToFixed(const std::vector<double>& components) const override {
        return FixedFromExcel(ComponentAt(components, 0));
    }
    std::vector<double> FromFixed(double day) const override { return {ExcelFromFixed(day)}; }

    bool AddInterval(double day, const std::string& unit, double count, double& out,
                     std::string& err) const override {
        // A serial has no year or month part to step, so days are the one unit accepted.
        if (unit != "D") {
            err = "Err: Excel calendar does not support interval type " + unit + ".";
            return false;
        }
        out = day + count;
        return true;
    }
};

const bool kRegistered = CalendarRegistry::Register(
    "X", []() -> std::unique_ptr<Calendar> { return std::make_unique<ExcelCalendar>(); });

}  // namespace

// Day 0 of January is 31 December 1899, fixed day 693595.
double ExcelEpoch() { return FixedFromGregorian(1900, 1, 0); }

// Serial 45000 gives 693595 + 45000 - 1 = 738594, which is 15 March 2023.
double FixedFromExcel(double serial) { return ExcelEpoch() + serial - 1.0; }

double ExcelFromFixed(double d) { return d - ExcelEpoch() + 1.0; }
