#include <cmath>
#include <cstddef>
#include <limits>

#include "population/five_year_groups.h"
#include "population/graduation.h"
#include "store/extra_info.h"
#include "store/text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kEightNinths = 0.8888888888888888;

// The single ages ending in 0 or 5 and the four-year spans after them.
struct Heaping {
    std::vector<double> P;  // P_j: persons aged 5j in completed years
    std::vector<double> Q;  // Q_j: persons aged 5j + 1 .. 5j + 4
    double under5 = 0.0;    // F = N(5)
    double lastGroup = 0.0; // B: the five-year group that ends at L
    double above = 0.0;     // O: everyone from L on
    double total = 0.0;     // T
};

// P_j and Q_j for j = 0, 1, ... up to the first span of nobody (its division
// by Q_{j-1} + Q_j needs persons there) or the start of the last row.
bool ReadHeaping(const StepCumulative& N, Heaping& h, std::string& err) {
    const int spans = N.WholeSpans(5.0);
    if (spans < 1) {
        err = "Feeney: max must be at least 5";
        return false;
    }
    double last = 0.0;  // L
    for (int j = 0; j < spans; ++j) {
        const double age = 5.0 * j;
        const double p = N(age + 1.0) - (j == 0 ? 0.0 : N(age));
        const double q = N(age + 5.0) - N(age + 1.0);
        if (!(q > 0.0)) break;
        h.P.push_back(p);
        h.Q.push_back(q);
        last = age + 5.0;
    }
    if (h.P.empty()) {
        err = "No positive 5-year intervals";
        return false;
    }
    h.under5 = N(5.0);
    h.lastGroup = N(last) - N(last - 5.0);
    h.total = N(kInfinity);
    h.above = h.total - N(last);
    return true;
}

// One pass: the multipliers m_j (m_0 = m_n = 1) and the moves between P and
// Q, which keep their sum. Returns a, the largest |m_j - 1| before the moves
// (NaN when a multiplier is not a number).
double RedistributeOnce(std::vector<double>& P, std::vector<double>& Q) {
    const std::size_t n = P.size();
    std::vector<double> m(n + 1, 1.0);
    double a = 0.0;
    for (std::size_t j = 1; j < n; ++j) {
        m[j] = kEightNinths * (P[j] + Q[j - 1] + Q[j]) / (Q[j - 1] + Q[j]);
        const double off = std::abs(m[j] - 1.0);
        if (!(off <= a)) a = off;
    }
    for (std::size_t j = 1; j < n; ++j) P[j] -= (Q[j - 1] + Q[j]) * (m[j] - 1.0);
    for (std::size_t j = 0; j < n; ++j) Q[j] *= m[j] + m[j + 1] - 1.0;
    return a;
}

// Five-year groups from the redistributed P_j, smoothed, and the remainder,
// scaled together back to the whole population.
std::vector<double> FiveYearGroups(Heaping& h) {
    std::vector<double>& P = h.P;
    const std::size_t n = P.size();
    for (std::size_t j = 1; j + 1 < n; ++j) P[j] = 0.6 * P[j] + 0.4 * P[j + 1];
    std::vector<double> groups(n);
    for (std::size_t j = 1; j + 1 < n; ++j) groups[j] = 5.0 * P[j];
    groups[0] = h.under5;
    groups[n - 1] = h.lastGroup;
    double sum = h.above;
    for (double g : groups) sum += g;
    const double scale = h.total / sum;
    for (double& g : groups) g *= scale;
    h.above *= scale;
    return groups;
}

}  // namespace

bool FeeneyPCurveBuildMethod::ReadExtraInfo(std::string& err) {
    int maxIts = m_MaxIts;
    double absTol = m_AbsTol;
    const bool read =
        ExtraInfoReader()
            .Key("MAXITS", Text([&maxIts](const std::string& value, std::string& e) {
                     if (!ParseInt(value, maxIts)) {
                         e = "Problem coverting MaxIts to an integer";
                         return false;
                     }
                     if (maxIts <= 0) {
                         e = "MaxIts <= 0";
                         return false;
                     }
                     return true;
                 }))
            .Key("ABSTOL", PositiveNumber(absTol, "AbsTol <= 0", "Problem coverting AbsTol to a float"))
            .Read(m_ExtraInfo, err);
    if (!read) return false;
    m_MaxIts = maxIts;
    m_AbsTol = absTol;
    return true;
}

bool FeeneyPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    if (!ReadExtraInfo(err)) return false;
    StepCumulative N;
    std::string message;
    if (!N.Build(data, message)) {
        err = "Preprocessing Error: " + message;
        return false;
    }
    Heaping h;
    if (!N.CheckLastStart(err) || !ReadHeaping(N, h, err)) return false;

    int passes = 0;
    bool converged = false;
    while (!converged && passes < m_MaxIts) {
        const std::vector<double> P = h.P;
        const std::vector<double> Q = h.Q;
        const double a = RedistributeOnce(h.P, h.Q);
        ++passes;
        converged = a < m_AbsTol;
        // A multiplier that is not a number stays so, and a pass that moved
        // nobody repeats for ever: either way the outcome is known.
        if (std::isnan(a) || (h.P == P && h.Q == Q)) break;
    }
    m_Passes = passes;
    if (!converged) {
        err = "Feeney iteration failed to converge";
        return false;
    }
    const std::vector<double> groups = FiveYearGroups(h);
    PCurveData singles;
    return SplitFiveYears(groups, h.above, singles, err, kSpragueSplit) && BuildCurve(singles, err);
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<FeeneyPCurveBuildMethod>("FEENEY");
}  // namespace
