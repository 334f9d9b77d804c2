/*
 * Checks the single-year model in three ways: against closed forms, against rates and forces
 * rebuilt from its own survival table, and against numerical derivatives. Each test loads the
 * fixture's calibration data, builds a model on it and passes coefficients with intervals or node
 * ages. The helpers Years and TableRate repeat the life-table arithmetic apart from the model, so
 * that an error in its person-years or indexes shows up as a difference. The data must stay in a
 * named local, since the model keeps only a reference to it.
 */
#include "mortality/calibrated_spline_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mortality/calibration_data_testing.h"

namespace {

using cs_testing::CurvedTheta;
using cs_testing::LinearTheta;
using Matrix = CalibratedSplineModel::Matrix;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFirstSF = 0.99;

// The fixture: 13 clamped cubic B-splines on 0, 10, ..., 100, grid 1 .. 100.
CalibrationData Fixture() {
    cs_testing::StoreCSData("CsmFixture");
    CalibrationData data;
    std::string err;
    EXPECT_TRUE(LoadCSData("CsmFixture", data, err)) << err;
    // The object is needed only for loading; deleting it here leaves nothing under this name in
    // the shared pool for later tests.
    ObjectPool::Instance().Delete("CsmFixture", "RESULTS");
    return data;
}

MortData Intervals(const std::vector<double>& x, const std::vector<double>& xend) {
    MortData d;
    d.n = static_cast<std::uint32_t>(x.size());
    d.x = x;
    d.xend = xend;
    // DeathRate does not read use or value; they are filled only to make the record complete.
    d.use.assign(x.size(), 1.0);
    d.value.assign(x.size(), 0.0);
    return d;
}

// Person-years from birth to ages 1 .. Omega by the trapezoid rule on l.
std::vector<double> Years(const std::vector<double>& l) {
    std::vector<double> t = {(1.0 + l[0]) / 2};
    for (std::size_t a = 1; a < l.size(); ++a) t.push_back(t.back() + (l[a - 1] + l[a]) / 2);
    return t;
}

// (l(x) - l(xe)) / (T(xe) - T(x)) on whole ages from the tables.
double TableRate(const std::vector<double>& l, int x, int xe) {
    // Age x sits at index x - 1, because the tables start at age 1.
    const std::vector<double> t = Years(l);
    return (l[x - 1] - l[xe - 1]) / (t[xe - 1] - t[x - 1]);
}

std::vector<double> Rates(const CalibratedSplineModel& model, const std::vector<double>& theta, const MortData& d) {
    std::vector<double> rates;
    Matrix j;
    std::string err;
    EXPECT_TRUE(model.DeathRate(theta, d, rates, j, err)) << err;
    return rates;
}

// With every coefficient c the force is e^c in every year (the basis sums
// to 1), and any whole-year interval has the rate 2 tanh(e^c / 2).
TEST(CalibratedSplineModel, ConstantForceRates) {
    // With a constant force m, each year has deaths l (1 - e^-m) and person-years l (1 + e^-m) /
    // 2, a ratio of 2 tanh(m / 2) that does not depend on l and so holds for sums of years too.
    // Here m = 0.02, which gives about 0.0199993. The fractional and the open interval must agree
    // as well, since they only select other whole years.
    const CalibrationData data = Fixture();
    const CalibratedSplineModel model(data, kFirstSF);
    const double c = std::log(0.02);
    const std::vector<double> theta(13, c);
    const std::vector<double> rates = Rates(model, theta, Intervals({1, 5, 1.5, 85}, {5, 10, 4.5, kInf}));
    for (double r : rates) EXPECT_NEAR(r, 2 * std::tanh(0.01), 1e-13);
}

TEST(CalibratedSplineModel, RatesReadTheTablesByWholeYears) {
    const CalibrationData data = Fixture();
    const CalibratedSplineModel model(data, kFirstSF);
    const std::vector<double> theta = CurvedTheta();
    const std::vector<double> l = model.Survival(theta);
    // One entry for each age 1 to 100, so one more than the years with a force.
    ASSERT_EQ(l.size(), 100u);
    EXPECT_EQ(l[0], kFirstSF);
    const std::vector<double> rates =
        Rates(model, theta, Intervals({1, 5, 85, 1.5, 1, 85, 85}, {5, 10, kInf, 4.5, 4, 100, 250}));
    EXPECT_NEAR(rates[0], TableRate(l, 1, 5), 1e-14 * rates[0]);
    EXPECT_NEAR(rates[1], TableRate(l, 5, 10), 1e-14 * rates[1]);
    // The open interval from 85 ends at Omega.
    EXPECT_NEAR(rates[2], TableRate(l, 85, 100), 1e-14 * rates[2]);
    // Ends at 100, 250 and infinity are all read as 100 and go through the same arithmetic, so the
    // results must be equal to the last bit. The comparisons with TableRate allow for rounding
    // instead.
    EXPECT_EQ(rates[5], rates[2]);
    EXPECT_EQ(rates[6], rates[2]);
    // 1.5 to 4.5 is read as 1 to 4.
    EXPECT_EQ(rates[3], rates[4]);
    EXPECT_NEAR(rates[4], TableRate(l, 1, 4), 1e-14 * rates[4]);
}

// Where the survival at an interval's end has underflowed to 0 the interval
// takes the rate before it (0.6 for the first), while its derivative row
// still follows the formula: the derivatives of (l(x) - l(xe)) / Y.
TEST(CalibratedSplineModel, UnderflowedSurvivalTakesThePreviousRate) {
    const CalibrationData data = Fixture();
    const CalibratedSplineModel model(data, kFirstSF);
    std::vector<double> theta = LinearTheta();
    // In this cubic basis the last two functions are nonzero only above age 80, so the huge force
    // leaves l at 80 positive. Near 100 a single year's factor is far below the smallest double,
    // as exp(-746) already is, and l becomes exactly 0.
    theta[11] = theta[12] = std::log(5000.0);
    const std::vector<double> l = model.Survival(theta);
    ASSERT_EQ(l.back(), 0.0);
    ASSERT_GT(l[79], 0.0);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first interval" : "after another");
        const MortData d = first ? Intervals({80}, {kInf}) : Intervals({1, 80}, {5, kInf});
        std::vector<double> rates;
        Matrix j;
        std::string err;
        ASSERT_TRUE(model.DeathRate(theta, d, rates, j, err)) << err;
        EXPECT_EQ(rates.back(), first ? 0.6 : rates[0]);
        // Differences are taken of the plain formula, not of DeathRate: its substituted rate, such
        // as the constant 0.6, would not show the slope that the row is meant to hold.
        const auto formula = [&](const std::vector<double>& t) { return TableRate(model.Survival(t), 80, 100); };
        for (int k = 0; k < 13; ++k) {
            std::vector<double> up = theta, down = theta;
            up[k] += 1e-6;
            down[k] -= 1e-6;
            const double fd = (formula(up) - formula(down)) / 2e-6;
            EXPECT_NEAR(j.back()[k], fd, 1e-6 * std::abs(j.back()[10]) + 1e-12) << "coefficient " << k;
        }
        // Shows that the row is not zeroed when the rate is replaced; it also keeps the tolerance
        // above, which scales with this entry, from shrinking to its floor.
        EXPECT_NE(j.back()[10], 0.0);
    }
}

// The average force over each node interval: the whole years from the
// interval's start, over its exact length.
TEST(CalibratedSplineModel, ForcesAverageTheWholeYears) {
    const CalibrationData data = Fixture();
    const CalibratedSplineModel model(data, kFirstSF);
    const std::vector<double> theta = CurvedTheta();
    const std::vector<double> l = model.Survival(theta);
    // ln l(a) - ln l(b): the forces of the years a .. b-1.
    const auto sum = [&](int a, int b) { return std::log(l[a - 1] / l[b - 1]); };
    std::vector<double> forces;
    Matrix j;
    std::string err;
    ASSERT_TRUE(model.ForceXY(theta, {5, 10, 100}, forces, j, err)) << err;
    EXPECT_NEAR(forces[0], sum(1, 5) / 4, 1e-13 * forces[0]);
    EXPECT_NEAR(forces[1], sum(5, 10) / 5, 1e-13 * forces[1]);
    EXPECT_NEAR(forces[2], sum(10, 100) / 90, 1e-13 * forces[2]);
    // From 4.5 to 7.25 the whole years starting at 4, 5 and 6 are summed, but the divisor is the
    // exact 2.75. The first interval likewise sums three years over 3.5.
    ASSERT_TRUE(model.ForceXY(theta, {4.5, 7.25, kInf}, forces, j, err)) << err;
    EXPECT_NEAR(forces[0], sum(1, 4) / 3.5, 1e-13 * forces[0]);
    EXPECT_NEAR(forces[1], sum(4, 7) / 2.75, 1e-13 * forces[1]);
    EXPECT_NEAR(forces[2], sum(7, 100) / (100 - 7.25), 1e-13 * forces[2]);
}

TEST(CalibratedSplineModel, Refusals) {
    const CalibrationData data = Fixture();
    const CalibratedSplineModel model(data, kFirstSF);
    CalibrationData cut = data;
    // Fifty years of forces reach only to age 51 while Omega stays 100. Age 80 therefore passes
    // the Omega check and meets the table check, with index 79 against 50.
    cut.gridBasis.resize(50);
    const CalibratedSplineModel cutModel(cut, kFirstSF);
    const std::vector<double> theta = LinearTheta();
    std::vector<double> values;
    Matrix j;
    struct Case {
        const char* what;
        std::function<bool(std::string&)> call;
        const char* message;
    };
    // In the force case past Omega, the node at 120 is itself accepted and read as 100; it is the
    // interval starting there that fails. Likewise the first rate case fails on its second
    // interval. The texts are compared in full, so rewording a message means changing it here too.
    const Case cases[] = {
        {"rate from Omega", [&](std::string& e) { return model.DeathRate(theta, Intervals({1, 100}, {5, kInf}), values, j, e); },
         "DeathRate: Xbeg >= Omega"},
        {"rate from below 1", [&](std::string& e) { return model.DeathRate(theta, Intervals({0.5}, {5}), values, j, e); },
         "Err: DeathRate: the interval from age 0.5 starts below age 1, where the calibrated-spline model begins."},
        {"rate ending before its start",
         [&](std::string& e) { return model.DeathRate(theta, Intervals({10}, {5}), values, j, e); },
         "Err: DeathRate: the interval from age 10 ends at age 5, before it starts."},
        {"rate beyond the tables",
         [&](std::string& e) { return cutModel.DeathRate(theta, Intervals({10}, {80}), values, j, e); },
         "Err: DeathRate: age 80 lies beyond the model's tables."},
        {"force after Omega", [&](std::string& e) { return model.ForceXY(theta, {5, 120, 130}, values, j, e); },
         "ForceXY: Xbeg >= Omega"},
        {"force beyond the tables", [&](std::string& e) { return cutModel.ForceXY(theta, {80}, values, j, e); },
         "ForceXY: iy out of bounds"},
        {"nodes that do not ascend", [&](std::string& e) { return model.ForceXY(theta, {5, 5}, values, j, e); },
         "Err: ForceXY: node age 5 does not exceed the age 5 before it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_FALSE(c.call(err));
        EXPECT_EQ(err, c.message);
    }
}

// Both forms of the derivatives, d fit / d theta and d ln(fit) / d theta,
// against central differences (step 1e-5) on whole-year, fractional and open
// intervals, within 1e-6 of the row's largest entry.
TEST(CalibratedSplineModel, JacobiansMatchCentralDifferences) {
    const CalibrationData data = Fixture();
    const CalibratedSplineModel model(data, kFirstSF);
    const std::vector<double> theta = CurvedTheta();
    using Values = std::function<bool(const std::vector<double>&, std::vector<double>&, Matrix&, std::string&)>;
    // The intervals cover distinct index cases: 12.5 to 17.25 reads the years from 12 to 17, 30 to
    // 31 is a single year, and the last one is open. Each must span at least one whole year, or
    // the logarithm taken below would have no meaningful rate to work on.
    const MortData intervals = Intervals({1, 5, 12.5, 30, 85}, {5, 10, 17.25, 31, kInf});
    const std::vector<double> ends = {5, 10.5, 20, 37.75, 99, kInf};
    const std::pair<const char*, Values> kinds[] = {
        {"DeathRate", [&](const std::vector<double>& t, std::vector<double>& v, Matrix& j,
                          std::string& e) { return model.DeathRate(t, intervals, v, j, e); }},
        {"ForceXY", [&](const std::vector<double>& t, std::vector<double>& v, Matrix& j,
                        std::string& e) { return model.ForceXY(t, ends, v, j, e); }},
    };
    for (const auto& [name, values] : kinds) {
        for (const bool relative : {false, true}) {
            SCOPED_TRACE(std::string(name) + (relative ? " relative" : ""));
            std::vector<double> fit;
            Matrix j;
            std::string err;
            ASSERT_TRUE(values(theta, fit, j, err)) << err;
            if (relative) ToRelativeDerivatives(fit, j);
            // Recomputes the whole fit for shifted coefficients and picks out one interval. In the
            // relative form it takes the logarithm of the value, which is what
            // ToRelativeDerivatives claims to differentiate.
            const auto value = [&](const std::vector<double>& t, std::size_t i) {
                std::vector<double> v;
                Matrix unused;
                std::string e;
                EXPECT_TRUE(values(t, v, unused, e)) << e;
                return relative ? std::log(v[i]) : v[i];
            };
            for (std::size_t i = 0; i < fit.size(); ++i) {
                // The scale is that of the row because splines act locally: coefficients far from
                // an interval have entries at or near 0, against which a relative tolerance would
                // be meaningless. The assertion that follows rules out a row of zeros.
                double scale = 0.0;
                for (double d : j[i]) scale = std::max(scale, std::abs(d));
                ASSERT_GT(scale, 0.0);
                for (std::size_t k = 0; k < theta.size(); ++k) {
                    std::vector<double> up = theta, down = theta;
                    up[k] += 1e-5;
                    down[k] -= 1e-5;
                    // The step balances two errors: truncation shrinks with its square, about
                    // 1e-10, while rounding grows as the step gets smaller. Both stay well below
                    // the tolerance.
                    const double fd = (value(up, i) - value(down, i)) / 2e-5;
                    EXPECT_NEAR(j[i][k], fd, 1e-6 * scale) << "interval " << i << ", coefficient " << k;
                }
            }
        }
    }
}

}  // namespace
