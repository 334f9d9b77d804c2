// The actual day counts: the days from start to end over a fixed year.
#include "calendar/calendar.h"

namespace {

// The year's length in days as a ratio of whole numbers, so that it can be a
// template argument on every compiler (365.25 = 1461 / 4).
template <int kDays, int kPer>
class ActualDays final : public DayCountMethod {
public:
    bool Count(double start, double end, const std::string&, double& days, double& basis,
               std::string&) const override {
        days = end - start;
        basis = static_cast<double>(kDays) / kPer;
        return true;
    }
};

const bool kRegistered360 = DayCountRegistry::Family::Register<ActualDays<360, 1>>("ACT/360");
const bool kRegistered365 = DayCountRegistry::Family::Register<ActualDays<365, 1>>("ACT/365");
const bool kRegistered36525 = DayCountRegistry::Family::Register<ActualDays<1461, 4>>("ACT/365.25");

}  // namespace
