// "BRASS": the Brass relational logit model. The logit of the survival
// curve, Y(x) = 1/2 ln((1 - l(x)) / l(x)), is a straight line in the logit
// Ys(x) of a standard curve: Y = Alpha + Beta Ys. Alpha and Beta are the
// least-squares line through the data's nodes; the survival of the line at
// the whole ages 0 .. 120 (those strictly between 0 and 1) go to a
// hybrid-force curve, which answers every query.
//
// Extra info: the first element, whole, is the handle of the standard
// MORTALITY object (later elements are ignored); without one the standard
// of the last build stays. The standard is read when the method builds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"

// 1/2 ln((1 - l) / l): -infinity at l = 1, +infinity at l = 0, NaN outside [0, 1].
double BrassLogit(double l);
// 1 / (1 + exp(2 y)): 1 at -infinity, 0 at +infinity.
double BrassInverseLogit(double y);

class BrassMortBuildMethod final : public MortBuildMethod {
public:
    // The nodes themselves are the data (openYears is not read).
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Fitted.curve != nullptr; }
    std::string NotBuiltMessage() const override { return "Mort curve has not been built"; }
    // "Alpha", "Beta" (numbers) and "Standard" (the handle) of the built curve.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // "Alpha" and "Beta" required, "Standard" optional (replaced by a first
    // extra-info element); the curve of that line, without a fit. A Beta of
    // 0 or below is taken as given.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // The standard from the first extra-info element, when there is one.
    bool SetExtraInfo(std::string& err);
    // The least-squares line through the pairs (standard, data) of logits
    // that are both finite: "No finite logits" without one; a single pair,
    // or pairs of one standard logit, fail in the solver. Data logits that
    // are all equal give the flat line, of slope 0.
    static bool FitLogits(const std::vector<double>& standard, const std::vector<double>& data, double& alpha,
                          double& beta, std::string& err);
    // The nodes of the line on the standard of the handle at the ages 1 ..
    // 120 whose survival lies strictly between 0 and 1 (where the standard's
    // logit is infinite, so is the curve's).
    static bool CurveNodes(double alpha, double beta, const std::string& standard, std::vector<double>& xend,
                           std::vector<double>& sf, std::string& err);

    double Alpha() const { return m_Fitted.alpha; }
    double Beta() const { return m_Fitted.beta; }

protected:
    // The data's nodes are those of a constant-force curve of the rates, or
    // of the probabilities through its bootstrap.
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    // What a successful build leaves; a failing build does not touch it.
    struct Fitted {
        double alpha = 0.0;
        double beta = 0.0;
        std::string standard;
        std::unique_ptr<HybridForceMortBuildMethod> curve;
    };

    // Fits the line to the data's nodes; a slope that is not positive (the
    // survival would rise with the standard's fall, or stay flat) fails.
    bool Fit(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err);
    // The curve of the line; on success it and the line are kept.
    bool BuildCurve(double alpha, double beta, std::string& err);

    std::string m_Standard;
    Fitted m_Fitted;
};
