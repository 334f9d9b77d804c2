#include "numeric/curve_bootstrap.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Vector = std::vector<double>;

// Discount factors of a flat curve, counting the calls; fails beyond limit.
class FlatCurve final : public DiscountFactorSource {
public:
    explicit FlatCurve(double rate, double limit = 1e9) : m_Rate(rate), m_Limit(limit) {}
    bool DiscountFactor(double t, double& discountFactor, std::string& message) const override {
        ++m_Calls;
        if (t > m_Limit) {
            message = "curve failed";
            return false;
        }
        discountFactor = std::exp(-m_Rate * t);
        return true;
    }
    int Calls() const { return m_Calls; }

private:
    double m_Rate;
    double m_Limit;
    mutable int m_Calls = 0;
};

// v = rate * (t1 - t0): a constant forward rate on the segment.
void ConstantRate(int, double t0, double t1, double rate, double& v, double& dv) {
    v = rate * (t1 - t0);
    dv = t1 - t0;
}

CurveInstrumentSet OneYearDeposit(double quote) {
    CurveInstrumentSet set;
    set.m_Count = 1;
    set.m_StartTimes = {0.0};
    set.m_Maturities = {1.0};
    set.m_PaymentTimes = {{1.0}};
    set.m_AccrualFractions = {{1.0}};
    set.m_Rates = {quote};
    return set;
}

TEST(BootstrapStep, OneYearDepositGivesItsContinuousRate) {
    // Par: 1 = 1.05 * e^-r, so r = ln 1.05 and D(1) = 1/1.05. Newton from 0
    // moves by 0.0476, 1.2e-3, 7e-7 and then < 1e-7: four iterations, each
    // asking the curve once for D(0).
    const FlatCurve curve(0.0);
    double df = 0.0, rate = 0.0;
    std::string message;
    ASSERT_TRUE(BootstrapStep(OneYearDeposit(0.05), curve, 0, 1.0, 0.0, df, rate, message,
                              ConstantRate))
        << message;
    EXPECT_NEAR(rate, std::log(1.05), 1e-12);
    EXPECT_NEAR(df, 1.0 / 1.05, 1e-12);
    EXPECT_EQ(curve.Calls(), 4);
}

TEST(BootstrapStep, SecondInstrumentUsesTheKnownCurveBeforeItsStart) {
    // Instrument 1 runs from 1 to 2 with one coupon of 4% at 2. Its start is
    // read from the known curve (flat 3%, so D(1) = e^-0.03 = dfPrev); par
    // needs D(2) = D(1)/1.04, so the new segment's rate is ln 1.04.
    CurveInstrumentSet set = OneYearDeposit(0.05);
    set.m_Count = 2;
    set.m_StartTimes.push_back(1.0);
    set.m_Maturities.push_back(2.0);
    set.m_PaymentTimes.push_back({2.0});
    set.m_AccrualFractions.push_back({1.0});
    set.m_Rates.push_back(0.04);
    const FlatCurve curve(0.03);
    double df = 0.0, rate = 0.0;
    std::string message;
    ASSERT_TRUE(BootstrapStep(set, curve, 1, std::exp(-0.03), 0.0, df, rate, message,
                              ConstantRate))
        << message;
    EXPECT_NEAR(rate, std::log(1.04), 1e-12);
    EXPECT_NEAR(df, std::exp(-0.03) / 1.04, 1e-12);
}

TEST(BootstrapStep, FailuresLeaveTheOutputs) {
    double df = -1.0, rate = -2.0;
    std::string message;
    // With a quote of -150% the instrument is worth -0.5 e^-r - 1 < 0 for
    // every r: Newton runs away and never settles.
    EXPECT_FALSE(BootstrapStep(OneYearDeposit(-1.5), FlatCurve(0.0), 0, 1.0, 0.0, df, rate,
                               message, ConstantRate));
    EXPECT_EQ(message, "Bootstrap step did not converge");
    // The curve's failure at D(0) is passed up unchanged.
    EXPECT_FALSE(BootstrapStep(OneYearDeposit(0.05), FlatCurve(0.0, -1.0), 0, 1.0, 0.0, df,
                               rate, message, ConstantRate));
    EXPECT_EQ(message, "curve failed");
    message.clear();
    EXPECT_FALSE(BootstrapStep(OneYearDeposit(0.05), FlatCurve(0.0), 1, 1.0, 0.0, df, rate,
                               message, ConstantRate));
    EXPECT_EQ(message.rfind("Err: ", 0), 0u);
    EXPECT_EQ(df, -1.0);
    EXPECT_EQ(rate, -2.0);
}

TEST(InstrumentTimeWeightedValues, ClosedForms) {
    CurveInstrumentSet set;
    set.m_Count = 3;
    // (a) start 1, maturity 2, accrual 1, quote 5%: T - s = 1 whatever the quote.
    // (b) the same with quote 30%.
    // (c) start 0, maturity 1, first accrual 0: the quote is the flat rate,
    //     1 * e^-0.05 = 0.951229...
    set.m_StartTimes = {1.0, 1.0, 0.0};
    set.m_Maturities = {2.0, 2.0, 1.0};
    set.m_PaymentTimes = {{2.0}, {2.0}, {1.0}};
    set.m_AccrualFractions = {{1.0}, {1.0}, {0.0}};
    set.m_Rates = {0.05, 0.30, 0.05};
    const Vector w = InstrumentTimeWeightedValues(set);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0], 1.0, 1e-14);
    EXPECT_NEAR(w[1], 1.0, 1e-14);
    EXPECT_NEAR(w[2], std::exp(-0.05), 1e-14);
    EXPECT_TRUE(InstrumentTimeWeightedValues(CurveInstrumentSet{}).empty());
}

TEST(InstrumentTimeWeightedValues, AParBondGivesItsMacaulayDuration) {
    // Payments at 1 ... 10 with accrual 1 at quote q = 5%: at its own yield
    // the bond prices to par, and its time-weighted value is the Macaulay
    // duration of a par bond, (1 + q)/q (1 - (1 + q)^-10) = 8.10782167564405.
    CurveInstrumentSet set;
    set.m_Count = 1;
    set.m_StartTimes = {0.0};
    set.m_Maturities = {10.0};
    set.m_PaymentTimes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    set.m_AccrualFractions = {Vector(10, 1.0)};
    set.m_Rates = {0.05};
    const Vector w = InstrumentTimeWeightedValues(set);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NEAR(w[0], 1.05 / 0.05 * (1 - std::pow(1.05, -10)), 1e-12);
    EXPECT_NEAR(w[0], 8.10782167564405, 1e-12);
}

TEST(InstrumentTimeWeightedValues, MalformedInstrumentGivesNaN) {
    CurveInstrumentSet set = OneYearDeposit(0.05);
    set.m_AccrualFractions = {{}};
    const Vector w = InstrumentTimeWeightedValues(set);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_TRUE(std::isnan(w[0]));
}

}  // namespace
