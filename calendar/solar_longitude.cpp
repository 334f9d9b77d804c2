#include <algorithm>
#include <cmath>

#include "calendar/astronomy.h"
#include "calendar/astronomy_series.h"
#include "calendar/calendar.h"

namespace {

// One periodic term x sin(y + z c) of the solar longitude: amplitude x (in
// units of 0.000005729577951308232 degree), phase y (degrees), rate z
// (degrees per Julian century).
struct SolarTerm {
    double x;
    double y;
    double z;
};

// The 49 terms of the solar longitude in Reingold & Dershowitz, Calendrical
// Calculations, 3rd ed. (2008), abridged from Bretagnon & Simon, Planetary
// Programs and Tables from -4000 to +2800 (1986); the rates of rows 2 to 4
// are taken to the precision 35999.1377, 35999.40897 and 35998.72874.
constexpr SolarTerm kSolarLongitudeSeries[] = {
    {403406, 270.54861, 0.9287892},   {195207, 340.19128, 35999.1377},   {119433, 63.91854, 35999.40897},
    {112392, 331.26220, 35998.72874}, {3891, 317.843, 71998.20261},      {2819, 86.631, 71998.4403},
    {1721, 240.052, 36000.35726},     {660, 310.26, 71997.4812},         {350, 247.23, 32964.4678},
    {334, 260.87, -19.4410},          {314, 297.82, 445267.1117},        {268, 343.14, 45036.8840},
    {242, 166.79, 3.1008},            {234, 81.53, 22518.4434},          {158, 3.50, -19.9739},
    {132, 132.75, 65928.9345},        {129, 182.95, 9038.0293},          {114, 162.03, 3034.7684},
    {99, 29.8, 33718.148},            {93, 266.4, 3034.448},             {86, 249.2, -2280.773},
    {78, 157.6, 29929.992},           {72, 257.8, 31556.493},            {68, 185.1, 149.588},
    {64, 69.9, 9037.750},             {46, 8.0, 107997.405},             {38, 197.1, -4444.176},
    {37, 250.4, 151.771},             {32, 65.3, 67555.316},             {29, 162.7, 31556.080},
    {28, 341.5, -4561.540},           {27, 291.6, 107996.706},           {27, 98.5, 1221.655},
    {25, 146.7, 62894.167},           {24, 110.0, 31437.369},            {21, 5.2, 14578.298},
    {21, 342.6, -31931.757},          {20, 230.9, 34777.243},            {18, 256.1, 1221.999},
    {17, 45.3, 62894.511},            {14, 242.9, -4442.039},            {13, 115.2, 107997.909},
    {13, 151.8, 119.066},             {13, 285.3, 16859.071},            {12, 53.3, -4.578},
    {10, 126.6, 26895.292},           {10, 205.7, -39.127},              {10, 85.9, 12297.536},
    {10, 146.1, 90073.778},
};
static_assert(std::size(kSolarLongitudeSeries) == 49);

constexpr double kDaysPerDegree = kMeanTropicalYear / 360.0;

}  // namespace

double SolarLongitude(double t) {
    const double c = JulianCenturies(t);
    double sum = 0.0;
    for (const SolarTerm& term : kSolarLongitudeSeries) sum += term.x * SinDegrees(term.y + term.z * c);
    const double lambda = 282.7771834 + 36000.76953744 * c + 0.000005729577951308232 * sum;
    return Mod(lambda + AberrationAt(c) + NutationAt(c), 360.0);
}

double SiderealSolarLongitude(double t, double start) {
    return Mod(SolarLongitude(t) - Precession(t) + start, 360.0);
}

// Start from the mean motion of the sun, then bisect within five days of it.
double SolarLongitudeAfter(double lambda, double t) {
    const double tau = t + kDaysPerDegree * Mod(lambda - SolarLongitude(t), 360.0);
    return InvertAngular(SolarLongitude, lambda, std::max(t, tau - 5.0), tau + 5.0);
}

// Go back by the mean motion, then correct once by the longitude found there.
double EstimatePriorSolarLongitude(double lambda, double t) {
    const double tau = t - kDaysPerDegree * Mod(SolarLongitude(t) - lambda, 360.0);
    const double delta = Mod(SolarLongitude(tau) - lambda + 180.0, 360.0) - 180.0;
    const double estimate = tau - kDaysPerDegree * delta;
    if (std::isnan(estimate)) return Bogus;
    return std::min(t, estimate);
}
