#!/usr/bin/python3
"""Reference values for the holiday, bump, business-day and day-count tests.

Run once by hand; its output is pasted into the tests as literals. Not a build
or test dependency. Made with Debian 12's python3 3.11.2 (datetime) and
quantlib-python 1.29 (module QuantLib):

    /usr/bin/python3 calendar/holiday_reference.py bumps
    /usr/bin/python3 calendar/holiday_reference.py imm
    /usr/bin/python3 calendar/holiday_reference.py fixture
    /usr/bin/python3 calendar/holiday_reference.py daycounts

Days are written as fixed day numbers: date.toordinal() is the fixed day.
"""
import datetime
import sys


def ql_date(day):
    import QuantLib as ql
    d = datetime.date.fromordinal(day)
    return ql.Date(d.day, d.month, d.year)


def fixed(qdate):
    return datetime.date(qdate.year(), qdate.month(), qdate.dayOfMonth()).toordinal()


def days(first, last):
    return range(datetime.date(*first).toordinal(), datetime.date(*last).toordinal() + 1)


def bumps():
    """Following, preceding, modified following, modified preceding and nearest
    over a Saturday/Sunday calendar for every day of 2023-2024 that any of them
    moves; every other day is left where it is by all five (checked here)."""
    import QuantLib as ql
    calendar = ql.WeekendsOnly()
    conventions = [ql.Following, ql.Preceding, ql.ModifiedFollowing, ql.ModifiedPreceding, ql.Nearest]
    for day in days((2023, 1, 1), (2024, 12, 31)):
        moved = [fixed(calendar.adjust(ql_date(day), c)) for c in conventions]
        if all(m == day for m in moved):
            continue
        print("    {%d, %s}," % (day, ", ".join(str(m) for m in moved)))


def imm():
    """The IMM dates that QuantLib's IMM.nextDate(d, False) reaches from the
    days of 2023-2024, strictly after d: every third Wednesday from
    January 2023 to January 2025."""
    import QuantLib as ql
    reached = sorted({fixed(ql.IMM.nextDate(ql_date(day - 1), False)) for day in days((2023, 1, 1), (2024, 12, 31))})
    print("    " + ", ".join(str(d) for d in reached) + ",")


def fixture():
    """The holidays of the fixture city from 1 January 2000 to 31 December
    2030: the third Monday of January, the first Monday on or after 25 May,
    the first Monday of September, the fourth Thursday of November, and
    1 January, 4 July and 25 December moved to the nearest weekday (Saturday
    to Friday, Sunday to Monday)."""
    def weekday_on_or_after(weekday, date):  # weekday 0 = Monday
        return date + datetime.timedelta((weekday - date.weekday()) % 7)

    def nearest_weekday(date):
        return date + datetime.timedelta({5: -1, 6: 1}.get(date.weekday(), 0))

    found = set()
    for year in range(1999, 2032):
        found.add(weekday_on_or_after(0, datetime.date(year, 1, 1)) + datetime.timedelta(14))
        found.add(weekday_on_or_after(0, datetime.date(year, 5, 25)))
        found.add(weekday_on_or_after(0, datetime.date(year, 9, 1)))
        found.add(weekday_on_or_after(3, datetime.date(year, 11, 1)) + datetime.timedelta(21))
        for month, day in ((1, 1), (7, 4), (12, 25)):
            found.add(nearest_weekday(datetime.date(year, month, day)))
    first, last = datetime.date(2000, 1, 1), datetime.date(2030, 12, 31)
    listed = sorted(d.toordinal() for d in found if first <= d <= last)
    for i in range(0, len(listed), 10):
        print("    " + ", ".join(str(d) for d in listed[i:i + 10]) + ",")


def daycounts():
    """Day counts of 500 random pairs of days in 1990-2040 (random.Random(29),
    either order) and of pairs of month ends, 30ths and February ends: the
    days of QuantLib's Thirty360 BondBasis, Thirty360 European and actual
    days (Actual360 and Actual365Fixed divide them by 360 and 365; checked
    here), and for start < end the business days of a WeekendsOnly calendar
    after start up to and including end (businessDaysBetween(d1, d2, False,
    True)), else 0."""
    import random
    import QuantLib as ql
    bond = ql.Thirty360(ql.Thirty360.BondBasis)
    euro = ql.Thirty360(ql.Thirty360.European)
    act360, act365 = ql.Actual360(), ql.Actual365Fixed()
    weekends = ql.WeekendsOnly()
    rng = random.Random(29)
    first, last = datetime.date(1990, 1, 1).toordinal(), datetime.date(2040, 12, 31).toordinal()
    pairs = [(rng.randint(first, last), rng.randint(first, last)) for _ in range(500)]
    ends = []
    for year in (2023, 2024):
        for month in range(1, 13):
            following = datetime.date(year + month // 12, month % 12 + 1, 1)
            ends.append((following - datetime.timedelta(1)).toordinal())
            if month != 2:
                ends.append(datetime.date(year, month, 30).toordinal())
    ends.append(datetime.date(2024, 2, 28).toordinal())
    pairs += [(a, b) for a in ends for b in ends if a != b and rng.random() < 0.15]
    for a, b in pairs:
        qa, qb = ql_date(a), ql_date(b)
        days = [bond.dayCount(qa, qb), euro.dayCount(qa, qb), act360.dayCount(qa, qb)]
        assert act360.yearFraction(qa, qb) == days[2] / 360 and act365.yearFraction(qa, qb) == days[2] / 365
        assert bond.yearFraction(qa, qb) == days[0] / 360 and euro.yearFraction(qa, qb) == days[1] / 360
        business = weekends.businessDaysBetween(qa, qb, False, True) if a < b else 0
        print("    {%d, %d, %d, %d, %d, %d}," % (a, b, days[0], days[1], days[2], business))


if __name__ == "__main__":
    {"bumps": bumps, "imm": imm, "fixture": fixture, "daycounts": daycounts}[sys.argv[1]]()
