#include "migration/rogers_castro_wilson_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_testing.h"

namespace {

using migration_testing::RcwTrueParams;

RogersCastroWilsonParams Defaults() { return RogersCastroWilsonModel::DefaultStarts(); }

// References from R 4.2.2, the schedule written out by hand:
//   m <- function(p, y) with(as.list(p), A1*exp(-Alpha1*y) +
//          A2*exp(-Alpha2*(y-Mu2) - exp(-Lambda2*(y-Mu2))) + A3*exp(-((y-Mu3)/Sigma3)^2) +
//          A4*exp(Alpha4*y) + A5*exp(-Alpha5*(y-Mu5) - exp(-Lambda5*(y-Mu5))) + C)
//   q <- function(p, x, n) { if (n <= 0) return(0); 1 - prod(1 - m(p, x + 0:(ceiling(n) - 1))) }
// at the default starts d and at the five-component schedule t
// (migration_testing::RcwTrueParams); the age derivative by R's D() of the
// same expression.
TEST(RogersCastroWilsonModel, ValuesAgainstR) {
    struct Case {
        const char* what;
        RogersCastroWilsonParams p;
        bool scaled;
        double x, n;  // n = 0: Value(x), else Prob(x, n)
        double expected;
    };
    const Case cases[] = {
        {"m(0)", Defaults(), false, 0.0, 0.0, 0.0290001000000000009},
        {"m(20)", Defaults(), false, 20.0, 0.0, 0.0257780930451044256},
        {"m(20) scaled", Defaults(), true, 20.0, 0.0, 0.0251302822899834924},
        {"q(20, 2.5): three factors", Defaults(), false, 20.0, 2.5, 0.0898070728307105437},
        {"m(18)", RcwTrueParams(), false, 18.0, 0.0, 0.0255928395619363612},
        {"m(62)", RcwTrueParams(), false, 62.0, 0.0, 0.0084145115743689651},
        {"m(90)", RcwTrueParams(), false, 90.0, 0.0, 0.0192221280920766707},
        {"q(17, 3)", RcwTrueParams(), false, 17.0, 3.0, 0.0661117402277928701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetModelType(c.scaled ? "SCALED" : "UNSCALED", err));
        const double got = c.n == 0.0 ? model.Value(c.p, c.x) : model.Prob(c.p, c.x, c.n);
        EXPECT_NEAR(got, c.expected, 1e-14 * c.expected);
    }
    const struct { double x, expected; } slopes[] = {
        {18.0, -0.00281315984951085139}, {56.0, 0.00044143654540116099}, {80.0, 0.00058965161511676119}};
    for (const auto& s : slopes) {
        EXPECT_NEAR(RogersCastroWilsonModel::AgeDerivative(RcwTrueParams(), s.x), s.expected,
                    1e-12 * std::abs(s.expected))
            << s.x;
    }
}

// The retirement hump is A3 at Mu3 and A3 / e at Mu3 +- Sigma3 (no 1/2 in
// its exponent); the student term is 0 at the default starts (A5 = 0). The
// components sum to the schedule.
TEST(RogersCastroWilsonModel, Components) {
    using M = RogersCastroWilsonModel;
    EXPECT_DOUBLE_EQ(M::Retirement(0.01, 60.0, 5.0, 60.0), 0.01);
    EXPECT_DOUBLE_EQ(M::Retirement(0.01, 60.0, 5.0, 55.0), 0.01 / std::exp(1.0));
    EXPECT_DOUBLE_EQ(M::Retirement(0.01, 60.0, 5.0, 65.0), 0.01 / std::exp(1.0));
    const RogersCastroWilsonParams d = Defaults();
    EXPECT_EQ(M::Student(d[kRwA5], d[kRwAlpha5], d[kRwMu5], d[kRwLambda5], 18.5), 0.0);
    const RogersCastroWilsonParams t = RcwTrueParams();
    RogersCastroWilsonModel model;
    for (double x : {0.0, 18.0, 40.0, 62.0, 90.0}) {
        SCOPED_TRACE(x);
        const double sum = M::Childhood(t[kRwA1], t[kRwAlpha1], x) +
                           M::Labour(t[kRwA2], t[kRwAlpha2], t[kRwMu2], t[kRwLambda2], x) +
                           M::Retirement(t[kRwA3], t[kRwMu3], t[kRwSigma3], x) + M::Elderly(t[kRwA4], t[kRwAlpha4], x) +
                           M::Student(t[kRwA5], t[kRwAlpha5], t[kRwMu5], t[kRwLambda5], x) + t[kRwC];
        EXPECT_NEAR(model.Value(t, x), sum, 1e-17);
        EXPECT_NEAR(M::StudentProb(t[kRwA5], t[kRwAlpha5], t[kRwMu5], t[kRwLambda5], x, 2.0),
                    1.0 - (1.0 - M::Student(t[kRwA5], t[kRwAlpha5], t[kRwMu5], t[kRwLambda5], x)) *
                              (1.0 - M::Student(t[kRwA5], t[kRwAlpha5], t[kRwMu5], t[kRwLambda5], x + 1.0)),
                    1e-17);
    }
}

// With every parameter held, a fit returns its starts.
RogersCastroWilsonParams StartsInForce(RogersCastroWilsonModel model) {
    for (int k = 0; k < kRwParamCount; ++k) model.SetFit(k, 0.0);
    std::string err;
    EXPECT_TRUE(model.SetData({30.0}, {0.05}, err)) << err;
    RogersCastroWilsonParams p{};
    double f = 0.0;
    EXPECT_TRUE(model.FitAll(p, f, err)) << err;
    return p;
}

TEST(RogersCastroWilsonModel, SettingsAndTheirMessages) {
    RogersCastroWilsonModel model;
    std::string err;
    ASSERT_TRUE(model.SetStart(kRwSigma3, -7.0, err));
    EXPECT_EQ(StartsInForce(model)[kRwSigma3], 7.0);
    using Setting = bool (*)(RogersCastroWilsonModel&, std::string&);
    struct Message { Setting set; const char* expected; };
    const Message messages[] = {
        {[](auto& m, auto& e) { return m.SetErrType("sqrtrel", e); }, nullptr},
        {[](auto& m, auto& e) { return m.SetErrType("Gauss", e); }, "RogersCastro: Unknown ErrType: Gauss"},
        {[](auto& m, auto& e) { return m.SetModelType("Logit", e); }, "RogersCastroWilson: Unknown ModelType: Logit"},
        {[](auto& m, auto& e) { return m.SetCStart(-0.1, e); }, "Cstart < 0"},
        {[](auto& m, auto& e) { return m.SetStart(kRwA1, -1.0, e); }, "A1start < 0"},
        {[](auto& m, auto& e) { return m.SetStart(kRwLambda5, -1.0, e); }, "Lambda5start < 0"},
        {[](auto& m, auto& e) {
             RogersCastroWilsonParams starts = RcwTrueParams();
             starts[kRwC] = -0.1;
             return m.SetStarts(starts, e);
         },
         "Cstart < 0"},
        {[](auto& m, auto& e) { return m.SetSigLev(-0.01, e); }, "SigLev out of bounds"},
        {[](auto& m, auto& e) { return m.SetTol(0.0, e); }, "RogersCastroWilson: tol must be positive"},
        {[](auto& m, auto& e) { return m.SetData({0, 1}, {0.1}, e); },
         "RogersCastroWilson: x and q must have same size"},
        {[](auto& m, auto& e) { return m.SetData({0, 1}, {1}, {0.1, 0.1}, e); },
         "RogersCastroWilson: x, n and q must have same size"},
        {[](auto& m, auto& e) { return m.SetData({0, 1}, {1, 1}, {0.1, 0.1}, {1}, e); },
         "RogersCastroWilson: x, n, q, and w must have same size"},
        // An open interval has no finite product of yearly factors, nor has
        // one of more than 1000 years.
        {[](auto& m, auto& e) { return m.SetData({0, 1}, {1, INFINITY}, {0.1, 0.1}, e); },
         "RogersCastroWilson: interval length of observation 1 must be positive and finite"},
        {[](auto& m, auto& e) { return m.SetData({0}, {1001}, {0.1}, e); },
         "RogersCastroWilson: interval length of observation 0 must be positive and finite"},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(m.expected ? m.expected : "accepted");
        RogersCastroWilsonModel fresh;
        std::string message;
        EXPECT_EQ(m.set(fresh, message), m.expected == nullptr);
        if (m.expected) {
            EXPECT_EQ(message, m.expected);
        }
    }
}

// Error terms without a value (REL, WREL and SQRTREL at m = 0, LOG at an
// observed 0, the logarithms at m >= 1): the objective is the wall 1e10 and
// the fit fails instead of ending on it.
TEST(RogersCastroWilsonModel, ObjectiveWithoutValueFailsTheFit) {
    struct Case { const char* errType; double q; double c; };
    const Case cases[] = {{"REL", 0.1, 0.0},    {"WREL", 0.1, 0.0},    {"SQRTREL", 0.1, 0.0},
                          {"LOG", 0.0, 0.004},  {"BINOMIAL", 0.1, 1.5}, {"POISSON", 0.1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errType);
        RogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetErrType(c.errType, err));
        ASSERT_TRUE(model.SetData({10.0, 20.0}, {c.q, c.q}, err));
        RogersCastroWilsonParams starts{};
        starts[kRwSigma3] = 1.0;
        starts[kRwC] = c.c;
        ASSERT_TRUE(model.SetStarts(starts, err));
        for (int k = 0; k < kRwParamCount; ++k) model.SetFit(k, 0.0);
        EXPECT_EQ(model.Objective(starts), ScheduleFit::kInvalidObjective);
        RogersCastroWilsonParams p{};
        double f = 0.0;
        EXPECT_FALSE(model.Fit(p, f, err));
        EXPECT_EQ(err, "RogersCastroWilsonModel: Problem fitting all components: objective not finite");
    }
}

// Ages 0 .. 89 of the five-component schedule, fitted from starts 10% off
// and from the default starts: both reach an objective near 1e-32 and a
// largest relative error near 1e-14.
TEST(RogersCastroWilsonModel, FitRecoversTheSchedule) {
    const RogersCastroWilsonParams truth = RcwTrueParams();
    RogersCastroWilsonModel reference;
    std::vector<double> x, q;
    for (int a = 0; a < 90; ++a) {
        x.push_back(a);
        q.push_back(reference.Prob(truth, a, 1.0));
    }
    for (const bool nearby : {true, false}) {
        SCOPED_TRACE(nearby ? "starts 10% off" : "default starts");
        RogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetData(x, q, err));
        if (nearby) {
            RogersCastroWilsonParams starts = truth;
            for (double& s : starts) s *= 1.1;
            ASSERT_TRUE(model.SetStarts(starts, err));
        }
        RogersCastroWilsonParams p{};
        double f = 0.0;
        ASSERT_TRUE(model.Fit(p, f, err)) << err;
        double worst = 0.0;
        for (int a = 0; a < 90; ++a) worst = std::max(worst, std::abs(model.Prob(p, a, 1.0) / q[a] - 1.0));
        EXPECT_LT(worst, 1e-12);
    }
}

// Data without retirement, elderly and student components, fitted by
// BINOMIAL errors: the three tests drop them, the dropped parameters come
// back 0 and Sigma3 1.
TEST(RogersCastroWilsonModel, FitWithTestsDropsUnneededComponents) {
    RogersCastroWilsonParams truth = RcwTrueParams();
    truth[kRwA3] = truth[kRwA4] = truth[kRwA5] = 0.0;
    RogersCastroWilsonModel model;
    std::vector<double> x, q;
    for (int a = 0; a < 90; ++a) {
        x.push_back(a);
        q.push_back(model.Prob(truth, a, 1.0));
    }
    std::string err;
    ASSERT_TRUE(model.SetErrType("BINOMIAL", err));
    ASSERT_TRUE(model.SetData(x, q, err));
    RogersCastroWilsonParams p{};
    double f = 0.0;
    ASSERT_TRUE(model.FitWithTests(p, f, err)) << err;
    for (const int k : {kRwA3, kRwMu3, kRwA4, kRwAlpha4, kRwA5, kRwAlpha5, kRwMu5, kRwLambda5}) {
        SCOPED_TRACE(RogersCastroWilsonLaw().parameters[k].name);
        EXPECT_EQ(p[k], 0.0);
    }
    EXPECT_EQ(p[kRwSigma3], 1.0);
    // Under a sum of squares the selection has no likelihood to test.
    ASSERT_TRUE(model.SetErrType("ABS", err));
    EXPECT_FALSE(model.FitWithTests(p, f, err));
    EXPECT_EQ(err, "RogersCastroWilson: LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL");
}

}  // namespace
