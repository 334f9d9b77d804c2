/*
 * Checks IsContiguous on joined rows with an open end, a gap, unequal sizes, no rows and a single
 * row.
 */
#include "mortality/open_interval.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(OpenInterval, IsContiguous) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(IsContiguous({0, 1, 5}, {1, 5, inf}));
    EXPECT_FALSE(IsContiguous({0, 2}, {1, 5}));
    EXPECT_FALSE(IsContiguous({0, 1}, {1}));
    EXPECT_TRUE(IsContiguous({}, {}));
    EXPECT_TRUE(IsContiguous({3}, {7}));
}

}  // namespace
