// Build methods that interpolate the grouped numbers directly.
//
// They share the node layout: X_0 is the start of the first row and X_{j+1}
// the end of row j; Num_0 = 0 and Num_{j+1} = Num_j + Number_j. No row is
// dropped (a row of 0 persons gives a flat piece), and a row that starts
// after the previous row's end takes in the gap.
#pragma once

#include <string>
#include <vector>

#include "population/pcurve_build_method.h"

// "CONSTANT_DENSITY": a step density, so a piecewise-linear N(x). An open
// last row is spread up to age 110 (or one year, when it starts at 110 or
// later); there is no tail. A single open row is accepted.
class ConstantDensityPCurveBuildMethod final : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "Empty pcurve"; }
    // "X", "AD", "NUM".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;
    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override;

private:
    std::vector<double> m_X;
    std::vector<double> m_AD;   // density of each interval; the last entry is 0
    std::vector<double> m_Num;
};

// "QUADRATIC_DENSITY": N(x) is the natural cubic spline through (X_j, Num_j),
// so the density is piecewise quadratic (and may dip below 0). An open last
// row gets an exponential tail starting with the spline's slope at the last
// node.
class QuadraticDensityPCurveBuildMethod final : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "Empty pcurve"; }
    // "X", "Number" (Num at the nodes), "dAgeDensity" (the spline's second derivatives).
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;
    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override;

private:
    std::vector<double> m_X;
    std::vector<double> m_Num;
    std::vector<double> m_D2;  // second derivative of the cumulative spline at each node
    OpenTail m_Tail;  // the open last row's tail (m_Tail.open false without one)
};

// "HYBRID_DENSITY": a density linear between node values plus a quadratic
// correction per interior interval that restores the interval's number; the
// first and last closed intervals are linear. An open last row gets an
// exponential tail from the last node's density.
class HybridDensityPCurveBuildMethod final : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "HybridDensityPCurveBuildMethod:: m_X has zero size."; }
    // "X", "AD", "C", "NUM".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;
    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override;

private:
    std::vector<double> m_X;
    std::vector<double> m_AD;  // density at each node
    std::vector<double> m_C;   // curvature of each interval (K - 1 values)
    std::vector<double> m_Num;
    OpenTail m_Tail;  // the open last row's tail (m_Tail.open false without one)
};
