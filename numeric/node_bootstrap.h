// The node bootstrap of a decrement curve (mortality, migration): survival
// fractions at the ends of the data rows, first from the rows' rates or
// probabilities alone, then refined sweep by sweep on the curve built from
// them until the curve reproduces every row.
//
// Rows is any record of rows with the members n, x, xend and value (start
// age, end age, rate or probability of each row; only the last row may end
// at +infinity, the open interval). The nodes are xend, sf (0 at an infinite
// end) and the person-years lived beyond the last finite end, openYears. The
// curve is reached through two callbacks: a query of its survival fraction
// and person-years from age 0, and a rebuild from nodes. A rebuild may fit
// anew or reuse what an earlier build of the same bootstrap fitted.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/numbers.h"

// s = S(x) and years = the integral of S from 0 to x, of the curve built last.
using NodeQuery = std::function<bool(double x, double& s, double& years, std::string& err)>;
// Builds the curve from nodes.
using NodeRebuild = std::function<bool(const std::vector<double>& xend, const std::vector<double>& sf,
                                       double openYears, std::string& err)>;
// One refinement sweep over all rows, moving the nodes in place.
using NodeSweep =
    std::function<bool(std::vector<double>& xend, std::vector<double>& sf, double& openYears, std::string& err)>;

// The callbacks of a curve object with the members SF(x, s, years, err) and
// BuildFromSF(xend, sf, openYears, err), as the method families have them.
template <class Curve>
NodeQuery QueryOf(const Curve& curve) {
    return [&curve](double x, double& s, double& years, std::string& err) { return curve.SF(x, s, years, err); };
}
template <class Curve>
NodeRebuild RebuildOf(Curve& curve) {
    return [&curve](const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                    std::string& err) { return curve.BuildFromSF(xend, sf, openYears, err); };
}

// The nodes of the last successful rebuild, so that a bootstrap can tell
// whether the curve left built matches its final nodes.
class BuiltNodes {
public:
    // rebuild on the nodes; remembers them when it succeeds, and forgets the
    // earlier ones in any case.
    bool Build(const NodeRebuild& rebuild, const std::vector<double>& xend, const std::vector<double>& sf,
               double openYears, std::string& err);
    bool Holds(const std::vector<double>& xend, const std::vector<double>& sf, double openYears) const;
    // The rebuild that goes through Build, for the refinement sweeps.
    NodeRebuild Remembering(const NodeRebuild& rebuild);

private:
    std::vector<double> m_Xend;
    std::vector<double> m_SF;
    double m_OpenYears = 0.0;
    bool m_Known = false;
};

// The messages of a failed bootstrap: a node that is not a finite number
// (followed by its age and "."), open person-years that are not a finite
// number, and no convergence within 200 sweeps.
struct BootstrapMessages {
    const char* nodeNotFinite;
    const char* openYearsNotFinite;
    const char* notConverged;
};

// Sweeps until the largest relative change of a sweep (|ln(sf/old) / ln(sf)|
// per node that moved, |(open - old) / old| for the open person-years) is
// below 1e-7, or below 0.1 once a search budget is spent
// (numeric/search_budget.h: each rebuild costs a unit); a term that is not a
// number counts as no convergence, a node or open person-years that are not
// finite fail. At most 200 sweeps. A rebuild deferred in the last sweep
// leaves a curve of older nodes: the final nodes are then built.
bool IterateNodes(const NodeSweep& sweep, BuiltNodes& built, const NodeRebuild& rebuild,
                  std::vector<double>& xend, std::vector<double>& sf, double& openYears,
                  const BootstrapMessages& messages, std::string& err);

// The whole bootstrap on n rows: first nodes by init (which fills xend, sf
// and openYears), a build, then IterateNodes unless refine is false (rows
// that the first nodes already reproduce).
bool BootstrapNodes(std::size_t n, const NodeSweep& init, bool refine, const NodeSweep& sweep, BuiltNodes& built,
                    const NodeRebuild& rebuild, const BootstrapMessages& messages, std::string& err);

namespace node_bootstrap {

// A node that moves by less than this (relative to its age) does not force a
// rebuild.
inline constexpr double kNodeMoved = 1e-9;

// The new node of a finite row in a rate sweep. The curve built so far has
// the rate (s0 - s1) / (y1 - y0) over the row; the node moves by the power
// rate / (curve rate) of the survival ratio base / s1. Where that power is
// undefined the node follows the row's rate as a constant force from start:
// a zero rate keeps the base value (its limit), and a curve without
// decrements over the row gives no ratio to scale.
inline double MovedNode(double base, double start, double end, double rate, double s0, double y0, double s1,
                        double y1) {
    if (rate == 0.0) return base;
    if (s0 == s1) return base * std::exp(-rate * (end - start));
    return base / std::exp(std::log(base / s1) * rate * (y1 - y0) / (s0 - s1));
}

// Rebuild at once unless the next node would then rise above this one; that
// rebuild waits for a later row or sweep.
inline bool RebuildNow(double change, const std::vector<double>& sf, std::size_t i, bool last) {
    return std::abs(change) > kNodeMoved && (last || !(sf[i + 1] > sf[i]));
}

}  // namespace node_bootstrap

// Rows contiguous from age 0: x[0] = 0 and each x[i] = xend[i-1] (true for
// no rows).
template <class Rows>
bool RowsContiguousFromZero(const Rows& rows) {
    if (rows.n == 0) return true;
    if (rows.x[0] != 0.0) return false;
    for (std::uint32_t i = 1; i < rows.n; ++i) {
        if (rows.x[i] != rows.xend[i - 1]) return false;
    }
    return true;
}

// The rows of the consecutive intervals [xend[i-1], xend[i]) from age 0
// (xend[-1] = 0) with the probabilities 1 - sf[i] / sf[i-1] (sf[-1] = 1) and
// use 1: nodes turned back into the rows a fitted method builds from. A last
// node at +infinity (the open interval) is dropped; xend and sf are of the
// same length.
template <class Rows>
Rows ProbabilityRowsFromNodes(const std::vector<double>& xend, const std::vector<double>& sf) {
    std::size_t k = xend.size();
    if (k > 0 && IsPositiveInfinity(xend[k - 1])) --k;
    Rows rows;
    rows.n = static_cast<std::uint32_t>(k);
    double previousEnd = 0.0, previousSF = 1.0;
    for (std::size_t i = 0; i < k; ++i) {
        rows.x.push_back(previousEnd);
        rows.xend.push_back(xend[i]);
        rows.use.push_back(1.0);
        rows.value.push_back(1.0 - sf[i] / previousSF);
        previousEnd = xend[i];
        previousSF = sf[i];
    }
    return rows;
}

namespace node_bootstrap {

// First nodes row by row: sf[i] = node(i, previous end, previous node).
template <class Rows, class Node>
void InitNodes(const Rows& rows, std::vector<double>& xend, std::vector<double>& sf, Node node) {
    xend.resize(rows.n);
    sf.resize(rows.n);
    double prevEnd = 0.0;
    double s = 1.0;
    for (std::uint32_t i = 0; i < rows.n; ++i) {
        xend[i] = rows.xend[i];
        sf[i] = node(i, prevEnd, s);
        prevEnd = rows.xend[i];
        s = sf[i];
    }
}

}  // namespace node_bootstrap

// First nodes from rates: each rate holds as a constant force from the
// previous end, so it covers a gap before its row; an open row lives l / m.
template <class Rows>
void InitNodesFromRates(const Rows& rows, std::vector<double>& xend, std::vector<double>& sf, double& openYears) {
    node_bootstrap::InitNodes(rows, xend, sf, [&](std::uint32_t i, double prevEnd, double s) {
        if (!IsPositiveInfinity(rows.xend[i])) return s * std::exp(-rows.value[i] * (rows.xend[i] - prevEnd));
        openYears = s / rows.value[i];
        return 0.0;
    });
}

// First nodes from probabilities: running products of 1 - q; across a gap
// (or an overlap) the constant force that gives q over the row's own
// interval, applied from the previous end. An open row lives l times
// openLifeExp.
template <class Rows>
void InitNodesFromProbabilities(const Rows& rows, double openLifeExp, std::vector<double>& xend,
                                std::vector<double>& sf, double& openYears) {
    node_bootstrap::InitNodes(rows, xend, sf, [&](std::uint32_t i, double prevEnd, double s) {
        const double q = rows.value[i];
        if (IsPositiveInfinity(rows.xend[i])) {
            openYears = s * openLifeExp;
            return 0.0;
        }
        if (rows.x[i] == prevEnd) return s * (1.0 - q);
        const double force = -std::log1p(-q) / (rows.xend[i] - rows.x[i]);
        return s * std::exp(-force * (rows.xend[i] - prevEnd));
    });
}

// First nodes read off a curve already built from the rows' rates (a
// constant-intensity curve): its survival at each row's end, and for an open
// row the person-years l / m from the node before it. Fails with the query's
// message.
template <class Rows>
bool NodesOnRateCurve(const Rows& rows, const NodeQuery& query, std::vector<double>& xend, std::vector<double>& sf,
                      double& openYears, std::string& err) {
    xend.assign(rows.n, 0.0);
    sf.assign(rows.n, 0.0);
    double previous = 1.0;
    for (std::uint32_t i = 0; i < rows.n; ++i) {
        xend[i] = rows.xend[i];
        double years = 0.0;
        if (!query(xend[i], sf[i], years, err)) return false;
        if (IsPositiveInfinity(xend[i])) openYears = previous / rows.value[i];
        previous = sf[i];
    }
    return true;
}

// One sweep on rates: each finite node moves so that the curve's rate over
// its row becomes the row's (node_bootstrap::MovedNode; across a gap the
// move starts from the previous node); an open row's person-years are the
// curve's from the previous end to the row's start plus l / m.
template <class Rows>
bool RefineNodesFromRates(const Rows& rows, const NodeQuery& query, const NodeRebuild& rebuild,
                          std::vector<double>& xend, std::vector<double>& sf, double& openYears, std::string& err) {
    double prevEnd = 0.0;
    double prevNode = 1.0;
    bool waiting = false;  // the node before moved, and the curve does not hold it yet
    for (std::uint32_t i = 0; i < rows.n; ++i) {
        double s0 = 0.0, y0 = 0.0;
        if (!query(rows.x[i], s0, y0, err)) return false;
        double change = 1.0;
        if (IsPositiveInfinity(rows.xend[i])) {
            double sp = 0.0, yp = 0.0;
            if (!query(prevEnd, sp, yp, err)) return false;
            sf[i] = 0.0;
            openYears = (y0 - yp) + s0 / rows.value[i];
        } else {
            double s1 = 0.0, y1 = 0.0;
            if (!query(rows.xend[i], s1, y1, err)) return false;
            const bool gap = prevEnd < rows.x[i];
            const double base = gap ? prevNode : s0;
            const double start = gap ? prevEnd : rows.x[i];
            double moved = node_bootstrap::MovedNode(base, start, rows.xend[i], rows.value[i], s0, y0, s1, y1);
            // A row that starts at a node whose rebuild waits for it would
            // rise above that node from the curve's older value there (for
            // good, with a zero rate): it starts from the node instead.
            if (waiting && prevEnd == rows.x[i] && moved > prevNode) {
                moved = node_bootstrap::MovedNode(prevNode, start, rows.xend[i], rows.value[i], s0, y0, s1, y1);
            }
            // Where the node would still rise above the one before (a curve
            // that may rise between its nodes gives no ratio to scale), the
            // row's rate runs as a constant force from the node before.
            if (moved > prevNode) moved = prevNode * std::exp(-rows.value[i] * (rows.xend[i] - start));
            change = std::log(sf[i] / moved) / rows.xend[i];
            sf[i] = moved;
        }
        const bool last = i + 1 == rows.n;
        const bool now = node_bootstrap::RebuildNow(change, sf, i, last);
        if (now && !rebuild(xend, sf, openYears, err)) return false;
        waiting = (waiting || std::abs(change) > node_bootstrap::kNodeMoved) && !now;
        prevEnd = rows.xend[i];
        prevNode = sf[i];
    }
    return true;
}

// One sweep on probabilities: each finite node becomes l(start) (1 - q) on
// the curve; an open row's person-years become l(start) openLifeExp.
template <class Rows>
bool RefineNodesFromProbabilities(const Rows& rows, double openLifeExp, const NodeQuery& query,
                                  const NodeRebuild& rebuild, std::vector<double>& xend, std::vector<double>& sf,
                                  double& openYears, std::string& err) {
    for (std::uint32_t i = 0; i < rows.n; ++i) {
        double s0 = 0.0, y0 = 0.0;
        if (!query(rows.x[i], s0, y0, err)) return false;
        double change = 1.0;
        if (IsPositiveInfinity(rows.xend[i])) {
            sf[i] = 0.0;
            openYears = s0 * openLifeExp;
        } else {
            double moved = s0 * (1.0 - rows.value[i]);
            // A row that starts at a node would rise above that node from
            // the curve's older value there (the node's rebuild waits, or it
            // moved too little to be rebuilt); it starts from the node
            // instead. So does a row after a gap where the curve (one that
            // may rise between its nodes) stands above the node before the
            // gap, or above l(0) = 1 for a first row after age 0: nobody
            // dies in the gap rather than a negative number.
            const double before = i > 0 ? sf[i - 1] : 1.0;
            if (moved > before) moved = before * (1.0 - rows.value[i]);
            change = std::log(sf[i] / moved) / rows.xend[i];
            sf[i] = moved;
        }
        const bool last = i + 1 == rows.n;
        if (node_bootstrap::RebuildNow(change, sf, i, last) && !rebuild(xend, sf, openYears, err)) return false;
    }
    return true;
}
