#include "fertility/hybrid_fert.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "store/numbers.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HybridFertBuildMethod>("HYBRID_FERT");

double Clip(double value, double upper) { return std::min(std::max(value, 0.0), upper); }

// Every f and F that DoGetFR computes, and every term of them, is a finite
// number when the nodes are and, on each interval of width h, so are the
// bounds |f| <= |FR_i| + |FR_i+1| + |K_i| h^2 / 4 (t (h - t) / 2 is at most
// h^2 / 8) and |F| <= |SFR_i| + h (|FR_i| + |FR_i+1|) + |K_i| h^3 / 2.
bool FiniteCurve(const std::vector<double>& X, const std::vector<double>& FR, const std::vector<double>& C,
                 const std::vector<double>& SFR) {
    if (!AllFinite(FR) || !AllFinite(C) || !AllFinite(SFR)) return false;
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        const double h = X[i + 1] - X[i];
        const double ends = std::abs(FR[i]) + std::abs(FR[i + 1]);
        const double bend = std::abs(C[i]) * h * h;
        if (!std::isfinite(ends + bend / 4.0) || !std::isfinite(std::abs(SFR[i]) + h * ends + bend * h / 2.0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool HybridFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData d;
    if (!PrepareBuildRows(data, d, "BuildFromFR: not fertility data.", err)) return false;
    const std::size_t n = static_cast<std::size_t>(d.n);

    // Every build starts from zeroed nodes, so nothing of an earlier build
    // leaks into this one.
    std::vector<double> X(n + 1, 0.0), FR(n + 1, 0.0), C(n + 1, 0.0), SFR(n + 1, 0.0);
    X[0] = d.x[0];
    for (std::size_t i = 0; i < n; ++i) {
        X[i + 1] = d.xend[i];
        SFR[i + 1] = SFR[i] + (d.xend[i] - d.x[i]) * d.fr[i];
    }
    std::vector<double> a(n);
    for (std::size_t i = 0; i < n; ++i) a[i] = (SFR[i + 1] - SFR[i]) / (X[i + 1] - X[i]);

    // Inner nodes: each neighbouring average weighted by the other interval's
    // width, then kept between 0 and twice the smaller average.
    for (std::size_t i = 1; i < n; ++i) {
        const double w = (X[i + 1] - X[i]) / (X[i + 1] - X[i - 1]);
        FR[i] = Clip(w * a[i - 1] + (1.0 - w) * a[i], 2.0 * std::min(a[i - 1], a[i]));
    }
    // End nodes from the clipped inner ones: with FR_1 in [0, 2 a_0] the
    // first line 2 a_0 - FR_1 .. FR_1 keeps its average a_0 unclipped, and
    // likewise the last, so F stays the integral of f.
    FR[0] = Clip(2.0 * a[0] - FR[1], 2.0 * a[0]);
    FR[n] = Clip(2.0 * a[n - 1] - FR[n - 1], 2.0 * a[n - 1]);

    // Curvature that restores each inner interval's integral a_i h_i. Its
    // factor 12 / h^2 is infinite for h below about 2.6e-154 (only near age
    // 0 can two ages be that close), and f and F in such an interval NaN.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h = X[i + 1] - X[i];
        if (!std::isfinite(12.0 / (h * h))) {
            err = FertRowsTooNarrowMessage(X[i], X[i + 1], "the hybrid curve");
            return false;
        }
        C[i] = 12.0 / (h * h) * ((FR[i] + FR[i + 1]) / 2.0 - a[i]);
    }

    if (!FiniteCurve(X, FR, C, SFR)) {
        err = FertRateTooLargeMessage(d, "the hybrid curve");
        return false;
    }

    m_X = std::move(X);
    m_FR = std::move(FR);
    m_C = std::move(C);
    m_SFR = std::move(SFR);
    m_MinAge = m_X.front();
    m_MaxAge = m_X.back();
    return true;
}

bool HybridFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& /*err*/) const {
    std::size_t i = 0;
    if (AnswerOutsideFertNodes(m_X, m_SFR, x, f, F, i)) return true;
    const double h = m_X[i + 1] - m_X[i];
    const double t = x - m_X[i];
    const double u = t / h;
    const double K = m_C[i];
    double bend = t * (m_X[i + 1] - x) * K / 2.0;
    double bendYears = (h * t * t / 2.0 - t * t * t / 3.0) * K / 2.0;
    // On an interval wider than about 1e102 years the powers of t overflow
    // before K (0 on an end interval) scales them, which gave NaN; with K
    // first every product stays within the bounds that FiniteCurve checks.
    if (!std::isfinite(bend)) bend = K * t * (m_X[i + 1] - x) / 2.0;
    if (!std::isfinite(bendYears)) bendYears = K * t * t * (h / 2.0 - t / 3.0) / 2.0;
    f = (1.0 - u) * m_FR[i] + u * m_FR[i + 1] - bend;
    F = m_SFR[i] + (t - t * u / 2.0) * m_FR[i] + (t * u / 2.0) * m_FR[i + 1] - bendYears;
    return true;
}

bool HybridFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("FR"), m_FR);
    FromDoubleVector(table.At("C"), m_C);
    FromDoubleVector(table.At("SFR"), m_SFR);
    return true;
}

bool HybridFertBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not implemented yet";
    return false;
}
