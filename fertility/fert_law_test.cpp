#include "fertility/fert_law.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"
#include "fertility/fertility_queries.h"
#include "fertility/fertility_testing.h"
#include "fertility/gamma_fert.h"
#include "fertility/hadwiger_fert.h"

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

class FertLawSpanTest : public ::testing::Test {
protected:
    void TearDown() override {
        ObjectPool::Instance().Delete("SpanMix", "FERTILITY");
        ObjectPool::Instance().Delete("SpanNoDeaths", "MORTALITY");
    }
};

// The fertile span stays 12 to 55: with survival 1 there the net
// reproduction rate is (F(55) - F(12)) / (1 + SexRatio), though the first
// component of this curve has births below 12 and the total counts them.
TEST_F(FertLawSpanTest, NetReproductionCountsTheFertileSpanOnly) {
    Object obj;
    obj.m_Name = "SpanMix";
    obj.m_Type = "FERTILITY";
    obj.SetProperty("Population", {PropertyValue(fertility_testing::kFertPopulation)});
    obj.SetProperty("Date", {PropertyValue(fertility_testing::kDate)});
    obj.SetProperty("BuildMethod", {PropertyValue("HADWIGER_MIX")});
    obj.m_Subtables.At("Parameters") =
        ParameterTable({{"R1", 0.3}, {"B1", 1.2}, {"C1", 15}, {"R2", 1.5}, {"B2", 3.5}, {"C2", 30}});
    const std::string fert = fertility_testing::Store(obj);
    const std::string mort = fertility_testing::Store(fertility_testing::NoDeathsBefore60("SpanNoDeaths"));
    double F12 = 0, F55 = 0, total = 0, nrr = 0;
    std::string err;
    ASSERT_TRUE(CumFertRate(fert, 12, F12, err) && CumFertRate(fert, 55, F55, err)) << err;
    ASSERT_TRUE(TotalFertRate(fert, total, err)) << err;
    ASSERT_TRUE(NetReproRate(fert, mort, 1.05, 1e-10, nrr, err)) << err;
    EXPECT_GT(F12, 0.05);  // the first component's births below 12
    EXPECT_DOUBLE_EQ(total, 1.8);
    EXPECT_LT(RelativeError(nrr, (F55 - F12) / 2.05), 1e-7);
}

}  // namespace
