// Helpers of the transition tests: migration objects with a
// "MigrationRatios" subtable and the destination queries by handle.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "migration/migration_pool.h"
#include "migration/migration_queries.h"
#include "migration/migration_testing.h"

namespace multi_trans_testing {

using migration_testing::Numbers;

// Adds a "MigrationRatios" subtable of the given columns and, unless empty,
// the "MultiTransBuildMethod" property; the population becomes "NL".
inline Object WithMigrationRatios(Object obj, const std::string& method,
                                  std::initializer_list<std::pair<const char*, std::vector<double>>> columns) {
    obj.SetProperty("Population", {PropertyValue("NL")});
    if (!method.empty()) obj.SetProperty("MultiTransBuildMethod", {PropertyValue(method)});
    PropertyTable& table = obj.m_Subtables.At("MigrationRatios");
    for (const auto& column : columns) table.At(column.first) = Numbers(column.second);
    return obj;
}

// A single-year "CONSTANT_INTENSITY" curve of the intensity mu at ages 0 .. 120.
inline Object ConstantIntensity(const std::string& name, double mu) {
    std::vector<double> ages, probs;
    for (int a = 0; a <= 120; ++a) {
        ages.push_back(a);
        probs.push_back(-std::expm1(-mu));
    }
    return migration_testing::AgeObject(name, ages, probs, "CONSTANT_INTENSITY");
}

inline double S(const std::string& handle, double x) {
    std::string err;
    double s = NAN;
    EXPECT_TRUE(GetMigrationSF(handle, x, s, err)) << err;
    return s;
}

// l(x) of the destinations toPop.
inline double Dest(const std::string& handle, const std::string& toPop, double x) {
    std::string err;
    double v = NAN;
    EXPECT_TRUE(GetMigrationDestSF(handle, toPop, x, v, err)) << err;
    return v;
}

// SD(x) of the destinations toPop.
inline double SD(const std::string& handle, const std::string& toPop, double x) {
    std::string err;
    const Migration* curve = GetMigration(handle, err);
    EXPECT_NE(curve, nullptr) << err;
    double v = NAN;
    EXPECT_TRUE(curve != nullptr && curve->GetDestSDSF(toPop, x, v, err)) << err;
    return v;
}

inline double Ratio(const std::string& handle, const std::string& toPop, double x, double n) {
    std::string err;
    double v = NAN;
    EXPECT_TRUE(MigrationRatio(handle, toPop, x, n, v, err)) << err;
    return v;
}

inline double ProbToPop(const std::string& handle, const std::string& toPop, double x, double n) {
    std::string err;
    double v = NAN;
    EXPECT_TRUE(MigrationProbToPop(handle, toPop, x, n, v, err)) << err;
    return v;
}

inline double Prob(const std::string& handle, double x, double n) {
    std::string err;
    double v = NAN;
    EXPECT_TRUE(MigrationProb(handle, x, n, v, err)) << err;
    return v;
}

// The message of the first query of an object whose curve fails to build.
inline std::string BuildFailure(const Object& obj) {
    migration_testing::Store(obj);
    std::string err;
    EXPECT_EQ(GetMigration(obj.m_Name, err), nullptr);
    ObjectPool::Instance().Delete(obj.m_Name, "MIGRATION");
    return err;
}

}  // namespace multi_trans_testing
