// The constant-force mortality curve: the force of mortality is constant
// between consecutive node ages, so l(x) falls exponentially within each
// interval. Registered as "CONSTANT_FORCE"; other methods also use it as a
// plain local object.
#pragma once

#include <string>
#include <vector>

#include "mortality/mort_build_method.h"

class ConstantForceMortBuildMethod : public MortBuildMethod {
public:
    ConstantForceMortBuildMethod() = default;

    // Force -ln(sf[i] / sf[i-1]) / (xend[i] - xend[i-1]) per interval; an
    // infinite last node needs sf = 0 there and positive openYears, and gets
    // the force l(last finite node) / openYears.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override;
    // "ConsantForceMortBuildMethod::SF: m_Xend has zero size."
    std::string NotBuiltMessage() const override;
    // The keys "Xend", "Force", "SF" and "SSF" (node ages, forces, l and
    // cumulative years at the nodes), as real values.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    bool GetSFNodes(std::vector<double>& xend, std::vector<double>& sf, std::string& err) const;

protected:
    // Each row's rate is the force from the previous row's end (age 0 for
    // the first row) to its own end, so it covers a gap before the row.
    // Fails on a row that starts before the previous end, and on a rate of
    // an open row that is not positive.
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // l(x) and its integral from 0; beyond a finite last node the last force
    // continues.
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;
    bool DoSFPair(double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1, std::string& err) const override;

private:
    // l(x) and its integral from 0 for x in interval j of the node ages, as
    // LocateIndex gives it.
    void SFInInterval(int j, double x, double& sf, double& cumYears) const;
    std::vector<double> m_Xend;
    std::vector<double> m_Force;
    std::vector<double> m_SF;
    std::vector<double> m_SSF;
};

// A constant-force tail that extrapolates a survival curve beyond its last
// node: l(x) = s0 exp(-mu (x - x0)).
class ConstantForce {
public:
    // x0, s0 at the last finite node; mu from the open interval's years
    // (s0 / openYears) or else from the last two nodes.
    bool Fit(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err, double openYears);
    bool CheckTail(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                   double openYears) const;
    bool SurvFrac(double x, double& result, std::string& err) const;
    bool SurvFracDeriv(double x, double& result, std::string& err) const;
    // The integral of l from a to b.
    bool IntSurvFrac(double a, double b, double& result, std::string& err) const;

private:
    double m_X0 = 0.0;
    double m_S0 = 0.0;
    double m_Mu = 0.0;
};
