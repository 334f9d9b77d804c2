#!/usr/bin/python3
"""Reference discount factors for the Libor curve tests.

Run once by hand; its output is pasted into calendar/libor_curve_test.cpp as
literals. Not a build or test dependency. Made with Debian 12's python3
3.11.2 and quantlib-python 1.29 (module QuantLib):

    /usr/bin/python3 calendar/curve_reference.py

QuantLib's PiecewiseLogLinearDiscount (log-linear in the discount factor,
so a constant forward rate between nodes) bootstrapped on 15 January 2024
from deposits of 6 months (3.0%) and 1 year (3.2%) and par swaps of 2 to
10 years (3.4% ... 3.92%), with no holidays (NullCalendar), unadjusted dates,
no settlement or fixing days, Actual/365 (Fixed) throughout and a 6-month
floating index whose day count is the same, so that a floating leg prices
at D(start) - D(end). The swaps pay their fixed leg annually (case "a",
every payment on a node) or semi-annually (case "b"). For case a the script
also checks the closed form D(T_n) = (1 - q sum_k tau_k D(T_k)) / (1 + q tau_n).

Each line: the fixed day of a node (date.toordinal()), its discount factor.
"""
import datetime

import QuantLib as ql

REFERENCE = datetime.date(2024, 1, 15)
DEPOSITS = [(6, 0.030), (12, 0.032)]
SWAPS = [(2, 0.034), (3, 0.0355), (4, 0.0365), (5, 0.0372), (6, 0.0378), (7, 0.0383), (8, 0.0387),
         (9, 0.039), (10, 0.0392)]


def curve(frequency):
    ref = ql.Date(REFERENCE.day, REFERENCE.month, REFERENCE.year)
    ql.Settings.instance().evaluationDate = ref
    calendar, day_count = ql.NullCalendar(), ql.Actual365Fixed()
    helpers = [ql.DepositRateHelper(ql.QuoteHandle(ql.SimpleQuote(rate)), ql.Period(months, ql.Months), 0,
                                    calendar, ql.Unadjusted, False, day_count) for months, rate in DEPOSITS]
    index = ql.IborIndex("Index6M", ql.Period(6, ql.Months), 0, ql.USDCurrency(), calendar, ql.Unadjusted, False,
                         day_count)
    for years, rate in SWAPS:
        helpers.append(ql.SwapRateHelper(ql.QuoteHandle(ql.SimpleQuote(rate)), ql.Period(years, ql.Years), calendar,
                                         frequency, ql.Unadjusted, day_count, index))
    return ql.PiecewiseLogLinearDiscount(ref, helpers, day_count)


def nodes():
    return [REFERENCE.replace(month=7)] + [REFERENCE.replace(year=REFERENCE.year + y) for y in range(1, 11)]


def discount(c, d):
    return c.discount(ql.Date(d.day, d.month, d.year))


def closed_form_gap(c):
    time = lambda d: (d - REFERENCE).days / 365.0
    annual = [REFERENCE.replace(year=REFERENCE.year + y) for y in range(11)]
    df = {annual[1]: 1 / (1 + DEPOSITS[1][1] * time(annual[1]))}
    for years, q in SWAPS:
        paid = sum(q * (time(annual[k]) - time(annual[k - 1])) * df[annual[k]] for k in range(1, years))
        df[annual[years]] = (1 - paid) / (1 + q * (time(annual[years]) - time(annual[years - 1])))
    return max(abs(df[d] - discount(c, d)) for d in annual[1:])


if __name__ == "__main__":
    for name, frequency in (("a", ql.Annual), ("b", ql.Semiannual)):
        c = curve(frequency)
        if name == "a":
            assert closed_form_gap(c) < 1e-12
        print("case", name)
        for d in nodes():
            print("    {%d, %r}," % (d.toordinal(), discount(c, d)))
