// B-spline basis of order k (degree k - 1) on a set of breakpoints, with
// chosen multiplicities of the end and interior breakpoints in the knots.
#pragma once

#include <string>
#include <vector>

// The first breakpoint is repeated k - left times in the knots, each interior
// one k - interior times and the last k - right times; the basis has
// (number of knots) - k functions. The usual basis is left = right = 0,
// interior = degree: full end multiplicity, simple interior knots, and
// L + degree - 1 functions on L breakpoints.
class BSplines {
public:
    // The usual basis of the given degree.
    explicit BSplines(int degree);
    BSplines(int degree, int left, int interior, int right);

    // Builds the knots from ascending breakpoints (at least two). Fails with
    // "No BSplines for this knot sequence and order" when the knots leave no
    // basis function (the basis is then empty: count 0, the new knots kept,
    // the old breakpoints kept).
    bool SetKnots(const std::vector<double>& breakpoints, std::string& message);

    // Values of all basis functions at x (Cox-de Boor) in values[0 .. count-1]
    // (values is enlarged when shorter). 0 outside the knots; x at the last
    // knot is moved just inside, so the right end belongs to the basis.
    // Fails with "BSplines: less than 2 knots".
    bool Evaluate(double x, std::vector<double>& values, std::string& message) const;
    // Values as Evaluate, and in integrals[i] the integral of basis function
    // i from the first knot to x: 0 left of its support, (t(i+k) - t(i))/k
    // right of it.
    bool EvaluateWithDerivs(double x, std::vector<double>& values, std::vector<double>& integrals,
                            std::string& message) const;

    std::vector<double> GetBreakpoints() const { return m_Breakpoints; }
    const std::vector<double>& GetKnots() const { return m_Knots; }
    int GetCount() const { return m_Count; }
    int GetOrder() const { return m_Order; }

private:
    // Values of every order 1..k at x: levels[o-1][i] = B(i, o)(x).
    std::vector<std::vector<double>> Levels(double x) const;
    // x moved inside when it equals the last knot.
    double Adjusted(double x) const;

    int m_Order;
    int m_LeftReduction;
    int m_InteriorReduction;
    int m_RightReduction;
    int m_Count = 0;
    std::vector<double> m_Breakpoints;
    std::vector<double> m_Knots;
};
