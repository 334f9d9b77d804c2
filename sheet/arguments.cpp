#include "sheet/arguments.h"

bool ReadText(const HostValue* value, std::string& out, std::string_view failMessage, std::string& message) {
    if (HostValueToString(value, out)) return true;
    message = failMessage;
    return false;
}

bool ReadText(const HostValue* value, HostText& out, std::string_view failMessage, std::string& message) {
    if (out.Read(value)) return true;
    message = failMessage;
    return false;
}

bool ReadNumber(const HostValue* value, double& out, std::string_view failMessage, std::string& message) {
    if (HostValueToDouble(value, out)) return true;
    message = failMessage;
    return false;
}

bool ReadOptionalNumber(const HostValue* value, double fallback, double& out, std::string_view failMessage,
                        std::string& message) {
    if (IsMissing(value)) {
        out = fallback;
        return true;
    }
    return ReadNumber(value, out, failMessage, message);
}
