// "BRASS" (BrassFertBuildMethod): the Brass relational Gompit model. The
// Gompit of a cumulative rate F relative to a total T,
//   G(F, T) = -ln(-ln(F / T)), -infinity for F <= 0 and +infinity for F >= T,
// of the curve is a straight line in that of a standard fertility curve:
//   Y(x) = Alpha + Beta Ystd(x), infinite where Ystd is,
// and the curve's cumulative rate is H(Y, TFR) = TFR exp(-exp(-Y)) (0 at
// -infinity, TFR at +infinity).
//
// The standard is the fertility object whose handle is the first extra-info
// element (in quotes, as every text element); its cumulative rates come
// from CumFertRate, so a standard that is the object itself, or leads back
// to it, gets the fertility pool's message for an object that refers to
// itself. "FITTYPE=FR" (the default) fits TFR, Alpha and Beta to the rates of
// the rows, "FITTYPE=CFR" Alpha and Beta to their cumulative rates. The model
// is tabulated at the whole ages lo, lo + 1, ... of the standard's fertile
// span [lo, hi], relative to the standard's cumulative rate T_s at the
// last end age of the data (or to its total, from a parameter table), and
// its one-year rates become a HybridFertBuildMethod, which answers every
// query. The fertile span stays 12 to 55.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fertility/fert_law.h"

double Gompit(double F, double T);
double InverseGompit(double Y, double T);

// The fit of FITTYPE "FR": TFR = 0.2 y0^2, Alpha = 0.01 y1, Beta = 0.1 y2^2
// from TFR 2, Alpha 0, Beta 1, tolerance 1e-4, least squares on the mean
// rates (H(Y(Hs), TFR) - H(Y(Ls), TFR)) / h of the rows, Ls and Hs the
// standard's Gompits at each row's start and end. One stage
// "BrassFertModel: Problem fitting all: ".
class BrassFertModel final : public FertLawModel {
public:
    enum Parameter { kTFR, kAlpha, kBeta };

    BrassFertModel();
    // The rows, their weights and the standard's Gompits at their starts
    // and ends ("Frates, Weights and Gompits must have same size").
    bool SetData(const FertData& rows, const std::vector<double>& weights, const std::vector<double>& Ls,
                 const std::vector<double>& Hs, std::string& err);
    // The model's cumulative rate at an end of a row.
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    // Alpha + Beta Ystd, infinite where Ystd is.
    static double ModelGompit(double alpha, double beta, double standard);

private:
    std::vector<double> m_Ages;     // the rows' ends, ascending
    std::vector<double> m_Gompits;  // the standard's Gompits there
};

class BrassFertBuildMethod final : public FertBuildMethod {
public:
    // The rows ("Empty fertility curve" without any, before the standard is
    // read), the fit, then the final curve.
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool IsBuilt() const override { return m_Final != nullptr; }
    std::string NotBuiltMessage() const override { return "Fertility curve has not been built"; }
    // "Alpha", "Beta", "TFR" and the text "Standard".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // "Alpha", "Beta", "TFR" ("No Alpha property in parameter table" ...) and
    // an optional "Standard", then SetParameters.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // The curve of these parameters against the standard (the first
    // extra-info element, else this one), relative to its total.
    bool SetParameters(double alpha, double beta, double tfr, const std::string& standard, std::string& err);
    void SetStandard(const std::string& standard) { m_Standard = standard; }

protected:
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    // The parameters a fit or a table gives, with the standard's total they
    // are relative to.
    struct Fitted {
        double tfr = 1.0, alpha = 0.0, beta = 1.0, standardTotal = 0.0;
    };

    // The first element is the standard's handle; then "FITTYPE=" FR or CFR
    // ("Unknown FitType: " + the value upper-cased).
    bool ReadExtraInfo(std::string& err);
    // The standard's cumulative rates at the ages; TotalFertRate must answer.
    bool StandardCumulative(const std::vector<double>& ages, std::vector<double>& F, std::string& err) const;
    // Its Gompits at the ages relative to T_s, its value at the last age
    // ("Non-positive StdTFR" when that is not above 0).
    bool StandardGompits(const std::vector<double>& ages, std::vector<double>& gompits, double& Ts,
                         std::string& err) const;
    bool FitCFR(const FertData& rows, Fitted& fitted, std::string& err) const;
    bool FitFR(const FertData& rows, Fitted& fitted, std::string& err) const;
    // The whole ages of the standard's span and the model's Gompits there.
    bool StandardCurve(const Fitted& fitted, std::vector<double>& ages, std::vector<double>& gompits,
                       std::string& err) const;
    // One-year rows of the cumulative rates H(Y, TFR) at the ages ("Empty
    // curve" without ages).
    static bool GompitsToRates(const std::vector<double>& ages, const std::vector<double>& gompits, double tfr,
                               FertData& rows, std::string& err);
    // The final curve of the fitted parameters; they are kept when it builds.
    bool Finish(const Fitted& fitted, std::string& err);

    int m_FitType = 1;  // 0 "CFR", 1 "FR"
    double m_TFR = 1.0;
    double m_Alpha = 0.0;
    double m_Beta = 1.0;
    std::string m_Standard;
    std::unique_ptr<HybridFertBuildMethod> m_Final;
};
