#include "store/numbers.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Shares by hand: 1, 3 sum to 4, so 1/4 and 3/4; a negative entry or a zero
// sum is refused with the message given and leaves the row as it was.
TEST(Numbers, NormaliseShares) {
    std::vector<double> row = {1, 3, 0};
    std::string err;
    ASSERT_TRUE(NormaliseShares(row, "negative", "zero", err)) << err;
    EXPECT_EQ(row, (std::vector<double>{0.25, 0.75, 0}));
    // Entries whose sum overflows keep their shares: max, max / 2 are 2/3, 1/3.
    constexpr double kMax = std::numeric_limits<double>::max();
    std::vector<double> huge = {kMax, kMax / 2, 0};
    ASSERT_TRUE(NormaliseShares(huge, "negative", "zero", err)) << err;
    EXPECT_DOUBLE_EQ(huge[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ(huge[1], 1.0 / 3);
    EXPECT_EQ(huge[2], 0.0);

    const struct {
        std::vector<double> row;
        const char* message;
    } refused[] = {{{1, -1, 2}, "negative"}, {{0, 0}, "zero"}, {{}, "zero"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        std::vector<double> kept = c.row;
        EXPECT_FALSE(NormaliseShares(kept, "negative", "zero", err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(kept, c.row);
    }
}

// Six significant digits unless they would read as the other number; then
// the shortest digits that read back as the number itself.
TEST(Numbers, FormatNumberApart) {
    EXPECT_EQ(FormatNumberApart(2.0, 1.0), "2");
    EXPECT_EQ(FormatNumberApart(1.0, 1.0), "1");
    EXPECT_EQ(FormatNumberApart(1.0000000000000002, 1.0), "1.0000000000000002");
    EXPECT_EQ(FormatNumberApart(1.0, 1.0000000000000002), "1");
    EXPECT_EQ(FormatNumberApart(0.863816911008987, 0.86381691100888847), "0.863816911008987");
}

TEST(Numbers, AllFinite) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        std::vector<double> values;
        bool finite;
    } cases[] = {{{}, true},           {{1.0, -2.5, 0.0}, true}, {{1.0, std::nan("")}, false},
                 {{kInf, 1.0}, false}, {{-kInf}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        EXPECT_EQ(AllFinite(c.values), c.finite);
    }
}

// The sign of b goes to |a|; b = -0 compares equal to 0 and counts as positive.
TEST(Numbers, WithSignOf) {
    const struct {
        double a, b, expected;
    } cases[] = {{3.0, 2.0, 3.0}, {-3.0, 2.0, 3.0}, {3.0, -1.0, -3.0}, {-3.0, -1.0, -3.0},
                 {3.0, 0.0, 3.0}, {3.0, -0.0, 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " with the sign of " << c.b);
        EXPECT_EQ(WithSignOf(c.a, c.b), c.expected);
    }
}

}  // namespace
