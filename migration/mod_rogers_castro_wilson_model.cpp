/*
 * Evaluates the migration schedule with its derivatives and describes, as data, how it is to be
 * fitted. MakeLaw gathers the function, parameter rules, age windows and droppable components into
 * one law, built on first use and shared by every model. Names, defaults and derivatives are all
 * indexed by the parameter enum, so a change to its order must be made in both arrays too.
 */
#include "migration/mod_rogers_castro_wilson_model.h"

#include <span>

#include "migration/schedule_terms.h"

namespace {

constexpr std::array<const char*, kMrParamCount> kNames = {
    "A1", "Alpha1", "A2", "Alpha2", "Mu2", "Lambda2", "A3", "Mu3", "Sigma3",
    "A4", "Mu4", "Sigma4", "A5", "Alpha5", "Mu5", "Lambda5", "C"};
constexpr ModRogersCastroWilsonParams kDefaults = {0.025, 0.1, 0.05, 0.1, 20.0, 0.5, 0.001, 58.0, 7.5,
                                                   1e-7,  95.0, 7.5, 0.0, 2.2, 18.5, 1.5, 0.004};

// A null dv asks for the value alone; otherwise dv needs kMrParamCount slots. At the defaults and
// x = 0 the childhood term gives 0.025, C adds 0.004 and the rest is negligible: 0.029.
double Schedule(std::span<const double> p, double x, double* dv) {
    using namespace schedule_terms;
    const double childhood = Exponential(p, kMrA1, kMrAlpha1, -x, dv);
    const double labour = Hump(p, kMrA2, kMrAlpha2, kMrLambda2, kMrMu2, x, dv);
    const double retirement = Bell(p, kMrA3, kMrMu3, kMrSigma3, x, dv);
    const double elderly = Bell(p, kMrA4, kMrMu4, kMrSigma4, x, dv);
    const double student = Hump(p, kMrA5, kMrAlpha5, kMrLambda5, kMrMu5, x, dv);
    if (dv) dv[kMrC] = 1.0;
    return childhood + labour + retirement + elderly + student + p[kMrC];
}

ScheduleLaw MakeLaw() {
    constexpr int kPackOrder[] = {kMrAlpha1, kMrA1,     kMrA2,  kMrMu2,    kMrAlpha2, kMrLambda2,
                                  kMrC,      kMrA3,     kMrMu3, kMrSigma3, kMrA4,     kMrMu4,
                                  kMrSigma4, kMrA5,     kMrMu5, kMrAlpha5, kMrLambda5};
    ScheduleLaw law{.name = "ModRogersCastroWilson", .errTypeName = "ModRogersCastroWilson", .errTypes = 10,
                    .value = Schedule};
    // While A5 is 0 the derivatives by Alpha5, Mu5 and Lambda5 are 0 as well, each having A5 as a
    // factor. A5 is the one parameter given a nonzero value here.
    law.parameters = LawParameters(
        kNames, kDefaults, kPackOrder, [](int k) { return k == kMrA5 ? 0.04 : 0.0; },
        [](int k) {
            return k == kMrC        ? ScheduleStartRule::kNonNegative
                   : k == kMrSigma3 ? ScheduleStartRule::kAbsolute
                                    : ScheduleStartRule::kAny;
        });
    const std::vector<int> labour = {kMrA2, kMrAlpha2, kMrMu2, kMrLambda2};
    // Windows may overlap: age 72 lies in both the retirement and the elderly one. The student
    // stage frees the labour parameters again but not C.
    law.stages = {
        {{kMrA1, kMrAlpha1, kMrC}, 0.0, 16.0, "ModRogersCastroWilsonModel: Problem fitting childhood components: "},
        {{kMrA2, kMrAlpha2, kMrMu2, kMrLambda2, kMrC}, 17.0, 45.0,
         "ModRogersCastroWilsonModel: Problem fitting labour components: "},
        {{kMrA3, kMrMu3, kMrSigma3, kMrC}, 50.0, 75.0,
         "ModRogersCastroWilsonModel: Problem fitting retirement components: "},
        {{kMrA4, kMrMu4, kMrSigma4, kMrC}, 70.0, 84.0,
         "ModRogersCastroWilsonModel: Problem fitting elderly components: "},
        {{kMrA5, kMrAlpha5, kMrMu5, kMrLambda5, kMrA2, kMrAlpha2, kMrMu2, kMrLambda2}, 16.0, 45.0,
         "ModRogersCastroWilsonModel: Problem fitting student components: "},
    };
    // Ages 46 to 49 and 85 to 90 lie in no earlier window and count only here.
    law.final = {AllParameters(kMrParamCount), 0.0, 90.0,
                 "ModRogersCastroWilsonModel: Problem fitting all components: "};
    // Entries must follow the component enum, whose values index this list. A dropped bell takes
    // the listed 0, 0, 1: its width stays 1 because the bell divides by it. The last number is the
    // test's degrees of freedom, one per parameter removed.
    law.components = {
        {"CHILDHOOD", {kMrA1, kMrAlpha1}, {}, 0.0},
        {"LABOUR", labour, {}, 0.0},
        {"RETIRE", {kMrA3, kMrMu3, kMrSigma3}, {0.0, 0.0, 1.0}, 3.0},
        {"ELDERLY", {kMrA4, kMrMu4, kMrSigma4}, {0.0, 0.0, 1.0}, 3.0},
        {"STUDENT", {kMrA5, kMrAlpha5, kMrMu5, kMrLambda5}, {0.0, 0.0, 0.0, 0.0}, 4.0},
    };
    law.tests = {kMrStudent, kMrElderly, kMrRetirement};
    law.finalFromStarts = true;
    return law;
}

}  // namespace

const ScheduleLaw& ModRogersCastroWilsonLaw() {
    static const ScheduleLaw law = MakeLaw();
    return law;
}

ModRogersCastroWilsonModel::ModRogersCastroWilsonModel() : ScheduleFit(ModRogersCastroWilsonLaw()) {}

ModRogersCastroWilsonParams ModRogersCastroWilsonModel::DefaultStarts() { return kDefaults; }
