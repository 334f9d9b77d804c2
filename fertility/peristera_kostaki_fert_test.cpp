#include "fertility/peristera_kostaki_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// C1 0.04, Mu1 21, Sigma11 3, Sigma12 5, C2 0.11, Mu2 30, Sigma2 6. Each hump's
// integral from 0 by pnorm (R 4.2.2):
//   hump <- function(C, Mu, S1, S2, x) { lo <- pmin(x, Mu)
//     C * S1 * sqrt(pi) * (pnorm(sqrt(2) * (lo - Mu) / S1) - pnorm(-sqrt(2) * Mu / S1)) +
//     ifelse(x > Mu, C * S2 * sqrt(pi) * (pnorm(sqrt(2) * (x - Mu) / S2) - 0.5), 0) }
//   hump(0.04, 21, 3, 5, x) + hump(0.11, 30, 6, 6, x)
const std::vector<NamedValue> kTable = {{"C1", 0.04}, {"Mu1", 21},  {"Sigma11", 3}, {"Sigma12", 5},
                                        {"C2", 0.11}, {"Mu2", 30}, {"Sigma2", 6}};
struct Point {
    double x, F;
};
constexpr Point kPoints[] = {{15, 0.000735494373190933},
                             {21, 0.126172662059817},
                             {25, 0.377436479428829},
                             {40, 1.44263686291605},
                             {kInf, 1.45341215774162}};

TEST(PeristeraKostakiFert, CumulativeAgainstR) {
    const auto m = FromTable("PERISTERA_KOSTAKI", kTable);
    for (const Point& p : kPoints) {
        SCOPED_TRACE(p.x);
        EXPECT_LT(RelativeError(Answer(*m, p.x).second, p.F), 1e-9);
    }
    EXPECT_EQ(Answer(*m, 0.0), std::make_pair(0.0, 0.0));
    EXPECT_EQ(Answer(*m, kInf).first, 0.0);
}

// Below Mu1 the first hump has spread Sigma11, from Mu1 on Sigma12: F is
// continuous at Mu1, and f there is the peak C1 plus the second hump.
TEST(PeristeraKostakiFert, TheFirstHumpChangesSpreadAtItsPeak) {
    const auto m = FromTable("PERISTERA_KOSTAKI", kTable);
    const double mu1 = 21.0, h = 1e-9;
    EXPECT_NEAR(Answer(*m, mu1 - h).second, Answer(*m, mu1).second, 1e-9);
    EXPECT_DOUBLE_EQ(Answer(*m, mu1).first, 0.04 + 0.11 * std::exp(-2.25));
    // Each side by its own spread: one spread from Mu1 on at 24, below it at 18.
    EXPECT_DOUBLE_EQ(HumpRate(0.04, 21, 3, 5, 24), 0.04 * std::exp(-std::pow(3.0 / 5, 2)));
    EXPECT_DOUBLE_EQ(HumpRate(0.04, 21, 3, 5, 18), 0.04 * std::exp(-1.0));
    // F' = f on both sides.
    for (double x : {16.0, 20.5, 21.5, 33.0}) {
        const double d = 1e-5;
        EXPECT_NEAR((Answer(*m, x + d).second - Answer(*m, x - d).second) / (2 * d), Answer(*m, x).first, 1e-9) << x;
    }
}

TEST(PeristeraKostakiFert, EqualSpreadsGiveTheSixParameterCurve) {
    const auto seven = FromTable("PERISTERA_KOSTAKI", {{"C1", 0.04}, {"Mu1", 21}, {"Sigma11", 4}, {"Sigma12", 4},
                                                       {"C2", 0.11}, {"Mu2", 30}, {"Sigma2", 6}});
    const auto six = FromTable("PERISTERA_KOSTAKI6",
                               {{"C1", 0.04}, {"Mu1", 21}, {"Sigma1", 4}, {"C2", 0.11}, {"Mu2", 30}, {"Sigma2", 6}});
    for (double x : {-2.0, 0.0, 14.0, 21.0, 27.5, 49.0, kInf}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Answer(*seven, x), Answer(*six, x));
    }
}

FertData Data() {
    const std::vector<double> truth = {0.04, 21, 3, 5, 0.11, 30, 6};
    return SingleYearMeans([&](double x) { return PeristeraKostakiFertModel::CumulativeRate(truth, x); });
}

TEST(PeristeraKostakiFert, OptionsAndMessages) {
    const FertData d = Data();
    const std::vector<std::string> names = {"C1", "Mu1", "Sigma11", "Sigma12", "C2", "Mu2", "Sigma2", "SSE"};
    const std::vector<double> defaults = {0.1, 20, 4, 4, 0.1, 30, 4};
    std::string err;
    // FITALL=0 keeps every start; "SSE" is the objective there.
    auto m = Built("PERISTERA_KOSTAKI", {"FITALL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    std::vector<double> p = TableValues(*m, names);
    EXPECT_EQ(std::vector<double>(p.begin(), p.end() - 1), defaults);
    PeristeraKostakiFertModel model;
    ASSERT_TRUE(model.SetData(d, std::vector<double>(d.n, 1.0), err));
    EXPECT_DOUBLE_EQ(p.back(), model.Objective(defaults));
    // FITALL=0 then FITMU2=1 estimates Mu2 alone.
    m = Built("PERISTERA_KOSTAKI", {"FITALL=0", "FITMU2=1"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    p = TableValues(*m, names);
    for (int k : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(p[k], defaults[k]) << names[k];
    EXPECT_NE(p[5], 30.0);

    struct Case {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {{"ERRTYPE=poisson"}, nullptr},
        {{"ERRTYPE=Normal"}, "Peristera-Kostaki: Unknown ErrType: Normal"},
        {{"TOL=0"}, "Tolerance <= 0.0"},
        {{"MU1=abc"}, "Problem parsing value of extra info element :MU1=abc"},
        {{"SIGMA1=4"}, "Unknown parameter in extra info element SIGMA1=4"},
        {{"PCURVE=PKNobody"}, "Err: PCurve object PKNobody does not exist in the pool."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.front());
        const auto built = Built("PERISTERA_KOSTAKI", c.extra, d, err);
        if (c.message == nullptr) {
            EXPECT_NE(built, nullptr) << err;
            continue;
        }
        EXPECT_EQ(built, nullptr);
        EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(Built("PERISTERA_KOSTAKI6", {"ERRTYPE=abs", "FITSIGMA11=0"}, d, err), nullptr);
    EXPECT_EQ(err, "Unknown parameter in extra info element FITSIGMA11=0");

    double f = 0, F = 0;
    EXPECT_FALSE(CreateFertBuildMethod("PERISTERA_KOSTAKI")->GetFR(25, f, F, err));
    EXPECT_EQ(err, "Curve not built yet");
    EXPECT_FALSE(CreateFertBuildMethod("PERISTERA_KOSTAKI6")
                     ->SetParametersTable(ParameterTable({{"C1", 0.04}, {"Mu1", 21}, {"Sigma11", 4}}), err));
    EXPECT_EQ(err, "No Sigma1 property in parameter table");
}

// A hump of no spread has no value at its peak age.
TEST(PeristeraKostakiFert, ASpreadOfZeroGivesNoNumberAtThePeak) {
    const auto m = FromTable("PERISTERA_KOSTAKI6",
                             {{"C1", 0.04}, {"Mu1", 21}, {"Sigma1", 4}, {"C2", 0.11}, {"Mu2", 30}, {"Sigma2", 0}});
    double f = -1, F = -1;
    std::string err;
    EXPECT_FALSE(m->GetFR(30.0, f, F, err));
    EXPECT_EQ(err, "Non-finite fertility rate");
}

}  // namespace
