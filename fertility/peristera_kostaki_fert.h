// Peristera-Kostaki fertility: the rate is the sum of two bell-shaped humps,
// a non-marital one (C1, Mu1 and its spreads) and a marital one (C2, Mu2,
// Sigma2), each C exp(-((x - Mu) / s)^2) with s its spread below or from its
// peak age Mu on. F is the exact integral of f from age 0, by erf; f = F = 0
// at ages not above 0, and F(+infinity) is the curve's total.
//
// - "PERISTERA_KOSTAKI" (PeristeraKostakiFertBuildMethod with
//   PeristeraKostakiFertModel): seven parameters C1, Mu1, Sigma11 (below
//   Mu1), Sigma12 (from Mu1 on), C2, Mu2, Sigma2.
// - "PERISTERA_KOSTAKI6" (PeristeraKostaki6FertBuildMethod with
//   PeristeraKostaki6FertModel): six parameters, Sigma1 on both sides.
//
// Both fit the mean rates of the data intervals in three stages (marital,
// non-marital, all), each estimated parameter p = (default / 10) y^2, with
// tolerance 1e-4 and the keys of FertComponentsBuildMethod; an unknown
// ERRTYPE fails with "Peristera-Kostaki: Unknown ErrType: " + the text. The
// fertile span stays 12 to 55.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "fertility/fert_law.h"

// One hump C exp(-((x - Mu) / s)^2), s = below for x < Mu and above from Mu
// on, and its integral from 0 to x; both 0 for x <= 0.
double HumpRate(double C, double Mu, double below, double above, double x);
double HumpCumulative(double C, double Mu, double below, double above, double x);

// Defaults C1 0.1, Mu1 20, Sigma11 4, Sigma12 4, C2 0.1, Mu2 30, Sigma2 4.
class PeristeraKostakiFertModel final : public FertLawModel {
public:
    enum Parameter { kC1, kMu1, kSigma11, kSigma12, kC2, kMu2, kSigma2 };
    static std::vector<int> NonMarital() { return {kC1, kMu1, kSigma11, kSigma12}; }
    static std::vector<int> Marital() { return {kC2, kMu2, kSigma2}; }

    PeristeraKostakiFertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class PeristeraKostakiFertBuildMethod final
    : public FertModelBuildMethod<PeristeraKostakiFertModel, FertComponentsBuildMethod> {
public:
    PeristeraKostakiFertBuildMethod();
};

// Defaults C1 0.1, Mu1 20, Sigma1 4, C2 0.1, Mu2 30, Sigma2 4.
class PeristeraKostaki6FertModel final : public FertLawModel {
public:
    enum Parameter { kC1, kMu1, kSigma1, kC2, kMu2, kSigma2 };
    static std::vector<int> NonMarital() { return {kC1, kMu1, kSigma1}; }
    static std::vector<int> Marital() { return {kC2, kMu2, kSigma2}; }

    PeristeraKostaki6FertModel();
    double Cumulative(std::span<const double> p, double x) const override;
    std::vector<FertLawStage> Stages() const override;

    static double Rate(std::span<const double> p, double x);
    static double CumulativeRate(std::span<const double> p, double x);
};

class PeristeraKostaki6FertBuildMethod final
    : public FertModelBuildMethod<PeristeraKostaki6FertModel, FertComponentsBuildMethod> {
public:
    PeristeraKostaki6FertBuildMethod();
};
