// "HYBRID_EXPONENTIAL": the smooth population curve behind most population
// methods. Its log density is quadratic inside each interval and continuous
// at the nodes, every group total is reproduced, and an open last interval
// gets an exponential tail that holds exactly its number.
#pragma once

#include <string>
#include <vector>

#include "population/pcurve_build_method.h"

// The integral from x0 to x of exp(-[A + (B - A)(t - x0)/h] + (C/2)(t - x0)(t - x1)) dt,
// h = x1 - x0 > 0, in closed form: elementary for C = 0, Dawson's integral for
// C > 0, error functions for C < 0 (scaled complementary error functions when
// both arguments lie far out on opposite sides, where e^(p^2) alone would
// overflow). Finite for every finite C.
double IntegrateHybridExponential(double A, double B, double C, double x0, double x1, double x);

// Within a closed interval j the density is
//   n(x) = n0 exp(-[L_j + (L_{j+1} - L_j)(x - X_j)/h_j] + (C_j/2)(x - X_j)(x - X_{j+1})),
// L = m_Lambda, so n(X_j) = n0 e^(-L_j) at both ends of every interval.
class HybridExponentialPCurveBuildMethod final : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "HybridExponentialPCurveBuildMethod:: m_X has zero size."; }
    // "X", "AD", "LAMBDA", "NUM", "C" and "n0" (one value).
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    // Keeps the rows with Number > 0 (Use plays no part). Fails with "Empty
    // pcurve", "Only one point in PCurveData", "n0 <= 0", the bisection's
    // messages, "Zero density in tail" or "Impossible exponential tail".
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;
    // 0 and 0 below the first node; 0 and the closed total between the last
    // node and the start of the open interval.
    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override;

private:
    // The kept rows, the open interval, the nodes, Num and n0.
    bool SetNodes(const PCurveData& data, std::string& err);
    // The node levels m_Lambda and densities m_AD; every curvature 0.
    void SetLevels();
    // The curvature of interior interval j that makes it hold its number.
    bool SolveCurvature(int j, std::string& err);

    std::vector<double> m_X;       // node ages X_0 < ... < X_{K-1}
    std::vector<double> m_AD;      // density at each node, n0 e^(-L_j)
    std::vector<double> m_Lambda;  // L_j = -ln(n(X_j) / n0)
    std::vector<double> m_Num;     // persons below X_j
    std::vector<double> m_C;       // second derivative of ln n inside interval j (K - 1 values)
    double m_n0 = 0.0;             // mean density of the first interval
    OpenTail m_Tail;               // the open last row's tail (m_Tail.open false without one)
};
