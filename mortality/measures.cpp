/*
 * Answers each mortality measure by finding the curve of the handle in the pool, reading survival,
 * person-years or cause shares at one or two ages, and combining the readings by differences and
 * quotients. Small helpers do the reading: they refuse an age that is not a number and chain their
 * calls with &&, so the first failure stops the work and its message stays in err. The
 * single-decrement years have no such shortcut here: they are integrated numerically with the ODE
 * solver, the curve being evaluated again at each point the solver asks for.
 */
#include "mortality/measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mortality/mortality_pool.h"
#include "numeric/ode_solver.h"
#include "store/parameter_table.h"

namespace {

// Used as an age: the person-years at infinity are the curve's total, from which the years after x
// are taken.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Accuracy of the single-decrement integrals.
constexpr double kSDAccuracy = 1e-7;
// Below this age the single-decrement years are integrated in t, above it in 1/t.
constexpr double kSDSplitAge = 40.0;
// The relative accuracy of a curve's person-years: the integrals behind them
// reach 1e-7 in each piece. Years still to live below 0 by no more than this
// share of the total are rounding, not years.
constexpr double kYearsRounding = 1e-6;

// Only NaN is refused. Negative and infinite ages pass and are left to the curve to answer or
// refuse.
bool CheckAge(double x, std::string& err) {
    if (!std::isnan(x)) return true;
    err = "Err: Age is not a number.";
    return false;
}

// S(x) and Y(x).
bool At(const Mortality& curve, double x, double& s, double& y, std::string& err) {
    return CheckAge(x, err) && curve.GetSF(x, s, y, err);
}

// For measures that need l alone; the person-years that come with it are dropped.
bool SurvivalAt(const Mortality& curve, double x, double& s, std::string& err) {
    double y = 0.0;
    return At(curve, x, s, y, err);
}

// Sc(x).
bool CauseAt(const Mortality& curve, const std::string& causes, double x, double& sc, std::string& err) {
    return CheckAge(x, err) && curve.CauseSurvFrac(causes, x, sc, err);
}

// Sd(x).
bool SingleAt(const Mortality& curve, const std::string& causes, double x, double& sd, std::string& err) {
    return CheckAge(x, err) && curve.SDSurvFrac(causes, x, sd, err);
}

// S and Y at x0 and then at x1, answered and failing as At(x0) then At(x1)
// would: the curve's SF refuses a second age that is not a number with the
// same message as CheckAge.
bool PairAt(const Mortality& curve, double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1,
            std::string& err) {
    return CheckAge(x0, err) && curve.GetSFPair(x0, x1, at0, at1, err);
}

// S(x) and S(x+n).
bool SurvivalSpan(const Mortality& curve, double x, double n, double& s0, double& s1, std::string& err) {
    SurvivalPoint at0, at1;
    // The readings go through local points, so the outputs are written only once both ages have
    // been answered.
    if (!PairAt(curve, x, x + n, at0, at1, err)) return false;
    s0 = at0.sf;
    s1 = at1.sf;
    return true;
}

// Y(x) and Y(x+n).
bool YearsSpan(const Mortality& curve, double x, double n, double& y0, double& y1, std::string& err) {
    SurvivalPoint at0, at1;
    if (!PairAt(curve, x, x + n, at0, at1, err)) return false;
    y0 = at0.cumYears;
    y1 = at1.cumYears;
    return true;
}

// Sc(x) and Sc(x+n).
bool CauseSpan(const Mortality& curve, const std::string& causes, double x, double n, double& sc0, double& sc1,
               std::string& err) {
    return CauseAt(curve, causes, x, sc0, err) && CauseAt(curve, causes, x + n, sc1, err);
}

// An interval of width 0 holds no deaths: out = 0 and true, else false.
bool EmptyInterval(double n, double& out) {
    // A NaN width is unequal to 0 and goes on, to be refused later as the age x + n. A negative
    // width goes on as well and gives the difference with its sign turned: for S(40) = 0.95 and
    // S(50) = 0.93, Deaths at 50 with n = -10 is -0.02.
    if (n != 0.0) return false;
    out = 0.0;
    return true;
}

std::string ZeroSurvivalInDeathProb(std::string_view handle) {
    return "Zero survival fraction in DeathProb for mort curve " + std::string(handle);
}

// Integrates y' = derivative(t) from t = from to t = to with y(from) = 1, and
// gives y(to) - 1. A failing evaluation inside makes the derivative NaN, so
// the integration fails; its message is then the evaluation's.
template <class Derivative>
bool IntegrateFromOne(Derivative derivative, double from, double to, double firstStep, double& out,
                      std::string& err) {
    std::string evalError;
    OdeSolver solver;
    solver.SetTolerance(kSDAccuracy);
    // The derivative depends on t alone and the state y is ignored, so solving the equation
    // amounts to plain quadrature with adaptive steps.
    solver.SetDerivs([&](double t, const std::vector<double>& /*y*/, std::vector<double>& dydt) {
        double value = 0.0;
        std::string message;
        if (!derivative(t, value, message)) {
            // The first message is kept, as the solver may evaluate further points after a NaN and
            // those would fail with messages of their own.
            if (evalError.empty()) evalError = message;
            value = std::numeric_limits<double>::quiet_NaN();
        }
        dydt[0] = value;
    });
    std::vector<double> y{1.0};
    if (!solver.Integrate(y, from, to, firstStep, 0.0, err)) {
        // Without a failed evaluation the solver's own message stands.
        if (!evalError.empty()) err = evalError;
        return false;
    }
    out = y[0] - 1.0;
    return true;
}

// The integral of Sd over [x, x+n] on a curve.
bool SDYearsLivedOn(const Mortality& curve, const std::string& causes, double x, double n, double& out,
                    std::string& err) {
    // Catches n = 0 and also widths lost when added to the age: at x = 40 neighbouring doubles are
    // about 7e-15 apart, so n = 1e-16 leaves x unchanged and the solver would get a range of no
    // length. An infinite x with a finite n ends here too.
    if (x + n == x) {
        out = 0.0;
        return true;
    }
    double sd0 = 0.0;
    if (!SingleAt(curve, causes, x, sd0, err)) return false;
    // Sd(x) is the divisor of the derivative below. Where it is 0 nobody is left to live any
    // years, so the answer is 0 rather than 0 / 0.
    if (sd0 == 0.0) {
        out = 0.0;
        return true;
    }
    // y' = Sd(t) / Sd(x), y(x) = 1, so the years are (y(x+n) - 1) Sd(x).
    const auto derivative = [&](double t, double& value, std::string& message) {
        double sd = 0.0;
        if (!curve.SDSurvFrac(causes, t, sd, message)) return false;
        value = sd / sd0;
        return true;
    };
    double growth = 0.0;
    // The first step tried is half the interval, so it has the sign of n. With Sd constant at 0.8
    // over 10 years the scaled derivative is 1, y runs from 1 to 11, growth is 10 and the years
    // are 10 x 0.8 = 8.
    if (!IntegrateFromOne(derivative, x, x + n, n / 2.0, growth, err)) return false;
    out = growth * sd0;
    return true;
}

}  // namespace

bool SurvFrac(std::string_view handle, double x, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    return curve != nullptr && SurvivalAt(*curve, x, out, err);
}

bool SurvFracCurve(std::string_view handle, std::vector<double>& ages, std::vector<double>& sf,
                   std::vector<double>& cumYears, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    return curve != nullptr && curve->GetSFCurve(ages, sf, cumYears, err);
}

bool SurvFracByCause(std::string_view handle, const std::string& causes, double x, double& out,
                     std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    return curve != nullptr && CauseAt(*curve, causes, x, out, err);
}

bool DeathDist(std::string_view handle, double x, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    double s = 0.0;
    if (curve == nullptr || !SurvivalAt(*curve, x, s, err)) return false;
    out = 1.0 - s;
    return true;
}

// Measured against Sc(0), the births who will ever die of the causes, and not against all births:
// Sc(0) = 0.25 and Sc(70) = 0.2 give 1 - 0.8 = 0.2.
bool DeathDistByCause(std::string_view handle, const std::string& causes, double x, double& out,
                      std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    double sc0 = 0.0, scx = 0.0;
    if (curve == nullptr || !CauseAt(*curve, causes, 0.0, sc0, err) || !CauseAt(*curve, causes, x, scx, err)) {
        return false;
    }
    if (sc0 == 0.0) {
        err = "Err: Nobody dies of the causes " + causes + " in mort curve " + std::string(handle) +
              ", so their death distribution is undefined.";
        return false;
    }
    out = 1.0 - scx / sc0;
    return true;
}

bool Deaths(std::string_view handle, double x, double n, double& out, std::string& err) {
    if (EmptyInterval(n, out)) return true;
    const Mortality* curve = GetMortality(handle, err);
    double s0 = 0.0, s1 = 0.0;
    if (curve == nullptr || !SurvivalSpan(*curve, x, n, s0, s1, err)) return false;
    out = s0 - s1;
    return true;
}

bool DeathsByCause(std::string_view handle, const std::string& causes, double x, double n, double& out,
                   std::string& err) {
    if (EmptyInterval(n, out)) return true;
    const Mortality* curve = GetMortality(handle, err);
    double sc0 = 0.0, sc1 = 0.0;
    if (curve == nullptr || !CauseSpan(*curve, causes, x, n, sc0, sc1, err)) return false;
    out = sc0 - sc1;
    return true;
}

// Conditional on being alive at x, unlike Deaths, which counts per birth: S(60) = 0.9 and S(70) =
// 0.8 are 0.1 deaths, but a probability of 1 - 0.8 / 0.9 = 0.111. With S(x) = 0 there is nobody to
// condition on, so that is an error and not 0.
bool DeathProb(std::string_view handle, double x, double n, double& out, std::string& err) {
    if (EmptyInterval(n, out)) return true;
    const Mortality* curve = GetMortality(handle, err);
    double s0 = 0.0, s1 = 0.0;
    if (curve == nullptr || !SurvivalSpan(*curve, x, n, s0, s1, err)) return false;
    if (s0 == 0.0) {
        err = ZeroSurvivalInDeathProb(handle);
        return false;
    }
    out = 1.0 - s1 / s0;
    return true;
}

// The divisor is everyone alive at x, not only those who will die of the causes: S(x) = 0.9 with
// Sc falling from 0.3 to 0.21 gives 0.09 / 0.9 = 0.1.
bool DeathProbByCause(std::string_view handle, const std::string& causes, double x, double n, double& out,
                      std::string& err) {
    if (EmptyInterval(n, out)) return true;
    const Mortality* curve = GetMortality(handle, err);
    double s = 0.0, sc0 = 0.0, sc1 = 0.0;
    if (curve == nullptr || !SurvivalAt(*curve, x, s, err) || !CauseSpan(*curve, causes, x, n, sc0, sc1, err)) {
        return false;
    }
    if (s == 0.0) {
        err = ZeroSurvivalInDeathProb(handle);
        return false;
    }
    out = (sc0 - sc1) / s;
    return true;
}

bool DeathRate(std::string_view handle, double x, double n, double& out, std::string& err) {
    if (EmptyInterval(n, out)) return true;
    const Mortality* curve = GetMortality(handle, err);
    SurvivalPoint at0, at1;
    if (curve == nullptr || !PairAt(*curve, x, x + n, at0, at1, err)) return false;
    const double years = at1.cumYears - at0.cumYears;
    // Beyond the last survivor both the deaths and the years are 0, and the rate is given as 0.
    // DeathProb refuses the same interval. Otherwise 0.1 deaths over 8.5 person-years give 0.0118.
    out = years == 0.0 ? 0.0 : (at0.sf - at1.sf) / years;
    return true;
}

bool DeathRateByCause(std::string_view handle, const std::string& causes, double x, double n, double& out,
                      std::string& err) {
    if (EmptyInterval(n, out)) return true;
    const Mortality* curve = GetMortality(handle, err);
    double y0 = 0.0, y1 = 0.0, sc0 = 0.0, sc1 = 0.0;
    if (curve == nullptr || !YearsSpan(*curve, x, n, y0, y1, err) || !CauseSpan(*curve, causes, x, n, sc0, sc1, err)) {
        return false;
    }
    const double years = y1 - y0;
    out = years == 0.0 ? 0.0 : (sc0 - sc1) / years;
    return true;
}

bool SurvProb(std::string_view handle, double x, double n, double& out, std::string& err) {
    // For n >= 0 this and DeathProb add up to 1. For a negative n they do not: DeathProb looks
    // back to the earlier age, while this answers 1. A NaN fails the comparison and goes on to the
    // age check.
    if (n <= 0.0) {
        out = 1.0;
        return true;
    }
    const Mortality* curve = GetMortality(handle, err);
    double s0 = 0.0, s1 = 0.0;
    if (curve == nullptr || !SurvivalSpan(*curve, x, n, s0, s1, err)) return false;
    if (s0 == 0.0) {
        err = "Zero survival fraction in SurvProb for mort curve " + std::string(handle);
        return false;
    }
    out = s1 / s0;
    return true;
}

// There is no shortcut for n = 0 here, so an unknown handle fails even for an empty interval.
bool YearsLived(std::string_view handle, double x, double n, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    double y0 = 0.0, y1 = 0.0;
    if (curve == nullptr || !YearsSpan(*curve, x, n, y0, y1, err)) return false;
    out = y1 - y0;
    return true;
}

bool YearsLivedAfter(std::string_view handle, double x, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    SurvivalPoint end, at;
    // Infinity is asked for first, so a failure there is reported ahead of one at x. LifeExp asks
    // in the opposite order.
    if (curve == nullptr || !PairAt(*curve, kInfinity, x, end, at, err)) return false;
    out = end.cumYears - at.cumYears;
    return true;
}

bool LifeExp(std::string_view handle, double x, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    SurvivalPoint at, end;
    if (curve == nullptr || !PairAt(*curve, x, kInfinity, at, end, err)) return false;
    if (at.sf == 0.0) {
        err = "Zero survival fraction for mort curve " + std::string(handle);
        return false;
    }
    // Where l is tiny, the years still to live are smaller than the rounding
    // of the person-years, and so is their quotient's meaning: refused,
    // rather than answered as a negative or infinite expectation.
    const double years = end.cumYears - at.cumYears;
    // The quotient can overflow although both parts are finite: 1e-10 years over a survival of
    // 1e-320 would be 1e310, beyond the range of a double. The test for a finite value below
    // catches it.
    const double e = years / at.sf;
    // The tolerance scales with the total: 75 years in all allow a shortfall of up to 7.5e-5 years
    // to count as rounding. The floor of 1 keeps it from shrinking further when the total is below
    // one year.
    const bool lostToRounding = years < 0.0 && -years <= kYearsRounding * std::max(1.0, std::abs(end.cumYears));
    if (lostToRounding || !std::isfinite(e)) {
        err = "Err: LifeExp: the survival fraction " + FormatNumber(at.sf) + " at age " + FormatNumber(x) +
              " of mort curve " + std::string(handle) + " is too small for a life expectancy: the years still to " +
              "live are lost in the rounding of the person-years.";
        return false;
    }
    out = e;
    return true;
}

bool DyingProb(std::string_view handle, const std::string& causes, double x, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    double s = 0.0, sc = 0.0;
    if (curve == nullptr || !SurvivalAt(*curve, x, s, err) || !CauseAt(*curve, causes, x, sc, err)) return false;
    if (s == 0.0) {
        err = ZeroSurvivalInDeathProb(handle);
        return false;
    }
    // What DeathProbByCause approaches as n grows and Sc(x+n) falls to 0: Sc(x) = 0.27 and S(x) =
    // 0.9 give 0.3.
    out = sc / s;
    return true;
}

bool SDSurvFrac(std::string_view handle, const std::string& causes, double x, double& out, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    return curve != nullptr && SingleAt(*curve, causes, x, out, err);
}

bool SDYearsLived(std::string_view handle, const std::string& causes, double x, double n, double& out,
                  std::string& err) {
    // The lookup comes before the width is looked at, so n = 0 still needs a valid handle.
    const Mortality* curve = GetMortality(handle, err);
    return curve != nullptr && SDYearsLivedOn(*curve, causes, x, n, out, err);
}

bool SDYearsLivedAfter(std::string_view handle, const std::string& causes, double x, double& out,
                       std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    // The age must be checked before the split age is chosen: a NaN would fail both comparisons
    // below, and the years from 40 on would be returned as if they were the answer.
    if (curve == nullptr || !CheckAge(x, err)) return false;
    const double a = x > kSDSplitAge ? x : kSDSplitAge;
    double sdA = 0.0;
    if (!SingleAt(*curve, causes, a, sdA, err)) return false;
    // The years below A count even when nobody of the causes lives beyond it.
    double part = 0.0;
    // Runs only for x below 40; for x = 25 it covers the 15 years up to 40. From 40 on part stays
    // 0.
    if (x < a && !SDYearsLivedOn(*curve, causes, x, a - x, part, err)) return false;
    // Both cases leave nothing to integrate above A: a zero Sd(A) would also be a divisor, and an
    // infinite A makes the range in u empty.
    if (sdA == 0.0 || a == kInfinity) {
        out = part;
        return true;
    }
    // Above A in u = 1/t: y' = Sd(1/u) / (Sd(A) u^2), 0 at u = 0, y(0) = 1.
    const auto derivative = [&](double u, double& value, std::string& message) {
        // u = 0 stands for infinite age, where the formula would divide by 0. The value 0 is its
        // limit as long as Sd falls faster than 1/t^2.
        if (u == 0.0) {
            value = 0.0;
            return true;
        }
        double sd = 0.0;
        if (!curve->SDSurvFrac(causes, 1.0 / u, sd, message)) return false;
        value = sd / (sdA * u * u);
        return true;
    };
    double growth = 0.0;
    // With t = 1/u, dt is -du / u^2, and the minus sign swaps the bounds, so the endless range
    // above A becomes the finite one from 0 to 1/A. For A = 40 that is 0 to 0.025, with a first
    // step of 0.0125.
    if (!IntegrateFromOne(derivative, 0.0, 1.0 / a, 0.5 / a, growth, err)) return false;
    // Multiplying by Sd(A) undoes the scaling of the derivative; part is already in years. With
    // growth 20, Sd(A) = 0.9 and part = 14.5 the result is 32.5.
    out = growth * sdA + part;
    return true;
}

bool GetMortParamsTable(std::string_view handle, PropertyTable& table, std::string& err) {
    const Mortality* curve = GetMortality(handle, err);
    return curve != nullptr && curve->GetParametersTable(table, err);
}

bool GetMortParams(std::string_view handle, PropertyMatrix& out, std::string& err) {
    PropertyTable table;
    // The table is filled locally, so out is replaced only when the lookup and the curve have both
    // succeeded.
    if (!GetMortParamsTable(handle, table, err)) return false;
    out = LabelledColumns(table);
    return true;
}
