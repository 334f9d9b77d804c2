// Helpers for the tests of the population build methods: grouped rows built
// in code, methods built from a build-method text, curves stored as objects,
// and the curve read back at an age.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "population/pcurve_build_method.h"
#include "store/store.h"

namespace pcurve_testing {

// Rows [start_i, end_i) of number_i persons, all used.
inline PCurveData Rows(const std::vector<double>& start, const std::vector<double>& end,
                       const std::vector<double>& number) {
    PCurveData data;
    data.m_N = static_cast<int>(start.size());
    data.m_X = start;
    data.m_Xend = end;
    data.m_Number = number;
    data.m_Use.assign(start.size(), 1.0);
    return data;
}

// Groups of five years from age first, the last one open unless closed.
inline PCurveData FiveYearRows(const std::vector<double>& numbers, double first = 0, bool closed = false) {
    std::vector<double> x, xend;
    for (std::size_t g = 0; g < numbers.size(); ++g) {
        x.push_back(first + 5.0 * g);
        const bool open = g + 1 == numbers.size() && !closed;
        xend.push_back(open ? std::numeric_limits<double>::infinity() : first + 5.0 * g + 5);
    }
    return Rows(x, xend, numbers);
}

// The method of a build-method text (name and extra info), built from data;
// null with the parser's, the registry's or the build's message.
inline std::unique_ptr<PCurveBuildMethod> BuildFromText(const std::string& text, const PCurveData& data,
                                                        std::string& err) {
    std::string name;
    std::vector<PropertyValue> extraInfo;
    if (!ParsePCurveBuildMethod(text, name, extraInfo, err)) return nullptr;
    std::unique_ptr<PCurveBuildMethod> method = CreatePCurveBuildMethod(name);
    if (!method) {
        err = "not registered: " + name;
        return nullptr;
    }
    method->m_ExtraInfo = extraInfo;
    if (!method->BuildFromNumbers(data, err)) return nullptr;
    return method;
}

// A "PCURVE" object of rows starting at the given ages (the last open) with
// the build method, stored for the life of this value.
class StoredPCurve {
public:
    StoredPCurve(const std::string& name, const std::vector<double>& starts, const std::vector<double>& numbers,
                 const std::string& method)
        : m_Name(name) {
        Object o;
        o.m_Name = name;
        o.m_Type = "PCURVE";
        o.SetProperty("Population", {PropertyValue("NL")});
        o.SetProperty("Date", {PropertyValue(20200101)});
        o.SetProperty("BuildMethod", {PropertyValue(method)});
        PropertyTable table;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            table.At("Age").emplace_back(starts[i]);
            table.At("Number").emplace_back(numbers[i]);
        }
        o.SetSubtable("Numbers", table);
        ObjectPool::Instance().Add(name, "PCURVE", o);
    }
    ~StoredPCurve() { ObjectPool::Instance().Delete(m_Name, "PCURVE"); }
    StoredPCurve(const StoredPCurve&) = delete;
    StoredPCurve& operator=(const StoredPCurve&) = delete;

private:
    std::string m_Name;
};

struct Point { double density; double cumulative; };
// n(x) and N(x) of a built method; a failure is a test failure.
inline Point At(const PCurveBuildMethod& method, double x) {
    Point p{0, 0};
    std::string err;
    EXPECT_TRUE(method.GetNumber(x, p.density, p.cumulative, err)) << err;
    return p;
}

// A column of a parameters table as numbers (empty when there is none).
inline std::vector<double> Column(const PropertyTable& table, const std::string& key) {
    const PropertyVector* values = table.Find(key);
    return values == nullptr ? std::vector<double>{} : ToDoubleVector(*values);
}

}  // namespace pcurve_testing
