#include "migration/ptopals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "migration/migration_testing.h"
#include "numeric/bspline.h"
#include "store/object.h"

namespace {

using namespace migration_testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The schedule of the reference fits: q(k) = 0.02 exp(B(k) a) on the linear
// B-splines of the knots 0, 15, ..., 90.
const std::vector<double> kKnots = {0, 15, 30, 45, 60, 75, 90};
const std::vector<double> kTrueCoefficients = {0.3, -0.2, 0.6, 0.1, -0.5, -0.3, 0.2};
const std::string kSettings = "3000,0.02,\"KNOTS=0|15|30|45|60|75|90\",\"MAXITS=30\"";

double TrueQ(int k) {
    BSplines basis(1);
    std::string err;
    EXPECT_TRUE(basis.SetKnots(kKnots, err)) << err;
    std::vector<double> b;
    EXPECT_TRUE(basis.Evaluate(k, b, err)) << err;
    double eta = 0.0;
    for (std::size_t j = 0; j < kTrueCoefficients.size(); ++j) eta += b[j] * kTrueCoefficients[j];
    return 0.02 * std::exp(eta);
}

// Rows [a, a + width) up to age 90 with P = 1 - prod (1 - q(k)).
MigrationProbData GroupedRows(int width) {
    std::vector<double> x, xend, p;
    for (int a = 0; a + width <= 90; a += width) {
        double stay = 1.0;
        for (int k = a; k < a + width; ++k) stay *= 1.0 - TrueQ(k);
        x.push_back(a);
        xend.push_back(a + width);
        p.push_back(1.0 - stay);
    }
    return Rows(x, xend, p);
}

// Single-year rows [k, k + 1), k = 0 .. 90, of the true schedule.
MigrationProbData SingleYearRows() {
    std::vector<double> x, xend, p;
    for (int k = 0; k <= 90; ++k) {
        x.push_back(k);
        xend.push_back(k + 1.0);
        p.push_back(TrueQ(k));
    }
    return Rows(x, xend, p);
}

std::unique_ptr<PTopalsBase> Build(const std::string& buildMethod, const MigrationProbData& data) {
    auto method = MakeMethod(buildMethod);
    std::string err;
    EXPECT_TRUE(method && method->BuildFromMP(data, 0.0, err)) << buildMethod << ": " << err;
    return std::unique_ptr<PTopalsBase>(dynamic_cast<PTopalsBase*>(method.release()));
}

TEST(PTopals, UnpenalisedFitOfFiveYearRowsRecoversTheSchedule) {
    const auto method = Build("PTOPALS:" + kSettings + ",\"PENALTY=0\"", GroupedRows(5));
    ASSERT_NE(method, nullptr);
    for (int k = 0; k <= 90; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(IntervalProb(*method, k, k + 1.0), TrueQ(k), 1e-8 * TrueQ(k));
    }
    EXPECT_EQ(method->LastPenalty(), 0.0);
}

// The maximiser of sum w (y ln P - P) - 5 sum (a_(j+1) - a_j)^2 on the
// five-year rows above (w = 3000), from R 4.2.2:
//   B <- splines::splineDesign(knots = c(0, 0, 15, 30, 45, 60, 75, 90, 90),
//                              x = 0:90, ord = 2)
//   optim(atrue, -f, -gradient, method = "BFGS", control = list(reltol = 1e-16))
// run twice, then five Newton steps a <- a - solve(optimHess(a, f, gr), gr(a))
// (gradient below 1e-12 at the result; BFGS alone agrees within 3e-8).
// Penalised scoring with lambda = 10 has the same fixed point.
TEST(PTopals, PenalisedFitMatchesTheMaximiserFromR) {
    const double kR[] = {0.26971497764961627, -0.15976516188931356, 0.57442910177040651, 0.10279136240334384,
                         -0.48231527115815115, -0.28966245775992905, 0.17547929721829569};
    const auto method = Build("PTOPALS:" + kSettings + ",\"PENALTY=10\"", GroupedRows(5));
    ASSERT_NE(method, nullptr);
    ASSERT_EQ(method->Coefficients().size(), 7u);
    for (int j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(method->Coefficients()[j], kR[j], 1e-6);
    }
}

// On single-year rows the two forms fit the same model to the same values:
// PTOPALS to the rows, OLD_PTOPALS to the one-year probabilities of the
// hybrid curve through them, which reproduces them.
TEST(PTopals, OlderFormOnSingleYearsGivesTheSameSchedule) {
    for (const char* penalty : {"\"PENALTY=0\"", "\"PENALTY=10\""}) {
        SCOPED_TRACE(penalty);
        const std::string settings = kSettings + "," + penalty;
        const auto direct = Build("PTOPALS:" + settings, SingleYearRows());
        const auto older = Build("OLD_PTOPALS:" + settings, SingleYearRows());
        ASSERT_TRUE(direct && older);
        for (int k = 0; k <= 90; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(IntervalProb(*older, k, k + 1.0), IntervalProb(*direct, k, k + 1.0), 1e-10);
        }
    }
}

// Whole ages from a to b by step, and last when it is not on the grid.
std::vector<double> Ages(double a, double b, double step, double last) {
    std::vector<double> ages;
    for (double x = a; x <= b; x += step) ages.push_back(x);
    if (ages.back() != last) ages.push_back(last);
    return ages;
}

struct SettingsCase {
    const char* buildMethod;
    std::vector<double> breakpoints;
    int maxAge;
    int infoType;
};

TEST(PTopals, SettingsAndTheirKnots) {
    const SettingsCase cases[] = {
        // Defaults: flat standard 1, flat weights 3000, BIC, knots every 3 (older form every 2).
        {"PTOPALS", Ages(0, 87, 3, 90), 90, 0},
        {"OLD_PTOPALS", Ages(0, 90, 2, 90), 90, 0},
        {"PTOPALS:3000,1,\"KNOTS=0|10|20|50\"", {0, 10, 20, 50}, 50, 0},
        {"PTOPALS:3000,1,\"MAXAGE=60\"", Ages(0, 60, 3, 60), 60, 0},
        // Below the first knot the schedule is the standard.
        {"PTOPALS:3000,0.02,\"MAXAGE=60\",\"MINAGE=5\"", Ages(5, 59, 3, 60), 60, 0},
        // A MINAGE after KNOTS returns to automatic knots; MAXAGE before KNOTS is overridden.
        {"PTOPALS:3000,1,\"KNOTS=0|30|60\",\"MINAGE=0\"", Ages(0, 60, 3, 60), 60, 0},
        {"PTOPALS:3000,1,\"MAXAGE=20\",\"KNOTS=0|40|80\"", {0, 40, 80}, 80, 0},
        {"PTOPALS:3000,1,\"INFOTYPE=aic\"", Ages(0, 87, 3, 90), 90, 1},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.buildMethod);
        const auto method = Build(c.buildMethod, GroupedRows(5));
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->Breakpoints(), c.breakpoints);
        EXPECT_EQ(method->Settings().maxAge, c.maxAge);
        EXPECT_EQ(method->Settings().infoType, c.infoType);
        EXPECT_EQ(method->Settings().degree, 1);
        EXPECT_GE(method->LastPenalty(), 0.0);
    }
    // MAXAGE 60 with MINAGE 0 gives 21 knots.
    EXPECT_EQ(Ages(0, 60, 3, 60).size(), 21u);
}

// A flat standard and flat weights equal a standard migration object and a
// population curve that give the same numbers.
TEST(PTopals, StandardAndWeightsFromObjects) {
    std::vector<double> ages, flat, people;
    for (int a = 0; a <= 109; ++a) {
        ages.push_back(a);
        flat.push_back(0.02);
        people.push_back(3000);
    }
    Store(AgeObject("ptStandard", ages, flat, "CONSTANT_INTENSITY"));
    Store(PCurveObject("ptPeople", ages, people));
    const std::string keys = ",\"KNOTS=0|15|30|45|60|75|90\",\"MAXITS=30\",\"PENALTY=10\"";
    const auto flatFit = Build("PTOPALS:3000,0.02" + keys, GroupedRows(5));
    const auto objectFit = Build("PTOPALS:\"ptPeople\",\"ptStandard\"" + keys, GroupedRows(5));
    ASSERT_TRUE(flatFit && objectFit);
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(objectFit->Coefficients()[j], flatFit->Coefficients()[j], 1e-9);
    ObjectPool::Instance().Delete("ptStandard", "MIGRATION");
    ObjectPool::Instance().Delete("ptPeople", "PCURVE");
}

// Rows that end after MaxAge + 1 take no part in the fit: a converged fixed
// penalty fit does not see them.
TEST(PTopals, RowsPastMaxAgeAreLeftOut) {
    const std::string settings = "PTOPALS:" + kSettings + ",\"PENALTY=10\"";
    MigrationProbData longer = GroupedRows(5);
    for (double a : {90.0, 95.0}) {
        longer.x.push_back(a);
        longer.xend.push_back(a + 5.0);
        longer.use.push_back(1.0);
        longer.value.push_back(0.5);
    }
    longer.n += 2;
    const auto shortFit = Build(settings, GroupedRows(5));
    const auto longFit = Build(settings, longer);
    ASSERT_TRUE(shortFit && longFit);
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(longFit->Coefficients()[j], shortFit->Coefficients()[j], 1e-9);
}

// The automatic choice on exact data ends at a finite penalty with a built
// curve near the schedule, in a bounded number of fits.
TEST(PTopals, AutomaticPenaltyBuilds) {
    for (const char* name : {"PTOPALS", "OLD_PTOPALS"}) {
        SCOPED_TRACE(name);
        const auto method = Build(std::string(name) + ":" + kSettings, GroupedRows(5));
        ASSERT_NE(method, nullptr);
        EXPECT_TRUE(std::isfinite(method->LastPenalty()));
        EXPECT_GE(method->LastPenalty(), 0.0);
        EXPECT_LT(method->FitCount(), 400);
        for (int k = 0; k < 90; k += 10) EXPECT_NEAR(IntervalProb(*method, k, k + 1.0), TrueQ(k), 0.1 * TrueQ(k));
    }
}

TEST(PTopals, SurvivalFractionsAreFittedAsTheirIntervals) {
    const MigrationProbData rows = GroupedRows(5);
    std::vector<double> xend = rows.xend, sf;
    double s = 1.0;
    for (double p : rows.value) sf.push_back(s *= 1.0 - p);
    xend.push_back(kInf);
    sf.push_back(0.0);
    const std::string settings = "PTOPALS:" + kSettings + ",\"PENALTY=10\"";
    const auto fromRows = Build(settings, rows);
    auto fromSF = MakeMethod(settings);
    std::string err;
    ASSERT_TRUE(fromSF->BuildFromSF(xend, sf, 0.0, err)) << err;
    for (int k = 0; k <= 90; k += 5) EXPECT_NEAR(IntervalProb(*fromSF, k, k + 1.0), IntervalProb(*fromRows, k, k + 1.0), 1e-12);
}

struct FailureCase {
    const char* buildMethod;
    MigrationProbData data;
    const char* message;
};

TEST(PTopals, Failures) {
    std::vector<double> zero;
    for (int a = 0; a <= 110; ++a) zero.push_back(0.0);
    Store(AgeObject("ptZero", Ages(0, 110, 1, 110), zero, "CONSTANT_INTENSITY"));
    MigrationProbData nobody = GroupedRows(5);
    for (double& p : nobody.value) p = 0.0;
    MigrationProbData fraction = Rows({0.2, 1.3}, {0.7, 1.9}, {0.1, 0.1});
    MigrationProbData nan = GroupedRows(5);
    nan.value[3] = kNaN;
    // Single years that swing between 0.9 and 0.001: the unpenalised scoring
    // steps overshoot 1 at once.
    std::vector<double> swing;
    for (int k = 0; k <= 90; ++k) swing.push_back(k % 2 == 0 ? 0.9 : 0.001);
    const MigrationProbData swinging = Rows(Ages(0, 90, 1, 90), Ages(1, 91, 1, 91), swing);
    const FailureCase cases[] = {
        {"PTOPALS:0", GroupedRows(5), "Flat population must be positive"},
        {"PTOPALS:3000,-1", GroupedRows(5), "Flat standard must be positive"},
        {"PTOPALS:3000,\"ptZero\"", GroupedRows(5), "Non-positive standard probability"},
        {"PTOPALS:3000,\"ptNobody\"", GroupedRows(5), "Err: Migration object ptNobody does not exist in the pool."},
        {"PTOPALS:\"ptNoPeople\"", GroupedRows(5), "Err: PCurve object ptNoPeople does not exist in the pool."},
        {"PTOPALS", nobody, "PTopals: no finite start value"},
        {"OLD_PTOPALS", nobody, "PTopals: no finite start value"},
        {"PTOPALS", MigrationProbData{}, "PTopals: no finite start value"},
        {"PTOPALS", fraction,
         "Err: PTopals: no data row covers a whole year of age and ends by MaxAge + 1 (91)"},
        {"PTOPALS:3000,1,\"KNOTS=0|10|20\"", Rows({0}, {50}, {0.3}),
         "Err: PTopals: no data row covers a whole year of age and ends by MaxAge + 1 (21)"},
        {"PTOPALS:3000,1,\"MINAGE=90\"", GroupedRows(5), "BSplines: less than 2 knots"},
        {"PTOPALS:3000,1,\"MINAGE=95\"", GroupedRows(5), "BSplines: less than 2 knots"},
        {"PTOPALS:3000,1,\"KNOTS=50\"", GroupedRows(5), "BSplines: less than 2 knots"},
        {"PTOPALS:3000,1,\"KNOTS=0|45|90\",\"ORDER=3\"", GroupedRows(5),
         "Difference order exceeds BSpline basis number"},
        {"PTOPALS:3000,1,\"KNOTSPACING=0.1\"", GroupedRows(5),
         "Err: PTOPALS: the knots give 901 B-spline basis functions; at most 250 are allowed"},
        {"PTOPALS:3000,1,\"KNOTS=0|20|15\"", GroupedRows(5), "Knots must be not decreasing"},
        {"PTOPALS:3000,1,\"DEGREE=-1\"", GroupedRows(5), "BSpline degree less than zero: -1"},
        {"PTOPALS:3000,1,\"MAXITS=0\"", GroupedRows(5), "Non-positive MaxIts: 0"},
        {"PTOPALS:3000,1,\"INFOTYPE=HQC\"", GroupedRows(5), "Unknown InfoType: HQC"},
        {"PTOPALS:3000,1,\"PENALTY\"", GroupedRows(5), "Problem parsing extra info element:PENALTY"},
        {"PTOPALS:3000,1,\"LAMBDA=1\"", GroupedRows(5), "Unknown parameter in extra info element LAMBDA=1"},
        {"PTOPALS:3000,1,\"PENALTY=0\",\"KNOTSPACING=1\"", swinging,
         "Migration probability 1.20879 at age 0 is outside [0, 1) in PTOPALS"},
        {"PTOPALS:3000,1,\"KNOTSPACING=1\"", swinging, "PTopals: criterion not finite at penalty 1"},
        {"OLD_PTOPALS:3000,1,\"KNOTSPACING=1\"", swinging, "PTopals: criterion not finite at penalty 0"},
        {"PTOPALS", nan, "Err: PTOPALS: probability nan of row 4 from age 15 must be at least 0 and below 1."},
        {"OLD_PTOPALS", nan, "PTopalsMigrationBuildMethod: preprocessing failed."},
    };
    for (const FailureCase& c : cases) ExpectRefused(c.buildMethod, c.data, c.message);
    std::string err;
    EXPECT_FALSE(MakeMethod("PTOPALS")->BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented for this buildmethod");
    EXPECT_FALSE(MakeMethod("PTOPALS")->BuildFromMR(Rows({0}, {5}, {-1.0}), err));
    EXPECT_EQ(err, "PTopals2MigrationBuildMethod: preprocessing failed.");
    EXPECT_FALSE(MakeMethod("OLD_PTOPALS")->BuildFromMR(Rows({0}, {5}, {-1.0}), err));
    EXPECT_EQ(err, "PTopalsMigrationBuildMethod: preprocessing failed.");
    ObjectPool::Instance().Delete("ptZero", "MIGRATION");
}

TEST(PTopals, BuildsFromRates) {
    // Constant rates 0.01 per year in five-year rows: the one-year
    // probabilities of the fitted curve are 1 - exp(-0.01) (the schedule is
    // flat, which the unpenalised linear basis holds).
    std::vector<double> x, xend, r;
    for (int a = 0; a < 90; a += 5) {
        x.push_back(a);
        xend.push_back(a + 5);
        r.push_back(0.01);
    }
    for (const char* name : {"PTOPALS", "OLD_PTOPALS"}) {
        SCOPED_TRACE(name);
        auto method = MakeMethod(std::string(name) + ":" + kSettings + ",\"PENALTY=0\"");
        std::string err;
        ASSERT_TRUE(method->BuildFromMR(Rows(x, xend, r), err)) << err;
        for (int k = 0; k < 90; k += 7) EXPECT_NEAR(IntervalProb(*method, k, k + 1.0), -std::expm1(-0.01), 1e-9);
    }
}

// The search's rule on criteria of known shape: a bowl in ln(1 + lambda), a
// criterion that falls for ever, one undefined at the first trial and one
// that falls towards negative penalties.
TEST(PTopals, PenaltySearchRule) {
    for (double start : {1.0, 0.0}) {
        SCOPED_TRACE(start);
        const PenaltySearchRule rule = PTopalsBase::SearchRule(start);
        PenaltyChoice choice;
        std::string err;
        for (double lambda0 : {3.0, 40.0, 700.0}) {
            const LineFunction bowl = [lambda0](double lambda, double& value, std::string&) {
                const double d = std::log1p(lambda) - std::log1p(lambda0);
                value = d * d;
                return true;
            };
            ASSERT_TRUE(SearchPenalty(bowl, rule, choice, err)) << err;
            EXPECT_NEAR(choice.penalty / lambda0, 1.0, 0.02) << lambda0;
        }
        const LineFunction falling = [](double lambda, double& value, std::string&) {
            value = -lambda;
            return true;
        };
        ASSERT_TRUE(SearchPenalty(falling, rule, choice, err)) << err;
        EXPECT_TRUE(std::isfinite(choice.penalty));
        EXPECT_TRUE(choice.bestEvaluated);
        EXPECT_LT(choice.evaluations, 200);
        const LineFunction undefined = [](double, double& value, std::string&) {
            value = kNaN;
            return true;
        };
        EXPECT_FALSE(SearchPenalty(undefined, rule, choice, err));
        EXPECT_EQ(err, "PTopals: criterion not finite at penalty " + std::string(start == 0.0 ? "0" : "1"));
        const LineFunction rising = [](double lambda, double& value, std::string&) {
            value = lambda;
            return true;
        };
        if (start > 0.0) {
            EXPECT_FALSE(SearchPenalty(rising, rule, choice, err));
            EXPECT_EQ(err, "PTopals: bracketing failed");
        } else {
            // From 0 the criterion never falls: the choice is 0.
            ASSERT_TRUE(SearchPenalty(rising, rule, choice, err)) << err;
            EXPECT_EQ(choice.penalty, 0.0);
        }
    }
}

}  // namespace
