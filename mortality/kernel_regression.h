// "KERNEL_REGRESSION": smooths a mortality schedule by local polynomial
// (kernel) regression of the log one-year death rates (or, built from
// survival fractions, log one-year death probabilities) on age 0 .. 110.
// A hybrid-force curve first holds the raw data, then the smoothed one-year
// values, and answers every query.
//
// Extra info, each element a text KEY=value: "MINAGE" (first smoothed age,
// at most 60 takes effect; default 1), "DEGREE" (default 1), "KERNEL"
// (default "GAUSSIAN") and "BANDWIDTH" (a number is a fixed bandwidth, other
// text a selector name; default "ROT"). Settings persist between builds.
#pragma once

#include <string>
#include <vector>

#include "mortality/fit_once.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"
#include "mortality/one_year_smoothing.h"

inline constexpr const char* kKernelRegressionDefaultKernel = "GAUSSIAN";
inline constexpr const char* kKernelRegressionDefaultBandwidth = "ROT";

class LPolyMortBuildMethod : public MortBuildMethod {
public:
    LPolyMortBuildMethod() = default;

    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // The smoothed curve answers.
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }

    // Reads m_ExtraInfo; the first failing element ends the reading.
    bool SetExtraInfo(std::string& err);
    // The smoothing passes on the raw curve held in m_Curve.
    bool SmoothRates(std::string& err);
    bool SmoothProbabilities(std::string& err);

    int Degree() const { return m_Degree; }
    const std::string& KernelName() const { return m_KernelName; }
    const std::string& BandwidthText() const { return m_BandwidthText; }
    double MinAge() const { return m_MinAge; }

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
    bool Smooth(one_year_smoothing::OneYearKind kind, std::string& err);

    int m_Degree = 1;
    std::string m_KernelName = kKernelRegressionDefaultKernel;
    std::string m_BandwidthText = kKernelRegressionDefaultBandwidth;
    double m_MinAge = 1.0;
    HybridForceMortBuildMethod m_Curve;
    FitOnce m_FitOnce;
};
