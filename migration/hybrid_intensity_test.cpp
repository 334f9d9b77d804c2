#include "migration/hybrid_intensity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "migration/migration_testing.h"

namespace {

using namespace migration_testing;

std::vector<double> Column(const MigrationBuildMethod& method, const char* key) {
    PropertyTable table;
    std::string err;
    EXPECT_TRUE(method.GetParametersTable(table, err)) << err;
    return ToDoubleVector(table.At(key));
}

TEST(HybridIntensity, TwoClosedIntervalsAreLinear) {
    // xend (10, 20), sf (0.9, 0.8): m_0 = -ln(0.9)/10 = 0.0105361 and
    // m_1 = -ln(0.8/0.9)/10 = 0.0117783; mu_1 = (m_0 + m_1)/2 = 0.0111572,
    // mu_0 = 2 m_0 - mu_1 = 0.0099149, mu_2 = 2 m_1 - mu_1 = 0.0123994, both
    // curvatures 0; S(5) = exp(-(mu_0 (5 - 25/20) + mu_1 25/20)) = 0.950158.
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({10.0, 20.0}, {0.9, 0.8}, 0.0, err)) << err;
    const std::vector<double> mu = Column(method, "Intensity");
    ASSERT_EQ(mu.size(), 3u);
    EXPECT_NEAR(mu[0], 0.0099149, 5e-8);
    EXPECT_NEAR(mu[1], 0.0111572, 5e-8);
    EXPECT_NEAR(mu[2], 0.0123994, 5e-8);
    for (const double k : Column(method, "Curvature")) EXPECT_EQ(k, 0.0);
    double s = 0.0, ssf = 0.0;
    ASSERT_TRUE(method.SF(5.0, s, ssf, err)) << err;
    EXPECT_NEAR(s, 0.950158, 5e-7);
}

TEST(HybridIntensity, OneFiniteEndFallsLinearlyToZero) {
    // One interval of mean m_0: the intensity falls from 2 m_0 to 0.
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({10.0}, {0.9}, 0.0, err)) << err;
    const std::vector<double> mu = Column(method, "Intensity");
    ASSERT_EQ(mu.size(), 2u);
    EXPECT_NEAR(mu[0], -0.2 * std::log(0.9), 1e-16);
    EXPECT_EQ(mu[1], 0.0);
    // Without intensity beyond age 10 the curve never empties.
    double s = 0.0, ssf = 0.0;
    EXPECT_FALSE(method.SF(kInf, s, ssf, err));
    EXPECT_EQ(err, "Err: HybridIntensity: the intensity beyond age 10 (0, slope 0) gives no finite person-years "
                   "lived.");
    ASSERT_TRUE(method.SF(20.0, s, ssf, err)) << err;
    EXPECT_NEAR(s, 0.9, 1e-15);
}

TEST(HybridIntensity, NodeValuesAreReproduced) {
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({1, 5, 10, 20, 40, 60, kInf}, {0.97, 0.9, 0.85, 0.7, 0.5, 0.45, 0.0}, 8.0, err))
        << err;
    const std::vector<double> x = Column(method, "X");
    const std::vector<double> sf = Column(method, "SF");
    const std::vector<double> ssf = Column(method, "SSF");
    for (std::size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(x[i]);
        double s = 0.0, t = 0.0;
        ASSERT_TRUE(method.SF(x[i], s, t, err)) << err;
        EXPECT_NEAR(s, sf[i], 1e-14 * sf[i]);
        EXPECT_NEAR(t, ssf[i], 1e-9 * std::max(ssf[i], 1.0));
    }
    // The open interval lives its person-years.
    double s = 0.0, total = 0.0;
    ASSERT_TRUE(method.SF(kInf, s, total, err)) << err;
    EXPECT_EQ(s, 0.0);
    EXPECT_NEAR(total, ssf.back() + 8.0, 1e-5);
}

TEST(HybridIntensity, SFAtTheEdges) {
    HybridIntensityMigrationBuildMethod method;
    ASSERT_NO_FATAL_FAILURE(migration_testing::ExpectUnbuiltSF(
        method, -1.0, "HybridIntensityMigrationBuildMethod:: m_X has zero size."));
    std::string err;
    double s = -1.0, ssf = -1.0;
    ASSERT_TRUE(method.BuildFromSF({10.0, 20.0}, {0.9, 0.8}, 0.0, err));
    EXPECT_FALSE(method.SF(std::nan(""), s, ssf, err));
    // A negative age writes both outputs on a built curve too.
    s = ssf = -1.0;
    ASSERT_TRUE(method.SF(-0.5, s, ssf, err));
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(ssf, 0.0);
}

TEST(HybridIntensity, OpenIntervalFallsBackToItsConstantRate) {
    // After S = 0.9 at 10 and 0.8 at 20 (mean 0.0118) the open interval
    // lives 200 years per survivor: rate 1/200 = 0.005, below every starting
    // intensity a line of slope 0 to 1 could take, so the open intensity is
    // the constant rate and the tail slope 0.
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({10.0, 20.0, kInf}, {0.9, 0.8, 0.0}, 0.8 * 200.0, err)) << err;
    EXPECT_EQ(method.TailSlope(), 0.0);
    EXPECT_NEAR(Column(method, "Intensity").back(), 0.005, 1e-15);
    double s = 0.0, total = 0.0;
    ASSERT_TRUE(method.SF(kInf, s, total, err));
    EXPECT_NEAR(total, Column(method, "SSF").back() + 160.0, 1e-9);
}

TEST(HybridIntensity, OpenIntervalRisesLinearly) {
    // A short open interval: 5 years per survivor after a mean intensity of
    // 0.0118 needs a rising line; its slope is positive and at most 1.
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({10.0, 20.0, kInf}, {0.9, 0.8, 0.0}, 0.8 * 5.0, err)) << err;
    EXPECT_GT(method.TailSlope(), 0.0);
    EXPECT_LE(method.TailSlope(), 1.0);
    double s = 0.0, total = 0.0;
    ASSERT_TRUE(method.SF(kInf, s, total, err));
    // The person-years of the tail come from the erfc approximation (1.2e-7).
    EXPECT_NEAR(total, Column(method, "SSF").back() + 4.0, 1e-6);
}

TEST(HybridIntensity, OpenIntervalAfterAnIntervalWithoutMigrants) {
    // Nobody leaves in the last closed interval (mean intensity 0, so its node
    // values are 0), and the open interval lives e years per survivor (rate
    // m = 1/e). A constant intensity m in the open interval would need a
    // curvature that keeps the interval's mean at 0 and so takes the
    // intensity below 0 inside it (S above the node values). The interval
    // stays flat instead and the tail rises from 0: the tail's person-years
    // per survivor are the integral of exp(-s t^2/2) over t >= 0, sqrt(pi/2s)
    // = e, so s = pi m^2 / 2 and S(last + t) = S(last) exp(-pi t^2 / 4e^2).
    struct Case {
        const char* name;
        std::vector<double> xend, sf;  // the nodes
        double flatFrom;               // the start of the interval without migrants
        double e;                      // person-years per survivor in the open interval
        MigrationProbData rows;        // built from these rows when not empty
    };
    const Case cases[] = {
        // One row [35, 36) of probability 0 with a tiny Use weight, then the
        // open row of OpenLifeExp 2: nodes 36 (S = 1) and the open interval.
        {"rows from age 35", {36.0, kInf}, {1.0, 0.0}, 0.0, 2.0, Rows({35, 36}, {36, kInf}, {0.0, 1.0})},
        {"after a decrement", {10.0, 20.0, kInf}, {0.9, 0.9, 0.0}, 10.0, 4.0, {}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        HybridIntensityMigrationBuildMethod method;
        std::string err;
        const double last = c.xend[c.xend.size() - 2], sLast = c.sf[c.sf.size() - 2];
        if (c.rows.n != 0) {
            c.rows.use[0] = 0.003;
            ASSERT_TRUE(method.BuildFromMP(c.rows, c.e, err)) << err;
        } else {
            ASSERT_TRUE(method.BuildFromSF(c.xend, c.sf, sLast * c.e, err)) << err;
        }
        EXPECT_EQ(Column(method, "Intensity").back(), 0.0);
        EXPECT_NEAR(method.TailSlope(), std::numbers::pi / (2.0 * c.e * c.e), 1e-15);
        double previous = 1.0;
        for (int step = 1; step <= 600; ++step) {
            const double x = 0.1 * step;
            SCOPED_TRACE(x);
            double s = 0.0, ssf = 0.0;
            ASSERT_TRUE(method.SF(x, s, ssf, err)) << err;
            EXPECT_LE(s, previous);
            if (x >= c.flatFrom && x <= last) {
                EXPECT_DOUBLE_EQ(s, sLast);
            }
            if (x > last) {
                const double t = x - last;
                EXPECT_NEAR(s, sLast * std::exp(-std::numbers::pi * t * t / (4.0 * c.e * c.e)), 1e-13);
            }
            previous = s;
        }
        double s0 = 0.0, y0 = 0.0, s = 0.0, total = 0.0;
        ASSERT_TRUE(method.SF(last, s0, y0, err)) << err;
        ASSERT_TRUE(method.SF(kInf, s, total, err)) << err;
        EXPECT_NEAR(total - y0, sLast * c.e, 1e-6);
    }
}

TEST(HybridIntensity, OpenRateFarAboveTheLastMeanKeepsTheIntensityPositive) {
    // Rows [15, 20) of probability 0.2 (nothing before 15), then the open
    // row of OpenLifeExp 0.05 (rate 20). The nodes are 0 and 20; mu_0 is
    // twice the interval's mean m, and the tail needs a slope far above 1,
    // so the last node takes m: with u = t / 20, mu = m (2 - 4u + 3u^2).
    // The bootstrap settles where 20 m times the integral of that over
    // [0.75, 1], 4.0625 m, is ln(1.25): m = 16 ln(1.25) / 65 and S(20) =
    // exp(-20 m) = 0.8^(64/13).
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromMP(Rows({15, 20}, {20, kInf}, {0.2, 1.0}), 0.05, err)) << err;
    const double m = 16.0 * std::log(1.25) / 65.0, s20 = std::pow(0.8, 64.0 / 13.0);
    // The bootstrap stops at a relative change of 1e-7.
    EXPECT_NEAR(Column(method, "Intensity").back(), m, 1e-6 * m);
    EXPECT_GT(method.TailSlope(), 1.0);
    double previous = 1.0;
    for (int step = 1; step <= 250; ++step) {
        const double x = 0.1 * step;
        SCOPED_TRACE(x);
        double s = 0.0, ssf = 0.0;
        ASSERT_TRUE(method.SF(x, s, ssf, err)) << err;
        EXPECT_LE(s, previous);
        EXPECT_GE(s, 0.0);
        previous = s;
    }
    double s15 = 0.0, y15 = 0.0, s = 0.0, y20 = 0.0, total = 0.0;
    ASSERT_TRUE(method.SF(15.0, s15, y15, err)) << err;
    ASSERT_TRUE(method.SF(20.0, s, y20, err)) << err;
    EXPECT_NEAR(s, s20, 1e-6 * s20);
    EXPECT_NEAR(1.0 - s / s15, 0.2, 1e-6);
    ASSERT_TRUE(method.SF(kInf, s, total, err)) << err;
    EXPECT_NEAR(total - y20, 0.05 * s20, 1e-6 * 0.05 * s20);
}

TEST(HybridIntensity, ClosedTailSlopeSkipsFallingChords) {
    // Nodes 0, 10, ..., 60 with survival falling ever more slowly: the node
    // intensities fall, so the last chord falls; the chords from nodes N-5 and
    // earlier are tried in turn and the result is never negative.
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromSF({10, 20, 30, 40, 50, 60}, {0.7, 0.55, 0.47, 0.43, 0.41, 0.40}, 0.0, err)) << err;
    const std::vector<double> x = Column(method, "X");
    const std::vector<double> mu = Column(method, "Intensity");
    const int n = static_cast<int>(x.size());
    double expected = (mu[n - 1] - mu[n - 2]) / (x[n - 1] - x[n - 2]);
    ASSERT_LT(expected, 0.0);
    for (int j = n - 5; expected < 0.0 && j >= 0; --j) expected = (mu[n - 1] - mu[j]) / (x[n - 1] - x[j]);
    EXPECT_EQ(method.TailSlope(), std::max(expected, 0.0));
}

TEST(HybridIntensity, ParameterTableRoundTripsForAClosedCurve) {
    HybridIntensityMigrationBuildMethod built, restored;
    std::string err;
    ASSERT_TRUE(built.BuildFromSF({1, 5, 10, 20, 40}, {0.97, 0.9, 0.85, 0.7, 0.5}, 0.0, err)) << err;
    PropertyTable table;
    ASSERT_TRUE(built.GetParametersTable(table, err));
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"X", "SF", "Intensity", "Curvature", "SSF"}));
    ASSERT_TRUE(restored.SetParametersTable(table, err)) << err;
    for (const double x : {0.5, 1.0, 7.0, 20.0, 33.0, 40.0, 55.0, kInf}) {
        SCOPED_TRACE(x);
        double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
        ASSERT_TRUE(built.SF(x, s0, t0, err)) << err;
        ASSERT_TRUE(restored.SF(x, s1, t1, err)) << err;
        EXPECT_EQ(s0, s1);
        EXPECT_EQ(t0, t1);
    }
}

TEST(HybridIntensity, BuildAndTableFailures) {
    HybridIntensityMigrationBuildMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromSF({kInf}, {0.0}, 5.0, err));
    EXPECT_EQ(err, "HybridIntensity::BuildFromSF: Need at least two nodes");
    EXPECT_FALSE(method.BuildFromSF({}, {}, 0.0, err));
    EXPECT_EQ(err, "BuildFromSF: xend has zero size.");
    EXPECT_FALSE(method.BuildFromSF({1.0, 2.0}, {0.9}, 0.0, err));
    EXPECT_EQ(err, "Err: xend and sf must be same size in HybridIntensityMigrationBuildMethod::BuildFromSF.");
    EXPECT_FALSE(method.BuildFromSF({10.0, kInf}, {0.9, 0.0}, 0.0, err));
    EXPECT_EQ(err, "Zero person-years lived in open interval");
    EXPECT_FALSE(method.BuildFromMR(Rows({}, {}, {}), err));
    EXPECT_EQ(err, "BuildFromMR: mrates has zero size.");
    EXPECT_FALSE(method.BuildFromMR(Rows({0}, {kInf}, {0.1}), err));
    EXPECT_EQ(err, "HybridIntensity::BuildFromMR: Need at least two nodes");
    EXPECT_FALSE(method.BuildFromMR(Rows({0, 4}, {5, 10}, {0.1, 0.1}), err));
    EXPECT_EQ(err, "Overlapping intervals not allowed");
    EXPECT_FALSE(method.BuildFromMR(Rows({0, 5}, {5, kInf}, {0.1, 0.0}), err));
    EXPECT_EQ(err, "Err: HybridIntensityMigrationBuildMethod::BuildFromMR: rate 0 of row 2 from age 5 must be a "
                   "positive number: the open interval's person-years are S / rate.");
    EXPECT_FALSE(method.BuildFromMR(Rows({0, 5}, {5, 10}, {0.1, -0.1}), err));
    EXPECT_EQ(err, "Err: HybridIntensityMigrationBuildMethod::BuildFromMR: rate -0.1 of row 2 from age 5 must be a "
                   "finite number, 0 or more.");

    ASSERT_TRUE(method.BuildFromSF({10.0, 20.0}, {0.9, 0.8}, 0.0, err));
    PropertyTable full;
    ASSERT_TRUE(method.GetParametersTable(full, err));
    for (const char* key : {"X", "SF", "Intensity", "Curvature", "SSF"}) {
        SCOPED_TRACE(key);
        PropertyTable table = full;
        table.Erase(key);
        EXPECT_FALSE(method.SetParametersTable(table, err));
        EXPECT_EQ(err, std::string("No ") + key + " property in parameter table");
    }
    PropertyTable uneven = full;
    uneven.At("Curvature").pop_back();
    EXPECT_FALSE(method.SetParametersTable(uneven, err));
    EXPECT_EQ(err, "X, SF, Intensity, Curvature, and SSF must have same size");
}

// Data rates and the rate the built curve gives over each row:
// (S(x) - S(e)) / (SSF(e) - SSF(x)), for an open row S(x) / (SSF(inf) - SSF(x)).
struct RateCase {
    const char* name;
    std::vector<double> x, xend, rate;
};

TEST(HybridIntensity, BuildFromMRReproducesEveryRate) {
    const RateCase cases[] = {
        {"contiguous", {0, 1, 5, 10, 15, 20}, {1, 5, 10, 15, 20, 30}, {0.02, 0.01, 0.015, 0.04, 0.06, 0.03}},
        {"gapped", {15, 25, 35, 45}, {20, 30, 40, 50}, {0.05, 0.08, 0.03, 0.02}},
        {"open", {0, 5, 10, 20, 40}, {5, 10, 20, 40, kInf}, {0.01, 0.02, 0.05, 0.02, 0.03}},
        {"gapped and open", {0, 10, 30}, {5, 20, kInf}, {0.02, 0.06, 0.04}},
        {"two rows", {2, 7}, {5, 12}, {0.03, 0.01}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        HybridIntensityMigrationBuildMethod method;
        std::string err;
        ASSERT_TRUE(method.BuildFromMR(Rows(c.x, c.xend, c.rate), err)) << err;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            SCOPED_TRACE(c.x[i]);
            double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
            ASSERT_TRUE(method.SF(c.x[i], s0, t0, err)) << err;
            ASSERT_TRUE(method.SF(c.xend[i], s1, t1, err)) << err;
            EXPECT_NEAR((s0 - s1) / (t1 - t0), c.rate[i], 1e-6 * c.rate[i]);
        }
    }
}

}  // namespace
