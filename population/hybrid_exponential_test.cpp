#include "population/hybrid_exponential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/quadrature.h"
#include "population/pcurve_testing.h"
#include "store/numbers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The integrand of IntegrateHybridExponential.
double Integrand(double A, double B, double C, double x0, double x1, double t) {
    const double h = x1 - x0;
    return std::exp(-(A + (B - A) * (t - x0) / h) + 0.5 * C * (t - x0) * (t - x1));
}

// Simpson quadrature to 1e-13 relative: the reference for the closed form.
double Quadrature(double A, double B, double C, double x0, double x1, double x) {
    Integrator integrator;
    integrator.m_Tolerance = 1e-13;
    integrator.m_Function = [=](double t) { return Integrand(A, B, C, x0, x1, t); };
    double result = 0.0;
    std::string err;
    EXPECT_TRUE(integrator.Integrate(x0, x, result, err)) << err;
    return result;
}

// With h = 5 and C < 0, p = s h - u and q = s (2x - x0 - x1) + u, where
// s = sqrt(-C/2)/2 and u = (B - A)/(h sqrt(-2C)): a large |B - A| against a
// small |C| puts p and q far out on opposite sides (the tail form), B = A
// keeps them small (the erf form).
struct Branch { const char* name; double A; double B; };
constexpr Branch kBranches[] = {
    {"rising log level", 0.2, 0.7},
    {"falling log level", 0.7, 0.2},
    {"flat log level", 0.3, 0.3},
    {"steep rise", -1.0, 2.0},
    {"steep fall", 2.0, -1.0},
};
constexpr double kCurvatures[] = {0.3, 0.1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 2.0,
                                  -0.3, -0.1, -1e-2, -1e-3, -1e-4, -1e-5, -1e-6, -1e-7, -1e-8, -2.0, 0.0};
constexpr double kEnds[] = {20.5, 23.5, 25.0};  // inside the interval [20, 25] and at its end

TEST(IntegrateHybridExponential, AgreesWithQuadratureInEveryBranch) {
    for (const Branch& b : kBranches) {
        for (const double c : kCurvatures) {
            for (const double x : kEnds) {
                SCOPED_TRACE(std::string(b.name) + " C=" + std::to_string(c) + " x=" + std::to_string(x));
                const double value = IntegrateHybridExponential(b.A, b.B, c, 20.0, 25.0, x);
                ASSERT_TRUE(std::isfinite(value));
                const double reference = Quadrature(b.A, b.B, c, 20.0, 25.0, x);
                EXPECT_NEAR(value, reference, 1e-9 * reference);
            }
        }
    }
}

// Which form the C < 0 case takes, so that the table above is known to reach
// both forms and both signs of q in the tail form.
TEST(IntegrateHybridExponential, TableReachesBothFormsOfNegativeCurvature) {
    const auto pq = [](const Branch& b, double c, double x) {
        const double s = 0.5 * std::sqrt(-c / 2.0);
        const double u = (b.B - b.A) / (5.0 * std::sqrt(-2.0 * c));
        return std::pair<double, double>(s * 5.0 - u, s * (2.0 * x - 45.0) + u);
    };
    const auto [p1, q1] = pq(kBranches[0], -1e-6, 25.0);
    EXPECT_TRUE(std::abs(p1) > 2 && q1 > 2 && p1 * q1 < 0);  // tail form, q >= 0
    const auto [p2, q2] = pq(kBranches[1], -1e-6, 25.0);
    EXPECT_TRUE(p2 > 2 && q2 < -2);  // tail form, q < 0
    const auto [p3, q3] = pq(kBranches[2], -0.3, 23.5);
    EXPECT_TRUE(std::abs(p3) <= 2 && std::abs(q3) <= 2);  // erf form
}

// Worked values for (A, B, x0, x1, x) = (0.2, 0.7, 20, 25, 23.5); the
// references are the integral to 30 digits by mpmath 1.3.0 (quad).
struct Worked { double C; double x; double value; };
constexpr Worked kWorked[] = {
    {0.0, 23.5, 2.4178094269750},   // e^-0.2 * 5 (1 - e^-0.35)/0.5 by hand
    {0.3, 23.5, 1.2806824855745},
    {-0.3, 23.5, 4.9228695903242},
    // Near C = 0 the plain tail form overflowed e^(p^2) and gave NaN.
    {-1e-5, 25.0, 3.2215213293490},
    {-1e-6, 25.0, 3.2214611764390},
};

TEST(IntegrateHybridExponential, MatchesWorkedValues) {
    for (const Worked& w : kWorked) {
        SCOPED_TRACE("C=" + std::to_string(w.C));
        EXPECT_NEAR(IntegrateHybridExponential(0.2, 0.7, w.C, 20.0, 25.0, w.x), w.value, 1e-12 * w.value);
    }
}

TEST(IntegrateHybridExponential, IsFiniteAndContinuousAcrossZeroCurvature) {
    const double atZero = IntegrateHybridExponential(0.2, 0.7, 0.0, 20.0, 25.0, 25.0);
    for (double c = 1e-3; c > 1e-15; c /= 10.0) {
        SCOPED_TRACE("|C|=" + std::to_string(c));
        const double above = IntegrateHybridExponential(0.2, 0.7, c, 20.0, 25.0, 25.0);
        const double below = IntegrateHybridExponential(0.2, 0.7, -c, 20.0, 25.0, 25.0);
        ASSERT_TRUE(std::isfinite(above) && std::isfinite(below));
        // d/dC of the integral at 0 is the integral of (t-x0)(t-x1)/2 times
        // the integrand, below 5^3/12 * e^-0.2 < 9 in magnitude.
        EXPECT_NEAR(above, atZero, 9.0 * c + 1e-12);
        EXPECT_NEAR(below, atZero, 9.0 * c + 1e-12);
    }
}

using pcurve_testing::At;
using pcurve_testing::Column;
using pcurve_testing::Point;
using pcurve_testing::Rows;

// Shapes of grouped data; each group total must come back to the bisection's
// accuracy (C to 1e-7 moves a 5-year group by well under 1e-6 relative) and
// the density must be continuous at every node.
struct Shape { const char* name; std::vector<double> number; bool open; };
const Shape kShapes[] = {
    {"flat", {100, 100, 100, 100, 100, 100}, true},
    {"rising", {50, 80, 130, 200, 310, 480}, false},
    {"peaked", {20, 90, 400, 420, 100, 15}, true},
    // The small groups need more curvature than the first bracket allows,
    // which then has to widen.
    {"heaped", {300, 40, 500, 60, 450, 30, 200}, true},
    {"falling to the open group", {900, 850, 700, 520, 300, 120}, true},
};

TEST(HybridExponential, ReproducesEveryGroupAndIsContinuous) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        std::vector<double> start;
        std::vector<double> end;
        for (std::size_t i = 0; i < s.number.size(); ++i) {
            start.push_back(5.0 * i);
            end.push_back(5.0 * (i + 1));
        }
        if (s.open) end.back() = kInf;
        HybridExponentialPCurveBuildMethod method;
        std::string err;
        ASSERT_TRUE(method.BuildFromNumbers(Rows(start, end, s.number), err)) << err;
        double below = 0.0;
        for (std::size_t i = 0; i < s.number.size(); ++i) {
            SCOPED_TRACE("group " + std::to_string(i));
            const double upTo = At(method, end[i]).cumulative;
            EXPECT_NEAR(upTo - below, s.number[i], 1e-6 * s.number[i]);
            below = upTo;
            if (i == 0 || i + 1 == s.number.size()) continue;
            const double left = At(method, start[i] - 1e-9).density;
            const double right = At(method, start[i]).density;
            EXPECT_NEAR(left, right, 1e-6 * right);
        }
        EXPECT_EQ(At(method, 0.0).cumulative, 0.0);
        EXPECT_EQ(At(method, -1.0).density, 0.0);
        PropertyTable table;
        ASSERT_TRUE(method.GetParametersTable(table, err));
        for (const double c : Column(table, "C")) EXPECT_TRUE(std::isfinite(c));
    }
}

// Runs of equal single years rising by 3 % from run to run: inside a run the
// node levels are equal, and the content with no curvature meets the year's
// number but for the last bit, on either side. About half of these failed
// with "Root must be bracketed for bisection in rtbis" while the side of the
// root was taken from a differently rounded formula.
TEST(HybridExponential, RunsOfEqualYearsBuild) {
    for (int run = 2; run <= 4; ++run) {
        for (double first = 100; first < 2000; first += 37.3) {
            SCOPED_TRACE("runs of " + std::to_string(run) + " from " + std::to_string(first));
            std::vector<double> start, end, number;
            for (int g = 0; g < 8; ++g) {
                for (int r = 0; r < run; ++r) {
                    start.push_back(static_cast<double>(start.size()));
                    end.push_back(start.back() + 1);
                    number.push_back(first * (1 + 0.03 * g));
                }
            }
            HybridExponentialPCurveBuildMethod method;
            std::string err;
            ASSERT_TRUE(method.BuildFromNumbers(Rows(start, end, number), err)) << err;
            for (std::size_t i = 0; i < number.size(); ++i) {
                const double year = At(method, end[i]).cumulative - At(method, start[i]).cumulative;
                EXPECT_NEAR(year, number[i], 1e-6 * number[i]) << "year " << i;
            }
        }
    }
}

TEST(HybridExponential, OneClosedIntervalIsUniform) {
    HybridExponentialPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0}, {10}, {100}), err)) << err;
    EXPECT_NEAR(At(method, 5).density, 10.0, 1e-12);
    EXPECT_NEAR(At(method, 5).cumulative, 50.0, 1e-12);
    EXPECT_NEAR(At(method, 10).cumulative, 100.0, 1e-12);
    EXPECT_EQ(At(method, 12).density, 0.0);
    EXPECT_EQ(At(method, 12).cumulative, 100.0);
    EXPECT_EQ(At(method, kInf).cumulative, 100.0);
}

TEST(HybridExponential, TwoIntervalsAreLogLinearWithoutRootFinding) {
    HybridExponentialPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 5}, {5, 10}, {100, 60}), err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(Column(table, "C"), (std::vector<double>{0.0, 0.0}));
    EXPECT_NEAR(At(method, 5).cumulative, 100.0, 1e-10);
    EXPECT_NEAR(At(method, 10).cumulative, 160.0, 1e-10);
}

TEST(HybridExponential, OpenIntervalAddsExactlyItsNumberFromTheLastNode) {
    HybridExponentialPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({60, 70, 80}, {70, 80, kInf}, {2000, 1500, 500}), err)) << err;
    EXPECT_NEAR(At(method, kInf).cumulative - At(method, 80).cumulative, 500.0, 1e-9);
    // The tail starts from the density at the last node.
    const double left = At(method, 80 - 1e-9).density;
    EXPECT_NEAR(At(method, 80).density, left, 1e-6 * left);
    EXPECT_LT(At(method, 90).density, At(method, 85).density);
}

TEST(HybridExponential, SkipsRowsWithoutPersons) {
    HybridExponentialPCurveBuildMethod method;
    std::string err;
    // The row [5, 10) has nobody: the next row's interval starts at 5.
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 5, 10, 15}, {5, 10, 15, kInf}, {100, 0, 80, 0}), err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(Column(table, "X"), (std::vector<double>{0, 5, 15}));
    EXPECT_EQ(Column(table, "NUM"), (std::vector<double>{0, 100, 180}));
    // The empty open row was dropped too: nothing beyond 15.
    EXPECT_NEAR(At(method, kInf).cumulative, 180.0, 1e-10);
    EXPECT_EQ(At(method, 20).density, 0.0);
}

// Groups nine orders of magnitude apart: the curve of the first interval is
// not a number there, and the query says so instead of answering NaN.
TEST(HybridExponential, CurveThatIsNotANumberIsNotAnAnswer) {
    HybridExponentialPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({0, 5, 15, 30, 45, 65, 85}, {5, 15, 30, 45, 65, 85, kInf},
                                             {500, 502023031500, 2100, 2000, 2500, 900, 150}),
                                        err))
        << err;
    double density = 0, cumulative = 0;
    EXPECT_FALSE(method.GetNumber(4.5, density, cumulative, err));
    EXPECT_EQ(err, "Err: HYBRID_EXPONENTIAL: the population curve is not a finite number at age 4.5 (neighbouring "
                   "groups too far apart).");
}

// Two groups of 1.2e307 about one of 1.34: the level at the last node is
// not a number, and neither is the open interval's tail that starts there,
// which the queries of the tail, the total's included, say.
TEST(HybridExponential, TailThatIsNotANumberIsNotAnAnswer) {
    HybridExponentialPCurveBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromNumbers(Rows({25, 30, 35}, {30, 35, kInf}, {1.2e307, 1.34307, 1.2e307}), err)) << err;
    for (const double x : {40.0, kInf}) {
        SCOPED_TRACE(x);
        double density = 0, cumulative = 0;
        EXPECT_FALSE(method.GetNumber(x, density, cumulative, err));
        EXPECT_EQ(err, "Err: HYBRID_EXPONENTIAL: the population curve is not a finite number at age " +
                           FormatNumber(x) + " (neighbouring groups too far apart).");
    }
}

TEST(HybridExponential, ParameterTableBeforeABuildIsEmpty) {
    HybridExponentialPCurveBuildMethod method;
    PropertyTable table;
    std::string err;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "AD", "LAMBDA", "NUM", "C", "n0"}));
    EXPECT_TRUE(Column(table, "X").empty());
    EXPECT_EQ(Column(table, "n0"), (std::vector<double>{0.0}));
}

struct Failure { const char* what; PCurveData data; const char* message; };

TEST(HybridExponential, BuildFailures) {
    const Failure failures[] = {
        {"no rows", Rows({}, {}, {}), "Empty pcurve"},
        {"nobody", Rows({0, 5}, {5, kInf}, {0, 0}), "Empty pcurve"},
        {"one open row", Rows({0, 5}, {5, kInf}, {0, 10}), "Only one point in PCurveData"},
        {"vectors of other lengths", PCurveData{2, {0}, {5}, {1}, {10}},
         "Err: PCurveData must hold 2 values in each of m_X, m_Xend, m_Use and m_Number."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        HybridExponentialPCurveBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromNumbers(f.data, err));
        EXPECT_EQ(err, f.message);
    }
    HybridExponentialPCurveBuildMethod unbuilt;
    double d = 0.0;
    double c = 0.0;
    std::string err;
    EXPECT_FALSE(unbuilt.GetNumber(1.0, d, c, err));
    EXPECT_EQ(err, "HybridExponentialPCurveBuildMethod:: m_X has zero size.");
    EXPECT_FALSE(unbuilt.SetParametersTable(PropertyTable(), err));
    EXPECT_EQ(err, "SetParametersTable not implemented yet");
}

}  // namespace
