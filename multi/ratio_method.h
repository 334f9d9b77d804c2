// The ratio methods of both families (causes of death, destinations) whose
// split curve (ratio_curves.h) answers l_k(x) and SD_k(x) from a prepared
// table. Base is the family's ratio base; it supplies Data (its ratio
// table), SetCodes, PrepareRatios and Locate.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "multi/ratio_curves.h"

template <class Base, class Curve>
class CurveRatioMethod : public Base {
public:
    using Data = typename Base::Data;
    using Base::Build;

    bool GetSurvFracs(double x, std::vector<double>* out, std::string& err) const override {
        int j = 0;
        double s = 0.0;
        if (!this->Locate(m_Curve.Table().ages, x, j, s, err)) return false;
        m_Curve.SurvFracs(j, s, *out);
        return true;
    }
    bool GetSDSurvFracs(double x, std::vector<double>* out, std::string& err) const override {
        int j = 0;
        double s = 0.0;
        if (!this->Locate(m_Curve.Table().ages, x, j, s, err)) return false;
        m_Curve.SDSurvFracs(j, s, *out);
        return true;
    }
    const Curve& SplitCurve() const { return m_Curve; }

protected:
    bool Build(const Data& data, std::string& err) override {
        this->SetCodes(data);
        RatioTable table;
        if (!Prepare(data, table, err)) return false;
        m_Curve.Build(std::move(table));
        return true;
    }
    // The table the curve splits: the base's PrepareRatios unless a method
    // prepares its own.
    virtual bool Prepare(const Data& data, RatioTable& table, std::string& err) const {
        return this->PrepareRatios(data, table, err);
    }

private:
    Curve m_Curve;
};
