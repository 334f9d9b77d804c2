// The bootstrap of a financial curve from its instruments: the Newton step
// that prices one instrument to par on a new curve segment, and the
// time-weighted values of the instruments.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Source of the discount factors of a financial curve; the curve classes of
// the calendar subsystem implement it. DiscountFactor writes D(t) and returns
// true, or returns false with its message.
class DiscountFactorSource {
public:
    virtual ~DiscountFactorSource() = default;
    virtual bool DiscountFactor(double t, double& discountFactor,
                                std::string& message) const = 0;
};

// The instruments of a curve as the two curve routines read them. Instrument
// i stands for the cash flows -1 at m_StartTimes[i], m_Rates[i] *
// m_AccrualFractions[i][k] at each m_PaymentTimes[i][k], and +1 at
// m_Maturities[i]. A curve builder that keeps more per instrument (labels)
// derives from it.
struct CurveInstrumentSet {
    int m_Count = 0;
    std::vector<double> m_StartTimes;
    std::vector<double> m_Maturities;
    std::vector<std::vector<double>> m_PaymentTimes;
    std::vector<std::vector<double>> m_AccrualFractions;
    std::vector<double> m_Rates;
};

// The curve segment added for instrument i with its parameter set to rate:
// v = -ln(D(t1)/D(t0)) and dv = dv/drate.
using SegmentFunction =
    std::function<void(int i, double t0, double t1, double rate, double& v, double& dv)>;

// Newton solve for the rate of the segment that follows the maturity of
// instrument i-1 (time 0 for i = 0, where the curve's discount factor is
// dfPrev) so that instrument i prices to par. At most 20 iterations, done
// when the segment's integrated rate moves by at most 1e-7; df is then the
// discount factor at instrument i's maturity. Fails with "Bootstrap step did
// not converge", or with the curve's message unchanged.
bool BootstrapStep(const CurveInstrumentSet& instruments, const DiscountFactorSource& curve,
                   int i, double dfPrev, double guess, double& df, double& rate,
                   std::string& message, const SegmentFunction& segment);

// For each instrument, its cash flows times their times, discounted to its
// start at its own quote taken as a flat rate compounded once per first
// accrual period (continuously when that period is 0). An instrument without
// accrual fractions, or with fewer than payment times, gives NaN.
std::vector<double> InstrumentTimeWeightedValues(const CurveInstrumentSet& instruments);
