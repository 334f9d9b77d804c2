/*
 * Registers the calendar under the code "CSOL" during static initialisation and takes its observer
 * from ChineseLocation, by the moment asked.
 */
#include <memory>

#include "calendar/chinese_calendar.h"
#include "calendar/solar_calendar.h"

namespace {
const bool kRegistered = CalendarRegistry::Register(
    "CSOL", []() -> std::unique_ptr<Calendar> { return std::make_unique<CSolarCalendar>(); });
}  // namespace

std::string CSolarCalendar::GetName() const { return "Chinese Solar"; }
Location CSolarCalendar::GetLocation(double t) const { return ChineseLocation(t); }
