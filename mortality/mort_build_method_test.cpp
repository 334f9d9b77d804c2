#include "mortality/mort_build_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mortality/constant_force.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

MortData Rows(const std::vector<double>& x, const std::vector<double>& xend, const std::vector<double>& values) {
    MortData d;
    d.n = static_cast<std::uint32_t>(x.size());
    d.x = x;
    d.xend = xend;
    d.use.assign(x.size(), 1.0);
    d.value = values;
    return d;
}

// A node interpolator that needs the bootstrap: l is linear between nodes
// (l(0) = 1), so a node at the row's constant-force value does not give the
// row's death rate. Beyond an infinite last node l falls at the constant
// force l(last finite) / openYears. Counts and records its builds.
class LinearTestMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& /*err*/) override {
        ++builds;
        m_Ages = {0.0};
        m_SF = {1.0};
        m_Years = {0.0};
        m_OpenForce = 0.0;
        for (std::size_t i = 0; i < xend.size(); ++i) {
            if (xend[i] == kInf) {
                m_OpenForce = m_SF.back() / openYears;
                break;
            }
            m_Years.push_back(m_Years.back() + (xend[i] - m_Ages.back()) * (m_SF.back() + sf[i]) / 2);
            m_Ages.push_back(xend[i]);
            m_SF.push_back(sf[i]);
        }
        lastBuiltSF = sf;
        return true;
    }
    bool IsBuilt() const override { return !m_Ages.empty(); }
    std::string NotBuiltMessage() const override { return "Err: LinearTestMethod is not built"; }
    bool DoSF(double x, double& sf, double& cumYears, std::string& /*err*/) const override {
        std::size_t j = 0;
        while (j + 1 < m_Ages.size() && m_Ages[j + 1] < x) ++j;
        if (j + 1 < m_Ages.size()) {
            const double t = (x - m_Ages[j]) / (m_Ages[j + 1] - m_Ages[j]);
            sf = m_SF[j] + t * (m_SF[j + 1] - m_SF[j]);
            cumYears = m_Years[j] + (x - m_Ages[j]) * (m_SF[j] + sf) / 2;
        } else {
            const double t = x - m_Ages.back();
            sf = m_SF.back() * std::exp(-m_OpenForce * t);
            cumYears = m_Years.back() + (t == kInf ? m_SF.back() / m_OpenForce : (m_SF.back() - sf) / m_OpenForce);
        }
        if (poisonAt == x) cumYears = std::nan("");
        return true;
    }

    int builds = 0;
    std::vector<double> lastBuiltSF;
    double poisonAt = -1.0;  // SF answers NaN years at this age

private:
    std::vector<double> m_Ages, m_SF, m_Years;
    double m_OpenForce = 0.0;
};

double RateOver(const MortBuildMethod& m, double x, double xend) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    std::string err;
    EXPECT_TRUE(m.SF(x, s0, y0, err)) << err;
    EXPECT_TRUE(m.SF(xend, s1, y1, err)) << err;
    return (s0 - s1) / (y1 - y0);
}

TEST(DeathRateBootstrap, ReproducesEveryRateIncludingAZeroRate) {
    // The zero-rate row [1, 2) has no deaths on the first curve, where the
    // power step of the sweep would be 0 times infinity.
    const MortData data = Rows({0, 1, 2, 5}, {1, 2, 5, kInf}, {0.05, 0.0, 0.1, 0.2});
    LinearTestMethod method;
    std::string err;
    ASSERT_TRUE(method.BuildFromDR(data, err)) << err;
    EXPECT_GT(method.builds, 2);  // it did refine
    for (std::uint32_t i = 0; i < data.n; ++i) {
        SCOPED_TRACE(data.x[i]);
        const double rate = RateOver(method, data.x[i], data.xend[i]);
        ASSERT_TRUE(std::isfinite(rate));
        // Converged to 1e-7 in ln l: the rates agree to about that relative size.
        EXPECT_NEAR(rate, data.value[i], 1e-6 * std::max(data.value[i], 1e-3));
    }
}

TEST(DeathRateBootstrap, RefusesNaNNodesInsteadOfConverging) {
    LinearTestMethod method;
    method.poisonAt = 5.0;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(Rows({0, 2}, {2, 5}, {0.05, 0.1}), err));
    EXPECT_EQ(err, "Err: Mortality curve bootstrap gave no finite survival fraction at age 5.");
}

TEST(DeathRateBootstrap, OpenRowNeedsAPositiveRate) {
    for (const double rate : {0.0, -0.01}) {
        LinearTestMethod method;
        std::string err;
        EXPECT_FALSE(method.BuildFromDR(Rows({0, 1}, {1, kInf}, {0.05, rate}), err));
        EXPECT_NE(err.find("Err: Death rate"), std::string::npos) << err;
        EXPECT_EQ(method.builds, 0);
    }
}

// A closed last row without deaths (a last row dropped by its Use leaves
// the row before it closed): the bootstraps refuse it before any build, by
// rates and by probabilities; a zero rate before the last row stays valid.
TEST(DeathRateBootstrap, ClosedLastRowNeedsDeaths) {
    const char* message = "Err: Nobody dies in the last age interval, from age 40 to 45, and no open interval "
                          "follows: the person years lived beyond it would be infinite.";
    LinearTestMethod method;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(Rows({25, 40}, {40, 45}, {0.062, 0.0}), err));
    EXPECT_EQ(err, message);
    EXPECT_FALSE(method.BuildFromDP(Rows({25, 40}, {40, 45}, {0.6, 0.0}), -1.0, err));
    EXPECT_EQ(err, message);
    EXPECT_EQ(method.builds, 0);
    EXPECT_TRUE(method.BuildFromDR(Rows({25, 40}, {40, 45}, {0.0, 0.062}), err)) << err;
}

TEST(DeathRateBootstrap, FirstNodesCoverAGapAtTheNextRate) {
    LinearTestMethod method;
    std::vector<double> xend(2), sf(2);
    double openYears = 0.0;
    std::string err;
    // [0, 1) at 0.1, then [3, +inf) at 0.2 whose rate covers [1, 3).
    ASSERT_TRUE(method.InitSFFromDR(Rows({0, 3}, {1, kInf}, {0.1, 0.2}), xend, sf, openYears, err));
    EXPECT_EQ(xend, (std::vector<double>{1, kInf}));
    EXPECT_NEAR(sf[0], std::exp(-0.1), 1e-15);
    EXPECT_EQ(sf[1], 0.0);
    EXPECT_NEAR(openYears, std::exp(-0.1) / 0.2, 1e-15);  // l(1) / m
}

// Refinement steps scripted by the test.
class ScriptedRefineMethod : public LinearTestMethod {
public:
    bool RefineSFFromDR(const MortData& /*data*/, std::vector<double>& /*xend*/, std::vector<double>& sf,
                        double& /*openYears*/, std::string& /*err*/) override {
        ++sweeps;
        if (oscillate) sf[0] = sweeps % 2 ? 0.5 : 0.6;
        if (nudgeOnce && sweeps == 1) sf[0] *= 1.0 - 1e-10;  // a move below the tolerance, not built
        return true;
    }
    int sweeps = 0;
    bool oscillate = false;
    bool nudgeOnce = false;
};

TEST(DeathRateBootstrap, BuildsTheFinalNodesWhenARebuildWasDeferred) {
    const MortData data = Rows({0, 1}, {1, 2}, {0.1, 0.1});
    ScriptedRefineMethod nudged;
    nudged.nudgeOnce = true;
    std::string err;
    ASSERT_TRUE(nudged.BuildFromDR(data, err)) << err;
    EXPECT_EQ(nudged.sweeps, 1);
    EXPECT_EQ(nudged.builds, 2);  // the first nodes, then the nudged ones
    EXPECT_EQ(nudged.lastBuiltSF[0], std::exp(-0.1) * (1.0 - 1e-10));

    ScriptedRefineMethod unchanged;  // the curve built is already the final one
    ASSERT_TRUE(unchanged.BuildFromDR(data, err)) << err;
    EXPECT_EQ(unchanged.builds, 1);
}

TEST(DeathRateBootstrap, FailsAfterExactly200Sweeps) {
    ScriptedRefineMethod method;
    method.oscillate = true;
    std::string err;
    EXPECT_FALSE(method.BuildFromDR(Rows({0}, {1}, {0.1}), err));
    EXPECT_EQ(err, "Err: Mortality curve bootstrap failed to converge.");
    EXPECT_EQ(method.sweeps, 200);
}

TEST(DeathRateBootstrap, SweepDefersTheRebuildWhileTheNextNodeWouldRise) {
    LinearTestMethod method;
    std::string err;
    std::vector<double> xend{1, 2}, sf{0.95, 0.94};
    double openYears = 0.0;
    ASSERT_TRUE(method.BuildFromSF(xend, sf, openYears, err));
    method.builds = 0;
    // Row 0 wants far more deaths: its node falls below the next one (0.94),
    // so only the last row rebuilds.
    ASSERT_TRUE(method.RefineSFFromDR(Rows({0, 1}, {1, 2}, {0.5, 0.01}), xend, sf, openYears, err)) << err;
    EXPECT_LT(sf[0], 0.94);
    EXPECT_EQ(method.builds, 1);
}

TEST(ProbabilityBootstrap, ContiguousRowsBuildOnceFromRunningProducts) {
    LinearTestMethod method;
    std::string err;
    // Open row: openYears = l(5) * OpenLifeExp = 0.99 * 0.996 * 12.
    ASSERT_TRUE(method.BuildFromDP(Rows({0, 1, 5}, {1, 5, kInf}, {0.01, 0.004, 1.0}), 12.0, err)) << err;
    EXPECT_EQ(method.builds, 1);
    EXPECT_EQ(method.lastBuiltSF, (std::vector<double>{0.99, 0.99 * 0.996, 0.0}));
    double sf = 0, years = 0, s5 = 0, y5 = 0;
    ASSERT_TRUE(method.SF(5, s5, y5, err));
    ASSERT_TRUE(method.SF(kInf, sf, years, err));
    EXPECT_NEAR(years - y5, 0.99 * 0.996 * 12.0, 1e-12);
}

TEST(ProbabilityBootstrap, GapIsCoveredAtTheNextForceThenRefined) {
    const MortData data = Rows({0, 2}, {1, 4}, {0.1, 0.2});
    LinearTestMethod method;
    std::vector<double> xend(2), sf(2);
    double openYears = 0.0;
    std::string err;
    ASSERT_TRUE(method.InitSFFromDP(data, 0.0, xend, sf, openYears, err));
    // The force of q = 0.2 over [2, 4) covers [1, 4): l(4) = 0.9 * 0.8^(3/2).
    EXPECT_NEAR(sf[1], 0.9 * std::pow(0.8, 1.5), 1e-15);
    ASSERT_TRUE(method.BuildFromDP(data, 0.0, err)) << err;
    EXPECT_GT(method.builds, 1);
    double s2 = 0, y2 = 0, s4 = 0, y4 = 0;
    ASSERT_TRUE(method.SF(2, s2, y2, err));
    ASSERT_TRUE(method.SF(4, s4, y4, err));
    EXPECT_NEAR(1 - s4 / s2, 0.2, 1e-6);
}

TEST(MortBuildMethod, DefaultsRefuseParameterTables) {
    LinearTestMethod method;
    PropertyTable table;
    std::string err;
    EXPECT_FALSE(method.GetParametersTable(table, err));
    EXPECT_EQ(err, "GetParametersTable not implemented for this buildmethod.");
    EXPECT_FALSE(method.SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
}

TEST(MortBuildMethodRegistry, MatchesNamesExactlyAndSetsExtraInfo) {
    EXPECT_TRUE(IsRegistered(MortBuildMethodRegistry(), "CONSTANT_FORCE"));
    for (const char* name : {"constant_force", "CONSTANT_FORCE ", " CONSTANT_FORCE", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateMortBuildMethod(name, {}), nullptr);
    }
    const std::vector<PropertyValue> extra{PropertyValue(1), PropertyValue("KNOTS=0|10")};
    const auto method = CreateMortBuildMethod("CONSTANT_FORCE", extra);
    ASSERT_NE(method, nullptr);
    EXPECT_NE(dynamic_cast<const ConstantForceMortBuildMethod*>(method.get()), nullptr);
    EXPECT_EQ(method->GetExtraInfo(), extra);
}

}  // namespace
