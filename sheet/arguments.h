// Readers of worksheet arguments for the worksheet procedures. Each reads one
// argument and, when it does not read, writes failMessage into message as it
// is given (each procedure has its own wording) and returns false.
#pragma once

#include <string>
#include <string_view>

#include "sheet/host_value.h"

// A text, or a one-cell reference to one.
bool ReadText(const HostValue* value, std::string& out, std::string_view failMessage, std::string& message);
// The same seen in place, without a copy (a handle on the answer path).
bool ReadText(const HostValue* value, HostText& out, std::string_view failMessage, std::string& message);
// A number, or a one-cell reference to one.
bool ReadNumber(const HostValue* value, double& out, std::string_view failMessage, std::string& message);
// A Missing argument takes fallback; anything else must read as a number (a
// reference to an empty cell does not).
bool ReadOptionalNumber(const HostValue* value, double fallback, double& out, std::string_view failMessage,
                        std::string& message);
