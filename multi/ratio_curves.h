// Splitting a total survival curve among causes (or destinations) by the
// shares of each interval's decrements, over plain arrays so that the
// decrement and the transition methods share one set of formulas.
//
// Table ages a_0 <= ... <= a_(n-1); S_i the total survival fraction at a_i;
// r_(i,k) the share of cause k among the decrements of row i's interval
// [a_i, a_(i+1)) (the last row's interval is open), each row summing to 1.
// For a survival level s = S(x):
//   l_k(x)  = the part of S(x) that will leave by cause k (sum over k: S(x));
//   SD_k(x) = the survival fraction if cause k acted alone (product: S(x)).
// Every query takes j, the interval index of x in the ages (LocateIndex:
// -1 below a_0, n-1 above a_(n-1)), and s. Below a_0 the first row's
// shares, or the first node values, apply down to age 0 (S = 1).
#pragma once

#include <vector>

using RatioRows = std::vector<std::vector<double>>;

struct RatioTable {
    std::vector<double> ages;  // a_i
    std::vector<double> sf;    // S_i
    RatioRows ratios;          // r_(i,k), n rows of K
    RatioRows survivors;       // l_k(a_i): sum over rows j >= i of r_(j,k) (S_j - S_(j+1)), S_n = 0
};

// l_k(a_i) from the survival fractions and shares.
RatioRows CumulativeSurvivors(const std::vector<double>& sf, const RatioRows& ratios);

// exp(c ln(s / from)): 1 when c = 0 or when the step starts at from = 0,
// and at s = 0 the limit (0 for c > 0), so that no 0 * infinity arises.
double PowerStep(double c, double s, double from);

// Each cause's force is the fixed share r_(j,k) of the total force within
// an interval: l_k = l_k(a_(j+1)) + r (s - S_(j+1)) and SD_k(x) = SD_k(a_j) (s / S_j)^r.
class ConstantRatioCurve {
public:
    void Build(RatioTable table);
    void SurvFracs(int j, double s, std::vector<double>& out) const;
    void SDSurvFracs(int j, double s, std::vector<double>& out) const;
    int Causes() const { return m_Table.ratios.empty() ? 0 : static_cast<int>(m_Table.ratios.front().size()); }
    const RatioTable& Table() const { return m_Table; }

private:
    RatioTable m_Table;
    RatioRows m_SDSF;  // SD_k(a_i)
};

// The share rho_k(u), as a function of the survival level u, is continuous:
// within row i's interval rho = R_(i+1) + (u - S_(i+1)) (R_i - R_(i+1)) / D_i
// + C_i (u - S_i)(u - S_(i+1)) with D_i = S_i - S_(i+1), where the node values
// R_i interpolate the neighbouring rows' shares by their deaths and the
// curvature C_i makes the average over the interval's deaths r_i. Below
// a_0 rho = R_0; in the open interval it runs linearly in u from R_(n-1)
// at a_(n-1) to E when everybody has left. l_k integrates rho du and
// ln SD_k integrates rho du / u.
//
// A one-row table is the constant split (R_0 = E = r_0). An interval
// without decrements (D_i = 0, or S_(n-1) = 0 for the open one) has
// curvature 0, and inside it l_k stays at l_k(a_(i+1)) and SD_k does not
// change; a node between two such intervals takes the mean of its rows.
class HybridRatioCurve {
public:
    void Build(RatioTable table);
    void SurvFracs(int j, double s, std::vector<double>& out) const;
    void SDSurvFracs(int j, double s, std::vector<double>& out) const;
    // The factors SD_k(x) / SD_k(a_j) (j >= 0), or SD_k(x) for j = -1.
    void SDStepFactors(int j, double s, std::vector<double>& out) const;
    int Causes() const { return static_cast<int>(m_EndRatios.size()); }
    const RatioTable& Table() const { return m_Table; }
    const RatioRows& NodeRatios() const { return m_NodeRatios; }
    const std::vector<double>& EndRatios() const { return m_EndRatios; }
    const RatioRows& Curvature() const { return m_Curvature; }

private:
    RatioTable m_Table;
    RatioRows m_NodeRatios;          // R_(i,k)
    std::vector<double> m_EndRatios;  // E_k
    RatioRows m_Curvature;            // C_(i,k); rows 0 and n-1 are 0
    RatioRows m_SDSF;                 // SD_k(a_i)
};

// rho piecewise linear in u through node values R with R_(n-1) = r_(n-1)
// and R_i = 2 r_i - R_(i+1); it has no single-decrement values.
class LinearRatioCurve {
public:
    void Build(RatioTable table);
    void SurvFracs(int j, double s, std::vector<double>& out) const;
    int Causes() const { return m_Table.ratios.empty() ? 0 : static_cast<int>(m_Table.ratios.front().size()); }

private:
    RatioTable m_Table;
    RatioRows m_NodeRatios;
};
