/*
 * Smooths five-year groups by way of ten-year totals: pairs are added, the inner totals averaged
 * with their neighbours and rescaled, and the result halved again before the base class splits it
 * with kSpragueSplit.
 */
#include <cmath>
#include <cstddef>

#include "population/five_year_groups.h"
#include "population/graduation.h"

namespace {

// To the nearest whole number, halves downwards: 100.5 -> 100, 100.51 -> 101.
double RoundHalfDown(double v) { return std::ceil(v - 0.5); }

}  // namespace

std::vector<double> StrongTenYearTotals(const std::vector<double>& groups) {
    // With an odd number of groups the last one has no partner and enters no total.
    const std::size_t count = groups.size() / 2;
    std::vector<double> t(count);
    for (std::size_t k = 0; k < count; ++k) t[k] = groups[2 * k] + groups[2 * k + 1];
    std::vector<double> s = t;
    double innerT = 0.0;
    double innerS = 0.0;
    for (std::size_t k = 1; k + 1 < count; ++k) {
        // Reads t, not s, so totals already smoothed do not feed the next. Totals 100, 200, 120,
        // 80 give inner values 155 and 130, which the scale 320 / 285 brings back to a sum of 320.
        s[k] = (t[k - 1] + 2.0 * t[k] + t[k + 1]) / 4.0;
        innerT += t[k];
        innerS += s[k];
    }
    // Nobody in the inner totals (and so in their neighbours): nothing to scale.
    const double scale = innerS != 0.0 ? innerT / innerS : 1.0;
    for (std::size_t k = 1; k + 1 < count; ++k) s[k] *= scale;
    return s;
}

bool SmoothStrong(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err) {
    if (groups.size() < 6) {
        err = "Strong: Must have at least six groups";
        return false;
    }
    const std::vector<double> halves = ArriagaHalves(StrongTenYearTotals(groups), RoundHalfDown);
    smoothed = groups;
    // Groups past the end of halves keep their input number.
    for (std::size_t k = 0; k < halves.size(); ++k) smoothed[k] = halves[k];
    return true;
}

StrongPCurveBuildMethod::StrongPCurveBuildMethod()
    : FiveYearPCurveBuildMethod("PCurve not yet built", SmoothStrong, kSpragueSplit) {}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<StrongPCurveBuildMethod>("STRONG");
}  // namespace
