#include "mortality/parametric_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mortality/constant_force.h"
#include "mortality/measures.h"
#include "mortality/sf_testing.h"
#include "mortality/testing.h"

namespace {

using namespace parametric_law;
using mortality_testing::kInf;

// A law of one-year probability q at every age.
struct Constant {
    double q;
    double operator()(double) const { return q; }
};

TEST(ParametricLaw, IntervalProbabilityTakesWholeYears) {
    const Constant q{0.1};
    struct Case { double n; int years; };
    const Case cases[] = {{1.0, 1}, {2.5, 3}, {5.0, 5}, {0.2, 1}, {0.0, 0}, {-3.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(IntervalProbability(q, 7.0, c.n), 1.0 - std::pow(0.9, c.years), 1e-15);
    }
}

// Constant q: the years of [1, 4) are (1 + p)/2 + (p + p^2)/2 + (p^2 + p^3)/2
// with p = 1 - q; the first year of life is lived at the constant force
// -ln(1 - q), -q / ln(1 - q) years.
TEST(ParametricLaw, IntervalRateByHand) {
    const Constant q{0.1};
    const double p = 0.9;
    const double years = (1.0 + p) / 2 + (p + p * p) / 2 + (p * p + p * p * p) / 2;
    EXPECT_NEAR(IntervalRate(q, 1.0, 3.0), (1.0 - p * p * p) / years, 1e-15);
    EXPECT_NEAR(IntervalRate(q, 0.0, 1.0), -std::log(p), 1e-15);
    EXPECT_NEAR(IntervalRate(Constant{0.0}, 0.0, 2.0), 0.0, 1e-15);
    // An open interval counts 100 years, and a year that adds at most 1e-6
    // of the years so far ends it earlier: with q = 0.9 after 7 years.
    EXPECT_EQ(IntervalRate(q, 20.0, kInf), IntervalRate(q, 20.0, 100.0));
    EXPECT_EQ(IntervalRate(Constant{0.9}, 20.0, 100.0), IntervalRate(Constant{0.9}, 20.0, 7.0));
    EXPECT_TRUE(std::isnan(IntervalRate(q, 20.0, 0.0)));
}

// Constant q from birth (x0 = 0): l_k = p^k, the loop stops at 150 years
// (p^150 = 1.4e-7 is far above 1e-12), so T = (1 + p)/2 (1 - p^150)/(1 - p)
// and U = sum of k p^(k+1) for k < 150 = p^2 (1 - 150 p^149 + 149 p^150) / (1 - p)^2.
TEST(ParametricLaw, YearsLivedBeyondByHand) {
    const double p = 0.9;
    const YearsBeyond lived = LivedBeyond(Constant{0.1}, 0.0);
    EXPECT_NEAR(lived.years, (1.0 + p) / 2 * (1.0 - std::pow(p, 150)) / (1.0 - p), 1e-12);
    EXPECT_NEAR(lived.scale, p * p * (1.0 - 150 * std::pow(p, 149) + 149 * std::pow(p, 150)) / ((1.0 - p) * (1.0 - p)),
                1e-11);
    // From 140: l(140) = p^140 from birth, ten years to 150.
    const YearsBeyond late = LivedBeyond(Constant{0.1}, 140.0);
    const double l140 = std::pow(p, 140);
    EXPECT_NEAR(late.years, l140 * (1.0 + p) / 2 * (1.0 - std::pow(p, 10)) / (1.0 - p), 1e-12 * late.years);
    // q = 0.995: survivors fall below 1e-12 of l(x0) after 6 years
    // (0.005^5 = 3.1e-12, 0.005^6 = 1.6e-14).
    EXPECT_NEAR(LivedBeyond(Constant{0.995}, 0.0).years, (1.0 + 0.005) / 2 * (1.0 - std::pow(0.005, 6)) / 0.995, 1e-15);
    // Nobody left at x0, or a single year: no scale, no term.
    EXPECT_EQ(OpenYearsResidual(Constant{1.0}, 10.0, 3.0), 0.0);
    EXPECT_EQ(OpenYearsResidual(Constant{0.1}, 149.0, 3.0), 0.0);
    EXPECT_NEAR(OpenYearsResidual(Constant{0.1}, 0.0, 2.0), (lived.years - 2.0) / lived.scale, 1e-15);
}

TEST(ParametricLaw, CurveYears) {
    struct Case { double top; int least; int years; };
    const Case cases[] = {{85.0, 100, 100}, {110.5, 100, 110}, {120.0, 110, 120}, {200.0, 110, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        int years = 0;
        std::string err;
        ASSERT_TRUE(CurveYears(c.top, c.least, "", years, err)) << err;
        EXPECT_EQ(years, c.years);
    }
    int years = 0;
    std::string err;
    EXPECT_FALSE(CurveYears(1e300, 100, "Err: Law: ", years, err));
    EXPECT_EQ(err, "Err: Law: the data end at age 1e+300, beyond the oldest age of a law's curve, 200.");
}

// The frame's build method with a law of one parameter, "Q", the one-year
// probability at every age.
class OneQ final : public ParametricLawMortBuildMethod {
public:
    OneQ() : ParametricLawMortBuildMethod(kLaw) {}
    bool BuildFromSF(const std::vector<double>&, const std::vector<double>&, double, std::string& err) override {
        err = "not used";
        return false;
    }
    bool Build(double q, int years, OutOfRange rule, std::string& err) {
        return BuildLawCurve({q}, [q](int) { return q; }, {.years = years, .openYears = 0.0, .rule = rule,
                                                           .failure = "Err: OneQ: ", .curveFailure = "Curve: "},
                             err);
    }

private:
    static inline const LawParameter kLaw[] = {{"Q", 0.1, FitTransform::Square(1.0)}};
};

TEST(ParametricLaw, FinalCurve) {
    OneQ method;
    std::string err;
    PropertyTable table;
    EXPECT_FALSE(method.GetParametersTable(table, err));
    EXPECT_EQ(err, method.NotBuiltMessage());
    ASSERT_TRUE(method.Build(0.1, 100, OutOfRange::kClamp, err)) << err;
    EXPECT_NEAR(sf_testing::At(method, 50.0).sf, std::pow(0.9, 50), 1e-15);
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(table.At("Q")[0].GetDouble(), 0.1);

    // Certain death each year: clamped to 1 - 1e-12, l falls by 1e-12 a
    // year and underflows in the 27th (1e-324 is below the least double).
    struct Case { double q; OutOfRange rule; const char* message; };
    const Case cases[] = {
        {1.0, OutOfRange::kClamp,
         "Err: OneQ: the survival of the law's death probabilities underflows to 0 at age 27."},
        {1.5, OutOfRange::kRefuse, "Err: OneQ: the law gives the death probability 1.5 at age 0, not in [0, 1)."},
        {-0.1, OutOfRange::kRefuse, "Err: OneQ: the law gives the death probability -0.1 at age 0, not in [0, 1)."},
        {std::nan(""), OutOfRange::kClamp,
         "Err: OneQ: the law gives the death probability nan at age 0, not in [0, 1)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(method.Build(c.q, 100, c.rule, err));
        EXPECT_EQ(err, c.message);
        // The curve and parameters of the last build stay.
        EXPECT_NEAR(sf_testing::At(method, 50.0).sf, std::pow(0.9, 50), 1e-15);
        ASSERT_TRUE(method.GetParametersTable(table, err));
        EXPECT_EQ(table.At("Q")[0].GetDouble(), 0.1);
    }
    // Clamped but not underflowing: 20 years of certain death leave about 1e-240.
    ASSERT_TRUE(method.Build(1.0, 20, OutOfRange::kClamp, err)) << err;
    const double l20 = std::pow(1.0 - kMaxNodeQ, 20);
    EXPECT_NEAR(sf_testing::At(method, 20.0).sf, l20, 1e-12 * l20);
    // A curve build that fails passes its message with its heading.
    EXPECT_FALSE(method.Build(0.1, 0, OutOfRange::kClamp, err));
    EXPECT_EQ(err, "Curve: BuildFromSF: xend has zero size.");
}

// Single-year death probabilities 0 .. 100 of a realistic schedule (e0
// about 77) and the open row from 101, without the row at skippedAge when
// given (a gap the bootstrap must fill).
MortData Probabilities(int skippedAge) { return mortality_testing::RealisticSingleYears(true, skippedAge); }

// A build from probabilities runs the bootstrap, which rebuilds the curve
// from moved nodes again and again: each law fits once, on the first nodes,
// and the build ends with its curve. Its e0 is within 0.15 year of the
// step-force curve's of the same probabilities (measured 0.013 for the
// nine-parameter law, 0.005 for Nidi's, 0.13 for the eight-parameter law,
// whose curve beyond 101 follows its force's line, not the open row's 3 years).
TEST(ParametricLaw, BuildFromProbabilitiesFitsOnce) {
    for (const char* name : {"HELIGMAN_POLLARD", "HELIGMAN_POLLARD8", "NIDI"}) {
        for (const int gap : {-1, 50}) {
            SCOPED_TRACE(std::string(name) + (gap < 0 ? ", contiguous" : ", without age 50"));
            const auto method = CreateMortBuildMethod(name, {});
            const auto* law = dynamic_cast<const ParametricLawMortBuildMethod*>(method.get());
            ASSERT_NE(law, nullptr);
            std::string err;
            ASSERT_TRUE(method->BuildFromDP(Probabilities(gap), 3.0, err)) << err;
            EXPECT_EQ(law->LawCurvesBuilt(), 1);
            ConstantForceMortBuildMethod steps;
            ASSERT_TRUE(steps.BuildFromDP(Probabilities(gap), 3.0, err)) << err;
            EXPECT_NEAR(sf_testing::At(*method, kInf).years, sf_testing::At(steps, kInf).years, 0.15);
        }
    }
}

// A "Parameters" subtable cannot define the curve of a law fitted to data.
TEST(ParametricLaw, ParametersSubtableIsRefused) {
    using namespace mortality_testing;
    for (const char* name : {"HELIGMAN_POLLARD8", "NIDI"}) {
        SCOPED_TRACE(name);
        Store(MortalityObject("LawParams", name, "Parameters", {{"A", {0.001}}, {"B", {0.02}}}));
        double e0 = 0;
        std::string err;
        EXPECT_FALSE(LifeExp("LawParams", 0.0, e0, err));
        EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
        ObjectPool::Instance().Delete("LawParams", "MORTALITY");
    }
}

}  // namespace
