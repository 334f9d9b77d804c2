// Worksheet functions on population curves: Number, TotalNumber and
// GetPCurveParams. They read the arguments and leave the work to population/.
#include <string>

#include "population/population.h"
#include "sheet/answer.h"

namespace {

bool ReadHandle(const HostValue* value, std::string& handle, std::string& message) {
    if (HostValueToString(value, handle)) return true;
    message = "Err: Could not convert PCurveHandle to a string.";
    return false;
}

// A Missing optional argument takes its default; anything else must read as
// a number (a reference to an empty cell does not).
bool ReadNumber(const HostValue* value, double fallback, double& out, const char* failMessage,
                std::string& message) {
    if (IsMissing(value)) {
        out = fallback;
        return true;
    }
    if (HostValueToDouble(value, out)) return true;
    message = failMessage;
    return false;
}

}  // namespace

OMBRY_EXPORT HostValue* xlNumber(HostValue* pcurveHandle, HostValue* age, HostValue* ageInterval) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        double x = 0.0;
        double n = 1.0;
        if (!ReadHandle(pcurveHandle, handle, message)) return nullptr;
        if (!HostValueToDouble(age, x)) {
            message = "Err: Could not convert Age to a float.";
            return nullptr;
        }
        if (!ReadNumber(ageInterval, 1.0, n, "Err: Could not convert AgeInterval to a float.", message)) {
            return nullptr;
        }
        double out = 0.0;
        if (!Number(handle, x, n, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlTotalNumber(HostValue* pcurveHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadHandle(pcurveHandle, handle, message)) return nullptr;
        double out = 0.0;
        if (!TotalNumber(handle, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlGetPCurveParams(HostValue* pcurveHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadHandle(pcurveHandle, handle, message)) return nullptr;
        PropertyMatrix parameters;
        if (!GetPCurveParams(handle, parameters, message)) return nullptr;
        return NewHostArray(parameters, false, message);
    });
}
