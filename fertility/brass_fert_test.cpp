#include "fertility/brass_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"
#include "fertility/fertility_queries.h"
#include "fertility/fertility_testing.h"
#include "store/typed_pool.h"

namespace {

using namespace fert_law_testing;
using fertility_testing::FertObject;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(BrassGompits, InfinitiesAtTheEnds) {
    EXPECT_EQ(Gompit(0.0, 2.0), -kInf);
    EXPECT_EQ(Gompit(-1.0, 2.0), -kInf);
    EXPECT_EQ(Gompit(2.0, 2.0), kInf);
    EXPECT_DOUBLE_EQ(Gompit(2.0 * std::exp(-1.0), 2.0), 0.0);
    EXPECT_EQ(InverseGompit(-kInf, 2.0), 0.0);
    EXPECT_EQ(InverseGompit(kInf, 2.0), 2.0);
    for (double F : {0.01, 0.7, 1.99}) EXPECT_NEAR(InverseGompit(Gompit(F, 2.0), 2.0), F, 1e-14 * F) << F;
    EXPECT_EQ(BrassFertModel::ModelGompit(-0.3, 1.2, kInf), kInf);
    EXPECT_EQ(BrassFertModel::ModelGompit(-0.3, 1.2, -kInf), -kInf);
    EXPECT_DOUBLE_EQ(BrassFertModel::ModelGompit(-0.3, 1.2, 0.5), 0.3);
}

// The standard: HYBRID_FERT of the five-year rows 15-49 (nodes 15 .. 50).
class BrassTest : public ::testing::Test {
protected:
    void SetUp() override {
        Keep(FertObject("BrassStd", fertility_testing::FiveYearAges(), fertility_testing::FiveYearRates(),
                        "HYBRID_FERT"));
    }
    void TearDown() override {
        for (const std::string& name : m_Stored) ObjectPool::Instance().Delete(name, "FERTILITY");
    }
    std::string Keep(const Object& obj) {
        m_Stored.push_back(obj.m_Name);
        return fertility_testing::Store(obj);
    }
    static double Std(double x) {
        double F = 0.0;
        std::string err;
        EXPECT_TRUE(CumFertRate("BrassStd", x, F, err)) << err;
        return F;
    }
    // Single-year means 15-49 of the model Alpha -0.3, Beta 1.2, TFR 1.7
    // relative to the standard's cumulative rate at 50.
    static FertData ModelData() {
        const double Ts = Std(50.0);
        return SingleYearMeans([Ts](double x) {
            return InverseGompit(BrassFertModel::ModelGompit(-0.3, 1.2, Gompit(Std(x), Ts)), 1.7);
        });
    }

private:
    std::vector<std::string> m_Stored;
};

// "CFR" regresses exact Gompits; "FR" fits the rates of the model's own
// data, each row's Gompits relative to the standard at the last end age.
TEST_F(BrassTest, BothFitsRecoverTheModel) {
    struct Case {
        const char* fitType;
        double tolerance;
    };
    for (const Case& c : {Case{"FITTYPE=CFR", 1e-10}, Case{"FITTYPE=FR", 1e-3}, Case{"FITTYPE=fr", 1e-3}}) {
        SCOPED_TRACE(c.fitType);
        std::string err;
        const auto m = Built("BRASS", {"BrassStd", c.fitType}, ModelData(), err);
        ASSERT_NE(m, nullptr) << err;
        const std::vector<double> p = TableValues(*m, {"Alpha", "Beta", "TFR"});
        EXPECT_NEAR(p[0], -0.3, c.tolerance);
        EXPECT_NEAR(p[1], 1.2, c.tolerance * 1.2);
        EXPECT_NEAR(p[2], 1.7, c.tolerance * 1.7);
        // The model reaches its TFR at 50, the last end age, and has no
        // births above it.
        EXPECT_NEAR(Answer(*m, 50).second, p[2], 1e-12);
        EXPECT_EQ(Answer(*m, 52).first, 0.0);
    }
}

// Alpha 0, Beta 1 and the standard's total give the standard's cumulative
// rate less its value at the first age of its span, 15.
TEST_F(BrassTest, TheIdentityReproducesTheStandard) {
    const double total = Std(kInf);
    auto m = CreateFertBuildMethod("BRASS");
    std::string err;
    ASSERT_TRUE(m->SetParametersTable(
        [&] {
            PropertyTable t = ParameterTable({{"Alpha", 0}, {"Beta", 1}, {"TFR", total}});
            t.At("Standard") = {PropertyValue("BrassStd")};
            return t;
        }(),
        err))
        << err;
    for (double x = 15; x <= 50; x += 1.0) EXPECT_NEAR(Answer(*m, x).second, Std(x) - Std(15), 1e-12) << x;
    PropertyTable table;
    ASSERT_TRUE(m->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Alpha", "Beta", "TFR", "Standard"}));
    EXPECT_EQ(table.Find("Standard")->front().GetString(), "BrassStd");
}

TEST_F(BrassTest, OptionsAndMessages) {
    struct Case {
        std::vector<std::string> extra;
        FertData data;
        const char* message;
    };
    FertData zeros = ModelData();
    std::fill(zeros.fr.begin(), zeros.fr.end(), 0.0);
    // No births in [20, 30): the curve's finite Gompits at 20, 25 and 30 are
    // equal, so the regression's slope is 0.
    FertData flat = fertility_testing::FertRows({15, 20, 25, 30}, {0.1, 0.0, 0.0, 0.1});
    flat.xend.back() = 35.0;
    const Case cases[] = {
        {{"BrassStd", "FITTYPE=rates"}, ModelData(), "Unknown FitType: RATES"},
        {{"BrassStd", "FITTYPE"}, ModelData(), "Problem parsing extra info element:FITTYPE"},
        {{"BrassStd", "FIT=CFR"}, ModelData(), "Unknown parameter in extra info element FIT=CFR"},
        {{"BrassStd", "FITTYPE=CFR"}, fertility_testing::FertRows({20, 25}, {0.1, 0.05}), "Cholesky decomposition failed"},
        {{"BrassStd", "FITTYPE=CFR"}, zeros, "Non-positive TFR"},
        {{"BrassStd", "FITTYPE=CFR"}, flat, "Non-positive Beta in Brass fit"},
        // No rows: refused before the standard, which does not exist, is read.
        {{"BrassNobody"}, FertData{}, "Empty fertility curve"},
        {{"BrassNobody"}, ModelData(), "Err: Fertility object BrassNobody does not exist in the pool."},
        {{}, ModelData(), "Err: Fertility object  does not exist in the pool."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string err;
        EXPECT_EQ(Built("BRASS", c.extra, c.data, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
    std::string err;
    auto m = CreateFertBuildMethod("BRASS");
    double f = 0, F = 0;
    EXPECT_FALSE(m->GetFR(25, f, F, err));
    EXPECT_EQ(err, "Fertility curve has not been built");
    EXPECT_FALSE(m->SetParametersTable(ParameterTable({{"Alpha", 0}, {"Beta", 1}}), err));
    EXPECT_EQ(err, "No TFR property in parameter table");
}

// The standard named without quotes is an empty element, so no standard.
TEST_F(BrassTest, AnUnquotedHandleNamesNoStandard) {
    const std::string h =
        Keep(FertObject("BrassUnquoted", fertility_testing::SingleYearAges(), fertility_testing::SingleYearRates(),
                        "BRASS:BrassStd"));
    double total = 0.0;
    std::string err;
    EXPECT_FALSE(TotalFertRate(h, total, err));
    EXPECT_NE(err.find("Err: Fertility object  does not exist in the pool."), std::string::npos) << err;
}

// A standard that is the object itself, or leads back to it, gets the
// pool's message; once the store holds a proper standard the object builds.
TEST_F(BrassTest, AStandardThatLeadsBackIsRefused) {
    const auto ages = fertility_testing::SingleYearAges();
    const auto rates = fertility_testing::SingleYearRates();
    const std::string self = Keep(FertObject("BrassSelf", ages, rates, "BRASS:\"BrassSelf\""));
    const std::string a = Keep(FertObject("BrassA", ages, rates, "BRASS:\"BrassB\""));
    Keep(FertObject("BrassB", ages, rates, "BRASS:\"BrassA\""));
    double total = 0.0;
    std::string err;
    EXPECT_FALSE(TotalFertRate(self, total, err));
    EXPECT_NE(err.find(PoolReentryMessage("BrassSelf", "FERTILITY")), std::string::npos) << err;
    EXPECT_FALSE(TotalFertRate(a, total, err));
    EXPECT_NE(err.find(PoolReentryMessage("BrassA", "FERTILITY")), std::string::npos) << err;
    // B becomes a plain curve: A builds against it.
    Keep(FertObject("BrassB", ages, rates, "HYBRID_FERT"));
    ASSERT_TRUE(TotalFertRate(a, total, err)) << err;
    EXPECT_GT(total, 0.0);
}

}  // namespace
