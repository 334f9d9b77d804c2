// "DAY2_FORWARD", "DAY3_FORWARD", "DAY4_FORWARD": level n rolls forward one
// business day past level n - 1 of the day before; level 1 is "FORWARD".
// So "DAY2_FORWARD" of a Monday whose Sunday is a holiday is the Tuesday.
#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"

namespace {

bool RollLevel(int level, double day, const std::string& cities, double& out, std::string& err) {
    if (level <= 1) return RollForward(day, cities, out, err);
    double lower = 0;
    if (!RollLevel(level - 1, day - 1, cities, lower, err)) return false;
    return RollForward(lower + 1, cities, out, err);
}

template <int kLevel>
class DayNForward final : public BumpMethod {
public:
    bool Bump(double date, const std::string& cities, double& out, std::string& err) const override {
        return RollLevel(kLevel, date, cities, out, err);
    }
};

const bool kRegisteredDay2 = BumpMethodRegistry::Family::Register<DayNForward<2>>("DAY2_FORWARD");
const bool kRegisteredDay3 = BumpMethodRegistry::Family::Register<DayNForward<3>>("DAY3_FORWARD");
const bool kRegisteredDay4 = BumpMethodRegistry::Family::Register<DayNForward<4>>("DAY4_FORWARD");

}  // namespace
