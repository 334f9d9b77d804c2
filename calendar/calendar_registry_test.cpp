/*
 * Checks how calendars are found by code and how the calendars so created parse and format dates.
 * The CalendarRegistry tests use the registry shared by the whole program, filled by static
 * initializers such as the one in chinese_calendar.cpp, and both registrations they attempt must
 * be refused, so they leave its codes unchanged. The RegistryAccess test builds a local
 * NameRegistry, where it can register creators and count entries exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "store/registry_access.h"

namespace {

// componentCodes can be shorter than the component vector: "CYMD" has four letters, while the
// Chinese calendar's FromFixed returns five values, the leap flag having no letter.
struct CalendarCase {
    const char* code;
    const char* name;
    const char* format;
    const char* componentCodes;
};
constexpr CalendarCase kCalendars[] = {
    {"G", "Gregorian", "YYYYMMDD", "YMD"},
    {"X", "Excel Serial Day Number", "DN", "D"},
    {"J", "Julian", "YYYYMMDD", "YMD"},
    {"EAST", "Gregorian Easter", "YYYYDDD", "YD"},
    {"RD", "Rata Die Number", "DN", "D"},
    {"C", "Chinese Lunisolar", "CCCCYYMMLDD", "CYMD"},
    {"K", "Korean Lunisolar", "CCCCYYMMLDD", "CYMD"},
    {"CSOL", "Chinese Solar", "YYYYMMDD", "YMD"},
    {"JSOL", "Japanese Solar", "YYYYMMDD", "YMD"},
};

TEST(CalendarRegistry, CalendarsAreRegisteredByCode) {
    for (const CalendarCase& c : kCalendars) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(CalendarRegistry::IsRegistered(c.code));
        const auto calendar = CalendarRegistry::Create(c.code);
        // Fatal because the next lines dereference the pointer; a missing calendar ends the test
        // and leaves later rows unchecked.
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->GetName(), c.name);
        EXPECT_EQ(calendar->GetDefaultFormat(), c.format);
        EXPECT_EQ(calendar->GetComponentCodes(), c.componentCodes);
    }
}

TEST(CalendarRegistry, CodesMatchExactly) {
    // Near misses that would be found if lookup folded case or trimmed blanks, plus the empty
    // string and a name used as a code.
    for (const char* code : {"g", "east", "Rd", " G", "G ", "", "GREGORIAN"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(CalendarRegistry::IsRegistered(code));
        EXPECT_FALSE(CalendarRegistry::Create(code));
    }
    // Asking did not add the names.
    const std::vector<std::string> codes = CalendarRegistry::RegisteredCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "g"), 0);
}

TEST(CalendarRegistry, ListsCodesInByteOrderAndCreatesDistinctCalendars) {
    const std::vector<std::string> codes = CalendarRegistry::RegisteredCodes();
    // std::string compares bytes, so "C" sorts before "CSOL" and capitals before small letters,
    // whatever the locale.
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    for (const CalendarCase& c : kCalendars) {
        // Counting each code, not the whole list, lets further calendars register without breaking
        // this test.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), 1) << c.code;
    }
    const auto a = CalendarRegistry::Create("G");
    const auto b = CalendarRegistry::Create("G");
    ASSERT_TRUE(a && b);
    // Both calendars are still alive here, so different addresses prove separate objects.
    EXPECT_NE(a.get(), b.get());
}

TEST(CalendarRegistry, RefusesANullCreator) {
    EXPECT_FALSE(CalendarRegistry::Register("NULL_CREATOR", nullptr));
    // The false return alone would not show that no empty entry was left under the name.
    EXPECT_FALSE(CalendarRegistry::IsRegistered("NULL_CREATOR"));
}

TEST(CalendarRegistry, ATakenCodeKeepsItsCalendar) {
    // The refused creator would make a Julian calendar, so the name check below tells which
    // creator is in force.
    EXPECT_FALSE(CalendarRegistry::Register(
        "G", []() -> std::unique_ptr<Calendar> { return CalendarRegistry::Create("J"); }));
    const auto calendar = CalendarRegistry::Create("G");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->GetName(), "Gregorian");
    // Fatal because back() on an empty container is undefined.
    ASSERT_FALSE(RegistryClashes().empty());
    // The prefix stops at the colon, so the position within the source file may change freely.
    EXPECT_TRUE(RegistryClashes().back().kept.starts_with("calendar/gregorian_calendar.cpp:"));
    EXPECT_TRUE(RegistryClashes().back().refused.starts_with("calendar/calendar_registry_test.cpp:"));
}

// A stand-in family member that reports which creator made it.
class NamedCalendar : public Calendar {
public:
    explicit NamedCalendar(std::string name) : m_Name(std::move(name)) {}
    std::string GetName() const override { return m_Name; }
    std::string GetDefaultFormat() const override { return "DN"; }
    double ToFixed(const std::vector<double>&) const override { return 0; }
    std::vector<double> FromFixed(double) const override { return {}; }
    std::string GetComponentCodes() const override { return "D"; }
    bool AddInterval(double, const std::string&, double, double&, std::string&) const override { return false; }

private:
    std::string m_Name;
};

TEST(RegistryAccess, LookupsNeverInsertAndTheFirstRegistrationKeepsTheName) {
    NameRegistry<Calendar> registry;
    EXPECT_FALSE(CreateFromRegistry(registry, "G"));
    EXPECT_FALSE(CreateFromRegistry(registry, ""));
    // A lookup that inserted missing names would have left two entries by now.
    EXPECT_TRUE(registry.empty());

    ASSERT_TRUE(RegisterCreator<Calendar>(registry, "G", []() -> std::unique_ptr<Calendar> {
        return std::make_unique<NamedCalendar>("first");
    }));
    EXPECT_FALSE(RegisterCreator<Calendar>(registry, "G", []() -> std::unique_ptr<Calendar> {
        return std::make_unique<NamedCalendar>("second");
    }));
    EXPECT_FALSE(RegisterCreator<Calendar>(registry, "J", nullptr));
    EXPECT_FALSE(CreateFromRegistry(registry, "g"));
    EXPECT_FALSE(CreateFromRegistry(registry, "J"));
    // Only the first "G" counts: the second and the null "J" were refused, and the lookups added
    // nothing.
    EXPECT_EQ(registry.size(), 1u);
    const auto calendar = CreateFromRegistry(registry, "G");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->GetName(), "first");
}

struct CheckCase {
    const char* code;
    const char* text;
    bool ok;
    // Compared only when ok is true, so failing rows leave it empty.
    std::vector<double> components;
    const char* message;
};
const CheckCase kCheckCases[] = {
    {"G", "20240131", true, {2024, 1, 31}, ""},
    {"G", "2024-01-31", false, {}, "Err: Date 2024-01-31 is not in format YYYYMMDD"},
    {"J", "1231", false, {}, "Err: Date 1231 is not in format YYYYMMDD"},
    {"EAST", "2024010", true, {2024, 10}, ""},
    {"EAST", "12", false, {}, "Err: Date 12 is not in format YYYYDDD"},
    {"X", "45000", true, {45000}, ""},
    {"RD", "738594.5", true, {738594.5}, ""},
    {"RD", "day", false, {}, "Err: Date day is not in format DN"},
};

TEST(Calendar, CheckDateParsesTheDefaultFormat) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(testing::Message() << c.code << ":" << c.text);
        const auto calendar = CalendarRegistry::Create(c.code);
        ASSERT_TRUE(calendar);
        std::vector<double> components;
        std::string err;
        EXPECT_EQ(calendar->CheckDate(c.text, components, err), c.ok);
        // Checked for successful rows too, where err must stay empty.
        EXPECT_EQ(err, c.message);
        if (c.ok) {
            EXPECT_EQ(components, c.components);
        }
    }
}

TEST(Calendar, FormatDateIsEmptyWithoutADateNumber) {
    const auto calendar = CalendarRegistry::Create("G");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->FormatDate({2024, 1, 31}), "20240131");
    // A fourth value, even zero, fits no Gregorian date, so the first three are not formatted on
    // their own.
    EXPECT_EQ(calendar->FormatDate({2024, 1, 31, 0}), "");
}

}  // namespace
