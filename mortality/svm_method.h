// "SVM": smooths a mortality schedule by support-vector regression of the
// log one-year death rates (or, built from survival fractions, log one-year
// death probabilities) on age 0 .. 110. A hybrid-force curve first holds the
// raw data, then the model's one-year values, and answers every query.
//
// Extra info, each element a text KEY=value: "MINAGE" (first replaced age,
// at most 60 takes effect; default 1), "SIGMA" (kernel width, gamma =
// 1 / SIGMA; default 125), "EPSILON" (tube half-width; 0.02), "C" (cost;
// 2200), "SCALEX" and "SCALEY" (a number, non-zero standardises the ages or
// the log values; off). Settings persist between builds.
#pragma once

#include <string>
#include <vector>

#include "mortality/one_year_smoothing.h"

class SVMMortBuildMethod final : public OneYearSmootherMortBuildMethod<SVMMortBuildMethod> {
public:
    SVMMortBuildMethod() : OneYearSmootherMortBuildMethod("SVMMortBuildMethod: preprocessing failed.") {}

    double Sigma() const { return m_Sigma; }
    double Epsilon() const { return m_Epsilon; }
    double C() const { return m_C; }
    double MinAge() const { return m_MinAge; }
    bool ScaleX() const { return m_ScaleX; }
    bool ScaleY() const { return m_ScaleY; }

protected:
    // Reads m_ExtraInfo; the first failing element ends the reading.
    bool ReadExtraInfo(std::string& err) override;
    // The model's one-year values from the smoothing start on.
    bool Smooth(one_year_smoothing::OneYearKind kind, std::string& err) override;

private:
    double m_Sigma = 125.0;
    double m_Epsilon = 0.02;
    double m_C = 2200.0;
    double m_MinAge = 1.0;
    bool m_ScaleX = false;
    bool m_ScaleY = false;
};
