#include "numeric/pspline.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Vector = std::vector<double>;

double At(const PSpline& spline, double x) {
    double v = 0.0;
    std::string message;
    EXPECT_TRUE(spline.Value(x, v, message)) << message;
    return v;
}

double Cubic(double x) { return 1.0 - 0.5 * x + 0.3 * x * x - 0.04 * x * x * x; }

// A fixed, irregular "noise" so that the tests are deterministic.
double Wiggle(int i) { return 0.15 * std::sin(12.9898 * i) * std::cos(4.1414 * i * i); }

struct Data { Vector x, y; };

Data NoisySine(int n) {
    Data d;
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 * i / (n - 1);
        d.x.push_back(x);
        d.y.push_back(std::sin(x) + Wiggle(i));
    }
    return d;
}

TEST(PSpline, ZeroPenaltyInterpolatesAsManyPointsAsFunctions) {
    // Degree 3 on (0, 1, 2, 3): six functions, six distinct abscissae.
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetKnots({0, 1, 2, 3}, message)) << message;
    const Vector x = {0.0, 0.4, 1.1, 1.9, 2.6, 3.0}, y = {2.0, -1.0, 0.5, 3.0, 1.0, 0.0};
    ASSERT_TRUE(spline.FitFixed(x, y, 0.0, message)) << message;
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(At(spline, x[i]), y[i], 1e-9) << x[i];
    EXPECT_NEAR(spline.GetEffectiveDimension(), 6.0, 1e-9);  // trace(A^-1 A)
}

TEST(PSpline, ZeroPenaltyLeastSquaresReproducesACubic) {
    // A cubic lies in the spline space, so least squares gives it back.
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 5, message)) << message;
    Vector x, y;
    for (int i = 0; i <= 40; ++i) {
        x.push_back(0.25 * i);
        y.push_back(Cubic(0.25 * i));
    }
    ASSERT_TRUE(spline.FitFixed(x, y, 0.0, message)) << message;
    for (double t = 0.0; t <= 10.0; t += 0.1) EXPECT_NEAR(At(spline, t), Cubic(t), 1e-9) << t;
}

TEST(PSpline, LargePenaltyGivesTheFitInTheNullSpaceOfTheDifferences) {
    const Data d = NoisySine(30);
    // d = 1: equal coefficients, a constant (the basis sums to 1): the mean.
    double mean = 0.0;
    for (double v : d.y) mean += v / d.y.size();
    PSpline flat(3, 1);
    std::string message;
    ASSERT_TRUE(flat.SetUniformKnots(0.0, 10.0, 8, message)) << message;
    ASSERT_TRUE(flat.FitFixed(d.x, d.y, 1e7, message)) << message;
    for (double t : {0.0, 2.3, 5.0, 9.9}) EXPECT_NEAR(At(flat, t), mean, 1e-5) << t;
    EXPECT_NEAR(flat.GetEffectiveDimension(), 1.0, 1e-4);

    // d = 2 on a basis whose Greville abscissae are equally spaced (degree 1,
    // uniform breakpoints): coefficients linear in the index give a straight
    // line, so the limit is the least-squares line of the data.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = d.x.size();
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        sx += d.x[i];
        sy += d.y[i];
        sxx += d.x[i] * d.x[i];
        sxy += d.x[i] * d.y[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    PSpline line(1, 2);
    ASSERT_TRUE(line.SetUniformKnots(0.0, 10.0, 8, message)) << message;
    ASSERT_TRUE(line.FitFixed(d.x, d.y, 1e7, message)) << message;
    for (double t : {0.0, 2.3, 5.0, 9.9}) {
        EXPECT_NEAR(At(line, t), intercept + slope * t, 1e-5) << t;
    }
    EXPECT_NEAR(line.GetEffectiveDimension(), 2.0, 1e-4);
}

TEST(PSpline, PenaltyShrinksTheEffectiveDimension) {
    const Data d = NoisySine(40);
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 10, message)) << message;
    double previous = 1e9;
    for (double lambda : {0.0, 0.01, 1.0, 100.0, 1e4}) {
        SCOPED_TRACE(lambda);
        ASSERT_TRUE(spline.FitFixed(d.x, d.y, lambda, message)) << message;
        const double ed = spline.GetEffectiveDimension();
        EXPECT_LT(ed, previous);
        EXPECT_GT(ed, 2.0 - 1e-9);  // never below the null space of D
        previous = ed;
    }
}

TEST(PSpline, CriteriaUseTheResidualsOfTheData) {
    // With RSS the residual sum of squares of the data, n points and ED:
    // GCV = RSS/(n - ED)^2, AIC = n ln(RSS/n) + 2 ED, BIC = n ln(RSS/n) + ED ln n.
    const Data d = NoisySine(25);
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 6, message)) << message;
    ASSERT_TRUE(spline.FitFixed(d.x, d.y, 0.5, message)) << message;
    double rss = 0.0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const double r = d.y[i] - At(spline, d.x[i]);
        rss += r * r;
    }
    const double n = 25.0, ed = spline.GetEffectiveDimension();
    ASSERT_GT(rss, 1e-3);
    EXPECT_NEAR(spline.GetGcv(), rss / ((n - ed) * (n - ed)), 1e-12);
    EXPECT_NEAR(spline.GetAic(), n * std::log(rss / n) + 2.0 * ed, 1e-9);
    EXPECT_NEAR(spline.GetBic(), n * std::log(rss / n) + ed * std::log(n), 1e-9);
}

TEST(PSpline, AutomaticPenaltyMinimisesEachCriterion) {
    const Data d = NoisySine(60);
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        PSpline spline;
        std::string message;
        ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 20, message)) << message;
        ASSERT_TRUE(spline.SetMinTol(0.001, message));
        ASSERT_TRUE(spline.SetInfoType(type, message));
        ASSERT_TRUE(spline.FitAuto(d.x, d.y, message)) << message;
        const double best = spline.GetLambda();
        ASSERT_GT(best, 0.0);
        const Vector coef = spline.GetCoefficients();
        auto criterion = [&](double lambda) {
            PSpline probe;
            std::string m;
            EXPECT_TRUE(probe.SetUniformKnots(0.0, 10.0, 20, m));
            EXPECT_TRUE(probe.FitFixed(d.x, d.y, lambda, m));
            return type == 0 ? probe.GetBic() : type == 1 ? probe.GetAic() : probe.GetGcv();
        };
        const double fBest = criterion(best);
        EXPECT_LE(fBest, criterion(best * 0.7));
        EXPECT_LE(fBest, criterion(best * 1.4));
        EXPECT_LE(fBest, criterion(0.0));
        // The coefficients and criteria left behind belong to the chosen penalty.
        const double own = type == 0 ? spline.GetBic() : type == 1 ? spline.GetAic() : spline.GetGcv();
        EXPECT_DOUBLE_EQ(own, fBest);
        EXPECT_EQ(coef.size(), 23u);
    }
}

// Reference fits by NumPy 1.24.2 / SciPy 1.10.1: the basis matrix B from
// scipy.interpolate.BSpline on the same knots, D = numpy.diff(eye(count), d),
// a = solve(B'B + lambda D'D, B'y), ED = trace(solve(B'B + lambda D'D, B'B)),
// RSS = |y - B a|^2 and the three criteria; fitted values at t below.
// Data: NoisySine(25); breakpoints 0, 10/6, ..., 10.
struct FixedFitCase {
    int degree, diffOrder;
    double lambda;
    Vector fitted;
    double ed, gcv, aic, bic;
};
const FixedFitCase kFixedFits[] = {
    {3, 2, 0, {-0.015892760805685201, 0.92772814015896055, -1.0044909493568639,
      0.93978935666353625, -0.41062026749937541},
     9, 0.00053390388403195415, -112.22482770107067, -101.25494527725687},
    {3, 2, 0.5, {0.24838497380976041, 0.65326672462084889, -0.47740725061140099,
      0.51565228827646636, -0.25196535267095027},
     4.936555008634782, 0.0060495979623205933, -48.347897038131748, -42.330849479974788},
    {3, 2, 10, {0.52447126787113352, 0.28690212125703124, -0.023520793236710025,
      0.13550081169812908, 0.15424234386417957},
     3.05283315327326, 0.018175714084708125, -20.126050581281994, -16.405026053401059},
    {3, 2, 1000, {0.27151868976102439, 0.21545209329114184, 0.13776398306794202,
      0.092509667263957804, 0.033346231758338014},
     2.0277647749835785, 0.020077587046713356, -17.405828901632471, -14.934235438885683},
    {2, 3, 2.0, {0.62200439858251033, 0.37215551407437236, -0.1925104694878412,
      0.30669266816376956, 0.00063826330668724507},
     4.0809251111461542, 0.01385862583700403, -27.248160459545517, -22.274019498471894},
    {3, 1, 0.3, {0.12938425236665388, 0.77168993621631987, -0.70663281048338578,
      0.67967067733328113, -0.2776237741674496},
     5.795705343774606, 0.0025569992039197165, -70.346810582685265, -63.282565451098961},
};

TEST(PSpline, FixedPenaltyFitsAgreeWithAnIndependentSolution) {
    const Data d = NoisySine(25);
    const Vector t = {0, 1.3, 5, 7.7, 9.9};
    for (const FixedFitCase& c : kFixedFits) {
        SCOPED_TRACE(testing::Message() << "degree " << c.degree << " d " << c.diffOrder
                                        << " lambda " << c.lambda);
        PSpline spline(c.degree, c.diffOrder);
        std::string message;
        ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 6, message)) << message;
        ASSERT_TRUE(spline.FitFixed(d.x, d.y, c.lambda, message)) << message;
        for (std::size_t i = 0; i < t.size(); ++i) {
            EXPECT_NEAR(At(spline, t[i]), c.fitted[i], 1e-10) << t[i];
        }
        EXPECT_NEAR(spline.GetEffectiveDimension(), c.ed, 1e-10);
        EXPECT_NEAR(spline.GetGcv(), c.gcv, 1e-10 * c.gcv);
        EXPECT_NEAR(spline.GetAic(), c.aic, 1e-9);
        EXPECT_NEAR(spline.GetBic(), c.bic, 1e-9);
    }
}

// The criterion minimisers for NoisySine(60) on 20 intervals (degree 3,
// d = 2), found with SciPy 1.10.1 minimize_scalar (Brent, tol 1e-12) on
// ln(lambda) after a grid scan of ln(lambda) over [-12, 12] showed a single
// local minimum. The golden-section search stops within about 2 MinTol of it.
TEST(PSpline, AutomaticPenaltyAgreesWithAnIndependentMinimiser) {
    struct Case { int type; double lambda, criterion; };
    const Case cases[] = {
        {0, 0.82915655215793171, -254.47721840310825},
        {1, 0.42576280986243137, -277.46902303278193},
        {2, 0.52150583897916469, 0.00017056562745125975},
    };
    const Data d = NoisySine(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PSpline spline;
        std::string message;
        ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 20, message)) << message;
        ASSERT_TRUE(spline.SetMinTol(0.001, message));
        ASSERT_TRUE(spline.SetInfoType(c.type, message));
        ASSERT_TRUE(spline.FitAuto(d.x, d.y, message)) << message;
        EXPECT_NEAR(spline.GetLambda(), c.lambda, 0.005 * c.lambda);
        const double own =
            c.type == 0 ? spline.GetBic() : c.type == 1 ? spline.GetAic() : spline.GetGcv();
        EXPECT_NEAR(own, c.criterion, 1e-6 * std::abs(c.criterion));
    }
}

// The peers' data (../shared/peers/data/ps.txt is NoisySine(100)), cubic
// basis on 20 intervals, d = 2. Fixed penalties in R 4.2.2 (splines):
//   B <- splineDesign(c(rep(0,3), seq(0,10,length=21), rep(10,3)), x, 4)
//   A <- crossprod(B) + lam * crossprod(diff(diag(23), differences = 2))
//   ed <- sum(diag(solve(A) %*% crossprod(B)));  bic <- n log(rss/n) + ed log n
TEST(PSpline, BandedFitsAgreeWithR) {
    struct Case { double lambda, ed, bic; };
    const Case cases[] = {
        {0.001, 22.7226355798183, -418.446284269157},
        {1.0, 10.9750921413627, -463.140764906962},
        {1.2209929815144089, 10.5784914514095, -463.349079233344},
        {1000.0, 2.94996373842718, -98.6518039639341},
    };
    const Data d = NoisySine(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lambda);
        PSpline spline;
        std::string message;
        ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 20, message)) << message;
        ASSERT_TRUE(spline.FitFixed(d.x, d.y, c.lambda, message)) << message;
        EXPECT_NEAR(spline.GetEffectiveDimension(), c.ed, 1e-12 * c.ed);
        EXPECT_NEAR(spline.GetBic(), c.bic, 1e-12 * std::abs(c.bic));
    }
}

// The penalty chosen by BIC on the same data, and the effective dimension and
// BIC there, as the search found them when every trial was an SVD of the
// whole system; R's optimize() on ln(lambda) (tol 1e-4) stops at 1.22105,
// within the search's tolerance, with a BIC of -463.34907924753.
TEST(PSpline, AutomaticPenaltyOnThePeersData) {
    const Data d = NoisySine(100);
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 20, message)) << message;
    ASSERT_TRUE(spline.SetMinTol(0.001, message));
    ASSERT_TRUE(spline.FitAuto(d.x, d.y, message)) << message;
    EXPECT_NEAR(spline.GetLambda(), 1.2209929815144089, 1e-6 * 1.2209929815144089);
    EXPECT_NEAR(spline.GetEffectiveDimension(), 10.57849145140945, 1e-6 * 10.57849145140945);
    EXPECT_NEAR(spline.GetBic(), -463.34907923334401, 1e-6 * 463.34907923334401);
    EXPECT_NEAR(spline.GetLambda(), 1.22104825493357, 0.002 * 1.22104825493357);
    EXPECT_NEAR(spline.GetBic(), -463.34907924753, 1e-9 * 463.34907924753);
}

TEST(PSpline, BasisFunctionWithoutDataFallsBackToTheLeastNormSolution) {
    // Linear B-splines on 0 .. 5 are the hats at 0, 1, .., 5; no data in
    // (2, 4) leaves the hat at 3 without data, so B'B is singular at lambda
    // = 0 and the SVD gives its coefficient 0 (least norm) and an effective
    // dimension of 5; the other five interpolate the data at the knots.
    PSpline spline(1, 2);
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 5.0, 5, message)) << message;
    const Vector x = {0.0, 1.0, 2.0, 4.0, 5.0}, y = {1.0, 3.0, 2.0, 5.0, 4.0};
    ASSERT_TRUE(spline.FitFixed(x, y, 0.0, message)) << message;
    EXPECT_NEAR(spline.GetEffectiveDimension(), 5.0, 1e-10);
    EXPECT_NEAR(spline.GetCoefficients()[3], 0.0, 1e-12);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(At(spline, x[i]), y[i], 1e-12) << x[i];
    // Any penalty ties the hat at 3 to its neighbours: positive definite.
    ASSERT_TRUE(spline.FitFixed(x, y, 0.5, message)) << message;
    EXPECT_LT(spline.GetEffectiveDimension(), 5.0);
}

// A cubic with noise of 1e-5: the fit at lambda = 0 leaves a tiny but real
// residual, and any penalty bends the curve away from the data by far more,
// so every criterion rises from lambda = 0 on (at lambda = 2^-20 ~ 1e-6 the
// BIC is still about 57 above its value at 0, by the NumPy fit above).
TEST(PSpline, AutomaticPenaltyIsZeroWhenTheCriterionRisesFromZero) {
    Vector x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(0.5 * i);
        y.push_back(Cubic(0.5 * i) + 1e-5 * Wiggle(i));
    }
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        PSpline spline;
        std::string message;
        ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 4, message)) << message;
        ASSERT_TRUE(spline.SetInfoType(type, message));
        ASSERT_TRUE(spline.FitAuto(x, y, message)) << message;
        EXPECT_EQ(spline.GetLambda(), 0.0);
        EXPECT_NEAR(At(spline, 3.3), Cubic(3.3), 1e-5);
    }
}

// Where the criteria have no value the automatic fit fails instead of
// comparing -inf or NaN: noise-free cubic data are fitted exactly at lambda
// = 0 (RSS 0, ln 0), and six points on six basis functions leave no degree
// of freedom (n = ED = 6, GCV 0/0). A fixed fit of the same data succeeds.
TEST(PSpline, AutomaticPenaltyFailsWhereTheCriteriaAreUndefined) {
    Vector x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(0.5 * i);
        y.push_back(Cubic(0.5 * i));
    }
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        PSpline exact;
        std::string message;
        ASSERT_TRUE(exact.SetUniformKnots(0.0, 10.0, 4, message)) << message;
        ASSERT_TRUE(exact.SetInfoType(type, message));
        EXPECT_FALSE(exact.FitAuto(x, y, message));
        EXPECT_EQ(message, "Err: PSpline: the information criterion is undefined at penalty 0: "
                           "the fit leaves a residual sum of squares of 0");
        EXPECT_TRUE(exact.FitFixed(x, y, 0.0, message)) << message;

        PSpline full;
        ASSERT_TRUE(full.SetKnots({0, 1, 2, 3}, message)) << message;
        ASSERT_TRUE(full.SetInfoType(type, message));
        EXPECT_FALSE(full.FitAuto({0.0, 0.4, 1.1, 1.9, 2.6, 3.0}, {2.0, -1.0, 0.5, 3.0, 1.0, 0.0},
                                  message));
        EXPECT_EQ(message, "Err: PSpline: the information criterion is undefined at penalty 0: "
                           "no degrees of freedom left (6 points, effective dimension 6)");
    }
    // All y zero: y'y = 0, so every residual sum counts as 0.
    PSpline zeros;
    std::string message;
    ASSERT_TRUE(zeros.SetUniformKnots(0.0, 10.0, 4, message)) << message;
    EXPECT_FALSE(zeros.FitAuto(x, Vector(x.size(), 0.0), message));
    EXPECT_EQ(message.rfind("Err: PSpline: the information criterion is undefined", 0), 0u);
}

// A tolerance too small for doubles: |x3 - x0| stalls at a few ulps, so the
// golden-section test alone would never end. The search stops at its step
// limit with the best penalty found, the same minimiser as a usable
// tolerance gives.
TEST(PSpline, GoldenSearchStepLimitKeepsTheBestPenalty) {
    const Data d = NoisySine(60);
    double lambdas[2] = {0.0, 0.0};
    const double tolerances[2] = {1e-300, 1e-9};
    for (int i = 0; i < 2; ++i) {
        PSpline spline;
        std::string message;
        ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 20, message)) << message;
        ASSERT_TRUE(spline.SetMinTol(tolerances[i], message));
        ASSERT_TRUE(spline.FitAuto(d.x, d.y, message)) << message;
        lambdas[i] = spline.GetLambda();
    }
    EXPECT_NEAR(lambdas[0], 0.82915655215793171, 1e-4);
    EXPECT_NEAR(lambdas[0], lambdas[1], 1e-4);
}

TEST(PSpline, SettingsAndTheirMessages) {
    PSpline spline;
    std::string message;
    EXPECT_FALSE(spline.SetInfoType(3, message));
    EXPECT_EQ(message, "Unsupported InfoType: 3");
    EXPECT_FALSE(spline.SetInfoType(-1, message));
    EXPECT_EQ(message, "Unsupported InfoType: -1");
    for (double tol : {0.0, -0.5, std::nan("")}) {
        EXPECT_FALSE(spline.SetMinTol(tol, message));
        EXPECT_EQ(message, "MinTol <= 0.0");
    }
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 5, message));
    EXPECT_EQ(spline.GetBasis().GetBreakpoints(), (Vector{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(spline.GetCoefficients(), Vector(8, 0.0));
    EXPECT_FALSE(spline.SetUniformKnots(0.0, 10.0, 0, message));
    EXPECT_EQ(message, "BSplines: less than 2 knots");
    double v = 0.0;
    EXPECT_FALSE(spline.ValueStub(1.0, v, message));
    EXPECT_EQ(message, "Value not yet implemented");
}

TEST(PSpline, DataAndBasisFailures) {
    std::string message;
    double v = 0.0;
    PSpline noKnots;
    EXPECT_FALSE(noKnots.Value(1.0, v, message));
    EXPECT_EQ(message, "BSplines: less than 2 knots");
    EXPECT_FALSE(noKnots.FitFixed({1.0}, {1.0}, 0.0, message));
    EXPECT_EQ(message, "Empty spline basis");

    PSpline spline;
    ASSERT_TRUE(spline.SetKnots({0, 1, 2, 3}, message));
    EXPECT_FALSE(spline.FitFixed({1.0, 2.0}, {1.0}, 0.0, message));
    EXPECT_EQ(message, "X and Y must have same size");
    EXPECT_FALSE(spline.FitAuto({}, {}, message));
    EXPECT_EQ(message, "Empty data");
    message.clear();
    EXPECT_FALSE(spline.FitFixed({1.0, 2.0}, {1.0, std::nan("")}, 0.0, message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    message.clear();
    EXPECT_FALSE(spline.FitFixed({1.0, 2.0}, {1.0, 2.0}, std::nan(""), message));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);

    // Six basis functions: difference order 6 leaves no penalty row.
    PSpline tooRough(3, 6);
    ASSERT_TRUE(tooRough.SetKnots({0, 1, 2, 3}, message));
    EXPECT_FALSE(tooRough.FitFixed({0.5, 1.5}, {1.0, 2.0}, 1.0, message));
    EXPECT_EQ(message, "Difference order exceeds BSpline basis number");
    PSpline fits(3, 5);
    ASSERT_TRUE(fits.SetKnots({0, 1, 2, 3}, message));
    EXPECT_TRUE(fits.FitFixed({0.5, 1.5}, {1.0, 2.0}, 1.0, message)) << message;
}

TEST(PSpline, ValueIsZeroOutsideTheBreakpoints) {
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 5, message));
    const Data d = NoisySine(30);
    ASSERT_TRUE(spline.FitFixed(d.x, d.y, 1.0, message));
    EXPECT_EQ(At(spline, -0.1), 0.0);
    EXPECT_EQ(At(spline, 10.1), 0.0);
    EXPECT_NE(At(spline, 10.0), 0.0);
}

}  // namespace
