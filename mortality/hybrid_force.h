// "HYBRID_FORCE": the hybrid-force curve anchored at age 0 with l(0) = 1,
// built from survival fractions or straight from death rates. Nearly every
// mortality law and smoother hands its fitted one-year values to one of
// these and answers its queries from it.
#pragma once

#include <string>
#include <vector>

#include "mortality/hybrid_force_curve.h"
#include "mortality/mort_build_method.h"

class HybridForceMortBuildMethod : public MortBuildMethod {
public:
    HybridForceMortBuildMethod() = default;

    // Nodes at age 0 (l = 1) and at each given age; an infinite last age is
    // the open interval, whose person-years are openYears.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // Survival fractions of the constant-force curve of the same rates.
    bool InitSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                      double& openYears, std::string& err) override;
    bool IsBuilt() const override { return m_Curve.NodeCount() != 0; }
    std::string NotBuiltMessage() const override { return "HybridForceMortBuildMethod:: m_X has zero size."; }
    // The rows "X", "SF", "Force", "Curvature" and "SSF" (one value per
    // node), then the tail: "Open" (1 or 0), "OpenRate" and "TailSlope".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Restores the curve from those rows. The three tail rows are optional:
    // without them the curve is closed. Needs at least two nodes, the first
    // at age 0, ages ascending.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    // Solves each age interval in turn so that the curve reproduces its
    // death rate exactly over the data interval itself (rows may leave gaps,
    // never overlap); an open last row gives the tail its rate. The rate of
    // an open row must be positive.
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // l(x) and the person-years from 0 to x.
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    enum class Unknown { LowerForce, Curvature, UpperForce };

    // Newton's method on the unknown of node interval i so that the data
    // interval [a, b] inside it has death rate m: rate times person-years
    // equals deaths. The unknowns are F[i], K[i] and F[i+1].
    bool SolveInterval(Unknown unknown, int i, double m, double a, double b, std::string& err);
    bool SolveLoForce(int i, double m, double a, double b, std::string& err);
    bool SolveCurvature(int i, double m, double a, double b, std::string& err);
    bool SolveHiForce(int i, double m, double a, double b, std::string& err);
    // The last finite interval i of open data, whose row [a, X[i+1]) has rate
    // m: a fixed point on the survival at X[i+1], each pass solving the open
    // tail for the rate m_OpenRate; the node's survival is the point found.
    bool SolveForceCurveFromDR(int i, double m, double a, std::string& err);
    // The derivative of the person-years from node i to t with respect to
    // the unknown.
    bool IntDSurvFrac(Unknown unknown, int i, double t, double& out, std::string& err) const;
    // The derivative of IntForce(i, t) with respect to the unknown.
    double DIntForce(Unknown unknown, int i, double t) const;

    HybridForce m_Curve;
};
