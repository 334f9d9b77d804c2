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

#include "mortality/one_year_smoothing.h"

inline constexpr const char* kKernelRegressionDefaultKernel = "GAUSSIAN";
inline constexpr const char* kKernelRegressionDefaultBandwidth = "ROT";

class LPolyMortBuildMethod final : public OneYearSmootherMortBuildMethod<LPolyMortBuildMethod> {
public:
    LPolyMortBuildMethod() : OneYearSmootherMortBuildMethod("LPolyMortBuildMethod: preprocessing failed.") {}

    int Degree() const { return m_Degree; }
    const std::string& KernelName() const { return m_KernelName; }
    const std::string& BandwidthText() const { return m_BandwidthText; }
    double MinAge() const { return m_MinAge; }

protected:
    // Reads m_ExtraInfo; the first failing element ends the reading.
    bool ReadExtraInfo(std::string& err) override;
    bool Smooth(one_year_smoothing::OneYearKind kind, std::string& err) override;

private:
    int m_Degree = 1;
    std::string m_KernelName = kKernelRegressionDefaultKernel;
    std::string m_BandwidthText = kKernelRegressionDefaultBandwidth;
    double m_MinAge = 1.0;
};
