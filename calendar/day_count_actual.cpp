// The actual day counts: the days from start to end over a fixed year.
#include "calendar/calendar.h"

namespace {

template <double kBasis>
class ActualDays final : public DayCountMethod {
public:
    bool Count(double start, double end, const std::string&, double& days, double& basis,
               std::string&) const override {
        days = end - start;
        basis = kBasis;
        return true;
    }
};

const bool kRegistered360 = DayCountRegistry::Family::Register<ActualDays<360.0>>("ACT/360");
const bool kRegistered365 = DayCountRegistry::Family::Register<ActualDays<365.0>>("ACT/365");
const bool kRegistered36525 = DayCountRegistry::Family::Register<ActualDays<365.25>>("ACT/365.25");

}  // namespace
