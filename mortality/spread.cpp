/*
 * Turns data intervals and a reference's survival into interval spreads, then into one survival
 * curve on whole-age years. A caller needs CheckIntervals to pass first, because the later
 * functions divide by 1 - q and index the grid by data ages. The spreads from IntervalSpreads and
 * the size from GridYears then feed BuildCurve. BuildCurve fixes the years within the data once
 * and, when there are open years, lets SolveForSpread rebuild the curve for each trial of the open
 * spread.
 */
#include "mortality/spread.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/search_budget.h"
#include "store/numbers.h"

namespace spread {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFirstStep = 0.001;
constexpr double kWidening = 1.6;
constexpr int kMaxWidenings = 50;
// Forty halvings bring a bracket of up to about 1.1e5 below kSpreadAccuracy; a wider one can end
// without a root.
constexpr int kMaxHalvings = 40;
constexpr double kSpreadAccuracy = 1e-7;

// The adjusted years j = from .. N - 1 at spread s, the survival before
// age 0 being 1.
struct Grid {
    // Index j is the year [j, j + 1), so sf[j] is the survival at its end, ages[j] = j + 1.
    std::vector<double> qRef, qAdj, ages, sf;

    // Reads sf[j - 1], so years must be adjusted in ascending order, and a change at j requires
    // redoing every later year.
    void Adjust(int j, double s) {
        qAdj[j] = Adjusted(qRef[j], s);
        ages[j] = j + 1.0;
        sf[j] = (j == 0 ? 1.0 : sf[j - 1]) * (1.0 - qAdj[j]);
    }
};

}  // namespace

double Clamp(double q) { return std::isnan(q) ? q : std::clamp(q, 0.0, kMaxQ); }

// With qRef = 0.01 and s = -0.02 the raw value is about -0.01, which becomes 0.
double Adjusted(double qRef, double s) { return Clamp(1.0 - std::exp(-s) * (1.0 - qRef)); }

bool CheckIntervals(const std::string& method, const parametric_law::NodeIntervals& data, std::string& err) {
    const std::string head = "Err: " + method + ": ";
    if (data.x.empty()) {
        err = head + "no data interval: the first node is open or has survival 0.";
        return false;
    }
    for (std::size_t w = 0; w < data.x.size(); ++w) {
        const std::string interval = "the interval from age " + FormatNumber(data.x[w]) + " to " +
                                     FormatNumber(data.x[w] + data.n[w]);
        // The negated comparisons here and below also refuse values that are not numbers.
        if (!(data.n[w] > 0.0)) {
            err = head + interval + " is not an age interval: the node ages must ascend.";
        } else if (!(data.q[w] >= 0.0 && data.q[w] < 1.0)) {
            err = head + "the probability of dying " + FormatNumber(data.q[w]) + " in " + interval +
                  " is not in [0, 1): the survival fractions must not rise.";
        } else {
            continue;
        }
        return false;
    }
    const double last = data.x.back() + data.n.back();
    if (last > kTopAge) {
        err = head + "the data end at age " + FormatNumber(last) + ", beyond the top age " + FormatNumber(kTopAge) +
              " of the spread curve.";
        return false;
    }
    return true;
}

bool IntervalSpreads(const std::string& method, const parametric_law::NodeIntervals& data,
                     const std::vector<double>& referenceSurvival, std::vector<double>& spreads, std::string& err) {
    std::vector<double> s(data.x.size());
    for (std::size_t w = 0; w < data.x.size(); ++w) {
        // A reference survival of 0 gives a logarithm of minus infinity, which the next test
        // refuses.
        s[w] = std::log(referenceSurvival[w] / (1.0 - data.q[w])) / data.n[w];
        if (!std::isfinite(s[w])) {
            err = "Err: " + method + ": the reference survives the interval from age " + FormatNumber(data.x[w]) +
                  " to " + FormatNumber(data.x[w] + data.n[w]) + " with " + FormatNumber(referenceSurvival[w]) +
                  ", which gives no finite spread.";
            return false;
        }
    }
    spreads = std::move(s);
    return true;
}

int GridYears(const parametric_law::NodeIntervals& data, double openYears, double least) {
    const double last = data.x.back() + data.n.back();
    double lastSF = 1.0;
    for (const double q : data.q) lastSF *= 1.0 - q;
    // With data to 60, 2 open years and survival 0.8, u = 60 + 20 / 0.8 = 85. As u is never below
    // the last data age, the grid holds every data year.
    const double u = last + 10.0 * (openYears > 0.0 ? openYears : 0.0) / lastSF;
    return static_cast<int>(std::min(std::max(u, least), kTopAge));
}

bool SolveForSpread(const SpreadObjective& objective, double target, double& s, std::string& err) {
    const auto g = [&](double x, double& value) {
        SearchBudget::Spend();
        if (!objective(x, value, err)) return false;
        value -= target;
        return true;
    };
    double s1 = s, s2 = s + kFirstStep, g1 = 0.0, g2 = 0.0;
    if (!g(s1, g1) || !g(s2, g2)) return false;
    bool bracketed = false;
    for (int widening = 0; widening < kMaxWidenings && !bracketed; ++widening) {
        // An end exactly on the target gives a product of 0 and does not count as a bracket; it is
        // moved outward instead.
        if (g1 * g2 < 0.0) {
            // Otherwise the end with the value nearer the target moves, away from the other end.
            bracketed = true;
        } else if (std::abs(g2) > std::abs(g1)) {
            s1 += kWidening * (s1 - s2);
            if (!g(s1, g1)) return false;
        } else {
            s2 += kWidening * (s2 - s1);
            if (!g(s2, g2)) return false;
        }
    }
    if (!bracketed) {
        err = "SolveForSpread: Failed to bracket root";
        return false;
    }
    // root keeps the end at or below the target and step points to the other, so rising and
    // falling objectives both work. With g = 5 at 0 and -3 at 0.001, root is 0.001 and the first
    // midpoint 0.0005.
    double root = g1 < 0.0 ? s1 : s2;
    double step = g1 < 0.0 ? s2 - s1 : s1 - s2;
    for (int halving = 0; halving < kMaxHalvings; ++halving) {
        step /= 2.0;
        const double mid = root + step;
        double gm = 0.0;
        if (!g(mid, gm)) return false;
        if (gm <= 0.0) root = mid;
        // A spent budget also ends the search successfully, with the current midpoint.
        if (std::abs(step) < kSpreadAccuracy || gm == 0.0 || SearchBudget::Spent()) {
            s = mid;
            return true;
        }
    }
    err = "SolveForSpread: Too many bisections";
    return false;
}

bool BuildCurve(const parametric_law::NodeIntervals& data, const std::vector<double>& spreads, int years,
                const ReferenceQ& reference, double openYears, HybridForceMortBuildMethod& curve,
                double& openSpread, std::string& err) {
    const std::size_t n = static_cast<std::size_t>(years);
    Grid grid{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
    for (int j = 0; j < years; ++j) {
        double q = 0.0;
        if (!reference(j, q, err)) return false;
        grid.qRef[j] = Clamp(q);
    }
    for (std::size_t w = 0; w < data.x.size(); ++w) {
        const int end = static_cast<int>(data.x[w] + data.n[w]);
        // Truncation gives [2.5, 5.5) the years 2, 3 and 4; data ending at 0.5 fill no year and
        // leave year 0 to the open spread.
        for (int j = static_cast<int>(data.x[w]); j < end; ++j) grid.Adjust(j, spreads[w]);
    }
    const double last = data.x.back() + data.n.back();
    const int open = static_cast<int>(last);
    const auto build = [&](double s, std::string& e) {
        // Only the open years change between trials; the data years keep their survival.
        for (int j = open; j < years; ++j) grid.Adjust(j, s);
        return curve.BuildFromSF(grid.ages, grid.sf, 0.0, e);
    };
    if (!(openYears > 0.0)) {
        openSpread = spreads.back();
        return build(openSpread, err);
    }
    // Each evaluation leaves curve built at s, so the search's last midpoint matches the final
    // curve. If the grid ends where the data do, s changes nothing and no bracket is found.
    const SpreadObjective above = [&](double s, double& value, std::string& e) {
        double sX = 0.0, yX = 0.0, sInf = 0.0, yInf = 0.0;
        if (!build(s, e) || !curve.SF(last, sX, yX, e) || !curve.SF(kInf, sInf, yInf, e)) return false;
        value = yInf - yX;
        return true;
    };
    openSpread = 0.0;
    return SolveForSpread(above, openYears, openSpread, err);
}

}  // namespace spread
