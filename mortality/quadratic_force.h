// "QUADRATIC_FORCE" and "MOD_QUADRATIC_FORCE": the integrated force
// H(x) = -ln l(x) is a cubic spline through the given survival fractions, so
// the force is piecewise quadratic, continuous with a continuous slope,
// except in a node interval where that force would dip below 0, which takes
// a constant force instead (see QuadraticForceSpline). The modified method
// puts the childhood component below the second data age and starts the
// spline's force from the childhood force at the join.
#pragma once

#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "mortality/nidi_childhood.h"

// The spline of H over its nodes and the tail beyond the last node; shared
// by both methods. Node 0 is age 0 (or the join age of the childhood part).
//
// Where the spline's force, the quadratic H' of a node interval, would dip
// below 0 somewhere in the interval (after a steep fall of the force, as
// from the infant rate to childhood), l would rise there: that interval
// takes the constant force (H[i+1] - H[i]) / h instead. H keeps its node
// values, so every node's l stays exact and l stays continuous; the force
// jumps at that interval's ends. The rule reads only the node vectors, so
// a curve restored from them has the same intervals.
class QuadraticForceSpline {
public:
    // Left end of the spline: H''[0] = H''[1], or the force at X[0] fixed.
    struct LeftEnd {
        bool clamped = false;
        double force = 0.0;
    };

    // Nodes (ages ascending, H finite) and the spline's second derivatives:
    // closed data continue H''[N-1] = H''[N-2] and switch to a constant tail
    // at the last force when that is negative; open data solve the tail slope
    // for the open death rate m. openFallback: an unmatchable open rate gives
    // a constant tail at m instead of failing.
    bool Build(const std::vector<double>& x, const std::vector<double>& h, bool open, double m, LeftEnd left,
               bool openFallback, double startYears, const char* who, std::string& err);
    // Restores the node vectors (no constant tail) and applies the rule of
    // the constant-force intervals to them.
    bool Restore(const std::vector<double>& x, const std::vector<double>& h, const std::vector<double>& d2,
                 const std::vector<double>& sf, const std::vector<double>& ssf, std::string& err);

    bool Empty() const { return m_X.empty(); }
    double FirstAge() const { return m_X.front(); }
    // l and person-years from age 0 at x >= X[0] (x may be +infinity).
    bool Eval(double x, double& sf, double& cumYears, std::string& err) const;

    const std::vector<double>& X() const { return m_X; }
    const std::vector<double>& H() const { return m_H; }
    const std::vector<double>& D2() const { return m_D2; }
    const std::vector<double>& S() const { return m_S; }
    const std::vector<double>& SSF() const { return m_SSF; }
    // Whether node interval i (from X[i] to X[i+1]) has the constant force.
    bool ConstantForceInterval(std::size_t i) const { return m_ConstantForce[i]; }

private:
    // The least force of the spline over node interval i.
    double LeastForce(std::size_t i) const;
    // m_ConstantForce from the node vectors.
    void MarkConstantForceIntervals();
    double IntForce(std::size_t i, double x) const;
    double LastForce() const;
    // Person-years from the last node to x, per unit of l there.
    bool TailYears(double x, double& years, std::string& err) const;
    bool IntSurvFrac(std::size_t i, double x, double& years, std::string& err) const;
    bool SolveSecondDerivatives(bool open, double m, LeftEnd left, bool openFallback, std::string& err);

    std::vector<double> m_X, m_H, m_D2, m_S, m_SSF;
    std::vector<bool> m_ConstantForce;  // per node interval: the spline's force dips below 0 there
    bool m_ConstantTail = false;
    double m_TailForce = 0.0;
    const char* m_Who = "QuadraticForceMBM";
};

class QuadraticForceMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return !m_Spline.Empty(); }
    std::string NotBuiltMessage() const override { return "QuadraticForceMortBuildMethod:: m_X has zero size."; }
    // "X", "IntForce", "dForce", "SF", "SSF": the node vectors.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    QuadraticForceSpline m_Spline;
};

class ModQuadraticForceMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return !m_Spline.Empty(); }
    std::string NotBuiltMessage() const override { return "ModQuadraticForceMortBuildMethod:: m_X has zero size."; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    QuadraticForceSpline m_Spline;
    NidiChildhood m_Childhood;
    bool m_FitChildhood = true;  // cleared for good once the data check fails
    bool m_ChildhoodOn = false;  // this build uses the childhood part
    double m_JoinAge = 0.0;
};
