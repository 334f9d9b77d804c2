/*
 * Splits an overall survival curve among causes, given its values S_i at the nodes and each
 * cause's share of the deaths in each interval. The three curve classes differ in how the share
 * rho varies with S inside an interval: constant, quadratic between fitted node values, or linear.
 * Build derives the node tables and must run before any query. A query passes an interval index j,
 * negative before the first node, and the overall value s; SurvFracs integrates rho from the far
 * end of the interval, while SDSurvFracs integrates rho(u) / u from its near end and
 * exponentiates.
 */
#include "multi/ratio_curves.h"

#include <cmath>
#include <utility>

RatioRows CumulativeSurvivors(const std::vector<double>& sf, const RatioRows& ratios) {
    const std::size_t n = sf.size();
    const std::size_t causes = ratios.empty() ? 0 : ratios.front().size();
    RatioRows survivors(n, std::vector<double>(causes, 0.0));
    // Summing backwards lets each row add its own deaths to the row after it; the last interval
    // runs down to 0. With sf {0.8, 0.5} and ratios 0.4 and 0.2, row 1 is 0.2 * 0.5 = 0.1 and row
    // 0 is 0.1 + 0.4 * 0.3 = 0.22.
    for (std::size_t i = n; i-- > 0;) {
        const double next = i + 1 < n ? sf[i + 1] : 0.0;
        for (std::size_t k = 0; k < causes; ++k) {
            const double later = i + 1 < n ? survivors[i + 1][k] : 0.0;
            survivors[i][k] = later + ratios[i][k] * (sf[i] - next);
        }
    }
    return survivors;
}

// Returns (s / from)^c, so c = 0.5 from 1 to 0.25 gives 0.5. The order of the tests matters: c = 0
// must return 1 before s = 0 can produce 0 * ln 0. At s = 0 a negative c, which extrapolated node
// ratios can produce, gives 1 instead of infinity.
double PowerStep(double c, double s, double from) {
    if (c == 0.0 || !(from > 0.0)) return 1.0;
    if (!(s > 0.0)) return c > 0.0 ? 0.0 : 1.0;
    return std::exp(c * std::log(s / from));
}

// ---- constant ratio ----

void ConstantRatioCurve::Build(RatioTable table) {
    m_Table = std::move(table);
    const std::size_t n = m_Table.sf.size();
    const int causes = Causes();
    m_SDSF.assign(n, std::vector<double>(causes, 1.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < causes; ++k) {
            // The stretch from 1 down to the first node borrows the ratios of row 0. Each later
            // node multiplies in the interval before it, hence the index i - 1.
            if (i == 0) m_SDSF[0][k] = PowerStep(m_Table.ratios[0][k], m_Table.sf[0], 1.0);
            else
                m_SDSF[i][k] =
                    m_SDSF[i - 1][k] * PowerStep(m_Table.ratios[i - 1][k], m_Table.sf[i], m_Table.sf[i - 1]);
        }
    }
}

void ConstantRatioCurve::SurvFracs(int j, double s, std::vector<double>& out) const {
    const int n = static_cast<int>(m_Table.sf.size());
    const int causes = Causes();
    out.assign(causes, 0.0);
    for (int k = 0; k < causes; ++k) {
        // All three branches meet at the nodes. With sf {0.8, 0.5}, ratios 0.4 and 0.2 and
        // survivors 0.22 and 0.1, s = 0.6 in interval 0 gives 0.1 + 0.4 * 0.1 = 0.14, and s = 0.8
        // gives 0.22 from either side.
        if (j < 0) out[k] = m_Table.survivors[0][k] + m_Table.ratios[0][k] * (s - m_Table.sf[0]);
        else if (j >= n - 1) out[k] = m_Table.ratios[n - 1][k] * s;
        else out[k] = m_Table.survivors[j + 1][k] + m_Table.ratios[j][k] * (s - m_Table.sf[j + 1]);
    }
}

void ConstantRatioCurve::SDSurvFracs(int j, double s, std::vector<double>& out) const {
    const int n = static_cast<int>(m_Table.sf.size());
    const int causes = Causes();
    out.assign(causes, 1.0);
    if (j >= n) j = n - 1;
    for (int k = 0; k < causes; ++k) {
        if (j < 0) out[k] = PowerStep(m_Table.ratios[0][k], s, 1.0);
        else out[k] = m_SDSF[j][k] * PowerStep(m_Table.ratios[j][k], s, m_Table.sf[j]);
    }
}

// ---- hybrid ratio ----

void HybridRatioCurve::Build(RatioTable table) {
    m_Table = std::move(table);
    const RatioRows& r = m_Table.ratios;
    const std::vector<double>& S = m_Table.sf;
    const int n = static_cast<int>(S.size());
    const int causes = r.empty() ? 0 : static_cast<int>(r.front().size());
    m_NodeRatios.assign(n, std::vector<double>(causes, 0.0));
    m_Curvature.assign(n, std::vector<double>(causes, 0.0));
    m_EndRatios.assign(causes, 0.0);
    if (n == 0) return;
    if (n == 1) {
        m_NodeRatios[0] = r[0];
        m_EndRatios = r[0];
    } else {
        // Deaths of each interval; the open one has S_(n-1).
        auto deaths = [&](int i) { return i < n - 1 ? S[i] - S[i + 1] : S[n - 1]; };
        for (int i = 1; i < n; ++i) {
            const double before = deaths(i - 1), here = deaths(i);
            // The node value interpolates linearly in S between the midpoints of the two
            // intervals, so the narrower one, whose midpoint is nearer, weighs more. With deaths
            // 0.1 before and 0.3 here, w = 0.75, and ratios 0.4 and 0.2 give 0.35.
            const double w = before + here != 0.0 ? here / (before + here) : 0.5;
            for (int k = 0; k < causes; ++k) m_NodeRatios[i][k] = (1.0 - w) * r[i][k] + w * r[i - 1][k];
        }
        for (int k = 0; k < causes; ++k) {
            // The outer values are set so that a straight line over the first and last intervals
            // averages to their ratios. They can fall outside 0 to 1: a ratio of 0.1 beside a node
            // of 0.3 gives -0.1.
            m_NodeRatios[0][k] = 2.0 * r[0][k] - m_NodeRatios[1][k];
            m_EndRatios[k] = 2.0 * r[n - 1][k] - m_NodeRatios[n - 1][k];
        }
        for (int i = 1; i < n - 1; ++i) {
            const double d = S[i] - S[i + 1];
            if (d == 0.0) continue;
            // The term C (u - S_j)(u - S_(j+1)) vanishes at both nodes and averages -C d^2 / 6, so
            // this C restores the interval's mean. Nodes 0.35 and 0.25 average 0.3; for a ratio of
            // 0.2 and d = 0.3, C = 0.1 / 0.015 = 6.67.
            for (int k = 0; k < causes; ++k)
                m_Curvature[i][k] =
                    ((m_NodeRatios[i][k] + m_NodeRatios[i + 1][k]) / 2.0 - r[i][k]) / (d * d / 6.0);
        }
    }
    m_SDSF.assign(n, std::vector<double>(causes, 1.0));
    std::vector<double> factors;
    // SDStepFactors reads the node ratios, end ratios and curvature, so this has to follow their
    // calculation.
    SDStepFactors(-1, S[0], factors);
    m_SDSF[0] = factors;
    for (int i = 1; i < n; ++i) {
        SDStepFactors(i - 1, S[i], factors);
        for (int k = 0; k < causes; ++k) m_SDSF[i][k] = m_SDSF[i - 1][k] * factors[k];
    }
}

void HybridRatioCurve::SurvFracs(int j, double s, std::vector<double>& out) const {
    const std::vector<double>& S = m_Table.sf;
    const int n = static_cast<int>(S.size());
    const int causes = Causes();
    out.assign(causes, 0.0);
    if (j >= n) j = n - 1;
    for (int k = 0; k < causes; ++k) {
        if (j < 0) {
            out[k] = m_Table.survivors[0][k] + m_NodeRatios[0][k] * (s - S[0]);
        } else if (j == n - 1) {
            // At S = 0 the open interval is empty and the result stays 0, which avoids dividing by
            // S.
            if (S[n - 1] > 0.0)
                out[k] = m_EndRatios[k] * s + (m_NodeRatios[n - 1][k] - m_EndRatios[k]) * s * s / (2.0 * S[n - 1]);
        } else {
            const double d = S[j] - S[j + 1];
            out[k] = m_Table.survivors[j + 1][k];
            // An interval without deaths has no width to integrate over, so the next node's value
            // is the answer.
            if (d == 0.0) continue;
            const double t = s - S[j + 1];
            const double g = (m_NodeRatios[j][k] - m_NodeRatios[j + 1][k]) / d;
            const double c = m_Curvature[j][k];
            out[k] += t * m_NodeRatios[j + 1][k] + t * t * (g - d * c) / 2.0 + c * t * t * t / 3.0;
        }
    }
}

void HybridRatioCurve::SDStepFactors(int j, double s, std::vector<double>& out) const {
    const std::vector<double>& S = m_Table.sf;
    const int n = static_cast<int>(S.size());
    const int causes = Causes();
    out.assign(causes, 1.0);
    if (j >= n) j = n - 1;
    for (int k = 0; k < causes; ++k) {
        if (j < 0) {
            out[k] = PowerStep(m_NodeRatios[0][k], s, 1.0);
        } else if (j == n - 1) {
            const double from = S[n - 1];
            if (!(from > 0.0)) continue;
            const double e = m_EndRatios[k];
            const double linear = (m_NodeRatios[n - 1][k] - e) * (s - from) / from;
            out[k] = PowerStep(e, s, from) * std::exp(linear);
        } else {
            // The integral from S_j to s of rho(u) / u, with the same rho as l_k:
            // ln(s/S_j)(A/D + C S_j S_(j+1)) + (g - C(S_j + S_(j+1)))(s - S_j) + C(s^2 - S_j^2)/2.
            const double d = S[j] - S[j + 1];
            if (d == 0.0) continue;
            const double rj = m_NodeRatios[j][k], rnext = m_NodeRatios[j + 1][k];
            const double c = m_Curvature[j][k];
            const double g = (rj - rnext) / d;
            const double a = S[j] * rnext - S[j + 1] * rj;
            // This is rho extended to u = 0, the only part whose integral over u is a logarithm.
            // The rest stays finite as s goes to 0.
            const double logCoefficient = a / d + c * S[j] * S[j + 1];
            const double rest = (g - c * (S[j] + S[j + 1])) * (s - S[j]) + c * (s * s - S[j] * S[j]) / 2.0;
            out[k] = PowerStep(logCoefficient, s, S[j]) * std::exp(rest);
        }
    }
}

void HybridRatioCurve::SDSurvFracs(int j, double s, std::vector<double>& out) const {
    SDStepFactors(j, s, out);
    const int n = static_cast<int>(m_Table.sf.size());
    // Before the first node the factor already starts from 1 and is the whole answer.
    if (j < 0) return;
    if (j >= n) j = n - 1;
    for (int k = 0; k < Causes(); ++k) out[k] *= m_SDSF[j][k];
}

// ---- linear ratio ----

void LinearRatioCurve::Build(RatioTable table) {
    m_Table = std::move(table);
    const int n = static_cast<int>(m_Table.sf.size());
    m_NodeRatios = m_Table.ratios;
    // Goes backwards because each value needs the next node, and makes each interval's line
    // average to its ratio. Deviations therefore carry towards the front: ratios 0.4, 0.2, 0.3
    // give nodes 0.7, 0.1, 0.3.
    for (int i = n - 2; i >= 0; --i)
        for (int k = 0; k < Causes(); ++k) m_NodeRatios[i][k] = 2.0 * m_Table.ratios[i][k] - m_NodeRatios[i + 1][k];
}

void LinearRatioCurve::SurvFracs(int j, double s, std::vector<double>& out) const {
    const std::vector<double>& S = m_Table.sf;
    const int n = static_cast<int>(S.size());
    const int causes = Causes();
    out.assign(causes, 0.0);
    for (int k = 0; k < causes; ++k) {
        if (j < 0) {
            out[k] = m_Table.survivors[0][k] + m_NodeRatios[0][k] * (s - S[0]);
        } else if (j >= n - 1) {
            out[k] = m_NodeRatios[n - 1][k] * s;
        } else {
            const double d = S[j] - S[j + 1];
            out[k] = m_Table.survivors[j + 1][k];
            if (d == 0.0) continue;
            const double t = s - S[j + 1];
            // At t = d this equals d times the mean of the two nodes, the interval's deaths for
            // the cause: nodes 0.7 and 0.1 with d = 0.2 give 0.02 + 0.06 = 0.08 = 0.4 * 0.2.
            out[k] += t * m_NodeRatios[j + 1][k] + t * t * (m_NodeRatios[j][k] - m_NodeRatios[j + 1][k]) / (2.0 * d);
        }
    }
}
