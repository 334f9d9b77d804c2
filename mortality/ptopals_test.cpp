#include "mortality/ptopals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mortality/measures.h"
#include "mortality/testing.h"
#include "mortality/topals_testing.h"
#include "numeric/bspline.h"
#include "population/pcurve_pool.h"
#include "store/build_method.h"

namespace {

using namespace mortality_testing;
using namespace topals_testing;
using Matrix = PTopalsMortBuildMethod::Matrix;

// The fixture, at ages a = 0 .. 110 (the standard is StandardRate): the
// schedule the data come from, the observed one-year rates (the schedule
// with a wave) and the persons of each year.
double Schedule(int a) { return (a == 0 ? 0.004 : 0.0) + 4e-4 + 1.5e-5 * std::exp(0.1 * a); }
double Observed(int a) { return Schedule(a) * (1 + 0.15 * std::sin(1.7 * a)); }
double Persons(int a) { return 20000 * std::exp(-0.03 * a) + 100; }

// Persons(a) in each year 0 .. 110 and 100 in the open row from 111.
Object PopulationObject(const std::string& name) {
    std::vector<double> numbers;
    for (int a = 0; a <= 110; ++a) numbers.push_back(Persons(a));
    numbers.push_back(100);
    return OneYearPCurve(name, numbers);
}

MortData Rows(const std::vector<double>& x, const std::vector<double>& xend, const std::vector<double>& rates) {
    MortData d;
    d.x = x;
    d.xend = xend;
    d.value = rates;
    d.use.assign(x.size(), 1.0);
    d.n = static_cast<std::uint32_t>(x.size());
    return d;
}

MortData OneYearData() {
    std::vector<double> x, xend, rates;
    for (int a = 0; a <= 110; ++a) {
        x.push_back(a);
        xend.push_back(a + 1);
        rates.push_back(Observed(a));
    }
    return Rows(x, xend, rates);
}

// The schedule in 0-1, 1-4, 4-7, then five-year groups from 7 to 107 and an
// open group from 107: each group's rate is that of the schedule with a
// constant force in each year (deaths over person-years, up to 111), times
// a wave.
MortData GroupedData() {
    std::vector<double> l{1.0}, t{0.0};
    for (int a = 0; a <= 110; ++a) {
        l.push_back(l.back() * std::exp(-Schedule(a)));
        t.push_back(t.back() + (l[a] - l[a + 1]) / Schedule(a));
    }
    std::vector<double> starts{0, 1, 4};
    for (int a = 7; a <= 107; a += 5) starts.push_back(a);
    std::vector<double> x, xend, rates;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const bool open = i + 1 == starts.size();
        const int d = static_cast<int>(starts[i]);
        const int e = open ? 111 : static_cast<int>(starts[i + 1]);
        x.push_back(d);
        xend.push_back(open ? kInf : e);
        rates.push_back((l[d] - l[e]) / (t[e] - t[d]) * (1 + 0.1 * std::sin(2.3 * i)));
    }
    return Rows(x, xend, rates);
}

void SetExtraInfo(MortBuildMethod& m, const std::string& extraInfo) {
    std::string name, err;
    m.m_ExtraInfo.clear();
    ASSERT_TRUE(ParseBuildMethod("PTOPALS:" + extraInfo, name, m.m_ExtraInfo, err)) << err;
}

std::vector<double> Row(const PropertyTable& table, const std::string& name) {
    const PropertyVector* values = table.Find(name);
    return values == nullptr ? std::vector<double>{} : ToDoubleVector(*values);
}

// The first-difference penalty D'D of K coefficients.
Matrix FirstDifferencePenalty(std::size_t k) {
    Matrix p(k, std::vector<double>(k, 0.0));
    for (std::size_t i = 0; i + 1 < k; ++i) {
        p[i][i] += 1;
        p[i + 1][i + 1] += 1;
        p[i][i + 1] -= 1;
        p[i + 1][i] -= 1;
    }
    return p;
}

class PTopalsTest : public ::testing::Test {
protected:
    Stored m_Standard{StandardObject("PtStd")};
    Stored m_Population{PopulationObject("PtPop")};
};

// The penalised fit against R 4.2.2 (package splines), one-year data with
// penalty 10, difference order 1, degree 1, the breakpoints 0, 1, 3, ...,
// 109, 110 and 20 scoring steps. For one-year intervals the model rates are
// the one-year rates and the design is the basis, so R needs no grouping:
//
//   a <- 0:110
//   std <- ifelse(a == 0, 0.005, 0) + 3e-4 + 2e-5 * exp(0.095 * a)
//   mu <- ifelse(a == 0, 0.004, 0) + 4e-4 + 1.5e-5 * exp(0.1 * a)
//   y <- mu * (1 + 0.15 * sin(1.7 * a)); E <- 20000 * exp(-0.03 * a) + 100
//   bp <- c(0, seq(1, 109, by = 2), 110)
//   B <- splineDesign(c(0, bp, 110), a, ord = 2); K <- ncol(B)
//   D <- diff(diag(K), differences = 1); P <- t(D) %*% D; lambda <- 10
//   alpha <- rep(log(sum(E * y) / sum(E * std)), K)
//   for (it in 1:20) {
//     M <- as.vector(pmin(std * exp(B %*% alpha), 1)); X <- B; W <- E * M
//     F <- t(X) %*% (W * X); b <- t(X) %*% (E * (y - M)) + F %*% alpha
//     F <- F + lambda * P; H <- solve(F); alpha <- solve(F, b)
//   }
//   edf <- sum(W * rowSums((X %*% H) * X)); dev <- -2 * sum(E * (y * log(M) - M))
//
// printed with sprintf("%.17g").
constexpr double kRAlpha[] = {
    -0.15434477614144482, 0.13532638731963872, 0.19108154094137983, 0.25036779688081151,
    0.22193440624962918, 0.23639014296110195, 0.2165980546750276, 0.20760822193497461,
    0.20337892359096724, 0.17473075021045151, 0.18299617199423832, 0.14053038538277932,
    0.15546750556043679, 0.10728028082727624, 0.12227678704551073, 0.077471059533236547,
    0.086192334406891474, 0.05365897120186703, 0.050617331521301503, 0.037848711908206045,
    0.018940218154854457, 0.030656916101296505, -0.0057699173087043757, 0.030676794349261998,
    -0.020662987908009873, 0.03445902650147939, -0.022978337556607154, 0.037337576457452927,
    -0.01049611022809324, 0.035062135277270937, 0.01713468871189806, 0.025891022668499297,
    0.056740797045832084, 0.012423217797981943, 0.10094474525630433, 0.0020739104421059269,
    0.13952658491510639, 0.0051108164026572346, 0.16260353963492022, 0.03018623852966016,
    0.16427656739028285, 0.079313987906836345, 0.14535020734448229, 0.14557662297529086,
    0.11422457756618604, 0.21534636935009135, 0.085330209261267956, 0.27341781593377457,
    0.074809171156986307, 0.30793380061868802, 0.094336615612697058, 0.3134336694984261,
    0.1455996916108302, 0.29369971023558822, 0.20900132449543174, 0.32118810863396746,
    0.10370134074563289};
constexpr double kRDeviance = 57278.392831589146;
constexpr double kREdf = 37.500679731944281;

TEST_F(PTopalsTest, PenalizedFitMatchesR) {
    PTopalsMortBuildMethod m;
    SetExtraInfo(m, "\"PtPop\",\"PtStd\",\"PENALTY=10\"");
    std::string err;
    ASSERT_TRUE(m.Prepare(OneYearData(), err)) << err;
    std::vector<double> alpha;
    double deviance = 0, edf = 0;
    ASSERT_TRUE(m.PenalizedFit(10, alpha, deviance, edf, err)) << err;
    ASSERT_EQ(alpha.size(), std::size(kRAlpha));
    for (std::size_t j = 0; j < alpha.size(); ++j) {
        EXPECT_NEAR(alpha[j], kRAlpha[j], 1e-8 * std::abs(kRAlpha[j])) << "coefficient " << j;
    }
    EXPECT_NEAR(deviance, kRDeviance, 1e-8 * kRDeviance);
    EXPECT_NEAR(edf, kREdf, 1e-8 * kREdf);

    // The built curve's one-year rates are standard x exp(B alpha).
    ASSERT_TRUE(m.FitCoefficients(err) && m.BuildCurve(err)) << err;
    EXPECT_EQ(m.FitCount(), 1);
    BSplines basis(1);
    std::vector<double> breakpoints{0};
    for (int k = 1; k <= 109; k += 2) breakpoints.push_back(k);
    breakpoints.push_back(110);
    ASSERT_TRUE(basis.SetKnots(breakpoints, err)) << err;
    for (int a = 0; a <= 110; ++a) {
        std::vector<double> b;
        ASSERT_TRUE(basis.Evaluate(a, b, err)) << err;
        double eta = 0;
        for (std::size_t j = 0; j < b.size(); ++j) eta += b[j] * kRAlpha[j];
        const double expected = StandardRate(a) * std::exp(eta);
        double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
        ASSERT_TRUE(m.SF(a, s0, y0, err) && m.SF(a + 1, s1, y1, err)) << err;
        EXPECT_NEAR((s0 - s1) / (y1 - y0), expected, 1e-6 * expected) << "at age " << a;
    }
}

// Grouped data: each design row is d ln M_i / d alpha, as central
// differences of the model rates show (steps of 1e-5 in one coefficient),
// and the fitted coefficients solve the penalised score equations
// X'E(y - M) = lambda P alpha. The derivative of l[d] by mu[a] (a < d) is
// -l[d]; with +l[d] both fail for every group wider than one year.
TEST_F(PTopalsTest, GroupedDesignIsTheDerivativeAndTheFitSolvesTheScore) {
    const MortData data = GroupedData();
    for (double lambda : {1.0, 10.0}) {
        SCOPED_TRACE(lambda);
        PTopalsMortBuildMethod m;
        SetExtraInfo(m, "\"PtPop\",\"PtStd\",\"PENALTY=" + FormatNumber(lambda) + "\"");
        std::string err;
        ASSERT_TRUE(m.Prepare(data, err)) << err;
        ASSERT_TRUE(m.FitCoefficients(err)) << err;
        const std::vector<double> alpha = m.Coefficients();
        const std::size_t k = alpha.size();
        ASSERT_EQ(k, 57u);

        std::vector<double> mu, rates;
        Matrix design;
        m.ModelRates(alpha, mu);
        ASSERT_TRUE(m.GroupedRates(mu, rates, design, err)) << err;
        for (std::size_t j = 0; j < k; ++j) {
            std::vector<double> up = alpha, down = alpha, mup, mdown, rup, rdown;
            up[j] += 1e-5;
            down[j] -= 1e-5;
            Matrix unused;
            m.ModelRates(up, mup);
            m.ModelRates(down, mdown);
            ASSERT_TRUE(m.GroupedRates(mup, rup, unused, err) && m.GroupedRates(mdown, rdown, unused, err)) << err;
            for (std::uint32_t i = 0; i < data.n; ++i) {
                const double difference = (rup[i] - rdown[i]) / 2e-5 / rates[i];
                EXPECT_NEAR(design[i][j], difference, 1e-6) << "group " << i << ", coefficient " << j;
            }
        }

        std::vector<double> exposure;
        for (std::uint32_t i = 0; i < data.n; ++i) {
            double e = 0;
            ASSERT_TRUE(Number("PtPop", data.x[i], data.xend[i] - data.x[i], e, err)) << err;
            exposure.push_back(e);
        }
        const Matrix p = FirstDifferencePenalty(k);
        double scale = 0;
        std::vector<double> score(k, 0.0), penalty(k, 0.0);
        for (std::size_t j = 0; j < k; ++j) {
            for (std::uint32_t i = 0; i < data.n; ++i) {
                score[j] += design[i][j] * exposure[i] * (data.value[i] - rates[i]);
            }
            for (std::size_t c = 0; c < k; ++c) penalty[j] += lambda * p[j][c] * alpha[c];
            scale = std::max(scale, std::abs(penalty[j]));
        }
        for (std::size_t j = 0; j < k; ++j) EXPECT_NEAR(score[j], penalty[j], 1e-8 * scale) << "coefficient " << j;
    }
}

// An interval inside one year has no years of its own: its model rate is
// the one before (0.6 when it is the first) and its design row is 0. An open
// interval and one that ends beyond MaxAge + 1 count to MaxAge + 1.
TEST_F(PTopalsTest, SubYearAndOpenIntervals) {
    PTopalsMortBuildMethod m;
    SetExtraInfo(m, "3000,\"PtStd\",\"PENALTY=10\"");
    const MortData data = Rows({10.2, 20, 30.2, 100, 100}, {10.8, 30, 30.7, kInf, 150}, {0.01, 0.01, 0.01, 0.3, 0.3});
    std::string err;
    ASSERT_TRUE(m.Prepare(data, err)) << err;
    std::vector<double> alpha, mu, rates;
    ASSERT_TRUE(m.StartCoefficients(alpha, err)) << err;
    m.ModelRates(alpha, mu);
    Matrix design;
    ASSERT_TRUE(m.GroupedRates(mu, rates, design, err)) << err;
    EXPECT_EQ(rates[0], 0.6);
    EXPECT_EQ(rates[2], rates[1]);
    for (std::size_t j = 0; j < design[0].size(); ++j) {
        EXPECT_EQ(design[0][j], 0.0);
        EXPECT_EQ(design[2][j], 0.0);
        EXPECT_EQ(design[3][j], design[4][j]);
    }
    EXPECT_EQ(rates[3], rates[4]);
}

// Through the pool, the penalty chosen by BIC: finite, at least 2K/7 (16.29
// for K = 57), reported in the parameter table with the breakpoints.
TEST_F(PTopalsTest, AutomaticPenaltyThroughThePool) {
    const MortData data = GroupedData();
    std::vector<double> ages = data.x;
    const Stored curve(DeathRatesObject("PtAuto", ages, data.value, "PTOPALS:\"PtPop\",\"PtStd\""));
    PropertyMatrix params;
    std::string err;
    ASSERT_TRUE(GetMortParams("PtAuto", params, err)) << err;
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0][0].GetString(), "Penalty");
    const double penalty = params[0][1].GetDouble();
    EXPECT_TRUE(std::isfinite(penalty));
    EXPECT_GE(penalty, 2 * 57 / 7.0);
    EXPECT_EQ(params[1][0].GetString(), "Order");
    EXPECT_EQ(params[1][1].GetInt(), 1);
    EXPECT_EQ(params[2][0].GetString(), "Degree");
    EXPECT_EQ(params[3][0].GetString(), "Knots");
    EXPECT_EQ(params[3].size(), 58u);
    double rate = 0;
    ASSERT_TRUE(DeathRate("PtAuto", 60, 5, rate, err)) << err;
    EXPECT_NEAR(rate, Schedule(62), 0.2 * rate);
}

// What the parameter table reports after a build with the given elements.
struct TableCase {
    const char* extraInfo;
    double penalty;  // NaN: chosen, at least 2K/7
    int order, degree;
    std::vector<double> knots;
};

std::vector<double> Spaced(double spacing, int maxAge) {
    std::vector<double> knots{0};
    for (double k = 1; k < maxAge; k += spacing) knots.push_back(k);
    knots.push_back(maxAge);
    return knots;
}

TEST_F(PTopalsTest, SettingsAndTheParameterTable) {
    const double chosen = std::nan("");
    const TableCase cases[] = {
        // Defaults: flat standard 1, flat 3000 persons, BIC.
        {"", chosen, 1, 1, Spaced(2, 110)},
        {"\"PtPop\",\"PtStd\",\"PENALTY=0\"", 0, 1, 1, Spaced(2, 110)},
        {"\"PtPop\",\"PtStd\",\"PENALTY=aic\"", chosen, 1, 1, Spaced(2, 110)},
        {"\"PtPop\",\"PtStd\",\"DEGREE=0\",\"PENALTY=5\"", 5, 1, 0, Spaced(2, 110)},
        {"\"PtPop\",\"PtStd\",\"ORDER=2\",\"DEGREE=3\",\"PENALTY=5\"", 5, 2, 3, Spaced(2, 110)},
        {"\"PtPop\",\"PtStd\",\"KNOTSPACING=5\",\"PENALTY=5\"", 5, 1, 1, Spaced(5, 110)},
        {"\"PtPop\",\"PtStd\",\"KNOTSPACING=1\",\"PENALTY=5\"", 5, 1, 1, Spaced(1, 110)},
        {"\"PtPop\",\"PtStd\",\"KNOTS=0|10|40|110\",\"PENALTY=5\"", 5, 1, 1, {0, 10, 40, 110}},
        {"\"PtPop\",\"PtStd\",\"KNOTS=0|10|40|90\",\"MAXAGE=110\",\"PENALTY=5\"", 5, 1, 1, Spaced(2, 110)},
        {"\"PtPop\",\"PtStd\",\"MAXAGE=120\",\"KNOTSPACING=10\",\"PENALTY=5\"", 5, 1, 1, Spaced(10, 120)},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.extraInfo);
        PTopalsMortBuildMethod m;
        SetExtraInfo(m, c.extraInfo);
        std::string err;
        ASSERT_TRUE(m.BuildFromDR(GroupedData(), err)) << err;
        PropertyTable table;
        ASSERT_TRUE(m.GetParametersTable(table, err));
        const std::vector<double> penalty = Row(table, "Penalty");
        ASSERT_EQ(penalty.size(), 1u);
        if (std::isnan(c.penalty)) {
            EXPECT_GE(penalty[0], 2.0 * (c.knots.size() + c.degree - 1) / 7);
        } else {
            EXPECT_EQ(penalty[0], c.penalty);
        }
        EXPECT_EQ(table.Find("Order")->at(0).GetKind(), PropertyKind::Int);
        EXPECT_EQ(Row(table, "Order"), std::vector<double>{double(c.order)});
        EXPECT_EQ(Row(table, "Degree"), std::vector<double>{double(c.degree)});
        EXPECT_EQ(Row(table, "Knots"), c.knots);
        double s = 0, e0 = 0;
        ASSERT_TRUE(m.SF(kInf, s, e0, err)) << err;
        EXPECT_TRUE(std::isfinite(e0));
    }
}

// KNOTS sets MaxAge to its last breakpoint: MaxAge 90 leaves the groups
// from 92 on outside; MAXAGE=1 gives the breakpoints 0 and 1.
TEST_F(PTopalsTest, KnotsAndMaxAgeBoundTheData) {
    const struct {
        const char* extraInfo;
        std::vector<double> knots;
    } cases[] = {{"3000,\"PtStd\",\"KNOTS=0|10|40|90\"", {0, 10, 40, 90}}, {"3000,\"PtStd\",\"MAXAGE=1\"", {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraInfo);
        PTopalsMortBuildMethod m;
        SetExtraInfo(m, c.extraInfo);
        std::string err;
        ASSERT_TRUE(m.Prepare(GroupedData(), err)) << err;
        PropertyTable table;
        ASSERT_TRUE(m.GetParametersTable(table, err));
        EXPECT_EQ(Row(table, "Knots"), c.knots);
        EXPECT_FALSE(m.FitCoefficients(err));
        EXPECT_EQ(err, "DeathRate: Xbeg > AgeMax");
    }
}

struct MessageCase {
    const char* extraInfo;
    const char* message;
};

const MessageCase kRefused[] = {
    {"0", "Flat population must be positive"},
    {"3000,-1", "Flat standard must be positive"},
    {"\"NoPop\"", "Err: PCurve object NoPop does not exist in the pool."},
    {"3000,\"NoStd\"", "Err: Mortality object NoStd does not exist in the pool."},
    {"3000,\"PtZero\"", "Non-positive death rate in standard curve"},
    {"3000,1,\"MAXAGE=-1\"", "MaxAge < 0"},
    {"3000,1,\"MAXAGE=x\"", "Problem parsing value of MaxAge extra info element :x"},
    {"3000,1,\"MAXAGE=201\"", "Err: PTOPALS: MaxAge 201 is above 200, the highest age it fits."},
    {"3000,1,\"MINAGE=-1\"", "MinAge < 0"},
    {"3000,1,\"DEGREE=-1\"", "BSpline degree less than zero: -1"},
    {"3000,1,\"DEGREE=21\"", "Err: BSpline degree above 20: 21"},
    {"3000,1,\"DEGREE=x\"", "Problem parsing value of Degree extra info element :x"},
    {"3000,1,\"ORDER=-1\"", "Negative penalty order: -1"},
    {"3000,1,\"ORDER=57\"", "Difference order exceeds BSpline basis number"},
    {"3000,1,\"PENALTY=xyz\"", "Problem parsing value of Penalty extra info element :xyz"},
    {"3000,1,\"KNOTSPACING=0\"", "Non-positive knot spacing: 0"},
    {"3000,1,\"KNOTSPACING=0.1\"", "Err: PTOPALS: a knot spacing of 0.1 up to age 110 gives more than 130 basis "
                                  "functions."},
    {"3000,1,\"KNOTSPACING=0.5\"", "Err: PTOPALS: a knot spacing of 0.5 up to age 110 gives more than 130 basis "
                                  "functions."},
    {"3000,1,\"KNOTS=0|20|10\"", "Knots must be not decreasing"},
    {"3000,1,\"KNOTS=\"", "No knots specified in string "},
    {"3000,1,\"KNOTS=0|x\"", "Problem converting knot point x to a float"},
    {"3000,1,\"KNOTS=-5|-1\"", "MaxAge < 0"},
    {"3000,1,\"INFOTYPE=aicc\"", "Unknown InfoType: aicc"},
    {"3000,1,\"MAXITS=0\"", "Non-positive MaxIts: 0"},
    {"3000,1,\"MAXITS=101\"", "Err: MaxIts above 100: 101"},
    {"3000,1,\"ZZ=1\"", "Unknown parameter in extra info element ZZ=1"},
    {"3000,1,\"MAXITS\"", "Problem parsing extra info element:MAXITS"},
};

TEST_F(PTopalsTest, RefusedSettings) {
    double (*zeroAt7)(int) = [](int a) { return a == 7 ? 0.0 : StandardRate(a); };
    const Stored zero(StandardObject("PtZero", zeroAt7));
    std::string knots = "KNOTS=0";
    for (int k = 1; k < 131; ++k) knots += "|" + std::to_string(k * 0.8);
    const std::string tooMany = "3000,1,\"" + knots + "\"";
    std::vector<MessageCase> cases(std::begin(kRefused), std::end(kRefused));
    cases.push_back({tooMany.c_str(), "Err: PTOPALS: 131 knots of degree 1 give 131 basis functions; at most 130 "
                                      "can be fitted."});
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.extraInfo);
        PTopalsMortBuildMethod m;
        SetExtraInfo(m, c.extraInfo);
        std::string err;
        EXPECT_FALSE(m.BuildFromDR(GroupedData(), err));
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(m.IsBuilt());
    }
}

// Data the fit cannot use, and the builds it does not have. A refused
// rebuild keeps the curve of the build before it.
TEST_F(PTopalsTest, RefusedDataLeaveTheEarlierCurve) {
    PTopalsMortBuildMethod m;
    SetExtraInfo(m, "\"PtPop\",\"PtStd\",\"PENALTY=10\"");
    std::string err;
    ASSERT_TRUE(m.BuildFromDR(GroupedData(), err)) << err;
    double s0 = 0, y0 = 0;
    ASSERT_TRUE(m.SF(70, s0, y0, err)) << err;

    struct Bad {
        const char* what;
        MortData data;
        const char* message;
    };
    std::vector<Bad> bad;
    bad.push_back({"negative age", Rows({-1, 0}, {0, 1}, {0.01, 0.01}),
                   "Err: PTOPALS: the age interval from -1 starts below age 0."});
    bad.push_back({"negative rate", Rows({0, 1}, {1, 2}, {0.01, -0.01}),
                   "Err: PTOPALS: death rate -0.01 at age 1 must be a finite number of at least 0."});
    bad.push_back({"no deaths", Rows({0, 1}, {1, 2}, {0, 0}), "Non-positive weighted sum of observed rates"});
    bad.push_back({"no rows", MortData{}, "Non-positive weighted sum of observed rates"});
    bad.push_back({"beyond MaxAge", Rows({0, 110.5}, {110.5, kInf}, {0.01, 0.5}), "DeathRate: Xbeg > AgeMax"});
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(m.BuildFromDR(b.data, err));
        EXPECT_EQ(err, b.message);
        double s = 0, y = 0;
        ASSERT_TRUE(m.SF(70, s, y, err)) << err;
        EXPECT_EQ(s, s0);
        EXPECT_EQ(y, y0);
    }
    EXPECT_FALSE(m.BuildFromSF({1, kInf}, {0.99, 0}, 50, err));
    EXPECT_EQ(err, "BuildFromSF not yet implemented");
    EXPECT_FALSE(m.BuildFromDP(Rows({0, 1}, {1, kInf}, {0.01, 1}), 50, err));
    EXPECT_EQ(err, "BuildFromDP not yet implemented");

    PTopalsMortBuildMethod fresh;
    double s = 0, y = 0;
    EXPECT_FALSE(fresh.SF(10, s, y, err));
    EXPECT_EQ(err, "HybridForceMortBuildMethod:: m_X has zero size.");
}

}  // namespace
