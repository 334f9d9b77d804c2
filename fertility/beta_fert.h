// "BETA" (BetaFertBuildMethod with BetaFertModel): the rate is a beta
// density on (Alpha, Beta) scaled by the total R, its shape from the mean
// age Mean and the variance Var:
//   q = (Beta - Mean) ((Mean - Alpha)(Beta - Mean) / Var - 1) / (Beta - Alpha),
//   p = (Mean - Alpha) q / (Beta - Mean),
//   f(x) = R (x - Alpha)^(p-1) (Beta - x)^(q-1) / ((Beta - Alpha)^(p+q-1) B(p, q)),
//   F(x) = R I_z(p, q), z = (x - Alpha) / (Beta - Alpha),
// with f = 0 outside (Alpha, Beta), F = 0 at or below Alpha and R at or
// above Beta. A Var of (Mean - Alpha)(Beta - Mean) or more gives q <= 0 and
// no density: GetFR then fails with "Non-finite fertility rate". The fertile
// span stays 12 to 55.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fertility/fert_law.h"

// Parameters R, Alpha, Beta, Mean, Var (defaults 2, 15, 55, 25, 25). The fit
// moves Alpha = 1.5 a^2, Mean = Alpha + b^2, Beta = Mean + c^2, Var =
// 2.5 d^2 and R = 0.2 e^2 (in the order a .. e), so that Alpha <= Mean <=
// Beta while Mean and Beta are estimated; a held Mean or Beta keeps its
// value. One stage "BetaFertModel: Problem fitting all components: ",
// tolerance 1e-4, least squares on the interval means.
class BetaFertModel final : public FertLawModel {
public:
    enum Parameter { kR, kAlpha, kBeta, kMean, kVar };

    BetaFertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    static double Rate(double R, double Alpha, double Beta, double Mean, double Var, double x);
    static double Cumulative(double R, double Alpha, double Beta, double Mean, double Var, double x);
    // f and F of the parameters p, in the law's order.
    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);

protected:
    // Mean and Beta, where estimated, become their gaps above Alpha and Mean.
    void ToFitValues(std::vector<double>& values) const override;
    std::span<const double> ToParameters(std::span<const double> fitValues,
                                         std::vector<double>& scratch) const override;
};

class BetaFertBuildMethod final : public FertModelBuildMethod<BetaFertModel, FertLawBuildMethod> {};
