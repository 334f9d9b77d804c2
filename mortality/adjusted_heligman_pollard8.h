// "ADJUSTED_HELIGMAN_POLLARD8": a spread in the force of mortality over the
// eight-parameter Heligman-Pollard law fitted to the same data (see
// mortality/heligman_pollard8.h and mortality/spread.h). The law is fitted
// once per build, to the nodes' interval probabilities (the first
// survival-fraction build) or to the death rates; the rebuilds of the
// bootstraps only recompute the spreads. The grid runs to age 100 at least
// and to ten expectations of life beyond the data, at most to 120.
//
// Extra info: KEY=value elements, every value a number: "A" .. "H" (start
// values of the law, not negative) and "MODELTYPE" (1 or 2, truncated).
// The law is fitted with relative errors and weights 1.
#pragma once

#include <string>
#include <vector>

#include "mortality/fit_once.h"
#include "mortality/heligman_pollard8.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"

class AdjustedUNABRMortBuildMethod final : public MortBuildMethod {
public:
    // The leading nodes before the first open or zero one make the data
    // intervals (at least 8: "Number of points less than 8").
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Built.curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Built.curve.NotBuiltMessage(); }
    // Rows "A" .. "H" (the law), "Xend" and "SF" (the nodes of the last
    // survival-fraction build) and "Spread" (one per data interval, then
    // the open spread), of the built curve.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;

    static bool SetExtraInfo(const std::vector<PropertyValue>& elements, HeligmanPollard8Law& model,
                             std::string& err);

    const HeligmanPollard8Params& Law() const { return m_Built.law.p; }
    int LawModelType() const { return m_Built.law.modelType; }
    // Law fits since construction.
    int Fits() const { return m_Fits; }

protected:
    // The law fitted to the rates, then the rate bootstrap on it.
    bool DoBuildFromDR(const MortData& data, std::string& err) override;
    // The probability bootstrap; its first survival-fraction build fits.
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) override;
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    struct FittedLaw {
        HeligmanPollard8Params p;
        int modelType = 1;
    };
    // What a successful build leaves; a failing build does not touch it.
    struct Built {
        FittedLaw law;
        std::vector<double> xend, sf, spreads;
        HybridForceMortBuildMethod curve;
    };

    bool FitLaw(HeligmanPollard8Law& model, std::string& err);

    int m_ModelType = 1;
    // The law of the build in progress.
    FittedLaw m_Law;
    FitOnce m_FitOnce;
    int m_Fits = 0;
    Built m_Built;
};
