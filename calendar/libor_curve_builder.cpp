/*
 * Merges cash, futures and swap rows into one market ordered by maturity, hands it to a build
 * method chosen by name, and works out how the curve goes on past its end. SetMarket fills the
 * builder, SetBuildMethod picks the method, and Build passes the builder itself to that method,
 * which then answers for discount factors. LiborCurveExtrap::Set reads the end time and end factor
 * from the builder, so the curve must be able to answer before it runs. It keeps one constant
 * rate, from which its own DiscountFactor works without the market.
 */
#include <algorithm>
#include <cmath>

#include "calendar/calendar.h"
#include "numeric/sorting.h"

// Rows are gathered and checked in locals first, so a false return leaves the builder's earlier
// market as it was. The other columns are read at the index of the maturity, so they must be at
// least as long as m_Maturities.
bool LiborCurveBuilder::SetMarket(const CurveInstrumentRows& cash, const CurveInstrumentRows& futures,
                                  const CurveInstrumentRows& swaps, std::string& err) {
    struct Picked {
        const char* m_Type;
        const CurveInstrumentRows* m_Rows;
        std::size_t m_Row;
    };
    std::vector<Picked> picked;
    std::vector<double> maturities;
    for (const Picked kind : {Picked{"CASH", &cash, 0}, Picked{"FUTURE", &futures, 0}, Picked{"SWAP", &swaps, 0}}) {
        const CurveInstrumentRows& rows = *kind.m_Rows;
        for (std::size_t i = 0; i < rows.m_Maturities.size(); ++i) {
            // Written as a negated test so that a NaN weight is skipped along with zero and
            // negative ones.
            if (!(rows.m_UseWeights[i] > 0)) continue;
            const double maturity = rows.m_Maturities[i];
            // Maturities are compared exactly, across all three kinds: a deposit and a future
            // ending at the same time are refused, but a skipped row cannot clash.
            if (std::find(maturities.begin(), maturities.end(), maturity) != maturities.end()) {
                err = "Err: Duplicate maturies in curve.";
                return false;
            }
            maturities.push_back(maturity);
            picked.push_back({kind.m_Type, kind.m_Rows, i});
        }
    }
    if (maturities.empty()) {
        err = "LiborCurveBuilder: market is empty";
        return false;
    }
    std::vector<int> order;
    Sorter().IndexSort(maturities, order);
    *static_cast<CurveInstrumentSet*>(this) = CurveInstrumentSet();
    // The loop below appends, so rows from an earlier call must go first.
    m_Types.clear();
    m_UseWeights.clear();
    m_Count = static_cast<int>(order.size());
    for (const int k : order) {
        const Picked& p = picked[static_cast<std::size_t>(k)];
        const CurveInstrumentRows& rows = *p.m_Rows;
        m_Types.emplace_back(p.m_Type);
        m_StartTimes.push_back(rows.m_StartTimes[p.m_Row]);
        m_Maturities.push_back(rows.m_Maturities[p.m_Row]);
        m_UseWeights.push_back(rows.m_UseWeights[p.m_Row]);
        m_PaymentTimes.push_back(rows.m_PaymentTimes[p.m_Row]);
        m_AccrualFractions.push_back(rows.m_AccrualFractions[p.m_Row]);
        m_Rates.push_back(rows.m_Rates[p.m_Row]);
    }
    m_MaturityList = std::move(maturities);
    return true;
}

bool LiborCurveBuilder::SetBuildMethod(const std::string& name, std::string& err) {
    // Created into a local, so an unknown name leaves the current method in place.
    std::unique_ptr<CurveBuildMethod> method =
        CurveBuildMethodRegistry::Family::Create(name, "LiborCurveBuilder::SetBuildMethod - Unknown BuildMethod ", err);
    if (!method) return false;
    m_BuildMethod = std::move(method);
    return true;
}

bool LiborCurveBuilder::Build(std::string& err) {
    if (!m_BuildMethod) {
        err = "Curve has not been built yet";
        return false;
    }
    return m_BuildMethod->BuildFromMarket(*this, err);
}

bool LiborCurveBuilder::DiscountFactor(double t, double& out, std::string& err) const {
    if (!m_BuildMethod) {
        err = "Curve has not been built yet";
        return false;
    }
    return m_BuildMethod->DiscountFactor(t, out, err);
}

bool LiborCurveBuilder::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!m_BuildMethod) {
        err = "Curve has not been built yet";
        return false;
    }
    return m_BuildMethod->GetParametersTable(table, err);
}

// Each rate is refused where its formula has no finite value: a zero rate
// needs a positive end time and factor, a forward rate two positive factors,
// a par rate 1 + r a > 0 over a period that is not 0.
bool LiborCurveExtrap::Set(const std::string& method, const LiborCurveBuilder& market, std::string& err) {
    m_Method = method;
    m_TMax = market.EndTime();
    std::string ignored;  // the extrapolation words its own failure
    // NaN and infinite factors stop here, whichever method was asked for.
    if (!market.DiscountFactor(m_TMax, m_DfMax, ignored) || !std::isfinite(m_DfMax)) {
        err = "LiborCurveExtrap: Could not set max discfact";
        return false;
    }
    if (method == "CONSTANT_ZERO") {
        if (!(m_TMax > 0) || !(m_DfMax > 0)) {
            err = "LiborCurveExtrap: Could not set CONSTANT_ZERO parameters";
            return false;
        }
        // Solves exp(-z T) = D(T). With T = 366/365 and D(T) = 0.96891, z is about 0.0315.
        m_ZeroRate = -std::log(m_DfMax) / m_TMax;
        return true;
    }
    if (method == "CONSTANT_FORWARD") {
        const double dayBefore = m_TMax - 1.0 / 365;
        double df1 = 0;
        if (!market.DiscountFactor(dayBefore, df1, ignored) || !(df1 > 0) || !(m_DfMax > 0) || !std::isfinite(df1)) {
            err = "LiborCurveExtrap: Could not set CONSTANT_FORWARD parameters";
            return false;
        }
        // The forward rate over the last day: factors of 0.97 and then 0.9699 give about 0.0376.
        m_ForwardRate = std::log(m_DfMax / df1) / (-1.0 / 365);
        return true;
    }
    if (method == "CONSTANT_PAR") {
        if (market.m_Rates.empty()) {
            err = "LiborCurveExtrap: Could not set CONSTANT_PAR parameters";
            return false;
        }
        // SetMarket stored the rows by maturity, so the last one matures latest.
        const std::size_t last = market.m_Rates.size() - 1;
        const std::vector<double>& accruals = market.m_AccrualFractions[last];
        const std::vector<double>& payments = market.m_PaymentTimes[last];
        const double r = market.m_Rates[last];
        const double a = accruals.empty() ? 0 : accruals.back();
        // Length of the last period: the gap between the final two payments, or start to maturity
        // when there are fewer than two.
        const double p = accruals.size() < 2 || payments.size() < 2
                             ? market.m_Maturities[last] - market.m_StartTimes[last]
                             : payments[payments.size() - 1] - payments[payments.size() - 2];
        if (accruals.empty() || p == 0 || !(1 + r * a > 0)) {
            err = "LiborCurveExtrap: Could not set CONSTANT_PAR parameters";
            return false;
        }
        // Turns the simple rate r over accrual a into a continuous rate over p.
        m_ParRate = std::log(1 + r * a) / p;
        return true;
    }
    err = "Unknown ExtrapMethod: " + method;
    return false;
}

bool LiborCurveExtrap::DiscountFactor(double t, double& out, std::string& err) const {
    if (m_Method == "CONSTANT_ZERO") {
        // Needs no m_DfMax: at t = m_TMax this gives back the end factor by the way m_ZeroRate was
        // derived.
        out = std::exp(-m_ZeroRate * t);
    } else if (m_Method == "CONSTANT_FORWARD") {
        out = m_DfMax * std::exp(-m_ForwardRate * (t - m_TMax));
    } else if (m_Method == "CONSTANT_PAR") {
        out = m_DfMax * std::exp(-m_ParRate * (t - m_TMax));
    } else {
        err = "LiborCurveExtrap: " + m_Method + " not implemented yet";
        return false;
    }
    return true;
}
