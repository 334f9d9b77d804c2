/*
 * Checks the step from one-year leaving and return probabilities to multi-year away probabilities,
 * and the iterative way back. The fixture stores known curves in the shared object pool and
 * computes from them the multi-year rows they imply. CreateOneYearMig then takes those rows by
 * pool name and writes a one-year curve into a target object, whose probabilities are compared
 * with the ones that generated the rows. Since objects pass between the steps by name, the order
 * of storing in SetUp matters, and what a test adds to the pool has to be removed again.
 */
#include "migration/one_year_migration.h"

#include <cmath>
#include <gtest/gtest.h>

#include "migration/migration_queries.h"
#include "migration/migration_rewrite.h"
#include "migration/migration_testing.h"

namespace {

using migration_testing::FiveYearObject;
using migration_testing::MigrationObject;
using migration_testing::Store;

// One-year probabilities constant within each five-year row.
const std::vector<double> kOneYear = {0.02, 0.03, 0.06, 0.1, 0.08, 0.05, 0.04, 0.03, 0.02, 0.02,
                                      0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02};

// Compounds a yearly probability over the five years of a row: staying throughout has probability
// (1 - q)^5, so q = 0.1 gives 1 - 0.59049 = 0.40951. No return enters here, unlike in the rows
// computed by Multi.
std::vector<double> FiveYearProbs() {
    std::vector<double> p;
    for (double q : kOneYear) p.push_back(1.0 - std::pow(1.0 - q, 5));
    return p;
}

// Starts from NAN so that a failed call does not leave a plausible number behind. The check is an
// EXPECT because an ASSERT can only stand in a function returning void.
double Multi(const std::string& oneYear, const std::string& ret, double x, double n) {
    double v = NAN;
    std::string err;
    EXPECT_TRUE(MultiYearMigrationProb(oneYear, ret, x, n, v, err)) << err;
    return v;
}

// Holds flat curves for results that can be worked out by hand (a year's probability is 0.1 in
// oyLeave, 0.5 in oyBack, 0.2 in oyRet) and oyTrue, which varies with age and is the truth to be
// recovered.
class OneYearMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<double> ages, flat;
        for (int a = 0; a <= 100; ++a) {
            ages.push_back(a);
            flat.push_back(0.1);
        }
        Store(migration_testing::AgeObject("oyLeave", ages, flat, "CONSTANT_INTENSITY"));
        for (double& p : flat) p = 0.5;
        Store(migration_testing::AgeObject("oyBack", ages, flat, "CONSTANT_INTENSITY"));
        for (double& p : flat) p = 0.2;
        Store(migration_testing::AgeObject("oyRet", ages, flat, "CONSTANT_INTENSITY"));
        // From here on the order counts: Multi reads oyTrue and oyRet from the pool, so both must
        // be stored before the observed rows can be computed and stored as oyMulti.
        Store(FiveYearObject("oyTrue", FiveYearProbs()));
        std::vector<double> m;
        // Ten windows of five years, starting at 0, 5, ..., 45. They reach only the first ten
        // entries of kOneYear, which is why the recovery tests compare ten rows.
        for (std::size_t i = 0; i < 10; ++i) m.push_back(Multi("oyTrue", "oyRet", 5.0 * i, 5.0));
        m_Observed = m;
        Store(FiveYearObject("oyMulti", m));
    }
    // The pool outlives a single test, so a curve left in it would be found by the next one.
    // oyTarget is listed although only some tests store it.
    void TearDown() override {
        for (const char* name : {"oyLeave", "oyBack", "oyRet", "oyTrue", "oyMulti", "oyTarget"})
            ObjectPool::Instance().Delete(name, "MIGRATION");
    }
    // The one-year object to fill: the same rows, other probabilities, and
    // a column of its own.
    void StoreTarget() {
        // 0.3 equals none of the true five-year values (the nearest are 0.266 for q = 0.06 and
        // 0.341 for q = 0.08), so written rows can be told from untouched ones. The Note column
        // shows whether a run keeps a column that plays no part in the derivation.
        Object target = FiveYearObject("oyTarget", std::vector<double>(10, 0.3));
        target.m_Subtables.At("MigrationProbabilities").At("Note") = migration_testing::Numbers(std::vector<double>(10, 7.0));
        Store(target);
    }
    // Looks the object up anew on each call, because a successful run puts a new version under the
    // same name. Needs oyTarget in the pool with its MigrationProbabilities table.
    std::vector<double> TargetProbs() {
        return ToDoubleVector(*ObjectPool::Instance().Find("oyTarget", "MIGRATION")
                                   ->m_Subtables.Find("MigrationProbabilities")
                                   ->Find("Probability"));
    }
    // The rows of oyMulti, kept as the reference for what a derived curve predicts.
    std::vector<double> m_Observed;
};

// One-year 0.1 and return 0.5: after one year 0.1 is away; after two,
// 0.1 (1 - 0.5) + 0.9 * 0.1 = 0.14. 1.5 years take two steps as well.
TEST_F(OneYearMigrationTest, MultiYearProbabilityByHand) {
    struct Case { double n; double expected; };
    const Case cases[] = {{1.0, 0.1}, {2.0, 0.14}, {1.5, 0.14}, {0.0, 0.0}, {-3.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(Multi("oyLeave", "oyBack", 30.0, c.n), c.expected, 1e-12);
    }
    // n <= 0 asks no object.
    EXPECT_EQ(Multi("oyNoSuchObject", "oyBack", 30.0, 0.0), 0.0);
}

// Every one who left in the first year is back: (1 - q0) q1 are away.
TEST_F(OneYearMigrationTest, CertainReturnLeavesOnlyTheSecondYearsLeavers) {
    // A return probability of exactly 1 is not a curve; the recursion is
    // checked directly with it.
    const YearlyProb leave = [](double age, double& q, std::string&) { q = age < 31 ? 0.1 : 0.25; return true; };
    const YearlyProb back = [](double, double& r, std::string&) { r = 1.0; return true; };
    double s = 0.0, o = 0.0;
    std::string err;
    ASSERT_TRUE(AwayRecursion(30.0, 2.0, leave, back, s, o, err));
    // Away after two years is away1 * (1 - r) + (1 - away1) * q1 = 0.1 * 0 + 0.9 * 0.25 = 0.225.
    // If those returning in the second year could leave again within it, the result would be 0.25.
    // s is the share not away, hence 1 - s.
    EXPECT_NEAR(1.0 - s, (1.0 - 0.1) * 0.25, 1e-15);
}

TEST_F(OneYearMigrationTest, MultiYearProbabilityRefusesEndlessIntervals) {
    // Minus infinity is refused although a finite negative interval answers 0, as the
    // hand-computed cases show. 1000.5 lies just above the longest interval allowed.
    struct Case { double x; double n; const char* message; };
    const Case cases[] = {
        {NAN, 1.0, "Err: Age nan is not a finite number in MultiYearMigrationProb"},
        {30.0, INFINITY, "Err: AgeInterval inf in MultiYearMigrationProb must be a finite number of at most 1000"},
        {30.0, -INFINITY, "Err: AgeInterval -inf in MultiYearMigrationProb must be a finite number of at most 1000"},
        {30.0, 1000.5, "Err: AgeInterval 1000.5 in MultiYearMigrationProb must be a finite number of at most 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        double v = 0.0;
        std::string err;
        EXPECT_FALSE(MultiYearMigrationProb("oyLeave", "oyBack", c.x, c.n, v, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST_F(OneYearMigrationTest, ExtraInfoSettings) {
    // maxIts and relaxFac are compared only where message is empty. Those rows also show the
    // defaults, 5 sweeps and a factor of 1, for whichever setting the element does not name.
    struct Case { const char* element; int maxIts; double relaxFac; const char* message; };
    // A fractional count is cut, not rounded (2.7 gives 2), keys match in either case, and 0 is
    // accepted for both settings while a negative number is refused.
    const Case cases[] = {
        {"MAXITS=2.7", 2, 1.0, ""},
        {"maxits=0", 0, 1.0, ""},
        {"RELAXFAC=0", 5, 0.0, ""},
        {"MAXITS=-1", 5, 1.0, "Negative MaxIts: -1"},
        {"RELAXFAC=-0.5", 5, 1.0, "Negative RelaxFac: -0.5"},
        {"MAXITS=many", 5, 1.0, "Problem parsing value of MaxIts extra info element :many"},
        {"RELAXFAC=x", 5, 1.0, "Problem parsing value of RelaxFac extra info element :x"},
        {"MAXITS", 5, 1.0, "Problem parsing extra info element:MAXITS"},
        {"SWEEPS=3", 5, 1.0, "Unknown parameter in extra info element SWEEPS=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // A new solver for each case keeps a setting parsed earlier from showing up as a default
        // later.
        OneYearMigration solver;
        std::string err;
        solver.SetExtraInfo({PropertyValue(c.element)}, err);
        EXPECT_EQ(solver.ParseExtraInfo(err), std::string(c.message).empty());
        if (!std::string(c.message).empty()) {
            EXPECT_EQ(err, c.message);
        } else {
            EXPECT_EQ(solver.MaxIts(), c.maxIts);
            EXPECT_EQ(solver.RelaxFac(), c.relaxFac);
        }
    }
    OneYearMigration solver;
    double v = 0.0;
    std::string err;
    // A solver without a built curve must refuse the question instead of answering with a number.
    EXPECT_FALSE(solver.OneYearProb(10.0, 1.0, v, err));
    EXPECT_EQ(err, "One year migration curve not yet built");
}

// Twenty sweeps find the one-year probabilities that generated the rows.
TEST_F(OneYearMigrationTest, ManySweepsRecoverTheOneYearProbabilities) {
    StoreTarget();
    std::string handle, err;
    // The multi-year object is given here as a handle with its counter, elsewhere by bare name;
    // both are accepted. The returned handle ends in 1 because the result replaces the stored
    // target, whose counter was 0.
    ASSERT_TRUE(CreateOneYearMig("oyTarget", "oyMulti:0", "oyRet", "\"MAXITS=20\"", handle, err)) << err;
    EXPECT_EQ(handle, "oyTarget:1");
    const std::vector<double> probs = TargetProbs();
    const std::vector<double> truth = FiveYearProbs();
    ASSERT_EQ(probs.size(), 10u);
    for (std::size_t i = 0; i < probs.size(); ++i) {
        SCOPED_TRACE(i);
        // The target has five-year rows, so what is written is the compounded value, 0.40951 for a
        // yearly 0.1, and not the yearly one. That is why the truth comes from FiveYearProbs.
        EXPECT_NEAR(probs[i], truth[i], 1e-6);
    }
    // The table keeps its form and its other columns.
    const PropertyTable& table =
        *ObjectPool::Instance().Find("oyTarget", "MIGRATION")->m_Subtables.Find("MigrationProbabilities");
    EXPECT_TRUE(table.Contains("StartAge"));
    EXPECT_EQ(ToDoubleVector(*table.Find("Note")), std::vector<double>(10, 7.0));
}

// Each of the default sweeps brings the predicted multi-year probabilities
// closer to the observed ones.
TEST_F(OneYearMigrationTest, EverySweepReducesTheError) {
    // Infinity lets the first sweep count pass whatever its error; from then on the worst error
    // has to fall strictly.
    double previous = INFINITY;
    for (int sweeps = 1; sweeps <= 5; ++sweeps) {
        SCOPED_TRACE(sweeps);
        // Puts the 0.3 rows back, so that a run with more sweeps does not start from the output of
        // the run before.
        StoreTarget();
        std::string handle, err;
        const std::string extra = "\"MAXITS=" + std::to_string(sweeps) + "\"";
        // Five sweeps are requested by leaving the setting out, which also ties the default count
        // to this sequence.
        ASSERT_TRUE(CreateOneYearMig("oyTarget", "oyMulti", "oyRet", sweeps == 5 ? "" : extra, handle, err)) << err;
        double worst = 0.0;
        for (std::size_t i = 0; i < m_Observed.size(); ++i)
            worst = std::max(worst, std::abs(Multi("oyTarget", "oyRet", 5.0 * i, 5.0) - m_Observed[i]));
        EXPECT_LT(worst, previous);
        previous = worst;
    }
    EXPECT_LT(previous, 2e-3);
}

TEST_F(OneYearMigrationTest, FailuresLeaveTheObjectAsItWas) {
    StoreTarget();
    std::string handle, err;
    EXPECT_FALSE(CreateOneYearMig("oyNoSuch", "oyMulti", "oyRet", "", handle, err));
    EXPECT_EQ(err, "Migration object oyNoSuch does not exist in the pool");
    EXPECT_FALSE(CreateOneYearMig("oyTarget", "oyMulti", "oyRet", "\"MAXITS=-2\"", handle, err));
    EXPECT_EQ(err, "Negative MaxIts: -2");
    EXPECT_FALSE(CreateOneYearMig("oyTarget", "oyNoMulti", "oyRet", "", handle, err));
    // A counter still at 0 shows that no new version was stored by the three failed calls; the
    // next check shows that the stored version was not changed in place either.
    EXPECT_EQ(ObjectPool::Instance().GetCounter("oyTarget", "MIGRATION"), 0);
    EXPECT_EQ(TargetProbs(), std::vector<double>(10, 0.3));
    // Replaces the target by one without the table to be filled, so that the names and settings
    // are valid and only the missing subtable can cause the failure.
    Object bare = FiveYearObject("oyTarget", {0.1});
    bare.m_Subtables.Erase("MigrationProbabilities");
    Store(bare);
    EXPECT_FALSE(CreateOneYearMig("oyTarget", "oyMulti", "oyRet", "", handle, err));
    EXPECT_EQ(err, "Object oyTarget has no migration probabilities subtable");
}

// An "Age" table stays an "Age" table, with its unused rows and its open row.
TEST_F(OneYearMigrationTest, AgeTableKeepsItsForm) {
    // Single years 0 to 49 with age 7 marked unused, then the open row from 50. Its probability 1
    // is a marker, not an estimate, and OpenLifeExp goes with it.
    std::vector<double> ages, probs, use;
    for (int a = 0; a < 50; ++a) {
        ages.push_back(a);
        probs.push_back(0.05);
        use.push_back(a == 7 ? 0.0 : 1.0);
    }
    ages.push_back(50);
    probs.push_back(1.0);
    use.push_back(1.0);
    Object target = MigrationObject("oyTarget", "CONSTANT_INTENSITY", "MigrationProbabilities",
                                    {{"Age", ages}, {"Probability", probs}, {"Use", use}});
    target.SetProperty("OpenLifeExp", {PropertyValue(20.0)});
    Store(target);
    std::string handle, err;
    ASSERT_TRUE(CreateOneYearMig("oyTarget", "oyMulti", "oyRet", "", handle, err)) << err;
    const Object* stored = ObjectPool::Instance().Find("oyTarget", "MIGRATION");
    const PropertyTable& table = *stored->m_Subtables.Find("MigrationProbabilities");
    EXPECT_FALSE(table.Contains("StartAge"));
    EXPECT_EQ(ToDoubleVector(*table.Find("Age")), ages);
    EXPECT_EQ(ToDoubleVector(*table.Find("Use")), use);
    const std::vector<double> written = ToDoubleVector(*table.Find("Probability"));
    EXPECT_EQ(written[7], 0.05);    // unused row unchanged
    EXPECT_EQ(written[50], 1.0);    // the open row keeps its marker
    // Rows one year wide hold the yearly probability itself, so age 12 is compared with the entry
    // for ages 10 to 15, 0.06. The tolerance is wider than with 20 sweeps because the default
    // number runs here.
    EXPECT_NEAR(written[12], kOneYear[2], 1e-3);
    EXPECT_EQ(stored->m_Body.Find("OpenLifeExp")->front().GetDouble(), 20.0);
}

// A multi-year table whose last row is open (an "Age" table with
// "OpenLifeExp"): the sweeps leave that row alone and still recover the
// one-year probabilities of the closed rows; no sweep runs the recursion to
// +infinity.
TEST_F(OneYearMigrationTest, MultiYearOpenRowIsKeptThroughTheSweeps) {
    std::vector<double> ages, probs = m_Observed;
    // One age more than there are observed rows: the eleventh, 50, begins the open row whose
    // marker 1 is appended below.
    for (std::size_t i = 0; i <= m_Observed.size(); ++i) ages.push_back(5.0 * i);
    probs.push_back(1.0);
    Object open = MigrationObject("oyOpenMulti", "CONSTANT_INTENSITY", "MigrationProbabilities",
                                  {{"Age", ages}, {"Probability", probs}});
    open.SetProperty("OpenLifeExp", {PropertyValue(20.0)});
    Store(open);
    StoreTarget();
    std::string handle, err;
    ASSERT_TRUE(CreateOneYearMig("oyTarget", "oyOpenMulti", "oyRet", "\"MAXITS=20\"", handle, err)) << err;
    const std::vector<double> written = TargetProbs();
    const std::vector<double> truth = FiveYearProbs();
    ASSERT_EQ(written.size(), 10u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(written[i], truth[i], 1e-6);
    }
    // TearDown does not know this name, so the test removes it itself.
    ObjectPool::Instance().Delete("oyOpenMulti", "MIGRATION");
}

// Five-year rows from one-year 0.1 with return 0.5 (each row about 0.16496
// away after five years; the one-year curve's five-year probability is
// 1 - 0.9^5 = 0.40951). The fixed sweeps converge for relaxation factors up
// to about 2 and close in slowly at 3; at 10 a correction overshoots past 1
// and the derivation fails instead of answering a runaway curve. MAXITS=0 builds the
// curve from the rows themselves.
struct RelaxCase { const char* extra; double written; double tolerance; const char* failure; };

TEST_F(OneYearMigrationTest, ARunawayCorrectionFailsNamingRelaxFac) {
    std::vector<double> rows;
    // With these flat curves a year turns the away share a into 0.5a + 0.1(1 - a) = 0.4a + 0.1,
    // which gives 0.1, 0.14, 0.156, 0.1624 and 0.16496 after five years, the same for any starting
    // age in the table.
    for (int i = 0; i < 10; ++i) rows.push_back(Multi("oyLeave", "oyBack", 5.0 * i, 5.0));
    EXPECT_NEAR(rows[0], 0.16496, 1e-5);
    Store(FiveYearObject("oyFlatMulti", rows));
    const double truth = 1.0 - std::pow(0.9, 5);
    // The infinite tolerance for RELAXFAC=0 asks only that the build succeeds. In the rows with a
    // failure text, written and tolerance are not read.
    const RelaxCase cases[] = {
        {"", truth, 1e-4, nullptr},
        {"\"MAXITS=20\"", truth, 1e-6, nullptr},
        {"\"RELAXFAC=1.5\"", truth, 1e-5, nullptr},
        {"\"MAXITS=0\"", rows[0], 1e-12, nullptr},
        {"\"RELAXFAC=0\"", 0.0, INFINITY, nullptr},
        {"\"RELAXFAC=3\"", truth, 0.05, nullptr},  // still closing in, slowly
        {"\"RELAXFAC=10\"", 0.0, 0.0, "RELAXFAC=10"},
        {"\"RELAXFAC=1e308\"", 0.0, 0.0, "RELAXFAC=1e+308"},
    };
    for (const RelaxCase& c : cases) {
        SCOPED_TRACE(c.extra);
        StoreTarget();
        std::string handle, err;
        const bool built = CreateOneYearMig("oyTarget", "oyFlatMulti", "oyBack",
                                            c.extra, handle, err);
        if (c.failure) {
            EXPECT_FALSE(built);
            EXPECT_NE(err.find(c.failure), std::string::npos) << err;
            // rfind with start position 0 can match only at the very beginning, so this tests the
            // prefix of the message.
            EXPECT_EQ(err.rfind("Err: One-year migration: ", 0), 0u) << err;
            EXPECT_EQ(TargetProbs(), std::vector<double>(10, 0.3));  // nothing written
            continue;
        }
        ASSERT_TRUE(built) << err;
        const std::vector<double> written = TargetProbs();
        for (std::size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(written[i], c.written, c.tolerance);
        }
    }
    ObjectPool::Instance().Delete("oyFlatMulti", "MIGRATION");
}

TEST(ParseExtraInfoList, SplitsAtCommas) {
    // Starts with an element in the list so that the empty text proves that the output is cleared,
    // not appended to.
    std::vector<PropertyValue> out = {PropertyValue(1)};
    ParseExtraInfoList("", out);
    EXPECT_TRUE(out.empty());
    // The surrounding quotes are dropped, and an element that reads as a number becomes one: 2.5
    // can be fetched as a double.
    ParseExtraInfoList("\"MAXITS=3\",2.5", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ToString(), "MAXITS=3");
    EXPECT_EQ(out[1].GetDouble(), 2.5);
}

}  // namespace
