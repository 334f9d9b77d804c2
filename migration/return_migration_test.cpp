#include "migration/return_migration.h"

#include <cmath>
#include <gtest/gtest.h>

#include "migration/migration_rewrite.h"
#include "migration/migration_testing.h"
#include "migration/one_year_migration.h"

namespace {

using migration_testing::FiveYearObject;
using migration_testing::MigrationObject;
using migration_testing::Store;

class ReturnMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<double> oneYear = {0.02, 0.03, 0.06, 0.1, 0.08, 0.05, 0.04, 0.03, 0.02, 0.02,
                                             0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02};
        std::vector<double> five;
        for (double q : oneYear) five.push_back(1.0 - std::pow(1.0 - q, 5));
        Store(FiveYearObject("crOne", five));
        std::vector<double> ages, flat;
        for (int a = 0; a <= 100; ++a) {
            ages.push_back(a);
            flat.push_back(0.2);
        }
        Store(migration_testing::AgeObject("crRet02", ages, flat, "CONSTANT_INTENSITY"));
        std::vector<double> m;
        for (int i = 0; i < 10; ++i) {
            double v = 0.0;
            std::string err;
            EXPECT_TRUE(MultiYearMigrationProb("crOne", "crRet02", 5.0 * i, 5.0, v, err)) << err;
            m.push_back(v);
        }
        Store(FiveYearObject("crMulti", m));
        Object bare = FiveYearObject("crTarget", {0.5});
        bare.m_Subtables.Erase("MigrationProbabilities");
        Store(bare);
    }
    void TearDown() override {
        for (const char* name : {"crOne", "crRet02", "crMulti", "crTarget", "crRows", "crHigh", "crAgeMulti"})
            ObjectPool::Instance().Delete(name, "MIGRATION");
    }
};

// The rows come from a constant return probability 0.2, which the model
// holds exactly (flat standard 1, coefficients ln 0.2); the order-1
// penalty vanishes at a constant, so the choice of the penalty does not
// matter.
TEST_F(ReturnMigrationTest, ConstantReturnIsFoundWithTheDefaults) {
    std::string handle, err;
    ASSERT_TRUE(CalibReturnMigration("crTarget:0", "crOne", "crMulti", "", handle, err)) << err;
    EXPECT_EQ(handle, "crTarget:1");
    const PropertyTable& table =
        *ObjectPool::Instance().Find("crTarget", "MIGRATION")->m_Subtables.Find("MigrationProbabilities");
    const std::vector<double> ages = ToDoubleVector(*table.Find("Age"));
    const std::vector<double> probs = ToDoubleVector(*table.Find("Probability"));
    ASSERT_EQ(ages.size(), 91u);
    EXPECT_EQ(ages.back(), 90.0);
    for (int a = 0; a < 50; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(probs[a], 0.2, 1e-5);
    }
}

// A return object with its own rows keeps their form, order and columns.
TEST_F(ReturnMigrationTest, ReturnObjectWithRowsKeepsThem) {
    Object rows = FiveYearObject("crRows", std::vector<double>(6, 0.9));
    rows.m_Subtables.At("MigrationProbabilities").At("Use") = migration_testing::Numbers({1, 1, 0, 1, 1, 1});
    Store(rows);
    std::string handle, err;
    // Without a penalty nothing holds the coefficients above the data (ages
    // 50 and over): they fall to 0 and give return probabilities of 1, which
    // no curve can take.
    EXPECT_FALSE(CalibReturnMigration("crRows", "crOne", "crMulti", "\"PENALTY=0\"", handle, err));
    EXPECT_EQ(err, "Err: Calibrated return probability 1 at age 54 is not below 1");
    ASSERT_TRUE(CalibReturnMigration("crRows", "crOne", "crMulti", "\"PENALTY=1\"", handle, err)) << err;
    const PropertyTable& table =
        *ObjectPool::Instance().Find("crRows", "MIGRATION")->m_Subtables.Find("MigrationProbabilities");
    EXPECT_TRUE(table.Contains("Use"));
    const std::vector<double> probs = ToDoubleVector(*table.Find("Probability"));
    for (int i : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(probs[i], 1.0 - std::pow(0.8, 5), 1e-4);  // five years of 0.2
    }
    EXPECT_EQ(probs[2], 0.9);  // an unused row is left alone
}

TEST_F(ReturnMigrationTest, DefaultSettings) {
    ReturnMigrationCalibrator calibrator;
    calibrator.SetOneYearHandle("crOne");
    std::string err;
    ASSERT_TRUE(calibrator.Prepare(err)) << err;
    std::vector<double> knots;
    for (int k = 0; k <= 87; k += 3) knots.push_back(k);
    knots.push_back(90);
    EXPECT_EQ(calibrator.Breakpoints(), knots);
    EXPECT_EQ(calibrator.Degree(), 1);
    EXPECT_EQ(calibrator.PenaltyOrder(), 1);
    EXPECT_EQ(calibrator.InfoType(), 0);  // BIC
    EXPECT_EQ(calibrator.MaxIts(), 5);
    EXPECT_EQ(calibrator.Penalty(), -1.0);
    EXPECT_EQ(calibrator.MaxAge(), 90);

    ReturnMigrationCalibrator given;
    given.SetOneYearHandle("crOne");
    given.SetExtraInfo({PropertyValue("KNOTS=0|15|30|60")});
    ASSERT_TRUE(given.Prepare(err)) << err;
    EXPECT_EQ(given.Breakpoints(), (std::vector<double>{0, 15, 30, 60}));
    EXPECT_EQ(given.MaxAge(), 60);
    ReturnMigrationCalibrator back;
    back.SetOneYearHandle("crOne");
    back.SetExtraInfo({PropertyValue("KNOTS=0|15|30|60"), PropertyValue("KNOTSPACING=20"),
                       PropertyValue("infotype=aic")});
    ASSERT_TRUE(back.Prepare(err)) << err;
    EXPECT_EQ(back.Breakpoints(), (std::vector<double>{0, 20, 40, 60}));
    EXPECT_EQ(back.InfoType(), 1);
}

struct MessageCase {
    const char* element;
    const char* message;
};

TEST_F(ReturnMigrationTest, ExtraInfoMessages) {
    const MessageCase cases[] = {
        {"ONEYEARPCURVE=0", "Flat population must be positive"},
        {"PCURVE=-5", "Flat population must be positive"},
        {"STANDARD=-1", "Flat standard must be positive"},
        {"MINAGE=-1", "MinAge < 0"},
        {"MAXAGE=x", "Problem parsing value of MaxAge extra info element :x"},
        {"KNOTSPACING=0", "Non-positive knot spacing: 0"},
        {"KNOTS=0|15|10", "Knots must be not decreasing"},
        {"KNOTS=0|x", "Problem converting knot point x to a float"},
        {"KNOTS=", "No knots specified in string "},
        {"DEGREE=-1", "BSpline degree less than zero: -1"},
        {"ORDER=0", "Penalty order non-positive: 0"},
        {"ORDER=40", "Difference order exceeds BSpline basis number"},
        // Refused before the differences are formed, whose work grows with the square of the order.
        {"ORDER=100000000", "Difference order exceeds BSpline basis number"},
        {"PENALTY=abc", "Problem parsing value of Penalty extra info element :abc"},
        {"INFOTYPE=HQC", "Unknown InfoType: HQC"},
        {"MAXITS=0", "Non-positive MaxIts: 0"},
        {"MAXAGE", "Problem parsing extra info element:MAXAGE"},
        {"LAMBDA=2", "Unknown parameter in extra info element LAMBDA=2"},
        {"STANDARD=crNoStandard", "Err: Migration object crNoStandard does not exist in the pool."},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.element);
        std::string handle, err;
        EXPECT_FALSE(CalibReturnMigration("crTarget", "crOne", "crMulti", std::string("\"") + c.element + "\"",
                                          handle, err));
        EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(ObjectPool::Instance().GetCounter("crTarget", "MIGRATION"), 0);
}

TEST_F(ReturnMigrationTest, DataThatGiveNoReturnLevel) {
    // Observed probabilities above those without return: no row suggests a
    // positive return level.
    Store(FiveYearObject("crHigh", std::vector<double>(10, 0.99)));
    std::string handle, err;
    EXPECT_FALSE(CalibReturnMigration("crTarget", "crOne", "crHigh", "", handle, err));
    EXPECT_EQ(err, "No positive solution to return probs");
    // Rows that all go unused leave no data; the reader refuses them (the
    // calibration itself would fail with the message above).
    Object unused = FiveYearObject("crHigh", std::vector<double>(10, 0.3));
    unused.m_Subtables.At("MigrationProbabilities").At("Use") = migration_testing::Numbers(std::vector<double>(10, 0.0));
    Store(unused);
    EXPECT_FALSE(CalibReturnMigration("crTarget", "crOne", "crHigh", "", handle, err));
    EXPECT_EQ(err, "Err: MigrationProbabilities table in migration object crHigh has no row with Use > 0 and a "
                   "finite age interval.");
    // The multi-year data must be StartAge-EndAge rows.
    std::vector<double> ages = {0, 5, 10};
    Store(migration_testing::AgeObject("crAgeMulti", ages, {0.1, 0.1, 0.1}, "CONSTANT_INTENSITY"));
    EXPECT_FALSE(CalibReturnMigration("crTarget", "crOne", "crAgeMulti", "", handle, err));
    EXPECT_EQ(err, "No StartAge column in MigrationProbabilities table in migration object crAgeMulti");
    EXPECT_FALSE(CalibReturnMigration("crNoReturn", "crOne", "crMulti", "\"PENALTY=1\"", handle, err));
    EXPECT_EQ(err, "Migration object crNoReturn does not exist in the pool");
}

// A row from 50.2 to 50.8 covers no whole year of the yearly recursion: it
// predicts M = 0, whose log-likelihood terms and relative derivatives have
// no value. It is left out of the fit and the deviance, so the constant 0.2
// of the other rows is still found.
TEST_F(ReturnMigrationTest, RowWithinOneYearIsLeftOutOfTheFit) {
    const Object* multi = ObjectPool::Instance().Find("crMulti", "MIGRATION");
    const PropertyTable& rows = *multi->m_Subtables.Find("MigrationProbabilities");
    std::vector<double> start = ToDoubleVector(*rows.Find("StartAge")), end = ToDoubleVector(*rows.Find("EndAge")),
                        probs = ToDoubleVector(*rows.Find("Probability"));
    start.push_back(50.2);
    end.push_back(50.8);
    probs.push_back(0.01);
    Store(MigrationObject("crRows", "CONSTANT_INTENSITY", "MigrationProbabilities",
                          {{"StartAge", start}, {"EndAge", end}, {"Probability", probs}}));
    std::string handle, err;
    ASSERT_TRUE(CalibReturnMigration("crTarget", "crOne", "crRows", "", handle, err)) << err;
    const PropertyTable& table =
        *ObjectPool::Instance().Find("crTarget", "MIGRATION")->m_Subtables.Find("MigrationProbabilities");
    const std::vector<double> written = ToDoubleVector(*table.Find("Probability"));
    ASSERT_EQ(written.size(), 91u);
    for (int a = 0; a < 50; ++a) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(written[a], 0.2, 1e-5);
    }
}

// Observed five-year probabilities of 0.1% or 0.2%, where leaving without
// return gives 10% to 40%, ask for return probabilities above 1: the Newton
// steps overshoot until some predicted M is negative and its ln M, and so
// the criterion, has no value. The calibration fails naming the penalty,
// whether that penalty is given or is the first trial (1) of the choice,
// instead of keeping a penalty chosen on NaN comparisons.
TEST_F(ReturnMigrationTest, CriterionWithoutValueFailsNamingThePenalty) {
    struct Case {
        double observed;
        const char* extra;
        const char* message;
    };
    const Case cases[] = {
        {0.001, "\"PENALTY=0\"",
         "Err: The information criterion of the return calibration is not a number at penalty 0"},
        {0.002, "\"MAXITS=20\"",
         "Err: The information criterion of the return calibration is not a number at penalty 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        Store(FiveYearObject("crHigh", std::vector<double>(10, c.observed)));
        std::string handle, err;
        EXPECT_FALSE(CalibReturnMigration("crTarget", "crOne", "crHigh", c.extra, handle, err));
        EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(ObjectPool::Instance().GetCounter("crTarget", "MIGRATION"), 0);
}

TEST_F(ReturnMigrationTest, ReturnProbBeforeCalibration) {
    ReturnMigrationCalibrator calibrator;
    double v = 0.0;
    std::string err;
    EXPECT_FALSE(calibrator.ReturnProb(10.0, 1.0, v, err));
    EXPECT_FALSE(err.empty());
}

}  // namespace
