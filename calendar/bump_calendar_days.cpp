// The conventions that move by the calendar alone and never read the city
// text: "NO_BUMP", "FIRST_DAY", "LAST_DAY".
#include <cmath>

#include "calendar/calendar.h"

namespace {

class NoBump final : public BumpMethod {
public:
    bool Bump(double date, const std::string&, double& out, std::string&) const override {
        out = date;
        return true;
    }
};

class FirstDay final : public BumpMethod {
public:
    bool Bump(double date, const std::string&, double& out, std::string&) const override {
        const std::vector<double> ymd = GregorianFromFixed(date);
        out = FixedFromGregorian(ymd[0], ymd[1], 1);
        return true;
    }
};

// The day before the first of the next month.
class LastDay final : public BumpMethod {
public:
    bool Bump(double date, const std::string&, double& out, std::string&) const override {
        const std::vector<double> ymd = GregorianFromFixed(date);
        out = FixedFromGregorian(ymd[0] + std::floor(ymd[1] / 12), Mod(ymd[1], 12) + 1, 1) - 1;
        return true;
    }
};

const bool kRegisteredNoBump = BumpMethodRegistry::Family::Register<NoBump>("NO_BUMP");
const bool kRegisteredLastDay = BumpMethodRegistry::Family::Register<LastDay>("LAST_DAY");
const bool kRegisteredFirstDay = BumpMethodRegistry::Family::Register<FirstDay>("FIRST_DAY");

}  // namespace
