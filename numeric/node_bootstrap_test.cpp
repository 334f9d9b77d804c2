#include "numeric/node_bootstrap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/search_budget.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Any record with n, x, xend and value serves.
struct Rows {
    std::uint32_t n = 0;
    std::vector<double> x, xend, value;
};

Rows Make(const std::vector<double>& x, const std::vector<double>& xend, const std::vector<double>& value) {
    return Rows{static_cast<std::uint32_t>(x.size()), x, xend, value};
}

// A curve linear in S between nodes (S(0) = 1): a node at a row's
// constant-force value does not reproduce the row's rate, so the bootstrap
// must refine. Counts its builds, and the fits of a rebuild that fits only
// once per bootstrap.
class LinearCurve {
public:
    bool Build(const std::vector<double>& xend, const std::vector<double>& sf) {
        ++builds;
        m_X = {0.0};
        m_S = {1.0};
        for (std::size_t i = 0; i < xend.size(); ++i) {
            m_X.push_back(xend[i]);
            m_S.push_back(sf[i]);
        }
        return true;
    }
    bool Query(double x, double& s, double& years) const {
        years = 0.0;
        for (std::size_t j = 0; j + 1 < m_X.size(); ++j) {
            const double end = std::min(x, m_X[j + 1]);
            if (end <= m_X[j]) break;
            const double se = m_S[j] + (m_S[j + 1] - m_S[j]) * (end - m_X[j]) / (m_X[j + 1] - m_X[j]);
            years += (end - m_X[j]) * (m_S[j] + se) / 2.0;
            s = se;
        }
        if (x <= 0.0) s = 1.0;
        return true;
    }
    NodeQuery QueryFunction() const {
        return [this](double x, double& s, double& years, std::string&) { return Query(x, s, years); };
    }
    int builds = 0;

private:
    std::vector<double> m_X, m_S;
};

const BootstrapMessages kMessages = {"node not finite at ", "open years not finite", "no convergence"};

double RateOver(const LinearCurve& curve, double a, double b) {
    double s0 = 0, y0 = 0, s1 = 0, y1 = 0;
    curve.Query(a, s0, y0);
    curve.Query(b, s1, y1);
    return (s0 - s1) / (y1 - y0);
}

// The rows' rates are reproduced through a rebuild that fits only on its
// first call and reuses that fit afterwards (here: counts the fits and
// rebuilds the same way), as a fitted method may do within one bootstrap.
TEST(NodeBootstrap, RatesAreReproducedThroughARebuildThatFitsOnce) {
    const Rows rows = Make({0, 1, 3}, {1, 3, 6}, {0.05, 0.2, 0.1});
    LinearCurve curve;
    int fits = 0;
    const NodeRebuild rebuild = [&](const std::vector<double>& xend, const std::vector<double>& sf, double,
                                    std::string&) {
        if (curve.builds == 0) ++fits;
        return curve.Build(xend, sf);
    };
    BuiltNodes built;
    const NodeRebuild remembered = [&](const std::vector<double>& xend, const std::vector<double>& sf,
                                       double open, std::string& err) {
        return built.Build(rebuild, xend, sf, open, err);
    };
    std::string err;
    ASSERT_TRUE(BootstrapNodes(
        rows.n, [&](auto& xend, auto& sf, double& open, std::string&) {
            InitNodesFromRates(rows, xend, sf, open);
            return true;
        },
        true,
        [&](auto& xend, auto& sf, double& open, std::string& m) {
            return RefineNodesFromRates(rows, curve.QueryFunction(), remembered, xend, sf, open, m);
        },
        built, rebuild, kMessages, err))
        << err;
    EXPECT_EQ(fits, 1);
    EXPECT_GT(curve.builds, 3);
    for (std::uint32_t i = 0; i < rows.n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(RateOver(curve, rows.x[i], rows.xend[i]), rows.value[i], 1e-6 * rows.value[i]);
    }
}

// A rebuild that waits for the next node (here the node at 40 falls below
// the one at 45, which still holds the first guess) leaves the curve behind
// the nodes. The next row, without deaths, starts from the node all the
// same: it ends level with it instead of keeping the older value, and the
// first row's rate comes back.
TEST(NodeBootstrap, ARowAfterAWaitingRebuildStartsFromTheNode) {
    const Rows rows = Make({25, 40}, {40, 45}, {0.062, 0.0});
    LinearCurve curve;
    const NodeRebuild rebuild = [&](const std::vector<double>& e, const std::vector<double>& s, double,
                                    std::string&) { return curve.Build(e, s); };
    BuiltNodes built;
    const NodeRebuild remembered = [&](const std::vector<double>& e, const std::vector<double>& s, double o,
                                       std::string& m) { return built.Build(rebuild, e, s, o, m); };
    std::string err;
    ASSERT_TRUE(BootstrapNodes(
        rows.n,
        [&](auto& xend, auto& sf, double& open, std::string&) {
            InitNodesFromRates(rows, xend, sf, open);
            return true;
        },
        true,
        [&](auto& xend, auto& sf, double& open, std::string& m) {
            return RefineNodesFromRates(rows, curve.QueryFunction(), remembered, xend, sf, open, m);
        },
        built, rebuild, kMessages, err))
        << err;
    double s40 = 0, s45 = 0, y = 0;
    curve.Query(40, s40, y);
    curve.Query(45, s45, y);
    EXPECT_NEAR(s45, s40, 1e-12);
    EXPECT_NEAR(RateOver(curve, 25, 40), 0.062, 1e-6 * 0.062);
}

// Probabilities across a gap: the first node covers [1, 4) at the force of
// q = 0.2 over [2, 4), l(4) = 0.9 * 0.8^(3/2); refinement then gives the row
// its probability on the curve.
TEST(NodeBootstrap, ProbabilitiesAcrossAGap) {
    const Rows rows = Make({0, 2}, {1, 4}, {0.1, 0.2});
    std::vector<double> xend, sf;
    double open = 0.0;
    InitNodesFromProbabilities(rows, 0.0, xend, sf, open);
    EXPECT_NEAR(sf[1], 0.9 * std::pow(0.8, 1.5), 1e-15);
    LinearCurve curve;
    const NodeRebuild rebuild = [&](const std::vector<double>& e, const std::vector<double>& s, double,
                                    std::string&) { return curve.Build(e, s); };
    BuiltNodes built;
    std::string err;
    ASSERT_TRUE(built.Build(rebuild, xend, sf, open, err));
    ASSERT_TRUE(IterateNodes(
        [&](auto& e, auto& s, double& o, std::string& m) {
            return RefineNodesFromProbabilities(rows, 0.0, curve.QueryFunction(), rebuild, e, s, o, m);
        },
        built, rebuild, xend, sf, open, kMessages, err))
        << err;
    double s2 = 0, y2 = 0, s4 = 0, y4 = 0;
    curve.Query(2, s2, y2);
    curve.Query(4, s4, y4);
    EXPECT_NEAR(1.0 - s4 / s2, 0.2, 1e-6);
}

// The iteration's bounds and messages: a sweep that never settles stops after
// 200 sweeps; a node that is not finite fails at once, naming its age.
TEST(NodeBootstrap, IterationIsBoundedAndNamesABadNode) {
    std::vector<double> xend = {1.0, kInf}, sf = {0.9, 0.0};
    double open = 5.0;
    BuiltNodes built;
    const NodeRebuild rebuild = [](const std::vector<double>&, const std::vector<double>&, double, std::string&) {
        return true;
    };
    int sweeps = 0;
    std::string err;
    EXPECT_FALSE(IterateNodes(
        [&](auto&, auto& s, double&, std::string&) {
            s[0] = ++sweeps % 2 ? 0.5 : 0.6;
            return true;
        },
        built, rebuild, xend, sf, open, kMessages, err));
    EXPECT_EQ(err, "no convergence");
    EXPECT_EQ(sweeps, 200);
    EXPECT_FALSE(IterateNodes(
        [](auto&, auto& s, double&, std::string&) {
            s[0] = std::nan("");
            return true;
        },
        built, rebuild, xend, sf, open, kMessages, err));
    EXPECT_EQ(err, "node not finite at 1.");
    sf = {0.9, 0.0};
    EXPECT_FALSE(IterateNodes(
        [](auto&, auto&, double& o, std::string&) {
            o = kInf;
            return true;
        },
        built, rebuild, xend, sf, open, kMessages, err));
    EXPECT_EQ(err, "open years not finite");
}

// A bootstrap of one node and an open interval whose sweeps move the node
// by a rule and rebuild twice; the last nodes built are kept.
struct TwoRebuildSweeps {
    std::vector<double> xend = {1.0, kInf}, sf = {0.9, 0.0};
    double open = 5.0;
    BuiltNodes built;
    std::vector<double> lastBuilt;
    int sweeps = 0;

    bool Iterate(const std::function<double(int sweep, double node)>& move, std::string& err) {
        const NodeRebuild rebuild = [this](const std::vector<double>&, const std::vector<double>& s, double,
                                           std::string&) {
            lastBuilt = s;
            return true;
        };
        const NodeRebuild remembering = built.Remembering(rebuild);
        const NodeSweep sweep = [&](auto& e, auto& s, double& o, std::string& m) {
            s[0] = move(++sweeps, s[0]);
            return remembering(e, s, o, m) && remembering(e, s, o, m);
        };
        return IterateNodes(sweep, built, rebuild, xend, sf, open, kMessages, err);
    }
};

// Under a search budget each rebuild costs a unit, and once the units are
// spent the sweeps stop at the first that moves the nodes by less than 10%
// (of ln l): its nodes are built. Sweeps that still move the nodes further
// go on, as a bootstrap that diverges must fail as it would without the
// budget.
TEST(NodeBootstrap, ASpentBudgetEndsTheSweepsOnceTheyNearlySettle) {
    TwoRebuildSweeps bootstrap;
    std::string err;
    const SearchBudget budget(2);
    // l falls to 0.9 0.5^0.5 = 0.64 (ln l moves by 77%), then to 0.5 (35%),
    // then ln l moves by 1e-5 of itself.
    ASSERT_TRUE(bootstrap.Iterate(
        [](int, double s) { return s > 0.5 ? std::max(0.5, s * std::sqrt(0.5)) : s * std::pow(s, 1e-5); }, err))
        << err;
    EXPECT_EQ(bootstrap.sweeps, 3);
    EXPECT_EQ(bootstrap.sf[0], 0.5 * std::pow(0.5, 1e-5));
    EXPECT_EQ(bootstrap.lastBuilt, bootstrap.sf);
    EXPECT_TRUE(SearchBudget::Spent());
}

// A bootstrap that never settles still fails under a spent budget.
TEST(NodeBootstrap, ASpentBudgetLeavesAnUnsettledBootstrapToFail) {
    TwoRebuildSweeps bootstrap;
    std::string err;
    const SearchBudget budget(5);
    EXPECT_FALSE(bootstrap.Iterate([](int sweep, double) { return sweep % 2 ? 0.5 : 0.6; }, err));
    EXPECT_EQ(err, "no convergence");
    EXPECT_EQ(bootstrap.sweeps, 200);
}

TEST(NodeBootstrap, RowsContiguousFromZero) {
    EXPECT_TRUE(RowsContiguousFromZero(Make({0, 1, 5}, {1, 5, kInf}, {0, 0, 0})));
    EXPECT_FALSE(RowsContiguousFromZero(Make({0, 2}, {1, 5}, {0, 0})));
    EXPECT_FALSE(RowsContiguousFromZero(Make({1, 2}, {2, 5}, {0, 0})));
    EXPECT_TRUE(RowsContiguousFromZero(Rows{}));
}

// Hand values: nodes 0.9 at 1 and 0.6 at 5 give q = 1 - 0.9 = 0.1 over
// [0, 1) and q = 1 - 0.6 / 0.9 = 1/3 over [1, 5); an open last node (sf 0 at
// +infinity) gives no row.
TEST(NodeBootstrap, ProbabilityRowsFromNodes) {
    struct UsedRows {
        std::uint32_t n = 0;
        std::vector<double> x, xend, use, value;
    };
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open last node" : "finite nodes");
        std::vector<double> xend = {1.0, 5.0}, sf = {0.9, 0.6};
        if (open) {
            xend.push_back(kInf);
            sf.push_back(0.0);
        }
        const UsedRows rows = ProbabilityRowsFromNodes<UsedRows>(xend, sf);
        ASSERT_EQ(rows.n, 2u);
        EXPECT_EQ(rows.x, (std::vector<double>{0.0, 1.0}));
        EXPECT_EQ(rows.xend, (std::vector<double>{1.0, 5.0}));
        EXPECT_EQ(rows.use, (std::vector<double>{1.0, 1.0}));
        ASSERT_EQ(rows.value.size(), 2u);
        EXPECT_NEAR(rows.value[0], 0.1, 1e-15);
        EXPECT_NEAR(rows.value[1], 1.0 / 3.0, 1e-15);
    }
    EXPECT_EQ(ProbabilityRowsFromNodes<UsedRows>({}, {}).n, 0u);
}

// A curve S(x) = exp(-x / 10): the node at 10 is e^-1, the open row after it
// (rate 0.2) lives e^-1 / 0.2 years; a failing query ends with its message.
TEST(NodeBootstrap, NodesOnRateCurve) {
    const NodeQuery curve = [](double x, double& s, double& years, std::string&) {
        s = std::exp(-x / 10.0);
        years = 10.0 * (1.0 - s);
        return true;
    };
    std::vector<double> xend, sf;
    double open = 0.0;
    std::string err;
    ASSERT_TRUE(NodesOnRateCurve(Make({0, 10}, {10, kInf}, {0.1, 0.2}), curve, xend, sf, open, err)) << err;
    EXPECT_EQ(xend, (std::vector<double>{10.0, kInf}));
    EXPECT_DOUBLE_EQ(sf[0], std::exp(-1.0));
    EXPECT_EQ(sf[1], 0.0);
    EXPECT_DOUBLE_EQ(open, std::exp(-1.0) / 0.2);

    const NodeQuery failing = [](double, double&, double&, std::string& message) {
        message = "curve refused";
        return false;
    };
    EXPECT_FALSE(NodesOnRateCurve(Make({0}, {10}, {0.1}), failing, xend, sf, open, err));
    EXPECT_EQ(err, "curve refused");
}

}  // namespace
