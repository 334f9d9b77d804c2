// The cause-of-death methods behind the "MultiDecBuildMethod" property of a
// mortality object with a "DeathRatios" subtable: "CONSTANT_RATIO" (the
// default) and "HYBRID_RATIO", and the unregistered linear method.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mortality/mortality_curve.h"
#include "mortality/multi_dec.h"
#include "multi/death_ratios.h"
#include "multi/ratio_curves.h"
#include "store/name_map.h"

// What every ratio method shares: the cause codes, the curve it splits,
// the cause-list queries. A method prepares from the table in
// Build(DeathRatiosData) and answers l_k(x) and SD_k(x) for all causes.
class RatioMultiDecBuildMethod : public MultiDecBuildMethod {
public:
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
    bool GetCauseIndex(const std::string& code, int& index, std::string& err) const;
    // The table ages, S at each and the cumulative survivors by cause.
    bool PrepareRatios(const DeathRatiosData& data, RatioTable& table, std::string& err) const;
    // j = LocateIndex(ages, x) and s = S(x).
    bool Locate(const std::vector<double>& ages, double x, int& j, double& s, std::string& err) const;

private:
    // The indices selected by a cause list, in column order for a complement.
    bool SelectCauses(const std::vector<std::string>& codes, bool complement, std::vector<int>& indices,
                      std::string& err) const;
    // Parses a cause list, fetches the values at x with `fetch` and selects
    // the listed causes: what CauseSurvFrac and CauseSDSurvFrac share.
    using FetchValues = bool (RatioMultiDecBuildMethod::*)(double, std::vector<double>*, std::string&) const;
    bool SelectedValues(const std::string& causes, double x, FetchValues fetch, std::vector<double>& values,
                        std::vector<int>& indices, std::string& err) const;

    NameMap<int> m_CauseCodes;
    const Mortality* m_Mortality = nullptr;
};

// A ratio method whose curve answers both l_k(x) and SD_k(x) from the
// prepared table: the table's ages locate x, and S(x) scales the curve.
template <class Curve>
class CurveRatioMultiDecBuildMethod : public RatioMultiDecBuildMethod {
public:
    using RatioMultiDecBuildMethod::Build;
    bool Build(const DeathRatiosData& data, std::string& err) override {
        SetCauseCodes(data);
        RatioTable table;
        if (!PrepareRatios(data, table, err)) return false;
        m_Curve.Build(std::move(table));
        return true;
    }
    bool GetSurvFracs(double x, std::vector<double>* out, std::string& err) const override {
        int j = 0;
        double s = 0.0;
        if (!Locate(m_Curve.Table().ages, x, j, s, err)) return false;
        m_Curve.SurvFracs(j, s, *out);
        return true;
    }
    bool GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const override {
        int j = 0;
        double s = 0.0;
        if (!Locate(m_Curve.Table().ages, x, j, s, err)) return false;
        m_Curve.SDSurvFracs(j, s, *out);
        return true;
    }

private:
    Curve m_Curve;
};

class ConstantRatioMultiDecBuildMethod final : public CurveRatioMultiDecBuildMethod<ConstantRatioCurve> {};

class HybridRatioMultiDecBuildMethod final : public CurveRatioMultiDecBuildMethod<HybridRatioCurve> {};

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
