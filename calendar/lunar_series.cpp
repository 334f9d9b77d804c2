#include <cmath>
#include <cstdlib>
#include <iterator>

#include "calendar/astronomy.h"
#include "calendar/astronomy_series.h"
#include "calendar/calendar.h"

namespace {

// One periodic term of the moon's position: amplitude v times the argument
// w D + x M + y M' + z F of the elongation D, the solar anomaly M, the lunar
// anomaly M' and the moon's argument of latitude F. Terms with the solar
// anomaly carry E^|x| for the decreasing eccentricity of the earth's orbit.
struct LunarTerm {
    double v;
    int w;
    int x;
    int y;
    int z;
};

// The lunar series of Reingold & Dershowitz, Calendrical Calculations, 3rd
// ed. (2008), which takes them from Meeus, Astronomical Algorithms, 2nd ed.
// (1998), chapters 47 and 49.

// Longitude of the moon, v in 0.000001 degree: the 59 sine terms of Meeus
// (1998), Table 47.A (its last row has no longitude term).
constexpr LunarTerm kLunarLongitudeSeries[] = {
    {6288774, 0, 0, 1, 0}, {1274027, 2, 0, -1, 0}, {658314, 2, 0, 0, 0},  {213618, 0, 0, 2, 0},
    {-185116, 0, 1, 0, 0}, {-114332, 0, 0, 0, 2}, {58793, 2, 0, -2, 0},  {57066, 2, -1, -1, 0},
    {53322, 2, 0, 1, 0},   {45758, 2, -1, 0, 0},  {-40923, 0, 1, -1, 0}, {-34720, 1, 0, 0, 0},
    {-30383, 0, 1, 1, 0},  {15327, 2, 0, 0, -2},  {-12528, 0, 0, 1, 2},  {10980, 0, 0, 1, -2},
    {10675, 4, 0, -1, 0},  {10034, 0, 0, 3, 0},   {8548, 4, 0, -2, 0},   {-7888, 2, 1, -1, 0},
    {-6766, 2, 1, 0, 0},   {-5163, 1, 0, -1, 0},  {4987, 1, 1, 0, 0},    {4036, 2, -1, 1, 0},
    {3994, 2, 0, 2, 0},    {3861, 4, 0, 0, 0},    {3665, 2, 0, -3, 0},   {-2689, 0, 1, -2, 0},
    {-2602, 2, 0, -1, 2},  {2390, 2, -1, -2, 0},  {-2348, 1, 0, 1, 0},   {2236, 2, -2, 0, 0},
    {-2120, 0, 1, 2, 0},   {-2069, 0, 2, 0, 0},   {2048, 2, -2, -1, 0},  {-1773, 2, 0, 1, -2},
    {-1595, 2, 0, 0, 2},   {1215, 4, -1, -1, 0},  {-1110, 0, 0, 2, 2},   {-892, 3, 0, -1, 0},
    {-810, 2, 1, 1, 0},    {759, 4, -1, -2, 0},   {-713, 0, 2, -1, 0},   {-700, 2, 2, -1, 0},
    {691, 2, 1, -2, 0},    {596, 2, -1, 0, -2},   {549, 4, 0, 1, 0},     {537, 0, 0, 4, 0},
    {520, 4, -1, 0, 0},    {-487, 1, 0, -2, 0},   {-399, 2, 1, 0, -2},   {-381, 0, 0, 2, -2},
    {351, 1, 1, 1, 0},     {-340, 3, 0, -2, 0},   {330, 4, 0, -3, 0},    {327, 2, -1, 2, 0},
    {-323, 0, 2, 1, 0},    {299, 1, 1, -1, 0},    {294, 2, 0, 3, 0},
};
static_assert(std::size(kLunarLongitudeSeries) == 59);

// Distance of the moon, v in metres: the 60 cosine terms of Meeus (1998),
// Table 47.A, rows without a distance term included with v = 0.
constexpr LunarTerm kLunarDistanceSeries[] = {
    {-20905355, 0, 0, 1, 0}, {-3699111, 2, 0, -1, 0}, {-2955968, 2, 0, 0, 0}, {-569925, 0, 0, 2, 0},
    {48888, 0, 1, 0, 0},     {-3149, 0, 0, 0, 2},     {246158, 2, 0, -2, 0},  {-152138, 2, -1, -1, 0},
    {-170733, 2, 0, 1, 0},   {-204586, 2, -1, 0, 0},  {-129620, 0, 1, -1, 0}, {108743, 1, 0, 0, 0},
    {104755, 0, 1, 1, 0},    {10321, 2, 0, 0, -2},    {0, 0, 0, 1, 2},        {79661, 0, 0, 1, -2},
    {-34782, 4, 0, -1, 0},   {-23210, 0, 0, 3, 0},    {-21636, 4, 0, -2, 0},  {24208, 2, 1, -1, 0},
    {30824, 2, 1, 0, 0},     {-8379, 1, 0, -1, 0},    {-16675, 1, 1, 0, 0},   {-12831, 2, -1, 1, 0},
    {-10445, 2, 0, 2, 0},    {-11650, 4, 0, 0, 0},    {14403, 2, 0, -3, 0},   {-7003, 0, 1, -2, 0},
    {0, 2, 0, -1, 2},        {10056, 2, -1, -2, 0},   {6322, 1, 0, 1, 0},     {-9884, 2, -2, 0, 0},
    {5751, 0, 1, 2, 0},      {0, 0, 2, 0, 0},         {-4950, 2, -2, -1, 0},  {4130, 2, 0, 1, -2},
    {0, 2, 0, 0, 2},         {-3958, 4, -1, -1, 0},   {0, 0, 0, 2, 2},        {3258, 3, 0, -1, 0},
    {2616, 2, 1, 1, 0},      {-1897, 4, -1, -2, 0},   {-2117, 0, 2, -1, 0},   {2354, 2, 2, -1, 0},
    {0, 2, 1, -2, 0},        {0, 2, -1, 0, -2},       {-1423, 4, 0, 1, 0},    {-1117, 0, 0, 4, 0},
    {-1571, 4, -1, 0, 0},    {-1739, 1, 0, -2, 0},    {0, 2, 1, 0, -2},       {-4421, 0, 0, 2, -2},
    {0, 1, 1, 1, 0},         {0, 3, 0, -2, 0},        {0, 4, 0, -3, 0},       {0, 2, -1, 2, 0},
    {1165, 0, 2, 1, 0},      {0, 1, 1, -1, 0},        {0, 2, 0, 3, 0},        {8752, 2, 0, -1, -2},
};
static_assert(std::size(kLunarDistanceSeries) == 60);

// Latitude of the moon, v in 0.000001 degree: the 60 sine terms of Meeus
// (1998), Table 47.B.
constexpr LunarTerm kLunarLatitudeSeries[] = {
    {5128122, 0, 0, 0, 1}, {280602, 0, 0, 1, 1},  {277693, 0, 0, 1, -1}, {173237, 2, 0, 0, -1},
    {55413, 2, 0, -1, 1},  {46271, 2, 0, -1, -1}, {32573, 2, 0, 0, 1},   {17198, 0, 0, 2, 1},
    {9266, 2, 0, 1, -1},   {8822, 0, 0, 2, -1},   {8216, 2, -1, 0, -1},  {4324, 2, 0, -2, -1},
    {4200, 2, 0, 1, 1},    {-3359, 2, 1, 0, -1},  {2463, 2, -1, -1, 1},  {2211, 2, -1, 0, 1},
    {2065, 2, -1, -1, -1}, {-1870, 0, 1, -1, -1}, {1828, 4, 0, -1, -1},  {-1794, 0, 1, 0, 1},
    {-1749, 0, 0, 0, 3},   {-1565, 0, 1, -1, 1},  {-1491, 1, 0, 0, 1},   {-1475, 0, 1, 1, 1},
    {-1410, 0, 1, 1, -1},  {-1344, 0, 1, 0, -1},  {-1335, 1, 0, 0, -1},  {1107, 0, 0, 3, 1},
    {1021, 4, 0, 0, -1},   {833, 4, 0, -1, 1},    {777, 0, 0, 1, -3},    {671, 4, 0, -2, 1},
    {607, 2, 0, 0, -3},    {596, 2, 0, 2, -1},    {491, 2, -1, 1, -1},   {-451, 2, 0, -2, 1},
    {439, 0, 0, 3, -1},    {422, 2, 0, 2, 1},     {421, 2, 0, -3, -1},   {-366, 2, 1, -1, 1},
    {-351, 2, 1, 0, 1},    {331, 4, 0, 0, 1},     {315, 2, -1, 1, 1},    {302, 2, -2, 0, -1},
    {-283, 0, 0, 1, 3},    {-229, 2, 1, 1, -1},   {223, 1, 1, 0, -1},    {223, 1, 1, 0, 1},
    {-220, 0, 1, -2, -1},  {-220, 2, 1, -1, -1},  {-185, 1, 0, 1, 1},    {181, 2, -1, -2, -1},
    {-177, 0, 1, 2, 1},    {176, 4, 0, -2, -1},   {166, 4, -1, -1, -1},  {-164, 1, 0, 1, -1},
    {132, 4, 0, 1, -1},    {-119, 1, 0, -1, -1},  {115, 4, -1, 0, -1},   {107, 2, -2, 0, 1},
};
static_assert(std::size(kLunarLatitudeSeries) == 60);

// One term v E^w sin(x M + y M' + z F) of the time of a new moon, v in days.
struct NewMoonTerm {
    double v;
    int w;
    int x;
    int y;
    int z;
};

// The 24 periodic terms of the time of a true new moon in Meeus (1998),
// chapter 49 (the term in the moon's node Omega is added apart).
constexpr NewMoonTerm kNewMoonSeries[] = {
    {-0.40720, 0, 0, 1, 0}, {0.17241, 1, 1, 0, 0},  {0.01608, 0, 0, 2, 0},   {0.01039, 0, 0, 0, 2},
    {0.00739, 1, -1, 1, 0}, {-0.00514, 1, 1, 1, 0}, {0.00208, 2, 2, 0, 0},   {-0.00111, 0, 0, 1, -2},
    {-0.00057, 0, 0, 1, 2}, {0.00056, 1, 1, 2, 0},  {-0.00042, 0, 0, 3, 0},  {0.00042, 1, 1, 0, 2},
    {0.00038, 1, 1, 0, -2}, {-0.00024, 1, -1, 2, 0}, {-0.00007, 0, 2, 1, 0}, {0.00004, 0, 0, 2, -2},
    {0.00004, 0, 3, 0, 0},  {0.00003, 0, 1, 1, -2}, {0.00003, 0, 0, 2, 2},   {-0.00003, 0, 1, 1, 2},
    {0.00003, 0, -1, 1, 2}, {-0.00002, 0, -1, 1, -2}, {-0.00002, 0, 1, 3, 0}, {0.00002, 0, 0, 4, 0},
};
static_assert(std::size(kNewMoonSeries) == 24);

// One planetary term l sin(i + j k) of the time of a new moon, k the number
// of lunations from the new moon of 6 January 2000, l in days.
struct PlanetaryTerm {
    double i;
    double j;
    double l;
};

// The 13 planetary arguments A2 to A14 of Meeus (1998), chapter 49.
constexpr PlanetaryTerm kNewMoonPlanetarySeries[] = {
    {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164}, {349.42, 36.412478, 0.000126},
    {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062}, {207.14, 2.453732, 0.000060},
    {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},  {207.19, 0.121824, 0.000042},
    {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037}, {239.56, 25.513099, 0.000035},
    {331.55, 3.592518, 0.000023},
};
static_assert(std::size(kNewMoonPlanetarySeries) == 13);

// The new moon of 6 January 2000 and the lunations in a Julian century.
constexpr double kNewMoonOf2000 = 24724.0;
constexpr double kLunationsPerCentury = 1236.85;

// E, the factor by which terms in the solar anomaly shrink as the earth's
// orbit grows less eccentric, and its powers 0 to 2.
struct Eccentricity {
    double power[3];
};
Eccentricity EccentricityPowers(double c) {
    const double e = Poly(c, {1.0, -0.002516, -0.0000074});
    return Eccentricity{{1.0, e, e * e}};
}

// The mean arguments at c, for the series of the moon's position.
struct LunarArguments {
    double meanLongitude;
    double elongation;
    double solarAnomaly;
    double lunarAnomaly;
    double moonNode;
    Eccentricity e;
};
LunarArguments LunarArgumentsAt(double c) {
    return LunarArguments{MeanLunarLongitude(c), LunarElongation(c), SolarAnomaly(c),
                          LunarAnomaly(c),       MoonNode(c),        EccentricityPowers(c)};
}

double TermArgument(const LunarTerm& term, const LunarArguments& a) {
    return term.w * a.elongation + term.x * a.solarAnomaly + term.y * a.lunarAnomaly + term.z * a.moonNode;
}

// Sum of v E^|x| trig(argument) over a series, trig being sine or cosine.
template <std::size_t N, class Trig>
double SumSeries(const LunarTerm (&series)[N], const LunarArguments& a, Trig trig) {
    double sum = 0.0;
    for (const LunarTerm& term : series) {
        sum += term.v * a.e.power[std::abs(term.x)] * trig(TermArgument(term, a));
    }
    return sum;
}

}  // namespace

double MeanLunarLongitude(double c) {
    return Poly(c, {218.3164477, 481267.88123421, -0.0015786, 1.0 / 538841.0, -1.0 / 65194000.0});
}
double LunarElongation(double c) {
    return Poly(c, {297.8501921, 445267.1114034, -0.0018819, 1.0 / 545868.0, -1.0 / 113065000.0});
}
double SolarAnomaly(double c) { return Poly(c, {357.5291092, 35999.0502909, -0.0001536, 1.0 / 24490000.0}); }
double LunarAnomaly(double c) {
    return Poly(c, {134.9633964, 477198.8675055, 0.0087414, 1.0 / 69699.0, -1.0 / 14712000.0});
}
double MoonNode(double c) {
    return Poly(c, {93.2720950, 483202.0175233, -0.0036539, -1.0 / 3526000.0, 1.0 / 863310000.0});
}

// The main series plus the perturbations by Venus and Jupiter and the
// flattening of the earth.
double LunarLongitude(double t) {
    const double c = JulianCenturies(t);
    const LunarArguments a = LunarArgumentsAt(c);
    const double correction = 0.000001 * SumSeries(kLunarLongitudeSeries, a, SinDegrees);
    const double venus = 0.003958 * SinDegrees(119.75 + 131.849 * c);
    const double jupiter = 0.000318 * SinDegrees(53.09 + 479264.29 * c);
    const double flatEarth = 0.001962 * SinDegrees(a.meanLongitude - a.moonNode);
    return Mod(a.meanLongitude + correction + venus + jupiter + flatEarth + NutationAt(c), 360.0);
}

double LunarLatitude(double t) {
    const double c = JulianCenturies(t);
    const LunarArguments a = LunarArgumentsAt(c);
    const double latitude = 0.000001 * SumSeries(kLunarLatitudeSeries, a, SinDegrees);
    const double venusArgument = 119.75 + 131.849 * c;
    const double venus =
        0.000175 * (SinDegrees(venusArgument + a.moonNode) + SinDegrees(venusArgument - a.moonNode));
    const double flatEarth = -0.002235 * SinDegrees(a.meanLongitude) +
                             0.000127 * SinDegrees(a.meanLongitude - a.lunarAnomaly) -
                             0.000115 * SinDegrees(a.meanLongitude + a.lunarAnomaly);
    const double extra = 0.000382 * SinDegrees(313.45 + 481266.484 * c);
    return latitude + venus + flatEarth + extra;
}

double LunarDistance(double t) {
    const LunarArguments a = LunarArgumentsAt(JulianCenturies(t));
    return 385000560.0 + SumSeries(kLunarDistanceSeries, a, CosDegrees);
}

// The mean lunation corrected by the periodic and the planetary terms, all
// in dynamical time, then taken to universal time.
double NthNewMoon(double n) {
    const double k = n - kNewMoonOf2000;
    const double c = k / kLunationsPerCentury;
    const double approx =
        J2000 + Poly(c, {5.09765, kMeanSynodicMonth * kLunationsPerCentury, 0.0001337, -0.00000015, 0.00000000073});
    const Eccentricity e = EccentricityPowers(c);
    const double solarAnomaly = Poly(c, {2.5534, 29.10535669 * kLunationsPerCentury, -0.0000218, -0.00000011});
    const double lunarAnomaly =
        Poly(c, {201.5643, 385.81693528 * kLunationsPerCentury, 0.0107438, 0.00001239, -0.000000058});
    const double moonArgument =
        Poly(c, {160.7108, 390.67050274 * kLunationsPerCentury, -0.0016341, -0.00000227, 0.000000011});
    const double capOmega = Poly(c, {124.7746, -1.56375580 * kLunationsPerCentury, 0.0020691, 0.00000215});
    double correction = -0.00017 * SinDegrees(capOmega);
    for (const NewMoonTerm& term : kNewMoonSeries) {
        correction += term.v * e.power[term.w] *
                      SinDegrees(term.x * solarAnomaly + term.y * lunarAnomaly + term.z * moonArgument);
    }
    const double extra = 0.000325 * SinDegrees(Poly(c, {299.77, 132.8475848, -0.009173}));
    double additional = 0.0;
    for (const PlanetaryTerm& term : kNewMoonPlanetarySeries) additional += term.l * SinDegrees(term.i + term.j * k);
    return UniversalFromDynamical(approx + correction + extra + additional);
}
