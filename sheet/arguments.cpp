/*
 * Reads a text argument, leaving the failure message to ArgumentFails.
 */
#include "sheet/arguments.h"

bool ReadText(const HostValue* value, std::string& out, std::string_view failMessage, std::string& message) {
    return HostValueToString(value, out) || ArgumentFails(failMessage, message);
}
