#include <algorithm>

#include "calendar/calendar.h"
#include "calendar/curve_internal.h"

// A kind of market instrument: its table, its bump property, the column of
// its quote, and how the quote gives the rate.
struct LiborCurve::Kind {
    const char* m_Table;
    const char* m_BumpProperty;
    const char* m_BumpText;  // the property's name as its message writes it
    const char* m_QuoteColumn;
    bool m_IsFutures;  // the rate is 1 - price / 10000
    bool m_IsSwap;     // paid on a schedule rather than at maturity
};

bool LiborCurve::SetObj(const Object& object, std::string& err) {
    static const Kind kCashKind = {"Cash", "CashBump", "cashbump", "Rate", false, false};
    static const Kind kFuturesKind = {"Futures", "FuturesBump", "futuresbump", "Price", true, false};
    static const Kind kSwapsKind = {"Swaps", "SwapBump", "swapbump", "Coupon", false, true};
    if (!ReadCommonProperties(object, err) || !ReadBuildMethodName(m_BuildMethodName, err)) return false;
    if (object.HasProperty("ExtrapMethod")) m_ExtrapMethod = FirstValue(object, "ExtrapMethod").ToString();
    CurveInstrumentRows cash, futures, swaps;
    RowDates cashDates, futuresDates, swapDates;
    if (!ReadKind(kFuturesKind, futures, futuresDates, err)) return false;
    NoteFuturesInUse(futures, futuresDates);
    if (!ReadKind(kCashKind, cash, cashDates, err)) return false;
    DropOverlappingCash(cash, cashDates);
    if (!ReadKind(kSwapsKind, swaps, swapDates, err)) return false;
    DropOverlappingSwaps(swaps, swapDates);
    if (!m_Market.SetMarket(cash, futures, swaps, err) || !m_Market.SetBuildMethod(m_BuildMethodName, err) ||
        !m_Market.Build(err)) {
        return false;
    }
    m_EndTime = m_Market.EndTime();
    return m_ExtrapMethod == "NATIVE" || m_Extrap.Set(m_ExtrapMethod, m_Market, err);
}

// The rows of one kind's table; none without the table. A row counts when
// its "Maturity" column has a cell, and every other column must have one
// too. Maturities are rolled by the kind's bump over the curve's cities.
bool LiborCurve::ReadKind(const Kind& kind, CurveInstrumentRows& rows, RowDates& dates, std::string& err) const {
    const PropertyTable* table = m_Object.m_Subtables.Find(kind.m_Table);
    if (table == nullptr) return true;
    const std::string& name = Name();
    if (!m_Object.HasProperty(kind.m_BumpProperty)) {
        err = std::string("Err: No ") + kind.m_BumpText + " property in curve " + name;
        return false;
    }
    const std::string bump = FirstValue(m_Object, kind.m_BumpProperty).ToString();
    const PropertyVector* maturity = table->Find("Maturity");
    const std::size_t n = maturity == nullptr ? 0 : maturity->size();
    const PropertyVector* settle = ColumnOfLength(*table, "Settle", kind.m_Table, n, name, err);
    const PropertyVector* basis = settle ? ColumnOfLength(*table, "Basis", kind.m_Table, n, name, err) : nullptr;
    const PropertyVector* quote = basis ? ColumnOfLength(*table, kind.m_QuoteColumn, kind.m_Table, n, name, err) : nullptr;
    const PropertyVector* use = quote ? ColumnOfLength(*table, "Use", kind.m_Table, n, name, err) : nullptr;
    if (use == nullptr) return false;
    for (std::size_t i = 0; i < n; ++i) {
        double settleDate = 0, start = 0, maturityDate = 0, bumped = 0, end = 0, rate = 0, weight = 0;
        if (!PropertyValueToDate((*settle)[i], settleDate, err) || !TimeOfDate(settleDate, start, err) ||
            !PropertyValueToDate((*maturity)[i], maturityDate, err) ||
            !BumpDate(maturityDate, m_Cities, bump, bumped, err) || !TimeOfDate(bumped, end, err) ||
            !NumberCell(*quote, i, kind.m_QuoteColumn, kind.m_Table, name, rate, err) ||
            !NumberCell(*use, i, "Use", kind.m_Table, name, weight, err)) {
            return false;
        }
        const std::string rowBasis = (*basis)[i].ToString();
        if (kind.m_IsSwap) {
            if (!ReadSwapSchedule(*table, i, n, settleDate, bumped, bump, rowBasis, rows, err)) return false;
        } else {
            double accrual = 0;
            if (!DayCountFraction(settleDate, bumped, rowBasis, m_Cities, accrual, err)) return false;
            rows.m_PaymentTimes.push_back({end});
            rows.m_AccrualFractions.push_back({accrual});
        }
        rows.m_StartTimes.push_back(start);
        rows.m_Maturities.push_back(end);
        rows.m_UseWeights.push_back(weight);
        rows.m_Rates.push_back(kind.m_IsFutures ? 1 - rate / 10000 : rate);
        dates.m_Settle.push_back(settleDate);
        dates.m_Maturity.push_back(bumped);
    }
    return true;
}

// The payments of swap row i: the schedule from its settlement through its
// "RollDate" to its maturity at its "Freq", every date rolled by the swap
// bump; each payment at the end of a period, with the period's accrual by
// the row's basis.
bool LiborCurve::ReadSwapSchedule(const PropertyTable& table, std::size_t row, std::size_t rows, double settle,
                                  double maturity, const std::string& bump, const std::string& basis,
                                  CurveInstrumentRows& out, std::string& err) const {
    const PropertyVector* rollDates = ColumnOfLength(table, "RollDate", "Swaps", rows, Name(), err);
    const PropertyVector* frequencies = rollDates ? ColumnOfLength(table, "Freq", "Swaps", rows, Name(), err) : nullptr;
    if (frequencies == nullptr) return false;
    double roll = 0;
    std::vector<double> schedule;
    if (!PropertyValueToDate((*rollDates)[row], roll, err) ||
        !GenDates(settle, roll, maturity, (*frequencies)[row].ToString(), bump, bump, m_Cities, 1, schedule, err)) {
        return false;
    }
    std::vector<double> payments;
    std::vector<double> accruals;
    for (std::size_t j = 0; j + 1 < schedule.size(); ++j) {
        double payment = 0, accrual = 0;
        if (!TimeOfDate(schedule[j + 1], payment, err) ||
            !DayCountFraction(schedule[j], schedule[j + 1], basis, m_Cities, accrual, err)) {
            return false;
        }
        payments.push_back(payment);
        accruals.push_back(accrual);
    }
    out.m_PaymentTimes.push_back(std::move(payments));
    out.m_AccrualFractions.push_back(std::move(accruals));
    return true;
}

void LiborCurve::NoteFuturesInUse(const CurveInstrumentRows& futures, const RowDates& dates) {
    m_FuturesInUse = false;
    for (std::size_t i = 0; i < futures.m_UseWeights.size(); ++i) {
        if (!(futures.m_UseWeights[i] > 0)) continue;
        m_FuturesFirstSettle = m_FuturesInUse ? std::min(m_FuturesFirstSettle, dates.m_Settle[i]) : dates.m_Settle[i];
        m_FuturesLastMaturity =
            m_FuturesInUse ? std::max(m_FuturesLastMaturity, dates.m_Maturity[i]) : dates.m_Maturity[i];
        m_FuturesInUse = true;
    }
}

// Of the used cash rows maturing on or after the first futures settlement,
// only the first stays in use.
void LiborCurve::DropOverlappingCash(CurveInstrumentRows& cash, const RowDates& dates) const {
    if (!m_FuturesInUse) return;
    bool kept = false;
    for (std::size_t i = 0; i < cash.m_UseWeights.size(); ++i) {
        if (!(cash.m_UseWeights[i] > 0) || dates.m_Maturity[i] < m_FuturesFirstSettle) continue;
        if (kept) cash.m_UseWeights[i] = -1;
        kept = true;
    }
}

// A used swap maturing before the last futures maturity plus the cut-off is
// dropped.
void LiborCurve::DropOverlappingSwaps(CurveInstrumentRows& swaps, const RowDates& dates) const {
    if (!m_FuturesInUse) return;
    for (std::size_t i = 0; i < swaps.m_UseWeights.size(); ++i) {
        if (swaps.m_UseWeights[i] > 0 && m_FuturesLastMaturity + kSwapCutOff > dates.m_Maturity[i]) {
            swaps.m_UseWeights[i] = -1;
        }
    }
}

bool LiborCurve::FactorAtTime(double time, double& out, std::string& err) const {
    if (time > m_EndTime && m_ExtrapMethod != "NATIVE") return m_Extrap.DiscountFactor(time, out, err);
    return m_Market.DiscountFactor(time, out, err);
}

bool LiborCurve::GetDFCurve(std::vector<double>& times, std::vector<double>& factors, std::string& err) const {
    const std::vector<double>& maturities = m_Market.MaturityList();
    std::vector<double> at(maturities.size());
    for (std::size_t i = 0; i < maturities.size(); ++i) {
        double factor = 0;
        if (!m_Market.DiscountFactor(maturities[i], factor, err) || !AcceptFactor(maturities[i], factor, at[i], err)) {
            return false;
        }
    }
    times = maturities;
    factors = std::move(at);
    return true;
}

bool LiborCurve::GetParametersTable(PropertyTable& table, std::string& err) const {
    return m_Market.GetParametersTable(table, err);
}
