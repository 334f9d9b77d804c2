#include "migration/rogers_castro_model.h"

#include <cmath>
#include <gtest/gtest.h>

#include "migration/migration_testing.h"

namespace {

using migration_testing::TrueParams;

// Single-age probabilities 0 .. 89 from the model itself.
void Generate(const RogersCastroModel& model, const RogersCastroParams& p, std::vector<double>& x,
              std::vector<double>& q) {
    x.clear();
    q.clear();
    for (int a = 0; a < 90; ++a) {
        x.push_back(a);
        q.push_back(model.Prob(p, a, 1.0));
    }
}

TEST(RogersCastroModel, ProbMultipliesCeilNYearlyFactors) {
    RogersCastroModel model;
    const RogersCastroParams p = TrueParams();
    const double v0 = model.Value(p, 30.0), v1 = model.Value(p, 31.0), v2 = model.Value(p, 32.0);
    struct Case { double n; double expected; };
    const Case cases[] = {
        {0.0, 0.0}, {-1.0, 0.0}, {0.5, v0}, {1.0, v0},
        {2.0, 1.0 - (1.0 - v0) * (1.0 - v1)},
        {2.5, 1.0 - (1.0 - v0) * (1.0 - v1) * (1.0 - v2)},  // three factors at 30, 31, 32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(model.Prob(p, 30.0, c.n), c.expected, 1e-15);
    }
    EXPECT_TRUE(std::isnan(model.Prob(p, 30.0, INFINITY)));
    EXPECT_NEAR(model.SurvivalFraction(p, 2.0), (1.0 - model.Value(p, 0.0)) * (1.0 - model.Value(p, 1.0)), 1e-15);
}

TEST(RogersCastroModel, ValueIsTheSumOfComponents) {
    RogersCastroModel model;
    const RogersCastroParams p = TrueParams();
    // By hand at x = 20: 0.02 e^-2 + 0.06 e^(0 - 1) + 0.01 e^(0.6 * 42 - e^(0.2 * 42)) + 1e-7 e^2.4 + 0.003.
    const double expected = 0.02 * std::exp(-2.0) + 0.06 * std::exp(-1.0) +
                            0.01 * std::exp(0.6 * 42.0 - std::exp(0.2 * 42.0)) + 1e-7 * std::exp(2.4) + 0.003;
    EXPECT_NEAR(model.Value(p, 20.0), expected, 1e-15);
    RogersCastroParams unit{};
    unit[kRcC] = 1.0;  // m = 1 everywhere
    std::string err;
    ASSERT_TRUE(model.SetModelType("scaled", err));
    EXPECT_DOUBLE_EQ(model.Value(unit, 40.0), 0.5);
}

TEST(RogersCastroModel, SettingsCheckTheirValues) {
    RogersCastroModel model;
    std::string err;
    EXPECT_TRUE(model.SetSigLev(0.0, err));
    EXPECT_TRUE(model.SetSigLev(1.0, err));
    for (double bad : {-0.01, 1.01, double(NAN)}) {
        SCOPED_TRACE(bad);
        err.clear();
        EXPECT_FALSE(model.SetSigLev(bad, err));
        EXPECT_EQ(err, "SigLev out of bounds");
    }
    EXPECT_TRUE(model.SetErrType("poisson", err));
    EXPECT_EQ(model.GetErrType(), RogersCastroModel::kPoisson);
    EXPECT_FALSE(model.SetErrType("Gauss", err));
    EXPECT_EQ(err, "RogersCastro: Unknown ErrType: Gauss");
    EXPECT_EQ(model.GetErrType(), RogersCastroModel::kPoisson);
    EXPECT_FALSE(model.SetModelType("Logit", err));
    EXPECT_EQ(err, "RogersCastro: Unknown ModelType: Logit");
    EXPECT_FALSE(model.SetTol(0.0, err));
    EXPECT_EQ(err, "RogersCastro: tol must be positive");
}

TEST(RogersCastroModel, SetDataChecksSizesAndIntervals) {
    RogersCastroModel model;
    std::string err;
    EXPECT_FALSE(model.SetData({0, 1}, {0.1}, err));
    EXPECT_EQ(err, "RogersCastro: x and q must have same size");
    EXPECT_FALSE(model.SetData({0, 1}, {1}, {0.1, 0.1}, err));
    EXPECT_EQ(err, "RogersCastro: x, n and q must have same size");
    EXPECT_FALSE(model.SetData({0, 1}, {1, 1}, {0.1, 0.1}, {1}, err));
    EXPECT_EQ(err, "RogersCastro: x, n, q, and w must have same size");
    // An open interval has no finite product of yearly factors.
    EXPECT_FALSE(model.SetData({0, 1}, {1, INFINITY}, {0.1, 0.1}, err));
    EXPECT_EQ(err, "RogersCastro: interval length of observation 1 must be positive and finite");
}

// With no parameter free, a fit returns its start values; this shows which
// starts are in force.
TEST(RogersCastroModel, NegativeStartKeepsThePreviousStart) {
    RogersCastroModel model;
    std::string err;
    ASSERT_TRUE(model.SetData({30.0}, {0.05}, err));
    ASSERT_TRUE(model.SetStart(kRcMu2, 25.0, err));
    EXPECT_FALSE(model.SetStart(kRcMu2, -1.0, err));
    EXPECT_EQ(err, "Mu2start < 0");
    for (int i = 0; i < kRcParamCount; ++i) model.SetFit(i, 0.0);
    RogersCastroParams p{};
    double f = 0.0;
    ASSERT_TRUE(model.FitAll(p, f, err)) << err;
    EXPECT_EQ(p[kRcMu2], 25.0);
    EXPECT_EQ(p[kRcA1], 0.025);  // the default start
}

// The final window runs from 0 to 90 inclusive.
TEST(RogersCastroModel, FinalWindowIncludesAge90) {
    for (double age : {90.0, 90.5}) {
        SCOPED_TRACE(age);
        RogersCastroModel model;
        std::string err;
        ASSERT_TRUE(model.SetData({age}, {0.5}, err));
        for (int i = 0; i < kRcParamCount; ++i) model.SetFit(i, 0.0);
        RogersCastroParams p{};
        double f = -1.0;
        ASSERT_TRUE(model.FitAll(p, f, err)) << err;
        if (age == 90.0) EXPECT_NEAR(f, std::pow(0.5 - model.Prob(p, 90.0, 1.0), 2), 1e-15);
        else EXPECT_EQ(f, 0.0);
    }
}

// REL divides by m: with every parameter held at 0 the model is 0 and the
// error has no value; the fit fails instead of ending on NaN.
TEST(RogersCastroModel, ErrorWithoutValueFailsTheFit) {
    struct Case { const char* errType; double q; };
    const Case cases[] = {{"REL", 0.1}, {"POISSON", 0.1}, {"BINOMIAL", 0.1}, {"NORMAL", 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errType);
        RogersCastroModel model;
        std::string err;
        ASSERT_TRUE(model.SetErrType(c.errType, err));
        ASSERT_TRUE(model.SetData({10.0, 20.0}, {c.q, c.q}, err));
        RogersCastroParams zero{};
        ASSERT_TRUE(model.SetStarts(zero, err));
        for (int i = 0; i < kRcParamCount; ++i) model.SetFit(i, 0.0);
        EXPECT_EQ(model.Objective(zero), RogersCastroModel::kInvalidObjective);
        RogersCastroParams p{};
        double f = 0.0;
        EXPECT_FALSE(model.FitAll(p, f, err));
        EXPECT_EQ(err, "RogersCastroModel: no parameters give a finite value of the error measure");
    }
}

// From starts 10% off the truth, and from the default starts, the fit finds
// the schedule again; both reach an objective near 1e-27 and a largest
// relative error near 3e-12.
TEST(RogersCastroModel, FitRecoversTheSchedule) {
    for (bool nearbyStarts : {true, false}) {
        SCOPED_TRACE(nearbyStarts ? "starts 10% off" : "default starts");
        RogersCastroModel model;
        const RogersCastroParams truth = TrueParams();
        std::vector<double> x, q;
        Generate(model, truth, x, q);
        std::string err;
        ASSERT_TRUE(model.SetData(x, q, err));
        if (nearbyStarts) {
            RogersCastroParams starts = truth;
            for (double& s : starts) s *= 1.1;
            ASSERT_TRUE(model.SetStarts(starts, err));
        }
        RogersCastroParams p{};
        double f = 0.0;
        ASSERT_TRUE(model.Fit(p, f, err)) << err;
        EXPECT_LT(f, 1e-20);
        for (int a = 0; a < 90; ++a) {
            SCOPED_TRACE(a);
            EXPECT_NEAR(model.Prob(p, a, 1.0), q[a], 1e-6 * q[a]);
        }
    }
}

// Data without retirement and elderly components, 1000 persons a year of
// age under BINOMIAL errors: both tests drop them and their parameters come
// back as 0.
TEST(RogersCastroModel, FitWithTestsDropsUnneededComponents) {
    RogersCastroModel model;
    RogersCastroParams truth = TrueParams();
    truth[kRcA3] = 0.0;
    truth[kRcA4] = 0.0;
    std::vector<double> x, q;
    Generate(model, truth, x, q);
    std::string err;
    ASSERT_TRUE(model.SetErrType("BINOMIAL", err));
    ASSERT_TRUE(model.SetData(x, std::vector<double>(x.size(), 1.0), q, std::vector<double>(x.size(), 1000.0), err));
    RogersCastroParams p{};
    double f = 0.0;
    ASSERT_TRUE(model.FitWithTests(p, f, err)) << err;
    for (int i : {kRcA3, kRcA4, kRcAlpha3, kRcAlpha4, kRcLambda3, kRcMu3}) {
        SCOPED_TRACE(kRogersCastroNames[i]);
        EXPECT_EQ(p[i], 0.0);
    }
    EXPECT_TRUE(std::isfinite(f));
}

// Under a sum of squares far below 1, 2 (f' - f) < 2 would drop every
// tested component whatever the data: the selection needs a likelihood.
TEST(RogersCastroModel, FitWithTestsNeedsALikelihood) {
    std::vector<double> x, q;
    Generate(RogersCastroModel(), TrueParams(), x, q);
    for (const char* errType : {"ABS", "REL"}) {
        SCOPED_TRACE(errType);
        RogersCastroModel model;
        std::string err;
        ASSERT_TRUE(model.SetErrType(errType, err));
        ASSERT_TRUE(model.SetData(x, q, err));
        RogersCastroParams p{};
        double f = 0.0;
        EXPECT_FALSE(model.FitWithTests(p, f, err));
        EXPECT_EQ(err, "RogersCastro: LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL");
        EXPECT_EQ(model.Evaluations(), 0);  // refused before any fit
    }
}

// A start of 1e300 makes a component's values, and so every squared error,
// overflow: a fit that keeps that component fails ("no parameters give a
// finite value"). With the elderly component so started, the fits holding
// it at zero succeed, and the one keeping retirement (three components)
// recovers the schedule, whose A4 is 0.
TEST(RogersCastroModel, ReducedFitsWhereTheFullFitFails) {
    RogersCastroParams truth = TrueParams();
    truth[kRcA4] = 0.0;
    std::vector<double> x, q;
    Generate(RogersCastroModel(), truth, x, q);
    const std::string invalid = "RogersCastroModel: no parameters give a finite value of the error measure";
    RogersCastroModel model;
    std::string err;
    ASSERT_TRUE(model.SetData(x, q, err));
    ASSERT_TRUE(model.SetStart(kRcA4, 1e300, err));
    RogersCastroModel full = model;
    RogersCastroParams p{};
    double f = 0.0;
    EXPECT_FALSE(full.Fit(p, f, err));
    EXPECT_EQ(err, invalid);
    ASSERT_TRUE(model.FitOrReduce(p, f, err)) << err;
    EXPECT_EQ(p[kRcA4], 0.0);
    EXPECT_EQ(p[kRcAlpha4], 0.0);
    for (int a = 0; a < 90; ++a) EXPECT_NEAR(model.Prob(p, a, 1.0), q[a], 1e-6 * q[a]) << a;

    // The constant is in every fit: all fail, with the full fit's message.
    RogersCastroModel none;
    ASSERT_TRUE(none.SetData(x, q, err));
    ASSERT_TRUE(none.SetStart(kRcC, 1e300, err));
    EXPECT_FALSE(none.FitOrReduce(p, f, err));
    EXPECT_EQ(err, invalid);
}

// With LRFIT the selection starts from the reduced fit and tests only the
// component it still has: here retirement, which the data need.
TEST(RogersCastroModel, TestsStartFromTheReducedFit) {
    RogersCastroParams truth = TrueParams();
    truth[kRcA4] = 0.0;
    std::vector<double> x, q;
    Generate(RogersCastroModel(), truth, x, q);
    RogersCastroModel model;
    std::string err;
    ASSERT_TRUE(model.SetErrType("BINOMIAL", err));
    ASSERT_TRUE(model.SetData(x, std::vector<double>(x.size(), 1.0), q, std::vector<double>(x.size(), 1e5), err));
    ASSERT_TRUE(model.SetStart(kRcA4, 1e300, err));
    RogersCastroParams p{};
    double f = 0.0;
    ASSERT_TRUE(model.FitWithTests(p, f, err)) << err;
    EXPECT_EQ(p[kRcA4], 0.0);
    EXPECT_GT(p[kRcA3], 0.0);
}

}  // namespace
