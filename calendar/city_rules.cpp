// Evaluating the rules of a "CITY" object: is one day a holiday, and which
// days of a range are.
#include <algorithm>
#include <cmath>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"
#include "store/text.h"

namespace {

// The most frequency or year steps one rule takes from its anchor towards a
// day or a range: a weekly rule reaches 1,900 years, a daily one 270.
constexpr int kMaxRuleSteps = 100000;

// Plain calendar arithmetic: no holidays, no bump.
bool AddPlain(double day, const std::string& interval, double& out, std::string& err) {
    return AddIntervalToDate(day, interval, "NUL", "NO_BUMP", out, err);
}

bool SameDay(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void SortUnique(std::vector<double>& days) {
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
}

// The holiday a fixed-date rule gives for an anchor date: the anchor plus
// the rule's offset, bumped.
template <class Rule>
bool FixedDateOccurrence(const Rule& rule, double anchor, double& out, std::string& err) {
    double day = anchor;
    if (rule.m_HasOffset && !AddPlain(anchor, rule.m_Offset, day, err)) return false;
    return BumpDate(day, rule.m_BumpCity, rule.m_Bump, out, err);
}

// The step of a rule's frequency in the direction s.
template <class Rule>
bool FrequencyStep(const Rule& rule, double s, IntervalSteps& step, std::string& err) {
    std::string interval;
    return FrequencyToInterval(rule.m_Frequency, s, interval, err) && step.Parse(interval, err);
}

// Moves the anchor one step of the frequency and takes its occurrence;
// moved is false, and nothing changes, when the step leaves the anchor where
// it is.
template <class Rule>
bool StepAnchor(const Rule& rule, const IntervalSteps& step, double& anchor, double& occurrence, bool& moved,
                std::string& err) {
    double next = 0;
    if (!step.Add(anchor, "NUL", next, err)) return false;
    moved = next != anchor;
    if (!moved) return true;
    anchor = next;
    return FixedDateOccurrence(rule, anchor, occurrence, err);
}

// The holiday a fixed-day rule gives in a Gregorian year: the rule's weekday
// on or after its day of the month, Number - 1 weeks on, offset and bumped.
template <class Rule>
bool FixedDayOccurrence(const Rule& rule, double year, double& out, std::string& err) {
    const double first = FixedFromGregorian(year, rule.m_Month, rule.m_MonthDay);
    double day = KDayOnOrAfter(rule.m_Weekday, first) + 7 * (rule.m_Number - 1);
    if (rule.m_HasOffset && !AddPlain(day, rule.m_Offset, day, err)) return false;
    return BumpDate(day, rule.m_BumpCity, rule.m_Bump, out, err);
}

}  // namespace

// Marks a question as being answered for as long as it lives. A question
// already open further up the call cannot be answered: its answer would
// depend on itself.
class ObjHolidayCity::OpenQuestion {
public:
    OpenQuestion(const ObjHolidayCity& city, const Question& question) : m_City(city) {
        const auto same = [&](const Question& open) {
            return open.m_Range == question.m_Range && SameDay(open.m_From, question.m_From) &&
                   SameDay(open.m_To, question.m_To);
        };
        m_Entered = std::none_of(city.m_Open.begin(), city.m_Open.end(), same);
        if (m_Entered) city.m_Open.push_back(question);
    }
    ~OpenQuestion() {
        if (m_Entered) m_City.m_Open.pop_back();
    }
    OpenQuestion(const OpenQuestion&) = delete;
    OpenQuestion& operator=(const OpenQuestion&) = delete;

    bool Entered(std::string& err) const {
        if (!m_Entered) {
            err = "Err: Holiday city " + m_City.m_City + " depends on itself through BumpCity or IncludeCities.";
        }
        return m_Entered;
    }

private:
    const ObjHolidayCity& m_City;
    bool m_Entered = false;
};

std::string ObjHolidayCity::TooManySteps(const char* table, double target) const {
    return "Err: Holiday city " + m_City + ": a " + table + " row needs more than " + IntToString(kMaxRuleSteps) +
           " steps to reach day " + DayText(target) + ".";
}

bool ObjHolidayCity::IsHoliday(double date, bool& out, std::string& err) const {
    const OpenQuestion question(*this, {false, date, date});
    if (!question.Entered(err)) return false;
    out = IsWeekend(date) || IsListed(date);
    for (const FixedDateRule& rule : m_FixedDate) {
        if (out) return true;
        if (rule.m_Window.Contains(date) && !FixedDateFalls(rule, date, out, err)) return false;
    }
    for (const FixedDayRule& rule : m_FixedDay) {
        if (out) return true;
        if (rule.m_Window.Contains(date) && !FixedDayFalls(rule, date, out, err)) return false;
    }
    if (out || !m_HasIncludeCities) return true;
    return IsHolidayCities(date, m_IncludeCities, out, err);
}

bool ObjHolidayCity::IsWeekend(double x) const {
    const double weekday = DayOfWeekFromFixed(x);
    return std::any_of(m_Weekend.begin(), m_Weekend.end(), [&](const WeekendRule& rule) {
        return rule.m_Weekday == weekday && rule.m_Window.Contains(x);
    });
}

bool ObjHolidayCity::IsListed(double x) const { return std::binary_search(m_Holidays.begin(), m_Holidays.end(), x); }

// Walks the anchor by the frequency from the rule's date towards x until an
// occurrence reaches or passes it; a step that does not move ends the walk.
bool ObjHolidayCity::FixedDateFalls(const FixedDateRule& rule, double x, bool& out, std::string& err) const {
    double anchor = rule.m_Date;
    double occurrence = 0;
    if (!FixedDateOccurrence(rule, anchor, occurrence, err)) return false;
    const double s = occurrence < x ? 1.0 : -1.0;
    IntervalSteps step;
    if (occurrence != x && !FrequencyStep(rule, s, step, err)) return false;
    for (int steps = 0; (x - occurrence) * s > 0; ++steps) {
        if (steps == kMaxRuleSteps) {
            err = TooManySteps("FixedDateHolidays", x);
            return false;
        }
        bool moved = false;
        if (!StepAnchor(rule, step, anchor, occurrence, moved, err)) return false;
        if (!moved) break;
    }
    out = occurrence == x;
    return true;
}

// Walks the year from x's own year towards x until an occurrence reaches or
// passes it.
bool ObjHolidayCity::FixedDayFalls(const FixedDayRule& rule, double x, bool& out, std::string& err) const {
    double year = GregorianYearFromFixed(x);
    double occurrence = 0;
    if (!FixedDayOccurrence(rule, year, occurrence, err)) return false;
    const double s = occurrence < x ? 1.0 : -1.0;
    for (int steps = 0; (x - occurrence) * s > 0; ++steps) {
        if (steps == kMaxRuleSteps) {
            err = TooManySteps("FixedDayHolidays", x);
            return false;
        }
        year += s;
        if (!FixedDayOccurrence(rule, year, occurrence, err)) return false;
    }
    out = occurrence == x;
    return true;
}

bool ObjHolidayCity::ListHolidays(double from, double to, std::vector<double>& out, std::string& err) const {
    const OpenQuestion question(*this, {true, from, to});
    if (!question.Entered(err)) return false;
    ListWeekend(from, to, out);
    std::vector<double> list;
    if (!ListFixedDate(from, to, list, err)) return false;
    MergeDates(list, out);
    if (!ListFixedDay(from, to, list, err)) return false;
    MergeDates(list, out);
    if (m_HasIncludeCities) {
        if (!HolidaysBetweenCities(from, to, m_IncludeCities, list, err)) return false;
        MergeDates(list, out);
    }
    ListListed(from, to, list);
    MergeDates(list, out);
    return true;
}

void ObjHolidayCity::ListWeekend(double from, double to, std::vector<double>& out) const {
    out.clear();
    for (const WeekendRule& rule : m_Weekend) {
        const double hi = std::min(to, rule.m_Window.m_End);
        for (double d = KDayOnOrAfter(rule.m_Weekday, std::max(from, rule.m_Window.m_Start)); d <= hi; d += 7) {
            out.push_back(d);
        }
    }
    SortUnique(out);
}

bool ObjHolidayCity::ListFixedDate(double from, double to, std::vector<double>& out, std::string& err) const {
    out.clear();
    for (const FixedDateRule& rule : m_FixedDate) {
        const double lo = std::max(from, rule.m_Window.m_Start);
        const double hi = std::min(to, rule.m_Window.m_End);
        if (lo > hi) continue;
        // Forward from the anchor while occurrences lie at or before hi,
        // then backward while they lie at or after lo.
        for (const double s : {1.0, -1.0}) {
            IntervalSteps step;
            if (!FrequencyStep(rule, s, step, err)) return false;
            double anchor = rule.m_Date;
            double occurrence = 0;
            if (!FixedDateOccurrence(rule, anchor, occurrence, err)) return false;
            for (int steps = 0; s > 0 ? occurrence <= hi : occurrence >= lo; ++steps) {
                if (lo <= occurrence && occurrence <= hi) out.push_back(occurrence);
                if (steps == kMaxRuleSteps) {
                    err = TooManySteps("FixedDateHolidays", s > 0 ? hi : lo);
                    return false;
                }
                bool moved = false;
                if (!StepAnchor(rule, step, anchor, occurrence, moved, err)) return false;
                if (!moved) break;
            }
        }
    }
    SortUnique(out);
    return true;
}

bool ObjHolidayCity::ListFixedDay(double from, double to, std::vector<double>& out, std::string& err) const {
    out.clear();
    const double firstYear = GregorianYearFromFixed(from);
    for (const FixedDayRule& rule : m_FixedDay) {
        const double lo = std::max(from, rule.m_Window.m_Start);
        const double hi = std::min(to, rule.m_Window.m_End);
        if (lo > hi) continue;
        // Forward from the year of from while occurrences lie at or before
        // hi, then backward from it while they lie at or after lo.
        for (const double s : {1.0, -1.0}) {
            double year = firstYear;
            double occurrence = 0;
            if (!FixedDayOccurrence(rule, year, occurrence, err)) return false;
            for (int steps = 0; s > 0 ? occurrence <= hi : occurrence >= lo; ++steps) {
                if (lo <= occurrence && occurrence <= hi) out.push_back(occurrence);
                if (steps == kMaxRuleSteps) {
                    err = TooManySteps("FixedDayHolidays", s > 0 ? hi : lo);
                    return false;
                }
                year += s;
                if (!FixedDayOccurrence(rule, year, occurrence, err)) return false;
            }
        }
    }
    SortUnique(out);
    return true;
}

void ObjHolidayCity::ListListed(double from, double to, std::vector<double>& out) const {
    out.assign(std::lower_bound(m_Holidays.begin(), m_Holidays.end(), from),
               std::upper_bound(m_Holidays.begin(), m_Holidays.end(), to));
}
