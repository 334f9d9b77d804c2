/*
 * Converts between property values, date values (components plus a calendar code) and fixed days.
 * Reading picks the calendar from the size of a number or from the prefix of a text, and the fixed
 * day is then computed from the components. Writing goes the other way: Gregorian and Excel dates
 * become plain numbers, and other calendars become text with a code prefix. A fixed day can thus
 * pass between calendars by being read in one and written in another.
 */
#include <cmath>

#include "calendar/calendar.h"
#include "store/text.h"

namespace {

// Numbers from here up are Gregorian YYYYMMDD dates, below it serials.
constexpr double kFirstDateNumber = 1e7;
const char* const kGregorian = "G";
const char* const kExcel = "X";
const char* const kValueError = "DateToValue error";

bool IsDateNumberCode(const std::string& code) { return code == kGregorian || code == kExcel; }

}  // namespace

bool PropertyValueToDate(const PropertyValue& value, double& day, std::string& err) {
    DateValue date;
    if (!PropertyValueToDateValue(value, date)) {
        err = "Err: Problem converting property value to a date.";
        return false;
    }
    return DateValueToFixed(date, day, err);
}

// An empty value is no date. On failure date is left unset, and the caller chooses the message.
bool PropertyValueToDateValue(const PropertyValue& value, DateValue& date) {
    switch (value.GetKind()) {
        case PropertyKind::Int:
            return NumberToDateValue(static_cast<double>(value.GetInt()), date);
        case PropertyKind::Double:
            return NumberToDateValue(value.GetDouble(), date);
        case PropertyKind::String:
            return TextToDateValue(value.GetString(), date);
        case PropertyKind::Empty:
            break;
    }
    return false;
}

bool NumberToDateValue(double number, DateValue& date) {
    // A NaN or infinite number names no day; it would otherwise pass as a
    // Gregorian date with NaN components.
    if (!std::isfinite(number)) return false;
    // 45000 is below the limit and is kept whole as an Excel serial, as are negative numbers,
    // while 20230315 is split into 2023, 3 and 15.
    if (number < kFirstDateNumber) {
        date.Set({number}, kExcel);
        return true;
    }
    std::vector<double> components;
    ComponentsFromDateNumber(number, DateFormats::kYYYYMMDD, components);
    date.Set(std::move(components), kGregorian);
    return true;
}

// Text without a colon is Gregorian, and "J:20230302" names its calendar first. More than one
// colon, an unknown code or a date the calendar rejects gives false, and date is set only after
// all these checks.
bool TextToDateValue(const std::string& text, DateValue& date) {
    const std::vector<std::string> pieces = Split(text, ':');
    if (pieces.empty() || pieces.size() > 2) return false;
    const std::string code = pieces.size() == 1 ? std::string(kGregorian) : pieces[0];
    const std::string& dateText = pieces.back();
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(code);
    if (!calendar) return false;
    std::vector<double> components;
    std::string ignored;  // the caller words the failure
    if (!calendar->CheckDate(dateText, components, ignored)) return false;
    date.Set(std::move(components), code);
    return true;
}

bool DateValueToFixed(const DateValue& date, double& day, std::string& err) {
    const std::string code = date.GetCalendarCode();
    // These two codes are converted directly, without creating a calendar object.
    if (code == kGregorian) {
        day = FixedFromGregorian(date.GetComponents());
        return true;
    }
    if (code == kExcel) {
        day = FixedFromExcel(ComponentAt(date.GetComponents(), 0));
        return true;
    }
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(code);
    if (!calendar) {
        err = "Err: Unknown calendar code - " + code;
        return false;
    }
    day = calendar->ToFixed(date.GetComponents());
    return true;
}

// Has no error return: a failure is written into the value itself as a text starting with the
// error words, or with them after the code prefix.
PropertyValue DateValueToPropertyValue(const DateValue& date) {
    const std::string code = date.GetCalendarCode();
    if (IsDateNumberCode(code)) {
        double number = 0.0;
        if (!DateNumberFromComponents(date.GetComponents(), number)) return PropertyValue(kValueError);
        return PropertyValue(number);
    }
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(code);
    if (!calendar) return PropertyValue(std::string(kValueError) + ". Unknown CalendarCode:" + code);
    std::string text;
    if (!FormatDateText(date.GetComponents(), text, calendar->GetDefaultFormat())) text = kValueError;
    // The prefix is what lets TextToDateValue find the calendar again when the text is read back.
    return PropertyValue(code + ":" + text);
}

bool FixedToPropertyValue(double day, const std::string& calendarCode, PropertyValue& value, std::string& err) {
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(calendarCode);
    if (!calendar) {
        err = "Unknown calendar code: " + calendarCode + ".";
        return false;
    }
    // Reached only with a known code, so an unknown one leaves value as it was.
    value = DateValueToPropertyValue(DateValue(calendar->FromFixed(day), calendarCode));
    return true;
}

bool FixedVectorToPropertyValues(const std::vector<double>& days, PropertyVector& values,
                                 const std::string& calendarCode, std::string& err) {
    const std::unique_ptr<Calendar> calendar = CalendarRegistry::Create(calendarCode);
    if (!calendar) {
        err = "Unkown calendar code: " + calendarCode + ".";
        return false;
    }
    // Cleared after the code check, so an unknown code keeps the old contents. One calendar object
    // serves all the days, and the results keep their order.
    values.clear();
    for (double day : days) {
        values.push_back(DateValueToPropertyValue(DateValue(calendar->FromFixed(day), calendarCode)));
    }
    return true;
}
