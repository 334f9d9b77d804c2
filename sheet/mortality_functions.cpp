// Worksheet functions on mortality objects: survival, deaths, rates,
// probabilities, years lived, life expectancy, cause-specific and
// single-decrement measures, build-method parameters and scenarios.
#include <string>
#include <string_view>
#include <vector>

#include "mortality/mortality.h"
#include "sheet/answer.h"
#include "sheet/arguments.h"

namespace {

// These texts reach the cell as they stand and the tests compare them letter for letter, so even a
// full stop matters. xlCreateScenarioMort has handle messages of its own, without the full stop.
constexpr const char* kHandleMessage = "Err: Could not convert MortHandle to a string.";
constexpr const char* kAgeMessage = "Err: Could not convert Age to a float.";
constexpr const char* kIntervalMessage = "Err: Could not convert AgeInterval to a float.";
// The Cause messages differ from function to function.
constexpr const char* kCauseMessage = "Err: Could not convert Cause to a string";
// Used by xlSurvFrac, xlDeathDist, xlDyingProb and xlSDSurvFrac. The tests expect exactly this
// spelling.
constexpr const char* kCauseMessageMisspelt = "Err: Coudl not convert Cause to a string";
// Used by xlSDYearsLived and xlSDYearsLivedAfter; it differs from kCauseMessage by the final full
// stop alone.
constexpr const char* kCauseMessageStop = "Err: Could not convert Cause to a string.";

// Taken when AgeInterval is Missing, so Age 30 alone asks about [30, 31).
constexpr double kDefaultInterval = 1.0;

// The measure's number, or null to pass its message on.
template <class Measure>
HostResult NumberFrom(Measure&& measure) {
    // The measure writes its result here and returns whether it succeeded. On failure the number
    // is dropped, and the message that the caller's lambda handed to the measure is what remains
    // to be shown.
    double out = 0.0;
    return measure(out) ? NewHostNumber(out) : nullptr;
}

// The measures are template arguments, so that each worksheet function calls
// its own directly rather than through a pointer held at run time.
using CauseAgeMeasure = bool (*)(std::string_view, const std::string&, double, double&, std::string&);
using IntervalMeasure = bool (*)(std::string_view, double, double, double&, std::string&);
using CauseIntervalMeasure = bool (*)(std::string_view, const std::string&, double, double, double&, std::string&);

// MortHandle, Age, AgeInterval (default 1), Cause (optional): the plain
// measure without a cause, the cause form with one.
template <IntervalMeasure plain, CauseIntervalMeasure byCause>
HostValue* AnswerIntervalWithCause(HostValue* handle, HostValue* age, HostValue* interval, HostValue* cause) {
    // Returning null from the lambda means that the answer is the text in message, so each path
    // that returns null must have filled it first.
    return AnswerCell([&](std::string& message) -> HostResult {
        // The measures take the handle as a view, so h has to stay alive until the measure has
        // returned. It is declared outside the inner lambdas for that reason.
        HostText h;
        double x = 0.0, n = 0.0;
        // The checks stop at the first failure, so the order of the operands decides which message
        // the cell shows when several arguments are wrong: handle, then age, then interval.
        if (!ReadText(handle, h, kHandleMessage, message) || !ReadNumber(age, x, kAgeMessage, message) ||
            !ReadOptionalNumber(interval, kDefaultInterval, n, kIntervalMessage, message)) {
            return nullptr;
        }
        // Only a Missing cause selects the plain measure. Any other value must read as a text, so
        // a number in this place gives kCauseMessage instead of being ignored.
        if (IsMissing(cause)) return NumberFrom([&](double& out) { return plain(h.View(), x, n, out, message); });
        std::string causes;
        if (!ReadText(cause, causes, kCauseMessage, message)) return nullptr;
        return NumberFrom([&](double& out) { return byCause(h.View(), causes, x, n, out, message); });
    });
}

// MortHandle, Age, AgeInterval (default 1).
template <IntervalMeasure measure>
HostValue* AnswerInterval(HostValue* handle, HostValue* age, HostValue* interval) {
    return AnswerCell([&](std::string& message) -> HostResult {
        HostText h;
        double x = 0.0, n = 0.0;
        // The interval is the one optional argument here: Missing gives n = 1, while anything else
        // that is not a number ends with kIntervalMessage.
        if (!ReadText(handle, h, kHandleMessage, message) || !ReadNumber(age, x, kAgeMessage, message) ||
            !ReadOptionalNumber(interval, kDefaultInterval, n, kIntervalMessage, message)) {
            return nullptr;
        }
        return NumberFrom([&](double& out) { return measure(h.View(), x, n, out, message); });
    });
}

// MortHandle, Cause (required), Age.
template <CauseAgeMeasure measure>
HostValue* AnswerCauseAge(HostValue* handle, HostValue* cause, HostValue* age, const char* causeMessage) {
    // The cause message is passed at run time because the functions that share this body word it
    // differently. The measure itself stays a template argument.
    return AnswerCell([&](std::string& message) -> HostResult {
        HostText h;
        std::string causes;
        double x = 0.0;
        // Cause is read before Age, following the order of the worksheet arguments. A Missing
        // cause fails here, as there is no plain form to fall back on.
        if (!ReadText(handle, h, kHandleMessage, message) || !ReadText(cause, causes, causeMessage, message) ||
            !ReadNumber(age, x, kAgeMessage, message)) {
            return nullptr;
        }
        return NumberFrom([&](double& out) { return measure(h.View(), causes, x, out, message); });
    });
}

// The node table of a curve: one row per node holding its age, S and Y.
HostResult NodeTable(const std::string& handle, std::string& message) {
    // Three parallel vectors, one entry per node. The loop runs over the ages and indexes the
    // other two with the same i, so SurvFracCurve must fill all three to the same length.
    std::vector<double> ages, sf, years;
    if (!SurvFracCurve(handle, ages, sf, years, message)) return nullptr;
    PropertyMatrix rows;
    rows.reserve(ages.size());
    for (std::size_t i = 0; i < ages.size(); ++i) {
        rows.push_back(PropertyVector{PropertyValue(ages[i]), PropertyValue(sf[i]), PropertyValue(years[i])});
    }
    // Here true keeps each inner vector as a row of the result. xlGetMortParams passes false,
    // which makes each inner vector a column.
    return NewHostArray(rows, true, message);
}

}  // namespace

// Answers in one of three forms: the node table without an age, the survival fraction at an age,
// or the same by cause. The handle is read first since all three need it, and it is held as a
// std::string because NodeTable takes one.
OMBRY_EXPORT HostValue* xlSurvFrac(HostValue* handle, HostValue* age, HostValue* cause) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string h, causes;
        double x = 0.0;
        if (!ReadText(handle, h, kHandleMessage, message)) return nullptr;
        // Without an age the cause is not read.
        if (IsMissing(age)) return NodeTable(h, message);
        // Reached when an age was given, so a value that is not a number is an error and does not
        // fall back to the table.
        if (!ReadNumber(age, x, kAgeMessage, message)) return nullptr;
        if (IsMissing(cause)) return NumberFrom([&](double& out) { return SurvFrac(h, x, out, message); });
        if (!ReadText(cause, causes, kCauseMessageMisspelt, message)) return nullptr;
        return NumberFrom([&](double& out) { return SurvFracByCause(h, causes, x, out, message); });
    });
}

// Both measures are fixed at compile time. Their parameter lists differ by the cause, so giving
// the two template arguments in the wrong order does not compile.
OMBRY_EXPORT HostValue* xlDeathRate(HostValue* handle, HostValue* age, HostValue* interval, HostValue* cause) {
    return AnswerIntervalWithCause<&DeathRate, &DeathRateByCause>(handle, age, interval, cause);
}

OMBRY_EXPORT HostValue* xlDeaths(HostValue* handle, HostValue* age, HostValue* interval, HostValue* cause) {
    return AnswerIntervalWithCause<&Deaths, &DeathsByCause>(handle, age, interval, cause);
}

OMBRY_EXPORT HostValue* xlDeathProb(HostValue* handle, HostValue* age, HostValue* interval, HostValue* cause) {
    return AnswerIntervalWithCause<&DeathProb, &DeathProbByCause>(handle, age, interval, cause);
}

// Takes no cause, so it goes through the shorter helper. The interval still defaults to one year.
OMBRY_EXPORT HostValue* xlSurvProb(HostValue* handle, HostValue* age, HostValue* interval) {
    return AnswerInterval<&SurvProb>(handle, age, interval);
}

OMBRY_EXPORT HostValue* xlYearsLived(HostValue* handle, HostValue* age, HostValue* interval) {
    return AnswerInterval<&YearsLived>(handle, age, interval);
}

// There is no interval, as the measure is open-ended, and Age is required: a Missing one gives
// kAgeMessage.
OMBRY_EXPORT HostValue* xlYearsLivedAfter(HostValue* handle, HostValue* age) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string h;
        double x = 0.0;
        if (!ReadText(handle, h, kHandleMessage, message) || !ReadNumber(age, x, kAgeMessage, message)) {
            return nullptr;
        }
        return NumberFrom([&](double& out) { return YearsLivedAfter(h, x, out, message); });
    });
}

// Age may be left out and is then 0, which gives the life expectancy at birth. An age that is
// present but not a number still gives kAgeMessage.
OMBRY_EXPORT HostValue* xlLifeExp(HostValue* handle, HostValue* age) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string h;
        double x = 0.0;
        if (!ReadText(handle, h, kHandleMessage, message) ||
            !ReadOptionalNumber(age, 0.0, x, kAgeMessage, message)) {
            return nullptr;
        }
        return NumberFrom([&](double& out) { return LifeExp(h, x, out, message); });
    });
}

OMBRY_EXPORT HostValue* xlGetMortParams(HostValue* handle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string h;
        PropertyMatrix params;
        // GetMortParams runs only once the handle has been read. Either failure has set the
        // message by the time null is returned.
        if (!ReadText(handle, h, kHandleMessage, message) || !GetMortParams(h, params, message)) return nullptr;
        // One column per parameter: its name on top, its values below.
        return NewHostArray(params, false, message);
    });
}

// Chooses between the plain and the cause form as xlSurvFrac does, but Age is required, so a
// Missing age is an error here and gives no table.
OMBRY_EXPORT HostValue* xlDeathDist(HostValue* handle, HostValue* age, HostValue* cause) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string h, causes;
        double x = 0.0;
        if (!ReadText(handle, h, kHandleMessage, message) || !ReadNumber(age, x, kAgeMessage, message)) {
            return nullptr;
        }
        if (IsMissing(cause)) return NumberFrom([&](double& out) { return DeathDist(h, x, out, message); });
        if (!ReadText(cause, causes, kCauseMessageMisspelt, message)) return nullptr;
        return NumberFrom([&](double& out) { return DeathDistByCause(h, causes, x, out, message); });
    });
}

// In this function and the SD functions below, Cause comes before Age, unlike in xlDeathDist.
OMBRY_EXPORT HostValue* xlDyingProb(HostValue* handle, HostValue* cause, HostValue* age) {
    return AnswerCauseAge<&DyingProb>(handle, cause, age, kCauseMessageMisspelt);
}

OMBRY_EXPORT HostValue* xlSDSurvFrac(HostValue* handle, HostValue* cause, HostValue* age) {
    return AnswerCauseAge<&SDSurvFrac>(handle, cause, age, kCauseMessageMisspelt);
}

// Written out because AnswerCauseAge has no interval. The interval comes last and is optional,
// while the cause must be given.
OMBRY_EXPORT HostValue* xlSDYearsLived(HostValue* handle, HostValue* cause, HostValue* age, HostValue* interval) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string h, causes;
        double x = 0.0, n = 0.0;
        if (!ReadText(handle, h, kHandleMessage, message) || !ReadText(cause, causes, kCauseMessageStop, message) ||
            !ReadNumber(age, x, kAgeMessage, message) ||
            !ReadOptionalNumber(interval, kDefaultInterval, n, kIntervalMessage, message)) {
            return nullptr;
        }
        return NumberFrom([&](double& out) { return SDYearsLived(h, causes, x, n, out, message); });
    });
}

OMBRY_EXPORT HostValue* xlSDYearsLivedAfter(HostValue* handle, HostValue* cause, HostValue* age) {
    return AnswerCauseAge<&SDYearsLivedAfter>(handle, cause, age, kCauseMessageStop);
}

// Reads the new name, the source handle and the scenario in that order and hands them on. The cell
// shows the handle that CreateScenarioMort writes to created, not the name that was asked for.
OMBRY_EXPORT HostValue* xlCreateScenarioMort(HostValue* newHandle, HostValue* handle, HostValue* scenario) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string newName, h, scenarioName, created;
        if (!ReadText(newHandle, newName, "Err: Could not convert NewMortHandle to a string", message) ||
            !ReadText(handle, h, "Err: Could not convert MortHandle to a string", message) ||
            !ReadText(scenario, scenarioName, "Err: Could not convert ScenarioHandle to a string", message) ||
            !CreateScenarioMort(newName, h, scenarioName, message, created)) {
            return nullptr;
        }
        return NewHostString(created);
    });
}
