// Helpers for the tests of the mortality build methods: a method from its
// build-method string, and its answer at one age.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "store/build_method.h"

namespace sf_testing {

// l(x) and the person-years Y(x) of a built method at one age.
struct Point { double sf, years; };

// The method's answer at x; a failing query fails the calling test (and
// leaves -1 in both fields).
inline Point At(const MortBuildMethod& m, double x) {
    Point p{-1, -1};
    std::string err;
    EXPECT_TRUE(m.SF(x, p.sf, p.years, err)) << err;
    return p;
}

// A new method of a whole build-method string ("NAME:elements"); a string
// that does not parse or names no method fails the calling test.
inline std::unique_ptr<MortBuildMethod> Create(const std::string& buildMethod) {
    std::string name, err;
    std::vector<PropertyValue> elements;
    EXPECT_TRUE(ParseBuildMethod(buildMethod, name, elements, err)) << err;
    auto method = CreateMortBuildMethod(name, elements);
    EXPECT_NE(method, nullptr) << buildMethod;
    return method;
}

}  // namespace sf_testing
