// Worksheet functions on fertility objects: FertRate, TotalFertRate,
// GetFertParams, NetReproRate and Births. They read the arguments and leave
// the work to fertility/.
#include <string>

#include "fertility/fertility.h"
#include "sheet/answer.h"
#include "sheet/arguments.h"

namespace {

// FertRate, TotalFertRate and GetFertParams word the handle message with "a"
// and a full stop; NetReproRate and Births without.
constexpr const char* kFertHandleMessage = "Err: Could not convert FertHandle to a string.";
constexpr const char* kFertHandleShortMessage = "Err: Could not convert FertHandle to string";
// The net rate divides by one plus this ratio: a total of 1.75 gives 1.75 / 2.05, about 0.854.
constexpr double kDefaultSexRatio = 1.05;
// Serves both NetReproRate and Births, so a change here moves the results of both.
constexpr double kDefaultEpsilon = 1.0e-6;

}  // namespace

// Arguments are read in order and the first that fails sets the message, so a call with several
// bad arguments reports the leftmost. Returning nullptr hands that message to AnswerCell, which
// makes the cell.
OMBRY_EXPORT HostValue* xlFertRate(HostValue* fertHandle, HostValue* age, HostValue* ageInterval) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        double x = 0.0;
        double n = 1.0;
        if (!ReadText(fertHandle, handle, kFertHandleMessage, message)) return nullptr;
        if (!ReadNumber(age, x, "Err: Could not convert Age to a float.", message)) return nullptr;
        // Only a missing argument takes the default; a reference to an empty cell is refused with
        // the message.
        if (!ReadOptionalNumber(ageInterval, 1.0, n, "Err: Could not convert AgeInterval to a float.", message)) {
            return nullptr;
        }
        double out = 0.0;
        // Age 20 with interval 5 gives the mean rate over 20 to 25; an interval of 0 gives the
        // rate at the age itself.
        if (!FertRate(handle, x, n, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlTotalFertRate(HostValue* fertHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadText(fertHandle, handle, kFertHandleMessage, message)) return nullptr;
        double out = 0.0;
        if (!TotalFertRate(handle, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlGetFertParams(HostValue* fertHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadText(fertHandle, handle, kFertHandleMessage, message)) return nullptr;
        PropertyMatrix parameters;
        if (!GetFertParams(handle, parameters, message)) return nullptr;
        // The first row holds the column names, then comes one row per node. Start ages 15, 20,
        // 25, 30 give five nodes, as a closing one at 31 is added.
        return NewHostArray(parameters, false, message);
    });
}

// Both handles are read before the numbers, so a bad MortHandle hides a bad SexRatio.
OMBRY_EXPORT HostValue* xlNetReproRate(HostValue* fertHandle, HostValue* mortHandle, HostValue* sexRatio,
                                       HostValue* epsilon) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string fert;
        std::string mort;
        double ratio = kDefaultSexRatio;
        double eps = kDefaultEpsilon;
        if (!ReadText(fertHandle, fert, kFertHandleShortMessage, message)) return nullptr;
        if (!ReadText(mortHandle, mort, "Err: Could not convert MortHandle to string", message)) return nullptr;
        if (!ReadOptionalNumber(sexRatio, kDefaultSexRatio, ratio, "Err: Could not convert SexRatio to a float",
                                message)) {
            return nullptr;
        }
        if (!ReadOptionalNumber(epsilon, kDefaultEpsilon, eps, "Err: Could not convert Epsilon to a float",
                                message)) {
            return nullptr;
        }
        double out = 0.0;
        // The readers only convert; ranges are checked in here. A ratio of -1 reads well, then
        // fails with "SexRatio must be greater than -1", since one plus the ratio is the divisor.
        if (!NetReproRate(fert, mort, ratio, eps, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

// Sums births over the population curve: 100 women per year of age and a total rate of 1.75 give
// about 175.
OMBRY_EXPORT HostValue* xlBirths(HostValue* fertHandle, HostValue* pcurveHandle, HostValue* epsilon) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string fert;
        std::string pop;
        double eps = kDefaultEpsilon;
        if (!ReadText(fertHandle, fert, kFertHandleShortMessage, message)) return nullptr;
        if (!ReadText(pcurveHandle, pop, "Err: Could not convert PCurveHandle to string", message)) return nullptr;
        if (!ReadOptionalNumber(epsilon, kDefaultEpsilon, eps, "Err: Could not convert Epsilon to a float",
                                message)) {
            return nullptr;
        }
        double out = 0.0;
        // An epsilon that is not positive, an unknown handle or populations that do not match come
        // back as this call's message.
        if (!Births(fert, pop, eps, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}
