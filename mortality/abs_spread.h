// "ABS_SPREAD": a spread in the force of mortality over another mortality
// curve, the reference, named by handle in the first extra-info element
// (taken whole; later elements are ignored) and read through DeathProb when
// the method builds. The reference's one-year probabilities at whole ages
// are adjusted by each data interval's spread and above the data by the
// open spread (see mortality/spread.h); the grid ends at ten expectations
// of life beyond the data, at most at 120.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"

class AbsSpreadMortBuildMethod final : public MortBuildMethod {
public:
    // "Empty curve" without nodes; openYears that are not positive leave no
    // open spread to solve (the last interval's continues).
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Curve != nullptr; }
    std::string NotBuiltMessage() const override { return "Mort curve has not been built"; }

    // The reference from the first extra-info element, when there is one.
    bool SetExtraInfo(std::string& err);

    // The spreads of the last build's data intervals, and its open spread.
    const std::vector<double>& Spreads() const { return m_Spreads; }
    double OpenSpread() const { return m_OpenSpread; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    std::string m_Reference;
    // What a successful build leaves; a failing build does not touch it.
    std::unique_ptr<HybridForceMortBuildMethod> m_Curve;
    std::vector<double> m_Spreads;
    double m_OpenSpread = 0.0;
};
