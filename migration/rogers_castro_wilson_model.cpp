/*
 * Defines the sixteen-parameter schedule and the plan by which it is fitted. MakeLaw gathers
 * names, defaults, start rules, age stages and droppable components into one ScheduleLaw, and the
 * model's constructors pass that law to ScheduleFit, which does the fitting through Schedule. The
 * static functions evaluate single components, or the slope in age, outside a fit. Names, defaults
 * and parameter vectors are all indexed by the kRw enumerators, so a change of order there must be
 * made in each of them.
 */
#include "migration/rogers_castro_wilson_model.h"

#include <cmath>
#include <span>

#include "migration/schedule_terms.h"

namespace {

constexpr std::array<const char*, kRwParamCount> kNames = {
    "A1", "Alpha1", "A2", "Alpha2", "Mu2", "Lambda2", "A3", "Mu3", "Sigma3",
    "A4", "Alpha4", "A5", "Alpha5", "Mu5", "Lambda5", "C"};
// Read by position: A5, at index 11, is 0, yet Alpha5, Mu5 and Lambda5 have usable values, so the
// student hump has a place and a shape once A5 moves.
constexpr RogersCastroWilsonParams kDefaults = {0.025, 0.1,  0.05, 0.1, 20.0, 0.5,  0.001, 58.0,
                                                7.5,   1e-7, 0.1,  0.0, 2.2,  18.5, 1.5,   0.004};

// Returns the unscaled yearly value and, when dv is not null, the derivatives by the parameters. C
// is simply added, so its derivative is 1 at any age.
double Schedule(std::span<const double> p, double x, double* dv) {
    using namespace schedule_terms;
    // The age is negated because childhood falls with age, while the elderly term uses the same
    // helper with +x and rises.
    const double childhood = Exponential(p, kRwA1, kRwAlpha1, -x, dv);
    const double labour = Hump(p, kRwA2, kRwAlpha2, kRwLambda2, kRwMu2, x, dv);
    const double retirement = Bell(p, kRwA3, kRwMu3, kRwSigma3, x, dv);
    const double elderly = Exponential(p, kRwA4, kRwAlpha4, x, dv);
    const double student = Hump(p, kRwA5, kRwAlpha5, kRwLambda5, kRwMu5, x, dv);
    if (dv) dv[kRwC] = 1.0;
    return childhood + labour + retirement + elderly + student + p[kRwC];
}

ScheduleLaw MakeLaw() {
    constexpr int kPackOrder[] = {kRwAlpha1, kRwA1,     kRwA2, kRwMu2,  kRwAlpha2, kRwLambda2, kRwC,     kRwA3,
                                  kRwMu3,    kRwSigma3, kRwA4, kRwAlpha4, kRwA5,   kRwMu5,     kRwAlpha5, kRwLambda5};
    ScheduleLaw law{.name = "RogersCastroWilson", .errTypeName = "RogersCastro", .errTypes = 10, .value = Schedule};
    // Sigma3 enters the schedule only through a square, so its sign does not change the curve and
    // a start of -7 is kept as 7. A negative start of another parameter is refused.
    law.parameters = LawParameters(
        kNames, kDefaults, kPackOrder, [](int k) { return k == kRwA5 ? 0.04 : 0.0; },
        [](int k) { return k == kRwSigma3 ? ScheduleStartRule::kAbsolute : ScheduleStartRule::kNonNegative; });
    // A stage names the parameters it moves, the ages whose data it uses and the opening of its
    // error message. The student stage also moves the four labour parameters, since both humps lie
    // within ages 16 to 45 and share the same data.
    law.stages = {
        {{kRwA1, kRwAlpha1, kRwC}, 0.0, 16.0, "RogersCastroWilsonModel: Problem fitting childhood components: "},
        {{kRwA2, kRwAlpha2, kRwMu2, kRwLambda2, kRwC}, 17.0, 45.0,
         "RogersCastroWilsonModel: Problem fitting labour components: "},
        {{kRwA3, kRwMu3, kRwSigma3, kRwC}, 50.0, 75.0,
         "RogersCastroWilsonModel: Problem fitting retirement components: "},
        {{kRwA4, kRwAlpha4, kRwC}, 70.0, 84.0, "RogersCastroWilsonModel: Problem fitting elderly components: "},
        {{kRwA5, kRwAlpha5, kRwMu5, kRwLambda5, kRwA2, kRwAlpha2, kRwMu2, kRwLambda2}, 16.0, 45.0,
         "RogersCastroWilsonModel: Problem fitting student components: "},
    };
    law.final = {AllParameters(kRwParamCount), 0.0, 90.0, "RogersCastroWilsonModel: Problem fitting all components: "};
    // The order must match RogersCastroWilsonComponent, whose values index this list in tests and
    // reducible. The braces after the parameters hold their values once the component is dropped,
    // and the last number is its degrees of freedom, one per parameter. Sigma3 becomes 1 and not 0
    // because the retirement term divides by it.
    law.components = {
        {"CHILDHOOD", {kRwA1, kRwAlpha1}, {}, 0.0},
        {"LABOUR", {kRwA2, kRwAlpha2, kRwMu2, kRwLambda2}, {}, 0.0},
        {"RETIRE", {kRwA3, kRwMu3, kRwSigma3}, {0.0, 0.0, 1.0}, 3.0},
        {"ELDERLY", {kRwA4, kRwAlpha4}, {0.0, 0.0}, 2.0},
        {"STUDENT", {kRwA5, kRwAlpha5, kRwMu5, kRwLambda5}, {0.0, 0.0, 0.0, 0.0}, 4.0},
    };
    law.tests = {kRwStudent, kRwElderly, kRwRetirement};
    law.reducible = {kRwStudent, kRwElderly, kRwRetirement};
    law.finalFromStarts = true;
    return law;
}

}  // namespace

const ScheduleLaw& RogersCastroWilsonLaw() {
    // Built on the first call and then shared by all models, so it must stay constant.
    static const ScheduleLaw law = MakeLaw();
    return law;
}

RogersCastroWilsonModel::RogersCastroWilsonModel() : ScheduleFit(RogersCastroWilsonLaw()) {}

RogersCastroWilsonModel::RogersCastroWilsonModel(const std::vector<double>& x, const std::vector<double>& q)
    : RogersCastroWilsonModel() {
    std::string ignored;
    // The message is discarded, so a caller who needs to know of a failure, such as vectors of
    // unequal size, should default-construct the model and call SetData.
    SetData(x, q, ignored);
}

RogersCastroWilsonModel::RogersCastroWilsonModel(const std::vector<double>& x, const std::vector<double>& n,
                                                 const std::vector<double>& q)
    : RogersCastroWilsonModel() {
    std::string ignored;
    SetData(x, n, q, ignored);
}

RogersCastroWilsonParams RogersCastroWilsonModel::DefaultStarts() { return kDefaults; }

double RogersCastroWilsonModel::Childhood(double a1, double alpha1, double x) { return a1 * std::exp(-alpha1 * x); }
double RogersCastroWilsonModel::Labour(double a2, double alpha2, double mu2, double lambda2, double x) {
    return schedule_terms::HumpValue(a2, alpha2, lambda2, mu2, x);
}
double RogersCastroWilsonModel::Retirement(double a3, double mu3, double sigma3, double x) {
    // sigma3 must not be 0: at x = mu3 the quotient would be 0 / 0, which is not a number.
    const double z = (x - mu3) / sigma3;
    return a3 * std::exp(-z * z);
}
double RogersCastroWilsonModel::Elderly(double a4, double alpha4, double x) { return a4 * std::exp(alpha4 * x); }
double RogersCastroWilsonModel::Student(double a5, double alpha5, double mu5, double lambda5, double x) {
    return schedule_terms::HumpValue(a5, alpha5, lambda5, mu5, x);
}

// The yearly values are combined as chances of staying: n = 2 gives 1 - (1 - m(x)) (1 - m(x + 1)),
// and n = 2.5 takes three whole factors.
double RogersCastroWilsonModel::ChildhoodProb(double a1, double alpha1, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Childhood(a1, alpha1, age); });
}
double RogersCastroWilsonModel::LabourProb(double a2, double alpha2, double mu2, double lambda2, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Labour(a2, alpha2, mu2, lambda2, age); });
}
double RogersCastroWilsonModel::RetirementProb(double a3, double mu3, double sigma3, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Retirement(a3, mu3, sigma3, age); });
}
double RogersCastroWilsonModel::ElderlyProb(double a4, double alpha4, double x, double n) {
    return ScheduleProb(x, n, [&](double age) { return Elderly(a4, alpha4, age); });
}
double RogersCastroWilsonModel::StudentProb(double a5, double alpha5, double mu5, double lambda5, double x,
                                            double n) {
    return ScheduleProb(x, n, [&](double age) { return Student(a5, alpha5, mu5, lambda5, age); });
}

double RogersCastroWilsonModel::AgeDerivative(const RogersCastroWilsonParams& p, double x) {
    // d/dx of a exp(-alpha d - exp(-lambda d)), d = x - mu: the term times
    // (lambda exp(-lambda d) - alpha), 0 where the term is.
    const auto hump = [x](double a, double alpha, double mu, double lambda) {
        const double term = schedule_terms::HumpValue(a, alpha, lambda, mu, x);
        // Far below mu the exponential can overflow while the term is already 0, and 0 times
        // infinity is not a number. With lambda 40 and x 20 years under mu it would be exp(800),
        // beyond the range of a double.
        return term == 0.0 ? 0.0 : term * (lambda * std::exp(-lambda * (x - mu)) - alpha);
    };
    const double z = (x - p[kRwMu3]) / p[kRwSigma3];
    // The sum of the components' slopes; C is constant in age and adds nothing. Below Mu3 z is
    // negative, so the retirement part is positive there and the hump rises.
    return -p[kRwAlpha1] * Childhood(p[kRwA1], p[kRwAlpha1], x) +
           hump(p[kRwA2], p[kRwAlpha2], p[kRwMu2], p[kRwLambda2]) -
           2.0 * z / p[kRwSigma3] * Retirement(p[kRwA3], p[kRwMu3], p[kRwSigma3], x) +
           p[kRwAlpha4] * Elderly(p[kRwA4], p[kRwAlpha4], x) +
           hump(p[kRwA5], p[kRwAlpha5], p[kRwMu5], p[kRwLambda5]);
}
