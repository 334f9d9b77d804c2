// Readers of worksheet arguments for the worksheet procedures. Each reads one
// argument and, when it does not read, writes failMessage into message as it
// is given (each procedure has its own wording) and returns false.
#pragma once

#include <string>
#include <string_view>

#include "sheet/host_value.h"

// False after writing failMessage into message.
inline bool ArgumentFails(std::string_view failMessage, std::string& message) {
    message = failMessage;
    return false;
}

// A text, or a one-cell reference to one.
bool ReadText(const HostValue* value, std::string& out, std::string_view failMessage, std::string& message);
// The same seen in place, without a copy (a handle on the answer path).
inline bool ReadText(const HostValue* value, HostText& out, std::string_view failMessage, std::string& message) {
    return out.Read(value) || ArgumentFails(failMessage, message);
}
// A number, or a one-cell reference to one.
inline bool ReadNumber(const HostValue* value, double& out, std::string_view failMessage, std::string& message) {
    return HostValueToDouble(value, out) || ArgumentFails(failMessage, message);
}
// A Missing argument takes fallback; anything else must read as a number (a
// reference to an empty cell does not).
inline bool ReadOptionalNumber(const HostValue* value, double fallback, double& out, std::string_view failMessage,
                               std::string& message) {
    if (!IsMissing(value)) return ReadNumber(value, out, failMessage, message);
    out = fallback;
    return true;
}
