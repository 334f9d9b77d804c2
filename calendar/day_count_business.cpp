// "BUS/252": the business days of the cities after start up to end, over a
// year of 252 business days; 0 when end is not after start.
#include "calendar/calendar.h"

namespace {

class Business252 final : public DayCountMethod {
public:
    bool Count(double start, double end, const std::string& cities, double& days, double& basis,
               std::string& err) const override {
        basis = 252;
        return BusinessDaysBetween(start, end, cities, days, err);
    }
};

const bool kRegistered = DayCountRegistry::Family::Register<Business252>("BUS/252");

}  // namespace
