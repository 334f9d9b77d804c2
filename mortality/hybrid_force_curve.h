// The hybrid-force curve: a continuous force of mortality through survival
// fractions given at node ages. Within each interval between nodes the force
// is the straight line between the two node forces plus a parabola that
// vanishes at both nodes (the interval's curvature K), sized so that the
// interval reproduces the given drop in survival exactly:
//
//   mu(x) = (1 - t/h) F[i] + (t/h) F[i+1] - (K[i]/2) (h t - t^2),  t = x - X[i].
//
// Beyond the last node the force continues as a straight line. When the data
// end in an open interval, the last node force and the slope of that line are
// solved so that the open interval holds its person-years and the force has a
// continuous slope at the last node.
//
// This free-standing form has an arbitrary origin (the first node age) and
// radix (the survival fraction there); the "HYBRID_FORCE" build method holds
// one anchored at age 0 with l(0) = 1.
#pragma once

#include <string>
#include <vector>

class HybridForce {
public:
    HybridForce() = default;

    // Builds from ascending node ages xend (the last may be +infinity: the
    // open interval) and the survival fractions sf there; openYears are the
    // person-years lived beyond the last finite node, in the units of sf, and
    // are read only for an open curve. Needs two finite nodes; node ages must
    // be finite and ascend, survival fractions must be positive, and open
    // person-years positive. A failed build leaves the curve unusable until
    // the next build.
    bool ExtrapFromSF(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                      double openYears);
    // At age x: the survival fraction, the person-years lived from the origin
    // to x and the derivative of the survival fraction (-mu S), all in the
    // units of the given fractions. Before the origin all three are 0; at
    // +infinity the person-years are the total (which a tail without force
    // cannot give: that fails with a message).
    bool SF(double x, double& sf, double& cumYears, double& dsf, std::string& err) const;

    // Ages t below are relative to the origin. Interval i runs from node i to
    // node i+1; i = n-1 is the tail beyond the last node.
    double Force(int i, double t) const;
    // The integral of the force from node i to t.
    double IntForce(int i, double t) const;
    // The slope of the force beyond the last node: solved for an open curve;
    // for a closed one the chord of the last two node forces, or when that
    // falls, the first rising chord to node n-5, n-6, ..., 0; never below 0.
    double TailSlope() const;
    // Person-years from the last node to t (t may be +infinity), relative to
    // the radix, in closed form.
    bool TailYears(double t, double& years, std::string& err) const;
    // Person-years from node i to t (relative); the tail beyond the last node.
    bool IntSurvFrac(int i, double t, double& years, std::string& err) const;
    // Chooses the last node force F[n-1], the curvature of the last interval
    // and the tail slope so that S at the last node is sLast, the force's
    // slope is continuous there and the tail lives 1/m_OpenRate years per
    // survivor. When that fails the tail is the constant force m_OpenRate.
    // With check, a solution whose force dips below 0 inside the last
    // interval is replaced, where possible, by one with F[n-1] equal to the
    // interval's mean force. Fails only for an open rate that is not positive.
    bool SolveOpenTail(double sLast, std::string& err, bool check);

    // Number of finite nodes (0 before a build).
    int NodeCount() const { return static_cast<int>(m_X.size()); }

private:
    friend class HybridForceMortBuildMethod;

    // Resizes the node vectors (their contents are overwritten by a build).
    void Resize(int n);
    // Node forces, curvatures, the open tail and the person-years from the
    // node ages and survival fractions already in m_X and m_SF.
    bool BuildFromNodes(double openYears, std::string& err);
    // m_SSF from the node intervals.
    bool CumulateYears(std::string& err);
    // Whether the force of interval i falls below 0 strictly inside it.
    bool DipsBelowZero(int i) const;

    double m_X0 = 0.0;   // origin: the first node age
    double m_SF0 = 1.0;  // survival fraction at the origin; the others are relative to it
    bool m_Open = false;
    double m_OpenRate = 0.0;   // deaths per person-year of the open interval
    double m_TailSlope = 0.0;  // solved slope of the open tail
    std::vector<double> m_X;          // node ages relative to the origin, m_X[0] = 0
    std::vector<double> m_SF;         // relative survival fractions, m_SF[0] = 1
    std::vector<double> m_Force;      // force at each node
    std::vector<double> m_Curvature;  // entry i: interval i to i+1; the last is unused
    std::vector<double> m_SSF;        // relative person-years from node 0 to node i
};
