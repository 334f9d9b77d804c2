/*
 * Turns two dates into a fraction of a year by a named method. A name that carries the fraction
 * itself is answered without counting; other names are looked up in the registry, and the method
 * found there supplies the days and the basis to divide them by.
 */
#include "calendar/calendar.h"
#include "store/text.h"

namespace {

// The fraction of a "NUMBER_a" or "NUMBER_a/b" text: exactly two "_" parts,
// the second one number or two with a non-zero denominator.
bool FixedFraction(const std::string& method, double& out) {
    if (method.rfind("NUMBER_", 0) != 0) return false;
    const std::vector<std::string> parts = Split(method, '_');
    if (parts.size() != 2) return false;
    const std::vector<std::string> pieces = Split(parts[1], '/');
    double a = 0;
    // "NUMBER_1/4" gives the pieces 1 and 4 and so 0.25; "NUMBER_0.5" has one piece and gives 0.5.
    if (pieces.empty() || pieces.size() > 2 || !ParseDouble(pieces[0], a)) return false;
    if (pieces.size() == 1) {
        out = a;
        return true;
    }
    double b = 0;
    if (!ParseDouble(pieces[1], b) || b == 0) return false;
    out = a / b;
    return true;
}

}  // namespace

bool DayCountFraction(double start, double end, const std::string& method, const std::string& cities, double& out,
                      std::string& err) {
    // A malformed number such as "NUMBER_1/0" is not refused here but goes on to the registry like
    // any other name.
    if (FixedFraction(method, out)) return true;
    const std::unique_ptr<DayCountMethod> dayCount = DayCountRegistry::Create(method);
    if (!dayCount) {
        err = "Err: Daycount " + method + " is not a recognised daycount method.";
        return false;
    }
    double days = 0;
    double basis = 0;
    if (!dayCount->Count(start, end, cities, days, basis, err)) return false;
    out = days / basis;
    return true;
}

bool DayCountFractionOfPropertyValues(const PropertyValue& start, const PropertyValue& end, const std::string& method,
                                      const std::string& cities, PropertyValue& out, std::string& err) {
    double from = 0;
    double to = 0;
    double fraction = 0;
    // Both dates are converted before the method is looked at, so even a NUMBER_ method needs two
    // valid dates. The first failure stops the chain and leaves its message in err.
    if (!PropertyValueToDate(start, from, err) || !PropertyValueToDate(end, to, err) ||
        !DayCountFraction(from, to, method, cities, fraction, err)) {
        return false;
    }
    out = PropertyValue(fraction);
    return true;
}
