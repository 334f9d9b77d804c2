// "SMOOTHED_ASDR": smooths the single-year death rates of a hybrid-force
// curve by a P-spline of their logarithms from age 1 up, then rebuilds the
// hybrid-force curve from the smoothed rates. That inner curve answers
// every query.
#pragma once

#include <string>
#include <vector>

#include "mortality/fit_once.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"

class PSplineMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // The smoothed curve answers.
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }

protected:
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // The bootstrap, of which only the first BuildFromSF smooths; the later
    // ones keep that smoothed curve.
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    // The builds themselves, on this object, which a failure leaves half built.
    bool BuildFromRates(const MortData& data, std::string& err);
    bool BuildFromSurvival(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                           std::string& err);
    // From the first curve: the rates of ages 0 .. 110, smoothed from
    // m_SmoothFromAge on, rebuild the curve.
    bool Smooth(std::string& err);

    double m_SmoothFromAge = 1.0;
    HybridForceMortBuildMethod m_Curve;
    FitOnce m_FitOnce;
};
