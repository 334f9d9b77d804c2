/*
 * Checks the curve against closed formulas for the exponential, built from survival fractions and
 * from rates. Most tests build a curve, then ask SF for survival and person-years at chosen ages
 * or look at the parameter table. The later tests cover refused input, comparing messages in full,
 * and show that a failed table read leaves the earlier curve answering.
 */
#include "migration/constant_intensity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "migration/migration_testing.h"

namespace {

using namespace migration_testing;

TEST(ConstantIntensity, InterpolatesExponentiallyBetweenEndValues) {
    // S = 0.9 and 0.81 at ages 1 and 2: intensity -ln 0.9 in both intervals,
    // so S(1.5) = 0.9 exp(0.5 ln 0.9) and SSF(2) = (1 - 0.81) / (-ln 0.9).
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    // Both ends are finite, so the 0.0 person-years are not looked at.
    ASSERT_TRUE(method.BuildFromSF({1.0, 2.0}, {0.9, 0.81}, 0.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"Xend", "Intensity", "SF", "SSF"}));
    const std::vector<double> intensity = ToDoubleVector(table.At("Intensity"));
    EXPECT_NEAR(intensity[0], -std::log(0.9), 1e-15);
    EXPECT_NEAR(intensity[1], -std::log(0.9), 1e-15);
    double s = 0.0, ssf = 0.0;
    ASSERT_TRUE(method.SF(1.5, s, ssf, err));
    EXPECT_NEAR(s, 0.9 * std::exp(0.5 * std::log(0.9)), 1e-15);
    ASSERT_TRUE(method.SF(2.0, s, ssf, err));
    EXPECT_DOUBLE_EQ(s, 0.81);
    EXPECT_NEAR(ssf, 0.19 / -std::log(0.9), 1e-14);
    // Beyond the last end the last intensity continues.
    ASSERT_TRUE(method.SF(3.0, s, ssf, err));
    // One more year at the same intensity: 0.81 * 0.9 = 0.729.
    EXPECT_NEAR(s, 0.729, 1e-15);
}

TEST(ConstantIntensity, NegativeAgesAndAgeZero) {
    ConstantIntensityMigrationBuildMethod method;
    // Answered without a curve.
    ASSERT_NO_FATAL_FAILURE(migration_testing::ExpectUnbuiltSF(
        method, -2.0, "ConsantIntensityMigrationBuildMethod::SF: m_Xend has zero size."));
}

TEST(ConstantIntensity, OpenIntervalHoldsItsPersonYears) {
    // After S = 0.9 at age 1 the open interval lives P = 5 years per person
    // at age 0: intensity 0.9 / 5, S(+inf) = 0, SSF(+inf) = SSF(1) + 5.
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({1.0, kInf}, {0.9, 0.0}, 5.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(method.GetParametersTable(table, err));
    EXPECT_NEAR(ToDoubleVector(table.At("Intensity"))[1], 0.18, 1e-15);
    // Survival falls by 0.1 in the first year at the intensity -ln 0.9, which gives about 0.949
    // person-years.
    const double ssf1 = 0.1 / -std::log(0.9);
    // s starts at -1 so that the 0 expected below must have been written by SF.
    double s = -1.0, ssf = 0.0;
    ASSERT_TRUE(method.SF(kInf, s, ssf, err)) << err;
    EXPECT_EQ(s, 0.0);
    EXPECT_NEAR(ssf, ssf1 + 5.0, 1e-13);
    // Age 11 lies 10 years into the open interval, so the exponent is 0.18 * 10 = 1.8. A finite
    // age there follows the same exponential as the total.
    ASSERT_TRUE(method.SF(11.0, s, ssf, err));
    EXPECT_NEAR(s, 0.9 * std::exp(-1.8), 1e-15);
    EXPECT_NEAR(ssf, ssf1 + 5.0 * (1.0 - std::exp(-1.8)), 1e-13);
}

TEST(ConstantIntensity, FlatIntervalLivesItsLength) {
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({1.0, 3.0}, {0.9, 0.9}, 0.0, err)) << err;
    double s = 0.0, ssf = 0.0, ssf1 = 0.0;
    ASSERT_TRUE(method.SF(1.0, s, ssf1, err));
    ASSERT_TRUE(method.SF(3.0, s, ssf, err));
    // Exact equality holds because an intensity of 0 multiplies survival by exp(0) = 1; the two
    // years then add 0.9 * 2 = 1.8.
    EXPECT_EQ(s, 0.9);
    EXPECT_NEAR(ssf, ssf1 + 1.8, 1e-15);
    // The flat last interval continues for ever.
    EXPECT_FALSE(method.SF(kInf, s, ssf, err));
    EXPECT_EQ(err, "Err: ConstantIntensityMigrationBuildMethod::SF: the intensity beyond the last age 3 is not "
                   "positive, so the person-years to +infinity are infinite.");
}

// Nodes one unit in the last place apart: (s0 - s1) / intensity divided
// rounding by rounding and lived 2 years over a 2-year interval at 0.96.
TEST(ConstantIntensity, NodesAUnitInTheLastPlaceApartLiveTheirLengthAtS) {
    const double s1 = 0.9596339169419239;
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    // nextafter gives the next double below s1, so the fall in survival is a single rounding step
    // and the intensity is nearly 0. The open end is there to complete the curve and plays no part
    // in the difference checked.
    ASSERT_TRUE(method.BuildFromSF({1.0, 3.0, kInf}, {s1, std::nextafter(s1, 0.0), 0.0}, 2.0, err)) << err;
    double s = 0.0, ssf1 = 0.0, ssf3 = 0.0;
    ASSERT_TRUE(method.SF(1.0, s, ssf1, err));
    ASSERT_TRUE(method.SF(3.0, s, ssf3, err));
    // Two years at almost constant survival s1 must give 2 * s1, about 1.919.
    EXPECT_NEAR(ssf3 - ssf1, 2 * s1, 1e-14);
}

TEST(ConstantIntensity, BuildsFromRatesAcrossGaps) {
    // Rates 0.1 on [0, 1) and 0.2 on [2, 3): the second rate also covers the
    // gap [1, 2), so S(3) = exp(-0.1 - 0.4).
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromMR(Rows({0, 2}, {1, 3}, {0.1, 0.2}), err)) << err;
    double s = 0.0, ssf = 0.0;
    ASSERT_TRUE(method.SF(3.0, s, ssf, err));
    // The first rate runs for one year and the second for two, from age 1 to 3: 0.1 * 1 + 0.2 * 2
    // = 0.5.
    EXPECT_NEAR(s, std::exp(-0.5), 1e-15);
    // Person-years: (1 - e^-0.1)/0.1 + e^-0.1 (1 - e^-0.4)/0.2.
    EXPECT_NEAR(ssf, (1 - std::exp(-0.1)) / 0.1 + std::exp(-0.1) * (1 - std::exp(-0.4)) / 0.2, 1e-14);
    // An open last row: S = 0 there and its person-years S / rate.
    ASSERT_TRUE(method.BuildFromMR(Rows({0, 1}, {1, kInf}, {0.1, 0.25}), err)) << err;
    // The second build replaced the first curve in the same object, so this answer comes from the
    // new rows alone.
    ASSERT_TRUE(method.SF(kInf, s, ssf, err));
    EXPECT_NEAR(ssf, (1 - std::exp(-0.1)) / 0.1 + std::exp(-0.1) / 0.25, 1e-14);
}

TEST(ConstantIntensity, ParameterTableRoundTrips) {
    ConstantIntensityMigrationBuildMethod built, restored;
    std::string err;
    ASSERT_TRUE(built.BuildFromSF({1.0, 5.0, 10.0, kInf}, {0.95, 0.8, 0.7, 0.0}, 12.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(built.GetParametersTable(table, err));
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    // The ages cover each way of answering: before the first end, on an end, between ends, inside
    // the open interval and at infinity.
    for (const double x : {0.5, 1.0, 3.0, 10.0, 20.0, kInf}) {
        SCOPED_TRACE(x);
        double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
        ASSERT_TRUE(built.SF(x, s0, t0, err));
        ASSERT_TRUE(restored.SF(x, s1, t1, err));
        // Compared exactly, not within a tolerance: the table has to carry the doubles without any
        // rounding.
        EXPECT_EQ(s0, s1);
        EXPECT_EQ(t0, t1);
    }
}

// One refused input with the exact message expected; name appears in the trace when a case fails.
struct FailureCase {
    const char* name;
    std::vector<double> xend;
    std::vector<double> sf;
    double openPersonYears;
    const char* message;
};

TEST(ConstantIntensity, BuildFromSFFailures) {
    // Each case has to get past the checks that run before its own. "open not 0" passes 3.0
    // person-years because zero years would be reported first, and "open without years" has a last
    // fraction of 0.
    const FailureCase cases[] = {
        {"sizes", {1.0, 2.0}, {0.9}, 0.0,
         "Err: xend and sf must be same size in ConstantIntensityMigrationBuildMethod::BuildFromSF."},
        {"open not 0", {1.0, kInf}, {0.9, 0.1}, 3.0, "Non-zero survival factory at infinite age"},
        {"open without years", {1.0, kInf}, {0.9, 0.0}, 0.0, "Zero person years lived in open age interval"},
        {"descending", {2.0, 1.0}, {0.9, 0.8}, 0.0,
         "Err: End age 1 in ConstantIntensityMigrationBuildMethod::BuildFromSF: end ages must be finite, above 0 "
         "and ascending (only the last may be +infinity)."},
        {"zero fraction", {1.0, 2.0}, {0.9, 0.0}, 0.0,
         "Err: Survival fraction 0 at age 2 in ConstantIntensityMigrationBuildMethod::BuildFromSF must be a "
         "positive number."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConstantIntensityMigrationBuildMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromSF(c.xend, c.sf, c.openPersonYears, err));
        EXPECT_EQ(err, c.message);
    }
}

TEST(ConstantIntensity, OverlappingRatesFail) {
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    // The second row starts at 3, before the first one ends at 5. A start of exactly 5 would be
    // accepted, as the builder refuses only a start below the previous end.
    EXPECT_FALSE(method.BuildFromMR(Rows({0, 3}, {5, 8}, {0.1, 0.1}), err));
    EXPECT_EQ(err, "Overlapping age intervals not allowed");
}

TEST(ConstantIntensity, SetParametersTableFailuresLeaveTheCurve) {
    ConstantIntensityMigrationBuildMethod method;
    std::string err;
    // A single finite node is enough for a curve; the table then has one entry per column.
    ASSERT_TRUE(method.BuildFromSF({1.0}, {0.9}, 0.0, err));
    PropertyTable full;
    ASSERT_TRUE(method.GetParametersTable(full, err));
    const struct {
        const char* drop;
        const char* message;
    } cases[] = {
        {"Xend", "No Xend property in parameter table."},
        {"Intensity", "No Intensity property in parameter table."},
        {"SF", "No SF property in parameter table."},
        {"SSF", "No SSF property in parameter table."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop);
        // A fresh copy for each case, so that exactly one column is missing at a time.
        PropertyTable table = full;
        table.Erase(c.drop);
        EXPECT_FALSE(method.SetParametersTable(table, err));
        EXPECT_EQ(err, c.message);
    }
    PropertyTable uneven = full;
    // SF now has two entries while the other columns have one. The added value is itself a valid
    // fraction, so the sizes are what is wrong.
    uneven.At("SF").push_back(PropertyValue(0.5));
    EXPECT_FALSE(method.SetParametersTable(uneven, err));
    EXPECT_EQ(err, "Xend, Intensity, SF, and SSF must have same size");
    double s = 0.0, ssf = 0.0;
    // After five refused tables the curve from BuildFromSF still answers 0.9 at age 1.
    ASSERT_TRUE(method.SF(1.0, s, ssf, err));
    EXPECT_EQ(s, 0.9);
}

}  // namespace
