/*
 * Describes the schedule as data for the generic fit: a value function with optional derivatives,
 * start values, age-windowed stages, components and tests, all gathered in one ScheduleLaw.
 * RogersCastroModel is the fit bound to that law; its static functions evaluate single components
 * without any fitted state.
 */
#include "migration/rogers_castro_model.h"

#include <cmath>
#include <span>

#include "migration/schedule_terms.h"

// In enum order, so the ninth value, 0.5, is Lambda2 and the eleventh, 20.5, is Mu2. None may be
// 0: with p = scale u^2 a zero scale would pin the parameter at 0.
const RogersCastroParams kRogersCastroDefaults = {0.025, 0.05, 0.001, 1e-7, 0.1, 0.1, 0.1,
                                                   0.1,   0.5,  0.05,  20.5, 58.5, 0.004};
const std::array<const char*, kRcParamCount> kRogersCastroNames = {
    "A1", "A2", "A3", "A4", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Lambda2", "Lambda3", "Mu2", "Mu3", "C"};

namespace {

double Schedule(std::span<const double> p, double x, double* dv) {
    using namespace schedule_terms;
    // Exponential grows with its age argument, as the elderly term uses it, so passing -x turns it
    // into the childhood decline.
    const double childhood = Exponential(p, kRcA1, kRcAlpha1, -x, dv);
    const double labour = Hump(p, kRcA2, kRcAlpha2, kRcLambda2, kRcMu2, x, dv);
    const double retirement = Hump(p, kRcA3, kRcAlpha3, kRcLambda3, kRcMu3, x, dv);
    const double elderly = Exponential(p, kRcA4, kRcAlpha4, x, dv);
    // dv is null when only the value is wanted; otherwise the constant's derivative is 1 at every
    // age.
    if (dv) dv[kRcC] = 1.0;
    return childhood + labour + retirement + elderly + p[kRcC];
}

ScheduleLaw MakeLaw() {
    // The order in which free parameters are packed into the optimiser's vector.
    constexpr int kPackOrder[] = {kRcAlpha1, kRcA1, kRcA2,  kRcMu2, kRcAlpha2, kRcLambda2, kRcC,
                                  kRcA3,     kRcMu3, kRcAlpha3, kRcLambda3, kRcA4, kRcAlpha4};
    ScheduleLaw law{.name = "RogersCastro", .errTypeName = "RogersCastro", .errTypes = 5, .value = Schedule};
    law.parameters = LawParameters(
        kRogersCastroNames, kRogersCastroDefaults, kPackOrder, [](int) { return 0.0; },
        [](int) { return ScheduleStartRule::kNonNegative; });
    // Each stage fits one component together with C on its own age window; single ages 46 to 49
    // fall in no stage and count only in the final fit.
    law.stages = {
        {{kRcA1, kRcAlpha1, kRcC}, 0.0, 16.0, "RogersCastroModel: Problem fitting childhood components: "},
        {{kRcA2, kRcAlpha2, kRcLambda2, kRcMu2, kRcC}, 17.0, 45.0,
         "RogersCastroModel: Problem fitting labour components: "},
        {{kRcA3, kRcAlpha3, kRcLambda3, kRcMu3, kRcC}, 50.0, 75.0,
         "RogersCastroModel: Problem fitting retire components: "},
        {{kRcA4, kRcAlpha4, kRcC}, 70.0, 84.0, "RogersCastroModel: Problem fitting elderly components: "},
    };
    law.final = {AllParameters(kRcParamCount), 0.0, 90.0, "RogersCastroModel: Problem fitting all components: "};
    // List positions must match RogersCastroComponent, because SetFitRetire and HoldComponents
    // pick components by position. The last number is the degrees of freedom of the test, one for
    // each parameter dropped: 4 for retirement, 2 for elderly.
    law.components = {
        {"CHILDHOOD", {kRcA1, kRcAlpha1}, {}, 0.0},
        {"LABOUR", {kRcA2, kRcAlpha2, kRcLambda2, kRcMu2}, {}, 0.0},
        {"RETIRE", {kRcA3, kRcAlpha3, kRcLambda3, kRcMu3}, {0.0, 0.0, 0.0, 0.0}, 4.0},
        {"ELDERLY", {kRcA4, kRcAlpha4}, {0.0, 0.0}, 2.0},
    };
    law.tests = {kRcElderly, kRcRetirement};
    law.reducible = {kRcElderly, kRcRetirement};
    law.invalidObjective = "RogersCastroModel: no parameters give a finite value of the error measure";
    return law;
}

}  // namespace

const ScheduleLaw& RogersCastroLaw() {
    // Built on first call and shared afterwards, so the returned reference stays valid while
    // models and build methods use it.
    static const ScheduleLaw law = MakeLaw();
    return law;
}

RogersCastroModel::RogersCastroModel() : ScheduleFit(RogersCastroLaw()) {}

RogersCastroModel::RogersCastroModel(const std::vector<double>& x, const std::vector<double>& q)
    : RogersCastroModel() {
    std::string ignored;
    SetData(x, q, ignored);
}

RogersCastroModel::RogersCastroModel(const std::vector<double>& x, const std::vector<double>& n,
                                     const std::vector<double>& q)
    : RogersCastroModel() {
    std::string ignored;
    SetData(x, n, q, ignored);
}

double RogersCastroModel::Childhood(double a1, double alpha1, double x) { return a1 * std::exp(-alpha1 * x); }
double RogersCastroModel::Labour(double a2, double alpha2, double lambda2, double mu2, double x) {
    return schedule_terms::HumpValue(a2, alpha2, lambda2, mu2, x);
}
double RogersCastroModel::Retirement(double a3, double alpha3, double lambda3, double mu3, double x) {
    return schedule_terms::HumpValue(a3, alpha3, lambda3, mu3, x);
}
double RogersCastroModel::Elderly(double a4, double alpha4, double x) { return a4 * std::exp(alpha4 * x); }

// The components' n-year probabilities do not add up to the whole: two components at 0.1 a year
// give 0.19 each over two years, but together 1 - 0.8 * 0.8 = 0.36.
double RogersCastroModel::ChildhoodProb(double a1, double alpha1, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Childhood(a1, alpha1, age); });
}
double RogersCastroModel::LabourProb(double a2, double alpha2, double lambda2, double mu2, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Labour(a2, alpha2, lambda2, mu2, age); });
}
double RogersCastroModel::RetirementProb(double a3, double alpha3, double lambda3, double mu3, double x,
                                         double n) {
    return ScheduleProb(x, n, [&](double age) { return Retirement(a3, alpha3, lambda3, mu3, age); });
}
double RogersCastroModel::ElderlyProb(double a4, double alpha4, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Elderly(a4, alpha4, age); });
}
