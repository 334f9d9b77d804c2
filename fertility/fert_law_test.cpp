#include "fertility/fert_law.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"
#include "fertility/fertility_testing.h"
#include "fertility/beta_fert.h"
#include "fertility/coale_trussell_fert.h"
#include "fertility/gamma_fert.h"
#include "fertility/hadwiger_fert.h"
#include "fertility/peristera_kostaki_fert.h"
#include "fertility/quadratic_spline_fert.h"
#include "fertility/weibull_mix_fert.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

using Cumulative = std::function<double(const std::vector<double>&, double)>;

double GammaF(const std::vector<double>& p, double x) { return GammaFertModel::Cumulative(p[0], p[1], p[2], p[3], x); }
double HadwigerF(const std::vector<double>& p, double x) { return HadwigerCumulative(p[0], p[1], p[2], p[3], x); }
double MixF(const std::vector<double>& p, double x) { return HadwigerMixFertModel::CumulativeRate(p, x); }
double Mix2F(const std::vector<double>& p, double x) { return HadwigerMix2FertModel::CumulativeRate(p, x); }

// What a recovery row checks.
enum class Recovers {
    kParameters,      // every parameter within 1e-4 relative
    kMeansAndTotal,   // every mean rate within 1e-3 relative, the total within 1e-4
    kTotalAndMeanAge  // the total within 0.5%, the mean age within 0.1 year
};

struct RecoveryCase {
    const char* method;
    std::vector<std::string> extra;
    std::vector<std::string> names;
    std::vector<double> truth;
    Cumulative F;
    Recovers recovers;
};

// Mean age of the curve: D + B C for the gamma curve, D + T for Hadwiger's.
double MeanAge(const char* method, const std::vector<double>& p) {
    return std::string(method) == "OLD_GAMMA" ? p[3] + p[1] * p[2] : p[1] + p[2];
}

// Each method fitted to the 35 single-year means 15-49 of its own curve at
// a truth away from its defaults, from its default starts. The older
// methods fit a smoothed copy of the data at point ages, so they recover
// the total and the mean age only.
TEST(FertLawRecovery, EveryMethodRecoversItsOwnCurve) {
    const RecoveryCase cases[] = {
        {"GAMMA", {"TOL=1e-10"}, {"R", "B", "C", "D"}, {1.75, 14, 1.6, 7}, GammaF, Recovers::kParameters},
        {"HADWIGER", {"TOL=1e-10"}, {"R", "D", "T", "H"}, {1.8, 12, 17, 2.5}, HadwigerF, Recovers::kParameters},
        {"OLD_HADWIGER_MIX",
         {"TOL=1e-10", "MPEN=0", "BPEN=0", "CPEN=0"},
         {"R", "M", "B1", "C1", "B2", "C2"},
         {1.7, 0.35, 3, 22, 3.5, 31},
         MixF,
         Recovers::kMeansAndTotal},
        {"HADWIGER_MIX", {"TOL=1e-10"}, {"R1", "B1", "C1", "R2", "B2", "C2"}, {0.35, 3, 21, 1.4, 3.5, 31}, Mix2F,
         Recovers::kMeansAndTotal},
        {"OLD_GAMMA", {}, {"R", "B", "C", "D"}, {1.75, 14, 1.6, 7}, GammaF, Recovers::kTotalAndMeanAge},
        {"OLD_HADWIGER", {}, {"R", "D", "T", "H"}, {1.8, 12, 17, 2.5}, HadwigerF, Recovers::kTotalAndMeanAge},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.method);
        const FertData d = SingleYearMeans([&](double x) { return c.F(c.truth, x); });
        std::string err;
        const auto m = Built(c.method, c.extra, d, err);
        ASSERT_NE(m, nullptr) << err;
        const std::vector<double> p = TableValues(*m, c.names);
        const double total = c.F(c.truth, kInf);
        switch (c.recovers) {
            case Recovers::kParameters:
                for (std::size_t k = 0; k < p.size(); ++k) EXPECT_LT(RelativeError(p[k], c.truth[k]), 1e-4) << c.names[k];
                break;
            case Recovers::kMeansAndTotal:
                for (int i = 0; i < d.n; ++i) {
                    EXPECT_LT(RelativeError(Answer(*m, d.xend[i]).second - Answer(*m, d.x[i]).second, d.fr[i]), 1e-3)
                        << "age " << d.x[i];
                }
                EXPECT_LT(RelativeError(Answer(*m, kInf).second, total), 1e-4);
                break;
            case Recovers::kTotalAndMeanAge:
                EXPECT_LT(RelativeError(Answer(*m, kInf).second, total), 0.005);
                EXPECT_NEAR(MeanAge(c.method, p), MeanAge(c.method, c.truth), 0.1);
                break;
        }
    }
}

double QuadraticSplineF(const std::vector<double>& p, double x) {
    double endAge = 0.0;
    std::vector<double> knots, coefs;
    std::string err;
    EXPECT_TRUE(QuadraticSplineFertBuildMethod::Shape(p[1], p[2], p[3], endAge, knots, coefs, err)) << err;
    return QuadraticSplineFertBuildMethod::Cumulative(p[0], p[1], endAge, knots, coefs, x);
}

double CoaleTrussellF(const std::vector<double>& p, double x) {
    static const CoaleTrussellFertBuildMethod model;
    double F = 0.0;
    std::string err;
    EXPECT_TRUE(model.Integrate(0, x, p[0], p[1], p[2], p[3], F, err)) << err;
    return F;
}

// The further models, each fitted from its default starts (WEIBULL_MIX's
// peak near 6 and 17, yet its fit finds the curve) to the single-year means
// of its own curve, every parameter within its tolerance (relative). The
// Coale-Trussell fit matches the rates of the smoothed data at the
// midpoints of the years, which the means of a rising schedule miss: with
// ABS it comes within 2%; the relative error type on data from A0 = 13
// (births below 15, where the start at 15 would give an infinite
// objective) weighs the first years' misses most and comes within 4%
// (FL 3.9%, K 2.9%, M 2.0%, A0 0.3%).
TEST(FertModelRecovery, EveryModelRecoversItsOwnCurve) {
    struct Case {
        const char* method;
        std::vector<std::string> extra;
        std::vector<std::string> names;
        std::vector<double> truth;
        Cumulative F;
        int firstAge;
        double tolerance;
    };
    const Case cases[] = {
        {"PERISTERA_KOSTAKI", {"TOL=1e-10"}, {"C1", "Mu1", "Sigma11", "Sigma12", "C2", "Mu2", "Sigma2"},
         {0.03, 21, 3, 5, 0.11, 30, 6}, PeristeraKostakiFertModel::CumulativeRate, 15, 1e-3},
        {"PERISTERA_KOSTAKI6", {"TOL=1e-10"}, {"C1", "Mu1", "Sigma1", "C2", "Mu2", "Sigma2"},
         {0.03, 21, 4, 0.11, 30, 6}, PeristeraKostaki6FertModel::CumulativeRate, 15, 1e-3},
        {"WEIBULL_MIX", {"TOL=1e-10"}, {"R1", "Alpha1", "Beta1", "R2", "Alpha2", "Beta2"},
         {0.3, 1.0 / 22, 4, 1.5, 1.0 / 31, 6}, WeibullMixFertModel::CumulativeRate, 15, 1e-3},
        {"BETA", {"TOL=1e-10"}, {"R", "Alpha", "Beta", "Mean", "Var"}, {1.7, 14, 50, 29.5, 38},
         [](const std::vector<double>& p, double x) { return BetaFertModel::Cumulative(p[0], p[1], p[2], p[3], p[4], x); },
         15, 1e-3},
        {"QUADRATIC_SPLINE", {}, {"R", "Alpha", "P", "H"}, {0.12, 16, 27, 36}, QuadraticSplineF, 15, 1e-3},
        {"COALE_TRUSSELL", {"ERRTYPE=ABS", "TOL=1e-10"}, {"FL", "A0", "K", "M"}, {0.8, 16, 1.5, 0.8}, CoaleTrussellF,
         15, 0.02},
        {"COALE_TRUSSELL", {"ERRTYPE=REL", "TOL=1e-10"}, {"FL", "A0", "K", "M"}, {0.8, 13, 1.5, 0.8}, CoaleTrussellF,
         13, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.extra.empty() ? "" : " " + c.extra.front()));
        const FertData d = SingleYearMeans([&](double x) { return c.F(c.truth, x); }, c.firstAge);
        std::string err;
        const auto m = Built(c.method, c.extra, d, err);
        ASSERT_NE(m, nullptr) << err;
        const std::vector<double> p = TableValues(*m, c.names);
        for (std::size_t k = 0; k < p.size(); ++k) {
            EXPECT_LT(RelativeError(p[k], c.truth[k]), c.tolerance) << c.names[k] << " " << p[k];
        }
    }
}

// A curve of each method by parameter table.
struct CurveCase {
    const char* method;
    std::vector<NamedValue> table;
    double total;
};
const std::vector<CurveCase>& Curves() {
    static const std::vector<CurveCase> curves = {
        {"GAMMA", {{"R", 1.75}, {"B", 14}, {"C", 1.6}, {"D", 7}}, 1.75},
        {"OLD_GAMMA", {{"R", 1.6}, {"B", 32}, {"C", 0.93}, {"D", 0.0001}}, 1.6},
        {"HADWIGER", {{"R", 1.8}, {"D", 12}, {"T", 17}, {"H", 2.5}}, 1.8},
        {"OLD_HADWIGER", {{"R", 1.8}, {"D", 0}, {"T", 28}, {"H", 13.5}}, 1.8},
        {"OLD_HADWIGER_MIX", {{"R", 1.7}, {"M", 0.35}, {"B1", 3}, {"C1", 22}, {"B2", 3.5}, {"C2", 31}}, 1.7},
        {"HADWIGER_MIX", {{"R1", 0.35}, {"B1", 3}, {"C1", 21}, {"R2", 1.4}, {"B2", 20}, {"C2", 31}}, 1.75},
    };
    return curves;
}

// F' = f by central differences (h = 1e-4) at ages 1 .. 60, F(+infinity)
// the total and f(+infinity) 0.
TEST(FertLawCurves, DerivativeOfTheCumulativeIsTheRate) {
    for (const CurveCase& c : Curves()) {
        SCOPED_TRACE(c.method);
        const auto m = FromTable(c.method, c.table);
        for (int age = 1; age <= 60; ++age) {
            const double h = 1e-4;
            const double slope = (Answer(*m, age + h).second - Answer(*m, age - h).second) / (2 * h);
            EXPECT_NEAR(slope, Answer(*m, age).first, 1e-8) << "age " << age;
        }
        EXPECT_EQ(Answer(*m, kInf).first, 0.0);
        EXPECT_DOUBLE_EQ(Answer(*m, kInf).second, c.total);
    }
}

// Tables that give no number: a gamma shape of 0, a Hadwiger scale of 0.
// A shape of H = 1e6 is a spike of the whole total at the mean age, which
// the scaled cumulative rate still answers.
TEST(FertLawCurves, CurvesWithoutANumberAreRefused) {
    const CurveCase refused[] = {
        {"GAMMA", {{"R", 1.6}, {"B", 0}, {"C", 0.93}, {"D", 0}}, 0},
        {"OLD_GAMMA", {{"R", 1.6}, {"B", 0}, {"C", 0.93}, {"D", 0}}, 0},
        {"HADWIGER", {{"R", 1.8}, {"D", 0}, {"T", 0}, {"H", 2.5}}, 0},
        {"OLD_HADWIGER", {{"R", 1.8}, {"D", 0}, {"T", 0}, {"H", 2.5}}, 0},
        {"OLD_HADWIGER_MIX", {{"R", 1.7}, {"M", 0.35}, {"B1", 3}, {"C1", 0}, {"B2", 3.5}, {"C2", 31}}, 0},
        {"HADWIGER_MIX", {{"R1", 0.35}, {"B1", 3}, {"C1", 0}, {"R2", 1.4}, {"B2", 3.5}, {"C2", 31}}, 0},
    };
    for (const CurveCase& c : refused) {
        SCOPED_TRACE(c.method);
        const auto m = FromTable(c.method, c.table);
        double f = -1.0, F = -1.0;
        std::string err;
        EXPECT_FALSE(m->GetFR(25.0, f, F, err));
        EXPECT_EQ(err, "Non-finite fertility rate");
        EXPECT_EQ(f, -1.0);
    }
    for (const char* method : {"HADWIGER", "OLD_HADWIGER"}) {
        SCOPED_TRACE(method);
        const auto spike = FromTable(method, {{"R", 1.8}, {"D", 0}, {"T", 28}, {"H", 1e6}});
        EXPECT_EQ(Answer(*spike, 27.99).second, 0.0);
        EXPECT_NEAR(Answer(*spike, 28.0).second, 0.9, 1e-6);
        EXPECT_EQ(Answer(*spike, 28.01).second, 1.8);
    }
}

TEST(FertLawBuild, RefusedInputLeavesNothingBuilt) {
    for (const char* method : {"GAMMA", "HADWIGER", "OLD_HADWIGER_MIX", "HADWIGER_MIX"}) {
        SCOPED_TRACE(method);
        std::string err;
        EXPECT_EQ(Built(method, {}, FertData{}, err), nullptr);
        EXPECT_EQ(err, "Empty fertility curve");
        // A bad key ends the build before the data are read.
        EXPECT_EQ(Built(method, {"TOL=1e-8", "ZZ=1"}, FertData{}, err), nullptr);
        EXPECT_EQ(err, "Unknown parameter in extra info element ZZ=1");
    }
    HadwigerMix2FertModel model;
    std::string err;
    const FertData rows = fertility_testing::FertRows({20, 25}, {0.1, 0.05});
    EXPECT_FALSE(model.SetData(rows, {1.0, -2.0}, err));
    EXPECT_EQ(err, "Err: The weight of fertility row 2 must be a finite number, 0 or more; it is -2.");
}

// The fertile span stays 12 to 55: with survival 1 there the net
// reproduction rate is (F(55) - F(12)) / (1 + SexRatio), though the first
// component of this curve has births below 12 and the total counts them.
TEST(FertLawSpan, NetReproductionCountsTheFertileSpanOnly) {
    const SpanAnswers a = AnswersOverTheSpan(
        "SpanMix", "HADWIGER_MIX", ParameterTable({{"R1", 0.3}, {"B1", 1.2}, {"C1", 15}, {"R2", 1.5}, {"B2", 3.5}, {"C2", 30}}));
    EXPECT_GT(a.F12, 0.05);  // the first component's births below 12
    EXPECT_DOUBLE_EQ(a.total, 1.8);
    EXPECT_LT(RelativeError(a.netReproRate, (a.F55 - a.F12) / 2.05), 1e-7);
}

}  // namespace
