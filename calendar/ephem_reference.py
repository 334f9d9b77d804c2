#!/usr/bin/python3
"""Reference values for ephem_reference_test.cpp from python3-ephem 4.1.4
(Debian 4.1.4-2+b1), run once by hand:  /usr/bin/python3 ephem_reference.py

A fixed moment (rata die with a fraction, universal time) is an ephem date
plus 693595.5, ephem counting days from noon of 31 December 1899. Beijing is
39 55' N, 116 25' E, 43.5 m, on standard time 8 hours ahead of universal time;
every observer has pressure 0 (no refraction).
"""
import math

import ephem

FIXED_OF_EPHEM_ZERO = 693595.5
BEIJING_ZONE = 8 / 24


def fixed(date):
    return float(date) + FIXED_OF_EPHEM_ZERO


def beijing(horizon):
    observer = ephem.Observer()
    observer.lat = str(39 + 55 / 60)
    observer.lon = str(116 + 25 / 60)
    observer.elevation = 43.5
    observer.pressure = 0
    observer.horizon = str(-horizon)
    return observer


def seasons():
    """Equinoxes and solstices after 1 January 00:00 UT of 1900 to 2100."""
    for year in range(1900, 2101):
        start = ephem.Date("%d/1/1" % year)
        moments = [ephem.next_vernal_equinox(start), ephem.next_summer_solstice(start),
                   ephem.next_autumnal_equinox(start), ephem.next_winter_solstice(start)]
        print("    {%d, %s}," % (year, ", ".join("%.6f" % fixed(m) for m in moments)))


def new_moons():
    """Every new moon of 1900, 1950, 2000, 2050 and 2100."""
    for year in (1900, 1950, 2000, 2050, 2100):
        moon = ephem.next_new_moon(ephem.Date("%d/1/1" % year))
        while moon.tuple()[0] == year:
            print("    %.6f," % fixed(moon))
            moon = ephem.next_new_moon(ephem.Date(moon + 1))


def beijing_sun(depression):
    """Rise and set of the centre of the sun at the depression, in Beijing
    standard time, on the 1st and 15th of every month of 2024."""
    observer = beijing(depression)
    sun = ephem.Sun()
    for month in range(1, 13):
        for day in (1, 15):
            observer.date = ephem.Date("%d/%d/%d" % (2024, month, day)) - BEIJING_ZONE
            rise = observer.next_rising(sun, use_center=True)
            set_ = observer.next_setting(sun, use_center=True)
            print("    {%d, %d, %.6f, %.6f}," % (month, day, fixed(rise) + BEIJING_ZONE, fixed(set_) + BEIJING_ZONE))


def equation_of_time():
    """Apparent minus mean time at Greenwich: 12:00 minus the sun's transit,
    on the 1st of every month of 2024."""
    observer = ephem.Observer()
    observer.lat, observer.lon, observer.pressure = "0", "0", 0
    for month in range(1, 13):
        date = ephem.Date("2024/%d/1" % month)
        observer.date = date
        transit = observer.next_transit(ephem.Sun())
        print("    {%d, %.7f}," % (month, float(date) + 0.5 - float(transit)))


def moon_positions():
    """Apparent geocentric ecliptic longitude and latitude (degrees, equinox of
    date) and distance (metres) of the moon, and its topocentric altitude at
    Beijing (degrees), at 00:00 UT on the 1st of every third month of 2010
    (a year in which the series' dynamical time is close to the observed)."""
    observer = beijing(0)
    for month in range(1, 13, 3):
        date = ephem.Date("2010/%d/1" % month)
        moon = ephem.Moon(date)
        ecliptic = ephem.Ecliptic(moon, epoch=date)
        observer.date = date
        altitude = ephem.Moon(observer).alt
        print("    {%.6f, %.6f, %.6f, %.0f, %.6f}," % (
            fixed(date), math.degrees(ecliptic.lon), math.degrees(ecliptic.lat),
            moon.earth_distance * ephem.meters_per_au, math.degrees(altitude)))


if __name__ == "__main__":
    h = 43.5
    sunrise = 50.0 / 60 + math.degrees(math.acos(6372000 / (6372000 + h))) + 19.0 / 3600 * math.sqrt(h)
    print("// python3-ephem", ephem.__version__)
    print("// year, then the moments the sun reaches 0, 90, 180 and 270 degrees")
    seasons()
    print("// new moons")
    new_moons()
    print("// Beijing sunrise and sunset: month, day, rise, set")
    beijing_sun(sunrise)
    print("// Beijing astronomical twilight (18 degrees): month, day, dawn, dusk")
    beijing_sun(18)
    print("// equation of time: month, days")
    equation_of_time()
    print("// moon: moment, longitude, latitude, distance, topocentric altitude at Beijing")
    moon_positions()
