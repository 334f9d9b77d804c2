/*
 * Fits a parametric schedule, described by a ScheduleLaw, to observed interval probabilities by
 * minimising a chosen error measure. Data, starts, fit flags and options are set first. A fit then
 * copies the starts into m_Fit, and RunStage is called for the law's stages and its final stage,
 * each continuing from the values m_Fit holds. RunStage also sets the age window that the
 * objective, residuals and Jacobian read, so these depend on the stage in progress. On top of
 * this, FitOrReduce drops components when the full fit fails, and FitWithTests drops those that a
 * likelihood-ratio test does not support.
 */
#include "migration/schedule_fit.h"

#include <algorithm>
#include <array>
#include <bit>

#include "numeric/special_functions.h"
#include "store/text.h"

namespace {

// SetErrType stores the index of the matching name as m_ErrType, so the order here must agree with
// the error codes the switches below use. A law accepts a leading part of the list, so a new name
// belongs at the end.
constexpr std::array<const char*, 10> kErrTypeNames = {"REL",  "ABS",  "NORMAL", "POISSON", "BINOMIAL",
                                                       "WABS", "WREL", "LOG",    "SQRTABS", "SQRTREL"};

// Every parameter is its scale times u^2, entering the optimiser at its place.
std::vector<FitParameter> FitParameters(const ScheduleLaw& law) {
    std::vector<FitParameter> parameters;
    // The list runs in parameter index order, with the optimiser's order carried separately in
    // place. As a square times its scale, a parameter with a positive scale cannot turn negative
    // during a fit.
    for (const ScheduleParameter& p : law.parameters)
        parameters.push_back({p.defaultStart, FitTransform::Square(p.scale), p.place});
    return parameters;
}

// For these measures a weight of 0 takes the observation out of the fit; the others ignore w
// altogether.
bool WeighsObservations(int errType) {
    return errType == ScheduleFit::kNormal || errType == ScheduleFit::kPoisson || errType == ScheduleFit::kBinomial ||
           errType == ScheduleFit::kWAbs || errType == ScheduleFit::kWRel;
}

// x ln(x / m), 0 at x = 0.
double XLogRatio(double x, double m) { return x == 0.0 ? 0.0 : x * std::log(x / m); }

}  // namespace

// Walks the packing order but writes each entry at its parameter index: packOrder {2, 0, 1} gives
// parameter 2 place 0, parameter 0 place 1 and parameter 1 place 2. packOrder should name each
// parameter once, since one left out keeps a default-constructed entry, and names and defaults are
// read at the same indices.
std::vector<ScheduleParameter> LawParameters(std::span<const char* const> names, std::span<const double> defaults,
                                             std::span<const int> packOrder, double (*scale)(int param),
                                             ScheduleStartRule (*rule)(int param)) {
    std::vector<ScheduleParameter> parameters(names.size());
    for (std::size_t place = 0; place < packOrder.size(); ++place) {
        const int k = packOrder[place];
        const double s = scale(k);
        // A scale of 0 stands for the default start, which puts the optimiser's coordinate u at 1
        // there, as p = scale * u^2.
        parameters[k] = {names[k], defaults[k], s != 0.0 ? s : defaults[k], static_cast<int>(place), rule(k)};
    }
    return parameters;
}

std::vector<int> AllParameters(int count) {
    std::vector<int> all(count);
    for (int k = 0; k < count; ++k) all[k] = k;
    return all;
}

// Keeps a pointer to the law, which must therefore outlive this object and the copies FitOrReduce
// makes of it.
ScheduleFit::ScheduleFit(const ScheduleLaw& law) : m_Law(&law), m_Fit(FitParameters(law)) {}

bool ScheduleFit::SetData(const std::vector<double>& x, const std::vector<double>& q, std::string& err) {
    // Checked here because the filled-in lengths and weights take their size from x. Both are 1:
    // one-year intervals of equal weight.
    if (x.size() != q.size()) {
        err = Named(": x and q must have same size");
        return false;
    }
    return SetData(x, std::vector<double>(x.size(), 1.0), q, std::vector<double>(x.size(), 1.0), err);
}

bool ScheduleFit::SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                          std::string& err) {
    if (x.size() != n.size() || x.size() != q.size()) {
        err = Named(": x, n and q must have same size");
        return false;
    }
    return SetData(x, n, q, std::vector<double>(x.size(), 1.0), err);
}

// The other overloads end here. Nothing is stored until every observation has passed, so a failed
// call leaves the earlier data in place.
bool ScheduleFit::SetData(const std::vector<double>& x, const std::vector<double>& n, const std::vector<double>& q,
                          const std::vector<double>& w, std::string& err) {
    if (x.size() != n.size() || x.size() != q.size() || x.size() != w.size()) {
        err = Named(": x, n, q, and w must have same size");
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(q[i]) || !std::isfinite(w[i])) {
            err = Named(": observation ") + IntToString(static_cast<int>(i)) +
                  " has an age, probability or weight that is not a finite number";
            return false;
        }
        // The negated test also catches NaN. The upper limit bounds the year-by-year loop in
        // ProbGradient, which would not end for an infinite length.
        if (!(n[i] > 0.0 && n[i] <= kMaxYears)) {
            err = Named(": interval length of observation ") + IntToString(static_cast<int>(i)) +
                  " must be positive and finite";
            return false;
        }
    }
    m_X = x;
    m_N = n;
    m_Q = q;
    m_W = w;
    return true;
}

// Applies the parameter's start rule before storing. Under kAbsolute a start of -7 is stored as 7;
// a rejected value leaves the earlier start.
bool ScheduleFit::SetStart(int param, double value, std::string& err) {
    if (param < 0 || param >= Size()) {
        err = Named(": no parameter ") + IntToString(param);
        return false;
    }
    const ScheduleParameter& p = m_Law->parameters[param];
    // NaN and infinity also fail this test, so for a non-negative parameter they get this message
    // and not the one below.
    if (p.start == ScheduleStartRule::kNonNegative && !(value >= 0.0 && std::isfinite(value))) {
        err = std::string(p.name) + "start < 0";
        return false;
    }
    if (!std::isfinite(value)) {
        err = std::string(p.name) + "start is not a finite number";
        return false;
    }
    m_Fit.SetStart(param, p.start == ScheduleStartRule::kAbsolute ? std::abs(value) : value);
    return true;
}

// A shorter list leaves the remaining starts alone and surplus numbers are ignored. Starts ahead
// of a rejected one stay set.
bool ScheduleFit::SetStarts(std::span<const double> starts, std::string& err) {
    for (int i = 0; i < Size() && i < static_cast<int>(starts.size()); ++i)
        if (!SetStart(i, starts[i], err)) return false;
    return true;
}

// A flag of 0 holds the component's parameters at their starts and any other value frees them.
void ScheduleFit::SetFitComponent(int component, double value) {
    for (const int k : m_Law->components[component].parameters) SetFit(k, value);
}

// Overrides flags set earlier, including those of components the caller had held.
void ScheduleFit::SetFitAll() {
    for (int k = 0; k < Size(); ++k) SetFit(k, 1.0);
}

bool ScheduleFit::SetErrType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    // The law's errTypes limits how many names count, so a name further down the list is reported
    // as unknown. A failed call keeps the earlier measure.
    for (int code = 0; code < m_Law->errTypes; ++code) {
        if (upper == kErrTypeNames[code]) {
            m_ErrType = code;
            return true;
        }
    }
    err = std::string(m_Law->errTypeName) + ": Unknown ErrType: " + text;
    return false;
}

bool ScheduleFit::SetModelType(const std::string& text, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "SCALED") {
        m_ModelType = kScaled;
    } else if (upper == "UNSCALED") {
        m_ModelType = kUnscaled;
    } else {
        err = Named(": Unknown ModelType: ") + text;
        return false;
    }
    return true;
}

// FitWithTests keeps a component when its tail probability is at or below this level: at 1 each
// tested component stays, while at 0 one stays only if its tail is exactly 0.
bool ScheduleFit::SetSigLev(double value, std::string& err) {
    if (!(value >= 0.0 && value <= 1.0)) {
        err = "SigLev out of bounds";
        return false;
    }
    m_SigLev = value;
    return true;
}

bool ScheduleFit::SetTol(double value, std::string& err) {
    if (!(value > 0.0) || !std::isfinite(value)) {
        err = Named(": tol must be positive");
        return false;
    }
    m_Tol = value;
    return true;
}

double ScheduleFit::Value(std::span<const double> p, double x) const {
    const double m = m_Law->value(p, x, nullptr);
    // The scaled form maps any non-negative m below 1: a schedule value of 1.1, no valid
    // probability, becomes 1.1 / 2.1, about 0.524.
    return m_ModelType == kScaled ? m / (1.0 + m) : m;
}

// Residuals takes its probabilities from here and Jacobian takes its derivatives from
// ProbGradient, so a change to how years are combined has to be made in both.
double ScheduleFit::Prob(std::span<const double> p, double x, double n) const {
    return ScheduleProb(x, n, [&](double age) { return Value(p, age); });
}

double ScheduleFit::Error(double m, double q, double w) const {
    // Needed before the switch: NORMAL would divide by w, and the logarithms of POISSON and
    // BINOMIAL can be infinite or NaN, which a factor of 0 does not remove.
    if (w == 0.0 && WeighsObservations(m_ErrType)) return 0.0;
    switch (m_ErrType) {
        case kRel: {
            const double r = (m - q) / m;
            return r * r;
        }
        case kNormal: {
            // The variance is h = |m| / w, so it shrinks as the weight grows: m = 0.02 with w =
            // 100 gives h = 0.0002.
            const double h = std::abs(m) / w;
            return 0.5 * (std::log(h) + (m - q) * (m - q) / h);
        }
        case kPoisson: return w * (m - q * std::log(m));
        // An m outside (0, 1) gives a term that is infinite or NaN, which Objective turns into its
        // wall.
        case kBinomial: return -w * (q * std::log(m) + (1.0 - q) * std::log(1.0 - m));
        case kWAbs: return std::abs(w) * (m - q) * (m - q);
        case kWRel: {
            const double r = (m - q) / m;
            return std::abs(w) * r * r;
        }
        case kLog: {
            // An observed q of 0 has no finite term here whatever m is, so one such row in the
            // window makes the objective invalid for all parameters.
            const double r = std::log(m / q);
            return r * r;
        }
        case kSqrtAbs: return std::abs(m - q);
        case kSqrtRel: return std::abs(m - q) / m;
        default: return (m - q) * (m - q);
    }
}

double ScheduleFit::Objective(std::span<const double> p) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        // Both ends of the window belong to it. WindowPoints must select the same observations, or
        // the least-squares solver and this objective would fit different data.
        if (m_X[i] < m_MinAge || m_X[i] > m_MaxAge) continue;
        const double term = Error(Prob(p, m_X[i], m_N[i]), m_Q[i], m_W[i]);
        // The optimiser sees a wall where an error term has no value, not NaN.
        if (!std::isfinite(term)) return kInvalidObjective;
        sum += term;
    }
    // Finite terms can still overflow in the sum. An empty window gives 0.
    return std::isfinite(sum) ? sum : kInvalidObjective;
}

bool ScheduleFit::HasResiduals() const {
    // NORMAL's measure, with its ln h, is no sum of squares, and the square
    // roots of the absolute measures have no smooth residual.
    return m_ErrType != kNormal && m_ErrType != kSqrtAbs && m_ErrType != kSqrtRel;
}

// Returns the signed residual and, if slope is given, its derivative by m. For the plain and
// weighted squares and LOG, the squares sum to Objective; for the likelihoods they differ from it
// by a factor and a constant, so the minimum lies at the same parameters.
double ScheduleFit::Residual(double m, double q, double w, double* slope) const {
    if (w == 0.0 && WeighsObservations(m_ErrType)) {
        if (slope) *slope = 0.0;
        return 0.0;
    }
    // The likelihoods as deviance residuals: sign(q - m) sqrt(2 w d) with d
    // the unit deviance, whose squares sum to twice the error measure less a
    // constant. The slope d r / d m is w (m - q) / (V(m) r) with V = m for
    // POISSON and m (1 - m) for BINOMIAL, -sqrt(w / V) where r = 0.
    double deviance = 0.0, variance = 1.0;
    switch (m_ErrType) {
        case kRel:
            // The derivative of 1 - q / m. With m = 0.02 and q = 0.03 the residual is -0.5 and the
            // slope 0.03 / 0.0004 = 75.
            if (slope) *slope = q / (m * m);
            return (m - q) / m;
        case kWRel: {
            const double root = std::sqrt(std::abs(w));
            if (slope) *slope = root * q / (m * m);
            return root * (m - q) / m;
        }
        case kWAbs: {
            const double root = std::sqrt(std::abs(w));
            if (slope) *slope = root;
            return root * (m - q);
        }
        case kLog:
            if (slope) *slope = 1.0 / m;
            return std::log(m / q);
        case kPoisson:
            // With q = 0 the deviance is just m, as XLogRatio returns 0 there. For m = 0.02 and w
            // = 100 the residual is -sqrt(2 * 100 * 0.02) = -2 and the slope 100 * 0.02 / (0.02 *
            // -2) = -50.
            deviance = XLogRatio(q, m) - (q - m);
            variance = m;
            break;
        case kBinomial:
            deviance = XLogRatio(q, m) + XLogRatio(1.0 - q, 1.0 - m);
            variance = m * (1.0 - m);
            break;
        default:
            if (slope) *slope = 1.0;
            return m - q;
    }
    // Near q = m rounding can push the deviance slightly below 0, and its square root would then
    // be NaN.
    const double r = (q >= m ? 1.0 : -1.0) * std::sqrt(2.0 * w * std::max(deviance, 0.0));
    // At r = 0 the quotient would be 0 / 0, so the limit is used.
    if (slope) *slope = r != 0.0 ? w * (m - q) / (variance * r) : -std::sqrt(w / variance);
    return r;
}

// The counterpart of Value that also fills dv, which needs room for Size() derivatives. In the
// scaled form m = 0.25 gives the value 0.2, and its derivatives are multiplied by 1 / 1.25^2 =
// 0.64.
double ScheduleFit::ValueGradient(std::span<const double> p, double x, double* dv) const {
    const double m = m_Law->value(p, x, dv);
    if (m_ModelType != kScaled) return m;
    // m / (1 + m): its derivative is dm / (1 + m)^2.
    const double scale = 1.0 / ((1.0 + m) * (1.0 + m));
    for (int k = 0; k < Size(); ++k) dv[k] *= scale;
    return m / (1.0 + m);
}

double ScheduleFit::ProbGradient(std::span<const double> p, double x, double n, double* dp) const {
    // P = 1 - prod (1 - v_k): dP = sum_k dv_k prod_{j != k} (1 - v_j), with
    // the products before k carried forward and those after k folded in at
    // each step (dP_K = dP_{K-1} (1 - v_K) + stay_{K-1} dv_K).
    const int size = Size();
    double stay = 1.0;
    std::fill(dp, dp + size, 0.0);
    int k = 0;
    // Runs at least once and counts a started year as whole: n = 0.5 takes one year and n = 2.5
    // takes three.
    do {
        double dv[kMaxParameters];
        const double v = ValueGradient(p, x + k, dv);
        // Must come before stay is updated, because the new year's derivative is weighted by the
        // survival of the years before it. Values 0.1 and 0.2 give dp = 0.8 dv_0 + 0.9 dv_1 and P
        // = 1 - 0.9 * 0.8 = 0.28.
        for (int i = 0; i < size; ++i) dp[i] = dp[i] * (1.0 - v) + stay * dv[i];
        stay *= 1.0 - v;
        ++k;
    } while (k < n);
    return 1.0 - stay;
}

// Returns indices into the data, not ages. It reads the current window, so RunStage sets that
// first.
std::vector<int> ScheduleFit::WindowPoints() const {
    std::vector<int> points;
    for (std::size_t i = 0; i < m_X.size(); ++i)
        if (m_X[i] >= m_MinAge && m_X[i] <= m_MaxAge) points.push_back(static_cast<int>(i));
    return points;
}

// Row j belongs to observation points[j], here and in Jacobian; both must be given the same list.
void ScheduleFit::Residuals(const std::vector<int>& points, std::span<const double> p, std::span<double> r) const {
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int i = points[j];
        r[j] = Residual(Prob(p, m_X[i], m_N[i]), m_Q[i], m_W[i], nullptr);
    }
}

void ScheduleFit::Jacobian(const std::vector<int>& points, std::span<const double> p,
                           const LeastSquaresJacobian& jacobian) const {
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int i = points[j];
        double dm[kMaxParameters];
        double slope = 0.0;
        // The call is made for the slope alone. The chain rule below then gives derivatives by the
        // parameters themselves, not by the optimiser's coordinates.
        Residual(ProbGradient(p, m_X[i], m_N[i], dm), m_Q[i], m_W[i], &slope);
        for (int k = 0; k < Size(); ++k) jacobian(static_cast<int>(j), k) = slope * dm[k];
    }
}

// Each entry added is a function that edits a copy of the parameter values into another starting
// point for the solver. The stage's flags must already be set, since the free parameters are
// looked up here.
void ScheduleFit::AddSolverStarts(FitStage& run, bool fromStarts) const {
    // A free parameter at 0 has no derivative in its coordinate (p = s u^2
    // at u = 0): the solver would never move it. It also starts from its
    // scale.
    std::vector<int> zero;
    for (const int k : m_Fit.FreeParameters(run))
        if (m_Fit.Values()[k] == 0.0) zero.push_back(k);
    if (zero.empty() && !fromStarts) return;
    // Changes nothing, so the point reached so far remains one of the starts once others are
    // listed.
    run.solverStarts.push_back([](std::span<double>) {});
    if (!zero.empty()) {
        run.solverStarts.push_back([this, zero](std::span<double> p) {
            for (const int k : zero) p[k] = m_Law->parameters[k].scale;
        });
    }
    if (fromStarts) {
        run.solverStarts.push_back([this](std::span<double> p) {
            for (int k = 0; k < Size(); ++k) p[k] = m_Fit.Start(k);
        });
    }
}

// Runs one stage from the values m_Fit currently holds and leaves its result there for the next.
// minimum is written only on success.
bool ScheduleFit::RunStage(const ScheduleStage& stage, int restarts, bool fromStarts, double& minimum,
                           std::string& err) {
    // The flags and the window come first because WindowPoints, AddSolverStarts and the objective
    // all depend on them.
    m_Fit.SetStageFlags(stage.parameters);
    m_MinAge = stage.minAge;
    m_MaxAge = stage.maxAge;
    FitStage run;
    run.failure = stage.failure;
    run.powellRestarts = restarts;
    run.objective = [this](std::span<const double> p) { return Objective(p); };
    // Measures without residuals leave residualCount unset here and get no solver starts, so they
    // are described to the optimiser by the objective alone.
    if (HasResiduals()) {
        const std::vector<int> points = WindowPoints();
        run.residualCount = static_cast<int>(points.size());
        run.residuals = [this, points](std::span<const double> p, std::span<double> r) { Residuals(points, p, r); };
        run.jacobian = [this, points](std::span<const double> p, const LeastSquaresJacobian& j) {
            Jacobian(points, p, j);
        };
    }
    // The coordinates are already scaled (each parameter over its scale), and
    // the schedules have far-off local minima (a retirement peak moved to age
    // 1000): short first steps in the coordinates as they are keep the solver
    // near the start, as Powell's searches stay.
    run.solver.scaleByJacobian = false;
    run.solver.stepBound = 0.01;
    if (run.residualCount > 0) AddSolverStarts(run, fromStarts);
    m_Fit.SetTolerance(m_Tol);
    double f = 0.0;
    if (!m_Fit.RunStage(run, f, err)) return false;
    // A search that never left the wall ends at kInvalidObjective and counts as a failure; the
    // negated comparison treats NaN the same way.
    if (!(f < kInvalidObjective)) {
        err = m_Law->invalidObjective != nullptr ? std::string(m_Law->invalidObjective)
                                                 : std::string(stage.failure) + "objective not finite";
        return false;
    }
    minimum = f;
    return true;
}

bool ScheduleFit::CheckSizes(std::string& err) const {
    if (m_X.size() != m_Q.size() || m_X.size() != m_N.size()) {
        err = Named(": x and q must have same size");
        return false;
    }
    return true;
}

bool ScheduleFit::FitFinal(bool fromStarts, std::span<double> p, double& minimum, std::string& err) {
    // Powell's stopping rule compares one pass with the next, so in the long
    // curved valleys of these schedules it stops early; fresh unit directions
    // from the point reached go on until a whole restart gains less than the
    // tolerance.
    double f = 0.0;
    if (!RunStage(m_Law->final, kMaxRestarts, fromStarts, f, err)) return false;
    // p needs room for all Size() parameters, held ones included. It is untouched when the stage
    // fails.
    std::copy(m_Fit.Values().begin(), m_Fit.Values().end(), p.begin());
    minimum = f;
    return true;
}

bool ScheduleFit::FitStaged(std::span<double> p, double& minimum, std::string& err) {
    if (!CheckSizes(err)) return false;
    // Resets the values to the starts, so a fit does not depend on where an earlier one ended. The
    // stages then pass their results on through m_Fit.
    m_Fit.ApplyStarts();
    double f = 0.0;
    for (const ScheduleStage& stage : m_Law->stages)
        if (!RunStage(stage, 0, false, f, err)) return false;
    return FitFinal(m_Law->finalFromStarts, p, minimum, err);
}

// Goes straight from the starts to the final stage, which avoids a failure in one of the staged
// steps.
bool ScheduleFit::FitAll(std::span<double> p, double& minimum, std::string& err) {
    if (!CheckSizes(err)) return false;
    m_Fit.ApplyStarts();
    return FitFinal(false, p, minimum, err);
}

// The second attempt begins again from the starts. If both fail, p and minimum are unchanged.
bool ScheduleFit::Fit(std::span<double> p, double& minimum, std::string& err) {
    return FitStaged(p, minimum, err) || FitAll(p, minimum, err);
}

// True only if each parameter is both fixed and at its held value. A parameter fixed at 0.03 whose
// held value is 0 does not count, since holding the component would still change the model.
bool ScheduleFit::IsHeld(int component) const {
    const ScheduleComponent& c = m_Law->components[component];
    for (std::size_t j = 0; j < c.parameters.size(); ++j) {
        const int k = c.parameters[j];
        if (m_Fit.FitFlag(k) != 0.0 || m_Fit.Start(k) != c.held[j]) return false;
    }
    return true;
}

// Bit c of the mask stands for component c, so 5 means components 0 and 2. The held values go to
// m_Fit directly, past the start rules of SetStart.
void ScheduleFit::HoldComponents(unsigned components) {
    for (int c = 0; c < static_cast<int>(m_Law->components.size()); ++c) {
        if (!(components >> c & 1u)) continue;
        SetFitComponent(c, 0.0);
        const ScheduleComponent& component = m_Law->components[c];
        for (std::size_t j = 0; j < component.parameters.size(); ++j)
            m_Fit.SetStart(component.parameters[j], component.held[j]);
    }
}

bool ScheduleFit::FitOrReduce(std::span<double> p, double& minimum, std::string& err) {
    unsigned held = 0;
    return FitOrReduce(p, minimum, held, err);
}

// On success after a reduction this object becomes the reduced model, with its flags and starts,
// and held has a bit for each component dropped. If no fit succeeds, p and minimum keep their
// earlier contents.
bool ScheduleFit::FitOrReduce(std::span<double> p, double& minimum, unsigned& held, std::string& err) {
    held = 0;
    // Copied before the first attempt, so each reduced model starts from the caller's settings and
    // not from the values a failed fit left behind.
    const ScheduleFit start = *this;
    if (Fit(p, minimum, err)) return true;
    const std::vector<int>& reducible = m_Law->reducible;
    // With three reducible components there are 8 subsets. The empty one is skipped, leaving at
    // most 3 fits with one dropped, 3 with two and 1 with all three.
    const unsigned subsets = 1u << reducible.size();
    std::vector<double> fitted(p.size());
    // The fits dropping one component, then two, ...: the first count with a
    // fit that succeeds keeps the most components. A subset whose components
    // the model already holds is the fit that failed.
    for (int dropped = 1; dropped <= static_cast<int>(reducible.size()); ++dropped) {
        bool found = false;
        for (unsigned subset = 1; subset < subsets; ++subset) {
            if (std::popcount(subset) != dropped) continue;
            unsigned mask = 0;
            bool changes = false;
            for (std::size_t i = 0; i < reducible.size(); ++i) {
                if (!(subset >> i & 1u)) continue;
                // Subset bits are positions in reducible, while mask bits are component numbers:
                // with reducible {2, 3}, subset 2 picks component 3 and gives mask 8.
                mask |= 1u << reducible[i];
                changes = changes || !start.IsHeld(reducible[i]);
            }
            if (!changes) continue;
            ScheduleFit model = start;
            model.HoldComponents(mask);
            double f = 0.0;
            // A separate message, so that failed candidates do not overwrite err.
            std::string message;
            if (!model.Fit(fitted, f, message)) continue;
            // Among subsets of the same size the lowest minimum wins, and a tie keeps the earlier
            // subset.
            if (!found || f < minimum) {
                found = true;
                held = mask;
                std::copy(fitted.begin(), fitted.end(), p.begin());
                minimum = f;
                *this = model;
            }
        }
        if (found) return true;
    }
    // Without a reduced fit err keeps the full fit's message.
    return false;
}

// Frees all parameters, fits, then tests the law's components in turn. Each test starts from the
// model the earlier ones left, so the order of m_Law->tests can affect the result.
bool ScheduleFit::FitWithTests(std::span<double> p, double& minimum, std::string& err) {
    // 2 (f' - f) is a likelihood-ratio statistic only for a log-likelihood;
    // a sum of squares far below 1 would drop every component.
    if (m_ErrType != kNormal && m_ErrType != kPoisson && m_ErrType != kBinomial) {
        err = Named(": LRFIT needs ERRTYPE NORMAL, POISSON or BINOMIAL");
        return false;
    }
    SetFitAll();
    std::vector<double> best(Size()), reduced(Size());
    double f = 0.0;
    unsigned held = 0;
    if (!FitOrReduce(best, f, held, err)) return false;
    for (const int c : m_Law->tests) {
        // Already dropped because the fuller model could not be fitted, so there is nothing to
        // compare.
        if (held >> c & 1u) continue;
        const ScheduleComponent& component = m_Law->components[c];
        SetFitComponent(c, 0.0);
        // The reduced fit starts from the best point so far with just this component moved to its
        // held values, so other components keep what they have reached.
        std::vector<double> starts = best;
        for (std::size_t j = 0; j < component.parameters.size(); ++j)
            starts[component.parameters[j]] = component.held[j];
        if (!SetStarts(starts, err)) return false;
        double fReduced = 0.0;
        // A reduced fit that fails ends the whole procedure; it is not taken as a reason to keep
        // the component.
        if (!Fit(reduced, fReduced, err)) return false;
        // A reduced fit below the full one counts as no loss at all.
        const double tail = ChiSquareTail(std::max(0.0, 2.0 * (fReduced - f)), component.degreesOfFreedom);
        if (tail <= m_SigLev) {
            // Freeing the flags is enough here, because the next test sets all starts again from
            // best.
            SetFitComponent(c, 1.0);
        } else {
            // The parameters and their minimum must move together, since the next test measures
            // its loss against this smaller model.
            best = reduced;
            f = fReduced;
        }
    }
    std::copy(best.begin(), best.end(), p.begin());
    minimum = f;
    return true;
}
