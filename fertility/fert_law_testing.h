// Helpers for the tests of the parametric fertility laws: methods made by
// name from a parameter table or from rates with extra info, single-year
// data from a cumulative rate, and the answers of a curve.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fertility/fertility_queries.h"
#include "fertility/fertility_testing.h"

namespace fert_law_testing {

struct NamedValue {
    std::string name;
    double value;
};

inline PropertyTable ParameterTable(const std::vector<NamedValue>& values) {
    PropertyTable table;
    for (const NamedValue& v : values) table.At(v.name) = {PropertyValue(v.value)};
    return table;
}

// The method of that name set from the table (the test fails if it refuses).
inline std::unique_ptr<FertBuildMethod> FromTable(const std::string& method, const std::vector<NamedValue>& values) {
    auto m = CreateFertBuildMethod(method);
    EXPECT_NE(m, nullptr) << method;
    if (m == nullptr) return m;
    std::string err;
    EXPECT_TRUE(m->SetParametersTable(ParameterTable(values), err)) << err;
    return m;
}

// Extra-info elements as the build-method parser gives quoted texts.
inline std::vector<PropertyValue> Elements(const std::vector<std::string>& texts) {
    std::vector<PropertyValue> elements;
    for (const std::string& t : texts) elements.emplace_back(t);
    return elements;
}

// A new method of that name with the extra info, built from data; null
// (with err) when the build fails.
inline std::unique_ptr<FertBuildMethod> Built(const std::string& method, const std::vector<std::string>& extra,
                                              const FertData& data, std::string& err) {
    auto m = CreateFertBuildMethod(method);
    if (m == nullptr) {
        err = "no method " + method;
        return m;
    }
    m->m_ExtraInfo = Elements(extra);
    if (!m->BuildFromFR(data, err)) return nullptr;
    return m;
}

// Rows [a, a + 1) for a = first .. last with the mean rates F(a + 1) - F(a).
inline FertData SingleYearMeans(const std::function<double(double)>& F, int first = 15, int last = 49) {
    FertData d;
    for (int a = first; a <= last; ++a) {
        d.x.push_back(a);
        d.xend.push_back(a + 1.0);
        d.use.push_back(1.0);
        d.fr.push_back(F(a + 1.0) - F(a));
    }
    d.n = static_cast<int>(d.x.size());
    return d;
}

// The named entries of the method's parameter table, in that order.
inline std::vector<double> TableValues(const FertBuildMethod& m, const std::vector<std::string>& names) {
    PropertyTable table;
    std::string err;
    EXPECT_TRUE(m.GetParametersTable(table, err)) << err;
    std::vector<double> values;
    for (const std::string& name : names) {
        const PropertyVector* row = table.Find(name);
        EXPECT_TRUE(row != nullptr && !row->empty()) << name;
        values.push_back(row != nullptr && !row->empty() ? row->front().GetDouble() : 0.0);
    }
    return values;
}

// f(x) and F(x); the test fails if the query does.
inline std::pair<double, double> Answer(const FertBuildMethod& m, double x) {
    double f = 0.0, F = 0.0;
    std::string err;
    EXPECT_TRUE(m.GetFR(x, f, F, err)) << err << " at age " << x;
    return {f, F};
}

inline double RelativeError(double actual, double expected) { return std::abs(actual - expected) / std::abs(expected); }

// What a curve counts over the fertile span: a fertility object of the
// method from the parameter table, and women who do not die before 60.
struct SpanAnswers {
    double F12 = 0.0, F55 = 0.0, total = 0.0, netReproRate = 0.0;
};

// The curve's F(12), F(55), total and net reproduction rate (SexRatio 1.05,
// Epsilon 1e-10); the objects are stored under name and deleted afterwards.
inline SpanAnswers AnswersOverTheSpan(const std::string& name, const std::string& method, const PropertyTable& table) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "FERTILITY";
    obj.SetProperty("Population", {PropertyValue(fertility_testing::kFertPopulation)});
    obj.SetProperty("Date", {PropertyValue(fertility_testing::kDate)});
    obj.SetProperty("BuildMethod", {PropertyValue(method)});
    obj.m_Subtables.At("Parameters") = table;
    const std::string fert = fertility_testing::Store(obj);
    const std::string mort = fertility_testing::Store(fertility_testing::NoDeathsBefore60(name + "NoDeaths"));
    SpanAnswers a;
    std::string err;
    EXPECT_TRUE(CumFertRate(fert, 12, a.F12, err) && CumFertRate(fert, 55, a.F55, err)) << err;
    EXPECT_TRUE(TotalFertRate(fert, a.total, err)) << err;
    EXPECT_TRUE(NetReproRate(fert, mort, 1.05, 1e-10, a.netReproRate, err)) << err;
    ObjectPool::Instance().Delete(name, "FERTILITY");
    ObjectPool::Instance().Delete(name + "NoDeaths", "MORTALITY");
    return a;
}

}  // namespace fert_law_testing
