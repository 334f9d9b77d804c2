// The hybrid curve: a continuous intensity (a force of mortality, a
// migration intensity) through survival fractions given at node ages. Within
// interval i, from node X_i to X_(i+1) with h = X_(i+1) - X_i and t = x - X_i,
//
//   mu(x) = (1 - t/h) mu_i + (t/h) mu_(i+1) - (K_i/2) (h t - t^2),
//
// continuous at the nodes, the curvature K_i sized so that the interval
// reproduces its drop in survival exactly; S(x) = S_i exp(-I_i(x)), I_i the
// integral of mu from X_i. Beyond the last node mu continues as a straight
// line. When the data end in an open interval, the last node value and the
// slope of that line are solved so that the open interval holds its
// person-years and mu has a continuous slope at the last node; for closed
// data the slope is a chord of the node values (TailSlope).
//
// The curve has an origin (the age of its first node) and a radix (the
// survival fraction there); the nodes are held relative to both.
#pragma once

#include <string>
#include <vector>

// The nodes of a curve and its tail: what a build fills, what a parameter
// table shows, and what a build from rates solves in place.
struct HybridNodes {
    std::vector<double> x;          // node ages relative to the origin, x[0] = 0
    std::vector<double> sf;         // survival fractions relative to the radix, sf[0] = 1
    std::vector<double> intensity;  // mu at each node
    std::vector<double> curvature;  // K_i of interval i; the last entry belongs to no interval
    std::vector<double> ssf;        // person-years from node 0 to each node, relative to the radix
    bool open = false;              // the data ended in an open interval
    double openRate = 0.0;          // decrements per person-year of the open interval
    double tailSlope = 0.0;         // solved slope of an open tail
};

// What the families that use the curve do differently: the test that
// replaces an open tail whose last closed interval dips below 0, the order
// of the floating-point operations, and the words of their messages.
struct HybridCurvePolicy {
    enum class DipTest {
        // mu below 0 anywhere inside the interval: at the turning point of a
        // convex quadratic, else at either end.
        kAnywhere,
        // mu at the turning point, when it lies inside the interval, below 0
        // (by mu_i - K t*^2 / 2, t* the turning point).
        kTurningPoint,
    };
    DipTest dipTest;
    // The order of the operations in the curvature, 12 (mean of the ends -
    // mean) / h^2, in the upper term of the integrated intensity, mu_(i+1)
    // t^2 / 2h, and in the integrated tail intensity. Both orders compute the
    // same formulas; each family keeps the one its results were computed
    // with, so that they stay the same to the last digit.
    enum class Order {
        kScaleLast,   // 12 (...) / h^2, (t^2 / 2h) mu, t (mu + b t / 2)
        kScaleFirst,  // 12 / h^2 (...), mu t t / 2h, mu t + b t^2 / 2
    };
    Order order;
    // Prefixes the message of a failed person-years integral.
    const char* integralFailure;
    // The message of a tail that gives no finite person-years lived (or has
    // a negative slope), from the last node's age, its intensity and the
    // tail slope.
    std::string (*tailFailure)(double age, double intensity, double slope);
    // The message of an open rate that is not a positive number.
    std::string (*openRateFailure)(double rate);
};

class HybridCurve {
public:
    explicit HybridCurve(const HybridCurvePolicy& policy) : m_Policy(&policy) {}

    // Builds from the finite node ages x (ascending, finite) and survival
    // fractions sf (positive), whose first entries are the origin and the
    // radix; open says whether the data go on in an open interval with
    // openYears person-years (positive, in the units of sf). Needs two nodes.
    // Callers check the nodes and the person-years with their own messages.
    bool Build(const std::vector<double>& x, const std::vector<double>& sf, bool open, double openYears,
               std::string& err);
    // n nodes at origin 0 with radix 1, intensities, curvatures and
    // person-years zero, node 0 at age 0 with survival 1, the open flag set
    // and no open rate or slope yet: the start of a build that solves the
    // node values itself (from rates) in EditNodes().
    void Reset(int n, bool open);
    // Nodes from a parameter table, at origin 0 with radix 1 (the vectors of
    // one length, at least 2; ages finite and ascending from 0).
    void Restore(HybridNodes nodes);

    // At age x (not NaN) of a built curve: the survival fraction, the
    // person-years lived from the origin to x and the derivative of the
    // survival fraction (-mu S), in the units of the radix. Before the origin
    // all three are 0; at +infinity the person-years are the total.
    bool Evaluate(double x, double& sf, double& cumYears, double& dsf, std::string& err) const;

    // Ages t below are relative to the origin. Interval i runs from node i to
    // node i+1; i = n-1 is the tail beyond the last node.
    double Intensity(int i, double t) const;
    // The integral of mu from node i to t.
    double IntIntensity(int i, double t) const;
    // The relative survival fraction at t in interval i.
    double SurvivalIn(int i, double t) const;
    // The slope of mu beyond the last node: solved for an open curve; for a
    // closed one the chord of the last two node values, or when that falls,
    // the first chord to node n-5, n-6, ..., 0 that does not fall; never
    // below 0.
    double TailSlope() const;
    // Relative person-years from the last node to t (t may be +infinity), in
    // closed form.
    bool TailYears(double t, double& years, std::string& err) const;
    // Relative person-years from node i to t; beyond the last node the tail.
    bool IntSurvFrac(int i, double t, double& years, std::string& err) const;
    // Chooses the last node value, the curvature of the last closed interval
    // and the tail slope so that S at the last node is sLast, the slope of mu
    // is continuous there and the tail lives 1/openRate years per survivor.
    // When that fails the tail is the constant openRate. With check, either
    // that dips below 0 in the last closed interval (as the policy tests it)
    // is replaced, where possible, by one whose last node value is the
    // interval's mean, with a tail slope above 1 where one up to 1 does not
    // bring the open interval's years down to 1/openRate (for an interval
    // without decrements, 0 with the tail slope pi openRate^2 / 2). Fails
    // only for an open rate that is not positive.
    bool SolveOpenTail(double sLast, bool check, std::string& err);
    // ssf from the node intervals.
    bool CumulateYears(std::string& err);

    // Number of finite nodes (0 before a build).
    int NodeCount() const { return static_cast<int>(m_Nodes.x.size()); }
    const HybridNodes& Nodes() const { return m_Nodes; }
    // For builds that solve node values in place; the vectors keep their length.
    HybridNodes& EditNodes() { return m_Nodes; }
    double Origin() const { return m_Origin; }

private:
    // Intensities and curvatures from the node ages and fractions in place.
    bool Shape(double openYears, std::string& err);
    bool DipsBelowZero(int i) const;

    const HybridCurvePolicy* m_Policy;
    double m_Origin = 0.0;
    double m_Radix = 1.0;
    HybridNodes m_Nodes;
};
