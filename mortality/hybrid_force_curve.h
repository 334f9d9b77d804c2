// The hybrid-force curve: the hybrid curve of numeric/hybrid_curve.h as a
// force of mortality through survival fractions given at node ages, with the
// mortality family's checks and messages. Within each interval between nodes
// the force is the straight line between the two node forces plus a parabola
// that vanishes at both nodes (the interval's curvature K), sized so that the
// interval reproduces the given drop in survival exactly:
//
//   mu(x) = (1 - t/h) F[i] + (t/h) F[i+1] - (K[i]/2) (h t - t^2),  t = x - X[i].
//
// Beyond the last node the force continues as a straight line. When the data
// end in an open interval, the last node force and the slope of that line are
// solved so that the open interval holds its person-years and the force has a
// continuous slope at the last node; a solution whose force would dip below 0
// anywhere in the last interval keeps that interval's mean force instead.
//
// This free-standing form has an arbitrary origin (the first node age) and
// radix (the survival fraction there); the "HYBRID_FORCE" build method holds
// one anchored at age 0 with l(0) = 1.
#pragma once

#include <string>
#include <vector>

#include "numeric/hybrid_curve.h"

class HybridForce : public HybridCurve {
public:
    HybridForce();

    // Builds from ascending node ages xend (the last may be +infinity: the
    // open interval) and the survival fractions sf there; openYears are the
    // person-years lived beyond the last finite node, in the units of sf, and
    // are read only for an open curve. Needs two finite nodes; node ages must
    // be finite and ascend, survival fractions must be positive, and open
    // person-years positive.
    bool ExtrapFromSF(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                      double openYears);
    // At age x: the survival fraction, the person-years lived from the origin
    // to x and the derivative of the survival fraction (-mu S), all in the
    // units of the given fractions. Before the origin all three are 0; at
    // +infinity the person-years are the total (which a tail without force
    // cannot give: that fails with a message).
    bool SF(double x, double& sf, double& cumYears, double& dsf, std::string& err) const;

    // The force of interval i at t (relative to the origin), and its integral
    // from node i to t.
    double Force(int i, double t) const { return Intensity(i, t); }
    double IntForce(int i, double t) const { return IntIntensity(i, t); }
};
