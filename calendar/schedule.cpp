/*
 * Generates the dates of a schedule between a start and an end, forward or backward. The anchor is
 * first rolled inside the period, regular dates are then stepped from it, and finally the dates
 * are bumped, joined by the two ends, sorted and freed of repeats. The public functions differ in
 * their input: an interval, a frequency with a direction, or property values; they all end in
 * Generate. Each stage returns false with err set, and the first failure stops the rest.
 */
#include <algorithm>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"

namespace {

std::string TooManyDates(const std::string& interval, double start, double end) {
    return "Err: GenDates: more than " + DayText(kMaxScheduleDates) + " dates of interval " + interval + " from " +
           DayText(start) + " to " + DayText(end) + ".";
}

// Rolls the anchor by the interval until it lies strictly inside the period
// on the side the generation starts from (after start going forward,
// before end going backward). A step that does not move inward fails with
// rollMessage.
bool RollAnchor(double& anchor, double start, double end, const std::string& interval, const IntervalSteps& steps,
                const std::string& cities, bool forward, const std::string& rollMessage, std::string& err) {
    // An anchor equal to the near end is rolled too, since FinishSchedule adds the ends itself.
    // Going forward from start 100 with steps of 30 days, an anchor of 80 becomes 110; one of 120
    // stays.
    for (double rolled = 0; forward ? anchor <= start : anchor >= end; ++rolled) {
        if (rolled == kMaxScheduleDates) {
            err = TooManyDates(interval, start, end);
            return false;
        }
        double next = 0;
        if (!steps.Add(anchor, cities, next, err)) return false;
        // Written as a negated comparison so that a step of zero, a step the wrong way and a NaN
        // all fail; otherwise the loop would run on to the limit or end on a meaningless date.
        if (forward ? !(next > anchor) : !(next < anchor)) {
            err = rollMessage;
            return false;
        }
        anchor = next;
    }
    return true;
}

// The regular dates from the anchor while they lie inside the period, each
// stepped from the previous one. A step that does not move onward fails with
// stepMessage.
bool RegularDates(double anchor, double start, double end, const std::string& interval, const IntervalSteps& steps,
                  const std::string& cities, bool forward, const std::string& stepMessage, std::vector<double>& out,
                  std::string& err) {
    out.clear();
    // Both ends are excluded, because they take endBump and the regular dates regularBump.
    for (double d = anchor; forward ? d < end : d > start;) {
        // The limit is tested only when another date is due, so a schedule with exactly
        // kMaxScheduleDates regular dates still succeeds.
        if (static_cast<double>(out.size()) == kMaxScheduleDates) {
            err = TooManyDates(interval, start, end);
            return false;
        }
        // Dates are stored and stepped unbumped; bumping waits for FinishSchedule, so a shift for
        // a holiday does not carry over into later dates.
        out.push_back(d);
        double next = 0;
        if (!steps.Add(d, cities, next, err)) return false;
        if (forward ? !(next > d) : !(next < d)) {
            err = stepMessage;
            return false;
        }
        d = next;
    }
    return true;
}

// Bumps the regular dates and the ends, adds the ends, and sorts without
// repeats.
bool FinishSchedule(double start, double end, const std::string& regularBump, const std::string& endBump,
                    const std::string& cities, std::vector<double>& out, std::string& err) {
    double bumpedStart = 0;
    double bumpedEnd = 0;
    if (!BumpDate(start, cities, endBump, bumpedStart, err) || !BumpDate(end, cities, endBump, bumpedEnd, err)) {
        return false;
    }
    const std::unique_ptr<BumpMethod> bump = CreateBump(regularBump, err);
    if (!bump) return false;
    for (double& d : out) {
        if (!bump->Bump(d, cities, d, err)) return false;
    }
    out.push_back(bumpedStart);
    out.push_back(bumpedEnd);
    // Backward generation yields descending dates and a bump can carry a date onto or past its
    // neighbour, so sorting comes first; unique drops only adjacent equals. If 104 and 105 are
    // both bumped to 106 and the end is 106, a single 106 remains.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

bool Generate(double start, double anchor, double end, const std::string& interval, const std::string& regularBump,
              const std::string& endBump, const std::string& cities, bool forward, std::vector<double>& out,
              std::string& err) {
    const std::string rollMessage = forward ? "Err: Interval " + interval + " is not postive in GenDates."
                                            : "Err: Interval " + interval + " is not negative in backwards GenDates.";
    const std::string stepMessage = forward ? "Err: Interval " + interval + " is not positive in GenDates."
                                            : "Err: Interval " + interval + " is not negative in backward GenDates.";
    // Every step is plain calendar arithmetic over the cities: business-day
    // steps count their holidays, nothing is bumped.
    IntervalSteps steps;
    // With start 100, end 200, anchor 80 and steps of 30 days, the anchor rolls to 110, the
    // regular dates are 110, 140 and 170, and the ends complete them. Backward from anchor 200
    // with steps of -30 gives the same dates.
    return steps.Parse(interval, err) &&
           RollAnchor(anchor, start, end, interval, steps, cities, forward, rollMessage, err) &&
           RegularDates(anchor, start, end, interval, steps, cities, forward, stepMessage, out, err) &&
           FinishSchedule(start, end, regularBump, endBump, cities, out, err);
}

}  // namespace

bool GenDatesForward(double start, double anchor, double end, const std::string& interval,
                     const std::string& regularBump, const std::string& endBump, const std::string& cities,
                     std::vector<double>& out, std::string& err) {
    return Generate(start, anchor, end, interval, regularBump, endBump, cities, true, out, err);
}

bool GenDatesBackward(double start, double anchor, double end, const std::string& interval,
                      const std::string& regularBump, const std::string& endBump, const std::string& cities,
                      std::vector<double>& out, std::string& err) {
    return Generate(start, anchor, end, interval, regularBump, endBump, cities, false, out, err);
}

bool GenDates(double start, double anchor, double end, const std::string& frequency, const std::string& regularBump,
              const std::string& endBump, const std::string& cities, double direction, std::vector<double>& out,
              std::string& err) {
    std::string interval;
    // The direction also goes into the interval text, whose sign has to agree with the generator
    // chosen below, or the first step fails. Zero counts as backward in that choice.
    if (!FrequencyToInterval(frequency, direction, interval, err)) return false;
    return direction > 0 ? GenDatesForward(start, anchor, end, interval, regularBump, endBump, cities, out, err)
                         : GenDatesBackward(start, anchor, end, interval, regularBump, endBump, cities, out, err);
}

bool GenDatesOfPropertyValues(const PropertyValue& start, const PropertyValue& anchor, const PropertyValue& end,
                              const std::string& frequency, const std::string& regularBump,
                              const std::string& endBump, const std::string& cities, double direction,
                              PropertyVector& out, std::string& err) {
    double from = 0;
    double at = 0;
    double to = 0;
    std::string calendarCode;
    // Only the start's calendar code is kept, and it decides the calendar of the results; anchor
    // and end serve just as days.
    if (!ReadDateValue(start, kStartDateMessage, from, calendarCode, err) || !PropertyValueToDate(anchor, at, err) ||
        !PropertyValueToDate(end, to, err)) {
        return false;
    }
    std::vector<double> dates;
    if (!GenDates(from, at, to, frequency, regularBump, endBump, cities, direction, dates, err)) return false;
    PropertyVector values;
    for (double d : dates) {
        PropertyValue value;
        if (!FixedToPropertyValue(d, calendarCode, value, err)) return false;
        values.push_back(std::move(value));
    }
    // Assigned only after each date has been converted, so a failure leaves the caller's vector
    // unchanged.
    out = std::move(values);
    return true;
}
