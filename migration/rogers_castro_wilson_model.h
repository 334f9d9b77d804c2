// The sixteen-parameter Rogers-Castro-Wilson schedule of age-specific
// migration and its fit to observed interval probabilities (the fit of
// migration/schedule_fit.h). The probability of migrating within one year
// of age x is
//
//   m(x) = A1 exp(-Alpha1 x)                                       childhood
//        + A2 exp(-Alpha2 (x - Mu2) - exp(-Lambda2 (x - Mu2)))     labour
//        + A3 exp(-((x - Mu3) / Sigma3)^2)                         retirement
//        + A4 exp(Alpha4 x)                                        elderly
//        + A5 exp(-Alpha5 (x - Mu5) - exp(-Lambda5 (x - Mu5)))     student
//        + C,
//
// the retirement hump without a factor 1/2 in its exponent, or m / (1 + m)
// under the model type SCALED. A5 starts at 0, so the student peak is absent
// unless a start or a fit moves it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "migration/schedule_fit.h"

// Positions of the parameters in every group of sixteen values (the order
// of the parameter table and of PARAMS).
enum RogersCastroWilsonParam : int {
    kRwA1, kRwAlpha1, kRwA2, kRwAlpha2, kRwMu2, kRwLambda2,
    kRwA3, kRwMu3, kRwSigma3, kRwA4, kRwAlpha4,
    kRwA5, kRwAlpha5, kRwMu5, kRwLambda5, kRwC,
    kRwParamCount
};
using RogersCastroWilsonParams = std::array<double, kRwParamCount>;

// The components, in the law's list.
enum RogersCastroWilsonComponent : int { kRwChildhood, kRwLabour, kRwRetirement, kRwElderly, kRwStudent };

// The schedule for its fit: starts not below 0 but Sigma3's (its absolute
// value); the ten error measures; the childhood, labour, retirement, elderly
// and student stages, then all; likelihood-ratio tests of the student (4
// degrees of freedom), elderly (2) and retirement component (3), the three a
// failed fit may drop.
const ScheduleLaw& RogersCastroWilsonLaw();

class RogersCastroWilsonModel : public ScheduleFit {
public:
    RogersCastroWilsonModel();
    // Constructors that also store data; a failure of SetData is ignored.
    RogersCastroWilsonModel(const std::vector<double>& x, const std::vector<double>& q);
    RogersCastroWilsonModel(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q);

    // The defaults of the starts, in the parameter order.
    static RogersCastroWilsonParams DefaultStarts();

    // Sigma3 is stored as its absolute value, C below 0 fails with "Cstart < 0".
    bool SetCStart(double value, std::string& err) { return SetStart(kRwC, value, err); }
    void SetFitChildhood(double value) { SetFitComponent(kRwChildhood, value); }
    void SetFitLabour(double value) { SetFitComponent(kRwLabour, value); }
    void SetFitRetire(double value) { SetFitComponent(kRwRetirement, value); }
    void SetFitElderly(double value) { SetFitComponent(kRwElderly, value); }
    void SetFitStudent(double value) { SetFitComponent(kRwStudent, value); }

    // dm/dx of the unscaled schedule.
    static double AgeDerivative(const RogersCastroWilsonParams& p, double x);
    // The components alone, and their n-year probabilities formed as in Prob.
    static double Childhood(double a1, double alpha1, double x);
    static double Labour(double a2, double alpha2, double mu2, double lambda2, double x);
    static double Retirement(double a3, double mu3, double sigma3, double x);
    static double Elderly(double a4, double alpha4, double x);
    static double Student(double a5, double alpha5, double mu5, double lambda5, double x);
    static double ChildhoodProb(double a1, double alpha1, double x, double n);
    static double LabourProb(double a2, double alpha2, double mu2, double lambda2, double x, double n);
    static double RetirementProb(double a3, double mu3, double sigma3, double x, double n);
    static double ElderlyProb(double a4, double alpha4, double x, double n);
    static double StudentProb(double a5, double alpha5, double mu5, double lambda5, double x, double n);
};
