#include <algorithm>
#include <iterator>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"
#include "store/text.h"

namespace {

// The codes of a holiday-city text, every one held by the pool.
bool SplitCodes(const std::string& codes, const CityPool& pool, std::vector<std::string>& out, std::string& err) {
    if (codes.empty()) {
        err = "Err: Bad city code: " + codes;
        return false;
    }
    out = Split(codes, ',');
    for (const std::string& code : out) {
        if (!pool.Contains(code)) {
            err = "Err: Unrecognised holiday city: " + code + ".";
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsHolidayCities(double date, const std::string& codes, bool& out, std::string& err) {
    CityPool& pool = CityPool::Instance();
    std::vector<std::string> split;
    if (!SplitCodes(codes, pool, split, err)) return false;
    out = false;
    for (const std::string& code : split) {
        const HolidayCity* city = pool.GetCity(code, err);
        if (city == nullptr || !city->IsHoliday(date, out, err)) return false;
        if (out) return true;
    }
    return true;
}

bool HolidaysBetweenCities(double from, double to, const std::string& codes, std::vector<double>& out,
                           std::string& err) {
    CityPool& pool = CityPool::Instance();
    std::vector<std::string> split;
    if (!SplitCodes(codes, pool, split, err)) return false;
    out.clear();
    std::vector<double> holidays;
    for (const std::string& code : split) {
        const HolidayCity* city = pool.GetCity(code, err);
        if (city == nullptr || !city->GetHolidays(from, to, holidays, err)) return false;
        MergeDates(holidays, out);
    }
    return true;
}

void MergeDates(const std::vector<double>& list, std::vector<double>& out) {
    std::vector<double> merged;
    merged.reserve(out.size() + list.size());
    std::merge(out.begin(), out.end(), list.begin(), list.end(), std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    out = std::move(merged);
}

bool IsHolidayValue(const PropertyValue& date, const std::string& codes, bool& out, std::string& err) {
    double day = 0;
    if (!ReadDateValue(date, kStartDateMessage, day, err)) return false;
    return IsHolidayCities(day, codes, out, err);
}

bool HolidaysBetweenValues(const PropertyValue& start, const PropertyValue& end, const std::string& codes,
                           const std::string& calendarCode, PropertyVector& out, std::string& err) {
    double from = 0;
    double to = 0;
    if (!ReadDateValue(start, kStartDateMessage, from, err) ||
        !ReadDateValue(end, kEndDateMessage, to, err)) {
        return false;
    }
    std::vector<double> holidays;
    if (!HolidaysBetweenCities(from, to, codes, holidays, err)) return false;
    return FixedVectorToPropertyValues(holidays, out, calendarCode, err);
}
