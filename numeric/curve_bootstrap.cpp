/*
 * Extends a discount curve by one instrument at a time and computes a time-weighted value for each
 * instrument. BootstrapStep takes the curve up to the previous maturity as known and searches for
 * the rate of the next segment at which the discounted payments plus the final discount factor
 * equal the discount factor at the start. Both functions pass through CheckInstrument before they
 * index the instrument vectors.
 */
#include "numeric/curve_bootstrap.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using Vector = std::vector<double>;

// Instrument i exists in every vector and has an accrual fraction for each
// payment time.
bool CheckInstrument(const CurveInstrumentSet& set, int i) {
    // m_Count is stored apart from the vectors, so an index below it still has to be checked
    // against each size.
    if (i < 0 || i >= set.m_Count) return false;
    const std::size_t k = static_cast<std::size_t>(i);
    if (set.m_StartTimes.size() <= k || set.m_Maturities.size() <= k ||
        set.m_Rates.size() <= k || set.m_PaymentTimes.size() <= k ||
        set.m_AccrualFractions.size() <= k) {
        return false;
    }
    return set.m_AccrualFractions[k].size() >= set.m_PaymentTimes[k].size();
}

}  // namespace

bool BootstrapStep(const CurveInstrumentSet& instruments, const DiscountFactorSource& curve,
                   int i, double dfPrev, double guess, double& df, double& rate,
                   std::string& message, const SegmentFunction& segment) {
    if (!CheckInstrument(instruments, i)) {
        message = "Err: BootstrapStep: instrument " + std::to_string(i) +
                  " is missing or has fewer accrual fractions than payment times";
        return false;
    }
    if (!segment) {
        message = "Err: BootstrapStep: no segment function";
        return false;
    }
    const std::size_t k = static_cast<std::size_t>(i);
    // The known curve ends at the previous maturity, and dfPrev has to be the discount factor at
    // that time for the new segment to join on to it.
    const double tBar = i == 0 ? 0.0 : instruments.m_Maturities[k - 1];
    const double start = instruments.m_StartTimes[k];
    const double maturity = instruments.m_Maturities[k];
    const double quote = instruments.m_Rates[k];
    const Vector& payTimes = instruments.m_PaymentTimes[k];
    const Vector& accruals = instruments.m_AccrualFractions[k];

    double r = guess;
    // D(t) and dD/dr: the new segment beyond tBar, the known curve up to it.
    auto discount = [&](double t, double& d, double& dd) {
        if (t > tBar) {
            double v = 0.0;
            double dv = 0.0;
            segment(i, tBar, t, r, v, dv);
            d = dfPrev * std::exp(-v);
            dd = -dv * d;
            return true;
        }
        dd = 0.0;
        return curve.DiscountFactor(t, d, message);
    };
    for (int iteration = 1; iteration <= 20; ++iteration) {
        double a = 0.0;
        double da = 0.0;
        for (std::size_t p = 0; p < payTimes.size(); ++p) {
            double d = 0.0;
            double dd = 0.0;
            if (!discount(payTimes[p], d, dd)) return false;
            a += d * quote * accruals[p];
            da += dd * quote * accruals[p];
        }
        double dStart = 0.0;
        double ddStart = 0.0;
        if (!discount(start, dStart, ddStart)) return false;
        double vT = 0.0;
        double dvT = 0.0;
        segment(i, tBar, maturity, r, vT, dvT);
        const double dT = dfPrev * std::exp(-vT);
        const double ddT = -dvT * dT;
        // With one payment at maturity, quote 0.05, accrual 1 and D(start) = 1, f is 1.05 D(T) -
        // 1, which is zero at D(T) = 0.95238.
        const double f = a - dStart + dT;
        const double g = da - ddStart + ddT;
        const double step = f / g;
        // The divisor turns the plain Newton step for f into the one for f / D(start); it matters
        // only when the start lies in the new segment, since otherwise ddStart is 0.
        r -= step / (1.0 - step * ddStart / dStart);
        double vNew = 0.0;
        double dvNew = 0.0;
        segment(i, tBar, maturity, r, vNew, dvNew);
        // Convergence is judged on the exponent at maturity, not on r. A NaN never passes, so it
        // ends in the failure below.
        if (std::abs(vNew - vT) <= 1e-7) {
            rate = r;
            df = dfPrev * std::exp(-vNew);
            return true;
        }
    }
    message = "Bootstrap step did not converge";
    return false;
}

std::vector<double> InstrumentTimeWeightedValues(const CurveInstrumentSet& instruments) {
    const int m = instruments.m_Count < 0 ? 0 : instruments.m_Count;
    // Instruments that cannot be computed keep NaN, so positions still match the instrument index.
    Vector w(m, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < m; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!CheckInstrument(instruments, i) || instruments.m_AccrualFractions[k].empty()) continue;
        const double s = instruments.m_StartTimes[k];
        const double maturity = instruments.m_Maturities[k];
        const double q = instruments.m_Rates[k];
        const Vector& t = instruments.m_PaymentTimes[k];
        const Vector& tau = instruments.m_AccrualFractions[k];
        // Continuous rate equal to the quote over the first accrual period: 0.05 over half a year
        // gives ln(1.025) / 0.5 = 0.04939. A zero fraction would divide by zero, so the quote
        // itself is used.
        const double z = tau[0] == 0.0 ? q : std::log(1.0 + q * tau[0]) / tau[0];
        double coupons = 0.0;
        for (std::size_t p = 0; p < t.size(); ++p) {
            coupons += t[p] * tau[p] * std::exp(-z * (t[p] - s));
        }
        // One payment at maturity 1 with q = 0.05, accrual 1 and s = 0 gives 0.05 / 1.05 + 1 /
        // 1.05 - 0 = 1, the maturity itself.
        w[k] = q * coupons + maturity * std::exp(-z * (maturity - s)) - s;
    }
    return w;
}
