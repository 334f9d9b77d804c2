#include "fertility/hadwiger_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_law_testing.h"
#include "fertility/fertility_testing.h"

namespace {

using namespace fert_law_testing;

constexpr double kInf = std::numeric_limits<double>::infinity();

// F is R times the inverse-Gaussian CDF with mean 1 and shape 2 H^2 at
// z = (x - D) / T, and f its density over T. Reference values from R 4.2.2,
// the CDF by pnorm with its second term on the log scale:
//   hadF <- function(R, D, T, H, x) { z <- (x - D) / T; l <- 2 * H^2
//     R * (pnorm(sqrt(l / z) * (z - 1)) + exp(2 * l + pnorm(-sqrt(l / z) * (z + 1), log.p = TRUE))) }
//   hadf <- function(R, D, T, H, x) { z <- (x - D) / T
//     R * H / (T * sqrt(pi)) * z^(-1.5) * exp(-H^2 * (z + 1/z - 2)) }
// H = 13.5 and 20 lie where exp(4 H^2) overflows.
struct HadwigerPoint {
    double R, D, T, H, x, F, f;
};
constexpr HadwigerPoint kPoints[] = {
    {1.8, 12, 17, 2.5, 20, 0.00797816446873447, 0.0111840160631699},
    {1.8, 12, 17, 2.5, 28, 0.84455821564844, 0.159846404185893},
    {1.8, 12, 17, 2.5, 35, 1.60040263356209, 0.0533772972606948},
    {1.8, 0, 28, 2.5, 20, 0.256915242632195, 0.0735294394900406},
    {1.8, 0, 28, 2.5, 28, 0.999634173959762, 0.090673325927318},
    {1.8, 0, 28, 2.5, 35, 1.48618312072806, 0.0474676248089188},
    {1.8, 0, 28, 13.5, 20, 1.14569320531372e-10, 7.30014896088938e-10},
    {1.8, 0, 28, 13.5, 28, 0.918793447191376, 0.489635960007517},
    {1.8, 0, 28, 13.5, 35, 1.79998439401424, 3.86366816966052e-05},
    {1.8, 0, 28, 20, 28, 0.912690302385037, 0.725386607418544},
    {1.8, 0, 28, 20, 35, 1.79999999979743, 1.06983025460326e-09},
};

// Each method's curve of the point's parameters; the mixtures only start
// at 0, with the second component of zero weight.
std::vector<std::pair<const char*, std::vector<NamedValue>>> CurvesOf(const HadwigerPoint& p) {
    std::vector<std::pair<const char*, std::vector<NamedValue>>> curves = {
        {"HADWIGER", {{"R", p.R}, {"D", p.D}, {"T", p.T}, {"H", p.H}}},
        {"OLD_HADWIGER", {{"R", p.R}, {"D", p.D}, {"T", p.T}, {"H", p.H}}}};
    if (p.D == 0) {
        curves.push_back({"OLD_HADWIGER_MIX", {{"R", p.R}, {"M", 1}, {"B1", p.H}, {"C1", p.T}, {"B2", 3}, {"C2", 25}}});
        curves.push_back({"HADWIGER_MIX", {{"R1", p.R}, {"B1", p.H}, {"C1", p.T}, {"R2", 0}, {"B2", 3}, {"C2", 25}}});
    }
    return curves;
}

TEST(HadwigerFert, TheInverseGaussianCdfTimesR) {
    for (const HadwigerPoint& p : kPoints) {
        for (const auto& [method, table] : CurvesOf(p)) {
            SCOPED_TRACE(std::string(method) + " H " + std::to_string(p.H) + " at " + std::to_string(p.x));
            const auto m = FromTable(method, table);
            const auto [f, F] = Answer(*m, p.x);
            EXPECT_LT(RelativeError(F, p.F), 1e-9);
            EXPECT_LT(RelativeError(f, p.f), 1e-9);
        }
        EXPECT_LT(RelativeError(HadwigerFertBuildMethod::Integral(p.D, p.x, p.R, p.D, p.T, p.H), p.F), 1e-9);
    }
}

// The cumulative rate as first written, (R / 2) [erfc(-H (s - 1/s)) +
// exp(4 H^2) erfc(H (s + 1/s))]: it agrees with the scaled form while
// exp(4 H^2) is finite (to 1e-12 of R: where erfc(H (s + 1/s)) leaves the
// normal doubles the first form loses its second term), and gives no number
// at H = 13.5 (NaN at 20, +infinity at 28 and 35), where the scaled form
// gives R's values above.
double Unscaled(double R, double T, double H, double x) {
    const double s = std::sqrt(x / T);
    return 0.5 * R * (std::erfc(-H * (s - 1 / s)) + std::exp(4 * H * H) * std::erfc(H * (s + 1 / s)));
}

TEST(HadwigerFert, ScaledTermWhereExpOf4HSquaredOverflows) {
    for (double H : {0.5, 1.0, 2.5, 5.0, 10.0, 13.0}) {
        for (double x = 5.0; x <= 60.0; x += 0.5) {
            SCOPED_TRACE(std::to_string(H) + " at " + std::to_string(x));
            EXPECT_NEAR(HadwigerCumulative(1.8, 0, 28, H, x), Unscaled(1.8, 28, H, x), 1e-12 * 1.8);
        }
    }
    EXPECT_TRUE(std::isnan(Unscaled(1.8, 28, 13.5, 20)));
    EXPECT_EQ(Unscaled(1.8, 28, 13.5, 28), kInf);
    EXPECT_EQ(Unscaled(1.8, 28, 13.5, 35), kInf);
    // Around u = H (s + 1/s) = 26, where the tail term changes its form.
    for (double H : {12.9, 12.99, 13.0, 13.01, 13.1}) {
        const double h = 1e-5;
        for (double x : {27.0, 28.0, 29.5}) {
            SCOPED_TRACE(std::to_string(H) + " at " + std::to_string(x));
            const double slope = (HadwigerCumulative(1.8, 0, 28, H, x + h) - HadwigerCumulative(1.8, 0, 28, H, x - h)) / (2 * h);
            EXPECT_NEAR(slope, HadwigerRate(1.8, 0, 28, H, x), 1e-8 * HadwigerRate(1.8, 0, 28, 13, 28));
        }
    }
}

// With M = 1 the mixture is its first component, with R1 = 0 the
// two-component curve is its marital one; F(+infinity) is R, or R1 + R2,
// for every weight.
TEST(HadwigerFert, MixturesReduceToOneCurve) {
    const auto single = FromTable("HADWIGER", {{"R", 1.7}, {"D", 0}, {"T", 24}, {"H", 3}});
    const auto weighted = FromTable("OLD_HADWIGER_MIX", {{"R", 1.7}, {"M", 1}, {"B1", 3}, {"C1", 24}, {"B2", 2}, {"C2", 31}});
    const auto marital = FromTable("HADWIGER_MIX", {{"R1", 0}, {"B1", 2}, {"C1", 19}, {"R2", 1.7}, {"B2", 3}, {"C2", 24}});
    for (double x : {0.0, 12.0, 19.5, 24.0, 30.0, 45.0, 70.0, kInf}) {
        SCOPED_TRACE(x);
        const auto expected = Answer(*single, x);
        EXPECT_EQ(Answer(*weighted, x), expected);
        EXPECT_EQ(Answer(*marital, x), expected);
    }
    for (double M : {0.0, 0.3, 0.95}) {
        const auto m = FromTable("OLD_HADWIGER_MIX", {{"R", 1.7}, {"M", M}, {"B1", 3}, {"C1", 24}, {"B2", 2}, {"C2", 31}});
        EXPECT_DOUBLE_EQ(Answer(*m, kInf).second, 1.7) << M;
    }
    const auto two = FromTable("HADWIGER_MIX", {{"R1", 0.4}, {"B1", 2}, {"C1", 19}, {"R2", 1.3}, {"B2", 3}, {"C2", 24}});
    EXPECT_DOUBLE_EQ(Answer(*two, kInf).second, 1.7);
    EXPECT_EQ(Answer(*two, 0.0), std::make_pair(0.0, 0.0));
}

// Single-year means 15-49 of a one-curve truth.
FertData HadwigerData(double R, double D, double T, double H) {
    return SingleYearMeans([=](double x) { return HadwigerCumulative(R, D, T, H, x); });
}

TEST(HadwigerFert, HadwigerOptions) {
    std::string err;
    // The defaults R 1.6, D 10, T 16, H 1 start the fit.
    auto m = Built("HADWIGER", {"FITALL=0"}, HadwigerData(1.8, 12, 17, 2.5), err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(TableValues(*m, {"R", "D", "T", "H"}), (std::vector<double>{1.6, 10, 16, 1}));
    // FITD=0 with D=0: the three-parameter curve from age 0.
    m = Built("HADWIGER", {"FITD=0", "D=0", "TOL=1e-10"}, HadwigerData(1.8, 0, 28, 2.5), err);
    ASSERT_NE(m, nullptr) << err;
    const std::vector<double> p = TableValues(*m, {"R", "D", "T", "H"});
    EXPECT_EQ(p[1], 0.0);
    EXPECT_LT(RelativeError(p[0], 1.8), 1e-6);
    EXPECT_LT(RelativeError(p[2], 28), 1e-6);
    EXPECT_LT(RelativeError(p[3], 2.5), 1e-6);
    EXPECT_EQ(Built("HADWIGER", {"TOL=-1"}, HadwigerData(1.8, 0, 28, 2.5), err), nullptr);
    EXPECT_EQ(err, "Tolerance <= 0.0");
    EXPECT_EQ(Built("HADWIGER", {"T=x"}, HadwigerData(1.8, 0, 28, 2.5), err), nullptr);
    EXPECT_EQ(err, "Problem parsing value of extra info element :T=x");
}

TEST(HadwigerFert, OldHadwigerMessagesAndTables) {
    std::string err;
    FertData zeros = HadwigerData(1.8, 12, 17, 2.5);
    std::fill(zeros.fr.begin(), zeros.fr.end(), 0.0);
    EXPECT_EQ(Built("OLD_HADWIGER", {}, zeros, err), nullptr);
    EXPECT_EQ(err, "TFR = 0");
    EXPECT_EQ(Built("OLD_HADWIGER", {}, FertData{}, err), nullptr);
    EXPECT_EQ(err, "HadwigerFertBuildMethod: preprocessing failed.");

    const std::vector<NamedValue> noT = {{"R", 1.8}, {"D", 12}, {"H", 2.5}};
    EXPECT_FALSE(CreateFertBuildMethod("OLD_HADWIGER")->SetParametersTable(ParameterTable(noT), err));
    EXPECT_EQ(err, "Missing parameter: T");
    EXPECT_FALSE(CreateFertBuildMethod("HADWIGER")->SetParametersTable(ParameterTable(noT), err));
    EXPECT_EQ(err, "No T property in parameter table");

    const std::vector<NamedValue> all = {{"R", 1.8}, {"D", 12}, {"T", 17}, {"H", 2.5}};
    PropertyTable table;
    ASSERT_TRUE(FromTable("OLD_HADWIGER", all)->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"R", "D", "T", "H"}));
    ASSERT_TRUE(FromTable("HADWIGER", all)->GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"R", "D", "T", "H", "SSE"}));
}

// Single-year means 15-49 of the mixture R 1.7, M 0.35, B1 3, C1 22, B2 3.5, C2 31.
const std::vector<double> kMixTruth = {1.7, 0.35, 3, 22, 3.5, 31};
FertData MixData() {
    return SingleYearMeans([](double x) { return HadwigerMixFertModel::CumulativeRate(kMixTruth, x); });
}

double MixSumOfSquares(const FertData& d, const std::vector<double>& p) {
    double sum = 0.0;
    for (int i = 0; i < d.n; ++i) {
        const double h = d.xend[i] - d.x[i];
        const double e = (HadwigerMixFertModel::CumulativeRate(p, d.xend[i]) - HadwigerMixFertModel::CumulativeRate(p, d.x[i])) / h - d.fr[i];
        sum += e * e;
    }
    return sum;
}

TEST(HadwigerFert, MixtureWithAWeightOptionsAndMessages) {
    const FertData d = MixData();
    std::string err;
    // The defaults R 1.6, M 0.2, B1 1, C1 20, B2 1, C2 30; "SSE" adds the
    // penalties 1e-6 (B1 - B2)^2 + 1e-9 (M - 1)^2 + 1e-7 (C1 - C2)^2.
    auto m = Built("OLD_HADWIGER_MIX", {"FITALL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    const std::vector<double> defaults = {1.6, 0.2, 1, 20, 1, 30};
    const std::vector<std::string> names = {"R", "M", "B1", "C1", "B2", "C2", "SSE"};
    std::vector<double> p = TableValues(*m, names);
    EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 6), defaults);
    EXPECT_DOUBLE_EQ(p[6], MixSumOfSquares(d, defaults) + 1e-9 * 0.64 + 1e-7 * 100);
    // Penalties off: the plain sum of squares.
    m = Built("OLD_HADWIGER_MIX", {"FITALL=0", "MPEN=0", "BPEN=0", "CPEN=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_DOUBLE_EQ(TableValues(*m, {"SSE"})[0], MixSumOfSquares(d, defaults));
    // The weight held at one half: the stage of M alone changes nothing.
    m = Built("OLD_HADWIGER_MIX", {"FITM=0", "M=0.5"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(TableValues(*m, {"M"})[0], 0.5);

    struct Case {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {{"BPEN=-1"}, "Bpen < 0.0"},
        {{"MPEN=-1e-9"}, "Mpen < 0.0"},
        {{"CPEN=-2"}, "Cpen < 0.0"},
        {{"TOL=0"}, "Tolerance <= 0.0"},
        {{"M=1"}, "Err: HadwigerMixFertModel: the start value 1 of M is outside the range the fit can reach."},
        {{"FITM=0", "M=1"}, nullptr},  // held, so no coordinate is needed
        {{"MU=1"}, "Unknown parameter in extra info element MU=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.back());
        const auto built = Built("OLD_HADWIGER_MIX", c.extra, d, err);
        if (c.message == nullptr) {
            EXPECT_NE(built, nullptr) << err;
            continue;
        }
        EXPECT_EQ(built, nullptr);
        EXPECT_EQ(err, c.message);
    }
    EXPECT_FALSE(CreateFertBuildMethod("OLD_HADWIGER_MIX")
                     ->SetParametersTable(ParameterTable({{"R", 1.7}, {"B1", 3}, {"C1", 22}, {"B2", 3.5}, {"C2", 31}}), err));
    EXPECT_EQ(err, "No M property in parameter table");
    EXPECT_EQ(TableValues(*FromTable("OLD_HADWIGER_MIX", {{"R", 1.7}, {"M", 0.35}, {"B1", 3}, {"C1", 22}, {"B2", 3.5}, {"C2", 31}}),
                          names)
                  .size(),
              7u);
}

// Single-year means 15-49 of R1 0.35, B1 3, C1 21, R2 1.4, B2 3.5, C2 31.
const std::vector<double> kMix2Truth = {0.35, 3, 21, 1.4, 3.5, 31};
FertData Mix2Data() {
    return SingleYearMeans([](double x) { return HadwigerMix2FertModel::CumulativeRate(kMix2Truth, x); });
}

class HadwigerMix2Test : public ::testing::Test {
protected:
    void TearDown() override { ObjectPool::Instance().Delete("HMixWomen", "PCURVE"); }
};

TEST_F(HadwigerMix2Test, OptionsAndMessages) {
    const FertData d = Mix2Data();
    const std::vector<std::string> names = {"R1", "B1", "C1", "R2", "B2", "C2"};
    std::string err;
    // FITMARITAL=0 holds R2, B2, C2 at their defaults 1.6, 4, 30, and
    // FITNONMARITAL=0 R1, B1, C1 at 0.2, 4, 20.
    auto m = Built("HADWIGER_MIX", {"FITMARITAL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    std::vector<double> p = TableValues(*m, names);
    EXPECT_EQ(std::vector<double>(p.begin() + 3, p.end()), (std::vector<double>{1.6, 4, 30}));
    m = Built("HADWIGER_MIX", {"FITNONMARITAL=0"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    p = TableValues(*m, names);
    EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 3), (std::vector<double>{0.2, 4, 20}));

    // A Poisson fit of exact means recovers the curve too.
    m = Built("HADWIGER_MIX", {"ERRTYPE=poisson", "TOL=1e-10"}, d, err);
    ASSERT_NE(m, nullptr) << err;
    p = TableValues(*m, names);
    for (int k = 0; k < 6; ++k) EXPECT_LT(RelativeError(p[k], kMix2Truth[k]), 1e-3) << names[k];

    EXPECT_EQ(Built("HADWIGER_MIX", {"ERRTYPE=Normal"}, d, err), nullptr);
    EXPECT_EQ(err, "Hadwiger Mixture: Unknown ErrType: Normal");
    EXPECT_EQ(Built("HADWIGER_MIX", {"PCURVE=HMixNobody"}, d, err), nullptr);
    EXPECT_EQ(err, "Err: PCurve object HMixNobody does not exist in the pool.");
    EXPECT_EQ(Built("HADWIGER_MIX", {"FITMARITAL=yes"}, d, err), nullptr);
    EXPECT_EQ(err, "Problem parsing value of extra info element :FITMARITAL=yes");

    double f = 0, F = 0;
    EXPECT_FALSE(CreateFertBuildMethod("HADWIGER_MIX")->GetFR(20, f, F, err));
    EXPECT_EQ(err, "Curve not built yet");
    EXPECT_FALSE(CreateFertBuildMethod("HADWIGER_MIX")
                     ->SetParametersTable(ParameterTable({{"R1", 1}, {"B1", 3}, {"C1", 22}, {"R2", 1}, {"B2", 3.5}}), err));
    EXPECT_EQ(err, "No C2 property in parameter table");
}

// Weights from a uniform population of 1000 per year: every row weighs
// 1000, so the objective is 1000 times the unweighted one.
TEST_F(HadwigerMix2Test, PopulationWeights) {
    fertility_testing::Store(fertility_testing::UniformPCurveObject("HMixWomen", 1000.0));
    const FertData d = Mix2Data();
    std::string err;
    const auto weighted = Built("HADWIGER_MIX", {"FITALL=0", "PCURVE=HMixWomen"}, d, err);
    ASSERT_NE(weighted, nullptr) << err;
    const auto plain = Built("HADWIGER_MIX", {"FITALL=0"}, d, err);
    ASSERT_NE(plain, nullptr) << err;
    EXPECT_NEAR(TableValues(*weighted, {"SSE"})[0], 1000.0 * TableValues(*plain, {"SSE"})[0],
                1e-9 * TableValues(*weighted, {"SSE"})[0]);
}

// Where the model's mean rate is 0 the Poisson term takes 1e-6 for it:
// w (1e-6 - r ln 1e-6).
TEST(HadwigerFert, PoissonObjectiveGuardsAZeroMean) {
    HadwigerMix2FertModel model;
    std::string err;
    FertData rows = fertility_testing::FertRows({20, 25}, {0.1, 0.05});
    rows.xend[1] = 30;
    ASSERT_TRUE(model.SetData(rows, {2.0, 3.0}, err)) << err;
    ASSERT_TRUE(model.SetErrType("POISSON", "unused: ", err)) << err;
    const std::vector<double> none = {0, 4, 20, 0, 4, 30};
    const double l = std::log(1e-6);
    EXPECT_DOUBLE_EQ(model.Objective(none), 2.0 * (1e-6 - 0.1 * l) + 3.0 * (1e-6 - 0.05 * l));
    EXPECT_FALSE(model.SetData(rows, {1.0}, err));
    EXPECT_EQ(err, "Frates and Weights must have same size");
}

}  // namespace
