// Worksheet functions on migration objects: MigrationProb and
// GetMigrationParams. They read the arguments and leave the work to
// migration/.
#include <string>

#include "migration/migration.h"
#include "sheet/answer.h"

namespace {

bool ReadHandle(const HostValue* value, std::string& handle, std::string& message) {
    if (HostValueToString(value, handle)) return true;
    message = "Err: Could not convert MigrationHandle to a string.";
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

OMBRY_EXPORT HostValue* xlMigrationProb(HostValue* migrationHandle, HostValue* age, HostValue* ageInterval,
                                        HostValue* toPop) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        double x = 0.0;
        double n = 1.0;
        if (!ReadHandle(migrationHandle, handle, message)) return nullptr;
        if (!HostValueToDouble(age, x)) {
            message = "Err: Could not convert Age to a float.";
            return nullptr;
        }
        if (!ReadNumber(ageInterval, 1.0, n, "Err: Could not convert AgeInterval to a float.", message)) {
            return nullptr;
        }
        double out = 0.0;
        if (IsMissing(toPop)) {
            if (!MigrationProb(handle, x, n, out, message)) return nullptr;
            return NewHostNumber(out);
        }
        std::string destinations;
        if (!HostValueToString(toPop, destinations)) {
            message = "Err: Could not convert ToPop to a string";
            return nullptr;
        }
        if (!MigrationProbToPop(handle, destinations, x, n, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

OMBRY_EXPORT HostValue* xlGetMigrationParams(HostValue* migrationHandle) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle;
        if (!ReadHandle(migrationHandle, handle, message)) return nullptr;
        PropertyMatrix parameters;
        if (!GetMigrationParams(handle, parameters, message)) return nullptr;
        // One column per parameter: its name on top, its values below.
        return NewHostArray(parameters, false, message);
    });
}
