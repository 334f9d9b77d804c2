// "PSPLINE": the destination shares of a migration curve graduated by
// penalised B-splines. The shares are modelled as a sequence of two-way
// choices (the destination with the smallest mean share against all the
// others, the next against those that remain, ...); the probability pi(a)
// of each choice at the single years a = 0 .. MaxAge is logistic in a
// B-spline, and each is fitted by penalised Fisher scoring of the grouped
// binomial likelihood sum_i N_i (s_i ln p_i + (1 - s_i) ln(1 - p_i)), where
// the row probability p_i = sum_a w_i(a) pi(a) weighs the years of row i by
// the curve's moves in them. The fitted single-year shares become a table of
// single-year rows for an inner "HYBRID_RATIO" method, which answers every
// query.
//
// Extra info: 1st always the movers (a number above 0: that many movers in
// every row, default 100; any other text, even one like KEY=value: the
// handle of a PCURVE, whose population in the first year of each row gives
// its movers), then KEY=value elements: the knot keys of
// migration/spline_settings.h (defaults ages 0 .. 90, knots every 3 years,
// degree 2, order 1), MAXITS (scoring steps, 5), PENALTY ("|"-separated, by
// destination column cyclically; a value above 0 is fixed, 0 or below
// chooses by the criterion; default -1), INFOTYPE ("|"-separated AIC, BIC,
// HQC or AICC, by column cyclically; default AICC), SORT (0: the largest
// mean share first) and PENMIN (the lower bound of a chosen penalty, a
// factor of 1 / the mean share; default 1). Settings persist between builds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "migration/spline_settings.h"
#include "multi/ratio_multi_trans.h"
#include "numeric/penalized_scoring.h"
#include "store/extra_info.h"

class PSplineMultiTransBuildMethod final : public RatioMultiTransBuildMethod {
public:
    PSplineMultiTransBuildMethod();
    using RatioMultiTransBuildMethod::Build;

    // The inner method's answers; "MultiTrans curve has not been built"
    // before a build.
    bool GetSurvFracs(double x, std::vector<double>* out, std::string& err) const override;
    bool GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const override;

    // MINAGE and MAXAGE from a number.
    bool SetMinAge(double value, std::string& err) { return SetSplineMinAge(m_Settings, value, err); }
    bool SetMaxAge(double value, std::string& err) { return SetSplineMaxAge(m_Settings, value, err); }

    // The criteria of the choices, by the codes of numeric/penalized_scoring.h.
    enum InfoType { kBic = kCriterionBic, kAic = kCriterionAic, kHqc = kCriterionHqc, kAicc = kCriterionAicc };

    const SplineSettings& Settings() const { return m_Settings; }
    const std::vector<double>& Penalties() const { return m_Penalties; }
    const std::vector<int>& InfoTypes() const { return m_InfoTypes; }
    // The breakpoints of the last build's basis, its modelling order of the
    // destination columns and the penalty of each fitted position.
    const std::vector<double>& Breakpoints() const { return m_Breakpoints; }
    const std::vector<int>& Order() const { return m_Order; }
    const std::vector<double>& ChosenPenalties() const { return m_ChosenPenalties; }
    // The fitted single-year share of each destination column at age a
    // (0 .. MaxAge) of the last build.
    double Share(int a, int column) const { return m_Shares[a][column]; }

protected:
    bool Build(const MigrationRatiosData& data, std::string& err) override;

private:
    bool ParseExtraInfo(std::string& err);
    bool SetPenalties(const std::string& value, std::string& err);
    bool SetInfoTypes(const std::string& value, std::string& err);
    bool ReadMovers(const MigrationRatiosData& data, std::vector<double>& movers, std::string& err) const;

    SplineSettings m_Settings;
    HandleOrNumberValue m_Movers{true, 100.0, ""};
    bool m_Sort = true;
    double m_PenMin = 1.0;
    std::vector<double> m_Penalties{-1.0};
    std::vector<int> m_InfoTypes{kAicc};
    std::vector<double> m_Breakpoints;
    std::vector<int> m_Order;
    std::vector<double> m_ChosenPenalties;
    std::vector<std::vector<double>> m_Shares;
    std::unique_ptr<HybridRatioMultiTransBuildMethod> m_RatioMethod;
};
