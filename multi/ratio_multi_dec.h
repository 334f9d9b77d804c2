// The cause-of-death methods behind the "MultiDecBuildMethod" property of a
// mortality object with a "DeathRatios" subtable: "CONSTANT_RATIO" (the
// default) and "HYBRID_RATIO", and the unregistered linear method.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mortality/mortality_curve.h"
#include "mortality/multi_dec.h"
#include "multi/code_table.h"
#include "multi/death_ratios.h"
#include "multi/ratio_curves.h"
#include "multi/ratio_method.h"

// What every ratio method shares: the cause codes, the curve it splits,
// the cause-list queries. A method prepares from the table in
// Build(DeathRatiosData) and answers l_k(x) and SD_k(x) for all causes.
class RatioMultiDecBuildMethod : public MultiDecBuildMethod {
public:
    using Data = DeathRatiosData;

    // Reads the table, keeps the curve and builds.
    bool Build(const Object& obj, const Mortality& curve, std::string& err) override;
    // Sum of l_k(x) over the listed causes (or, with "~", over the others).
    bool CauseSurvFrac(const std::string& causes, double x, double& out, std::string& err) const override;
    // Product of SD_k(x) over the listed causes (or the others).
    bool CauseSDSurvFrac(const std::string& causes, double x, double& out, std::string& err) const override;

    virtual bool Build(const DeathRatiosData& data, std::string& err) = 0;
    // out[k] = l_k(x) and SD_k(x), in column order.
    virtual bool GetSurvFracs(double x, std::vector<double>* out, std::string& err) const = 0;
    virtual bool GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const = 0;

    bool SetMortality(const Mortality* curve, std::string& err);
    const Mortality* GetMortality(std::string& err) const;
    void SetCauseCodes(const DeathRatiosData& data);
    void SetCodes(const DeathRatiosData& data) { SetCauseCodes(data); }
    bool GetCauseIndex(const std::string& code, int& index, std::string& err) const;
    // The table ages, S at each and the cumulative survivors by cause.
    bool PrepareRatios(const DeathRatiosData& data, RatioTable& table, std::string& err) const;
    // j = LocateIndex(ages, x) and s = S(x).
    bool Locate(const std::vector<double>& ages, double x, int& j, double& s, std::string& err) const;

private:
    // The values of every cause at x, for the list queries.
    ColumnValues Values(bool (RatioMultiDecBuildMethod::*fetch)(double, std::vector<double>*, std::string&)
                            const) const;

    CodeTable m_CauseCodes{CauseCodeWords()};
    const Mortality* m_Mortality = nullptr;
};

class ConstantRatioMultiDecBuildMethod final : public CurveRatioMethod<RatioMultiDecBuildMethod, ConstantRatioCurve> {
};

class HybridRatioMultiDecBuildMethod final : public CurveRatioMethod<RatioMultiDecBuildMethod, HybridRatioCurve> {};

// Not registered: no property value selects it.
class LinearRatioMultiDecBuildMethod final : public RatioMultiDecBuildMethod {
public:
    using RatioMultiDecBuildMethod::Build;
    bool Build(const DeathRatiosData& data, std::string& err) override;
    bool GetSurvFracs(double x, std::vector<double>* out, std::string& err) const override;
    // Fails with "SDSurvFrac not yet implemented".
    bool GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const override;

private:
    std::vector<double> m_Ages;
    LinearRatioCurve m_Curve;
};
