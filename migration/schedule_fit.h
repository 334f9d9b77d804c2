// The fit shared by the parametric migration schedules (the Rogers-Castro
// schedule and the two Rogers-Castro-Wilson forms): a schedule m(x) of
// one-year migration probabilities, a sum of components and a constant,
// fitted to observed probabilities over age intervals.
//
// A law describes its schedule once (ScheduleLaw): its parameters with their
// default starts, scales and places in the optimisation vector, m(x) with its
// derivatives, its components, its fitting stages and the names its messages
// begin with. ScheduleFit holds the data, the options and the parameters of
// one fit and runs it:
// - every free parameter is its scale times u^2, so it stays non-negative;
// - a stage fits the parameters it names over a window of start ages; under
//   ABS, REL, POISSON, BINOMIAL (by deviance residuals), WABS, WREL and LOG
//   it is a least-squares problem solved with the schedule's analytic
//   Jacobian and finished by Powell's method on the error measure itself
//   (numeric/staged_fit.h); NORMAL, SQRTABS and SQRTREL use Powell alone;
// - an error term that is not finite (REL at m = 0, the logarithms at m = 0
//   or m >= 1, LOG at q = 0) makes the objective kInvalidObjective, and a
//   stage that ends there, or at values that are not finite, fails;
// - an interval of weight 0 adds 0 under the error measures that weigh.
// The objective is a closure over the model being fitted: fits of different
// models may run one after another or nested.
#pragma once

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "numeric/staged_fit.h"

// How a start value is taken.
enum class ScheduleStartRule {
    kNonNegative,  // below 0 fails with name + "start < 0"
    kAbsolute,     // stored as its absolute value
    kAny,          // stored as given
};

struct ScheduleParameter {
    const char* name;  // "Alpha1": the table name; upper-cased, its extra-info key
    double defaultStart;
    double scale;  // p = scale u^2 in the optimiser
    int place;     // in the optimisation vector: free parameters enter it in ascending place
    ScheduleStartRule start;
};

struct ScheduleStage {
    std::vector<int> parameters;  // fitted where their fit flags allow
    double minAge, maxAge;        // the window of start ages, both ends included
    const char* failure;          // heads the stage's messages
};

struct ScheduleComponent {
    const char* key;              // "CHILDHOOD": the extra-info key "FITCHILDHOOD"
    std::vector<int> parameters;  // those its fit flag setter sets
    // The values of its parameters while it is dropped, and the degrees of
    // freedom of its likelihood-ratio test (for the components tested or
    // dropped by a reduced fit).
    std::vector<double> held;
    double degreesOfFreedom = 0.0;
};

struct ScheduleLaw {
    const char* name;         // "RogersCastro": heads the data and option messages
    const char* errTypeName;  // heads "Unknown ErrType: "
    int errTypes;             // the first errTypes error measures of ScheduleFit are accepted
    std::vector<ScheduleParameter> parameters = {};
    // The unscaled m(x) at the parameters p; with dv, also dm/dp_k into dv[k].
    double (*value)(std::span<const double> p, double x, double* dv) = nullptr;
    std::vector<ScheduleStage> stages = {};  // the staged fit before the final stage
    ScheduleStage final = {};                // every parameter, window 0 to 90
    std::vector<ScheduleComponent> components = {};
    std::vector<int> tests = {};      // components, in the order of the likelihood-ratio tests
    std::vector<int> reducible = {};  // components a failed fit may drop (at most 8)
    // The message of a stage that ends at kInvalidObjective; when null, the
    // stage's failure text + "objective not finite".
    const char* invalidObjective = nullptr;
    // The final stage of a staged fit also tries the solver from the start
    // values, and Powell goes on from the lower point: for schedules whose
    // stages, each fitted on its own window, can end in a valley the final
    // stage does not leave (two peaks on one window).
    bool finalFromStarts = false;
};

// The parameters of a law from its names and default starts (in the law's
// order) and the order in which free parameters are packed; scale gives a
// parameter's scale other than its default start (0: the default start),
// rule its start rule.
std::vector<ScheduleParameter> LawParameters(std::span<const char* const> names, std::span<const double> defaults,
                                             std::span<const int> packOrder, double (*scale)(int param),
                                             ScheduleStartRule (*rule)(int param));
// 0, 1, ..., count - 1: every parameter of a law.
std::vector<int> AllParameters(int count);

// 1 - the product of (1 - yearly(x + k)) over the ceil(n) years k = 0, 1, ...;
// 0 for n <= 0 and NaN for n that is not finite or above ScheduleFit::kMaxYears.
template <class Yearly>
double ScheduleProb(double x, double n, Yearly yearly);

class ScheduleFit {
public:
    // Error measures, m the model's probability of an interval, q the
    // observed one and w its weight.
    enum ErrType : int {
        kRel = 0,      // ((m - q) / m)^2
        kAbs = 1,      // (m - q)^2
        kNormal = 2,   // (ln h + (m - q)^2 / h) / 2, h = |m| / w
        kPoisson = 3,  // w (m - q ln m)
        kBinomial = 4, // -w (q ln m + (1 - q) ln(1 - m))
        kWAbs = 5,     // |w| (m - q)^2
        kWRel = 6,     // |w| ((m - q) / m)^2
        kLog = 7,      // (ln(m / q))^2
        kSqrtAbs = 8,  // |m - q|
        kSqrtRel = 9,  // |m - q| / m
    };
    enum ModelType : int { kUnscaled = 0, kScaled = 1 };

    // Longest interval Prob accepts, in years.
    static constexpr double kMaxYears = 1000.0;
    // The objective when an error term is not finite.
    static constexpr double kInvalidObjective = 1e10;
    // Restarts of the final minimisation at most.
    static constexpr int kMaxRestarts = 50;
    // The most parameters a law has.
    static constexpr int kMaxParameters = 17;

    // Defaults: no data, no start given, every parameter free, ABS, UNSCALED,
    // significance level 0.05, tolerance 0.0001. law must outlive the model
    // (the laws are constants).
    explicit ScheduleFit(const ScheduleLaw& law);

    const ScheduleLaw& Law() const { return *m_Law; }
    int Size() const { return static_cast<int>(m_Law->parameters.size()); }

    // Observations: start ages x, interval lengths n (1 when absent), observed
    // probabilities q and weights w (1 when absent). Every value must be
    // finite and every n in (0, kMaxYears]: an open interval has no finite
    // product of yearly factors and must be kept out by the caller. Sizes
    // that differ fail with the law's name + ": x and q must have same size",
    // ": x, n and q ..." or ": x, n, q, and w must have same size".
    bool SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err);
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                 std::string& err);
    bool SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                 const std::vector<double>& w, std::string& err);

    // The start of one parameter, by its rule; a refused value leaves the
    // previous start.
    bool SetStart(int param, double value, std::string& err);
    // Every parameter in the law's order; stops at the first failure.
    bool SetStarts(std::span<const double> starts, std::string& err);
    void ClearStarts() { m_Fit.ClearStarts(); }
    // Free unless value is 0.
    void SetFit(int param, double value) { m_Fit.SetFitFlag(param, value); }
    void SetFitComponent(int component, double value);
    void SetFitAll();
    // Fit flags off and starts at their held values for the components of
    // the mask (bit c: the law's component c), which the fits then leave out.
    void HoldComponents(unsigned components);

    // One of the law's error measures by name, in any case.
    bool SetErrType(const std::string& text, std::string& err);
    // "UNSCALED" (the default) or "SCALED", in any case.
    bool SetModelType(const std::string& text, std::string& err);
    // Significance level of the likelihood-ratio tests, 0 to 1.
    bool SetSigLev(double value, std::string& err);
    // Fractional tolerance of the optimiser, positive.
    bool SetTol(double value, std::string& err);

    int GetErrType() const { return m_ErrType; }
    int GetModelType() const { return m_ModelType; }

    // m(x), or m / (1 + m) under SCALED.
    double Value(std::span<const double> p, double x) const;
    // 1 - (1 - Value(x)) (1 - Value(x+1)) ... over ceil(n) years (ScheduleProb).
    double Prob(std::span<const double> p, double x, double n) const;
    double SurvivalFraction(std::span<const double> p, double x) const { return 1.0 - Prob(p, 0.0, x); }
    double SurvivalFraction(std::span<const double> p, double x, double y) const { return 1.0 - Prob(p, x, y - x); }

    // The fits; p receives the parameters in the law's order and minimum the
    // objective at them.
    // The law's stages in turn, then the final stage.
    bool FitStaged(std::span<double> p, double& minimum, std::string& err);
    // The final stage alone.
    bool FitAll(std::span<double> p, double& minimum, std::string& err);
    // FitStaged, and FitAll when it fails.
    bool Fit(std::span<double> p, double& minimum, std::string& err);
    // Fit; where it fails, the fits that drop some of the law's reducible
    // components (their fit flags 0, their parameters at their held values),
    // keeping among those that succeed one that drops the fewest (the lowest
    // objective among equals). The model is then that fit's. Fails with
    // Fit's message when every fit fails.
    bool FitOrReduce(std::span<double> p, double& minimum, std::string& err);
    // With every parameter free, FitOrReduce, then the likelihood-ratio test
    // of each tested component the fit still has: refitted without it, it
    // stays when 2 (f' - f) (0 when negative) has a chi-square tail at or
    // below the significance level. The objective must be a likelihood:
    // under another error measure it fails with the law's name + ": LRFIT
    // needs ERRTYPE NORMAL, POISSON or BINOMIAL".
    bool FitWithTests(std::span<double> p, double& minimum, std::string& err);

    // The objective at p over the current window.
    double Objective(std::span<const double> p) const;

    // Objective and residual evaluations of the fits so far.
    int Evaluations() const { return m_Fit.Evaluations(); }

private:
    bool FitOrReduce(std::span<double> p, double& minimum, unsigned& held, std::string& err);
    bool IsHeld(int component) const;
    double Error(double m, double q, double w) const;
    // The residual of one observation, whose squares sum to the error measure
    // (the likelihoods: twice it, less a constant), and its slope d r / d m
    // when asked for.
    double Residual(double m, double q, double w, double* slope) const;
    bool HasResiduals() const;
    // Value(x) and its derivatives by the parameters.
    double ValueGradient(std::span<const double> p, double x, double* dv) const;
    // Prob(x, n) and its derivatives.
    double ProbGradient(std::span<const double> p, double x, double n, double* dp) const;
    std::vector<int> WindowPoints() const;
    void Residuals(const std::vector<int>& points, std::span<const double> p, std::span<double> r) const;
    void Jacobian(const std::vector<int>& points, std::span<const double> p, const LeastSquaresJacobian& j) const;
    // One stage from the current values; restarts of Powell at most. With
    // fromStarts the solver also runs from the start values.
    bool RunStage(const ScheduleStage& stage, int restarts, bool fromStarts, double& minimum, std::string& err);
    // The solver's starts of a sum-of-squares stage beyond the current values.
    void AddSolverStarts(FitStage& run, bool fromStarts) const;
    bool FitFinal(bool fromStarts, std::span<double> p, double& minimum, std::string& err);
    bool CheckSizes(std::string& err) const;
    std::string Named(const char* what) const { return std::string(m_Law->name) + what; }

    const ScheduleLaw* m_Law;
    double m_Tol = 0.0001;
    std::vector<double> m_X;
    std::vector<double> m_N;
    std::vector<double> m_Q;
    std::vector<double> m_W;
    double m_SigLev = 0.05;
    // The parameter values, start values (with their given marks), fit flags
    // and stage flags.
    StagedFit m_Fit;
    int m_ModelType = kUnscaled;
    double m_MinAge = 0.0;
    double m_MaxAge = 90.0;
    int m_ErrType = kAbs;
};

template <class Yearly>
double ScheduleProb(double x, double n, Yearly yearly) {
    if (!(n > 0.0)) return 0.0;
    if (!std::isfinite(n) || n > ScheduleFit::kMaxYears) return std::nan("");
    double stay = 1.0;
    int k = 0;
    do {
        stay *= 1.0 - yearly(x + k);
        ++k;
    } while (k < n);
    return 1.0 - stay;
}
