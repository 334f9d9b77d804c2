// Helpers for the tests of the object store and of the layers above it:
// property values and tables built in code, stored objects read back, and
// a temporary folder per test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "store/store.h"

namespace store_testing {

inline PropertyVector Doubles(std::initializer_list<double> xs) {
    PropertyVector v;
    for (double x : xs) v.emplace_back(x);
    return v;
}

// A table of the named columns, in the given order.
inline PropertyTable Table(std::initializer_list<std::pair<const char*, PropertyVector>> columns) {
    PropertyTable t;
    for (const auto& [name, values] : columns) t.At(name) = values;
    return t;
}

// A mortality-like source for the clone tests: body BuildMethod, Sex;
// subtables DeathRates (Age, Rate) and Weights (W).
inline Object CloneSource(const std::string& name, const std::string& type) {
    Object o;
    o.m_Name = name;
    o.m_Type = type;
    o.SetProperty("BuildMethod", {PropertyValue("TOPALS")});
    o.SetProperty("Sex", {PropertyValue("Female")});
    o.SetSubtable("DeathRates", Table({{"Age", Doubles({0, 1, 2, 3})}, {"Rate", Doubles({.1, .2, .3, .4})}}));
    o.SetSubtable("Weights", Table({{"W", Doubles({1, 1})}}));
    return o;
}

// The stored object of that name and type; a test failure and an empty
// object when there is none.
inline const Object& Stored(const std::string& name, const std::string& type) {
    const Object* o = ObjectPool::Instance().Find(name, type);
    EXPECT_NE(o, nullptr) << name << " of " << type;
    static const Object kNone;
    return o != nullptr ? *o : kNone;
}

// Every stored object with its type and replacement counter, to compare the
// store before and after an operation that must leave it as it was.
struct StoredEntry {
    std::string type, name;
    int counter;
    Object object;
    bool operator==(const StoredEntry&) const = default;
};
inline std::vector<StoredEntry> StoreSnapshot() {
    ObjectPool& pool = ObjectPool::Instance();
    std::vector<StoredEntry> entries;
    for (const std::string& type : pool.ListTypes()) {
        for (const std::string& name : pool.ListNames(type)) {
            entries.push_back({type, name, pool.GetCounter(name, type), *pool.Find(name, type)});
        }
    }
    return entries;
}

// A fresh directory under the system's temporary directory, named after the
// prefix and the running test, removed with everything in it at the end of
// the test.
class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        m_Path = std::filesystem::temp_directory_path() /
                 (prefix + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(tick));
        std::filesystem::create_directories(m_Path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    // The folder as a text without a trailing separator.
    std::string Text() const { return m_Path.string(); }
    // The path of a file directly under the folder.
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    // Writes text to a file under the folder, making its folders; its path.
    std::string Write(const std::filesystem::path& relative, const std::string& text) const {
        const std::filesystem::path file = m_Path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file.string();
    }

private:
    std::filesystem::path m_Path;
};

}  // namespace store_testing
