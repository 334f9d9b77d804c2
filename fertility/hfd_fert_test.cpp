#include "fertility/hfd_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"
#include "fertility/fertility_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows [15, 20) 0.1, [20, 25) 0.2, [25, 30) 0.05, [30, +infinity) 0.
FertData Example() { return fertility_testing::FertRows({15, 20, 25, 30}, {0.1, 0.2, 0.05, 0.0}); }

// Nodes 15, 20, 25, 30 with cumulative rates 0, 0.5, 1.5, 1.75 (the open
// row has no rate and adds no node); logits -20, ln(0.5 / 1.25),
// ln(1.5 / 0.25), 12.
TEST(HfdFert, NodesAndLogitsOfTheExample) {
    std::string err;
    const auto m = Built("HFD", {}, Example(), err);
    ASSERT_NE(m, nullptr) << err;
    PropertyTable table;
    ASSERT_TRUE(m->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"SFRMAX", "X", "Y"}));
    EXPECT_EQ(table.Find("SFRMAX")->front().GetDouble(), 1.75);
    const std::vector<double> X = ToDoubleVector(*table.Find("X"));
    const std::vector<double> Y = ToDoubleVector(*table.Find("Y"));
    EXPECT_EQ(X, (std::vector<double>{15, 20, 25, 30}));
    ASSERT_EQ(Y.size(), 4u);
    EXPECT_EQ(Y[0], -20.0);
    EXPECT_DOUBLE_EQ(Y[1], std::log(0.5 / 1.25));
    EXPECT_DOUBLE_EQ(Y[2], std::log(1.5 / 0.25));
    EXPECT_EQ(Y[3], 12.0);
    EXPECT_DOUBLE_EQ(Answer(*m, 20).second, 0.5);
    EXPECT_DOUBLE_EQ(Answer(*m, 30).second, 1.75 / (1 + std::exp(-12.0)));
    EXPECT_EQ(Answer(*m, kInf), std::make_pair(0.0, 1.75));
    EXPECT_EQ(m->GetMinAge(), 15.0);
    EXPECT_EQ(m->GetMaxAge(), 30.0);
}

// Outside the nodes F is flat and f is 0: the example at 40 (the last
// node's rate, 3.0e-5, as first written), and with YMAX=3 above 30 (0.0072).
TEST(HfdFert, NoRateOutsideTheNodes) {
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"YMAX=3"}}) {
        SCOPED_TRACE(extra.empty() ? "defaults" : extra.front());
        std::string err;
        const auto m = Built("HFD", extra, Example(), err);
        ASSERT_NE(m, nullptr) << err;
        for (double x : {10.0, 14.99, 30.5, 40.0}) {
            EXPECT_EQ(Answer(*m, x).first, 0.0) << x;
        }
        EXPECT_EQ(Answer(*m, 40).second, Answer(*m, 30).second);
        EXPECT_EQ(Answer(*m, 10).second, Answer(*m, 15).second);
    }
}

// An inner proportion within 6e-6 of 1 ([30, 35) at 1e-7 after the
// example) has the logit 15.07, above the last node's 12; clamped, F never
// falls and every mean rate is 0 or more.
TEST(HfdFert, LogitsBeyondTheClampsAreClamped) {
    FertData d = fertility_testing::FertRows({15, 20, 25, 30, 35}, {0.1, 0.2, 0.05, 1e-7, 0.0});
    std::string err;
    const auto m = Built("HFD", {}, d, err);
    ASSERT_NE(m, nullptr) << err;
    double previous = 0.0;
    for (int k = 100; k <= 600; ++k) {
        const auto [f, F] = Answer(*m, k / 10.0);
        EXPECT_GE(F, previous) << k / 10.0;
        EXPECT_GE(f, 0.0) << k / 10.0;
        previous = F;
    }
    for (int a = 15; a < 35; ++a) EXPECT_GE(Answer(*m, a + 1).second - Answer(*m, a).second, 0.0) << a;
    EXPECT_EQ(Answer(*m, 40).first, 0.0);
}

TEST(HfdFert, OptionsAndMessages) {
    struct Case {
        FertData data;
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {Example(), {"ymin=-15"}, nullptr},
        {Example(), {"YMIN=low"}, "Problem converting YMIN low to a number"},
        {Example(), {"YMAX=high"}, "Problem converting YMAX high to a number"},
        {Example(), {"YMAX"}, "Problem parsing extra info element:YMAX"},
        {Example(), {"Y=1"}, "Unknown parameter in extra info element Y=1"},
        {FertData{}, {}, "Empty fertility curve"},
        {fertility_testing::FertRows({15, 20}, {0.0, 0.0}), {}, "No non-zero fertility rates"},
        {fertility_testing::FertRows({15, 20}, {0.1, 0.0}), {}, "N < 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message == nullptr ? "accepted" : c.message);
        std::string err;
        const auto m = Built("HFD", c.extra, c.data, err);
        if (c.message == nullptr) {
            ASSERT_NE(m, nullptr) << err;
            continue;
        }
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(err, c.message);
    }
    // Leading zero rates are skipped: the first node is 20.
    std::string err;
    const auto m = Built("HFD", {}, fertility_testing::FertRows({15, 20, 25, 30}, {0.0, 0.1, 0.2, 0.05}), err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(m->GetMinAge(), 20.0);
    EXPECT_FALSE(m->SetParametersTable(PropertyTable{}, err));
    EXPECT_EQ(err, "SetParametersTable not yet implemented");
}

// The logits are of proportions of the total, so rates 1e300 times larger
// give F 1e300 times larger. Past the largest double (about 1.8e308) the
// curve is refused, naming the largest rate: a total 1.2e308 * 5 is not
// finite; nor is f = F (1 - sigma) y' near the steep rise of 3e307 * 5 =
// 1.5e308 among small rates, though the total 1.55e308 is.
TEST(HfdFert, RatesTooLargeForTheCurve) {
    std::string err;
    FertData scaled = Example();
    for (double& r : scaled.fr) r *= 1e300;
    const auto m = Built("HFD", {}, scaled, err);
    ASSERT_NE(m, nullptr) << err;
    double f = 0.0, F = 0.0;
    ASSERT_TRUE(m->GetFR(kInf, f, F, err)) << err;
    EXPECT_NEAR(F / 1e300, 1.75, 1e-14);
    struct Case {
        FertData data;
        const char* message;
    };
    const Case cases[] = {
        {fertility_testing::FertRows({15, 20, 25, 30}, {0.1, 1.2e308, 0.05, 0.0}),
         "Err: Fertility rate 1.2e+308 at age 20 is too large for the cumulative-rate curve."},
        {fertility_testing::FertRows({20, 25, 30, 35}, {0.1, 3e307, 1e306, 0.1}),
         "Err: Fertility rate 3e+307 at age 25 is too large for the cumulative-rate curve."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Built("HFD", {}, c.data, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
}

// Nodes 0 and 1e-200 apart make the spline's coefficients on [0, 1e-200)
// infinite (they scale as 1 / h^2 and 1 / h^3) and f and F at age 0 were
// NaN: refused, naming the interval, whatever the size of the rates.
TEST(HfdFert, RowsTooNarrowForTheSpline) {
    std::string err;
    EXPECT_EQ(Built("HFD", {}, fertility_testing::FertRows({0, 1e-200, 2e-200, 1}, {0.1, 0.3, 0.1, 0.1}), err),
              nullptr);
    EXPECT_EQ(err, "Err: The fertility rows from age 0 to 1e-200 are too narrow for the cumulative-rate curve.");
}

// The rows from -1e200 put the nodes -1e200 and 2e-200 apart, where the
// spline's coefficients over h^2 and h^3 are lost and its first piece
// overshot the logit 12 of its end node: F fell from 3e199 at age 0 to
// 2.99998e199 at 0.25. Refused, naming the nodes.
TEST(HfdFert, RowsTooWideForTheSpline) {
    std::string err;
    EXPECT_EQ(Built("HFD", {}, fertility_testing::FertRows({-1e200, 2e-200, 1}, {0.3, 0.1, 0.0}), err), nullptr);
    EXPECT_EQ(err, "Err: HermiteSpline: the nodes at -1e+200 and 2e-200 are too far apart for its cubic pieces");
}

}  // namespace
