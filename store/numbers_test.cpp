#include "store/numbers.h"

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

}  // namespace
