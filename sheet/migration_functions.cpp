// Worksheet functions on migration objects: MigrationProb, MigrationRatio
// and GetMigrationParams. They read the arguments and leave the work to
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

// The arguments MigrationHandle, Age and AgeInterval (1 when Missing) that
// MigrationProb and MigrationRatio share.
bool ReadInterval(const HostValue* migrationHandle, const HostValue* age, const HostValue* ageInterval,
                  std::string& handle, double& x, double& n, std::string& message) {
    if (!ReadHandle(migrationHandle, handle, message)) return false;
    if (!HostValueToDouble(age, x)) {
        message = "Err: Could not convert Age to a float.";
        return false;
    }
    return ReadNumber(ageInterval, 1.0, n, "Err: Could not convert AgeInterval to a float.", message);
}

bool ReadToPop(const HostValue* toPop, std::string& destinations, std::string& message) {
    if (HostValueToString(toPop, destinations)) return true;
    message = "Err: Could not convert ToPop to a string";
    return false;
}

}  // namespace

OMBRY_EXPORT HostValue* xlMigrationProb(HostValue* migrationHandle, HostValue* age, HostValue* ageInterval,
                                        HostValue* toPop) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle, destinations;
        double x = 0.0, n = 1.0, out = 0.0;
        if (!ReadInterval(migrationHandle, age, ageInterval, handle, x, n, message)) return nullptr;
        if (IsMissing(toPop)) {
            if (!MigrationProb(handle, x, n, out, message)) return nullptr;
            return NewHostNumber(out);
        }
        if (!ReadToPop(toPop, destinations, message) ||
            !MigrationProbToPop(handle, destinations, x, n, out, message))
            return nullptr;
        return NewHostNumber(out);
    });
}

// ToPop is required: a Missing one cannot be read as a text.
OMBRY_EXPORT HostValue* xlMigrationRatio(HostValue* migrationHandle, HostValue* age, HostValue* ageInterval,
                                         HostValue* toPop) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string handle, destinations;
        double x = 0.0, n = 1.0, out = 0.0;
        if (!ReadInterval(migrationHandle, age, ageInterval, handle, x, n, message) ||
            !ReadToPop(toPop, destinations, message) || !MigrationRatio(handle, destinations, x, n, out, message))
            return nullptr;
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
