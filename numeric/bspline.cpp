/*
 * Builds a knot sequence by repeating breakpoints and evaluates the B-spline basis on it, together
 * with the running integral of each function. SetKnots has to succeed before the evaluators write
 * any values. Both evaluators move x off the last knot and then read the table made by Levels:
 * plain values need only its top row, while the integrals combine the rows of all orders.
 */
#include "numeric/bspline.h"

#include <cmath>
#include <cstddef>

namespace {

// a / b, or 0 when the two knots that make b are equal.
double Ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

}  // namespace

// Reducing the interior knots by the degree leaves k - degree = 1 copy of each, while both ends
// keep all k copies.
BSplines::BSplines(int degree) : BSplines(degree, 0, degree, 0) {}

BSplines::BSplines(int degree, int left, int interior, int right)
    : m_Order(degree + 1),
      m_LeftReduction(left),
      m_InteriorReduction(interior),
      m_RightReduction(right) {}

bool BSplines::SetKnots(const std::vector<double>& breakpoints, std::string& message) {
    const int count = static_cast<int>(breakpoints.size());
    if (count < 2) {
        message = "BSplines: less than 2 knots";
        return false;
    }
    for (int j = 0; j < count; ++j) {
        // The finiteness test is needed beside the order test because comparisons with NaN are
        // false. Equal neighbours pass, and their copies add up to a higher multiplicity.
        if (!std::isfinite(breakpoints[j]) || (j > 0 && breakpoints[j] < breakpoints[j - 1])) {
            message = "Err: BSplines: breakpoints must be finite and ascending";
            return false;
        }
    }
    const int k = m_Order;
    const int leftRepeat = k - m_LeftReduction;
    const int interiorRepeat = k - m_InteriorReduction;
    const int rightRepeat = k - m_RightReduction;
    // A negative multiplicity has no meaning: no basis.
    const bool valid = k >= 1 && leftRepeat >= 0 && interiorRepeat >= 0 && rightRepeat >= 0;
    std::vector<double> knots;
    if (valid) {
        knots.insert(knots.end(), leftRepeat, breakpoints.front());
        for (int j = 1; j + 1 < count; ++j) knots.insert(knots.end(), interiorRepeat, breakpoints[j]);
        knots.insert(knots.end(), rightRepeat, breakpoints.back());
    }
    // A usual cubic basis on 0, 1, 2, 3 has 4 + 1 + 1 + 4 = 10 knots, less k = 4, so 6 functions.
    const int basisCount = static_cast<int>(knots.size()) - k;
    m_Knots = std::move(knots);
    if (!valid || basisCount <= 0) {
        m_Count = 0;
        message = "No BSplines for this knot sequence and order";
        return false;
    }
    m_Count = basisCount;
    m_Breakpoints = breakpoints;
    return true;
}

double BSplines::Adjusted(double x) const {
    // Levels uses half-open spans, so exactly at the last knot every function would be 0. The
    // shift is proportional to the range of the knots.
    if (x == m_Knots.back()) return x - (m_Knots.back() - m_Knots.front()) * 2.220446e-16;
    return x;
}

std::vector<std::vector<double>> BSplines::Levels(double x) const {
    const std::vector<double>& t = m_Knots;
    const int n = static_cast<int>(t.size());
    std::vector<std::vector<double>> levels;
    std::vector<double> s(n - 1, 0.0);
    for (int i = 0; i + 1 < n; ++i) s[i] = (t[i] <= x && x < t[i + 1]) ? 1.0 : 0.0;
    levels.push_back(s);
    for (int j = 2; j <= m_Order; ++j) {
        // Ascending i lets one array serve both orders: s[i + 1] still holds order j - 1 when s[i]
        // is overwritten.
        for (int i = 0; i + j < n; ++i) {
            s[i] = Ratio(x - t[i], t[i + j - 1] - t[i]) * s[i] +
                   Ratio(t[i + j] - x, t[i + j] - t[i + 1]) * s[i + 1];
        }
        // Entries from n - j on belong to no function of order j.
        for (int i = n - j; i + 1 < n; ++i) s[i] = 0.0;
        levels.push_back(s);
    }
    return levels;
}

bool BSplines::Evaluate(double x, std::vector<double>& values, std::string& message) const {
    if (m_Knots.size() < 2) {
        message = "BSplines: less than 2 knots";
        return false;
    }
    // An empty basis counts as success and leaves values as the caller had them.
    if (m_Count <= 0) return true;
    const std::vector<double> top = Levels(Adjusted(x)).back();
    if (values.size() < static_cast<std::size_t>(m_Count)) values.resize(m_Count);
    for (int i = 0; i < m_Count; ++i) values[i] = top[i];
    return true;
}

bool BSplines::EvaluateWithDerivs(double x, std::vector<double>& values,
                                  std::vector<double>& integrals, std::string& message) const {
    if (m_Knots.size() < 2) {
        message = "BSplines: less than 2 knots";
        return false;
    }
    if (m_Count <= 0) return true;
    const double u = Adjusted(x);
    const std::vector<std::vector<double>> levels = Levels(u);
    const std::vector<double>& t = m_Knots;
    const int k = m_Order;
    if (values.size() < static_cast<std::size_t>(m_Count)) values.resize(m_Count);
    if (integrals.size() < static_cast<std::size_t>(m_Count)) integrals.resize(m_Count);
    for (int i = 0; i < m_Count; ++i) {
        values[i] = levels[k - 1][i];
        // The integral of B(i, k) up to u, in units of its full integral, is
        // the sum over o of (u - t(i+k-o)) / (t(i+k) - t(i+k-o)) B(i+k-o, o)(u).
        double q = 0.0;
        if (u >= t[i + k]) {
            q = 1.0;
        } else if (u > t[i]) {
            // With knots 0, 0, 1, 3, 3, k = 2, i = 0 and u = 0.4, the terms are 0.4 * 1 and 0.4 *
            // 0.6, so q = 0.64 and the integral is 0.64 * (1 - 0) / 2 = 0.32.
            for (int o = 1; o <= k; ++o) {
                const int m = i + k - o;
                q += Ratio(u - t[m], t[i + k] - t[m]) * levels[o - 1][m];
            }
        }
        integrals[i] = q * (t[i + k] - t[i]) / k;
    }
    return true;
}
