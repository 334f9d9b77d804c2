/*
 * Checks city objects from the text of single cells up to whole years of holidays. The first tests
 * feed the small readers and SetObj with faulty input and compare the exact messages, which also
 * fixes the order in which faults are found. The later ones read a city and ask for its holidays
 * twice, as a list through GetHolidays and day by day through IsHoliday, so that the two answers
 * must agree. Rows that name a bump city by its code need that city among the stored objects while
 * the questions are asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"

namespace {

using calendar_testing::CityObject;
using calendar_testing::Dates;
using calendar_testing::Day;
using calendar_testing::StoredObjects;
using calendar_testing::Table;
using calendar_testing::Texts;
using calendar_testing::WeekendCity;
using store_testing::Doubles;

TEST(CheckCityObject, WantsTheTypeThenCityCityNameAndCountry) {
    struct Case {
        const char* label;
        Object object;
        const char* message;
    };
    // Starts from a complete object and removes one property, so the missing property is the only
    // fault of the case.
    const auto without = [](const char* property) {
        Object o = CityObject("Checked", "CHK");
        o.m_Body.Erase(property);
        return o;
    };
    Object lowerType = CityObject("Checked", "CHK");
    lowerType.m_Type = "city";
    // This object fails both on its type and on its properties; the expected message about the
    // type shows that the type is tested first.
    Object noBody = lowerType;
    noBody.m_Body = PropertyTable();
    const Case kCases[] = {
        {"lower-case type, no body", noBody, "Err: Not a CITY object"},
        {"no City", without("City"), "Err: Object has not City property"},
        {"no CityName", without("CityName"), "Err: Object has not CityName property"},
        {"no Country", without("Country"), "Err: Object has not Country property"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        std::string err;
        EXPECT_FALSE(CheckCityObject(c.object, err));
        EXPECT_EQ(err, c.message);
    }
    std::string err;
    // The same object with nothing removed passes, so the failures above come from the changes
    // made to it.
    EXPECT_TRUE(CheckCityObject(CityObject("Checked", "CHK"), err)) << err;
}

TEST(DayOfWeekFromName, ReadsFullNamesInAnyCase) {
    const std::pair<const char*, double> kDays[] = {{"SUNDAY", 0}, {"monday", 1},   {"Tuesday", 2}, {"wEdNeSdAy", 3},
                                                    {"THURSDAY", 4}, {"friday", 5}, {"Saturday", 6}};
    // The mixed spellings cover all seven names, and the numbers run from 0 for Sunday to 6 for
    // Saturday.
    for (const auto& [text, weekday] : kDays) {
        double out = -1;
        std::string err;
        ASSERT_TRUE(DayOfWeekFromName(text, out, err)) << text;
        EXPECT_EQ(out, weekday) << text;
    }
    // Short forms, a trailing blank, the empty text and a name in another language are all
    // refused, so neither trimming nor matching by prefix takes place.
    for (const char* text : {"Sun", "Monday ", "", "SONNTAG"}) {
        double out = -1;
        std::string err;
        EXPECT_FALSE(DayOfWeekFromName(text, out, err)) << text;
        EXPECT_EQ(err, std::string("Err: ") + text + " is not a recognised day of the week.");
        // out still holds the -1 it was given: a failure does not write to it.
        EXPECT_EQ(out, -1);
    }
}

TEST(MonthDayFromText, ReadsAMonthWithAnOptionalDay) {
    struct Case {
        const char* text;
        double month;
        double day;
        const char* message;  // null when the text reads
    };
    // The accepted texts cover a month with and without a day, in several cases, and a day with a
    // fraction. "MAI-31-1" has two faults and reports the month, which is judged before the number
    // of pieces. The empty text and "-5" both come down to an empty month name.
    const Case kCases[] = {
        {"may-31", 5, 31, nullptr},
        {"MAY", 5, 1, nullptr},
        {"December-25", 12, 25, nullptr},
        {"january-1.5", 1, 1.5, nullptr},
        {"MAY-31-1", 0, 0, "Err: MAY-31-1 must be in MONTH or MONTH-DAY format"},
        {"MAI", 0, 0, "Err: MAI is not a recognised month."},
        {"MAI-31-1", 0, 0, "Err: MAI is not a recognised month."},
        {"MAY-x", 0, 0, "Err: xis not a recognised day."},
        {"MAY-", 0, 0, "Err: is not a recognised day."},
        {"", 0, 0, "Err:  is not a recognised month."},
        {"-5", 0, 0, "Err:  is not a recognised month."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        double month = -1;
        double day = -1;
        std::string err;
        // A null message marks a text that must read, so one comparison covers both outcomes.
        EXPECT_EQ(MonthDayFromText(c.text, month, day, err), c.message == nullptr);
        if (c.message == nullptr) {
            EXPECT_EQ(month, c.month);
            EXPECT_EQ(day, c.day);
        } else {
            EXPECT_EQ(err, c.message);
            // On failure the month keeps the -1 set above, because the results are assigned only
            // after the last check.
            EXPECT_EQ(month, -1);
        }
    }
}

// A city with one subtable.
Object CityWith(const char* subtable, const PropertyTable& table) {
    Object o = CityObject("Rules", "RUL");
    o.SetSubtable(subtable, table);
    return o;
}

// The columns are passed as name and values, so a case can leave one out or give it the wrong
// length. Nothing is checked here; the faults are for SetObj to find.
Object FixedDateTable(std::initializer_list<std::pair<const char*, PropertyVector>> columns) {
    return CityWith("FixedDateHolidays", Table(columns));
}

Object FixedDayTable(std::initializer_list<std::pair<const char*, PropertyVector>> columns) {
    return CityWith("FixedDayHolidays", Table(columns));
}

// The cases follow the order in which SetObj reads: type, included cities, weekend, listed
// holidays, fixed dates, fixed days. Within the two rule tables each missing-column case supplies
// the columns before it, so the message must name the next one wanted.
TEST(ObjHolidayCity, ReadingStopsAtTheFirstProblemWithItsMessage) {
    struct Case {
        const char* label;
        Object object;
        const char* message;
    };
    // One value fits the one-row tables below and two values do not, so two serves as the column
    // of the wrong length.
    const PropertyVector one = Dates({20000101});
    const PropertyVector two = Dates({20000101, 20000704});
    const PropertyVector annually = Texts({"ANNUALLY"});
    const PropertyVector noBump = Texts({"NO_BUMP"});
    const PropertyVector nul = Texts({"NUL"});
    // Both tables have a misnamed column, "Days" and "Dates". Only the weekend's message is
    // expected, since the holidays are not read once the weekend has failed.
    Object weekendFirst = CityWith("Weekend", Table({{"Days", Texts({"Sunday"})}}));
    weekendFirst.SetSubtable("Holidays", Table({{"Dates", one}}));
    // The city's own code stands second in the list, so the check has to go through the whole list
    // and not only its first entry.
    Object includesItself = CityObject("Rules", "NYC");
    includesItself.SetProperty("IncludeCities", {PropertyValue("LON,NYC")});
    // Some cases show that contents are judged before the next column is looked up: the empty
    // date, the number "first" and the month "Sept" are each reported although later columns are
    // missing too. In the length cases the required columns are all present, because lengths are
    // compared only after that.
    const Case kCases[] = {
        {"type", [] { Object o = CityObject("Rules", "RUL"); o.m_Type = "CITIES"; return o; }(),
         "Err: Not a CITY object"},
        {"self-inclusion", includesItself, "Err: City included itself in IncludeCities=LON,NYC"},
        {"weekend before holidays", weekendFirst, "Weekend table must have a Day column"},
        {"weekday", CityWith("Weekend", Table({{"Day", Texts({"Sunday", "Funday"})}})),
         "Err: Funday is not a recognised day of the week."},
        {"weekend start size",
         CityWith("Weekend", Table({{"Day", Texts({"Sunday"})}, {"StartDate", two}})),
         "Day and StartDate columns must have same size"},
        {"weekend end size", CityWith("Weekend", Table({{"Day", Texts({"Sunday"})}, {"EndDate", two}})),
         "Day and EndDate columns must have same size"},
        {"weekend start date",
         CityWith("Weekend", Table({{"Day", Texts({"Sunday"})}, {"StartDate", Texts({"soon"})}})),
         "Err: Problem converting property value to a date."},
        {"holidays column", CityWith("Holidays", Table({{"Day", one}})), "Holidays table must have a Date column"},
        {"holiday date", CityWith("Holidays", Table({{"Date", Texts({"G:2023-01-01"})}})),
         "Err: Problem converting property value to a date."},
        {"fixed date column", FixedDateTable({{"Frequency", annually}}),
         "Err: No Date column in FixedDateHolidays table."},
        {"fixed date value", FixedDateTable({{"Date", PropertyVector{PropertyValue()}}}),
         "Err: Problem converting property value to a date."},
        {"frequency column", FixedDateTable({{"Date", one}}), "Err: No Frequency column in FixedDateHolidays table."},
        {"bump column", FixedDateTable({{"Date", one}, {"Frequency", annually}}),
         "Err: No Bump column in FixedDateHolidays table."},
        {"bump city column", FixedDateTable({{"Date", one}, {"Frequency", annually}, {"Bump", noBump}}),
         "Err: No BumpCity column in FixedDateHoliday table."},
        {"fixed date lengths",
         FixedDateTable({{"Date", two}, {"Frequency", Texts({"ANNUALLY", "ANNUALLY"})}, {"Bump", noBump},
                         {"BumpCity", Texts({"NUL", "NUL"})}}),
         "Err: Columns in FixedDateHolidays table must have the same length."},
        {"fixed date start length",
         FixedDateTable({{"Date", one}, {"Frequency", annually}, {"Bump", noBump}, {"BumpCity", nul},
                         {"StartDate", two}}),
         "Err: Columns in FixedDateHolidays table must have the same length."},
        {"fixed date offset length",
         FixedDateTable({{"Date", one}, {"Frequency", annually}, {"Bump", noBump}, {"BumpCity", nul},
                         {"Offset", Texts({"1D", "2D"})}}),
         "Err: Columns in FixedDateHolidays table must have the same length."},
        {"number column", FixedDayTable({{"Day", Texts({"Monday"})}}),
         "Err: No Number column in FixedDayHolidays table."},
        {"number text", FixedDayTable({{"Number", Texts({"first"})}}),
         "Err: Number first in FixedDayHolidays table is not a number."},
        {"day column", FixedDayTable({{"Number", Doubles({1})}}), "Err: No Day column in FixedDayHolidays table."},
        {"month column", FixedDayTable({{"Number", Doubles({1})}, {"Day", Texts({"Monday"})}}),
         "Err: No Month column in FixedDayHolidays table."},
        {"month name",
         FixedDayTable({{"Number", Doubles({1})}, {"Day", Texts({"Monday"})}, {"Month", Texts({"Sept"})}}),
         "Err: Sept is not a recognised month."},
        {"fixed day bump column",
         FixedDayTable({{"Number", Doubles({1})}, {"Day", Texts({"Monday"})}, {"Month", Texts({"May"})}}),
         "Err: No Bump column in FixedDayHolidays table."},
        {"fixed day bump city column",
         FixedDayTable(
             {{"Number", Doubles({1})}, {"Day", Texts({"Monday"})}, {"Month", Texts({"May"})}, {"Bump", noBump}}),
         "Err: No BumpCity column in FixedDayHoliday table."},
        {"fixed day lengths",
         FixedDayTable({{"Number", Doubles({1})},
                        {"Day", Texts({"Monday"})},
                        {"Month", Texts({"May", "June"})},
                        {"Bump", noBump},
                        {"BumpCity", nul}}),
         "Err: Columns in FixedDayHolidays table must have the same length."},
        {"fixed day end length",
         FixedDayTable({{"Number", Doubles({1})},
                        {"Day", Texts({"Monday"})},
                        {"Month", Texts({"May"})},
                        {"Bump", noBump},
                        {"BumpCity", nul},
                        {"EndDate", two}}),
         "Err: Columns in FixedDayHolidays table must have the same length."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // A new city for each case keeps members set by an earlier object out of the result.
        ObjHolidayCity city;
        std::string err;
        EXPECT_FALSE(city.SetObj(c.object, err));
        EXPECT_EQ(err, c.message);
    }
}

// The holidays of the city from from to to, or a test failure.
std::vector<double> Holidays(const HolidayCity& city, double from, double to) {
    std::vector<double> holidays;
    std::string err;
    EXPECT_TRUE(city.GetHolidays(from, to, holidays, err)) << err;
    return holidays;
}

// The days from from to to that IsHoliday calls holidays, or a test failure.
std::vector<double> HolidaysDayByDay(const HolidayCity& city, double from, double to) {
    std::vector<double> holidays;
    // Fixed days are whole numbers held in doubles, so stepping by one is exact and the last day
    // is included. This is the slow way to the same list that GetHolidays gives, and the tests
    // compare both with one expectation.
    for (double d = from; d <= to; ++d) {
        bool holiday = false;
        std::string err;
        EXPECT_TRUE(city.IsHoliday(d, holiday, err)) << err;
        if (holiday) holidays.push_back(d);
    }
    return holidays;
}

// The city read from the object, or a test failure.
ObjHolidayCity Read(const Object& object) {
    ObjHolidayCity city;
    std::string err;
    EXPECT_TRUE(city.SetObj(object, err)) << err;
    return city;
}

// The object has the required properties and no subtable. Each table is optional, so reading
// succeeds, and a whole year holds no holiday by either question.
TEST(ObjHolidayCity, ACityWithoutRulesHasNoHolidays) {
    const ObjHolidayCity city = Read(CityObject("Empty", "EMP"));
    EXPECT_EQ(city.GetCityName(), "Empty city");
    EXPECT_EQ(city.GetCountry(), "Testland");
    EXPECT_EQ(HolidaysDayByDay(city, Day(2023, 1, 1), Day(2023, 12, 31)), std::vector<double>{});
    EXPECT_EQ(Holidays(city, Day(2023, 1, 1), Day(2023, 12, 31)), std::vector<double>{});
}

TEST(ObjHolidayCity, SelfInclusionIsAnExactCode) {
    Object o = CityObject("Spaced", "NYC");
    // With the blank after the comma the second piece is " NYC", which is not the city's code
    // "NYC", so the object is accepted.
    o.SetProperty("IncludeCities", {PropertyValue("LON, NYC")});
    ObjHolidayCity city;
    std::string err;
    EXPECT_TRUE(city.SetObj(o, err)) << err;
}

TEST(ObjHolidayCity, WeekendDaysCountInsideTheirInclusiveWindow) {
    // The names are in lower case here and capitalised in the table below; both spellings read as
    // the same weekdays.
    const ObjHolidayCity always = Read(WeekendCity("Weekend", "WKD", {"saturday", "sunday"}));
    // Saturday 7, Sunday 8, Saturday 14 and Sunday 15 January 2023.
    const std::vector<double> weekends = {Day(2023, 1, 7), Day(2023, 1, 8), Day(2023, 1, 14), Day(2023, 1, 15)};
    // The range starts on Monday 2 January, so Sunday the 1st is outside it, and it ends on Sunday
    // the 15th, which counts because the last day belongs to the range.
    EXPECT_EQ(HolidaysDayByDay(always, Day(2023, 1, 2), Day(2023, 1, 15)), weekends);
    EXPECT_EQ(Holidays(always, Day(2023, 1, 2), Day(2023, 1, 15)), weekends);

    // Each row has its own window: Saturdays hold from 8 to 14 January and Sundays from 1 to 8
    // January. The range asked is much wider, so a weekend day let through outside its window
    // would show up.
    Object o = CityWith("Weekend", Table({{"Day", Texts({"Saturday", "Sunday"})},
                                          {"StartDate", Dates({20230108, 20230101})},
                                          {"EndDate", Dates({20230114, 20230108})}}));
    const ObjHolidayCity windowed = Read(o);
    // Both ends count: Sunday 1 and 8 January, Saturday 14 January; not
    // Saturday 7 January, before its row's window.
    const std::vector<double> inside = {Day(2023, 1, 1), Day(2023, 1, 8), Day(2023, 1, 14)};
    EXPECT_EQ(HolidaysDayByDay(windowed, Day(2022, 12, 1), Day(2023, 2, 28)), inside);
    EXPECT_EQ(Holidays(windowed, Day(2022, 12, 1), Day(2023, 2, 28)), inside);
}

TEST(ObjHolidayCity, ListedHolidaysAreKeptOnceInOrder) {
    // The dates are given out of order and 4 July twice, so the expected list needs both the
    // sorting and the removal of duplicates.
    const ObjHolidayCity city = Read(CityWith("Holidays", Table({{"Date", Dates({20230704, 20230101, 20230704})}})));
    const std::vector<double> listed = {Day(2023, 1, 1), Day(2023, 7, 4)};
    EXPECT_EQ(Holidays(city, Day(2023, 1, 1), Day(2023, 12, 31)), listed);
    EXPECT_EQ(HolidaysDayByDay(city, Day(2023, 1, 1), Day(2023, 12, 31)), listed);
    // The range runs from the day after the first holiday to the day before the second, so neither
    // may appear.
    EXPECT_EQ(Holidays(city, Day(2023, 1, 2), Day(2023, 7, 3)), std::vector<double>{});
    // A range whose end lies before its start is no error: the call succeeds with an empty list.
    EXPECT_EQ(Holidays(city, Day(2023, 12, 31), Day(2023, 1, 1)), std::vector<double>{});
}

TEST(ObjHolidayCity, FixedDayRowsGiveTheNthWeekdayOfAMonth) {
    // The September row stands before the January row, yet the expected days are in date order, so
    // the results of the rows must be merged and not simply appended. The months have no day, so
    // counting starts on the 1st: September 2023 begins on a Friday and its first Monday is the
    // 4th.
    const ObjHolidayCity city = Read(FixedDayTable({{"Number", Doubles({1, 3})},
                                                    {"Day", Texts({"MONDAY", "Monday"})},
                                                    {"Month", Texts({"SEPTEMBER", "JANUARY"})},
                                                    {"Bump", Texts({"NO_BUMP", "NO_BUMP"})},
                                                    {"BumpCity", Texts({"NUL", "NUL"})}}));
    // The first Monday of September and the third Monday of January.
    const std::vector<double> expected = {Day(2023, 1, 16), Day(2023, 9, 4), Day(2024, 1, 15), Day(2024, 9, 2)};
    EXPECT_EQ(Holidays(city, Day(2023, 1, 1), Day(2024, 12, 31)), expected);
    EXPECT_EQ(HolidaysDayByDay(city, Day(2023, 1, 1), Day(2024, 12, 31)), expected);
}

// New Year's Day from 2000 on, every year, rolled FORWARD over the
// Saturday/Sunday city WKE, in the window from the window's start to its end.
Object NewYearCity(const std::string& code, const std::string& bumpCity) {
    // The code is part of the object's name, so cities with different codes also have different
    // names. The bump city is a parameter so that a city can be told to bump over itself.
    Object o = CityObject("NewYear" + code, code);
    o.SetSubtable("FixedDateHolidays", Table({{"Date", Dates({20000101})},
                                              {"Frequency", Texts({"ANNUALLY"})},
                                              {"Bump", Texts({"FORWARD"})},
                                              {"BumpCity", {PropertyValue(bumpCity)}}}));
    return o;
}

TEST(ObjHolidayCity, FixedDateRowsStepFromTheirAnchorAndBump) {
    // The row knows its bump city only by the code WKE, so an object with that code has to be
    // stored before the questions are asked.
    const StoredObjects weekend = {WeekendCity("RulesWeekend", "WKE", {"Saturday", "Sunday"})};
    const ObjHolidayCity city = Read(NewYearCity("NY", "WKE"));
    // 1 January 2005 is a Saturday: the holiday is Monday the 3rd, listed once.
    bool holiday = false;
    std::string err;
    ASSERT_TRUE(city.IsHoliday(Day(2005, 1, 3), holiday, err)) << err;
    EXPECT_TRUE(holiday);
    // The Saturday itself is not a holiday: the bump moves the day and does not add a second one.
    ASSERT_TRUE(city.IsHoliday(Day(2005, 1, 1), holiday, err)) << err;
    EXPECT_FALSE(holiday);
    EXPECT_EQ(Holidays(city, Day(2005, 1, 1), Day(2005, 12, 31)), std::vector<double>{Day(2005, 1, 3)});
    // Years before the anchor are walked back to: 1 January 1995 is a Sunday.
    EXPECT_EQ(Holidays(city, Day(1994, 6, 1), Day(1995, 6, 1)), std::vector<double>{Day(1995, 1, 2)});
    EXPECT_EQ(HolidaysDayByDay(city, Day(1994, 6, 1), Day(1995, 6, 1)), std::vector<double>{Day(1995, 1, 2)});
}

TEST(ObjHolidayCity, AnOffsetMovesTheOccurrenceBeforeTheBumpAndAWindowLimitsIt) {
    const StoredObjects weekend = {WeekendCity("RulesWeekend", "WKE", {"Saturday", "Sunday"})};
    // Christmas and the day after, the latter rolled forward; the rows hold
    // from 2020 to 2022 only.
    const ObjHolidayCity city = Read(FixedDateTable({{"Date", Dates({20001225, 20001225})},
                                                     {"Frequency", Texts({"ANNUALLY", "ANNUALLY"})},
                                                     {"Bump", Texts({"NO_BUMP", "FORWARD"})},
                                                     {"BumpCity", Texts({"NUL", "WKE"})},
                                                     {"StartDate", Dates({20200101, 20200101})},
                                                     {"EndDate", Dates({20221231, 20221231})},
                                                     {"Offset", Texts({"0D", "1D"})}}));
    // 26 December 2021 is a Sunday and 2020's a Saturday: both roll to Monday
    // (28 December 2020, 27 December 2021); 26 December 2022 is a Monday.
    const std::vector<double> expected = {Day(2020, 12, 25), Day(2020, 12, 28), Day(2021, 12, 25),
                                          Day(2021, 12, 27), Day(2022, 12, 25), Day(2022, 12, 26)};
    // The range begins two years before the window and ends two years after it, so the missing
    // days of 2018, 2019, 2023 and 2024 show that the window limits both rows.
    EXPECT_EQ(Holidays(city, Day(2018, 1, 1), Day(2024, 12, 31)), expected);
    EXPECT_EQ(HolidaysDayByDay(city, Day(2018, 1, 1), Day(2024, 12, 31)), expected);
}

// The fixture city: the third Monday of January, the first Monday on or
// after 25 May, the first Monday of September, the fourth Thursday of
// November, and 1 January, 4 July and 25 December moved to the nearest
// business day of a Saturday/Sunday city.
Object FixtureCity() {
    Object o = CityObject("UsFixture", "USF");
    // "May-25" starts the count on the 25th and not on the 1st, so with number 1 the row gives the
    // first Monday from that day on: 29 May in 2000.
    o.SetSubtable("FixedDayHolidays", Table({{"Number", Doubles({3, 1, 1, 4})},
                                             {"Day", Texts({"Monday", "Monday", "Monday", "Thursday"})},
                                             {"Month", Texts({"January", "May-25", "September", "November"})},
                                             {"Bump", Texts({"NO_BUMP", "NO_BUMP", "NO_BUMP", "NO_BUMP"})},
                                             {"BumpCity", Texts({"WKE", "WKE", "WKE", "WKE"})}}));
    // The nearest business day can lie on either side. 4 July 2026 is a Saturday and moves back to
    // Friday the 3rd, day 739800 in the list below; 25 December 2022 is a Sunday and moves on to
    // Monday the 26th, day 738515.
    o.SetSubtable("FixedDateHolidays",
                  Table({{"Date", Dates({20000101, 20000704, 20001225})},
                         {"Frequency", Texts({"ANNUALLY", "ANNUALLY", "ANNUALLY"})},
                         {"Bump", Texts({"NEAREST_FORWARD", "NEAREST_FORWARD", "NEAREST_FORWARD"})},
                         {"BumpCity", Texts({"WKE", "WKE", "WKE"})}}));
    return o;
}

// The fixture city's holidays from 1 January 2000 to 31 December 2030,
// computed from the same rules with Python 3.11.2's datetime by
// calendar/holiday_reference.py fixture. 31 December 1999, New Year 2000
// observed, lies outside.
const double kFixtureHolidays[] = {
    730136, 730269, 730305, 730367, 730447, 730479, 730486, 730500, 730633, 730670,
    730731, 730811, 730844, 730851, 730871, 730997, 731035, 731095, 731182, 731209,
    731216, 731235, 731361, 731400, 731459, 731546, 731574, 731581, 731599, 731732,
    731767, 731830, 731910, 731939, 731946, 731963, 732096, 732131, 732194, 732274,
    732306, 732313, 732327, 732460, 732496, 732558, 732638, 732670, 732677, 732691,
    732824, 732861, 732922, 733002, 733035, 733042, 733062, 733188, 733227, 733286,
    733373, 733401, 733408, 733426, 733552, 733591, 733657, 733737, 733766, 733773,
    733790, 733923, 733958, 734021, 734101, 734130, 734137, 734154, 734287, 734322,
    734385, 734465, 734497, 734504, 734518, 734651, 734688, 734749, 734829, 734862,
    734869, 734889, 735015, 735053, 735113, 735200, 735227, 735234, 735253, 735379,
    735418, 735477, 735564, 735592, 735599, 735617, 735743, 735782, 735848, 735928,
    735957, 735964, 735981, 736114, 736149, 736212, 736292, 736324, 736331, 736345,
    736478, 736514, 736576, 736656, 736688, 736695, 736709, 736842, 736879, 736940,
    737020, 737053, 737060, 737080, 737206, 737244, 737304, 737391, 737418, 737425,
    737444, 737570, 737609, 737675, 737755, 737784, 737791, 737808, 737941, 737976,
    738039, 738119, 738148, 738155, 738172, 738305, 738340, 738403, 738483, 738515,
    738522, 738536, 738669, 738705, 738767, 738847, 738879, 738886, 738900, 739033,
    739071, 739131, 739218, 739245, 739252, 739271, 739397, 739436, 739495, 739582,
    739610, 739617, 739635, 739761, 739800, 739866, 739946, 739975, 739982, 739999,
    740132, 740167, 740230, 740310, 740339, 740346, 740363, 740496, 740532, 740594,
    740674, 740706, 740713, 740727, 740860, 740897, 740958, 741038, 741071, 741078,
    741098, 741224, 741262, 741322, 741409, 741436,
};

TEST(ObjHolidayCity, TheFixtureCityAgreesWithItsRulesComputedIndependently) {
    const StoredObjects weekend = {WeekendCity("RulesWeekend", "WKE", {"Saturday", "Sunday"})};
    const ObjHolidayCity city = Read(FixtureCity());
    const std::vector<double> expected(std::begin(kFixtureHolidays), std::end(kFixtureHolidays));
    // Both questions cover the full 31 years, so leap years and each weekday on which a fixed date
    // can fall are met.
    EXPECT_EQ(Holidays(city, Day(2000, 1, 1), Day(2030, 12, 31)), expected);
    EXPECT_EQ(HolidaysDayByDay(city, Day(2000, 1, 1), Day(2030, 12, 31)), expected);
}

TEST(ObjHolidayCity, ACityThatDependsOnItselfFailsInsteadOfRecursing) {
    // CYA includes CYB, and CYB includes CYA behind another code, so the loop closes only through
    // a second city and neither object is refused when it is read by itself.
    Object a = CityObject("CycleA", "CYA");
    a.SetProperty("IncludeCities", {PropertyValue("CYB")});
    Object b = CityObject("CycleB", "CYB");
    b.SetProperty("IncludeCities", {PropertyValue("NUL,CYA")});
    // This city rolls its New Year over its own calendar, so finding the bumped day means asking
    // the same city again. It has a weekend table as well, which the last check of this test
    // relies on.
    Object newYear = NewYearCity("SELF", "SELF");
    newYear.SetSubtable("Weekend", Table({{"Day", Texts({"Saturday", "Sunday"})}}));
    const StoredObjects cities = {a, b, newYear, WeekendCity("RulesWeekend", "WKE", {"Saturday", "Sunday"})};

    struct Case {
        const char* codes;
        const char* city;  // the one that finds itself asked again
    };
    // In the loop of two cities the message names the one that was asked first, because that is
    // the one reached a second time. In "WKE,SELF" the first city is sound and the failure of the
    // second still fails the whole question.
    for (const Case& c : {Case{"CYA", "CYA"}, Case{"CYB", "CYB"}, Case{"SELF", "SELF"}, Case{"WKE,SELF", "SELF"}}) {
        SCOPED_TRACE(c.codes);
        const std::string message =
            std::string("Err: Holiday city ") + c.city + " depends on itself through BumpCity or IncludeCities.";
        bool holiday = false;
        std::string err;
        // Wednesday 5 January 2005: a weekday, so every rule is asked.
        EXPECT_FALSE(IsHolidayCities(Day(2005, 1, 5), c.codes, holiday, err));
        EXPECT_EQ(err, message);
        std::vector<double> holidays;
        // Cleared so that the message compared next must come from the second call.
        err.clear();
        EXPECT_FALSE(HolidaysBetweenCities(Day(2005, 1, 1), Day(2005, 12, 31), c.codes, holidays, err));
        EXPECT_EQ(err, message);
    }
    // A weekend day of the self-bumping city is known before its rows are asked.
    bool holiday = false;
    // 1 January 2005 is a Saturday, so the city's weekend table answers before the New Year row,
    // which would fail, is needed.
    std::string err;
    ASSERT_TRUE(IsHolidayCities(Day(2005, 1, 1), "SELF", holiday, err)) << err;
    EXPECT_TRUE(holiday);
}

TEST(ObjHolidayCity, ARuleAnchoredTooFarAwayIsRefused) {
    // A daily row anchored in 2400 is 146,097 steps from 2000.
    const ObjHolidayCity city = Read(FixedDateTable({{"Date", Dates({24000101})},
                                                     {"Frequency", Texts({"DAILY"})},
                                                     {"Bump", Texts({"NO_BUMP"})},
                                                     {"BumpCity", Texts({"NUL"})}}));
    bool holiday = false;
    std::string err;
    // Day 730120 in the message is 1 January 2000, the first day asked; the 146,097 steps to it
    // exceed the limit of 100,000.
    EXPECT_FALSE(city.IsHoliday(Day(2000, 1, 1), holiday, err));
    EXPECT_EQ(err, "Err: Holiday city RUL: a FixedDateHolidays row needs more than 100000 steps to reach day 730120.");
    std::vector<double> holidays;
    EXPECT_FALSE(city.GetHolidays(Day(2000, 1, 1), Day(2000, 1, 2), holidays, err));
    EXPECT_EQ(err, "Err: Holiday city RUL: a FixedDateHolidays row needs more than 100000 steps to reach day 730120.");
    // Rules that cannot be evaluated fail the question with their message.
    const ObjHolidayCity badBump = Read(FixedDateTable({{"Date", Dates({20000101})},
                                                        {"Frequency", Texts({"ANNUALLY"})},
                                                        {"Bump", Texts({"LATER"})},
                                                        {"BumpCity", Texts({"NUL"})}}));
    EXPECT_FALSE(badBump.IsHoliday(Day(2000, 1, 1), holiday, err));
    EXPECT_EQ(err, "Err: Bump method LATER is not implemented.");
    // The frequency is treated likewise: "yearly" is stored as it stands and is refused once the
    // row has to be stepped.
    const ObjHolidayCity badFrequency = Read(FixedDateTable({{"Date", Dates({20000101})},
                                                             {"Frequency", Texts({"yearly"})},
                                                             {"Bump", Texts({"NO_BUMP"})},
                                                             {"BumpCity", Texts({"NUL"})}}));
    EXPECT_FALSE(badFrequency.GetHolidays(Day(2000, 1, 1), Day(2000, 12, 31), holidays, err));
    EXPECT_EQ(err, "Err: 'yearly' is not a correctly formatted interval.");
}

TEST(CreateHolidayCity, FindsBuiltInsFirstThenObjectsByName) {
    // This object has each required property, so it is found by its code, but its weekend table
    // lacks a "Day" column and cannot be read.
    Object broken = CityObject("Broken", "BRK");
    broken.SetSubtable("Weekend", Table({{"Days", Texts({"Sunday"})}}));
    Object noCountry = CityObject("NoCountry", "NCY");
    noCountry.m_Body.Erase("Country");
    // Zeta is listed before Alpha under the same code, and the expected answer is Alpha, so the
    // choice goes by object name and not by the order given here.
    const StoredObjects cities = {CityObject("Zeta", "DUP"), CityObject("Alpha", "DUP"), CityObject("Other", "ZZZ"),
                                  broken, noCountry};
    std::string name;
    ASSERT_TRUE(FindCityObject("DUP", name));
    EXPECT_EQ(name, "Alpha");
    // An object without "Country" fails CheckCityObject and is passed over as if its code did not
    // exist.
    EXPECT_FALSE(FindCityObject("NCY", name));
    EXPECT_FALSE(FindCityObject("dup", name));

    const std::unique_ptr<HolidayCity> dup = CreateHolidayCity("DUP");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->GetCityName(), "Alpha city");
    const std::unique_ptr<HolidayCity> zzz = CreateHolidayCity("ZZZ");
    ASSERT_NE(zzz, nullptr);
    // The stored object "Other" also has the code ZZZ, but the registered city answers, as its
    // name shows.
    EXPECT_EQ(zzz->GetCityName(), "Saturdays and Sundays");
    // These three give null for different reasons: BRK is found but cannot be built, NCY is passed
    // over in the search, and "sun" in lower case matches neither a registered code nor an object.
    EXPECT_EQ(CreateHolidayCity("BRK"), nullptr);
    EXPECT_EQ(CreateHolidayCity("NCY"), nullptr);
    EXPECT_EQ(CreateHolidayCity("sun"), nullptr);

    EXPECT_TRUE(IsHolidayCityCode("SUN"));
    EXPECT_TRUE(IsHolidayCityCode("DUP"));
    // BRK is a code although CreateHolidayCity gives null for it, because this question looks only
    // at the type and the required properties and never reads the tables.
    EXPECT_TRUE(IsHolidayCityCode("BRK"));
    EXPECT_FALSE(IsHolidayCityCode("NCY"));
    EXPECT_FALSE(IsHolidayCityCode("sun"));
}

}  // namespace
