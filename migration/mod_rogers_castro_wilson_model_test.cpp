#include "migration/mod_rogers_castro_wilson_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "migration/migration_testing.h"

namespace {

using migration_testing::MrcwTrueParams;

ModRogersCastroWilsonParams Defaults() { return ModRogersCastroWilsonModel::DefaultStarts(); }

// References from R 4.2.2, the schedule written out by hand:
//   m <- function(p, y) with(as.list(p), A1*exp(-Alpha1*y) +
//          A2*exp(-Alpha2*(y-Mu2) - exp(-Lambda2*(y-Mu2))) + A3*exp(-((y-Mu3)/Sigma3)^2) +
//          A4*exp(-((y-Mu4)/Sigma4)^2) + A5*exp(-Alpha5*(y-Mu5) - exp(-Lambda5*(y-Mu5))) + C)
//   q <- function(p, x, n, scaled = FALSE) { if (n <= 0) return(0); v <- m(p, x + 0:(ceiling(n) - 1));
//          if (scaled) v <- v/(1 + v); 1 - prod(1 - v) }
// at the default starts d (the defaults of the model) and at d with A5 = 0.03.
TEST(ModRogersCastroWilsonModel, ValuesAgainstR) {
    ModRogersCastroWilsonParams student = Defaults();
    student[kMrA5] = 0.03;
    struct Case {
        const char* what;
        ModRogersCastroWilsonParams p;
        bool scaled;
        double x, n;  // n = 0: Value(x), else IntervalProb(x, n)
        double expected;
    };
    const Case cases[] = {
        {"m(0)", Defaults(), false, 0.0, 0.0, 0.029000000000000001},
        {"m(20)", Defaults(), false, 20.0, 0.0, 0.025777354139494533},
        {"m(20) scaled", Defaults(), true, 20.0, 0.0, 0.025129580055039014},
        {"q(20, 2.5): three factors", Defaults(), false, 20.0, 2.5, 0.089804763511870944},
        {"q(20, 2.5) scaled", Defaults(), true, 20.0, 2.5, 0.087156664695468122},
        {"student m(18)", student, false, 18.0, 0.0, 0.023012720953480312},
        {"student m(60)", student, false, 60.0, 0.0, 0.0059091091490771873},
        {"student q(17, 3)", student, false, 17.0, 3.0, 0.05598914600688143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModRogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetModelType(c.scaled ? "SCALED" : "unscaled", err));
        const double got = c.n == 0.0 ? model.Value(c.p, c.x) : model.IntervalProb(c.p, c.x, c.n);
        EXPECT_NEAR(got, c.expected, 1e-14 * c.expected);
    }
    ModRogersCastroWilsonModel model;
    EXPECT_EQ(model.IntervalProb(Defaults(), 20.0, 0.0), 0.0);
    EXPECT_EQ(model.IntervalProb(Defaults(), 20.0, -1.0), 0.0);
}

// The retirement bell is A3 at Mu3 and A3 / e at Mu3 +- Sigma3.
TEST(ModRogersCastroWilsonModel, BellsPeakAtTheirCentres) {
    ModRogersCastroWilsonParams p{};
    p[kMrA3] = 0.01;
    p[kMrMu3] = 60.0;
    p[kMrSigma3] = 5.0;
    p[kMrSigma4] = 1.0;  // A4 = 0: only the width must not be 0
    ModRogersCastroWilsonModel model;
    EXPECT_DOUBLE_EQ(model.Value(p, 60.0), 0.01);
    EXPECT_DOUBLE_EQ(model.Value(p, 55.0), 0.01 / std::exp(1.0));
    EXPECT_DOUBLE_EQ(model.Value(p, 65.0), 0.01 / std::exp(1.0));
}

// With every parameter held, a fit returns its starts: this shows the
// starts in force.
ModRogersCastroWilsonParams StartsInForce(ModRogersCastroWilsonModel model) {
    for (int k = 0; k < kMrParamCount; ++k) model.SetFit(k, 0.0);
    std::string err;
    EXPECT_TRUE(model.SetData({30.0}, {1.0}, {0.05}, {1.0}, err)) << err;
    ModRogersCastroWilsonParams p{};
    double f = 0.0;
    EXPECT_TRUE(model.FitAll(p, f, err)) << err;
    return p;
}

TEST(ModRogersCastroWilsonModel, SettingsAndTheirMessages) {
    ModRogersCastroWilsonModel model;
    std::string err;
    ASSERT_TRUE(model.SetStart(kMrSigma3, -7.0, err));
    ASSERT_TRUE(model.SetStart(kMrMu4, -3.0, err));  // only C is checked
    EXPECT_FALSE(model.SetStart(kMrC, -0.1, err));
    EXPECT_EQ(err, "Cstart < 0");
    ModRogersCastroWilsonParams starts = StartsInForce(model);
    EXPECT_EQ(starts[kMrSigma3], 7.0);
    EXPECT_EQ(starts[kMrMu4], -3.0);
    EXPECT_EQ(starts[kMrC], 0.004);  // the refused value left the default
    model.ClearStarts();
    EXPECT_EQ(StartsInForce(model)[kMrSigma3], 7.5);

    // Each setting on a fresh model; nullptr where it is accepted.
    using Setting = bool (*)(ModRogersCastroWilsonModel&, std::string&);
    struct Message { Setting set; const char* expected; };
    const Message messages[] = {
        {[](auto& m, auto& e) { return m.SetErrType("sqrtrel", e); }, nullptr},
        {[](auto& m, auto& e) { return m.SetErrType("Gauss", e); }, "ModRogersCastroWilson: Unknown ErrType: Gauss"},
        {[](auto& m, auto& e) { return m.SetModelType("Logit", e); },
         "ModRogersCastroWilson: Unknown ModelType: Logit"},
        {[](auto& m, auto& e) { return m.SetSigLev(1.5, e); }, "SigLev out of bounds"},
        {[](auto& m, auto& e) { return m.SetData({0, 1}, {1, 1}, {0.1, 0.1}, {1}, e); },
         "ModRogersCastroWilson: x, n, q, and w must have same size"},
        {[](auto& m, auto& e) { return m.SetData({0}, {INFINITY}, {0.1}, {1}, e); },
         "ModRogersCastroWilson: interval length of observation 0 must be positive and finite"},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(m.expected ? m.expected : "accepted");
        ModRogersCastroWilsonModel fresh;
        std::string message;
        EXPECT_EQ(m.set(fresh, message), m.expected == nullptr);
        if (m.expected) {
            EXPECT_EQ(message, m.expected);
        }
    }
    ASSERT_TRUE(model.SetErrType("sqrtrel", err));
    EXPECT_EQ(model.GetErrType(), ScheduleFit::kSqrtRel);
}

// The final window runs from 0 to 90: a row starting at 91 never adds to the
// objective.
TEST(ModRogersCastroWilsonModel, RowsOutsideTheWindowAddNothing) {
    for (double age : {90.0, 91.0}) {
        SCOPED_TRACE(age);
        ModRogersCastroWilsonModel model;
        std::string err;
        for (int k = 0; k < kMrParamCount; ++k) model.SetFit(k, 0.0);
        ASSERT_TRUE(model.SetData({age}, {1.0}, {0.5}, {1.0}, err));
        ModRogersCastroWilsonParams p{};
        double f = -1.0;
        ASSERT_TRUE(model.FitAll(p, f, err)) << err;
        EXPECT_NEAR(f, age == 90.0 ? std::pow(0.5 - model.Value(p, 90.0), 2) : 0.0, 1e-15);
    }
}

// Error terms without a value: LOG at an observed 0, BINOMIAL where the
// model reaches 1 (C held at 1.5), REL where it is 0. The objective is the
// wall 1e10, and the fit fails with the stage's text instead of ending on it.
TEST(ModRogersCastroWilsonModel, ObjectiveWithoutValueFailsTheFit) {
    struct Case { const char* errType; double q; double c; };
    const Case cases[] = {{"LOG", 0.0, 0.004}, {"BINOMIAL", 0.1, 1.5}, {"REL", 0.1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errType);
        ModRogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetErrType(c.errType, err));
        ASSERT_TRUE(model.SetData({10.0, 20.0}, {1.0, 1.0}, {c.q, c.q}, {1.0, 1.0}, err));
        ModRogersCastroWilsonParams starts{};
        starts[kMrSigma3] = starts[kMrSigma4] = 1.0;
        starts[kMrC] = c.c;
        ASSERT_TRUE(model.SetStarts(starts, err));
        for (int k = 0; k < kMrParamCount; ++k) model.SetFit(k, 0.0);
        EXPECT_EQ(model.Objective(starts), ScheduleFit::kInvalidObjective);
        ModRogersCastroWilsonParams p{};
        double f = 0.0;
        EXPECT_FALSE(model.FitAll(p, f, err));
        EXPECT_EQ(err, "ModRogersCastroWilsonModel: Problem fitting all components: objective not finite");
        EXPECT_FALSE(model.Fit(p, f, err));
        EXPECT_EQ(err, "ModRogersCastroWilsonModel: Problem fitting all components: objective not finite");
    }
}

// Under the measures that weigh, a row of weight 0 adds 0: NORMAL would give
// ln(m / 0) = +infinity, BINOMIAL 0 times a logarithm that has no value.
TEST(ModRogersCastroWilsonModel, RowsOfWeightZeroAddNothing) {
    const ModRogersCastroWilsonParams p = Defaults();
    for (const char* errType : {"NORMAL", "POISSON", "BINOMIAL", "WABS", "WREL"}) {
        SCOPED_TRACE(errType);
        ModRogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetErrType(errType, err));
        ASSERT_TRUE(model.SetData({10.0}, {1.0}, {0.02}, {1000.0}, err));
        const double one = model.Objective(p);
        ASSERT_TRUE(model.SetData({10.0, 20.0}, {1.0, 1.0}, {0.02, 1.0}, {1000.0, 0.0}, err));
        EXPECT_EQ(model.Objective(p), one);
        EXPECT_TRUE(std::isfinite(one));
    }
}

// Probabilities 0 .. 90 of a schedule with all five components, fitted from
// starts 10% off and from the default starts: both reach an objective near
// 1e-32 and a largest relative error near 1e-14.
TEST(ModRogersCastroWilsonModel, FitRecoversTheSchedule) {
    const ModRogersCastroWilsonParams truth = MrcwTrueParams();
    ModRogersCastroWilsonModel reference;
    std::vector<double> x, n, q, w;
    for (int a = 0; a <= 90; ++a) {
        x.push_back(a);
        n.push_back(1.0);
        q.push_back(reference.Prob(truth, a, 1.0));
        w.push_back(1.0);
    }
    struct Case { const char* what; bool nearby; double tolerance; };
    const Case cases[] = {{"starts 10% off", true, 1e-12}, {"default starts", false, 1e-12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModRogersCastroWilsonModel model;
        std::string err;
        ASSERT_TRUE(model.SetData(x, n, q, w, err));
        if (c.nearby) {
            ModRogersCastroWilsonParams starts = truth;
            for (double& s : starts) s *= 1.1;
            ASSERT_TRUE(model.SetStarts(starts, err));
        }
        ModRogersCastroWilsonParams p{};
        double f = 0.0;
        ASSERT_TRUE(model.Fit(p, f, err)) << err;
        double worst = 0.0;
        for (int a = 0; a <= 90; ++a) worst = std::max(worst, std::abs(model.Prob(p, a, 1.0) / q[a] - 1.0));
        EXPECT_LT(worst, c.tolerance);
    }
}

TEST(ModRogersCastroWilsonModel, FitWithTestsNeedsALikelihood) {
    ModRogersCastroWilsonModel model;
    std::string err;
    ASSERT_TRUE(model.SetData({0, 1}, {1, 1}, {0.1, 0.1}, {1, 1}, err));
    ModRogersCastroWilsonParams p{};
    double f = 0.0;
    for (const char* errType : {"ABS", "WABS", "LOG", "SQRTREL"}) {
        SCOPED_TRACE(errType);
        ASSERT_TRUE(model.SetErrType(errType, err));
        EXPECT_FALSE(model.FitWithTests(p, f, err));
        EXPECT_EQ(err, "ModRogersCastroWilson: LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL");
    }
}

}  // namespace
