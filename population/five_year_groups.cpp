#include "population/five_year_groups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/beers.h"
#include "store/numbers.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Osculatory multipliers as whole numbers over a common denominator: row r
// of a panel gives single year r of a group from Columns consecutive groups.
template <int Columns>
using Panel = int[5][Columns];

// Sprague's fifth-difference multipliers over 625 (the published four-decimal
// table, 0.3616 = 226/625 and so on). The first two panels serve groups 0 and
// 1 from groups 0-3, the middle panel group g from groups g-2 .. g+2; the last
// two are the first two seen from the other end.
constexpr Panel<4> kSpragueFirst = {
    {226, -173, 93, -21}, {165, -60, 25, -5}, {115, 25, -20, 5}, {75, 85, -45, 10}, {44, 123, -53, 11}};
constexpr Panel<4> kSpragueSecond = {
    {21, 142, -47, 9}, {5, 145, -30, 5}, {-5, 135, -5, 0}, {-10, 115, 25, -5}, {-11, 88, 57, -9}};
constexpr Panel<5> kSpragueMiddle = {{-8, 53, 94, -15, 1},
                                     {-1, 9, 139, -26, 4},
                                     {4, -21, 159, -21, 4},
                                     {4, -26, 139, 9, -1},
                                     {1, -15, 94, 53, -8}};
constexpr double kSpragueDenominator = 625.0;

// Karup-King's third-difference multipliers over 125 (0.344 = 43/125 ...):
// the first panel serves group 0 from groups 0-2, the middle one group g from
// groups g-1 .. g+1, and the first mirrored the last group.
constexpr Panel<3> kKarupKingFirst = {{43, -26, 8}, {31, -7, 1}, {22, 6, -3}, {16, 13, -4}, {13, 14, -2}};
constexpr Panel<3> kKarupKingMiddle = {{8, 19, -2}, {1, 28, -4}, {-3, 31, -3}, {-4, 28, 1}, {-2, 19, 8}};
constexpr double kKarupKingDenominator = 125.0;

// Single years 5g .. 5g + 4 from groups from .. from + Columns - 1. mirrored
// reads the panel with rows and columns reversed, as the far end of the data
// needs it.
template <int Columns>
void ApplyPanel(const Panel<Columns>& panel, double denominator, bool mirrored, const std::vector<double>& groups,
                std::size_t from, std::size_t g, std::vector<double>& singles) {
    for (int r = 0; r < 5; ++r) {
        double sum = 0.0;
        for (int c = 0; c < Columns; ++c) {
            const int weight = mirrored ? panel[4 - r][Columns - 1 - c] : panel[r][c];
            sum += weight * groups[from + c];
        }
        singles[5 * g + r] = sum / denominator;
    }
}

// Clears the negative single years of a group; when the group holds persons,
// the other years are scaled back to the five years' raw sum (the group's
// total, except under the smoothing modified Beers multipliers), else all
// five are 0.
void ClearNegatives(double groupTotal, double* years) {
    bool cleared = false;
    double raw = 0.0;
    double kept = 0.0;
    for (int r = 0; r < 5; ++r) {
        raw += years[r];
        if (!(years[r] >= 0.0)) {
            years[r] = 0.0;
            cleared = true;
        }
        kept += years[r];
    }
    if (!(groupTotal > 0.0) || !(raw > 0.0)) {
        for (int r = 0; r < 5; ++r) years[r] = 0.0;
        return;
    }
    if (!cleared) return;
    for (int r = 0; r < 5; ++r) years[r] *= raw / kept;
}

bool SplitByCode(const std::vector<double>& fiveYear, int code, std::vector<double>& singles, std::string& err) {
    switch (code) {
        case kSpragueSplit: return SplitSprague(fiveYear, singles, err);
        case kBeersSplit: return BeersInterpolate(fiveYear, singles, err);
        case kKarupKingSplit: return SplitKarupKing(fiveYear, singles, err);
        case kModBeersSplit: return ModBeersInterpolate(fiveYear, singles, err);
        default: err = "Unknown method code:" + std::to_string(code); return false;
    }
}

}  // namespace

bool StepCumulative::Build(const PCurveData& data, std::string& err) {
    if (!m_Curve.BuildFromNumbers(data, err)) return false;
    m_LastStart = data.m_X.back();
    return true;
}

double StepCumulative::operator()(double a) const {
    double density = 0.0;
    double cumulative = 0.0;
    std::string err;
    m_Curve.GetNumber(a, density, cumulative, err);
    return cumulative;
}

bool StepCumulative::CheckLastStart(std::string& err) const {
    if (m_LastStart <= kMaxGraduationAge) return true;
    err = "Err: The last row of the population data starts at age " + FormatNumber(m_LastStart) +
          "; the graduation methods take data starting at most at age " + FormatNumber(kMaxGraduationAge) + ".";
    return false;
}

int StepCumulative::WholeSpans(double width) const {
    // Clamped as a double: a last row far below 0 has more spans below 0
    // than an int holds.
    return static_cast<int>(std::clamp(std::floor(m_LastStart / width), 0.0, kMaxGraduationAge / width));
}

bool AbridgeFiveYears(const PCurveData& data, std::vector<double>& fiveYear, double& openNumber, double& total,
                      std::string& err) {
    StepCumulative N;
    std::string message;
    if (!N.Build(data, message)) {
        err = "Preprocessing Error: " + message;
        return false;
    }
    if (!N.CheckLastStart(err)) return false;
    const int groups = N.WholeSpans(5.0);
    if (groups < 1) {
        err = "AbridgeFiveYears: max must be at least 5";
        return false;
    }
    std::vector<double> found;
    double below = 0.0;  // N at the start of the group, N(0) taken as 0
    for (int i = 0; i < groups; ++i) {
        const double next = N(5.0 * i + 5.0);
        const double d = next - below;
        // An empty first group means data that do not start at age 0.
        if (i == 0 ? !(d > 0.0) : !(d >= 0.0)) break;
        found.push_back(d);
        below = next;
    }
    if (found.empty()) {
        err = "No positive 5-year intervals";
        return false;
    }
    total = N(kInfinity);
    openNumber = total - below;
    fiveYear = std::move(found);
    return true;
}

bool SplitFiveYears(const std::vector<double>& fiveYear, double openNumber, PCurveData& singles, std::string& err,
                    int code) {
    std::vector<double> years;
    if (!SplitByCode(fiveYear, code, years, err)) return false;
    for (std::size_t g = 0; g < fiveYear.size(); ++g) ClearNegatives(fiveYear[g], &years[5 * g]);
    PCurveData out;
    const std::size_t count = years.size();
    out.m_N = static_cast<int>(count + 1);
    for (std::size_t i = 0; i <= count; ++i) {
        out.m_X.push_back(static_cast<double>(i));
        out.m_Xend.push_back(i < count ? i + 1.0 : kInfinity);
        out.m_Number.push_back(i < count ? years[i] : openNumber);
    }
    out.m_Use.assign(count + 1, 1.0);
    singles = std::move(out);
    return true;
}

bool SplitSprague(const std::vector<double>& fiveYear, std::vector<double>& singleYear, std::string& err) {
    const std::size_t n = fiveYear.size();
    if (n < 5) {
        err = "Sprague: Must have at least five groups";
        return false;
    }
    std::vector<double> out(5 * n);
    ApplyPanel(kSpragueFirst, kSpragueDenominator, false, fiveYear, 0, 0, out);
    ApplyPanel(kSpragueSecond, kSpragueDenominator, false, fiveYear, 0, 1, out);
    for (std::size_t g = 2; g + 2 < n; ++g) ApplyPanel(kSpragueMiddle, kSpragueDenominator, false, fiveYear, g - 2, g, out);
    ApplyPanel(kSpragueSecond, kSpragueDenominator, true, fiveYear, n - 4, n - 2, out);
    ApplyPanel(kSpragueFirst, kSpragueDenominator, true, fiveYear, n - 4, n - 1, out);
    singleYear = std::move(out);
    return true;
}

bool SplitKarupKing(const std::vector<double>& fiveYear, std::vector<double>& singleYear, std::string& err) {
    const std::size_t n = fiveYear.size();
    if (n < 3) {
        err = "Karup-King: Must have at least three groups";
        return false;
    }
    std::vector<double> out(5 * n);
    ApplyPanel(kKarupKingFirst, kKarupKingDenominator, false, fiveYear, 0, 0, out);
    for (std::size_t g = 1; g + 1 < n; ++g) {
        ApplyPanel(kKarupKingMiddle, kKarupKingDenominator, false, fiveYear, g - 1, g, out);
    }
    ApplyPanel(kKarupKingFirst, kKarupKingDenominator, true, fiveYear, n - 3, n - 1, out);
    singleYear = std::move(out);
    return true;
}
