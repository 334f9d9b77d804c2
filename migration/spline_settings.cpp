/*
 * Turns KEY=value elements into a SplineSettings and derives the breakpoints of a fit from it. The
 * Add functions hang setters on a reader that write straight into the caller's settings. The
 * setters for ages, spacing and knots share knotsGiven, which decides whether ScoringBreakpoints
 * copies the given list or spaces the knots itself. The last functions bound the number of knots
 * and basis functions, so that a caller can refuse a fit before building its basis.
 */
#include "migration/spline_settings.h"

#include <algorithm>
#include <cmath>

#include "numeric/penalized_scoring.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

// An int-valued key: the number truncated toward zero; beyond +-1e9 it
// counts as unreadable.
ExtraInfoSetter Whole(int& target, const char* name, std::vector<NumberCheck> checks) {
    // 1e9 fits in a 32-bit int, so a number that passes these two checks can be truncated to int
    // without overflow.
    checks.insert(checks.begin(), {AtLeast(-1e9, ValueNotANumber(name)), AtMost(1e9, ValueNotANumber(name))});
    return WholeNumber(target, std::move(checks), ValueNotANumber(name));
}

}  // namespace

bool SetSplineMinAge(SplineSettings& settings, double value, std::string& err) {
    if (value < 0.0) {
        err = "MinAge < 0";
        return false;
    }
    // A minimum above the limit is lowered, not refused as a maximum is: 2000 becomes 1000.
    // Capping before the cast also keeps huge values within int.
    settings.minAge = static_cast<int>(std::min(value, static_cast<double>(kMaxSplineAge)));
    settings.knotsGiven = false;
    return true;
}

bool SetSplineMaxAge(SplineSettings& settings, double value, std::string& err) {
    if (value < 0.0) {
        err = "MaxAge < 0";
        return false;
    }
    if (value > kMaxSplineAge) {
        err = "MaxAge > 1000";
        return false;
    }
    settings.maxAge = static_cast<int>(value);
    settings.knotsGiven = false;
    return true;
}

bool SetSplineKnots(SplineSettings& settings, const std::string& value, std::string& err) {
    std::vector<double> knots;
    // Parsed into a local list, so that a refused one leaves the settings as they were.
    if (!ParseKnotList(value, knots, err)) return false;
    // The list does not decrease, so its last knot bounds all the others from above; the first may
    // still be negative.
    if (knots.back() < 0.0 || knots.back() > kMaxSplineAge || knots.size() > static_cast<std::size_t>(kMaxSplineKnots)) {
        err = "Err: The knots " + value + " must end at an age from 0 to 1000 and number at most 10000";
        return false;
    }
    settings.knots = knots;
    settings.knotsGiven = true;
    // A list ending at 72.5 gives maxAge 72, while the knots keep 72.5.
    settings.maxAge = static_cast<int>(knots.back());
    return true;
}

ExtraInfoReader& AddKnotKeys(ExtraInfoReader& reader, SplineSettings& settings) {
    // The setters run when the reader reads, after this function has returned, so settings must
    // still exist then.
    SplineSettings* s = &settings;
    const auto age = [s](bool (*set)(SplineSettings&, double, std::string&), const char* name) {
        // Truncation comes before the sign test: -0.5 becomes zero and passes, -1 is refused.
        return Number([s, set](double x, std::string& e) { return set(*s, std::trunc(x), e); }, ValueNotANumber(name));
    };
    return reader.Key("MINAGE", age(&SetSplineMinAge, "MinAge"))
        .Key("MAXAGE", age(&SetSplineMaxAge, "MaxAge"))
        .Key("KNOTSPACING", AndThen(PositiveNumber(settings.knotSpacing, ThenValue("Non-positive knot spacing: "),
                                                   ValueNotANumber("KnotSpacing")),
                                    [s] { s->knotsGiven = false; }))
        .Key("KNOTS", Text([s](const std::string& value, std::string& e) { return SetSplineKnots(*s, value, e); }))
        .Key("DEGREE", Whole(settings.degree, "Degree",
                             {AtLeast(0.0, ThenValue("BSpline degree less than zero: ")),
                              AtMost(20.0, ThenValue("Err: BSpline degree above 20: "))}))
        .Key("ORDER", Whole(settings.penaltyOrder, "Order", {Above(0.0, ThenValue("Penalty order non-positive: "))}));
}

ExtraInfoReader& AddSplineKeys(ExtraInfoReader& reader, SplineSettings& settings) {
    return AddKnotKeys(reader, settings).Key("PENALTY", Number(settings.penalty, {}, ValueNotANumber("Penalty")));
}

ExtraInfoReader& AddMaxItsKey(ExtraInfoReader& reader, SplineSettings& settings) {
    SplineSettings* s = &settings;
    return reader.Key("MAXITS",
                      AndThen(Whole(settings.maxIts, "MaxIts", {Above(0.0, ThenValue("Non-positive MaxIts: "))}),
                              [s] { s->maxIts = std::min(s->maxIts, 1000); }));
}

ExtraInfoReader& AddScoringKeys(ExtraInfoReader& reader, SplineSettings& settings) {
    SplineSettings* s = &settings;
    reader.Key("INFOTYPE", Text([s](const std::string& value, std::string& e) {
        const int code = CriterionCode(ToUpper(value), kCriterionAic);
        if (code < 0) {
            e = "Unknown InfoType: " + value;
            return false;
        }
        s->infoType = code;
        return true;
    }));
    return AddMaxItsKey(reader, settings);
}

bool ScoringBreakpoints(const SplineSettings& settings, std::vector<double>& breakpoints, std::string& err) {
    if (settings.knotsGiven) {
        breakpoints = settings.knots;
    } else {
        const double span = (settings.maxAge - settings.minAge) / settings.knotSpacing;
        // Compared as a double before the cast below, since a tiny spacing gives a quotient that
        // no int can hold.
        if (span > kMaxSplineKnots) {
            err = "Err: Knot spacing " + FormatNumber(settings.knotSpacing) + " gives more than 10000 knots";
            return false;
        }
        // Ages 0 to 90 with spacing 4 give span 22.5 and count 23: knots 0, 4, .. 88, then 90
        // after a gap of 2.
        const int count = static_cast<int>(std::ceil(span));
        breakpoints.clear();
        for (int i = 0; i < count; ++i) breakpoints.push_back(settings.minAge + i * settings.knotSpacing);
        breakpoints.push_back(settings.maxAge);
    }
    // MinAge 50, MaxAge 40 and spacing 3 give count -3, so the loop adds nothing and only the
    // breakpoint 40 is left.
    if (breakpoints.size() < 2) {
        err = "BSplines: less than 2 knots";
        return false;
    }
    return true;
}

bool UniformKnotCount(double span, double spacing, int& count, std::string& err) {
    const double intervals = std::trunc(span / spacing);
    if (intervals > kMaxSplineKnots) {
        err = "Err: Knot spacing " + FormatNumber(spacing) + " gives more than 10000 knots";
        return false;
    }
    // Negated so that a NaN quotient (0 / 0) fails here; it slips through the test above because
    // comparisons with NaN are false.
    if (!(intervals >= 1.0)) {
        err = "BSplines: less than 2 knots";
        return false;
    }
    count = static_cast<int>(intervals);
    return true;
}

bool CheckSplineBasisSize(const std::string& method, std::size_t breakpoints, int degree, std::string& err) {
    // At degree 3, 248 breakpoints give 250 functions and pass; 249 are refused.
    const double count = static_cast<double>(breakpoints) + degree - 1.0;
    if (count <= kMaxSplineBasis) return true;
    err = "Err: " + method + ": the knots give " + FormatNumber(count) + " B-spline basis functions; at most " +
          IntToString(kMaxSplineBasis) + " are allowed";
    return false;
}

