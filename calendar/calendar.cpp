#include "calendar/calendar.h"

#include "store/registry_access.h"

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

namespace {
// Created on the first call, so it exists before the first registrar runs
// whatever the order of the source files.
NameRegistry<Calendar>& Registry() {
    static NameRegistry<Calendar> registry;
    return registry;
}
}  // namespace

namespace CalendarRegistry {

bool IsRegistered(const std::string& code) { return ::IsRegistered(Registry(), code); }

std::unique_ptr<Calendar> Create(const std::string& code) { return CreateFromRegistry(Registry(), code); }

bool Register(std::string code, Creator<Calendar> creator) {
    return RegisterCreator(Registry(), std::move(code), creator);
}

std::vector<std::string> RegisteredCodes() { return RegisteredNames(Registry()); }

}  // namespace CalendarRegistry
