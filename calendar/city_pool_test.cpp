#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"

namespace {

using calendar_testing::CityObject;
using calendar_testing::Day;
using calendar_testing::StoredObjects;
using calendar_testing::Table;
using calendar_testing::Texts;
using calendar_testing::WeekendCity;

// Saturday 7 and Friday 6 January 2023.
const double kSaturday = Day(2023, 1, 7);
const double kFriday = Day(2023, 1, 6);

// Whether the day is a holiday of the codes, or a test failure.
bool Holiday(double day, const std::string& codes) {
    bool holiday = false;
    std::string err;
    EXPECT_TRUE(IsHolidayCities(day, codes, holiday, err)) << err;
    return holiday;
}

// The message of a lookup that must fail.
std::string LookupFailure(double day, const std::string& codes) {
    bool holiday = false;
    std::string err;
    EXPECT_FALSE(IsHolidayCities(day, codes, holiday, err));
    return err;
}

std::string GetCityFailure(CityPool& pool, const std::string& code) {
    std::string err;
    EXPECT_EQ(pool.GetCity(code, err), nullptr);
    return err;
}

TEST(CityPool, KnowsTheBuiltInCitiesWheneverNoObjectCarriesTheirCode) {
    CityPool& pool = CityPool::Instance();
    for (const char* code : {"~MON", "NUL", "SUN", "ZZZ"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(pool.Contains(code));
        std::string err;
        const HolidayCity* city = pool.GetCity(code, err);
        ASSERT_NE(city, nullptr) << err;
        EXPECT_EQ(pool.GetCity(code, err), city);  // one instance, kept by the pool
        EXPECT_EQ(pool.GetCityName(code), city->GetCityName());
        EXPECT_EQ(pool.GetCountry(code), "None");
    }
    EXPECT_EQ(pool.GetCityName("ZZZ"), "Saturdays and Sundays");
    EXPECT_FALSE(pool.Contains("zzz"));
    EXPECT_EQ(pool.GetCityName("zzz"), "");
    EXPECT_EQ(pool.GetCountry("zzz"), "");
    EXPECT_EQ(GetCityFailure(pool, "zzz"), "Err: zzz does not exist in the city pool");

    EXPECT_TRUE(Holiday(kSaturday, "ZZZ"));
    {
        // An object with a built-in's code answers for it: this ZZZ rests on
        // Fridays.
        const StoredObjects fridays = {WeekendCity("FridayZzz", "ZZZ", {"Friday"})};
        EXPECT_EQ(pool.GetCityName("ZZZ"), "FridayZzz city");
        EXPECT_EQ(pool.GetCountry("ZZZ"), "Testland");
        EXPECT_FALSE(Holiday(kSaturday, "ZZZ"));
        EXPECT_TRUE(Holiday(kFriday, "ZZZ"));
    }
    // Once the object is deleted the built-in answers again.
    EXPECT_TRUE(Holiday(kSaturday, "ZZZ"));
    EXPECT_FALSE(Holiday(kFriday, "ZZZ"));
    EXPECT_EQ(pool.GetCityName("ZZZ"), "Saturdays and Sundays");
}

TEST(CityPool, ListsObjectCodesWithTheBuiltInsInByteOrder) {
    const StoredObjects cities = {CityObject("Listed1", "LST"), CityObject("Listed2", "NUL")};
    const std::vector<std::string> codes = CityPool::Instance().ListCodes();
    const std::vector<std::string> expected = {"LST", "NUL", "SUN", "ZZZ", "~MON"};
    for (const std::string& code : expected) {
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << code;
    }
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
}

TEST(CityPool, FollowsTheStoreAsObjectsComeChangeAndGo) {
    CityPool& pool = CityPool::Instance();
    EXPECT_TRUE(Holiday(kSaturday, "ZZZ"));  // the pool exists before the object
    EXPECT_FALSE(pool.Contains("LON"));
    StoredObjects stored;
    stored.Add(WeekendCity("London", "LON", {"Saturday"}));
    EXPECT_TRUE(pool.Contains("LON"));
    EXPECT_TRUE(Holiday(kSaturday, "LON"));
    EXPECT_FALSE(Holiday(kFriday, "LON"));

    // Stored again with other rules: the next lookup reads them.
    stored.Add(WeekendCity("London", "LON", {"Friday"}));
    EXPECT_FALSE(Holiday(kSaturday, "LON"));
    EXPECT_TRUE(Holiday(kFriday, "LON"));
    // Codes are case-sensitive.
    EXPECT_EQ(LookupFailure(kSaturday, "lon"), "Err: Unrecognised holiday city: lon.");

    ObjectPool::Instance().Delete("London", "CITY");
    EXPECT_FALSE(pool.Contains("LON"));
    EXPECT_EQ(GetCityFailure(pool, "LON"), "Err: LON does not exist in the city pool");
    EXPECT_EQ(LookupFailure(kSaturday, "LON"), "Err: Unrecognised holiday city: LON.");
    EXPECT_EQ(ObjectPool::Instance().Find("London", "CITY"), nullptr);
}

TEST(CityPool, OfTwoObjectsWithOneCodeTheLaterStoredAnswers) {
    // The pool must exist before the objects: one made afterwards registers
    // the store's objects in the order of their names.
    CityPool::Instance();
    StoredObjects stored;
    stored.Add(WeekendCity("Second", "TWO", {"Saturday"}));
    stored.Add(WeekendCity("First", "TWO", {"Friday"}));
    EXPECT_EQ(CityPool::Instance().GetCityName("TWO"), "First city");
    EXPECT_TRUE(Holiday(kFriday, "TWO"));
    stored.Add(WeekendCity("Second", "TWO", {"Saturday"}));
    EXPECT_EQ(CityPool::Instance().GetCityName("TWO"), "Second city");
    EXPECT_TRUE(Holiday(kSaturday, "TWO"));
    EXPECT_FALSE(Holiday(kFriday, "TWO"));
}

TEST(CityPool, AnObjectThatChangesItsCodeLeavesNoStaleCode) {
    CityPool& pool = CityPool::Instance();
    StoredObjects stored;
    stored.Add(WeekendCity("Mover", "OLD", {"Saturday"}));
    EXPECT_TRUE(Holiday(kSaturday, "OLD"));  // built
    stored.Add(WeekendCity("Mover", "NEW", {"Saturday"}));
    EXPECT_EQ(GetCityFailure(pool, "OLD"), "Err: OLD does not exist in the city pool");
    EXPECT_TRUE(Holiday(kSaturday, "NEW"));

    // An object that is no longer a city forgets its code as well.
    Object noCountry = WeekendCity("Mover", "NEW", {"Saturday"});
    noCountry.m_Body.Erase("Country");
    stored.Add(noCountry);
    EXPECT_FALSE(pool.Contains("NEW"));
    EXPECT_EQ(GetCityFailure(pool, "NEW"), "Err: NEW does not exist in the city pool");
}

TEST(CityPool, AnUnreadableObjectIsKnownButFailsEveryLookupUntilFixed) {
    Object broken = CityObject("Broken", "BRK");
    broken.SetSubtable("Weekend", Table({{"Days", Texts({"Saturday"})}}));
    StoredObjects stored;
    stored.Add(broken);
    EXPECT_TRUE(CityPool::Instance().Contains("BRK"));
    EXPECT_EQ(LookupFailure(kSaturday, "BRK"), "Weekend table must have a Day column");
    EXPECT_EQ(LookupFailure(kFriday, "BRK"), "Weekend table must have a Day column");
    stored.Add(WeekendCity("Broken", "BRK", {"Saturday"}));
    EXPECT_TRUE(Holiday(kSaturday, "BRK"));
}

// A pool over a catalogue of its own: a city known only from a file is read
// from it on its first lookup.
TEST(CityPool, BuildsCitiesOfTheDataDirectoryFromTheirFiles) {
    const store_testing::TempDir dir("ombry-cities-");
    dir.Write("Cities/cities.txt",
              "NEWCITY Oslo\nCity\t\"OSL\"\nCityName\t\"Oslo\"\nCountry\t\"NO\"\n"
              "SubTableBegin Weekend\nDay\n\"Sunday\"\nSubTableEnd\n"
              "NEWCITY Bergen\nCity\t\"BGO\"\nCityName\t\"Bergen\"\nCountry\t\"NO\"\n"
              "NEWCITY Shadowed\nCity\t\"SHD\"\nCityName\t\"From the file\"\nCountry\t\"NO\"\n"
              "NEWCITY Nameless\nCity\t\"NNM\"\n");
    DataDirectory directory(dir.Text());
    const StoredObjects stored = {CityObject("Shadowed", "SHD")};
    CityPool pool(directory);
    EXPECT_TRUE(pool.Contains("OSL"));
    EXPECT_FALSE(pool.Contains("NNM"));  // no CityName: not a city
    EXPECT_EQ(pool.GetCityName("OSL"), "Oslo");
    EXPECT_EQ(pool.GetCountry("OSL"), "NO");
    EXPECT_EQ(pool.GetCityName("SHD"), "Shadowed city");  // the store's object wins
    std::string err;
    const HolidayCity* oslo = pool.GetCity("OSL", err);
    ASSERT_NE(oslo, nullptr) << err;
    bool holiday = false;
    ASSERT_TRUE(oslo->IsHoliday(Day(2023, 1, 8), holiday, err)) << err;
    EXPECT_TRUE(holiday);

    // A code whose object has gone from the catalogue and the store.
    directory.Delete("Bergen", "CITY");
    EXPECT_TRUE(pool.Contains("BGO"));
    EXPECT_EQ(GetCityFailure(pool, "BGO"), "Err: Object Bergen of type CITY with city code BGO does not exist in the pool.");
}

}  // namespace
