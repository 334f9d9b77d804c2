#include "numeric/node_bootstrap.h"

#include <algorithm>
#include <limits>

#include "numeric/search_budget.h"

namespace {

constexpr int kMaxSweeps = 200;
constexpr double kConvergence = 1e-7;
// Under a spent search budget the sweeps end once they have nearly settled;
// before that their nodes may be far from any the rows give (a bootstrap
// that diverges refuses its nodes a few sweeps later).
constexpr double kSettledUnderBudget = 1e-1;

// The largest relative change of one sweep (see IterateNodes). A node that
// did not move adds nothing, which covers the 0/0 of the zero node at
// infinity and of a node at 1.
bool SweepChange(const std::vector<double>& xend, const std::vector<double>& sf, const std::vector<double>& oldSF,
                 double openYears, double oldOpenYears, const BootstrapMessages& messages, double& change,
                 std::string& err) {
    change = 0.0;
    const auto add = [&change](double term) {
        change = std::max(change, std::isnan(term) ? std::numeric_limits<double>::infinity() : std::abs(term));
    };
    for (std::size_t j = 0; j < sf.size(); ++j) {
        if (!std::isfinite(sf[j])) {
            err = messages.nodeNotFinite + FormatNumber(xend[j]) + ".";
            return false;
        }
        if (sf[j] != oldSF[j]) add(std::log(sf[j] / oldSF[j]) / std::log(sf[j]));
    }
    if (!std::isfinite(openYears)) {
        err = messages.openYearsNotFinite;
        return false;
    }
    if (openYears != oldOpenYears) add((openYears - oldOpenYears) / oldOpenYears);
    return true;
}

}  // namespace

bool BuiltNodes::Build(const NodeRebuild& rebuild, const std::vector<double>& xend, const std::vector<double>& sf,
                       double openYears, std::string& err) {
    m_Known = false;
    SearchBudget::Spend();
    if (!rebuild(xend, sf, openYears, err)) return false;
    m_Xend = xend;
    m_SF = sf;
    m_OpenYears = openYears;
    m_Known = true;
    return true;
}

bool BuiltNodes::Holds(const std::vector<double>& xend, const std::vector<double>& sf, double openYears) const {
    return m_Known && m_Xend == xend && m_SF == sf && m_OpenYears == openYears;
}

NodeRebuild BuiltNodes::Remembering(const NodeRebuild& rebuild) {
    return [this, rebuild](const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                           std::string& err) { return Build(rebuild, xend, sf, openYears, err); };
}

bool IterateNodes(const NodeSweep& sweep, BuiltNodes& built, const NodeRebuild& rebuild,
                  std::vector<double>& xend, std::vector<double>& sf, double& openYears,
                  const BootstrapMessages& messages, std::string& err) {
    for (int pass = 0; pass < kMaxSweeps; ++pass) {
        const std::vector<double> oldSF = sf;
        const double oldOpenYears = openYears;
        if (!sweep(xend, sf, openYears, err)) return false;
        double change = 0.0;
        if (!SweepChange(xend, sf, oldSF, openYears, oldOpenYears, messages, change, err)) return false;
        if (change < kConvergence || (change < kSettledUnderBudget && SearchBudget::Spent())) {
            if (built.Holds(xend, sf, openYears)) return true;
            return built.Build(rebuild, xend, sf, openYears, err);
        }
    }
    err = messages.notConverged;
    return false;
}

bool BootstrapNodes(std::size_t n, const NodeSweep& init, bool refine, const NodeSweep& sweep, BuiltNodes& built,
                    const NodeRebuild& rebuild, const BootstrapMessages& messages, std::string& err) {
    std::vector<double> xend(n), sf(n);
    double openYears = 0.0;
    if (!init(xend, sf, openYears, err)) return false;
    if (!built.Build(rebuild, xend, sf, openYears, err)) return false;
    if (!refine) return true;
    return IterateNodes(sweep, built, rebuild, xend, sf, openYears, messages, err);
}
