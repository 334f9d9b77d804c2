/*
 * Ties each calendar's default format to the shared date-text helpers, so a concrete calendar
 * supplies the format name and inherits both parsing and formatting.
 */
#include "calendar/calendar.h"


bool Calendar::CheckDate(const std::string& text, std::vector<double>& components, std::string& err) const {
    const std::string format = GetDefaultFormat();
    if (ParseDateText(text, components, format)) return true;
    err = "Err: Date " + text + " is not in format " + format;
    return false;
}

std::string Calendar::FormatDate(const std::vector<double>& components) const {
    std::string text;
    return FormatDateText(components, text, GetDefaultFormat()) ? text : std::string();
}
