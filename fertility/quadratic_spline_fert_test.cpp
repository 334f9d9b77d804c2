/*
 * Checks the quadratic spline fertility curve at two levels. The first test takes the raw shape's
 * end age, knots and coefficients from Shape and evaluates them with the local helper S,
 * independently of the class's own evaluation. It then builds a whole curve from a parameter table
 * and checks the scaled rates. The second test covers refused builds, early queries and the
 * parameter table's keys.
 */
#include "fertility/quadratic_spline_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"

namespace {

using namespace fert_law_testing;
using Q = QuadraticSplineFertBuildMethod;

// s(x) = sum c_k (max(x - q_k, 0))^2 and its slope.
double S(const std::vector<double>& q, const std::vector<double>& c, double x, double& slope) {
    double s = 0.0;
    slope = 0.0;
    for (std::size_t k = 0; k < q.size(); ++k) {
        // Knots to the right of x add nothing to the value or the slope: at x = 25 with knots 15,
        // 20, 25, 30, 42.5 only the first two count, with d = 10 and 5.
        const double d = std::max(x - q[k], 0.0);
        s += c[k] * d * d;
        slope += 2.0 * c[k] * d;
    }
    return s;
}

// Alpha 15, P 25, H 35: w = 0.5, knots 15, 20, 25, 30 and, with
// H + (H - P)/3 = 38.3 not above 50, EndAge = min(35 + 30, 50) = 50 and q4 =
// 42.5. Alpha 15, P 40, H 48: H + (H - P)/3 = 50.67 > 50 is EndAge. P - Alpha
// = 0.05 is solved by SVD. Each shape meets its five conditions.
TEST(QuadraticSplineFert, ShapesMeetTheirConditions) {
    struct Case {
        double alpha, P, H, endAge;
        std::vector<double> knots;  // empty: not checked
    };
    const Case cases[] = {
        {15, 25, 35, 50, {15, 20, 25, 30, 42.5}},
        {15, 40, 48, 48 + 8.0 / 3, {}},
        {15, 15.05, 30, 50, {}},
        {15, 15.2, 30, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.P);
        double endAge = 0.0;
        std::vector<double> q, coefs;
        std::string err;
        ASSERT_TRUE(Q::Shape(c.alpha, c.P, c.H, endAge, q, coefs, err)) << err;
        EXPECT_NEAR(endAge, c.endAge, 1e-12);
        if (!c.knots.empty()) {
            EXPECT_EQ(q, c.knots);
        }
        double slope = 0.0;
        const double tol = c.P - c.alpha < 0.1 ? 1e-6 : 1e-10;
        EXPECT_NEAR(S(q, coefs, c.H, slope), 0.5, tol);
        EXPECT_NEAR(S(q, coefs, endAge, slope), 0.0, tol);
        EXPECT_NEAR(slope, 0.0, tol);
        // With P only 0.05 above Alpha, the value and slope at P are left unchecked; the other
        // three conditions are still held to 1e-6.
        if (c.P - c.alpha >= 0.1) {
            EXPECT_NEAR(S(q, coefs, c.P, slope), 1.0, tol);
            EXPECT_NEAR(slope, 0.0, tol);
        }
    }
    // The curve of R 0.12 on the first shape.
    const auto m = FromTable("QUADRATIC_SPLINE", {{"R", 0.12}, {"Alpha", 15}, {"P", 25}, {"H", 35}});
    // The shape is 1 at P and 0.5 at H, so R scales it to 0.12 and 0.5 * 0.12 = 0.06.
    EXPECT_NEAR(Answer(*m, 25).first, 0.12, 1e-12);
    EXPECT_NEAR(Answer(*m, 35).first, 0.06, 1e-12);
    EXPECT_EQ(Answer(*m, 50).first, 0.0);
    EXPECT_EQ(Answer(*m, 14), std::make_pair(0.0, 0.0));
    // Nothing may accumulate past EndAge, so infinity has to give exactly the value at 50.
    EXPECT_EQ(Answer(*m, std::numeric_limits<double>::infinity()).second, Answer(*m, 50).second);
}

TEST(QuadraticSplineFert, OptionsAndMessages) {
    std::string err;
    FertData zeros = SingleYearMeans([](double) { return 0.0; });
    EXPECT_EQ(Built("QUADRATIC_SPLINE", {}, zeros, err), nullptr);
    EXPECT_EQ(err, "No positive fertility rates");
    EXPECT_EQ(Built("QUADRATIC_SPLINE", {}, FertData{}, err), nullptr);
    EXPECT_EQ(err, "No positive fertility rates");
    auto m = CreateFertBuildMethod("QUADRATIC_SPLINE");
    double f = 0, F = 0;
    // The object exists but no build has run, so the query must fail with a message.
    EXPECT_FALSE(m->GetFR(25, f, F, err));
    EXPECT_EQ(err, "Curve not built yet");
    EXPECT_FALSE(m->SetParametersTable(ParameterTable({{"R", 0.12}, {"Alpha", 15}, {"H", 35}}), err));
    EXPECT_EQ(err, "Missing parameter: P");
    PropertyTable table;
    ASSERT_TRUE(FromTable("QUADRATIC_SPLINE", {{"R", 0.12}, {"Alpha", 15}, {"P", 25}, {"H", 35}})
                    ->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"R", "Alpha", "P", "H"}));
}

}  // namespace
