#include "fertility/ptopals_fert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fertility/fertility_queries.h"
#include "fertility/fertility_testing.h"
#include "fertility/smoothed_fert_testing.h"

namespace {

using namespace smoothed_fert_testing;
using fertility_testing::FertObject;
using fertility_testing::Store;

double Relative(double a, double b) { return std::abs(a - b) / std::abs(b); }

std::vector<PropertyValue> Elements(const std::string& extraInfo) {
    std::string name, err;
    std::vector<PropertyValue> elements;
    EXPECT_TRUE(ParseFertBuildMethod("PTOPALS:" + extraInfo, name, elements, err)) << err;
    return elements;
}

// The five-year rows with PENALTY=10, flat exposures 3000 and the flat
// standard 1 (0 outside 15 .. 49), from R 4.2.2 (library splines),
// following the method step by step:
//   bp <- c(seq(0, 54, 2), 55); B <- splineDesign(c(0, bp, 55), 0:55, ord = 2)
//   s <- ifelse(0:55 >= 15 & 0:55 < 50, 1, 0); K <- 29; P <- crossprod(diff(diag(K)))
//   alpha <- rep(log(sum(5 * y) / sum(s)), K)
//   5 times: r <- exp(B %*% alpha) * s; mu_j, X_j over each row's ages;
//     M <- t(X) %*% diag(E * mu) %*% X; z <- t(X) %*% (E * (y - mu)) + M %*% alpha
//     H <- solve(M + 10 * P); alpha <- solve(M + 10 * P, z)
//   ED <- sum(E * mu * rowSums((X %*% H) * X)); Dev <- -2 * sum(E * (y * log(mu) - mu))
// and the rates exp(B %*% alpha) * s at 15 .. 49, printed with "%.17g".
constexpr double kDeviance = 8274.0453989280049;
constexpr double kDimension = 6.1271687073168444;
constexpr double kRates[] = {
    0.013140007071114663, 0.01357284558123791,  0.016112124718502957, 0.019126465514604136, 0.027803810208832512,
    0.040417915246207428, 0.058444781762956838, 0.084511843189145452, 0.10258784083649683,  0.12453006218241049,
    0.12517103928680137,  0.12581531560779227,  0.12530306474580052,  0.12479289948796872,  0.12315397380842481,
    0.12153657240946163,  0.1139237903425355,   0.10678785610544005,  0.094444564623617444, 0.083527997585581742,
    0.069778479247098832, 0.058292264950432285, 0.045415579069874548, 0.035383336434188985, 0.02640836862077299,
    0.019709897468480845, 0.01505972573832776,  0.011506672709806449, 0.0090345113215992024, 0.0070934836575774164,
    0.0058129228893675873, 0.0047635370924747691, 0.0043108907965104769, 0.0039012563770725269,
    0.0038265845338417179};

TEST(PTopalsFert, FixedPenaltyFitMatchesTheReference) {
    PTopalsFertBuildMethod prepared;
    prepared.m_ExtraInfo = Elements("3000,1,\"PENALTY=10\"");
    std::string err;
    ASSERT_TRUE(prepared.Prepare(FiveYearRows(), err)) << err;
    std::vector<double> alpha;
    double deviance = 0, dimension = 0;
    ASSERT_TRUE(prepared.FitAtPenalty(10, alpha, deviance, dimension, err)) << err;
    EXPECT_EQ(alpha.size(), 29u);
    EXPECT_LT(Relative(deviance, kDeviance), 1e-8);
    EXPECT_LT(Relative(dimension, kDimension), 1e-8);
    // So does a search's trial, solved by the Cholesky factors.
    std::vector<double> trial;
    ASSERT_TRUE(prepared.FitAtPenalty(10, trial, deviance, dimension, err, ScoringSolve::kCholeskyFirst)) << err;
    ASSERT_EQ(trial.size(), alpha.size());
    for (std::size_t j = 0; j < alpha.size(); ++j) EXPECT_NEAR(trial[j], alpha[j], 1e-10) << j;
    EXPECT_LT(Relative(deviance, kDeviance), 1e-8);
    EXPECT_LT(Relative(dimension, kDimension), 1e-8);

    const auto m = BuiltFrom("PTOPALS:3000,1,\"PENALTY=10\"", FiveYearRows(), err);
    ASSERT_NE(m, nullptr) << err;
    for (int a = 15; a < 50; ++a) EXPECT_LT(Relative(MeanRate(*m, a), kRates[a - 15]), 1e-8) << a;
    for (int a : {0, 5, 14, 50, 54, 55}) EXPECT_EQ(MeanRate(*m, a), 0.0) << a;
    EXPECT_EQ(m->GetMinAge(), 12.0);
    EXPECT_EQ(m->GetMaxAge(), 55.0);
}

// At convergence the scores of the constant direction (the basis sums to 1
// on 0 .. 55, and D 1 = 0) make the fitted births of equal-exposure rows
// those observed: with the standard 0 outside the data's ages the total
// fertility is T_obs. (With the standard 1 everywhere the BIC fit of rates
// totalling 2.01 gave 2.51, 0.46 of it at 0 .. 14.)
TEST(PTopalsFert, TotalFertilityIsTheObservedTotal) {
    std::vector<double> rates = Rates15To49();
    double sum = 0;
    for (double r : rates) sum += r;
    for (double& r : rates) r *= 2.01 / sum;
    const FertData fixtures[] = {FiveYearRows(), OneYearRows(15, rates)};
    for (const FertData& data : fixtures) {
        double observed = 0;
        for (int j = 0; j < data.n; ++j) observed += data.fr[j] * (data.xend[j] - data.x[j]);
        for (const char* extra : {"\"PENALTY=1\"", "\"PENALTY=1000\"", "\"PENALTY=BIC\""}) {
            SCOPED_TRACE(std::string(extra) + " on " + std::to_string(data.n) + " rows");
            std::string err;
            const auto m = BuiltFrom(std::string("PTOPALS:3000,1,\"MAXITS=20\",") + extra, data, err);
            ASSERT_NE(m, nullptr) << err;
            EXPECT_LT(Relative(Total(*m), observed), 1e-9);
            double f = 0, F = 0;
            ASSERT_TRUE(m->GetFR(15, f, F, err)) << err;
            EXPECT_EQ(F, 0.0);
        }
    }
}

// Data that are c times a standard are fitted by alpha = ln c in every
// direction, whatever the penalty: the criterion falls as the penalty
// grows, and the search stops within its bound, where the constant
// direction is still solved.
TEST(PTopalsFert, RatesProportionalToTheStandard) {
    Store(FertObject("PTStd", {15, 20, 25, 30, 35, 40, 45, 50}, {0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003, 0},
                     "HYBRID_FERT"));
    const double c = 1.3;
    std::vector<double> rates;
    std::string err;
    for (int a = 15; a < 50; ++a) {
        double s = 0;
        ASSERT_TRUE(FertRate("PTStd", a, 1.0, s, err)) << err;
        rates.push_back(c * s);
    }
    PTopalsFertBuildMethod m;
    m.m_ExtraInfo = Elements("3000,\"PTStd\"");
    ASSERT_TRUE(m.BuildFromFR(OneYearRows(15, rates), err)) << err;
    EXPECT_TRUE(std::isfinite(m.Penalty()));
    EXPECT_GT(m.Penalty(), 0.0);
    EXPECT_LE(m.Penalty(), m.PenaltyBound());
    for (int a = 15; a < 50; ++a) EXPECT_LT(Relative(MeanRate(m, a), rates[a - 15]), 1e-8) << a;
    PropertyTable table;
    ASSERT_TRUE(m.GetParametersTable(table, err)) << err;
    EXPECT_EQ(table.At("Penalty").front().GetDouble(), m.Penalty());
}

// The search's bound: beyond it a trial is not fitted.
TEST(PTopalsFert, TrialsBeyondTheBoundAreNotFitted) {
    PTopalsFertBuildMethod m;
    std::string err;
    ASSERT_TRUE(m.Prepare(FiveYearRows(), err)) << err;
    ASSERT_GT(m.PenaltyBound(), 0.0);
    EXPECT_TRUE(std::isfinite(m.CriterionAtPenalty(m.PenaltyBound() / 2)));
    EXPECT_TRUE(std::isnan(m.CriterionAtPenalty(m.PenaltyBound() * 2)));
    EXPECT_TRUE(std::isnan(m.CriterionAtPenalty(std::nan(""))));
}

// Exposures from a population curve (1000 persons per year of age) and the
// one-year means of a standard curve.
TEST(PTopalsFert, ExposuresAndStandardFromObjects) {
    Store(fertility_testing::UniformPCurveObject("PTWomen", 1000));
    Store(FertObject("PTStd", {15, 20, 25, 30, 35, 40, 45, 50}, {0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003, 0},
                     "HYBRID_FERT"));
    PTopalsFertBuildMethod m;
    m.m_ExtraInfo = Elements("\"PTWomen\",\"PTStd\"");
    std::string err;
    ASSERT_TRUE(m.BuildFromFR(FiveYearRows(), err)) << err;
    for (double e : m.Exposure()) EXPECT_NEAR(e, 5000.0, 1e-9);
    for (int a = 0; a <= 55; ++a) {
        double s = 0;
        ASSERT_TRUE(FertRate("PTStd", a, 1.0, s, err)) << err;
        EXPECT_EQ(m.Standard()[a], a >= 15 && a < 50 ? s : 0.0) << a;
    }
}

// The defaults: breakpoints 0, 2, ..., 54, 55, linear B-splines, first
// differences, the BIC search and 56 one-year rows.
TEST(PTopalsFert, DefaultsAndParameterTable) {
    std::string err;
    const auto m = BuiltFrom("PTOPALS", FiveYearRows(), err);
    ASSERT_NE(m, nullptr) << err;
    PropertyTable table;
    ASSERT_TRUE(m->GetParametersTable(table, err)) << err;
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Penalty", "Order", "Degree", "Knots"}));
    std::vector<double> knots;
    for (int a = 0; a <= 54; a += 2) knots.push_back(a);
    knots.push_back(55);
    EXPECT_EQ(ToDoubleVector(table.At("Knots")), knots);
    EXPECT_EQ(table.At("Order").front().GetInt(), 1);
    EXPECT_EQ(table.At("Degree").front().GetInt(), 1);
    EXPECT_GT(table.At("Penalty").front().GetDouble(), 0.0);
    const auto& p = dynamic_cast<const PTopalsFertBuildMethod&>(*m);
    EXPECT_EQ(p.InfoType(), 0);
    EXPECT_EQ(p.Standard().size(), 56u);
    EXPECT_EQ(p.Exposure(), std::vector<double>(7, 3000.0));
    EXPECT_GT(p.FitCount(), 1);
    // The last row [55, 56) belongs to the curve.
    double f = 0, F = 0;
    ASSERT_TRUE(m->GetFR(56.5, f, F, err)) << err;
    EXPECT_EQ(f, 0.0);
}

struct OptionCase {
    const char* extra;
    std::vector<double> knots;  // empty: not checked
    int maxAge;
    int infoType;
    int fitCount;  // 0: not checked
};

TEST(PTopalsFert, OptionsSetTheBasisAndTheSearch) {
    std::vector<double> from15;
    for (int a = 15; a <= 53; a += 2) from15.push_back(a);
    from15.push_back(55);
    std::vector<double> to49;
    for (int a = 0; a <= 48; a += 2) to49.push_back(a);
    to49.push_back(49);
    const OptionCase cases[] = {
        {"3000,1,\"MINAGE=15\"", from15, 55, 0, 0},
        {"3000,1,\"KNOTS=15|30|50\"", {15, 30, 50}, 50, 0, 0},
        {"3000,1,\"KNOTS=15|30|50\",\"MAXAGE=49\"", to49, 49, 0, 0},
        {"3000,1,\"PENALTY=aic\"", {}, 55, 1, 0},
        {"3000,1,\"INFOTYPE=aicc\"", {}, 55, 3, 0},
        {"3000,1,\"INFOTYPE=hqc\"", {}, 55, 2, 0},
        {"3000,1,\"INFOTYPE=AIC\",\"PENALTY=10\"", {}, 55, 1, 1},
        {"3000,0.1", {}, 55, 0, 0},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.extra);
        PTopalsFertBuildMethod m;
        m.m_ExtraInfo = Elements(c.extra);
        std::string err;
        ASSERT_TRUE(m.BuildFromFR(FiveYearRows(), err)) << err;
        PropertyTable table;
        ASSERT_TRUE(m.GetParametersTable(table, err));
        if (!c.knots.empty()) {
            EXPECT_EQ(ToDoubleVector(table.At("Knots")), c.knots);
        }
        EXPECT_EQ(m.FitMaxAge(), c.maxAge);
        EXPECT_EQ(m.Standard().size(), static_cast<std::size_t>(c.maxAge) + 1);
        EXPECT_EQ(m.InfoType(), c.infoType);
        if (c.fitCount > 0) {
            EXPECT_EQ(m.FitCount(), c.fitCount);
        }
        double total = 0;
        for (int j = 0; j < 7; ++j) total += 5 * FiveYearRows().fr[j];
        EXPECT_NEAR(Total(m), total, 0.05 * total);
    }
}

// The flat standard 0.1 fits the same curve as 1: only the relative risks
// change.
TEST(PTopalsFert, FlatStandardLevelDoesNotMatter) {
    std::string err;
    const auto one = BuiltFrom("PTOPALS:3000,1,\"PENALTY=10\"", FiveYearRows(), err);
    const auto tenth = BuiltFrom("PTOPALS:3000,0.1,\"PENALTY=10\"", FiveYearRows(), err);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(tenth, nullptr) << err;
    for (int a = 15; a < 50; ++a) EXPECT_LT(Relative(MeanRate(*tenth, a), MeanRate(*one, a)), 1e-10) << a;
}

// A row that ends above MaxAge + 1 stops the fitted rows; it still counts
// in n and in T_obs.
TEST(PTopalsFert, RowsEndingBeyondMaxAgeAreNotFitted) {
    FertData data = FiveYearRows();
    PTopalsFertBuildMethod m;
    m.m_ExtraInfo = Elements("3000,1,\"MAXAGE=44\"");
    std::string err;
    ASSERT_TRUE(m.Prepare(data, err)) << err;
    EXPECT_EQ(m.FittedRows(), 6);
    m.m_ExtraInfo = Elements("3000,1,\"MAXAGE=43\"");
    ASSERT_TRUE(m.Prepare(data, err)) << err;
    EXPECT_EQ(m.FittedRows(), 5);
}

// A row without a whole age inside it, or where the standard is 0 over all
// its ages, has a model rate of 0 and no log rate: it is left out of the
// fit instead of making the deviance NaN.
TEST(PTopalsFert, RowsOfZeroModelRateAreLeftOut) {
    const FertData noWholeAge = Rows({15, 20, 20.2, 25, 30, 35, 40, 45}, {20, 20.2, 20.7, 30, 35, 40, 45, 50},
                                     {0.015, 0.085, 0.09, 0.125, 0.105, 0.048, 0.012, 0.003});
    std::string err;
    PTopalsFertBuildMethod m;
    m.m_ExtraInfo = Elements("3000,1,\"PENALTY=10\"");
    ASSERT_TRUE(m.Prepare(noWholeAge, err)) << err;
    std::vector<double> alpha;
    double deviance = 0, dimension = 0;
    ASSERT_TRUE(m.FitAtPenalty(10, alpha, deviance, dimension, err)) << err;
    EXPECT_TRUE(std::isfinite(deviance));
    EXPECT_TRUE(std::isfinite(dimension));
    ASSERT_TRUE(m.BuildFromFR(noWholeAge, err)) << err;
    EXPECT_TRUE(std::isfinite(Total(m)));
}

struct MessageCase {
    const char* buildMethod;
    const char* message;
};

TEST(PTopalsFert, Messages) {
    Store(FertObject("PTZero", {15, 50}, {0, 0.1}, "HYBRID_FERT"));
    Store(FertObject("PTSelf", {15, 20, 25}, {0.1, 0.1, 0}, "PTOPALS:3000,\"PTSelf\""));
    const MessageCase cases[] = {
        {"PTOPALS:0", "Flat population must be positive"},
        {"PTOPALS:3000,0", "Flat standard must be positive"},
        {"PTOPALS:3000,\"Nobody\"", "Err: Fertility object Nobody does not exist in the pool."},
        {"PTOPALS:\"NoCurve\"", "Err: PCurve object NoCurve does not exist in the pool."},
        {"PTOPALS:3000,\"PTZero\"", "PTOPALS: standard rates sum to 0 over the data ages"},
        {"PTOPALS:3000,1,\"MINAGE=55\"", "PTOPALS: MinAge must be below MaxAge"},
        {"PTOPALS:3000,1,\"PENALTY=fast\"", "Problem parsing value of Penalty extra info element :fast"},
        {"PTOPALS:3000,1,\"INFOTYPE=GCV\"", "Unknown InfoType: GCV"},
        {"PTOPALS:3000,1,\"DEGREE=-1\"", "BSpline degree less than zero: -1"},
        {"PTOPALS:3000,1,\"ORDER=0.5\"", "Penalty order non-positive: 0.5"},
        {"PTOPALS:3000,1,\"ORDER=29\"", "Difference order exceeds BSpline basis number"},
        {"PTOPALS:3000,1,\"KNOTSPACING=0\"", "Non-positive knot spacing: 0"},
        {"PTOPALS:3000,1,\"KNOTS=15|x\"", "Problem converting knot point x to a float"},
        {"PTOPALS:3000,1,\"KNOTS=30|15\"", "Knots must be not decreasing"},
        {"PTOPALS:3000,1,\"MAXITS=0\"", "Non-positive MaxIts: 0"},
        {"PTOPALS:3000,1,\"MAXITS=101\"", "Err: MaxIts above 100: 101"},
        {"PTOPALS:3000,1,\"MAXAGE=201\"", "Err: PTOPALS: MaxAge 201 is above 200, the highest age it fits."},
        {"PTOPALS:3000,1,\"KNOTSPACING=0.1\"",
         "Err: PTOPALS: 551 knots of degree 1 give 551 basis functions; at most 64 can be fitted."},
        {"PTOPALS:3000,1,\"MAXITS\"", "Problem parsing extra info element:MAXITS"},
        {"PTOPALS:3000,1,\"STD=1\"", "Unknown parameter in extra info element STD=1"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.buildMethod);
        std::string err;
        EXPECT_EQ(BuiltFrom(c.buildMethod, FiveYearRows(), err), nullptr);
        EXPECT_EQ(err, c.message);
    }
    std::string err;
    FertData none = FiveYearRows();
    none.fr.assign(none.fr.size(), 0.0);
    EXPECT_EQ(BuiltFrom("PTOPALS", none, err), nullptr);
    EXPECT_EQ(err, "PTOPALS: observed rates must have a positive total");

    // A standard whose one-year mean is negative at 12: a calibrated spline
    // whose first weight is below 0.
    StoreCSData("CSShape", Shape());
    Store(FertObject("PTNegative", {15, 20, 25, 30, 35, 40, 45}, {0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003},
                     "CALIBRATED_SPLINE:1,\"CSShape\""));
    const FertData from12 = Rows({12, 15, 20, 25, 30, 35, 40, 45}, {15, 20, 25, 30, 35, 40, 45, 50},
                                 {0.002, 0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003});
    EXPECT_EQ(BuiltFrom("PTOPALS:3000,\"PTNegative\"", from12, err), nullptr);
    EXPECT_EQ(err, "Negative standard fertility rate");

    // A standard that names its own object.
    double total = 0;
    EXPECT_FALSE(TotalFertRate("PTSelf", total, err));
    EXPECT_EQ(err,
              "Err: Object PTSelf of type FERTILITY was requested while it is being built: it refers to itself, "
              "directly or through other objects.");
}

}  // namespace
