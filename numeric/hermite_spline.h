// Piecewise cubic Hermite interpolation: through given points with given
// slopes, or with shape-preserving slopes that keep monotone data monotone.
#pragma once

#include <string>
#include <vector>

// On interval i (t = x - x_i) the curve is
// y_i + m_DY[i] t + m_C2[i] t^2 + m_C3[i] t^3; outside the knots it goes on
// as the straight lines with the end slopes. Usable after a successful
// SetData or SetMonotoneData; a failed call keeps the previous contents.
class HermiteSpline {
public:
    // Through (x, y) with slopes dy; needs equal sizes and at least 3 points
    // ("X, Y and DY must have same size", "N < 3"), x finite and strictly
    // ascending, and nodes near enough that each piece's coefficients still
    // end it at its node ("Err: HermiteSpline: the nodes at a and b are too
    // far apart for its cubic pieces", about 1e100 apart).
    bool SetData(const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& dy, std::string& message);
    // Through (x, y) with the slopes of MonotoneSlopes ("X and Y must have
    // same size", "N < 3"; x as for SetData).
    bool SetMonotoneData(const std::vector<double>& x, const std::vector<double>& y,
                         std::string& message);
    // The same operation under the name the quadratic fertility method uses.
    bool SetMonotoneDataFwd(const std::vector<double>& x, const std::vector<double>& y,
                            std::string& message);
    // Value and slope at x; "Empty grid" before any data.
    bool Value(double x, double& value, double& slope, std::string& message) const;

    // Shape-preserving slopes d (n = h.size() + 1 values) from the interval
    // widths h and slopes delta: Brodlie's weighted harmonic mean inside, 0 at
    // a local extremum or next to a flat interval, EndSlope at the ends.
    // Needs at least two intervals and as many slopes as widths.
    static bool MonotoneSlopes(const std::vector<double>& h, const std::vector<double>& delta,
                               std::vector<double>& d, std::string& message);
    // Three-point end slope from the end interval (h1, delta1) and its
    // neighbour (h2, delta2), set to 0 when its sign differs from delta1 and
    // limited to 3*delta1 when the data turn (a zero delta2 counts as a turn).
    static bool EndSlope(double h1, double h2, double delta1, double delta2, double& d,
                         std::string& message);

private:
    // The pieces' coefficients, kept only when every piece ends at its node
    // (else a message naming the interval).
    bool Store(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& dy,
               std::string& message);

    std::vector<double> m_X;
    std::vector<double> m_Y;
    std::vector<double> m_C3;
    std::vector<double> m_C2;
    std::vector<double> m_DY;
};
