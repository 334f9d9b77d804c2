// The 30/360 day counts: every month counted as 30 days, the year as 360.
#include "calendar/calendar.h"

namespace {

// 360 (Y2 - Y1) + 30 (M2 - M1) + (D2' - D1') for the adjusted days.
double ThirtyDays(const std::vector<double>& a, double d1, const std::vector<double>& b, double d2) {
    return 360 * (b[0] - a[0]) + 30 * (b[1] - a[1]) + (d2 - d1);
}

// The bond basis: a 31st start counts as the 30th, and a 31st end too when
// the start (unadjusted) is the 30th or 31st.
double BondBasisDays(double start, double end) {
    const std::vector<double> a = GregorianFromFixed(start);
    const std::vector<double> b = GregorianFromFixed(end);
    const double d1 = a[2] == 31 ? 30 : a[2];
    const double d2 = b[2] == 31 && a[2] >= 30 ? 30 : b[2];
    return ThirtyDays(a, d1, b, d2);
}

class Thirty360 final : public DayCountMethod {
public:
    bool Count(double start, double end, const std::string&, double& days, double& basis,
               std::string&) const override {
        days = BondBasisDays(start, end);
        basis = 360;
        return true;
    }
};

// The bond-basis count and one day more.
class Thirty360PlusOne final : public DayCountMethod {
public:
    bool Count(double start, double end, const std::string&, double& days, double& basis,
               std::string&) const override {
        days = BondBasisDays(start, end) + 1;
        basis = 360;
        return true;
    }
};

// The Eurobond basis: every 31st counts as the 30th.
class Thirty360European final : public DayCountMethod {
public:
    bool Count(double start, double end, const std::string&, double& days, double& basis,
               std::string&) const override {
        const std::vector<double> a = GregorianFromFixed(start);
        const std::vector<double> b = GregorianFromFixed(end);
        days = ThirtyDays(a, a[2] == 31 ? 30 : a[2], b, b[2] == 31 ? 30 : b[2]);
        basis = 360;
        return true;
    }
};

const bool kRegisteredThirty = DayCountRegistry::Family::Register<Thirty360>("30/360");
const bool kRegisteredEuropean = DayCountRegistry::Family::Register<Thirty360European>("30E/360");
const bool kRegisteredPlusOne = DayCountRegistry::Family::Register<Thirty360PlusOne>("30/360+1");

}  // namespace
