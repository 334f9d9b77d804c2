/*
 * Implements the shared part of every mortality build method: checking the data, answering the
 * ages common to all curves, and building by bootstrap. A public build first checks the record's
 * sizes and then calls the virtual DoBuild function, whose default makes first nodes, builds the
 * curve from them and refines the nodes where needed. Building and querying go through the derived
 * method, while m_Built records the nodes last built on the bootstrap's behalf. A query passes the
 * age checks, then the built check, and only then reaches DoSF.
 */
#include "mortality/mort_build_method.h"

#include <algorithm>

#include "mortality/life_table.h"
#include "store/numbers.h"

namespace {

// The initialiser is positional, so the order of the texts must follow the members of
// BootstrapMessages.
const BootstrapMessages kBootstrapMessages = {
    "Err: Mortality curve bootstrap gave no finite survival fraction at age ",
    "Err: Mortality curve bootstrap gave no finite person years lived in the open age interval.",
    "Err: Mortality curve bootstrap failed to converge.",
};

// The answer of SF at and below birth, where every curve agrees: for x < 0
// nobody is alive yet (sf = 0), at x = 0 sf = 1, and no years are lived.
// Returns whether x was such an age; other ages (NaN too) leave sf and cumYears.
bool SFAtOrBeforeBirth(double x, double& sf, double& cumYears) {
    if (!(x <= 0.0)) return false;
    sf = x == 0.0 ? 1.0 : 0.0;
    cumYears = 0.0;
    return true;
}

}  // namespace

// Later code indexes the four vectors up to n without looking at their sizes, so this has to pass
// first.
bool CheckMortData(const MortData& data, std::string& err) {
    const std::size_t n = data.n;
    if (data.x.size() != n || data.xend.size() != n || data.use.size() != n || data.value.size() != n) {
        err = "Err: Mortality data must hold " + std::to_string(n) + " values in each of x, xend, use and value.";
        return false;
    }
    return true;
}

bool CheckOpenRate(const MortData& data, std::string& err) {
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // Written as !(value > 0) so that NaN is refused along with 0 and negative rates. For
        // comparison, a rate of 0.2 gives 5 years per person who reaches the open interval.
        if (IsPositiveInfinity(data.xend[i]) && !(data.value[i] > 0.0)) {
            err = "Err: Death rate " + FormatNumber(data.value[i]) + " in the open age interval from age " +
                  FormatNumber(data.x[i]) + " must be positive: the person years lived there would be infinite.";
            return false;
        }
    }
    return true;
}

bool CheckClosedLastRow(const MortData& data, std::string& err) {
    // The test for n == 0 must come first: n is unsigned, so n - 1 would wrap round to a huge
    // index.
    if (data.n == 0 || IsPositiveInfinity(data.xend[data.n - 1]) || data.value[data.n - 1] != 0.0) return true;
    err = "Err: Nobody dies in the last age interval, from age " + FormatNumber(data.x[data.n - 1]) + " to " +
          FormatNumber(data.xend[data.n - 1]) +
          ", and no open interval follows: the person years lived beyond it would be infinite.";
    return false;
}

bool CheckClosedCurveFalls(double lastAge, double lBefore, double lastL, std::string& err) {
    // A curve that has reached 0 passes, since nobody is left to live on. Otherwise l must fall
    // strictly: from 0.8 to 0.79 passes, from 0.8 to 0.8 is refused.
    if (!(lastL > 0.0) || lastL < lBefore) return true;
    err = "Err: The survival fraction does not fall over the last age interval, to age " + FormatNumber(lastAge) +
          ": the person years lived beyond it would be infinite.";
    return false;
}

bool IsContiguousFromZero(const MortData& data) { return RowsContiguousFromZero(data); }


bool MortBuildMethod::BuildFromDR(const MortData& data, std::string& err) {
    return CheckMortData(data, err) && DoBuildFromDR(data, err);
}

bool MortBuildMethod::BuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return CheckMortData(data, err) && DoBuildFromDP(data, openLifeExp, err);
}

// The order of the checks matters: NaN is refused before any comparison, and ages up to 0 are
// answered even when nothing has been built.
bool MortBuildMethod::SF(double x, double& sf, double& cumYears, std::string& err) const {
    if (!CheckAgeIsNumber(x, "Err: Age is not a number.", err)) return false;
    if (SFAtOrBeforeBirth(x, sf, cumYears)) return true;
    return CheckBuilt(err) && DoSF(x, sf, cumYears, err);
}

// Stops at the first failure, so at0 may already be filled when the second age fails.
bool MortBuildMethod::DoSFPair(double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1,
                               std::string& err) const {
    return CheckBuilt(err) && DoSF(x0, at0.sf, at0.cumYears, err) && DoSF(x1, at1.sf, at1.cumYears, err);
}

bool MortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) { return BootstrapFromDR(data, err); }

bool MortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return BootstrapFromDP(data, openLifeExp, err);
}

// This default has no way to fail, so err is unnamed; it is in the signature for methods that
// override it.
bool MortBuildMethod::InitSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                                   double& openYears, std::string& /*err*/) {
    InitNodesFromRates(data, xend, sf, openYears);
    return true;
}

bool MortBuildMethod::InitSFFromDP(const MortData& data, double openLifeExp, std::vector<double>& xend,
                                   std::vector<double>& sf, double& openYears, std::string& /*err*/) {
    InitNodesFromProbabilities(data, openLifeExp, xend, sf, openYears);
    return true;
}

// The sweep queries this object's own curve and rebuilds it as nodes move. The rebuild is wrapped
// by m_Built.Remembering so that the record of the last nodes built stays in step with the curve;
// a plain rebuild would leave that record stale.
bool MortBuildMethod::RefineSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                                     double& openYears, std::string& err) {
    return RefineNodesFromRates(data, QueryOf(*this), m_Built.Remembering(RebuildOf(*this)), xend, sf, openYears,
                                err);
}

bool MortBuildMethod::RefineSFFromDP(const MortData& data, double openLifeExp, std::vector<double>& xend,
                                     std::vector<double>& sf, double& openYears, std::string& err) {
    return RefineNodesFromProbabilities(data, openLifeExp, QueryOf(*this), m_Built.Remembering(RebuildOf(*this)),
                                        xend, sf, openYears, err);
}

bool MortBuildMethod::BootstrapFromDR(const MortData& data, std::string& err) {
    // Both checks come before any node is made, so refused data leave an existing curve as it was.
    if (!CheckOpenRate(data, err) || !CheckClosedLastRow(data, err)) return false;
    // The lambdas call the virtual Init and Refine functions, so a derived method can replace
    // either step and still use this bootstrap. Rates are refined in every case, as the constant
    // true says.
    return BootstrapNodes(
        data.n,
        [&](auto& xend, auto& sf, double& open, std::string& m) { return InitSFFromDR(data, xend, sf, open, m); },
        true,
        [&](auto& xend, auto& sf, double& open, std::string& m) { return RefineSFFromDR(data, xend, sf, open, m); },
        m_Built, RebuildOf(*this), kBootstrapMessages, err);
}

// Rows contiguous from age 0 need no refinement: the running products of
// 1 - q already reproduce every probability.
bool MortBuildMethod::BootstrapFromDP(const MortData& data, double openLifeExp, std::string& err) {
    // There is no check of the open row here: the years lived in it come from openLifeExp, not
    // from its probability.
    if (!CheckClosedLastRow(data, err)) return false;
    // For contiguous rows with q = 0.1 and 0.2 the nodes are 0.9 and 0.72, and 1 - 0.72 / 0.9
    // gives 0.2 back, so a sweep would have nothing to correct.
    return BootstrapNodes(
        data.n,
        [&](auto& xend, auto& sf, double& open, std::string& m) {
            return InitSFFromDP(data, openLifeExp, xend, sf, open, m);
        },
        !IsContiguousFromZero(data),
        [&](auto& xend, auto& sf, double& open, std::string& m) {
            return RefineSFFromDP(data, openLifeExp, xend, sf, open, m);
        },
        m_Built, RebuildOf(*this), kBootstrapMessages, err);
}

// Goes through m_Built instead of calling BuildFromSF directly. An override of a refinement sweep
// should build this way too, or the bootstrap could not tell which nodes the curve stands on.
bool MortBuildMethod::BuildFromNodes(const std::vector<double>& xend, const std::vector<double>& sf,
                                     double openYears, std::string& err) {
    return m_Built.Build(RebuildOf(*this), xend, sf, openYears, err);
}


// The shared routine receives this object itself, so the curve is built in place; a method that
// treats life tables differently overrides this function.
bool MortBuildMethod::BuildFromLifeTable(const LifeTable& table, std::string& err) {
    return DefaultBuildFromLifeTable(*this, table, err);
}

