#!/usr/bin/python3
"""Reference months for lunardate_reference_test.cpp, from python3-lunardate
0.2.0 (Debian 0.2.0-4) and python3-ephem 4.1.4 (Debian 4.1.4-2+b1), run once
by hand:  /usr/bin/python3 lunardate_reference.py

Prints the first day of every Chinese month that begins from 1929 to 2099:
the fixed day (Python's proleptic Gregorian ordinal, which is the rata die),
then lunardate's year, month and leap flag. Then ephem's new moons (fixed
moment, universal time: the ephem date plus 693595.5) of the two months that
lunardate begins a day after the day of the new moon in Beijing.
"""
import datetime

import ephem
import lunardate

day = datetime.date(1929, 1, 1)
end = datetime.date(2099, 12, 31)
rows = []
while day <= end:
    lunar = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
    if lunar.day == 1:
        rows.append("{%d, %d, %d, %d}" % (day.toordinal(), lunar.year, lunar.month, int(lunar.isLeapMonth)))
    day += datetime.timedelta(days=1)
print("// python3-lunardate 0.2.0: %d months" % len(rows))
for i in range(0, len(rows), 5):
    print("    " + ", ".join(rows[i:i + 5]) + ",")
print("// python3-ephem %s: new moons after 20 November 1954 and 28 November 1956" % ephem.__version__)
for start in ("1954/11/20", "1956/11/28"):
    print("    %.6f," % (float(ephem.next_new_moon(start)) + 693595.5))
