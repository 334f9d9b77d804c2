// Interpolating spline under tension: on each interval f'' - sigma^2 f is
// linear, so the curve lies between the natural cubic spline (sigma -> 0) and
// the broken line through the knots (sigma large). Natural or clamped ends;
// gives the value, the derivative and the integral from the first knot.
#pragma once

#include <string>
#include <vector>

// Use: configure (tension, ends), SetData, then evaluate any number of times.
// Configuration takes effect at the next SetData. The knot integrals are
// built on the first integral request after each SetData and kept.
class TensionSpline {
public:
    // Stores sigma when sigma >= 0; a negative or NaN value is ignored.
    // sigma = 0 gives the cubic spline (the limit of every formula).
    void SetTension(double sigma);
    // Clamp an end to the given first derivative.
    void SetLeftSlope(double slope);
    void SetRightSlope(double slope);
    void SetEndSlopes(double leftSlope, double rightSlope);
    // Zero second derivative at an end.
    void SetLeftNatural();
    void SetRightNatural();
    void SetNatural();

    // Knots x (ascending) and values y; solves for the second derivatives.
    // A single knot, or knots that do not strictly ascend, are accepted, but
    // every evaluation then fails with the Bad x vector message (a zero-width
    // interval would make every second derivative NaN). No knots or unequal
    // sizes fail.
    bool SetData(const std::vector<double>& x, const std::vector<double>& y,
                 std::string& message);

    // Value, derivative and integral from the first knot at x; outside the
    // knots the end pieces are extended.
    bool Evaluate(double x, double& value, double& derivative, double& integral,
                  std::string& message);
    bool ValueAndDeriv(double x, double& value, double& derivative, std::string& message) const;

    // The formulas on the interval from knot i to knot j = i + 1.
    bool Value(int i, int j, double x, double& result, std::string& message) const;
    bool DerivValue(int i, int j, double x, double& result, std::string& message) const;
    bool IntegralValue(int i, int j, double x, double& result, std::string& message) const;
    // Integral from the first knot to x, x in (or beyond) interval (i, j).
    bool Integral(int i, int j, double x, double& result, std::string& message);

    // Row i of the tridiagonal system a z(i-1) + b z(i) + c z(i+1) = d.
    void RowCoefficients(double& a, double& b, double& c, double& d, const std::vector<double>& x,
                         const std::vector<double>& y, int i) const;

    // True until the knot integrals of the current data have been built.
    bool IntegralsStale() const { return m_IntegralsStale; }
    const std::vector<double>& SecondDerivatives() const { return m_Z; }

private:
    // The interval used for x: bisection between the first and last knot.
    void Interval(double x, int& lo, int& hi) const;
    bool CheckInterval(int i, int j, const char* name, double& h, std::string& message) const;
    // The interior coupling of the interval of width h: off-diagonal and
    // diagonal share of the row coefficients.
    double OffDiagonal(double h) const;
    double Diagonal(double h) const;

    bool m_LeftNatural = true;
    bool m_RightNatural = true;
    std::vector<double> m_X;
    std::vector<double> m_Y;
    std::vector<double> m_Z;
    double m_Tension = 1.0;
    double m_LeftSlope = 0.0;
    double m_RightSlope = 0.0;
    bool m_IntegralsStale = true;
    std::vector<double> m_KnotIntegrals;
    // Some interval of the knots is not of positive finite width.
    bool m_BadKnots = false;
};
