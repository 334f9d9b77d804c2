// A query helper for the tests of the mortality build methods.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mortality/mort_build_method.h"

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

}  // namespace sf_testing
