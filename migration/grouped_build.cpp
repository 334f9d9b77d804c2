// The default build from grouped probabilities: each group's probability is
// turned into the probability of a single age interval, a curve is built from
// those by BuildFromMP, and the interval probabilities are corrected until
// the curve, averaged over each group's population, reproduces every group's
// probability.
//
// Interval i runs from group i's start to the next group's start (the last
// one over the ages its group passes through in the period, the open group's
// width taken from the median age of its population), so that the intervals
// follow one another and group i's probability depends on its own interval
// and the few after it. Intervals over all the ages a group passes through
// would overlap (five-year groups over five years pass through ten-year
// intervals that start five years apart): the curve's end values then form
// two interleaved chains, the first group ties the intensities of ages 0-4
// and 5-9 together, and matching the groups exactly amplifies any mismatch
// along the chains by a factor of about 1.5 a group, so that corrections
// diverge after a few dozen ages.
//
// The correction is a Newton step in the logarithm of each interval's
// constant intensity against the logarithm of the ratio of the modelled to
// the observed intensity of its group, with the Jacobian from forward
// differences; the step of the intensity ratio mu / m alone (each interval by
// its own group) converges too slowly where a group's period spans several
// intervals.
#include <algorithm>
#include <cmath>

#include "migration/grouped_prob.h"
#include "migration/migration_build_method.h"
#include "numeric/linear_algebra.h"
#include "store/numbers.h"

namespace {

constexpr int kMaxPasses = 200;
// Largest relative change of the modelled group probabilities between two
// passes that ends the build.
constexpr double kConvergence = 1e-7;
// A finished build must reproduce every observed group probability to this
// relative accuracy.
constexpr double kGroupMatch = 1e-4;
// Interval probabilities stay below 1, where the curve would end.
constexpr double kHighestProb = 1.0 - 1e-12;
// Forward-difference step in the logarithm of an interval's intensity.
constexpr double kDifferenceStep = 1e-4;
// The largest Newton step in the logarithm of an intensity: a factor e.
constexpr double kLargestStep = 1.0;
constexpr int kHalvings = 10;
// Singular values of the Jacobian below this share of the largest count as 0.
constexpr double kSingular = 1e-12;
constexpr const char* kNotConverged = "Err: Migration curve bootstrap failed to converge.";

using Matrix = std::vector<std::vector<double>>;

// The constant intensity that gives probability p over t years.
double IntensityOf(double p, double t) { return -std::log1p(-p) / t; }

double LargestMagnitude(const std::vector<double>& v) {
    double largest = 0.0;
    for (const double e : v) largest = std::max(largest, std::abs(e));
    return largest;
}

// Every vector holds data.n values; each group starts at a finite age, 0 or
// more, has a finite period and a positive width, and a probability in [0, 1).
bool CheckGroupedProbData(const GroupedProbData& data, std::string& err) {
    const std::size_t n = data.n;
    if (data.x.size() != n || data.xend.size() != n || data.width.size() != n || data.use.size() != n ||
        data.prob.size() != n) {
        err = "Err: MigrationBuildMethod::BuildFromGP: the data must hold " + std::to_string(n) +
              " values in each of x, xend, width, use and prob.";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const bool agesOk = std::isfinite(data.x[i]) && data.x[i] >= 0.0 && std::isfinite(data.xend[i]) &&
                            data.xend[i] > data.x[i] && data.width[i] > 0.0;
        if (!agesOk || !(data.prob[i] >= 0.0 && data.prob[i] < 1.0)) {
            err = "Err: MigrationBuildMethod::BuildFromGP: group " + std::to_string(i + 1) + " from age " +
                  FormatNumber(data.x[i]) + " to age " + FormatNumber(data.xend[i]) + " with width " + FormatNumber(data.width[i]) +
                  " and probability " + FormatNumber(data.prob[i]) +
                  ": ages must be finite, 0 or more, the period positive, the width positive and the probability "
                  "at least 0 and below 1.";
            return false;
        }
    }
    return true;
}

// The grouped build as a system of equations. Unknown k is y_k, the logarithm
// of the constant intensity of the interval of group u = free[k]; residual k
// is z_k = ln(m_u / mu_u), m_u the intensity over the period that the
// modelled group probability implies and mu_u the observed one's. Groups
// observed with probability 0 keep their interval probability 0 and take no
// part.
class GroupedSystem {
public:
    GroupedSystem(MigrationBuildMethod& method, const GroupedProbData& data) : m_Method(method), m_Data(data) {}

    // The intervals, with the open group's width from the median age of its
    // population, and the starting point: every interval at its group's
    // observed intensity.
    bool Prepare(std::vector<double>& y, std::string& err) {
        const std::size_t n = m_Data.n;
        m_Intervals.n = m_Data.n;
        m_Intervals.x = m_Data.x;
        m_Intervals.xend.resize(n);
        m_Intervals.use = m_Data.use;
        m_Intervals.value.assign(n, 0.0);
        m_Target.resize(n);
        y.clear();
        for (std::size_t i = 0; i < n; ++i) {
            double width = m_Data.width[i];
            if (std::isinf(width)) {
                double median = 0.0;
                if (!OpenGroupMedian(m_Data.pcurve, m_Data.x[i], median, err)) return false;
                width = std::ceil(2.0 * (median - m_Data.x[i]));
            }
            // Each interval runs to the next group's start; the last one over
            // the ages its group passes through.
            m_Intervals.xend[i] = i + 1 < n ? m_Data.x[i + 1] : m_Data.xend[i] + width;
            m_Target[i] = IntensityOf(m_Data.prob[i], Period(i));
            if (m_Data.prob[i] > 0.0) {
                m_Free.push_back(i);
                y.push_back(std::log(m_Target[i]));
            }
        }
        return true;
    }

    // The curve built at y, its group probabilities and the residuals. A
    // group observed positive whose modelled probability is not in (0, 1)
    // makes the point unusable: invalid then holds a message naming it.
    bool Evaluate(const std::vector<double>& y, std::vector<double>& modelled, std::vector<double>& z,
                  std::string& invalid, std::string& err) {
        for (std::size_t k = 0; k < m_Free.size(); ++k) {
            const std::size_t i = m_Free[k];
            const double length = m_Intervals.xend[i] - m_Intervals.x[i];
            m_Intervals.value[i] = std::clamp(-std::expm1(-std::exp(y[k]) * length), 0.0, kHighestProb);
        }
        if (!m_Method.BuildFromMP(m_Intervals, 0.0, err)) return false;
        const std::size_t n = m_Data.n;
        modelled.resize(n);
        for (std::size_t u = 0; u < n; ++u) {
            if (!GroupedProb(m_Method, m_Data.pcurve, m_Data.x[u], Period(u), m_Data.width[u], modelled[u], err)) {
                return false;
            }
        }
        invalid.clear();
        z.resize(m_Free.size());
        for (std::size_t k = 0; k < m_Free.size(); ++k) {
            const std::size_t u = m_Free[k];
            if (!(modelled[u] > 0.0 && modelled[u] < 1.0)) {
                invalid = "Err: Migration curve gives probability " + FormatNumber(modelled[u]) + " for the group from age " +
                          FormatNumber(m_Data.x[u]) + ", whose observed probability is " + FormatNumber(m_Data.prob[u]) + ".";
                return true;
            }
            z[k] = std::log(IntensityOf(modelled[u], Period(u)) / m_Target[u]);
        }
        return true;
    }

    // dz/dy at y (where the residuals are z) by forward differences, or
    // backward ones where a forward point is unusable.
    bool Jacobian(const std::vector<double>& y, const std::vector<double>& z, Matrix& jacobian, std::string& err) {
        const std::size_t m = m_Free.size();
        jacobian.assign(m, std::vector<double>(m, 0.0));
        std::vector<double> modelled, shifted;
        std::string invalid;
        for (std::size_t k = 0; k < m; ++k) {
            std::vector<double> point = y;
            double step = kDifferenceStep;
            point[k] += step;
            if (!Evaluate(point, modelled, shifted, invalid, err)) return false;
            if (!invalid.empty()) {
                step = -kDifferenceStep;
                point[k] = y[k] + step;
                if (!Evaluate(point, modelled, shifted, invalid, err)) return false;
                if (!invalid.empty()) {
                    err = invalid;
                    return false;
                }
            }
            for (std::size_t r = 0; r < m; ++r) jacobian[r][k] = (shifted[r] - z[r]) / step;
        }
        return true;
    }

    // The Newton step -J^{-1} z, each component limited to kLargestStep.
    static bool NewtonStep(const Matrix& jacobian, const std::vector<double>& z, std::vector<double>& step,
                           std::string& err) {
        Matrix a = jacobian;
        step = z;
        for (double& s : step) s = -s;
        if (!SolveSvd(a, step, kSingular, err)) return false;
        for (double& s : step) s = std::clamp(s, -kLargestStep, kLargestStep);
        return true;
    }

private:
    double Period(std::size_t u) const { return m_Data.xend[u] - m_Data.x[u]; }

    MigrationBuildMethod& m_Method;
    const GroupedProbData& m_Data;
    MigrationProbData m_Intervals;
    std::vector<double> m_Target;
    std::vector<std::size_t> m_Free;
};

// The largest |1 - previous / modelled| over the groups modelled positive.
double PassChange(const std::vector<double>& previous, const std::vector<double>& modelled) {
    double change = 0.0;
    for (std::size_t u = 0; u < modelled.size(); ++u) {
        if (modelled[u] != 0.0) change = std::max(change, std::abs(1.0 - previous[u] / modelled[u]));
    }
    return change;
}

}  // namespace

bool MigrationBuildMethod::BootstrapFromGP(const GroupedProbData& data, std::string& err) {
    if (!CheckGroupedProbData(data, err)) return false;
    GroupedSystem system(*this, data);
    std::vector<double> y, modelled, z;
    std::string invalid;
    if (!system.Prepare(y, err) || !system.Evaluate(y, modelled, z, invalid, err)) return false;
    if (!invalid.empty()) {
        err = invalid;
        return false;
    }
    // The first pass compares the curve with the observations, later ones
    // with the previous pass.
    std::vector<double> previous = data.prob;
    Matrix jacobian;
    double lastResidual = 0.0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (PassChange(previous, modelled) < kConvergence) {
            for (std::size_t u = 0; u < data.n; ++u) {
                if (data.prob[u] > 0.0 && !(std::abs(modelled[u] - data.prob[u]) <= kGroupMatch * data.prob[u])) {
                    err = kNotConverged;
                    return false;
                }
            }
            return true;
        }
        previous = modelled;
        // The Jacobian is kept while each step at least halves the residual.
        const double residual = LargestMagnitude(z);
        if (jacobian.empty() || !(residual <= 0.5 * lastResidual)) {
            if (!system.Jacobian(y, z, jacobian, err)) return false;
        }
        lastResidual = residual;
        std::vector<double> step;
        if (!GroupedSystem::NewtonStep(jacobian, z, step, err)) return false;
        // Halve the step until the curve is usable and the residual falls.
        bool accepted = false;
        std::vector<double> trial, trialModelled, trialZ;
        for (int halving = 0; halving < kHalvings && !accepted; ++halving) {
            trial = y;
            for (std::size_t k = 0; k < y.size(); ++k) trial[k] += step[k];
            if (!system.Evaluate(trial, trialModelled, trialZ, invalid, err)) return false;
            accepted = invalid.empty() && LargestMagnitude(trialZ) < residual;
            for (double& s : step) s *= 0.5;
        }
        if (!accepted) break;
        y = std::move(trial);
        modelled = std::move(trialModelled);
        z = std::move(trialZ);
    }
    err = kNotConverged;
    return false;
}
