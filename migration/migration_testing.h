// Helpers for the tests of the migration subsystem: migration and population
// objects built in code and stored in the object store.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "migration/migration_build_method.h"
#include "migration/mod_rogers_castro_wilson_model.h"
#include "migration/rogers_castro_model.h"
#include "migration/rogers_castro_wilson_model.h"
#include "store/build_method.h"
#include "store/object.h"

namespace migration_testing {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline PropertyVector Numbers(const std::vector<double>& values) {
    PropertyVector v;
    FromDoubleVector(v, values);
    return v;
}

// A "MIGRATION" object with "Population" "NLD/NL", "Date" and "BuildMethod"
// and one subtable of the given columns.
inline Object MigrationObject(const std::string& name, const std::string& buildMethod, const std::string& subtable,
                              std::initializer_list<std::pair<const char*, std::vector<double>>> columns) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "MIGRATION";
    obj.SetProperty("Population", {PropertyValue("NLD/NL")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue(buildMethod)});
    PropertyTable& table = obj.m_Subtables.At(subtable);
    for (const auto& column : columns) table.At(column.first) = Numbers(column.second);
    return obj;
}

// The Age form: one row per age.
inline Object AgeObject(const std::string& name, const std::vector<double>& ages, const std::vector<double>& probs,
                        const std::string& buildMethod = "HYBRID_INTENSITY") {
    return MigrationObject(name, buildMethod, "MigrationProbabilities", {{"Age", ages}, {"Probability", probs}});
}

// Five-year rows [0, 5), [5, 10), ... of the given probabilities under
// "CONSTANT_INTENSITY".
inline Object FiveYearObject(const std::string& name, const std::vector<double>& probs) {
    std::vector<double> start, end;
    for (std::size_t i = 0; i < probs.size(); ++i) {
        start.push_back(5.0 * i);
        end.push_back(5.0 * i + 5.0);
    }
    return MigrationObject(name, "CONSTANT_INTENSITY", "MigrationProbabilities",
                           {{"StartAge", start}, {"EndAge", end}, {"Probability", probs}});
}

// A "PCURVE" object of CONSTANT_DENSITY numbers: row i holds numbers[i]
// persons from ages[i] to the next age (the last row to age 110).
inline Object PCurveObject(const std::string& name, const std::vector<double>& ages,
                           const std::vector<double>& numbers, const std::string& buildMethod = "CONSTANT_DENSITY") {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = "PCURVE";
    obj.SetProperty("Population", {PropertyValue("NL")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue(buildMethod)});
    PropertyTable& table = obj.m_Subtables.At("Numbers");
    table.At("Age") = Numbers(ages);
    table.At("Number") = Numbers(numbers);
    return obj;
}

inline std::string Store(const Object& obj) { return ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj); }

// Interval data from start ages, end ages and values (use 1).
inline MigrationData Rows(const std::vector<double>& x, const std::vector<double>& xend,
                          const std::vector<double>& value) {
    MigrationData data;
    data.n = static_cast<std::uint32_t>(x.size());
    data.x = x;
    data.xend = xend;
    data.use.assign(x.size(), 1.0);
    data.value = value;
    return data;
}

// On a method not yet built: SF answers at age below (< 0) and at age 0
// without a curve (S = 0, then S = 1, no person-years), and fails at age 1
// with the given message. Call through ASSERT_NO_FATAL_FAILURE.
inline void ExpectUnbuiltSF(const MigrationBuildMethod& method, double below, const std::string& message) {
    std::string err;
    double s = -1.0, ssf = -1.0;
    ASSERT_TRUE(method.SF(below, s, ssf, err));
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(ssf, 0.0);
    ASSERT_TRUE(method.SF(0.0, s, ssf, err));
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(ssf, 0.0);
    EXPECT_FALSE(method.SF(1.0, s, ssf, err));
    EXPECT_EQ(err, message);
}

// A Rogers-Castro schedule with every component present: childhood
// 0.02 e^(-0.1 x), a labour peak near 22, a retirement peak near 57, an
// elderly rise to 0.005 at 90 and a level 0.003.
inline RogersCastroParams TrueParams() {
    RogersCastroParams p{};
    p[kRcA1] = 0.02;   p[kRcAlpha1] = 0.1;
    p[kRcA2] = 0.06;   p[kRcAlpha2] = 0.12; p[kRcLambda2] = 0.4;  p[kRcMu2] = 20.0;
    p[kRcA3] = 0.01;   p[kRcAlpha3] = 0.6;  p[kRcLambda3] = 0.2;  p[kRcMu3] = 62.0;
    p[kRcA4] = 1e-7;   p[kRcAlpha4] = 0.12;
    p[kRcC] = 0.003;
    return p;
}

// A modified Rogers-Castro-Wilson schedule with all five components:
// childhood 0.02 e^(-0.1 x), a labour peak near 22, a student peak near 18,
// a retirement bell at 62 and an elderly bell at 85 over a level 0.003.
inline ModRogersCastroWilsonParams MrcwTrueParams() {
    ModRogersCastroWilsonParams p{};
    p[kMrA1] = 0.02;   p[kMrAlpha1] = 0.1;
    p[kMrA2] = 0.06;   p[kMrAlpha2] = 0.12; p[kMrMu2] = 20.0;   p[kMrLambda2] = 0.4;
    p[kMrA3] = 0.004;  p[kMrMu3] = 62.0;    p[kMrSigma3] = 6.0;
    p[kMrA4] = 0.003;  p[kMrMu4] = 85.0;    p[kMrSigma4] = 8.0;
    p[kMrA5] = 0.03;   p[kMrAlpha5] = 2.0;  p[kMrMu5] = 18.0;   p[kMrLambda5] = 1.2;
    p[kMrC] = 0.003;
    return p;
}

// A new method from a build-method string such as
// PTOPALS:3000,0.02,"PENALTY=0" (the elements read as the migration object
// reads them); null, failing the test, when the string does not parse or
// names no method.
inline std::unique_ptr<MigrationBuildMethod> MakeMethod(const std::string& buildMethod) {
    std::string name, err;
    std::vector<PropertyValue> extraInfo;
    EXPECT_TRUE(ParseBuildMethod(buildMethod, name, extraInfo, err)) << err;
    auto method = CreateMigrationBuildMethod(name, extraInfo);
    EXPECT_NE(method, nullptr) << buildMethod;
    return method;
}

// A new method of the build-method string refuses to build from data with
// the message, and stays unbuilt.
inline void ExpectRefused(const std::string& buildMethod, const MigrationProbData& data, const std::string& message) {
    SCOPED_TRACE(buildMethod);
    auto method = MakeMethod(buildMethod);
    ASSERT_NE(method, nullptr);
    std::string err;
    EXPECT_FALSE(method->BuildFromMP(data, 0.0, err));
    EXPECT_EQ(err, message);
    EXPECT_FALSE(method->IsBuilt());
}

// A Rogers-Castro-Wilson schedule with all five components: childhood
// 0.02 e^(-0.1 x), a labour peak near 22, a student peak near 18, a
// retirement bell at 62 and an elderly rise to 0.016 at 90 over a level 0.003.
inline RogersCastroWilsonParams RcwTrueParams() {
    RogersCastroWilsonParams p{};
    p[kRwA1] = 0.02;   p[kRwAlpha1] = 0.1;
    p[kRwA2] = 0.06;   p[kRwAlpha2] = 0.12; p[kRwMu2] = 20.0;   p[kRwLambda2] = 0.4;
    p[kRwA3] = 0.004;  p[kRwMu3] = 62.0;    p[kRwSigma3] = 6.0;
    p[kRwA4] = 2e-6;   p[kRwAlpha4] = 0.1;
    p[kRwA5] = 0.03;   p[kRwAlpha5] = 2.0;  p[kRwMu5] = 18.0;   p[kRwLambda5] = 1.2;
    p[kRwC] = 0.003;
    return p;
}

// 1 - S(e) / S(x) of a built method.
inline double IntervalProb(const MigrationBuildMethod& method, double x, double e) {
    double s0 = 0.0, s1 = 0.0, y = 0.0;
    std::string err;
    if (!method.SF(x, s0, y, err) || !method.SF(e, s1, y, err)) return std::nan("");
    return 1.0 - s1 / s0;
}

// The survival nodes 1 .. count of a schedule's one-year probabilities at
// ages 0 .. count - 1: S(a + 1) = S(a) (1 - q(a)), S(0) = 1.
template <typename Model, typename Params>
void ScheduleSurvival(const Model& model, const Params& params, int count, std::vector<double>& xend,
                      std::vector<double>& sf) {
    double s = 1.0;
    for (int a = 0; a < count; ++a) {
        s *= 1.0 - model.Value(params, a);
        xend.push_back(a + 1.0);
        sf.push_back(s);
    }
}

}  // namespace migration_testing
