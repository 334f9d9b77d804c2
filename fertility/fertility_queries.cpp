/*
 * Answers fertility measures by looking up a built curve by handle and reading its rate f and
 * cumulative rate F through GetFR. Average rates and totals need one or two such reads, while
 * births and net reproduction multiply f by a second curve and integrate the product numerically.
 * Those two check their arguments first, then look up both handles, then compare population and
 * date, so the earliest failing step decides the message. The numeric measures write out only
 * after their last step has succeeded.
 */
#include "fertility/fertility_queries.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "fertility/fertility_pool.h"
#include "mortality/mortality_pool.h"
#include "numeric/ode_solver.h"
#include "population/pcurve_pool.h"
#include "store/parameter_table.h"

namespace {

// A factor of the integrand at age t; false with the curve's message.
using Factor = std::function<bool(double t, double& value, std::string& err)>;

bool CheckEpsilon(double epsilon, std::string& err) {
    // NaN fails the comparison and infinity fails isfinite, so both end in the same message as
    // zero or a negative value.
    if (epsilon > 0.0 && std::isfinite(epsilon)) return true;
    err = "Epsilon must be positive";
    return false;
}

// The other curve (a population or a mortality curve) describes the mothers
// of fert: its population is fert's FromPop and its date fert's date.
template <class Curve>
bool DescribesMothers(const Fertility& fert, const Curve& other, const char* populationMismatch,
                      const char* dateMismatch, std::string& err) {
    // Population is compared before date, so a curve that differs in both is reported as a
    // population mismatch.
    if (other.GetPopulation() != fert.GetFromPop()) {
        err = populationMismatch;
        return false;
    }
    if (other.GetDate() != fert.GetDate()) {
        err = dateMismatch;
        return false;
    }
    return true;
}

// The integral of f(t) g(t) over the fertile span of fert: y' = f g from
// y = 1, first step half the span. The integrand keeps the first failure of
// either curve and gives 0 from then on, so the integrator runs to its end
// on finite values; that failure is then reported in place of the result
// (or of the integrator's own message).
bool IntegrateOverSpan(const Fertility& fert, const Factor& other, double epsilon, double& out, std::string& err) {
    const double a = fert.GetMinAge();
    const double b = fert.GetMaxAge();
    std::string failure;
    OdeSolver solver;
    solver.SetTolerance(epsilon);
    // The derivative depends on t alone and ignores the state, which makes solving the equation
    // the same as integrating f g.
    solver.SetDerivs([&](double t, const std::vector<double>& /*y*/, std::vector<double>& dydt) {
        dydt[0] = 0.0;
        if (!failure.empty()) return;
        double f = 0.0;
        double F = 0.0;
        double g = 0.0;
        std::string message;
        if (!fert.GetFR(t, f, F, message) || !other(t, g, message)) {
            // A non-empty failure is the flag that stops further evaluation, so a curve that fails
            // without a message still needs a text here.
            failure = message.empty() ? "Err: Integrand failed at age " + std::to_string(t) : message;
            return;
        }
        dydt[0] = f * g;
    });
    std::vector<double> y{1.0};
    std::string message;
    const bool integrated = solver.Integrate(y, a, b, (b - a) * 0.5, 0.0, message);
    // This comes before the integrator's own verdict: with the integrand zeroed after a failure,
    // the integration may well succeed and leave a truncated value in y.
    if (!failure.empty()) {
        err = failure;
        return false;
    }
    if (!integrated) {
        err = message;
        return false;
    }
    // Takes off the starting value: an integral of 1.75 ends with y at 2.75.
    out = y[0] - 1.0;
    return true;
}

}  // namespace

bool FertRate(const std::string& handle, double x, double n, double& out, std::string& err) {
    const Fertility* fert = GetFertility(handle, err);
    if (fert == nullptr) return false;
    double f = 0.0;
    double below = 0.0;
    double upTo = 0.0;
    double unused = 0.0;
    if (!fert->GetFR(x, f, below, err)) return false;
    if (!fert->GetFR(x + n, unused, upTo, err)) return false;
    // With F(20) = 0.5 and F(25) = 1.5, x = 20 and n = 5 give 1.0 / 5 = 0.2. A negative n works
    // too, since numerator and divisor both change sign; n = 0 would divide 0 by 0 and takes the
    // point rate instead.
    out = n != 0.0 ? (upTo - below) / n : f;
    return true;
}

bool TotalFertRate(const std::string& handle, double& out, std::string& err) {
    const Fertility* fert = GetFertility(handle, err);
    if (fert == nullptr) return false;
    double f = 0.0;
    double total = 0.0;
    if (!fert->GetFR(std::numeric_limits<double>::infinity(), f, total, err)) return false;
    out = total;
    return true;
}

bool CumFertRate(const std::string& handle, double x, double& out, std::string& err) {
    const Fertility* fert = GetFertility(handle, err);
    if (fert == nullptr) return false;
    double f = 0.0;
    double F = 0.0;
    if (!fert->GetFR(x, f, F, err)) return false;
    out = F;
    return true;
}

bool Births(const std::string& fertHandle, const std::string& pcurveHandle, double epsilon, double& out,
            std::string& err) {
    if (!CheckEpsilon(epsilon, err)) return false;
    const Fertility* fert = GetFertility(fertHandle, err);
    if (fert == nullptr) return false;
    const PCurve* pop = GetPCurve(pcurveHandle, err);
    if (pop == nullptr) return false;
    if (!DescribesMothers(*fert, *pop, "FromPop in FertHandle does not match Pop in PCurveHandle",
                          "Date mismatch in FertHandle and PCurveHandle", err)) {
        return false;
    }
    // Adapts the population curve to a Factor and drops its cumulative number. The captured
    // pointer belongs to the pool, and the lambda does not outlive this call.
    const Factor density = [pop](double t, double& value, std::string& message) {
        double cumulative = 0.0;
        return pop->GetNumber(t, value, cumulative, message);
    };
    return IntegrateOverSpan(*fert, density, epsilon, out, err);
}

bool NetReproRate(const std::string& fertHandle, const std::string& mortHandle, double sexRatio, double epsilon,
                  double& out, std::string& err) {
    if (!CheckEpsilon(epsilon, err)) return false;
    // Written as a negated comparison so that NaN is refused along with ratios that make the
    // divisor zero or negative.
    if (!(1.0 + sexRatio > 0.0)) {
        err = "SexRatio must be greater than -1";
        return false;
    }
    const Fertility* fert = GetFertility(fertHandle, err);
    if (fert == nullptr) return false;
    const Mortality* mort = GetMortality(mortHandle, err);
    if (mort == nullptr) return false;
    if (!DescribesMothers(*fert, *mort, "FromPop in FertHandle does not match Pop in MortHandle",
                          "Date mismatch in FertHandle and MortHandle", err)) {
        return false;
    }
    const Factor survival = [mort](double t, double& value, std::string& message) {
        double years = 0.0;
        return mort->GetSF(t, value, years, message);
    };
    double integral = 0.0;
    if (!IntegrateOverSpan(*fert, survival, epsilon, integral, err)) return false;
    // Keeps the female share of births: an integral of 0.7 at a ratio of 1.05 gives 0.7 / 2.05,
    // about 0.341.
    out = integral / (1.0 + sexRatio);
    return true;
}

bool GetParamsTableByHandle(const std::string& handle, PropertyTable& table, std::string& err) {
    const Fertility* fert = GetFertility(handle, err);
    // The lookup must come first, as the short-circuit keeps a null curve from being dereferenced;
    // err then holds the message of whichever step failed.
    return fert != nullptr && fert->GetParametersTable(table, err);
}

bool GetFertParams(const std::string& handle, PropertyMatrix& out, std::string& err) {
    PropertyTable table;
    if (!GetParamsTableByHandle(handle, table, err)) return false;
    out = LabelledColumns(table);
    return true;
}
