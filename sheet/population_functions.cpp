// Worksheet functions on population curves: Number, TotalNumber and
// GetPCurveParams. They read the arguments and leave the work to population/.
#include <string>

#include "population/population.h"
#include "sheet/answer.h"
#include "sheet/arguments.h"

namespace {

// Shared by the three functions below, so an unreadable handle gives the same text in each of
// them.
constexpr const char* kHandleMessage = "Err: Could not convert PCurveHandle to a string.";

}  // namespace

OMBRY_EXPORT HostValue* xlNumber(HostValue* pcurveHandle, HostValue* age, HostValue* ageInterval) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        double x = 0.0;
        double n = 1.0;
        if (!ReadText(pcurveHandle, handle, kHandleMessage, message)) return nullptr;
        if (!ReadNumber(age, x, "Err: Could not convert Age to a float.", message)) return nullptr;
        // A missing AgeInterval leaves n at 1.0, while one that is present but unreadable, such as
        // a text or a reference to an empty cell, fails.
        if (!ReadOptionalNumber(ageInterval, 1.0, n, "Err: Could not convert AgeInterval to a float.", message)) {
            return nullptr;
        }
        double out = 0.0;
        // On false, Number has put its reason in message; returning nullptr makes AnswerCell show
        // that text as the cell's value.
        if (!Number(handle, x, n, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlTotalNumber(HostValue* pcurveHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadText(pcurveHandle, handle, kHandleMessage, message)) return nullptr;
        double out = 0.0;
        if (!TotalNumber(handle, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlGetPCurveParams(HostValue* pcurveHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadText(pcurveHandle, handle, kHandleMessage, message)) return nullptr;
        PropertyMatrix parameters;
        if (!GetPCurveParams(handle, parameters, message)) return nullptr;
        // Each inner vector holds one parameter with its name first, and false lays it out as a
        // column; true would make it a row.
        return NewHostArray(parameters, false, message);
    });
}
