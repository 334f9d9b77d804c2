// The thirteen-parameter Rogers-Castro schedule of age-specific migration and
// its fit to observed interval probabilities (the fit of
// migration/schedule_fit.h).
//
// The probability of migrating within one year of age x is
//
//   m(x) = A1 exp(-Alpha1 x)                                     childhood
//        + A2 exp(-Alpha2 (x - Mu2) - exp(-Lambda2 (x - Mu2)))   labour force
//        + A3 exp(-Alpha3 (x - Mu3) - exp(-Lambda3 (x - Mu3)))   retirement
//        + A4 exp(Alpha4 x)                                      elderly
//        + C,
//
// or m / (1 + m) under the model type SCALED, which keeps it below 1.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "migration/schedule_fit.h"

// Positions of the parameters in every group of thirteen values.
enum RogersCastroParam : int {
    kRcA1, kRcA2, kRcA3, kRcA4,
    kRcAlpha1, kRcAlpha2, kRcAlpha3, kRcAlpha4,
    kRcLambda2, kRcLambda3, kRcMu2, kRcMu3, kRcC,
    kRcParamCount
};
using RogersCastroParams = std::array<double, kRcParamCount>;

// The components, in the law's list.
enum RogersCastroComponent : int { kRcChildhood, kRcLabour, kRcRetirement, kRcElderly };

// The default start values, which are also the fixed scales of the optimiser
// variables (p = scale u^2, so every parameter stays non-negative).
extern const RogersCastroParams kRogersCastroDefaults;
// "A1", "A2", ..., "Alpha1", ..., "C" in the parameter order.
extern const std::array<const char*, kRcParamCount> kRogersCastroNames;

// The schedule for its fit: starts not below 0; ABS, REL, NORMAL, POISSON and
// BINOMIAL; the childhood, labour, retirement and elderly stages, then all;
// likelihood-ratio tests of the elderly (2 degrees of freedom) and the
// retirement component (4), the two a failed fit may drop.
const ScheduleLaw& RogersCastroLaw();

class RogersCastroModel : public ScheduleFit {
public:
    RogersCastroModel();
    // Constructors that also store data; a failure of SetData is ignored.
    RogersCastroModel(const std::vector<double>& x, const std::vector<double>& q);
    RogersCastroModel(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q);

    void SetFitChildhood(double value) { SetFitComponent(kRcChildhood, value); }
    void SetFitLabour(double value) { SetFitComponent(kRcLabour, value); }
    void SetFitRetire(double value) { SetFitComponent(kRcRetirement, value); }
    void SetFitElderly(double value) { SetFitComponent(kRcElderly, value); }

    // The components alone, and their n-year probabilities formed as in Prob.
    static double Childhood(double a1, double alpha1, double x);
    static double Labour(double a2, double alpha2, double lambda2, double mu2, double x);
    static double Retirement(double a3, double alpha3, double lambda3, double mu3, double x);
    static double Elderly(double a4, double alpha4, double x);
    static double ChildhoodProb(double a1, double alpha1, double x, double n);
    static double LabourProb(double a2, double alpha2, double lambda2, double mu2, double x, double n);
    static double RetirementProb(double a3, double alpha3, double lambda3, double mu3, double x, double n);
    static double ElderlyProb(double a4, double alpha4, double x, double n);
};
