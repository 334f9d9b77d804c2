/*
 * Turns nodes and slopes into cubic pieces and evaluates them. Both setters check the sizes, the
 * number of nodes and the order of the abscissae before anything divides by an interval width, and
 * both end in Store, the one place that writes the members; the monotone setter takes its slopes
 * from MonotoneSlopes first. Value only reads what Store kept, so it fails until a setter has
 * succeeded.
 */
#include "numeric/hermite_spline.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "numeric/interpolation.h"

namespace {

// Equal or unordered abscissae would put infinite or NaN coefficients into
// the curve (and, through the slopes, into the neighbouring intervals).
bool StrictlyAscending(const std::vector<double>& x, std::string& message) {
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        // The negated comparison is also true for NaN, which a plain x[i + 1] <= x[i] would let
        // through.
        if (!(x[i + 1] > x[i]) || !std::isfinite(x[i]) || !std::isfinite(x[i + 1])) {
            message = "Err: HermiteSpline: X must be finite and strictly ascending";
            return false;
        }
    }
    return true;
}

}  // namespace

bool HermiteSpline::SetData(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& dy, std::string& message) {
    if (y.size() != x.size() || dy.size() != x.size()) {
        message = "X, Y and DY must have same size";
        return false;
    }
    if (x.size() < 3) {
        message = "N < 3";
        return false;
    }
    if (!StrictlyAscending(x, message)) return false;
    return Store(x, y, dy, message);
}

bool HermiteSpline::SetMonotoneData(const std::vector<double>& x, const std::vector<double>& y,
                                    std::string& message) {
    if (y.size() != x.size()) {
        message = "X and Y must have same size";
        return false;
    }
    if (x.size() < 3) {
        message = "N < 3";
        return false;
    }
    if (!StrictlyAscending(x, message)) return false;
    const std::size_t n = x.size();
    std::vector<double> h(n - 1), delta(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = x[i + 1] - x[i];
        delta[i] = (y[i + 1] - y[i]) / h[i];
    }
    std::vector<double> d;
    if (!MonotoneSlopes(h, delta, d, message)) return false;
    return Store(x, y, d, message);
}

bool HermiteSpline::SetMonotoneDataFwd(const std::vector<double>& x, const std::vector<double>& y,
                                       std::string& message) {
    return SetMonotoneData(x, y, message);
}

bool HermiteSpline::Store(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& dy, std::string& message) {
    const std::size_t n = x.size();
    std::vector<double> c2(n - 1), c3(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = x[i + 1] - x[i];
        const double delta = (y[i + 1] - y[i]) / h;
        // These two solve the conditions that the piece reaches y[i + 1] with slope dy[i + 1] at t
        // = h. With h = 1, delta = 1 and both slopes 0 they are 3 and -2, and 3 - 2 = 1 is the
        // rise.
        c2[i] = (3.0 * delta - 2.0 * dy[i] - dy[i + 1]) / h;
        c3[i] = (dy[i] - 2.0 * delta + dy[i + 1]) / (h * h);
        // On an interval wider than about 1e100 the coefficients over h^2
        // and h^3 underflow (or h^2 overflows) and the piece no longer ends
        // at its node: refused, as its values would be wrong. (Coefficients
        // that are not finite, of nodes too close together, are the
        // callers' to name.)
        const double end = y[i] + h * (dy[i] + h * (c2[i] + h * c3[i]));
        // The slope terms belong in the scale because large slopes can cancel in the sum for end,
        // and their rounding must not count as a miss.
        const double scale = std::abs(y[i]) + std::abs(y[i + 1]) + h * (std::abs(dy[i]) + std::abs(dy[i + 1]));
        // For h = 1e200, a rise from 0 to 1 and zero slopes, c2 underflows to 0 and c3 is divided
        // by infinity, so end is 0 instead of 1 and the piece is refused.
        if (std::isfinite(c2[i]) && std::isfinite(c3[i]) && !(std::abs(end - y[i + 1]) <= 1e-9 * scale)) {
            std::ostringstream text;
            text << "Err: HermiteSpline: the nodes at " << x[i] << " and " << x[i + 1]
                 << " are too far apart for its cubic pieces";
            message = text.str();
            return false;
        }
    }
    // Assigned only after every piece has passed, so a refusal halfway leaves the earlier curve
    // whole.
    m_X = x;
    m_Y = y;
    m_DY = dy;
    m_C2 = std::move(c2);
    m_C3 = std::move(c3);
    return true;
}

bool HermiteSpline::Value(double x, double& value, double& slope, std::string& message) const {
    if (m_X.empty()) {
        message = "Empty grid";
        return false;
    }
    const int n = static_cast<int>(m_X.size());
    int i = 0;
    LocateIndex(m_X, x, i);
    if (i < 0) {
        slope = m_DY[0];
        value = m_Y[0] + m_DY[0] * (x - m_X[0]);
    } else if (i >= n - 1) {
        slope = m_DY[n - 1];
        value = m_Y[n - 1] + m_DY[n - 1] * (x - m_X[n - 1]);
    } else {
        const double t = x - m_X[i];
        value = m_Y[i] + t * (m_DY[i] + t * (m_C2[i] + t * m_C3[i]));
        slope = m_DY[i] + t * (2.0 * m_C2[i] + 3.0 * m_C3[i] * t);
    }
    return true;
}

bool HermiteSpline::MonotoneSlopes(const std::vector<double>& h, const std::vector<double>& delta,
                                   std::vector<double>& d, std::string& message) {
    if (h.size() < 2 || delta.size() != h.size()) {
        message = "Err: MonotoneSlopes: need at least two intervals and one slope per interval";
        return false;
    }
    const std::size_t n = h.size() + 1;
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Past this test both slopes are nonzero with one sign, so dmax is positive and the
        // divisor of out[i] is not 0.
        if (delta[i - 1] * delta[i] <= 0.0) continue;  // extremum or flat: slope 0
        const double hs = h[i - 1] + h[i];
        // The weights add up to 1 and each exceeds 1/3, which keeps the result below three times
        // the smaller slope. Equal widths with slopes 1 and 3 give 1 / (0.5/3 + 0.5) = 1.5.
        const double w1 = (h[i - 1] + hs) / (3.0 * hs);
        const double w2 = (h[i] + hs) / (3.0 * hs);
        const double dmax = std::max(std::abs(delta[i - 1]), std::abs(delta[i]));
        const double dmin = std::min(std::abs(delta[i - 1]), std::abs(delta[i]));
        out[i] = dmin / (w1 * delta[i - 1] / dmax + w2 * delta[i] / dmax);
    }
    EndSlope(h[0], h[1], delta[0], delta[1], out[0], message);
    // The right end is passed mirrored, end interval first; the slopes keep their sign, as a
    // difference quotient is the same read from either side.
    EndSlope(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3], out[n - 1], message);
    d = std::move(out);
    return true;
}

bool HermiteSpline::EndSlope(double h1, double h2, double delta1, double delta2, double& d,
                             std::string& /*message*/) {
    // This is the end slope of the parabola through the three outermost points. When delta1 and
    // delta2 share a sign it stays below twice delta1 in size, so the limit of three is needed
    // only at a turn.
    double slope = ((2.0 * h1 + h2) * delta1 - h1 * delta2) / (h1 + h2);
    if (Sign(slope) != Sign(delta1)) {
        slope = 0.0;
    } else if (Sign(delta1) != Sign(delta2) && std::abs(slope) > std::abs(3.0 * delta1)) {
        slope = 3.0 * delta1;
    }
    d = slope;
    return true;
}
