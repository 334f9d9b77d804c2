/*
 * Compares one basis small enough to work out by hand, then checks that a refused build reports
 * its reason and leaves the basis already held untouched.
 */
#include "numeric/whole_age_basis.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Matrix = std::vector<std::vector<double>>;

// Degree 1 on 0|2|4 gives the three hat functions, by hand at the ages
// 0 .. 4: (1, 0, 0), (1/2, 1/2, 0), (0, 1, 0), (0, 1/2, 1/2), (0, 0, 1) (the
// last age is moved just inside the last knot); the first differences give
// D'D = {{1, -1, 0}, {-1, 2, -1}, {0, -1, 1}}.
TEST(WholeAgeBasis, HatFunctionsAndTheirPenalty) {
    WholeAgeBasis basis;
    std::string err;
    ASSERT_TRUE(BuildWholeAgeBasis({0, 2, 4}, 1, 1, 4, basis, err)) << err;
    const Matrix expected = {{1, 0, 0}, {0.5, 0.5, 0}, {0, 1, 0}, {0, 0.5, 0.5}, {0, 0, 1}};
    ASSERT_EQ(basis.rows.size(), expected.size());
    for (std::size_t a = 0; a < expected.size(); ++a) {
        SCOPED_TRACE(a);
        ASSERT_EQ(basis.rows[a].size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(basis.rows[a][j], expected[a][j], 1e-12);
    }
    // Exact comparison works here because the entries are small whole numbers, which doubles hold
    // without rounding; the spline values above get a tolerance.
    EXPECT_EQ(basis.penalty, (Matrix{{1, -1, 0}, {-1, 2, -1}, {0, -1, 1}}));
    EXPECT_EQ(basis.breakpoints, (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(basis.Count(), 3);
}

// A refused basis leaves the one held.
TEST(WholeAgeBasis, RefusalsKeepTheBasis) {
    // The first case is refused by the count: degree 1 on three breakpoints gives three functions,
    // and 3 - 3 leaves no difference to penalise. The other two fail on the breakpoints.
    const struct {
        std::vector<double> breakpoints;
        int order;
        const char* message;
    } cases[] = {
        {{0, 2, 4}, 3, "Difference order exceeds BSpline basis number"},
        {{0}, 1, "BSplines: less than 2 knots"},
        {{0, 4, 2}, 1, "Err: BSplines: breakpoints must be finite and ascending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WholeAgeBasis basis;
        std::string err;
        // Each case starts from a fresh basis with 11 rows for the ages 0 to 10. The refused call
        // asks for maxAge 4, so rows written by it would show as a different count.
        ASSERT_TRUE(BuildWholeAgeBasis({0, 10}, 1, 1, 10, basis, err)) << err;
        EXPECT_FALSE(BuildWholeAgeBasis(c.breakpoints, 1, c.order, 4, basis, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(basis.breakpoints, (std::vector<double>{0, 10}));
        EXPECT_EQ(basis.rows.size(), 11u);
    }
}

}  // namespace
