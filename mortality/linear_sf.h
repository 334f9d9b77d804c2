// Node interpolators of the survival fraction: "LINEAR_SF" (l linear
// between nodes, deaths spread evenly, switching to a constant force from
// the first interval where the death rate is too high for a straight line)
// and "LINEAR_INVSF" (1/l linear, a force falling within each interval).
// Beyond the last finite node both continue with a constant force.
#pragma once

#include <string>
#include <vector>

#include "mortality/mort_build_method.h"

class LinearSurvFracMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // The curve that a build from the rates of [0, 1), [1, 2), ... reaches,
    // without its bootstrap: before the switch row (the first rate of at
    // least 1.9) l(i+1) = l(i) (2 - m_i) / (2 + m_i), where the line through
    // the nodes has rate m_i; from it on l(i+1) = l(i) exp(-m_i). The rates
    // must be finite and not negative; beyond the last row the last
    // interval's force continues.
    bool BuildFromOneYearRates(const std::vector<double>& rates, std::string& err);
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "LinearSurvFracMortBuildMethod:: m_X has zero size."; }

protected:
    // From the first row whose rate times its length reaches 1.9 (an open row
    // always does), intervals use a constant force; then the bootstrap.
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    bool Exponential(std::size_t interval) const {
        return m_SwitchRow >= 0 && static_cast<int>(interval) >= m_SwitchRow;
    }

    std::vector<double> m_X;    // node ages, the first 0
    std::vector<double> m_SF;   // l at the nodes, the first 1
    std::vector<double> m_SSF;  // person-years from 0 to each node
    int m_SwitchRow = -1;       // first constant-force interval; -1 for none
    double m_OpenForce = 0.0;   // force beyond the last node
};

class LinearInvSurvFracMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "LinearInvSurvFracMortBuildMethod:: m_X has zero size."; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    std::vector<double> m_X;
    std::vector<double> m_SF;
    std::vector<double> m_SSF;
    double m_OpenForce = 0.0;
};
