#include "population/pclm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "numeric/penalty_search.h"
#include "population/composite_link.h"
#include "population/pcurve_pool.h"
#include "population/pcurve_testing.h"
#include "store/store.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using pcurve_testing::At;
using pcurve_testing::Column;
using pcurve_testing::FiveYearRows;
using pcurve_testing::Rows;
using pcurve_testing::StoredPCurve;
const auto Build = pcurve_testing::BuildFromText;

const std::vector<double> kEighteen = {6210, 6490, 6700, 6930, 7350, 7160, 6720, 6340, 6510,
                                       6780, 6620, 6150, 5540, 4720, 3980, 3100, 2150, 2010};

PropertyTable Table(const PCurveBuildMethod& method) {
    PropertyTable table;
    std::string err;
    EXPECT_TRUE(method.GetParametersTable(table, err)) << err;
    return table;
}

double Value(const PropertyTable& table, const char* key) {
    const std::vector<double> values = Column(table, key);
    EXPECT_EQ(values.size(), 1u) << key;
    return values.empty() ? std::nan("") : values[0];
}

double Year(const PCurveBuildMethod& method, int age) {
    return At(method, age + 1).cumulative - At(method, age).cumulative;
}

// References from R 4.2.2 with splines, by these commands, run once:
//   library(splines)
//   y <- c(6210, 6490, 6700, 6930, 7350, 7160, 6720, 6340, 6510, 6780, 6620, 6150, 5540, 4720,
//          3980, 3100, 2150, 2010); n <- 18; A <- 111
//   C <- matrix(0, n, A); for (j in 1:n) C[j, (5*(j-1)+1):(if (j < n) 5*j else A)] <- 1
//   fit <- function(B, P, lambda, coef, its) { for (s in 1:its) {
//     gam <- exp(B %*% coef); mu <- as.vector(C %*% gam); X <- (C %*% (as.vector(gam) * B)) / mu
//     M <- t(X) %*% (mu * X); z <- t(X) %*% (y - mu) + M %*% coef
//     e <- svd(M + lambda * P); k <- e$d >= 1e-10 * max(e$d)
//     H <- e$v[, k] %*% (t(e$u[, k]) / e$d[k]); coef <- H %*% z }
//     list(ed = sum(diag((mu * X) %*% H %*% t(X))),
//          dev = 2 * sum(ifelse(y > 0, y * log(y / mu), 0) - (y - mu)), gam = exp(B %*% coef)) }
//   bp <- c(seq(0, 107.5, by = 2.5), 110)
//   B <- splineDesign(c(rep(0, 3), bp, rep(110, 3)), 0:110, ord = 4)
//   P <- crossprod(diff(diag(47), differences = 2))
//   fit(B, P, 100, qr.solve(B, rep(log(sum(y) / A), A)), 60)              # PCLM, converged
//   fit(diag(A), crossprod(diff(diag(A), differences = 2)), lambda,
//       rep(log(sum(y) / A), A), its)                                      # PCLM2015
// and for the groups to 80+ (the last two joined) with A = 101, from
// ln(T/101). PCLM's own start (least squares on a hybrid exponential curve)
// is not R's, so its case has converged: 60 steps.
struct RCase {
    const char* text;
    std::vector<double> groups;
    double dev, dim;
    std::vector<std::pair<int, double>> years;  // age, persons
};
const RCase kR[] = {
    {"PCLM:\"PENALTY=100\",\"MAXITS=60\"", kEighteen, 0.132667009110, 16.9950777714,
     {{0, 1208.64090579}, {50, 1351.67932561}, {100, 24.0827467064}}},
    {"PCLM2015:\"PENALTY=1\"", kEighteen, 13.2147036977, 17.9994405197, {{0, 1219.4889852628}}},
    {"PCLM2015:\"PENALTY=100\"", kEighteen, 13.1966358508, 17.9445847455, {{0, 1219.4554848571}}},
    // One Newton step from ln(T/111).
    {"PCLM2015:\"PENALTY=100\",\"MAXITS=1\"", kEighteen, 46268.2377249401, 17.9339200799, {{0, 1276.4467578881}}},
    // One step from ln(T/101): the start of groups to 80+ under MAXAGE=100.
    {"PCLM2015:\"PENALTY=100\",\"MAXITS=1\",\"MAXAGE=100\"",
     {6210, 6490, 6700, 6930, 7350, 7160, 6720, 6340, 6510, 6780, 6620, 6150, 5540, 4720, 3980, 3100, 4160},
     27560.6010905510, 16.9437808646, {{0, 1243.9853897380}, {100, 335.5799109554}}},
};

TEST(Pclm, AgreesWithR) {
    for (const RCase& c : kR) {
        SCOPED_TRACE(c.text);
        std::string err;
        const auto method = Build(c.text, FiveYearRows(c.groups), err);
        ASSERT_NE(method, nullptr) << err;
        const PropertyTable table = Table(*method);
        EXPECT_NEAR(Value(table, "Dev"), c.dev, 1e-8 * c.dev);
        EXPECT_NEAR(Value(table, "Dim"), c.dim, 1e-8 * c.dim);
        for (const auto& [age, persons] : c.years) EXPECT_NEAR(Year(*method, age), persons, 1e-6 * persons) << age;
    }
    // The converged Poisson fit keeps the total.
    std::string err;
    const auto method = Build(kR[0].text, FiveYearRows(kEighteen), err);
    ASSERT_NE(method, nullptr) << err;
    EXPECT_NEAR(At(*method, kInf).cumulative, 101460.0, 1e-8 * 101460.0);
}

// Once Newton's steps reach the rounding floor the fit ends: more steps
// allowed give the same fit.
TEST(Pclm, StepsBeyondConvergenceChangeNothing) {
    for (const char* model : {"PCLM", "PCLM2015"}) {
        SCOPED_TRACE(model);
        std::string err;
        const std::string text = std::string(model) + ":\"PENALTY=100\",\"MAXITS=";
        const auto forty = Build(text + "40\"", FiveYearRows(kEighteen), err);
        const auto hundred = Build(text + "100\"", FiveYearRows(kEighteen), err);
        ASSERT_NE(forty, nullptr) << err;
        ASSERT_NE(hundred, nullptr) << err;
        for (const char* key : {"Dev", "Dim"}) {
            const double a = Value(Table(*forty), key), b = Value(Table(*hundred), key);
            EXPECT_NEAR(a, b, 1e-10 * b) << key;
        }
        for (int age : {0, 40, 90}) EXPECT_NEAR(Year(*forty, age), Year(*hundred, age), 1e-10 * Year(*hundred, age));
    }
}

TEST(Pclm, UnbuiltModelsAnswerAsTheirUnbuiltCurve) {
    for (const char* name : {"PCLM", "PCLM2015"}) {
        SCOPED_TRACE(name);
        const auto method = CreatePCurveBuildMethod(name);
        ASSERT_NE(method, nullptr);
        double density = 0, cumulative = 0;
        std::string err;
        EXPECT_FALSE(method->GetNumber(5, density, cumulative, err));
        EXPECT_EQ(err, "HybridExponentialPCurveBuildMethod:: m_X has zero size.");
        const PropertyTable table = Table(*method);
        EXPECT_EQ(Value(table, "Penalty"), -1.0);
        EXPECT_EQ(Value(table, "Order"), 2.0);
        EXPECT_FALSE(table.Contains("Knots"));
    }
}

// The options of both models on the 18 groups: the breakpoints (PCLM's
// "Knots"), the last single age of the final curve, the penalty and the
// criterion of the fit. The cases about the ages fit at a given penalty.
TEST(Pclm, Options) {
    struct Case {
        const char* text;
        int breakpoints;  // PCLM's "Knots", -1 for PCLM2015
        double firstBreak, lastBreaks[2];
        int lastAge;
        double penalty;   // -1: any the search chose
        int infoType;
    };
    const Case cases[] = {
        {"PCLM", 45, 0, {107.5, 110}, 110, -1, kPclmBic},
        {"PCLM:\"MAXAGE=100\",\"PENALTY=100\"", 41, 0, {97.5, 100}, 100, 100, kPclmBic},
        {"PCLM:\"MAXAGE=101\",\"PENALTY=100\"", 42, 0, {100, 101}, 101, 100, kPclmBic},
        // KNOTS then MAXAGE: automatic breakpoints to the new MaxAge; MAXAGE
        // then KNOTS: the knots, MaxAge their last one truncated.
        {"PCLM:\"KNOTS=0|50|99.5\",\"MAXAGE=90\",\"PENALTY=100\"", 37, 0, {87.5, 90}, 90, 100, kPclmBic},
        {"PCLM:\"MAXAGE=90\",\"KNOTS=0|50|99.5\",\"PENALTY=100\"", 3, 0, {50, 99.5}, 99, 100, kPclmBic},
        {"PCLM:\"PENALTY=aic\"", 45, 0, {107.5, 110}, 110, -1, kPclmAic},
        {"PCLM:\"PENALTY=AICC\"", 45, 0, {107.5, 110}, 110, -1, kPclmAicc},
        {"PCLM:\"PENALTY=5\"", 45, 0, {107.5, 110}, 110, 5, kPclmBic},
        {"PCLM:\"INFOTYPE=hqc\",\"PENALTY=-3\"", 45, 0, {107.5, 110}, 110, -1, kPclmHqc},
        {"PCLM:\"MINAGE=-1\",\"PENALTY=100\"", 46, -1, {109, 110}, 110, 100, kPclmBic},
        {"PCLM:\"KNOTSPACING=10\",\"PENALTY=100\"", 12, 0, {100, 110}, 110, 100, kPclmBic},
        {"PCLM:\"DEGREE=-0.5\",\"PENALTY=100\"", 45, 0, {107.5, 110}, 110, 100, kPclmBic},
        {"PCLM2015", -1, 0, {0, 0}, 110, -1, kPclmAic},
        {"PCLM2015:\"MAXAGE=100\",\"PENALTY=100\"", -1, 0, {0, 0}, 100, 100, kPclmAic},
        {"PCLM2015:\"PENALTY=bic\"", -1, 0, {0, 0}, 110, -1, kPclmBic},
        {"PCLM2015:\"PENALTY=5\",\"INFOTYPE=AICc\"", -1, 0, {0, 0}, 110, 5, kPclmAicc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        const auto method = Build(c.text, FiveYearRows(kEighteen), err);
        ASSERT_NE(method, nullptr) << err;
        const PropertyTable table = Table(*method);
        if (c.breakpoints >= 0) {
            const std::vector<double> knots = Column(table, "Knots");
            ASSERT_EQ(knots.size(), static_cast<std::size_t>(c.breakpoints));
            EXPECT_EQ(knots.front(), c.firstBreak);
            EXPECT_EQ(knots[knots.size() - 2], c.lastBreaks[0]);
            EXPECT_EQ(knots.back(), c.lastBreaks[1]);
            EXPECT_EQ(Value(table, "Degree"), std::string(c.text).find("DEGREE") != std::string::npos ? 0.0 : 3.0);
        } else {
            EXPECT_FALSE(table.Contains("Knots"));
            EXPECT_FALSE(table.Contains("Degree"));
        }
        // One-year rows 0 .. lastAge: persons in the last one, none beyond.
        EXPECT_GT(At(*method, c.lastAge + 0.5).density, 0.0);
        EXPECT_EQ(At(*method, c.lastAge + 1.5).density, 0.0);
        const double penalty = Value(table, "Penalty");
        if (c.penalty >= 0) {
            EXPECT_EQ(penalty, c.penalty);
            EXPECT_EQ(static_cast<const CompositeLinkPCurveBuildMethod&>(*method).TrialFits(), 1);
        } else {
            EXPECT_GT(penalty, 0.0);
            EXPECT_GT(static_cast<const CompositeLinkPCurveBuildMethod&>(*method).TrialFits(), 5);
        }
        // PCLM2015's dimension at the penalty 5 is above n - 1 = 17: AICc is +infinity.
        const double info = InfoCriterion(c.infoType, Value(table, "Dev"), Value(table, "Dim"), 18);
        EXPECT_EQ(std::isinf(info), c.infoType == kPclmAicc && c.penalty == 5);
        if (std::isinf(info)) {
            EXPECT_EQ(Value(table, "Info"), info);
        } else {
            EXPECT_NEAR(Value(table, "Info"), info, 1e-12 * info);
        }
    }
}

TEST(Pclm, Messages) {
    struct Case { const char* text; PCurveData data; const char* message; };
    const PCurveData groups = FiveYearRows(kEighteen);
    const Case cases[] = {
        {"PCLM:\"PENALTY=fast\"", groups, "Problem parsing value of Penalty extra info element :fast"},
        {"PCLM:\"ORDER=0.9\"", groups, "Penalty order non-positive: 0.9"},
        {"PCLM2015:\"ORDER=-1\"", groups, "Penalty order non-positive: -1"},
        {"PCLM:\"ORDER=two\"", groups, "Problem parsing value of Order extra info element :two"},
        {"PCLM:\"DEGREE=0\",\"KNOTS=0|100\"", groups, "Difference order exceeds BSpline basis number"},
        {"PCLM:\"DEGREE=-2\"", groups, "BSpline degree less than zero: -2"},
        {"PCLM:\"DEGREE=25\"", groups, "Err: BSpline degree above 20: 25"},
        {"PCLM:\"MAXAGE=-1\"", groups, "MaxAge < 0"},
        {"PCLM:\"MAXAGE=old\"", groups, "Problem parsing value of MaxAge extra info element :old"},
        {"PCLM2015:\"MAXAGE=131\"", groups, "Err: MaxAge above 130: 131"},
        {"PCLM:\"MAXAGE=250\"", groups, "Err: MaxAge above 130: 250"},
        {"PCLM:\"MINAGE=young\"", groups, "Problem parsing value of MinAge extra info element :young"},
        {"PCLM:\"MINAGE=110\"", groups,
         "Err: PCLM: MinAge 110 is not below MaxAge 110, so there is no range for the knots."},
        {"PCLM:\"KNOTSPACING=0\"", groups, "Non-positive knot spacing: 0"},
        {"PCLM:\"KNOTSPACING=0.5\"", groups, "Err: PCLM: 221 breakpoints of degree 3 give more than 130 basis functions."},
        {"PCLM:\"KNOTS=\"", groups, "No knots specified in string "},
        {"PCLM:\"KNOTS=0|x|110\"", groups, "Problem converting knot point x to a float"},
        {"PCLM:\"KNOTS=0|60|50|110\"", groups, "Knots must be not decreasing"},
        {"PCLM:\"KNOTS=0|300\"", groups, "Err: PCLM: the knots end at age 300, above 130, the highest age it fits."},
        {"PCLM:\"INFOTYPE=GCV\"", groups, "Unknown InfoType: GCV"},
        {"PCLM:\"MAXITS=0\"", groups, "Non-positive MaxIts: 0"},
        {"PCLM2015:\"MAXITS=many\"", groups, "Problem parsing value of MaxIts extra info element :many"},
        {"PCLM:\"MAXITS=500\"", groups, "Err: MaxIts above 100: 500"},
        {"PCLM:\"ERRTYPE=gamma\"", groups, "Unknown ErrType: gamma"},
        {"PCLM:\"VAR=-5\"", groups, "Flat variance must be positive"},
        {"PCLM:\"VAR=Nobody\"", groups, "Err: PCurve object Nobody does not exist in the pool."},
        {"PCLM:\"SMOOTH=1\"", groups, "Unknown parameter in extra info element SMOOTH=1"},
        {"PCLM2015:\"DEGREE=2\"", groups, "Unknown parameter in extra info element DEGREE=2"},
        {"PCLM2015:\"KNOTS=0|50|110\"", groups, "Unknown parameter in extra info element KNOTS=0|50|110"},
        {"PCLM2015:\"MAXAGE=0\"", groups, "Difference order exceeds BSpline basis number"},
        {"PCLM:MAXITS=5", groups, "Problem parsing extra info element:"},
        // Ages the model does not reach.
        {"PCLM:\"MINAGE=20\"", groups,
         "Err: PCLM: the group from age 0 holds 6210 persons but covers no age with a non-zero basis row."},
        {"PCLM:\"MAXAGE=80\"", groups,
         "Err: PCLM: the group from age 85 holds 2010 persons but covers no age with a non-zero basis row."},
        {"PCLM2015:\"MAXAGE=80\"", groups,
         "Err: PCLM2015: the group from age 85 holds 2010 persons but covers no age from 0 to 80."},
        // The start value ln(T/m) of PCLM2015.
        {"PCLM2015", FiveYearRows({0, 0, 0}), "Err: PCLM2015: the groups hold 0 persons; the start value ln(T/m) "
                                              "needs a positive total T."},
        {"PCLM2015", Rows({0.5}, {1}, {10}),
         "Err: PCLM2015: no age from 0 to 110 lies between the first group's start 0.5 and the last group's end 1; "
         "the start value ln(T/m) needs such ages."},
        {"PCLM", PCurveData{}, "Problem with estimating initial condition: Empty pcurve"},
        {"PCLM", FiveYearRows({100, -5, 100}),
         "Err: PCLM: the group from age 5 holds -5 persons; counts must be numbers of at least 0."},
        {"PCLM2015", FiveYearRows({100, std::nan(""), 100}),
         "Err: PCLM2015: the group from age 5 holds nan persons; counts must be numbers of at least 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(Build(c.text, c.data, err), nullptr);
        EXPECT_EQ(err, c.message);
    }
    // A single difference on two ages is a fit.
    std::string err;
    EXPECT_NE(Build("PCLM2015:\"MAXAGE=1\",\"ORDER=1\"", Rows({0, 1}, {1, kInf}, {100, 50}), err), nullptr) << err;
}

// A group of nobody adds 2 mu_j to the Poisson deviance, mu_j the persons
// the fit gives its ages; in the converged fits the final curve holds them.
TEST(Pclm, AZeroGroupAddsTwiceItsFittedPersonsToTheDeviance) {
    std::vector<double> groups = kEighteen;
    groups[7] = 0;
    for (const char* text : {"PCLM:\"PENALTY=100\",\"MAXITS=60\"", "PCLM2015:\"PENALTY=100\",\"MAXITS=60\""}) {
        SCOPED_TRACE(text);
        const PCurveData data = FiveYearRows(groups);
        std::string err;
        const auto method = Build(text, data, err);
        ASSERT_NE(method, nullptr) << err;
        double others = 0, zero = 0;
        for (int j = 0; j < data.m_N; ++j) {
            const double mu = At(*method, std::min(data.m_Xend[j], 111.0)).cumulative - At(*method, data.m_X[j]).cumulative;
            const double y = data.m_Number[j];
            if (y > 0) {
                others += 2 * (y * std::log(y / mu) - (y - mu));
            } else {
                zero = mu;
            }
        }
        EXPECT_GT(zero, 10.0);
        EXPECT_NEAR(Value(Table(*method), "Dev"), others + 2 * zero, 1e-6);
    }
}

// Data for ages 15-49 only: nobody outside them, and the total kept.
TEST(Pclm, ClosedDataHoldNobodyOutsideTheirAges) {
    const std::vector<double> groups = {500, 800, 900, 700, 500, 300, 100};
    for (const char* text : {"PCLM:\"MAXITS=60\",\"PENALTY=100\"", "PCLM2015:\"MAXITS=60\",\"PENALTY=100\""}) {
        SCOPED_TRACE(text);
        std::string err;
        const auto method = Build(text, FiveYearRows(groups, 15, true), err);
        ASSERT_NE(method, nullptr) << err;
        EXPECT_EQ(At(*method, 15).cumulative, 0.0);
        EXPECT_EQ(At(*method, 14.5).density, 0.0);
        EXPECT_EQ(At(*method, 50.5).density, 0.0);
        EXPECT_NEAR(At(*method, 50).cumulative, 3800.0, 1e-8 * 3800);
        EXPECT_NEAR(At(*method, kInf).cumulative, 3800.0, 1e-8 * 3800);
    }
}

// 18 groups from exp(6.9078 - 0.02 age) have an exact log-linear fit, so
// their criterion keeps falling as the penalty grows: the bracket's cap or a
// penalty beyond the numbers ends the search at the best penalty tried.
TEST(Pclm, ACriterionThatKeepsFallingEndsAtAFinitePenalty) {
    std::vector<double> groups;
    for (int g = 0; g < 18; ++g) {
        double n = 0;
        for (int a = 5 * g; a < (g < 17 ? 5 * g + 5 : 111); ++a) n += std::exp(6.9078 - 0.02 * (a + 0.5));
        groups.push_back(n);
    }
    for (const char* text : {"PCLM:\"PENALTY=aic\"", "PCLM2015"}) {
        SCOPED_TRACE(text);
        std::string err;
        const auto method = Build(text, FiveYearRows(groups), err);
        ASSERT_NE(method, nullptr) << err;
        const double penalty = Value(Table(*method), "Penalty");
        EXPECT_TRUE(std::isfinite(penalty));
        EXPECT_GT(penalty, 500.0);
        for (int a = 0; a <= 111; ++a) {
            const double year = Year(*method, a);
            EXPECT_TRUE(std::isfinite(year)) << a;
        }
        EXPECT_TRUE(std::isfinite(At(*method, kInf).cumulative));
    }
}

// The AICc correction 2 ED (ED + 1)/(n - ED - 1) has its pole at ED = n - 1:
// from there on the criterion is +infinity. The other criteria by hand.
TEST(Pclm, InfoCriteria) {
    struct Case { int type; double dev, ed; int n; double value; };
    const Case cases[] = {
        {kPclmAicc, 10, 17, 18, kInf},
        {kPclmAicc, 10, 17.5, 18, kInf},
        {kPclmAicc, 10, 16.5, 18, 10 + 33 + 2 * 16.5 * 17.5 / 0.5},
        {kPclmAic, 10, 16.5, 18, 43},
        {kPclmBic, 10, 4, 18, 10 + 4 * std::log(18.0)},
        {kPclmHqc, 10, 4, 18, 10 + 8 * std::log(std::log(18.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_DOUBLE_EQ(InfoCriterion(c.type, c.dev, c.ed, c.n), c.value);
    }
    EXPECT_TRUE(std::isnan(InfoCriterion(kPclmBic, 10, 4, 0)));
    EXPECT_TRUE(std::isnan(InfoCriterion(kPclmHqc, 10, 4, 1)));
}

// The models' search rule collapses by the count of halvings: when f(500
// 2^-k) > f(100) for k = 0 .. 19, the penalty is 100 whatever comes after.
TEST(Pclm, SearchRuleCollapsesToTheStartAfterTwentyHalvings) {
    const double last = 500.0 / (1 << 20);
    const LineFunction dip = [last](double lambda, double& value, std::string&) {
        value = lambda == 100.0 ? 0.0 : lambda <= last ? -1.0 : 1.0;
        return true;
    };
    PenaltyChoice choice;
    std::string err;
    ASSERT_TRUE(SearchPenalty(dip, CompositeLinkSearchRule(), choice, err)) << err;
    EXPECT_EQ(choice.penalty, 100.0);
}

std::vector<double> Starts() {
    std::vector<double> starts;
    for (int g = 0; g < 18; ++g) starts.push_back(5.0 * g);
    return starts;
}

TEST(Pclm, VariancesFromAPopulationCurve) {
    // Nobody aged 35-39 in the curve of variances.
    std::vector<double> variances(18, 500.0);
    variances[7] = 0;
    const StoredPCurve var("PclmVar", Starts(), variances, "CONSTANT_DENSITY");
    std::string err;
    const auto normal = Build("PCLM:\"ERRTYPE=normal\",\"VAR=PclmVar\"", FiveYearRows(kEighteen), err);
    EXPECT_EQ(normal, nullptr);
    EXPECT_EQ(err, "Err: PCLM: the variance of the group from age 35 is 0; normal errors need a positive variance "
                   "in every group.");
    // Poisson errors do not read them.
    EXPECT_NE(Build("PCLM:\"VAR=PclmVar\"", FiveYearRows(kEighteen), err), nullptr) << err;
    // A normal fit with the variances of a curve that has persons everywhere.
    const StoredPCurve flat("PclmFlat", Starts(), std::vector<double>(18, 500.0), "CONSTANT_DENSITY");
    const auto fitted = Build("PCLM:\"ERRTYPE=NORMAL\",\"VAR=PclmFlat\",\"PENALTY=100\"", FiveYearRows(kEighteen), err);
    ASSERT_NE(fitted, nullptr) << err;
    EXPECT_NEAR(At(*fitted, kInf).cumulative, 101460.0, 0.01 * 101460);

    // A curve whose variances name itself meets the pool's guard.
    const StoredPCurve self("PclmSelf", Starts(), kEighteen, "PCLM:\"ERRTYPE=NORMAL\",\"VAR=PclmSelf\"");
    EXPECT_EQ(GetPCurve("PclmSelf", err), nullptr);
    EXPECT_EQ(err, PoolReentryMessage("PclmSelf", "PCURVE"));
}

}  // namespace
