// "IMM": the third Wednesday of the day's month (of the next month once the
// day lies after it), rolled by the modified-forward convention.
#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"

namespace {

class ImmBump final : public BumpMethod {
public:
    bool Bump(double date, const std::string& cities, double& out, std::string& err) const override {
        return ModifiedRoll(NextThirdWednesday(date), cities, true, out, err);
    }
};

const bool kRegistered = BumpMethodRegistry::Family::Register<ImmBump>("IMM");

}  // namespace
