/*
 * Checks the B-spline basis from several sides: values worked out by hand, the rule that the
 * functions sum to 1, a table computed with SciPy, and numerical quadrature. A test builds a
 * basis, gives it breakpoints through SetKnots and then evaluates it. PiecewiseGauss integrates
 * what Evaluate returns, so the closed form for the integrals in EvaluateWithDerivs is held
 * against the basis itself. Two further tests cover refused input and the state it leaves behind.
 */
#include "numeric/bspline.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Vector = std::vector<double>;

double Sum(const Vector& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

TEST(BSplines, CubicBasisOnFourBreakpoints) {
    BSplines basis(3);
    std::string message;
    ASSERT_TRUE(basis.SetKnots({0, 1, 2, 3}, message)) << message;
    EXPECT_EQ(basis.GetCount(), 6);
    EXPECT_EQ(basis.GetKnots(), (Vector{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(basis.GetBreakpoints(), (Vector{0, 1, 2, 3}));
    // The step is 1/32, which binary floating point holds exactly, so the loop lands on the knots
    // 1, 2 and 3 themselves and includes the right end.
    for (double x = 0.0; x <= 3.0; x += 0.03125) {
        SCOPED_TRACE(x);
        // Starting from -1 makes an entry that Evaluate failed to write show up in the sign check
        // below.
        Vector values(6, -1.0);
        ASSERT_TRUE(basis.Evaluate(x, values, message)) << message;
        EXPECT_NEAR(Sum(values), 1.0, 1e-14);
        for (double v : values) EXPECT_GE(v, 0.0);
    }
    Vector values(6);
    ASSERT_TRUE(basis.Evaluate(3.0, values, message));
    // Needs a tolerance, unlike the exact check at 0, because x is moved slightly inside before
    // the functions are computed.
    EXPECT_NEAR(values[5], 1.0, 1e-12);  // the right end belongs to the basis
    ASSERT_TRUE(basis.Evaluate(0.0, values, message));
    EXPECT_EQ(values[0], 1.0);
    // Only x equal to the last knot is moved inside; 3.5 stays outside every span, so the call
    // succeeds and writes zeros.
    for (double x : {-0.5, 3.5}) {
        ASSERT_TRUE(basis.Evaluate(x, values, message));
        EXPECT_EQ(values, Vector(6, 0.0));
    }
}

struct ValueCase { int degree; Vector breakpoints; double x; Vector expected; const char* why; };
// The size of each expected vector is also the expected number of functions. Three breakpoints
// give 3 + degree - 1: two steps at degree 0, three hats at degree 1 and four quadratics at degree
// 2.
const ValueCase kValues[] = {
    {1, {0, 1, 3}, 0.5, {0.5, 0.5, 0.0}, "hats: (1 - x, x) on [0, 1]"},
    {1, {0, 1, 3}, 2.0, {0.0, 0.5, 0.5}, "hats: ((3 - x)/2, (x - 1)/2) on [1, 3]"},
    // Knots 0,0,0,1,2,2,2. On [0,1): B0 = (1-x)^2, B2 = x^2/2 (knots 0,1,2,2),
    // B1 = 1 - B0 - B2 = 2x - 1.5x^2. At x = 1 the mirror symmetry of the knots
    // gives B1 = B2 = 1/2.
    {2, {0, 1, 2}, 0.5, {0.25, 0.625, 0.125, 0.0}, "quadratic at 0.5"},
    {2, {0, 1, 2}, 1.0, {0.0, 0.5, 0.5, 0.0}, "quadratic at the middle knot"},
    {0, {0, 1, 3}, 1.0, {0.0, 1.0}, "degree 0: right-continuous steps"},
    {0, {0, 1, 3}, 3.0, {0.0, 1.0}, "degree 0: the last point joins the last step"},
};

TEST(BSplines, ValuesByHand) {
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(c.why);
        BSplines basis(c.degree);
        std::string message;
        ASSERT_TRUE(basis.SetKnots(c.breakpoints, message)) << message;
        // Asserted before the loop, which indexes both vectors up to this size.
        ASSERT_EQ(basis.GetCount(), static_cast<int>(c.expected.size()));
        Vector values(c.expected.size());
        ASSERT_TRUE(basis.Evaluate(c.x, values, message)) << message;
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], 1e-14);
    }
}

// Uneven spacing makes the denominators in the recursion differ from span to span, so a mix-up of
// knot indices that equal spacing could hide would disturb the sum.
TEST(BSplines, PartitionOfUnityForEveryDegreeOnUnevenBreakpoints) {
    const Vector breakpoints = {0, 1, 2.5, 3, 5};
    for (int degree = 0; degree <= 4; ++degree) {
        SCOPED_TRACE(degree);
        BSplines basis(degree);
        std::string message;
        ASSERT_TRUE(basis.SetKnots(breakpoints, message)) << message;
        // Runs from 4 functions at degree 0 to 8 at degree 4.
        EXPECT_EQ(basis.GetCount(), 5 + degree - 1);
        // The step 0.05 has no exact binary form, so the points drift a little and need not fall
        // on the knots.
        for (double x = 0.0; x <= 5.0; x += 0.05) {
            // Starts empty on every pass, so the size check below tests the resizing as well.
            Vector values;  // enlarged by Evaluate
            ASSERT_TRUE(basis.Evaluate(x, values, message)) << message;
            ASSERT_EQ(values.size(), static_cast<std::size_t>(basis.GetCount()));
            EXPECT_NEAR(Sum(values), 1.0, 1e-13) << x;
        }
    }
}

TEST(BSplines, ReducedMultiplicities) {
    // Degree 2 with reductions (1, 1, 1): every breakpoint twice, knots
    // 0,0,1,1,2.5,2.5,3,3,5,5, so 10 - 3 = 7 functions; they sum to 1 where
    // three knots lie on either side, on [t2, t7] = [1, 3].
    BSplines basis(2, 1, 1, 1);
    std::string message;
    ASSERT_TRUE(basis.SetKnots({0, 1, 2.5, 3, 5}, message)) << message;
    EXPECT_EQ(basis.GetKnots(), (Vector{0, 0, 1, 1, 2.5, 2.5, 3, 3, 5, 5}));
    EXPECT_EQ(basis.GetCount(), 7);
    // Stays within [1, 3], the part where the functions still sum to 1 although the ends are not
    // at full multiplicity.
    for (double x = 1.0; x <= 3.0; x += 0.1) {
        Vector values(7);
        ASSERT_TRUE(basis.Evaluate(x, values, message));
        EXPECT_NEAR(Sum(values), 1.0, 1e-13) << x;
    }
    Vector values(7);
    // Only two functions are nonzero here, with values 0.5 and 0.25, so the sum is 0.75; a third
    // copy of the knot 0 would bring in the function that supplies the rest.
    ASSERT_TRUE(basis.Evaluate(0.5, values, message));
    EXPECT_LT(Sum(values), 1.0);  // end multiplicity 2 < order 3
}

TEST(BSplines, NoBasisForTooFewKnots) {
    // Degree 0 with end reductions 1 on three breakpoints: one knot, order 1.
    BSplines basis(0, 1, 0, 1);
    std::string message;
    EXPECT_FALSE(basis.SetKnots({0, 1, 2}, message));
    EXPECT_EQ(message, "No BSplines for this knot sequence and order");
    EXPECT_EQ(basis.GetCount(), 0);
    // No call has succeeded on this object, so there are no earlier breakpoints to keep.
    EXPECT_TRUE(basis.GetBreakpoints().empty());

    // The order is 3 and the left reduction 5, so the first breakpoint would be repeated 3 - 5 =
    // -2 times.
    BSplines negative(2, 5, 2, 0);  // a multiplicity of -2 has no meaning
    EXPECT_FALSE(negative.SetKnots({0, 1, 2}, message));
    EXPECT_EQ(message, "No BSplines for this knot sequence and order");
}

TEST(BSplines, BadBreakpointsAndEvaluationWithoutKnots) {
    BSplines basis(3);
    std::string message;
    Vector values(4, 7.0);
    // A new object has no knots at all, so both evaluators must refuse before they look at the
    // table of orders.
    EXPECT_FALSE(basis.Evaluate(1.0, values, message));
    EXPECT_EQ(message, "BSplines: less than 2 knots");
    Vector integrals;
    EXPECT_FALSE(basis.EvaluateWithDerivs(1.0, values, integrals, message));
    EXPECT_EQ(message, "BSplines: less than 2 knots");
    EXPECT_FALSE(basis.SetKnots({1.0}, message));
    EXPECT_EQ(message, "BSplines: less than 2 knots");

    // A successful call first, so that the last check can show the refused ones changed nothing.
    ASSERT_TRUE(basis.SetKnots({0, 1, 2}, message));
    message.clear();
    EXPECT_FALSE(basis.SetKnots({0, 2, 1}, message));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the wording free.
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    // NaN compares false with both neighbours, so the order test alone would let it through.
    EXPECT_FALSE(basis.SetKnots({0, std::nan(""), 1}, message));
    // Breakpoints are checked before any member is assigned, so the basis from the successful call
    // stays usable.
    EXPECT_EQ(basis.GetBreakpoints(), (Vector{0, 1, 2}));  // kept
}

// SciPy 1.10.1: for each basis function i, BSpline(t, e_i, degree) with
// extrapolate=False at x (value) and its integrate(t[0], x), on the knots t
// of the usual basis (end breakpoints repeated degree + 1 times, interior
// ones once) on the breakpoints (0, 1, 2.5, 3, 5).
struct ScipyBasisRow { int degree; double x; Vector values, integrals; };
// The first four x values fall one in each span and the fifth is the last knot. For degree 1 at
// 1.7, the third hat rises from 1 to 2.5, so its value is 0.7 / 1.5 = 0.4667 and its integral the
// triangle 0.5 * 0.7 * 0.4667 = 0.1633. A function already passed keeps its full integral, as the
// 0.5 of the first hat does.
const ScipyBasisRow kScipyBasis[] = {
    {0, 0.4, {1, 0, 0, 0}, {0.4, 0, 0, 0}},
    {0, 1.7, {0, 1, 0, 0}, {1, 0.7, 0, 0}},
    {0, 2.9, {0, 0, 1, 0}, {1, 1.5, 0.4, 0}},
    {0, 4.2, {0, 0, 0, 1}, {1, 1.5, 0.5, 1.2}},
    {0, 5.0, {0, 0, 0, 1}, {1, 1.5, 0.5, 2}},
    {1, 0.4, {0.6, 0.4, 0, 0, 0}, {0.32, 0.08, 0, 0, 0}},
    {1, 1.7, {0, 0.53333333333333333, 0.46666666666666662, 0, 0},
     {0.5, 1.0366666666666666, 0.1633333333333333, 0, 0}},
    {1, 2.9, {0, 0, 0.2, 0.8, 0}, {0.5, 1.25, 0.99, 0.16, 0}},
    {1, 4.2, {0, 0, 0, 0.4, 0.6}, {0.5, 1.25, 1, 1.09, 0.36}},
    {1, 5.0, {0, 0, 0, 0, 1}, {0.5, 1.25, 1, 1.25, 1}},
    {2, 0.4, {0.36, 0.576, 0.064, 0, 0, 0},
     {0.26133333333333331, 0.13013333333333335, 0.0085333333333333337, 0, 0, 0}},
    {2, 1.7, {0, 0.17066666666666666, 0.666, 0.1633333333333333, 0, 0},
     {0.33333333333333331, 0.7878222222222222, 0.54073333333333329, 0.038111111111111096, 0, 0}},
    {2, 2.9, {0, 0, 0.01, 0.862, 0.128, 0},
     {0.33333333333333331, 0.83333333333333326, 0.9996666666666667, 0.7166, 0.017066666666666654, 0}},
    {2, 4.2, {0, 0, 0, 0.128, 0.512, 0.36},
     {0.33333333333333331, 0.83333333333333326, 1, 1.2992, 0.5901333333333334, 0.144}},
    {2, 5.0, {0, 0, 0, 0, 0, 1},
     {0.33333333333333331, 0.83333333333333326, 1, 1.3333333333333333, 0.83333333333333326,
      0.66666666666666663}},
    {3, 0.4, {0.216, 0.62784, 0.14762666666666668, 0.0085333333333333337, 0, 0, 0},
     {0.2176, 0.160384, 0.02116266666666667, 0.00085333333333333333, 0, 0, 0}},
    {3, 1.7, {0, 0.05461333333333334, 0.40465333333333331, 0.51215, 0.028583333333333325, 0, 0},
     {0.25, 0.61407733333333336, 0.57752766666666655, 0.25339291666666658, 0.0050020833333333315, 0, 0}},
    {3, 2.9, {0, 0, 0.00033333333333333419, 0.46221666666666672, 0.51697, 0.02048, 0},
     {0.25, 0.625, 0.74999166666666672, 1.0069195833333333, 0.26604075, 0.002048, 0}},
    {3, 4.2, {0, 0, 0, 0.0256, 0.26624, 0.49216, 0.216},
     {0.25, 0.625, 0.75, 1.24488, 0.921152, 0.344168, 0.0648}},
    {3, 5.0, {0, 0, 0, 0, 0, 0, 1}, {0.25, 0.625, 0.75, 1.25, 1, 0.625, 0.5}},
};

TEST(BSplines, ValuesAndIntegralsAgreeWithAnIndependentBasis) {
    for (const ScipyBasisRow& row : kScipyBasis) {
        SCOPED_TRACE(testing::Message() << "degree " << row.degree << " x " << row.x);
        BSplines basis(row.degree);
        std::string message;
        ASSERT_TRUE(basis.SetKnots({0, 1, 2.5, 3, 5}, message)) << message;
        // Guards the indexing below; a row lists one value and one integral for each function.
        ASSERT_EQ(basis.GetCount(), static_cast<int>(row.values.size()));
        Vector values, integrals;
        ASSERT_TRUE(basis.EvaluateWithDerivs(row.x, values, integrals, message)) << message;
        // At x = 5, the last knot, Evaluate moves x inside by 5 * 2.2e-16,
        // which changes the values by about 1e-15.
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            EXPECT_NEAR(values[i], row.values[i], 1e-14) << i;
            EXPECT_NEAR(integrals[i], row.integrals[i], 1e-14) << i;
        }
    }
}

// Integral of f over [a, b] by 3-point Gauss-Legendre on each knot span:
// exact for the polynomial pieces of degree <= 5, and no node falls on a knot.
template <class F>
double PiecewiseGauss(F f, const Vector& knots, double a, double b) {
    const double nodes[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)};
    const double weights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    // The strict comparisons drop repeated knots and those outside (a, b), so no piece has zero
    // length between knots: a = 0 and b = 1.7 on 0, 0, 1, 2.5 give the cuts 0, 1, 1.7.
    Vector cuts = {a};
    for (double t : knots) {
        if (t > cuts.back() && t < b) cuts.push_back(t);
    }
    cuts.push_back(b);
    double sum = 0.0;
    for (std::size_t s = 0; s + 1 < cuts.size(); ++s) {
        // Maps the nodes from [-1, 1] onto the piece; the weights sum to 2, so half turns them
        // into its length.
        const double mid = 0.5 * (cuts[s] + cuts[s + 1]), half = 0.5 * (cuts[s + 1] - cuts[s]);
        for (int q = 0; q < 3; ++q) sum += weights[q] * half * f(mid + half * nodes[q]);
    }
    return sum;
}

TEST(BSplines, IntegralsFromTheFirstKnot) {
    struct Setup { int degree, left, interior, right; };
    // The first four are the usual bases of degree 0 to 3. The fifth has every breakpoint twice,
    // and the last is a cubic with full ends and 4 - 2 = 2 copies of each interior knot.
    const Setup setups[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}, {2, 1, 1, 1},
                            {3, 0, 2, 0}};
    const Vector breakpoints = {0, 1, 2.5, 3, 5};
    for (const Setup& s : setups) {
        SCOPED_TRACE(testing::Message() << "degree " << s.degree << " reductions " << s.left
                                        << s.interior << s.right);
        BSplines basis(s.degree, s.left, s.interior, s.right);
        std::string message;
        ASSERT_TRUE(basis.SetKnots(breakpoints, message)) << message;
        const int count = basis.GetCount();
        const int k = basis.GetOrder();
        const Vector& t = basis.GetKnots();
        // Mixes knots with points inside spans; 6.0 lies beyond the last knot, where the values
        // are 0 but the integrals keep their full size.
        for (double x : {0.0, 0.4, 1.0, 1.7, 2.5, 2.9, 4.2, 5.0, 6.0}) {
            SCOPED_TRACE(x);
            Vector values, integrals;
            ASSERT_TRUE(basis.EvaluateWithDerivs(x, values, integrals, message)) << message;
            Vector plain;
            ASSERT_TRUE(basis.Evaluate(x, plain, message));
            for (int i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                // Exact equality holds because both methods read the same top row of the same
                // recursion.
                EXPECT_EQ(values[i], plain[i]);
                // Evaluates the whole basis at each node and picks out function i.
                auto bi = [&](double u) {
                    Vector v;
                    basis.Evaluate(u, v, message);
                    return v[i];
                };
                // Nothing is added beyond the last knot, so the quadrature stops there.
                const double upper = std::min(x, t.back());
                const double expected = upper <= t.front() ? 0.0 : PiecewiseGauss(bi, t, t.front(), upper);
                EXPECT_NEAR(integrals[i], expected, 1e-12);
                if (x >= t[i + k]) {
                    // The full integral is the width of the support divided by the order: for the
                    // first usual cubic, (1 - 0) / 4 = 0.25.
                    EXPECT_NEAR(integrals[i], (t[i + k] - t[i]) / k, 1e-15);
                }
                if (x <= t.front()) {
                    EXPECT_EQ(integrals[i], 0.0);
                }
            }
        }
    }
}

}  // namespace
