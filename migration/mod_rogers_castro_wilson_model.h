// The seventeen-parameter modified Rogers-Castro-Wilson schedule of
// age-specific migration and its fit to observed interval probabilities (the
// fit of migration/schedule_fit.h). The one-year value at age y:
//
//   m(y) = A1 exp(-Alpha1 y)                                        childhood
//        + A2 exp(-Alpha2 (y - Mu2) - exp(-Lambda2 (y - Mu2)))      labour
//        + A3 exp(-((y - Mu3) / Sigma3)^2)                          retirement
//        + A4 exp(-((y - Mu4) / Sigma4)^2)                          elderly
//        + A5 exp(-Alpha5 (y - Mu5) - exp(-Lambda5 (y - Mu5)))      student
//        + C,
//
// or m / (1 + m) under the model type SCALED. A5 starts at 0, so the student
// peak is absent unless a start or a fit moves it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "migration/schedule_fit.h"

// Positions of the parameters in every group of seventeen values (the order
// of the parameter table and of PARAMS).
enum ModRogersCastroWilsonParam : int {
    kMrA1, kMrAlpha1, kMrA2, kMrAlpha2, kMrMu2, kMrLambda2,
    kMrA3, kMrMu3, kMrSigma3, kMrA4, kMrMu4, kMrSigma4,
    kMrA5, kMrAlpha5, kMrMu5, kMrLambda5, kMrC,
    kMrParamCount
};
using ModRogersCastroWilsonParams = std::array<double, kMrParamCount>;

// The components, in the law's list.
enum ModRogersCastroWilsonComponent : int { kMrChildhood, kMrLabour, kMrRetirement, kMrElderly, kMrStudent };

// The schedule for its fit: any start but C (not below 0) and Sigma3 (its
// absolute value); the ten error measures; the childhood, labour,
// retirement, elderly and student stages, then all; likelihood-ratio tests
// of the student (4 degrees of freedom), elderly (3) and retirement
// component (3).
const ScheduleLaw& ModRogersCastroWilsonLaw();

class ModRogersCastroWilsonModel : public ScheduleFit {
public:
    ModRogersCastroWilsonModel();

    // The defaults of the starts, in the parameter order.
    static ModRogersCastroWilsonParams DefaultStarts();

    // q(x, n): Prob.
    double IntervalProb(const ModRogersCastroWilsonParams& p, double x, double n) const { return Prob(p, x, n); }

    void SetFitChildhood(double value) { SetFitComponent(kMrChildhood, value); }
    void SetFitLabour(double value) { SetFitComponent(kMrLabour, value); }
    void SetFitRetire(double value) { SetFitComponent(kMrRetirement, value); }
    void SetFitElderly(double value) { SetFitComponent(kMrElderly, value); }
    void SetFitStudent(double value) { SetFitComponent(kMrStudent, value); }
    void FreeAll() { SetFitAll(); }
};
