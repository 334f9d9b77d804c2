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

#include "mortality/fit_once.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"
#include "mortality/one_year_smoothing.h"

class SVMMortBuildMethod : public MortBuildMethod {
public:
    SVMMortBuildMethod() = default;

    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // The smoothed curve answers.
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }

    // Reads m_ExtraInfo; the first failing element ends the reading.
    bool SetExtraInfo(std::string& err);
    // The fitting passes on the raw curve held in m_Curve.
    bool FitRates(std::string& err);
    bool FitProbabilities(std::string& err);

    double Sigma() const { return m_Sigma; }
    double Epsilon() const { return m_Epsilon; }
    double C() const { return m_C; }
    double MinAge() const { return m_MinAge; }
    bool ScaleX() const { return m_ScaleX; }
    bool ScaleY() const { return m_ScaleY; }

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
    bool Fit(one_year_smoothing::OneYearKind kind, std::string& err);

    double m_Sigma = 125.0;
    double m_Epsilon = 0.02;
    double m_C = 2200.0;
    double m_MinAge = 1.0;
    bool m_ScaleX = false;
    bool m_ScaleY = false;
    HybridForceMortBuildMethod m_Curve;
    FitOnce m_FitOnce;
};
