#include <cstdlib>
#include <limits>

#include "calendar/calendar.h"
#include "store/text.h"

namespace {

constexpr const char* kCountCharacters = "+-0123456789";

std::string MalformedInterval(const std::string& text) {
    return "Err: '" + text + "' is not a correctly formatted interval.";
}

// The count of a step: a whole integer whose negation also fits in an int,
// so that later sign changes cannot overflow. Runs such as "+-" or "1-2",
// and counts beyond +-2147483647, are refused.
bool ReadCount(const std::string& run, int& count) {
    int value = 0;
    if (!ParseInt(run, value) || value == std::numeric_limits<int>::min()) return false;
    count = value;
    return true;
}

// Appends the steps of an interval body (the text after any code).
bool ParseSteps(const std::string& body, std::vector<std::string>& units, std::vector<int>& counts) {
    std::size_t p = 0;
    for (;;) {
        const std::size_t t = body.find_first_not_of(kCountCharacters, p);
        if (t == std::string::npos || t == p) return false;
        int count = 0;
        if (!ReadCount(body.substr(p, t - p), count)) return false;
        const std::size_t found = body.find_first_of(kCountCharacters, t);
        const std::size_t l = found == std::string::npos ? body.size() : found;
        counts.push_back(count);
        units.push_back(body.substr(t, l - t));
        if (l == body.size()) return true;
        p = l;
    }
}

// The fixed interval of a named frequency, or null.
const char* NamedFrequency(const std::string& frequency, bool forward) {
    struct Named {
        const char* m_Name;
        const char* m_Forward;
        const char* m_Backward;
    };
    static const Named kNamed[] = {
        {"ANNUALLY", "1Y", "-1Y"}, {"SEMI", "6M", "-6M"},   {"QUARTERLY", "3M", "-3M"},
        {"MONTHLY", "1M", "-1M"},  {"WEEKLY", "7D", "-7D"}, {"DAILY", "1D", "-1D"},
    };
    for (const Named& named : kNamed) {
        if (frequency == named.m_Name) return forward ? named.m_Forward : named.m_Backward;
    }
    return nullptr;
}

}  // namespace

bool ParseInterval(const std::string& text, std::string& calendarCode, std::vector<std::string>& units,
                   std::vector<int>& counts, std::string& err) {
    if (text.empty()) {
        err = "Err: Empty interval string.";
        return false;
    }
    const std::vector<std::string> pieces = Split(text, ':');
    if (pieces.size() > 2) {
        err = MalformedInterval(text);
        return false;
    }
    calendarCode = pieces.size() == 1 ? "G" : pieces[0];
    units.clear();
    counts.clear();
    if (!ParseSteps(pieces.back(), units, counts)) {
        err = MalformedInterval(text);
        return false;
    }
    return true;
}

bool FrequencyToInterval(const std::string& frequency, double direction, std::string& interval, std::string& err) {
    if (!(direction > 0) && !(direction < 0)) {
        err = "Err: Direction cannot equal zero.";
        return false;
    }
    const bool forward = direction > 0;
    if (const char* named = NamedFrequency(frequency, forward)) {
        interval = named;
        return true;
    }
    std::string code;
    std::vector<std::string> units;
    std::vector<int> counts;
    if (!ParseInterval(frequency, code, units, counts, err)) return false;
    std::string result = code + ":";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const int magnitude = std::abs(counts[i]);
        result += IntToString(forward ? magnitude : -magnitude) + units[i];
    }
    interval = std::move(result);
    return true;
}
