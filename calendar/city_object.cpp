// Reading "CITY" objects into holiday cities, and creating a city by code.
#include <algorithm>

#include "calendar/calendar.h"
#include "calendar/holiday_internal.h"
#include "store/text.h"

// Gives the text of the property's first value. A missing property and one without values both
// give an empty text, so a caller that must tell them apart asks HasProperty as well.
std::string PropertyText(const Object& object, const char* name) {
    const PropertyVector* values = object.m_Body.Find(name);
    return values == nullptr || values->empty() ? std::string() : values->front().ToString();
}

// Tests the type before the properties and reports only the first failure. The type must be "CITY"
// in exactly that case; a property only has to be present, and its value is not looked at here.
bool CheckCityObject(const Object& object, std::string& err) {
    if (object.m_Type != "CITY") {
        err = "Err: Not a CITY object";
        return false;
    }
    for (const char* property : {"City", "CityName", "Country"}) {
        if (!object.HasProperty(property)) {
            err = std::string("Err: Object has not ") + property + " property";
            return false;
        }
    }
    return true;
}

// Compares the whole name in any case and gives its position in the table, so Sunday is 0 and
// Saturday 6. out is written only on success, and the message quotes the text as it was given, not
// the upper-case copy.
bool DayOfWeekFromName(const std::string& text, double& out, std::string& err) {
    static const char* const kDays[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                        "THURSDAY", "FRIDAY", "SATURDAY"};
    const std::string upper = ToUpper(text);
    for (int k = 0; k < 7; ++k) {
        if (upper == kDays[k]) {
            out = k;
            return true;
        }
    }
    err = "Err: " + text + " is not a recognised day of the week.";
    return false;
}

// Splits at the hyphens: "May-25" gives 5 and 25, and "MAY" alone gives 5 and 1. Both results are
// assigned together at the very end, so a failure leaves the caller's values as they were.
bool MonthDayFromText(const std::string& text, double& month, double& day, std::string& err) {
    static const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                          "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    const std::vector<std::string> pieces = Split(text, '-');
    // An empty text has no pieces: it names no month.
    const std::string first = pieces.empty() ? std::string() : pieces.front();
    const auto found = std::find(std::begin(kMonths), std::end(kMonths), ToUpper(first));
    // The month is judged before the number of pieces, so "MAI-31-1" is reported as an unknown
    // month and not as a wrong format.
    if (found == std::end(kMonths)) {
        err = "Err: " + first + " is not a recognised month.";
        return false;
    }
    double dayOfMonth = 1;
    // Only a text of exactly two pieces has its day parsed. With one piece the day stays 1, while
    // "MAY-" has an empty second piece and fails here instead of falling back to 1.
    if (pieces.size() == 2 && !ParseDouble(pieces[1], dayOfMonth)) {
        err = "Err: " + pieces[1] + "is not a recognised day.";
        return false;
    }
    if (pieces.size() > 2) {
        err = "Err: " + text + " must be in MONTH or MONTH-DAY format";
        return false;
    }
    // The table counts from 0, so SEPTEMBER stands at 8 and becomes 9.
    month = static_cast<double>(found - std::begin(kMonths)) + 1;
    day = dayOfMonth;
    return true;
}

namespace {

// Each value of the column as a fixed day.
bool ReadDates(const PropertyVector& column, std::vector<double>& out, std::string& err) {
    // Reading stops at the first value that is no date, which leaves the earlier ones in out; the
    // callers read into a local vector and drop it on failure.
    out.clear();
    for (const PropertyValue& value : column) {
        double day = 0;
        if (!PropertyValueToDate(value, day, err)) return false;
        out.push_back(day);
    }
    return true;
}

// Gives one weekday number for each value, in row order, so that index i still means row i of the
// table.
bool ReadWeekdays(const PropertyVector& column, std::vector<double>& out, std::string& err) {
    out.clear();
    for (const PropertyValue& value : column) {
        double weekday = 0;
        if (!DayOfWeekFromName(value.ToString(), weekday, err)) return false;
        out.push_back(weekday);
    }
    return true;
}

// A rule table with its name, for the column checks.
class RuleTable {
public:
    // The table is held by reference and the name by pointer, so both must outlive this object.
    // The readers below keep it on the stack, over a subtable of m_Object and a string literal.
    RuleTable(const PropertyTable& table, const char* name) : m_Table(table), m_Name(name) {}

    const PropertyVector* Column(const char* column) const { return m_Table.Find(column); }

    // The column, which must be present ("Err: No <column> column in
    // <spelling> table.": one message of the object's readers writes the
    // table's name in the singular).
    const PropertyVector* Required(const char* column, const char* spelling, std::string& err) const {
        const PropertyVector* values = Column(column);
        if (values == nullptr) err = std::string("Err: No ") + column + " column in " + spelling + " table.";
        return values;
    }

    // Absent, or with as many values as the table's first column.
    bool HasLength(const PropertyVector* column, std::size_t length, std::string& err) const {
        // Letting an absent column pass is what allows the optional "Offset" to share this check;
        // the required columns have been tested for null before they get here.
        if (column == nullptr || column->size() == length) return true;
        err = SameLengthMessage();
        return false;
    }

    std::string SameLengthMessage() const {
        return std::string("Err: Columns in ") + m_Name + " table must have the same length.";
    }

private:
    const PropertyTable& m_Table;
    const char* m_Name;
};

// A "StartDate" (start) or "EndDate" column, when there is one, read into
// the start or end of every rule's window; sizeMessage when it has not one
// value per rule.
template <class Rule>
bool ReadWindowSide(const PropertyVector* column, bool start, const std::string& sizeMessage,
                    std::vector<Rule>& rules, std::string& err) {
    // Without the column each rule keeps the window side it was constructed with.
    if (column == nullptr) return true;
    // The size is compared before a date is converted, so a column that is both too long and
    // unreadable reports its size. The check also keeps dates[i] in range in the loop below.
    if (column->size() != rules.size()) {
        err = sizeMessage;
        return false;
    }
    std::vector<double> dates;
    if (!ReadDates(*column, dates, err)) return false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        (start ? rules[i].m_Window.m_Start : rules[i].m_Window.m_End) = dates[i];
    }
    return true;
}

// The optional "StartDate", "EndDate" and "Offset" columns of a rule table,
// read into each rule's window and offset.
template <class Rule>
bool ReadWindowsAndOffsets(const RuleTable& table, std::vector<Rule>& rules, std::string& err) {
    const std::size_t rows = rules.size();
    // "StartDate" is read first, then "EndDate", then "Offset", and the first faulty one decides
    // the message. A wrong length in one of them gives the same text as a wrong length in a
    // required column.
    const std::string sizeMessage = table.SameLengthMessage();
    if (!ReadWindowSide(table.Column("StartDate"), true, sizeMessage, rules, err) ||
        !ReadWindowSide(table.Column("EndDate"), false, sizeMessage, rules, err)) {
        return false;
    }
    const PropertyVector* offset = table.Column("Offset");
    if (!table.HasLength(offset, rows, err)) return false;
    if (offset != nullptr) {
        // The offset stays text and is not parsed here. m_HasOffset tells rows of a table with the
        // column from rows of a table without it, even where the text is empty.
        for (std::size_t i = 0; i < rows; ++i) {
            rules[i].m_HasOffset = true;
            rules[i].m_Offset = (*offset)[i].ToString();
        }
    }
    return true;
}

}  // namespace

bool ObjHolidayCity::SetObj(const Object& object, std::string& err) {
    if (!CheckCityObject(object, err)) return false;
    // The readers called below take their tables from m_Object, and ReadIncludeCities compares
    // against m_City, so these assignments have to come first.
    m_Object = object;
    m_City = PropertyText(object, "City");
    m_CityName = PropertyText(object, "CityName");
    m_Country = PropertyText(object, "Country");
    // The chain stops at the first failure, so a fault in the weekend table hides one in the
    // holidays. The readers after it have not run, and their members are not refreshed; the city
    // is fit for use only after a true result.
    return ReadIncludeCities(err) && ReadWeekend(err) && ReadHolidays(err) && ReadFixedDateHolidays(err) &&
           ReadFixedDayHolidays(err);
}

bool ObjHolidayCity::ReadIncludeCities(std::string& err) {
    // The flag records that the property exists, even when its text is empty and names no city.
    m_HasIncludeCities = m_Object.HasProperty("IncludeCities");
    m_IncludeCities.clear();
    if (!m_HasIncludeCities) return true;
    const std::string text = PropertyText(m_Object, "IncludeCities");
    for (const std::string& code : Split(text, ',')) {
        // The comparison is exact and the pieces are not trimmed: for the city "NYC", the text
        // "LON,NYC" is refused but "LON, NYC" passes, because its second piece starts with a
        // blank. A loop that runs through another city is not visible here, since only this object
        // is read.
        if (code == m_City) {
            err = "Err: City included itself in IncludeCities=" + text;
            return false;
        }
    }
    m_IncludeCities = text;
    return true;
}

// Each row becomes a weekday with its own window. The rows are gathered in a local vector and
// moved in at the end, so a failure leaves m_Weekend empty and not half filled.
bool ObjHolidayCity::ReadWeekend(std::string& err) {
    m_Weekend.clear();
    const PropertyTable* table = m_Object.m_Subtables.Find("Weekend");
    if (table == nullptr) return true;
    const PropertyVector* days = table->Find("Day");
    if (days == nullptr) {
        err = "Weekend table must have a Day column";
        return false;
    }
    std::vector<double> weekdays;
    if (!ReadWeekdays(*days, weekdays, err)) return false;
    std::vector<WeekendRule> rules(weekdays.size());
    for (std::size_t i = 0; i < rules.size(); ++i) rules[i].m_Weekday = weekdays[i];
    if (!ReadWindowSide(table->Find("StartDate"), true, "Day and StartDate columns must have same size", rules,
                        err) ||
        !ReadWindowSide(table->Find("EndDate"), false, "Day and EndDate columns must have same size", rules, err)) {
        return false;
    }
    m_Weekend = std::move(rules);
    return true;
}

bool ObjHolidayCity::ReadHolidays(std::string& err) {
    m_Holidays.clear();
    const PropertyTable* table = m_Object.m_Subtables.Find("Holidays");
    if (table == nullptr) return true;
    const PropertyVector* dates = table->Find("Date");
    if (dates == nullptr) {
        err = "Holidays table must have a Date column";
        return false;
    }
    std::vector<double> days;
    if (!ReadDates(*dates, days, err)) return false;
    // std::unique drops only equal neighbours, so the sort has to come first: 4 July, 1 January, 4
    // July becomes 1 January, 4 July.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    m_Holidays = std::move(days);
    return true;
}

// The columns are looked up in a fixed order, and the dates are converted before "Frequency" is
// even looked for, so an unreadable date is reported ahead of a missing column.
bool ObjHolidayCity::ReadFixedDateHolidays(std::string& err) {
    m_FixedDate.clear();
    const PropertyTable* subtable = m_Object.m_Subtables.Find("FixedDateHolidays");
    if (subtable == nullptr) return true;
    const RuleTable table(*subtable, "FixedDateHolidays");
    const PropertyVector* dates = table.Required("Date", "FixedDateHolidays", err);
    std::vector<double> anchors;
    if (dates == nullptr || !ReadDates(*dates, anchors, err)) return false;
    const PropertyVector* frequency = table.Required("Frequency", "FixedDateHolidays", err);
    if (frequency == nullptr) return false;
    const PropertyVector* bump = table.Required("Bump", "FixedDateHolidays", err);
    if (bump == nullptr) return false;
    const PropertyVector* bumpCity = table.Required("BumpCity", "FixedDateHoliday", err);
    if (bumpCity == nullptr) return false;
    // The number of dates sets the number of rules. The other columns must match it before the
    // loop below indexes them by row.
    const std::size_t rows = anchors.size();
    if (!table.HasLength(frequency, rows, err) || !table.HasLength(bump, rows, err) ||
        !table.HasLength(bumpCity, rows, err)) {
        return false;
    }
    std::vector<FixedDateRule> rules(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        rules[i].m_Date = anchors[i];
        // The frequency, the bump method and the city code are copied as text without a check of
        // their wording; a word that cannot be used shows up only when the rules are evaluated.
        rules[i].m_Frequency = (*frequency)[i].ToString();
        rules[i].m_Bump = (*bump)[i].ToString();
        rules[i].m_BumpCity = (*bumpCity)[i].ToString();
    }
    if (!ReadWindowsAndOffsets(table, rules, err)) return false;
    m_FixedDate = std::move(rules);
    return true;
}

// Each row names the Nth weekday counted from a day of the year. "Number", "Day" and "Month" have
// their contents checked as soon as they are found, so "Sept" is reported before a missing "Bump"
// column.
bool ObjHolidayCity::ReadFixedDayHolidays(std::string& err) {
    m_FixedDay.clear();
    const PropertyTable* subtable = m_Object.m_Subtables.Find("FixedDayHolidays");
    if (subtable == nullptr) return true;
    const RuleTable table(*subtable, "FixedDayHolidays");
    const PropertyVector* numbers = table.Required("Number", "FixedDayHolidays", err);
    if (numbers == nullptr) return false;
    // A text is no count of weekdays: it is refused rather than read as 0.
    for (const PropertyValue& number : *numbers) {
        if (!number.IsNumber()) {
            err = "Err: Number " + number.ToString() + " in FixedDayHolidays table is not a number.";
            return false;
        }
    }
    const PropertyVector* days = table.Required("Day", "FixedDayHolidays", err);
    std::vector<double> weekdays;
    if (days == nullptr || !ReadWeekdays(*days, weekdays, err)) return false;
    const PropertyVector* months = table.Required("Month", "FixedDayHolidays", err);
    if (months == nullptr) return false;
    std::vector<double> monthNumbers;
    std::vector<double> monthDays;
    // One text gives two numbers, kept side by side: "May-25" adds 5 to monthNumbers and 25 to
    // monthDays, while "September" adds 9 and 1.
    for (const PropertyValue& value : *months) {
        double month = 0;
        double day = 0;
        if (!MonthDayFromText(value.ToString(), month, day, err)) return false;
        monthNumbers.push_back(month);
        monthDays.push_back(day);
    }
    const PropertyVector* bump = table.Required("Bump", "FixedDayHolidays", err);
    if (bump == nullptr) return false;
    const PropertyVector* bumpCity = table.Required("BumpCity", "FixedDayHoliday", err);
    if (bumpCity == nullptr) return false;
    // weekdays, monthNumbers and monthDays hold one entry for each value of their columns, so
    // checking the columns' lengths covers these vectors too.
    const std::size_t rows = numbers->size();
    if (!table.HasLength(days, rows, err) || !table.HasLength(months, rows, err) ||
        !table.HasLength(bump, rows, err) || !table.HasLength(bumpCity, rows, err)) {
        return false;
    }
    std::vector<FixedDayRule> rules(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        rules[i].m_Number = (*numbers)[i].GetDouble();
        rules[i].m_Weekday = weekdays[i];
        rules[i].m_Month = monthNumbers[i];
        rules[i].m_MonthDay = monthDays[i];
        rules[i].m_Bump = (*bump)[i].ToString();
        rules[i].m_BumpCity = (*bumpCity)[i].ToString();
    }
    if (!ReadWindowsAndOffsets(table, rules, err)) return false;
    m_FixedDay = std::move(rules);
    return true;
}

// The code must match exactly, case included. When several objects share a code, the first one in
// the order of ListNames that also passes CheckCityObject wins; name is left alone when none does.
bool FindCityObject(const std::string& code, std::string& name) {
    ObjectPool& store = ObjectPool::Instance();
    for (const std::string& candidate : store.ListNames("CITY")) {
        const Object* object = store.Find(candidate, "CITY");
        std::string ignored;
        // HasProperty is asked first because PropertyText gives an empty text for a missing
        // "City", which would otherwise equal an empty code.
        if (object == nullptr || !object->HasProperty("City") || PropertyText(*object, "City") != code ||
            !CheckCityObject(*object, ignored)) {
            continue;
        }
        name = candidate;
        return true;
    }
    return false;
}

// A registered code wins over an object with the same code. An object that is found can still fail
// to build, for instance over a bad weekend table, and then the result is null as for an unknown
// code.
std::unique_ptr<HolidayCity> CreateHolidayCity(const std::string& code) {
    if (HolidayCityRegistry::IsRegistered(code)) return HolidayCityRegistry::Create(code);
    std::string name;
    if (!FindCityObject(code, name)) return nullptr;
    const Object* object = ObjectPool::Instance().Find(name, "CITY");
    std::string ignored;  // no message is reported
    return object == nullptr ? nullptr : CityPool::BuildCity(*object, ignored);
}

// Nothing is built here, so true does not promise that CreateHolidayCity succeeds: an object with
// the right properties and an unreadable rule table counts as a code.
bool IsHolidayCityCode(const std::string& code) {
    std::string name;
    return HolidayCityRegistry::IsRegistered(code) || FindCityObject(code, name);
}
