// Helpers for the tests of the holiday cities and everything built on them:
// "CITY" objects built in code and stored for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "calendar/calendar.h"
#include "store/store_testing.h"

namespace calendar_testing {

using store_testing::Table;

inline PropertyVector Texts(std::initializer_list<const char*> texts) {
    PropertyVector v;
    for (const char* text : texts) v.emplace_back(text);
    return v;
}

// Gregorian dates as YYYYMMDD numbers, the form a worksheet gives them in.
inline PropertyVector Dates(std::initializer_list<double> yyyymmdd) { return store_testing::Doubles(yyyymmdd); }

inline double Day(double year, double month, double day) { return FixedFromGregorian(year, month, day); }

// A "CITY" object named name carrying the code, with no rules.
inline Object CityObject(const std::string& name, const std::string& code) {
    Object o;
    o.m_Name = name;
    o.m_Type = "CITY";
    o.SetProperty("City", {PropertyValue(code)});
    o.SetProperty("CityName", {PropertyValue(name + " city")});
    o.SetProperty("Country", {PropertyValue("Testland")});
    return o;
}

// A city whose "Weekend" table lists the days.
inline Object WeekendCity(const std::string& name, const std::string& code, std::initializer_list<const char*> days) {
    Object o = CityObject(name, code);
    o.SetSubtable("Weekend", Table({{"Day", Texts(days)}}));
    return o;
}

// Stores objects in the store and deletes them when it goes, so that every
// test leaves the store as it found it.
class StoredObjects {
public:
    StoredObjects() = default;
    StoredObjects(std::initializer_list<Object> objects) {
        for (const Object& o : objects) Add(o);
    }
    ~StoredObjects() {
        for (const auto& [name, type] : m_Stored) ObjectPool::Instance().Delete(name, type);
    }
    StoredObjects(const StoredObjects&) = delete;
    StoredObjects& operator=(const StoredObjects&) = delete;

    void Add(const Object& o) {
        ObjectPool::Instance().Add(o.m_Name, o.m_Type, o);
        m_Stored.emplace_back(o.m_Name, o.m_Type);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_Stored;
};

}  // namespace calendar_testing
