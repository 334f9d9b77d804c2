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

TEST(PSpline, AutomaticPenaltyIsZeroWhenTheCriterionRisesFromZero) {
    // Noise-free cubic data: at lambda = 0 the fit is exact (RSS 0, BIC -inf)
    // and any penalty bends it away from the data, so the criterion rises.
    PSpline spline;
    std::string message;
    ASSERT_TRUE(spline.SetUniformKnots(0.0, 10.0, 4, message)) << message;
    Vector x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(0.5 * i);
        y.push_back(Cubic(0.5 * i));
    }
    ASSERT_TRUE(spline.FitAuto(x, y, message)) << message;
    EXPECT_EQ(spline.GetLambda(), 0.0);
    EXPECT_NEAR(At(spline, 3.3), Cubic(3.3), 1e-9);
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
