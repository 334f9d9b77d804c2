#include "fertility/gamma_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The defaults R 1.6, B 32, C 0.93, D 0.0001. Reference values from R 4.2.2:
//   x <- c(20, 29.76, 40)
//   1.6 * dgamma(x - 1e-4, shape = 32, scale = 0.93)
//   1.6 * pgamma(x - 1e-4, shape = 32, scale = 0.93)
struct GammaPoint {
    double x, f, F;
};
constexpr GammaPoint kDefaultCurve[] = {
    {20.0, 0.0194933657202821, 0.0324541101488735},
    {29.76, 0.121015954778636, 0.837606609662838},
    {40.0, 0.0191506745925673, 1.54461557760312},
};
const std::vector<NamedValue> kDefaults = {{"R", 1.6}, {"B", 32}, {"C", 0.93}, {"D", 0.0001}};

TEST(GammaFert, ClosedFormsAgreeWithR) {
    for (const char* method : {"GAMMA", "OLD_GAMMA"}) {
        const auto m = FromTable(method, kDefaults);
        for (const GammaPoint& p : kDefaultCurve) {
            SCOPED_TRACE(std::string(method) + " at " + std::to_string(p.x));
            const auto [f, F] = Answer(*m, p.x);
            EXPECT_LT(RelativeError(f, p.f), 1e-8);
            EXPECT_LT(RelativeError(F, p.F), 1e-8);
            EXPECT_LT(RelativeError(GammaFertModel::Rate(1.6, 32, 0.93, 0.0001, p.x), p.f), 1e-8);
            EXPECT_LT(RelativeError(GammaFertBuildMethod::Integral(0.0001, p.x, 1.6, 32, 0.93, 0.0001), p.F), 1e-8);
        }
    }
}

TEST(GammaFert, NothingBelowTheStartAndTheTotalAtInfinity) {
    const auto m = FromTable("GAMMA", {{"R", 1.75}, {"B", 14}, {"C", 1.6}, {"D", 15}});
    for (double x : {-3.0, 10.0, 15.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Answer(*m, x), std::make_pair(0.0, 0.0));
    }
    EXPECT_EQ(GammaFertModel::MeanRate(1.75, 14, 1.6, 15, 10, 5), 0.0);
    EXPECT_EQ(Answer(*m, kInf), std::make_pair(0.0, 1.75));
}

// Shapes at which a 100-term series of the incomplete gamma function has
// not settled near z = B, and beyond the range of Gamma(B) itself: the
// curve, mean age 30, stays finite, F' = f (central differences, h = 1e-4)
// and F runs from 0 to R.
TEST(GammaFert, LargeShapesStayFinite) {
    for (double B : {125.0, 171.0, 300.0, 1000.0}) {
        SCOPED_TRACE(B);
        const double C = 30.0 / B;
        double previous = 0.0;
        for (double x = 20.0; x <= 40.0; x += 0.5) {
            const double F = GammaFertModel::Cumulative(1.0, B, C, 0.0, x);
            ASSERT_TRUE(std::isfinite(F)) << x;
            EXPECT_GE(F, previous);
            previous = F;
            const double h = 1e-4;
            const double slope =
                (GammaFertModel::Cumulative(1.0, B, C, 0.0, x + h) - GammaFertModel::Cumulative(1.0, B, C, 0.0, x - h)) /
                (2 * h);
            EXPECT_NEAR(slope, GammaFertModel::Rate(1.0, B, C, 0.0, x), 1e-7) << x;
        }
        EXPECT_GT(GammaFertModel::Cumulative(1.0, B, C, 0.0, 30.0), 0.5);  // the median lies below the mean
        EXPECT_EQ(GammaFertModel::Cumulative(1.0, B, C, 0.0, kInf), 1.0);
    }
}

// Mean rates of single years 15-49 of the curve R 1.75, B 14, C 1.6, D 7.
FertData TruthData() {
    return SingleYearMeans([](double x) { return GammaFertModel::Cumulative(1.75, 14, 1.6, 7, x); });
}

double SumOfSquares(const FertData& d, double R, double B, double C, double D) {
    double sum = 0.0;
    for (int i = 0; i < d.n; ++i) {
        const double e = GammaFertModel::MeanRate(R, B, C, D, d.x[i], d.xend[i] - d.x[i]) - d.fr[i];
        sum += e * e;
    }
    return sum;
}

// FITALL=0 leaves the defaults, a curve with mean age D + B C = 29.7601;
// "SSE" is the objective there.
TEST(GammaFert, FitAllZeroKeepsTheDefaults) {
    const FertData d = TruthData();
    std::string err;
    const auto m = Built("GAMMA", {"FITALL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    const std::vector<double> p = TableValues(*m, {"R", "B", "C", "D", "SSE"});
    EXPECT_EQ(p, (std::vector<double>{1.6, 32, 0.93, 0.0001, SumOfSquares(d, 1.6, 32, 0.93, 0.0001)}));
    EXPECT_NEAR(p[3] + p[1] * p[2], 29.7601, 1e-12);
}

// Extra-info options and their messages: each row's elements, and either
// the message or which parameters keep their start values.
TEST(GammaFert, OptionsAndMessages) {
    struct Case {
        std::vector<std::string> extra;
        const char* message;       // null when the build succeeds
        std::vector<double> held;  // R, B, C, D that must stay exactly (NaN: fitted)
    };
    constexpr double kFree = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{"FITALL=0", "FITD=1", "D=15"}, nullptr, {1.6, 32, 0.93, kFree}},
        {{"fitr=0"}, nullptr, {1.6, kFree, kFree, kFree}},
        {{"FITALL=0", "FITALL=1", "FITB=0", "B=12"}, nullptr, {kFree, 12, kFree, kFree}},
        {{"TOL=0"}, "Tolerance <= 0.0", {}},
        {{"B=abc"}, "Problem parsing value of extra info element :B=abc", {}},
        {{"X=1"}, "Unknown parameter in extra info element X=1", {}},
        {{"FITB"}, "Problem parsing extra info element:FITB", {}},
        {{"R=-1"}, "Err: GammaFertModel: the start value -1 of R is outside the range the fit can reach.", {}},
    };
    const FertData d = TruthData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.front());
        std::string err;
        const auto m = Built("GAMMA", c.extra, d, err);
        if (c.message != nullptr) {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(err, c.message);
            continue;
        }
        ASSERT_NE(m, nullptr) << err;
        const std::vector<double> p = TableValues(*m, {"R", "B", "C", "D"});
        for (int k = 0; k < 4; ++k) {
            if (std::isnan(c.held[k])) continue;
            EXPECT_EQ(p[k], c.held[k]) << "parameter " << k;
        }
    }
    // D alone from 15: the fit moves it and lowers the objective.
    std::string err;
    const auto m = Built("GAMMA", {"FITALL=0", "FITD=1", "D=15"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    const std::vector<double> p = TableValues(*m, {"D", "SSE"});
    EXPECT_NE(p[0], 15.0);
    EXPECT_LT(p[1], SumOfSquares(d, 1.6, 32, 0.93, 15));
    EXPECT_DOUBLE_EQ(p[1], SumOfSquares(d, 1.6, 32, 0.93, p[0]));
}

TEST(GammaFert, OldGammaMessages) {
    std::string err;
    FertData zeros = TruthData();
    std::fill(zeros.fr.begin(), zeros.fr.end(), 0.0);
    EXPECT_EQ(Built("OLD_GAMMA", {}, zeros, err), nullptr);
    EXPECT_EQ(err, "ASFRs are all zero");
    EXPECT_EQ(Built("OLD_GAMMA", {}, FertData{}, err), nullptr);
    EXPECT_EQ(err, "GammaFertBuildMethod: preprocessing failed.");
}

TEST(GammaFert, ParameterTables) {
    const auto fitted = [] {
        std::string err;
        return Built("GAMMA", {}, TruthData(), err);
    }();
    ASSERT_NE(fitted, nullptr);
    PropertyTable table;
    std::string err;
    ASSERT_TRUE(fitted->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"R", "B", "C", "D", "SSE"}));
    const auto old = FromTable("OLD_GAMMA", kDefaults);
    PropertyTable oldTable;
    ASSERT_TRUE(old->GetParametersTable(oldTable, err));
    EXPECT_EQ(oldTable.Keys(), (std::vector<std::string>{"R", "B", "C", "D"}));

    // Set from a table, the curve answers at once and "SSE" reads 0.
    const auto set = FromTable("GAMMA", kDefaults);
    EXPECT_EQ(TableValues(*set, {"SSE"}), std::vector<double>{0.0});
    EXPECT_LT(RelativeError(Answer(*set, 20.0).second, kDefaultCurve[0].F), 1e-8);

    for (const char* method : {"GAMMA", "OLD_GAMMA"}) {
        SCOPED_TRACE(method);
        auto m = CreateFertBuildMethod(method);
        EXPECT_FALSE(m->SetParametersTable(ParameterTable({{"R", 1.6}, {"B", 32}, {"D", 0}}), err));
        EXPECT_EQ(err, "No C property in parameter table");
        PropertyTable noValue = ParameterTable(kDefaults);
        noValue.At("C") = {};
        EXPECT_FALSE(m->SetParametersTable(noValue, err));
        EXPECT_EQ(err, "No C property in parameter table");
    }
}

TEST(GammaFert, QueriesBeforeABuildAndOfCurvesWithoutANumber) {
    double f = -1.0, F = -1.0;
    std::string err;
    EXPECT_FALSE(CreateFertBuildMethod("GAMMA")->GetFR(25.0, f, F, err));
    EXPECT_EQ(err, "Curve not built yet");
    // A shape of 0 has no incomplete gamma function.
    for (const char* method : {"GAMMA", "OLD_GAMMA"}) {
        SCOPED_TRACE(method);
        const auto m = FromTable(method, {{"R", 1.6}, {"B", 0}, {"C", 0.93}, {"D", 0}});
        EXPECT_FALSE(m->GetFR(25.0, f, F, err));
        EXPECT_EQ(err, "Non-finite fertility rate");
        EXPECT_EQ(f, -1.0);
    }
}

}  // namespace
