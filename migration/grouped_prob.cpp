#include "migration/grouped_prob.h"

#include <cmath>

#include "migration/migration_build_method.h"
#include "numeric/root_finding.h"
#include "population/pcurve_pool.h"

namespace {

// Fewer people than this at a single age end the sum.
constexpr double kEmptyAge = 1e-10;
// The open group's sum ends below this age at the latest: no population
// curve needs to reach further, and one that never empties would not stop.
constexpr double kOldestAge = 150.0;
// The upper end of the median search of the open group.
constexpr double kMedianEndAge = 110.0;
constexpr double kMedianTolerance = 1e-7;

}  // namespace

bool AverageOverGroup(const std::string& pcurve, double x0, double w, const AgeProbability& probability,
                      double& out, std::string& err) {
    const double end = std::isinf(w) ? kOldestAge : x0 + w;
    double sum = 0.0;
    double total = 0.0;
    // Ages are x0 + k so that they carry no accumulated rounding.
    for (int k = 0; x0 + k < end; ++k) {
        const double a = x0 + k;
        double p = 0.0;
        if (!probability(a, p, err)) return false;
        double c = 0.0;
        if (!Number(pcurve, a, 1.0, c, err)) return false;
        if (c < kEmptyAge) break;
        total += c;
        sum += c * p;
    }
    if (total == 0.0) {
        err = "GroupedProb: N = 0";
        return false;
    }
    out = sum / total;
    return true;
}

bool GroupedProb(const MigrationBuildMethod& method, const std::string& pcurve, double x0, double d, double w,
                 double& out, std::string& err) {
    const AgeProbability probability = [&](double a, double& p, std::string& message) {
        double s = 0.0, sEnd = 0.0, years = 0.0;
        if (!method.SF(a, s, years, message) || !method.SF(a + d, sEnd, years, message)) return false;
        p = s == 0.0 ? 1.0 : 1.0 - sEnd / s;
        return true;
    };
    return AverageOverGroup(pcurve, x0, w, probability, out, err);
}

bool OpenGroupMedian(const std::string& pcurve, double x0, double& median, std::string& err) {
    if (GetPCurve(pcurve, err) == nullptr) return false;
    // g(x) = N(x0, x) - N(x, 110); the first failed count ends the search
    // with its message.
    std::string countMessage;
    const auto g = [&](double x) {
        double below = 0.0, above = 0.0;
        std::string message;
        if (!Number(pcurve, x0, x - x0, below, message) || !Number(pcurve, x, kMedianEndAge - x, above, message)) {
            if (countMessage.empty()) countMessage = message;
            return std::nan("");
        }
        return below - above;
    };
    double root = 0.0;
    std::string message;
    const bool found = rtbis(g, 0.0, x0, kMedianEndAge, kMedianTolerance, root, message);
    if (!countMessage.empty()) {
        err = countMessage;
        return false;
    }
    if (!found) {
        err = message;
        return false;
    }
    median = root;
    return true;
}
