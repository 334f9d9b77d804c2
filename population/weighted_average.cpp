/*
 * Smooths single years of age with a moving average whose window narrows towards both ends of the
 * age range. A build first reads the weight sets from the extra info, then takes single years as
 * differences of the step cumulative, averages them and hands them with an open row to BuildCurve.
 * Weights are scaled to a sum of 1 when they are parsed, so the averaging loop does not divide.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "population/five_year_groups.h"
#include "population/graduation.h"
#include "store/extra_info.h"
#include "store/text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Triangular weights by default: 1, 2, ..., d + 1, ..., 2, 1 over the 2d + 1
// years of set d, except set 5, which puts 0 on its outermost two and so
// averages the nine central years with 1, 2, 3, 4, 5, 4, 3, 2, 1 over 25.
const char* const kDefaultWeights[] = {"1.0|2.0|1.0", "1.0|2.0|3.0|2.0|1.0", "1.0|2.0|3.0|4.0|3.0|2.0|1.0",
                                       "1.0|2.0|3.0|4.0|5.0|4.0|3.0|2.0|1.0",
                                       "0.0|1.0|2.0|3.0|4.0|5.0|4.0|3.0|2.0|1.0|0.0"};

// The key, the count and the length message of set d = 1 .. 5.
struct WeightSet {
    const char* key;
    std::size_t count;
    const char* lengthMessage;
};
constexpr WeightSet kSets[] = {{"WEIGHTS1", 3, "Weights1 must have three elements"},
                               {"WEIGHTS2", 5, "Weights2 must have five elements"},
                               {"WEIGHTS3", 7, "Weights3 must have seven elements"},
                               {"WEIGHTS4", 9, "Weights4 must have nine elements2"},
                               {"WEIGHTS5", 11, "Weights5 must have eleven elements"}};

// The setter of a weight set: the list parsed and counted, then stored.
ExtraInfoSetter WeightList(const WeightSet& set, std::vector<double>& target) {
    // The lambda holds references, so set and target must outlive the read that runs it. The
    // target is assigned only after parsing and counting succeed.
    return Text([&set, &target](const std::string& text, std::string& err) {
        std::vector<double> weights;
        if (!ParseWeights(text, weights, err)) return false;
        if (weights.size() != set.count) {
            err = set.lengthMessage;
            return false;
        }
        target = std::move(weights);
        return true;
    });
}

}  // namespace

bool ParseWeights(const std::string& text, std::vector<double>& weights, std::string& err) {
    const std::vector<std::string> pieces = Split(text, '|');
    if (pieces.empty()) {
        err = "No weights specified in string " + text;
        return false;
    }
    std::vector<double> values;
    double sum = 0.0;
    for (const std::string& piece : pieces) {
        double w = 0.0;
        if (!ParseDouble(piece, w)) {
            err = "Problem converting weight " + piece + " to a float";
            return false;
        }
        values.push_back(w);
        sum += w;
    }
    // Checked before the division below; weights such as 1|-1 cannot be scaled to a sum of 1.
    if (sum == 0.0) {
        err = "Weights sum to zero in string " + text;
        return false;
    }
    // For example 1|2|1 becomes 0.25, 0.5, 0.25.
    for (double& w : values) w /= sum;
    weights = std::move(values);
    return true;
}

WeightedAveragePCurveBuildMethod::WeightedAveragePCurveBuildMethod()
    : GraduatedPCurveBuildMethod("PCurve has not been built") {
    std::string err;
    std::vector<double>* const sets[] = {&m_Weights1, &m_Weights2, &m_Weights3, &m_Weights4, &m_Weights5};
    for (int d = 0; d < 5; ++d) ParseWeights(kDefaultWeights[d], *sets[d], err);
}

// d is the half-width of the window and must lie in 1 to 5, since set d is stored at index d - 1.
const std::vector<double>& WeightedAveragePCurveBuildMethod::Weights(int d) const {
    const std::vector<double>* const sets[] = {&m_Weights1, &m_Weights2, &m_Weights3, &m_Weights4, &m_Weights5};
    return *sets[d - 1];
}

bool WeightedAveragePCurveBuildMethod::ReadExtraInfo(std::string& err) {
    // The setters write to copies, so a failed read leaves all the member weights as they were,
    // even if an earlier key had parsed.
    std::vector<double> sets[] = {m_Weights1, m_Weights2, m_Weights3, m_Weights4, m_Weights5};
    ExtraInfoReader reader;
    for (int d = 0; d < 5; ++d) reader.Key(kSets[d].key, WeightList(kSets[d], sets[d]));
    if (!reader.Read(m_ExtraInfo, err)) return false;
    m_Weights1 = sets[0];
    m_Weights2 = sets[1];
    m_Weights3 = sets[2];
    m_Weights4 = sets[3];
    m_Weights5 = sets[4];
    return true;
}

bool WeightedAveragePCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    if (!ReadExtraInfo(err)) return false;
    StepCumulative N;
    if (!N.Build(data, err) || !N.CheckLastStart(err)) return false;
    const int last = N.WholeSpans(1.0);
    if (last <= 0) {
        err = "Empty age vector";
        return false;
    }
    // The year that starts at age last is included, so the closed years are 0 to n - 1 and the
    // open row starts at n.
    const int n = last + 1;
    std::vector<double> y(n);
    double below = 0.0;  // N(i), N(0) taken as 0
    for (int i = 0; i < n; ++i) {
        const double next = N(i + 1.0);
        // The differences telescope: the years together hold N(n), and rest holds what lies above.
        y[i] = next - below;
        below = next;
    }
    const double rest = std::max(N(kInfinity) - below, 0.0);

    PCurveData singles;
    singles.m_N = n + 1;
    for (int i = 0; i <= n; ++i) {
        singles.m_X.push_back(i);
        singles.m_Xend.push_back(i < n ? i + 1.0 : kInfinity);
        if (i == n) {
            singles.m_Number.push_back(rest);
            break;
        }
        // The largest half-width, up to 5, that keeps the window inside the closed years. With n =
        // 86, age 1 and age 84 get d = 1, age 40 gets d = 5, and ages 0 and 85 get d = 0 and keep
        // their numbers.
        const int d = std::min({i, n - 1 - i, 5});
        if (d == 0) {
            singles.m_Number.push_back(y[i]);
            continue;
        }
        const std::vector<double>& w = Weights(d);
        double z = 0.0;
        // Averages the unsmoothed y, so the order of the ages does not matter; k + d maps -d..d to
        // the weight indices 0..2d.
        for (int k = -d; k <= d; ++k) z += w[k + d] * y[i + k];
        singles.m_Number.push_back(z);
    }
    singles.m_Use.assign(n + 1, 1.0);
    return BuildCurve(singles, err);
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<WeightedAveragePCurveBuildMethod>("WEIGHTED_AVERAGE");
}  // namespace
