// The destination methods behind the "MultiTransBuildMethod" property of a
// migration object with a "MigrationRatios" subtable: "CONSTANT_RATIO" (the
// default) and "HYBRID_RATIO", the twins of the cause-of-death methods, and
// the base they share with "PSPLINE" (pspline_multi_trans.h). They split
// the staying fraction S(x) of the object's migration curve among the
// destination populations: l_k(x), the part of S(x) that will leave for
// destination k (sum over k: S(x)), and SD_k(x), the staying fraction if
// moves to k alone occurred (product over k: S(x)).
#pragma once

#include <string>
#include <vector>

#include "migration/migration_curve.h"
#include "migration/multi_trans.h"
#include "multi/code_table.h"
#include "multi/ratio_curves.h"
#include "multi/ratio_method.h"

class RatioMultiTransBuildMethod : public MultiTransBuildMethod {
public:
    using Data = MigrationRatiosData;

    // Reads the table and builds against curve.
    bool Build(const Object& obj, const Migration& curve, std::string& err) override;
    // Builds from a ratio table against curve, which the method keeps: the
    // curve outlives it.
    bool Build(const MigrationRatiosData& data, const Migration& curve, std::string& err);
    // Sum of l_k(x) over the listed destinations (or, with "~", over the others).
    bool PopSurvFrac(const std::string& populations, double x, double& out, std::string& err) const override;
    // Product of SD_k(x) over the listed destinations (or the others).
    bool PopSDSurvFrac(const std::string& populations, double x, double& out, std::string& err) const override;

    // out[k] = l_k(x) and SD_k(x), in column order.
    virtual bool GetSurvFracs(double x, std::vector<double>* out, std::string& err) const = 0;
    virtual bool GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const = 0;

    void SetPopulationCodes(const MigrationRatiosData& data) { m_PopulationCodes.Set(data.m_Codes); }
    void SetCodes(const MigrationRatiosData& data) { SetPopulationCodes(data); }
    bool GetPopulationIndex(const std::string& code, int& index, std::string& err) const {
        return m_PopulationCodes.Index(code, index, err);
    }
    bool ParsePopulationCodes(const std::string& text, std::vector<std::string>& codes, bool& complement,
                              std::string& err) const {
        return m_PopulationCodes.Parse(text, codes, complement, err);
    }
    // Contiguous rows: the start ages, S at each and the cumulative
    // survivors by destination ("Migration ratio data is not contiguous").
    bool PrepareRatios(const MigrationRatiosData& data, RatioTable& table, std::string& err) const;
    // j = LocateIndex(ages, x) and s = S(x).
    bool Locate(const std::vector<double>& ages, double x, int& j, double& s, std::string& err) const;
    // S(x) of the curve split; false with its message.
    bool CurveSF(double x, double& s, std::string& err) const;

protected:
    // Builds from the table; the curve is set.
    virtual bool Build(const MigrationRatiosData& data, std::string& err) = 0;
    const Migration& Curve() const { return *m_Migration; }

private:
    ColumnValues Values(bool (RatioMultiTransBuildMethod::*fetch)(double, std::vector<double>*, std::string&)
                            const) const;

    CodeTable m_PopulationCodes{PopulationCodeWords()};
    const Migration* m_Migration = nullptr;
};

// "CONSTANT_RATIO": the rows' own start and end ages, which may leave gaps
// or overlap, give effective ratios q: the moves in a gap are split by the
// row before it, and those present at a row's start are split by its ratios
// up to its end and by the later rows after it. q then acts as the constant
// share of each interval between start ages.
class ConstantRatioMultiTransBuildMethod final
    : public CurveRatioMethod<RatioMultiTransBuildMethod, ConstantRatioCurve> {
protected:
    // "Overlapping MigrationRatios rows without moves at age " + a where
    // the curve does not fall between two start ages of an overlap.
    bool Prepare(const MigrationRatiosData& data, RatioTable& table, std::string& err) const override;
};

// "HYBRID_RATIO": contiguous rows only; the share is continuous in the
// staying fraction.
class HybridRatioMultiTransBuildMethod final
    : public CurveRatioMethod<RatioMultiTransBuildMethod, HybridRatioCurve> {};
