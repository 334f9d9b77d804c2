// "SMOOTHED_ASDR": smooths the single-year death rates of a hybrid-force
// curve by a P-spline of their logarithms from age 1 up, then rebuilds the
// hybrid-force curve from the smoothed rates. That inner curve answers
// every query.
#pragma once

#include <string>
#include <vector>

#include "mortality/one_year_smoothing.h"

class PSplineMortBuildMethod final : public OneYearSmootherMortBuildMethod<PSplineMortBuildMethod> {
public:
    PSplineMortBuildMethod() : OneYearSmootherMortBuildMethod("PSplineMortBuildMethod: preprocessing failed.") {}

protected:
    // From the raw curve, whatever the data: its rates of ages 0 .. 110,
    // smoothed from m_SmoothFromAge on, rebuild the curve. No extra info.
    bool Smooth(one_year_smoothing::OneYearKind kind, std::string& err) override;

private:
    double m_SmoothFromAge = 1.0;
};
