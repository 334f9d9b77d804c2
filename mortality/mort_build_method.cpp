#include "mortality/mort_build_method.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/format.h"
#include "mortality/life_table.h"

namespace {

constexpr int kMaxSweeps = 200;
constexpr double kConvergence = 1e-7;
// A node that moves by less than this (relative to its age) does not force a rebuild.
constexpr double kNodeMoved = 1e-9;

bool IsInfinite(double age) { return age == std::numeric_limits<double>::infinity(); }

// Largest relative change of the nodes and open years in one sweep:
// |ln(sf/old) / ln(sf)| per node and |(open - old) / old|. A node that did
// not move adds nothing (this covers the 0/0 of the zero node at infinity
// and of a node at 1); any other term that is not a number counts as no
// convergence. A node or open years that are not finite fail.
bool SweepChange(const std::vector<double>& xend, const std::vector<double>& sf, const std::vector<double>& oldSF,
                 double openYears, double oldOpenYears, double& change, std::string& err) {
    change = 0.0;
    const auto add = [&change](double term) {
        change = std::max(change, std::isnan(term) ? std::numeric_limits<double>::infinity() : std::abs(term));
    };
    for (std::size_t j = 0; j < sf.size(); ++j) {
        if (!std::isfinite(sf[j])) {
            err = "Err: Mortality curve bootstrap gave no finite survival fraction at age " + FormatNumber(xend[j]) +
                  ".";
            return false;
        }
        if (sf[j] != oldSF[j]) add(std::log(sf[j] / oldSF[j]) / std::log(sf[j]));
    }
    if (!std::isfinite(openYears)) {
        err = "Err: Mortality curve bootstrap gave no finite person years lived in the open age interval.";
        return false;
    }
    if (openYears != oldOpenYears) add((openYears - oldOpenYears) / oldOpenYears);
    return true;
}

// The new node of a finite row in a death-rate sweep. The curve built so far
// has the rate (S0 - S1) / (Y1 - Y0) over the row; the node moves by the
// power rate / (curve rate) of the survival ratio base / S1. Where that power
// is undefined the node follows the row's rate as a constant force from
// start: a zero rate keeps the base value (its limit), and a curve without
// deaths over the row gives no ratio to scale.
double MovedNode(double base, double start, double end, double rate, double s0, double y0, double s1, double y1) {
    if (rate == 0.0) return base;
    if (s0 == s1) return base * std::exp(-rate * (end - start));
    return base / std::exp(std::log(base / s1) * rate * (y1 - y0) / (s0 - s1));
}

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
        if (IsInfinite(data.xend[i]) && !(data.value[i] > 0.0)) {
            err = "Err: Death rate " + FormatNumber(data.value[i]) + " in the open age interval from age " +
                  FormatNumber(data.x[i]) + " must be positive: the person years lived there would be infinite.";
            return false;
        }
    }
    return true;
}

bool IsContiguousFromZero(const MortData& data) {
    if (data.n == 0) return true;
    if (data.x[0] != 0.0) return false;
    for (std::uint32_t i = 1; i < data.n; ++i) {
        if (data.x[i] != data.xend[i - 1]) return false;
    }
    return true;
}


bool MortBuildMethod::BuildFromDR(const MortData& data, std::string& err) {
    return CheckMortData(data, err) && DoBuildFromDR(data, err);
}

bool MortBuildMethod::BuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return CheckMortData(data, err) && DoBuildFromDP(data, openLifeExp, err);
}

bool MortBuildMethod::SF(double x, double& sf, double& cumYears, std::string& err) const {
    if (std::isnan(x)) {
        err = "Err: Age is not a number.";
        return false;
    }
    if (SFAtOrBeforeBirth(x, sf, cumYears)) return true;
    if (!IsBuilt()) {
        err = NotBuiltMessage();
        return false;
    }
    return DoSF(x, sf, cumYears, err);
}

bool MortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) { return BootstrapFromDR(data, err); }

bool MortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    return BootstrapFromDP(data, openLifeExp, err);
}

bool MortBuildMethod::InitSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                                   double& openYears, std::string& /*err*/) {
    xend.resize(data.n);
    sf.resize(data.n);
    double prevEnd = 0.0;
    double prevSF = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // The rate holds from the previous end, so it covers a gap before the row.
        xend[i] = data.xend[i];
        sf[i] = prevSF * std::exp(-data.value[i] * (data.xend[i] - prevEnd));
        if (IsInfinite(data.xend[i])) {
            sf[i] = 0.0;
            openYears = prevSF / data.value[i];
        }
        prevEnd = data.xend[i];
        prevSF = sf[i];
    }
    return true;
}

bool MortBuildMethod::InitSFFromDP(const MortData& data, double openLifeExp, std::vector<double>& xend,
                                   std::vector<double>& sf, double& openYears, std::string& /*err*/) {
    xend.resize(data.n);
    sf.resize(data.n);
    double prevEnd = 0.0;
    double prevSF = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        xend[i] = data.xend[i];
        const double q = data.value[i];
        if (IsInfinite(data.xend[i])) {
            sf[i] = 0.0;
            openYears = prevSF * openLifeExp;
        } else if (data.x[i] == prevEnd) {
            sf[i] = prevSF * (1.0 - q);
        } else {
            // A gap: the constant force that gives q over the row's own interval covers it too.
            const double mu = -std::log(1.0 - q) / (data.xend[i] - data.x[i]);
            sf[i] = prevSF * std::exp(-mu * (data.xend[i] - prevEnd));
        }
        prevEnd = data.xend[i];
        prevSF = sf[i];
    }
    return true;
}

bool MortBuildMethod::RefineSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                                     double& openYears, std::string& err) {
    double prevEnd = 0.0;
    double prevNode = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        double s0 = 0.0, y0 = 0.0;
        if (!SF(data.x[i], s0, y0, err)) return false;
        double change = 1.0;
        if (IsInfinite(data.xend[i])) {
            double sp = 0.0, yp = 0.0;
            if (!SF(prevEnd, sp, yp, err)) return false;
            sf[i] = 0.0;
            openYears = (y0 - yp) + s0 / data.value[i];
        } else {
            double s1 = 0.0, y1 = 0.0;
            if (!SF(data.xend[i], s1, y1, err)) return false;
            const bool gap = prevEnd < data.x[i];
            const double base = gap ? prevNode : s0;
            const double start = gap ? prevEnd : data.x[i];
            const double moved = MovedNode(base, start, data.xend[i], data.value[i], s0, y0, s1, y1);
            change = std::log(sf[i] / moved) / data.xend[i];
            sf[i] = moved;
        }
        // Rebuild at once unless the next node would then rise above this one;
        // that rebuild waits for a later row or sweep.
        const bool last = i + 1 == data.n;
        if (std::abs(change) > kNodeMoved && (last || !(sf[i + 1] > sf[i]))) {
            if (!BuildFromNodes(xend, sf, openYears, err)) return false;
        }
        prevEnd = data.xend[i];
        prevNode = sf[i];
    }
    return true;
}

bool MortBuildMethod::RefineSFFromDP(const MortData& data, double openLifeExp, std::vector<double>& xend,
                                     std::vector<double>& sf, double& openYears, std::string& err) {
    for (std::uint32_t i = 0; i < data.n; ++i) {
        double s0 = 0.0, y0 = 0.0;
        if (!SF(data.x[i], s0, y0, err)) return false;
        double change = 1.0;
        if (IsInfinite(data.xend[i])) {
            sf[i] = 0.0;
            openYears = s0 * openLifeExp;
        } else {
            const double moved = s0 * (1.0 - data.value[i]);
            change = std::log(sf[i] / moved) / data.xend[i];
            sf[i] = moved;
        }
        const bool last = i + 1 == data.n;
        if (std::abs(change) > kNodeMoved && (last || !(sf[i + 1] > sf[i]))) {
            if (!BuildFromNodes(xend, sf, openYears, err)) return false;
        }
    }
    return true;
}

bool MortBuildMethod::BootstrapFromDR(const MortData& data, std::string& err) {
    if (!CheckOpenRate(data, err)) return false;
    std::vector<double> xend(data.n), sf(data.n);
    double openYears = 0.0;
    if (!InitSFFromDR(data, xend, sf, openYears, err)) return false;
    if (!BuildFromNodes(xend, sf, openYears, err)) return false;
    return RefineUntilConverged(xend, sf, openYears,
                                [&](std::vector<double>& e, std::vector<double>& s, double& o, std::string& m) {
                                    return RefineSFFromDR(data, e, s, o, m);
                                },
                                err);
}

bool MortBuildMethod::BootstrapFromDP(const MortData& data, double openLifeExp, std::string& err) {
    std::vector<double> xend(data.n), sf(data.n);
    double openYears = 0.0;
    if (!InitSFFromDP(data, openLifeExp, xend, sf, openYears, err)) return false;
    if (!BuildFromNodes(xend, sf, openYears, err)) return false;
    // Rows contiguous from age 0: the running products of 1 - q already
    // reproduce every probability.
    if (IsContiguousFromZero(data)) return true;
    return RefineUntilConverged(xend, sf, openYears,
                                [&](std::vector<double>& e, std::vector<double>& s, double& o, std::string& m) {
                                    return RefineSFFromDP(data, openLifeExp, e, s, o, m);
                                },
                                err);
}

template <class Refine>
bool MortBuildMethod::RefineUntilConverged(std::vector<double>& xend, std::vector<double>& sf, double& openYears,
                                           Refine refine, std::string& err) {
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        const std::vector<double> oldSF = sf;
        const double oldOpenYears = openYears;
        if (!refine(xend, sf, openYears, err)) return false;
        double change = 0.0;
        if (!SweepChange(xend, sf, oldSF, openYears, oldOpenYears, change, err)) return false;
        if (change < kConvergence) {
            // A rebuild deferred in the last sweep leaves a curve of older
            // nodes: build the final ones.
            if (BuiltFrom(xend, sf, openYears)) return true;
            return BuildFromNodes(xend, sf, openYears, err);
        }
    }
    err = "Err: Mortality curve bootstrap failed to converge.";
    return false;
}

bool MortBuildMethod::BuildFromNodes(const std::vector<double>& xend, const std::vector<double>& sf,
                                     double openYears, std::string& err) {
    m_BuiltKnown = false;
    if (!BuildFromSF(xend, sf, openYears, err)) return false;
    m_BuiltXend = xend;
    m_BuiltSF = sf;
    m_BuiltOpenYears = openYears;
    m_BuiltKnown = true;
    return true;
}

bool MortBuildMethod::BuiltFrom(const std::vector<double>& xend, const std::vector<double>& sf,
                                double openYears) const {
    return m_BuiltKnown && m_BuiltXend == xend && m_BuiltSF == sf && m_BuiltOpenYears == openYears;
}

bool MortBuildMethod::BuildFromLifeTable(const LifeTable& table, std::string& err) {
    return DefaultBuildFromLifeTable(*this, table, err);
}

bool MortBuildMethod::GetParametersTable(PropertyTable& /*table*/, std::string& err) const {
    err = "GetParametersTable not implemented for this buildmethod.";
    return false;
}

bool MortBuildMethod::SetParametersTable(const PropertyTable& /*table*/, std::string& err) {
    err = "SetParametersTable not implemented for this buildmethod.";
    return false;
}

