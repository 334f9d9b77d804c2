// Worksheet functions of migration with return: MultiYearMigrationProb,
// CreateOneYearMig and CalibReturnMigration. They read the arguments and
// leave the work to migration/.
#include <string>

#include "migration/migration_rewrite.h"
#include "migration/one_year_migration.h"
#include "sheet/answer.h"
#include "sheet/arguments.h"

namespace {

// Shared by the two functions that take ExtraInfo, so both answer a bad one with the same text.
constexpr const char* kExtraInfoMessage = "Err: Could not convert ExtraInfoString to a string";

// A Missing ExtraInfo is the empty text (no options).
bool ReadExtraInfo(const HostValue* value, std::string& out, std::string& message) {
    // On Missing the test below ends before ReadText runs, so without this clear out would keep
    // whatever the caller had in it.
    out.clear();
    return IsMissing(value) || ReadText(value, out, kExtraInfoMessage, message);
}

}  // namespace

// The arguments are read left to right and the chain stops at the first failure, so a call with
// several bad arguments reports only the leftmost. An omitted AgeInterval counts as one year.
OMBRY_EXPORT HostValue* xlMultiYearMigrationProb(HostValue* oneYearHandle, HostValue* returnHandle, HostValue* age,
                                                 HostValue* ageInterval) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string oneYear, ret;
        double x = 0.0, n = 1.0;
        // The messages of this function end with a full stop and those of the other two do not;
        // the tests compare the whole text.
        if (!ReadText(oneYearHandle, oneYear, "Err: Could not convert OneYearHandle to a string.", message) ||
            !ReadText(returnHandle, ret, "Err: Could not convert ReturnHandle to a string.", message) ||
            !ReadNumber(age, x, "Err: Could not convert Age to a float.", message) ||
            !ReadOptionalNumber(ageInterval, 1.0, n, "Err: Could not convert AgeInterval to a float.", message)) {
            // A null result makes the answer the text in message, here the one set by the reader
            // that failed.
            return nullptr;
        }
        double out = 0.0;
        if (!MultiYearMigrationProb(oneYear, ret, x, n, out, message)) return nullptr;
        return NewHostNumber(out);
    });
}

// OneYearHandle names the object that is rewritten: the answer is its own name with a new count,
// such as rfTarget:1 for a call on rfTarget. MultiYearHandle and ReturnHandle supply the data.
OMBRY_EXPORT HostValue* xlCreateOneYearMig(HostValue* oneYearHandle, HostValue* multiYearHandle,
                                           HostValue* returnHandle, HostValue* extraInfo) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string oneYear, multiYear, ret, extra;
        if (!ReadText(oneYearHandle, oneYear, "Err: Could not convert OneYearHandle to a string", message) ||
            !ReadText(multiYearHandle, multiYear, "Err: Could not convert MultiYearHandle to a string", message) ||
            !ReadText(returnHandle, ret, "Err: Could not convert ReturnHandle to a string", message) ||
            !ReadExtraInfo(extraInfo, extra, message)) {
            return nullptr;
        }
        std::string handle;
        if (!CreateOneYearMig(oneYear, multiYear, ret, extra, handle, message)) return nullptr;
        return NewHostString(handle);
    });
}

// The object rewritten again comes first, but here it is the return migration, which
// xlCreateOneYearMig takes third. Both calls pass plain strings, so handles in the wrong order
// would compile and rewrite another object.
OMBRY_EXPORT HostValue* xlCalibReturnMigration(HostValue* returnHandle, HostValue* oneYearHandle,
                                               HostValue* multiYearHandle, HostValue* extraInfo) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string ret, oneYear, multiYear, extra;
        if (!ReadText(returnHandle, ret, "Err: Could not convert ReturnHandle to a string", message) ||
            !ReadText(oneYearHandle, oneYear, "Err: Could not convert OneYearHandle to a string", message) ||
            !ReadText(multiYearHandle, multiYear, "Err: Could not convert MultiYearHandle to a string", message) ||
            !ReadExtraInfo(extraInfo, extra, message)) {
            return nullptr;
        }
        std::string handle;
        if (!CalibReturnMigration(ret, oneYear, multiYear, extra, handle, message)) return nullptr;
        return NewHostString(handle);
    });
}
