/*
 * Checks the beta law against reference values from R, then its failure on a variance that is too
 * large, its fit options and messages, and its net reproduction rate. Curves are made either from
 * a parameter table or by fitting one-year means generated from a known curve, so the expected
 * parameters are known in advance.
 */
#include "fertility/beta_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// R 2, Alpha 15, Beta 50, Mean 30, Var 36: q = 20 (15 * 20 / 36 - 1) / 35 =
// 88/21 and p = 15 q / 20 = 22/7. From R 4.2.2:
//   2 * dbeta(15/35, 22/7, 88/21) / 35   # f(30) = 0.120465946317032
//   2 * pbeta(15/35, 22/7, 88/21)        # F(30) = 1.02882444574841
const std::vector<NamedValue> kExample = {{"R", 2}, {"Alpha", 15}, {"Beta", 50}, {"Mean", 30}, {"Var", 36}};

TEST(BetaFert, TheExampleAgainstR) {
    const auto m = FromTable("BETA", kExample);
    const auto [f, F] = Answer(*m, 30.0);
    EXPECT_LT(RelativeError(f, 0.120465946317032), 1e-9);
    EXPECT_LT(RelativeError(F, 1.02882444574841), 1e-9);
    // Exact equality is fair at and beyond the ends, where the law returns the constants 0 and R
    // without evaluating a beta function.
    for (double x : {10.0, 15.0}) EXPECT_EQ(Answer(*m, x), std::make_pair(0.0, 0.0)) << x;
    for (double x : {50.0, 60.0, kInf}) EXPECT_EQ(Answer(*m, x), std::make_pair(0.0, 2.0)) << x;
}

// A variance of (Mean - Alpha)(Beta - Mean) or more leaves no beta density.
TEST(BetaFert, AVarianceTooLargeGivesNoNumber) {
    // 300 is the limit itself, (30 - 15)(50 - 30), where q is 0; 400 gives q = 20 (0.75 - 1) / 35
    // = -1/7.
    for (double var : {300.0, 400.0}) {
        SCOPED_TRACE(var);
        const auto m = FromTable("BETA", {{"R", 2}, {"Alpha", 15}, {"Beta", 50}, {"Mean", 30}, {"Var", var}});
        double f = -1, F = -1;
        std::string err;
        EXPECT_FALSE(m->GetFR(30.0, f, F, err));
        EXPECT_EQ(err, "Non-finite fertility rate");
        // Age 12 lies below Alpha, so the same curve still answers there.
        EXPECT_EQ(Answer(*m, 12.0), std::make_pair(0.0, 0.0));
    }
}

TEST(BetaFert, OptionsAndMessages) {
    const FertData d =
        SingleYearMeans([](double x) { return BetaFertModel::Cumulative(1.7, 14, 50, 29.5, 38, x); });
    std::string err;
    auto m = Built("BETA", {"FITALL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    // With nothing estimated the defaults come back, although the data were made from other
    // values.
    EXPECT_EQ(TableValues(*m, {"R", "Alpha", "Beta", "Mean", "Var"}), (std::vector<double>{2, 15, 55, 25, 25}));
    // Held Mean and Beta keep their values while Alpha moves.
    m = Built("BETA", {"FITMEAN=0", "MEAN=29.5", "FITBETA=0", "BETA=50", "TOL=1e-10"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    const std::vector<double> p = TableValues(*m, {"R", "Alpha", "Beta", "Mean", "Var"});
    // Held values are compared exactly because ToParameters adds no gap to them. They equal the
    // values behind the data, so the fit can recover Alpha = 14; the tighter TOL lets it come
    // within 1e-6.
    EXPECT_EQ(p[2], 50.0);
    EXPECT_EQ(p[3], 29.5);
    EXPECT_LT(RelativeError(p[1], 14), 1e-6);
    // Var is fitted as a positive multiple of a square, so no start can reach -1.
    EXPECT_EQ(Built("BETA", {"VAR=-1"}, d, err), nullptr);
    EXPECT_EQ(err, "Err: BetaFertModel: the start value -1 of Var is outside the range the fit can reach.");
    EXPECT_EQ(Built("BETA", {"SD=5"}, d, err), nullptr);
    EXPECT_EQ(err, "Unknown parameter in extra info element SD=5");
    // The refused table leaves this object unbuilt, which the GetFR call below relies on.
    auto fresh = CreateFertBuildMethod("BETA");
    EXPECT_FALSE(fresh->SetParametersTable(ParameterTable({{"R", 2}, {"Alpha", 15}, {"Beta", 50}, {"Mean", 30}}), err));
    EXPECT_EQ(err, "No Var property in parameter table");
    double f = 0, F = 0;
    EXPECT_FALSE(fresh->GetFR(25, f, F, err));
    EXPECT_EQ(err, "Curve not built yet");
}

// With Beta = 58 the curve has births above 55, which the net reproduction
// rate leaves out: with survival 1 it is (F(55) - F(12)) / (1 + SexRatio).
TEST(BetaFert, NetReproductionCountsTheFertileSpanOnly) {
    const SpanAnswers a =
        AnswersOverTheSpan("BetaSpan", "BETA", ParameterTable({{"R", 1.8}, {"Alpha", 14}, {"Beta", 58}, {"Mean", 31}, {"Var", 60}}));
    EXPECT_LT(a.F55, a.total - 1e-4);  // births above 55
    // F(12) is 0 here since Alpha is 14, and 2.05 is 1 plus a sex ratio of 1.05.
    EXPECT_LT(RelativeError(a.netReproRate, (a.F55 - a.F12) / 2.05), 1e-7);
}

}  // namespace
