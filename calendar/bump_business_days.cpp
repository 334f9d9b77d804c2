// The conventions that roll onto a business day of the cities: "FORWARD",
// "BACKWARD", the modified rolls that stay in the day's month, and the
// nearest business day with ties going forward or backward.
#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"

namespace {

// Leaves a business day where it is and otherwise goes to the nearest one in the direction of
// step, 1 or -1. With city "ZZZ" a Saturday goes to Monday for 1 and to Friday for -1.
bool Roll(double day, const std::string& cities, int step, double& out, std::string& err) {
    bool holiday = false;
    if (!IsHolidayCities(day, cities, holiday, err)) return false;
    if (!holiday) {
        out = day;
        return true;
    }
    // Since day is a holiday here, the first business day beyond it is the roll itself. From a
    // business day the same call would move one too far, hence the early return above.
    return AddBusinessDays(day, step, cities, out, err);
}

}  // namespace

bool RollForward(double day, const std::string& cities, double& out, std::string& err) {
    return Roll(day, cities, 1, out, err);
}

bool RollBackward(double day, const std::string& cities, double& out, std::string& err) {
    return Roll(day, cities, -1, out, err);
}

bool ModifiedRoll(double day, const std::string& cities, bool forward, double& out, std::string& err) {
    double rolled = 0;
    if (!(forward ? RollForward(day, cities, rolled, err) : RollBackward(day, cities, rolled, err))) return false;
    // A Saturday the 31st rolled forward over "ZZZ" lands on Monday the 2nd, in another month, so
    // the roll is dropped and the day goes back to Friday the 30th.
    if (MonthOf(rolled) == MonthOf(day)) {
        out = rolled;
        return true;
    }
    // Starts again from day, not from rolled, and its result is taken without a second month
    // check.
    return forward ? RollBackward(day, cities, out, err) : RollForward(day, cities, out, err);
}

namespace {

class Forward final : public BumpMethod {
public:
    bool Bump(double date, const std::string& cities, double& out, std::string& err) const override {
        return RollForward(date, cities, out, err);
    }
};

class Backward final : public BumpMethod {
public:
    bool Bump(double date, const std::string& cities, double& out, std::string& err) const override {
        return RollBackward(date, cities, out, err);
    }
};

// One class serves both modified conventions; the template argument fixes which direction is tried
// first.
template <bool kForward>
class ModifiedBump final : public BumpMethod {
public:
    bool Bump(double date, const std::string& cities, double& out, std::string& err) const override {
        return ModifiedRoll(date, cities, kForward, out, err);
    }
};

// The nearer of the two rolls; a tie goes forward when kTieForward.
template <bool kTieForward>
class NearestBump final : public BumpMethod {
public:
    bool Bump(double date, const std::string& cities, double& out, std::string& err) const override {
        double after = 0;
        double before = 0;
        // Both rolls must succeed, even when one of them alone would settle the answer. On a
        // business day both return the date itself, at distance 0.
        if (!RollForward(date, cities, after, err) || !RollBackward(date, cities, before, err)) return false;
        const double ahead = after - date;
        const double behind = date - before;
        // Over "ZZZ" a Saturday is 2 days from Monday and 1 from Friday, so it goes back, while a
        // Sunday goes forward. A lone Wednesday holiday ties at 1 and 1: Thursday when
        // kTieForward, else Tuesday.
        out = (kTieForward ? ahead <= behind : ahead < behind) ? after : before;
        return true;
    }
};

// These names are the texts that BumpMethodRegistry::Create accepts, so renaming one changes which
// convention names callers can use.
const bool kRegisteredForward = BumpMethodRegistry::Family::Register<Forward>("FORWARD");
const bool kRegisteredBackward = BumpMethodRegistry::Family::Register<Backward>("BACKWARD");
const bool kRegisteredModForward = BumpMethodRegistry::Family::Register<ModifiedBump<true>>("MOD_FORWARD");
const bool kRegisteredModBackward = BumpMethodRegistry::Family::Register<ModifiedBump<false>>("MOD_BACKWARD");
const bool kRegisteredNearestForward = BumpMethodRegistry::Family::Register<NearestBump<true>>("NEAREST_FORWARD");
const bool kRegisteredNearestBackward = BumpMethodRegistry::Family::Register<NearestBump<false>>("NEAREST_BACKWARD");

}  // namespace
