#include <cstddef>

#include "fertility/step_fert.h"
#include "numeric/beers.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<BeersFertBuildMethod>("BEERS");

constexpr int kGroups = 8;         // five-year groups ending at 20, 25, ..., 55
constexpr int kYears = 5 * kGroups;  // single years 15 .. 54
constexpr double kFirstYear = 15.0;

// a / b, or 0 where b is 0: a neighbour in a zeroed group gives no ratio to
// continue with.
double Ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

// Scales the five years of group g to its total; a group that the repair
// left summing to 0 gets a fifth of its total in each year.
void RestoreTotal(std::vector<double>& s, int g, double total) {
    const std::size_t first = static_cast<std::size_t>(5 * g);
    double sum = 0.0;
    for (std::size_t p = first; p < first + 5; ++p) sum += s[p];
    for (std::size_t p = first; p < first + 5; ++p) s[p] = sum != 0.0 ? s[p] * (total / sum) : total / 5.0;
}

// Below the highest negative year c of the first positive group g, each year
// becomes r times the next, r = s(c+1) / s(c+2).
void RepairLowerEnd(std::vector<double>& s, int g, double total) {
    int c = -1;
    for (int p = 5 * g; p < 5 * g + 5; ++p) {
        if (s[static_cast<std::size_t>(p)] < 0.0) c = p;
    }
    if (c < 0) return;
    const double r = c + 2 < kYears ? Ratio(s[static_cast<std::size_t>(c + 1)], s[static_cast<std::size_t>(c + 2)]) : 0.0;
    for (int p = c; p >= 5 * g; --p) s[static_cast<std::size_t>(p)] = r * s[static_cast<std::size_t>(p + 1)];
    RestoreTotal(s, g, total);
}

// From the lowest negative year e of the last positive group g on, each year
// becomes r times the one before, r = s(e-1) / s(e-2).
void RepairUpperEnd(std::vector<double>& s, int g, double total) {
    int e = -1;
    for (int p = 5 * g + 4; p >= 5 * g; --p) {
        if (s[static_cast<std::size_t>(p)] < 0.0) e = p;
    }
    if (e < 0) return;
    const double r = e - 2 >= 0 ? Ratio(s[static_cast<std::size_t>(e - 1)], s[static_cast<std::size_t>(e - 2)]) : 0.0;
    for (int p = e; p <= 5 * g + 4; ++p) s[static_cast<std::size_t>(p)] = r * s[static_cast<std::size_t>(p - 1)];
    RestoreTotal(s, g, total);
}

}  // namespace

bool BeersFertBuildMethod::SingleYears(const std::vector<double>& groups, std::vector<double>& years,
                                       std::string& err) {
    if (groups.size() != static_cast<std::size_t>(kGroups)) {
        err = "Err: Beers fertility needs " + std::to_string(kGroups) + " group totals.";
        return false;
    }
    std::vector<double> s;
    if (!BeersInterpolate(groups, s, err)) return false;
    int first = -1;
    int last = -1;
    for (int g = 0; g < kGroups; ++g) {
        if (groups[static_cast<std::size_t>(g)] == 0.0) {
            for (int p = 5 * g; p < 5 * g + 5; ++p) s[static_cast<std::size_t>(p)] = 0.0;
        }
        if (groups[static_cast<std::size_t>(g)] > 0.0) {
            if (first < 0) first = g;
            last = g;
        }
    }
    if (first >= 0) {
        RepairLowerEnd(s, first, groups[static_cast<std::size_t>(first)]);
        RepairUpperEnd(s, last, groups[static_cast<std::size_t>(last)]);
    }
    years = std::move(s);
    return true;
}

bool BeersFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData d;
    PrepareFertData(data, d, err);
    ConstantFertBuildMethod steps;
    if (!steps.BuildFromFR(d, err)) return false;

    std::vector<double> cumulative(kGroups + 1);  // F(15), F(20), ..., F(55)
    for (int k = 0; k <= kGroups; ++k) {
        double f = 0.0;
        if (!steps.GetFR(kFirstYear + 5.0 * k, f, cumulative[static_cast<std::size_t>(k)], err)) return false;
    }
    std::vector<double> groups(kGroups);
    groups[0] = cumulative[1];  // everything below 20
    for (std::size_t k = 1; k < groups.size(); ++k) groups[k] = cumulative[k + 1] - cumulative[k];

    std::vector<double> s;
    if (!SingleYears(groups, s, err)) return false;

    auto curve = std::make_unique<ConstantFertBuildMethod>();
    if (!curve->BuildFromFR(SingleYearFertRows(kFirstYear, s), err)) return false;
    m_MinAge = curve->GetMinAge();
    m_MaxAge = curve->GetMaxAge();
    m_Curve = std::move(curve);
    return true;
}

bool BeersFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    return m_Curve->GetFR(x, f, F, err);
}
