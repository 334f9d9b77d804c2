/*
 * Fits a stage by searching over unconstrained coordinates y and mapping them back to parameter
 * values. RunStage builds a StageRun, which fixes the list of free parameters and copies the held
 * values. The run then takes the stage from the least-squares solver to Powell's method, with a
 * fallback that starts again from the stage's own start. Both searches evaluate through one shared
 * point, so evaluations of a run cannot overlap. The fit's current values stay as they were until
 * RunStage stores a result, because packing and unpacking read the held values from them.
 */
#include "numeric/staged_fit.h"

#include <algorithm>
#include <cmath>

#include "numeric/optimizer.h"
#include "store/numbers.h"

double FitTransform::Value(double y) const {
    switch (m_Kind) {
        case Kind::kSquare: return m_Floor + m_Scale * y * y;
        case Kind::kLinear: return m_Scale * y;
        default: return y * y / (1.0 + y * y);
    }
}

// The inverse of Value takes the non-negative root. A value below the floor gives NaN and a
// Bounded value of 1 gives infinity, which BestSolverPoint filters out with AllFinite.
double FitTransform::Coordinate(double value) const {
    switch (m_Kind) {
        case Kind::kSquare: return std::sqrt((value - m_Floor) / m_Scale);
        case Kind::kLinear: return value / m_Scale;
        default: return std::sqrt(value / (1.0 - value));
    }
}

double FitTransform::Derivative(double y) const {
    switch (m_Kind) {
        case Kind::kSquare: return 2.0 * m_Scale * y;
        case Kind::kLinear: return m_Scale;
        default: {
            const double d = 1.0 + y * y;
            // Quotient rule on y^2 / (1 + y^2): at y = 1 the slope is 2 / 4 = 0.5, and it fades to
            // 0 for large y, where p approaches 1.
            return 2.0 * y / (d * d);
        }
    }
}

namespace {

// The finite test has to come first: std::min with NaN as its first argument returns NaN, and
// minus infinity would pass as the best value of all. A finite 1e40 is cut to 1e30, so "f <
// kPenalty" is the test for a usable objective.
double Penalised(double value) { return std::isfinite(value) ? std::min(value, StagedFit::kPenalty) : StagedFit::kPenalty; }

}  // namespace

// One run of a stage: the free parameters, the values held, and the storage
// of the evaluations, sized once.
class StagedFit::StageRun {
public:
    // m_Point starts as a copy of the current values, so the held parameters are in place for the
    // whole run. The count is clamped at 0 because a negative one would turn into a huge size_t.
    StageRun(StagedFit& fit, const FitStage& stage)
        : m_Fit(fit), m_Stage(stage), m_Free(fit.FreeParameters(stage)), m_Point(fit.m_Values),
          m_Residuals(static_cast<std::size_t>(std::max(stage.residualCount, 0))) {}

    const std::vector<int>& Free() const { return m_Free; }

    std::vector<double> Coordinates(const std::vector<double>& values) const {
        std::vector<double> y(m_Free.size());
        // Slot j of y belongs to parameter m_Free[j]: with free parameters {2, 0}, y[0] is the
        // coordinate of parameter 2.
        for (std::size_t j = 0; j < m_Free.size(); ++j)
            y[j] = m_Fit.m_Parameters[m_Free[j]].transform.Coordinate(values[m_Free[j]]);
        return y;
    }

    // The held values with the free ones from y.
    std::vector<double> ValuesAt(const std::vector<double>& y) const {
        std::vector<double> values = m_Fit.m_Values;
        for (std::size_t j = 0; j < m_Free.size(); ++j)
            values[m_Free[j]] = m_Fit.m_Parameters[m_Free[j]].transform.Value(y[j]);
        return values;
    }

    // The held values with the free ones from y, into the evaluation point.
    void Unpack(std::span<const double> y) {
        // Writes the free entries alone, which avoids copying the whole vector at each evaluation.
        for (std::size_t j = 0; j < m_Free.size(); ++j)
            m_Point[m_Free[j]] = m_Fit.m_Parameters[m_Free[j]].transform.Value(y[j]);
    }

    // The objective at the evaluation point, kPenalty where not finite.
    double Evaluate() {
        ++m_Fit.m_Evaluations;
        // A scalar objective takes precedence over the residuals, so a sum-of-squares stage that
        // gives both is judged by its scalar here, while Solve still works on the residuals.
        if (m_Stage.objective) return Penalised(m_Stage.objective(m_Point));
        m_Stage.residuals(m_Point, m_Residuals);
        double sum = 0.0;
        for (const double r : m_Residuals) sum += r * r;
        return Penalised(sum);
    }

    double ObjectiveAt(std::span<const double> y) {
        Unpack(y);
        return Evaluate();
    }

    // Levenberg-Marquardt from y; false where it fails. At its evaluation
    // limit y is the best point it reached, which Powell takes on.
    bool Solve(std::vector<double>& y) {
        const int m = m_Stage.residualCount;
        const int columns = m_Fit.Size();
        // The stage writes derivatives for the law's full parameter list, so this has a column per
        // parameter, free or not; the solver's own matrix has a column per free parameter.
        std::vector<double> parameterJacobian(static_cast<std::size_t>(m) * columns);
        const ResidualFunction residuals = [this](std::span<const double> t, std::span<double> r) {
            ++m_Fit.m_Evaluations;
            Unpack(t);
            m_Stage.residuals(m_Point, r);
            return true;
        };
        ResidualJacobian jacobian;
        if (m_Stage.jacobian) {
            jacobian = [this, m, columns, &parameterJacobian](std::span<const double> t,
                                                              const LeastSquaresJacobian& dt) {
                ++m_Fit.m_Jacobians;
                Unpack(t);
                // The buffer is reused between calls, and a stage may fill just the columns it
                // depends on; stale derivatives would otherwise leak into the next Jacobian.
                std::fill(parameterJacobian.begin(), parameterJacobian.end(), 0.0);
                const LeastSquaresJacobian dp(parameterJacobian.data(), m, columns);
                m_Stage.jacobian(m_Point, dp);
                for (std::size_t j = 0; j < m_Free.size(); ++j) {
                    // Chain rule, dr/dy = dr/dp * dp/dy. Under Square(0.1) at y = 3, dp/dy is 0.6,
                    // so a dr/dp of 5 becomes 3.
                    const double chain = m_Fit.m_Parameters[m_Free[j]].transform.Derivative(t[j]);
                    for (int i = 0; i < m; ++i) dt(i, static_cast<int>(j)) = dp(i, m_Free[j]) * chain;
                }
                return true;
            };
        }
        LeastSquaresOptions options = m_Stage.solver;
        // Filled in on a copy, since the limit depends on how many parameters are free: three of
        // them give 200 * 4 = 800.
        if (options.maxEvaluations == 0) options.maxEvaluations = 200 * (static_cast<int>(y.size()) + 1);
        LeastSquaresResult result;
        std::string ignored;
        // The solver's message is dropped because a failure here is not the stage's failure:
        // RunStage goes on with Powell, whose message is the one reported.
        return SolveLeastSquares(m, residuals, jacobian, y, options, result, ignored) || result.atLimit;
    }

    // The coordinates of the values y stands for: a search starts from the
    // packed parameters, never from a mirror image such as -y under Square.
    void Normalise(std::vector<double>& y) const {
        for (std::size_t j = 0; j < m_Free.size(); ++j) {
            const FitTransform& transform = m_Fit.m_Parameters[m_Free[j]].transform;
            // Under Square(1), y = -2 stands for p = 4 and comes back as 2; a Linear coordinate
            // keeps its sign.
            y[j] = transform.Coordinate(transform.Value(y[j]));
        }
    }

    // The solver from each of the stage's solver starts (the values as they
    // are when it has none); y receives the coordinates of the lowest point
    // reached. False when every start fails.
    bool BestSolverPoint(const std::vector<double>& values, std::vector<double>& y) {
        // With the strict comparison below, a point whose objective is kPenalty never counts as
        // found, and of two equal points the earlier start wins. y is untouched until a point is
        // found.
        double best = kPenalty;
        bool found = false;
        const auto tryFrom = [&](const std::vector<double>& start) {
            std::vector<double> t = Coordinates(start);
            if (!AllFinite(t) || !Solve(t)) return;
            Normalise(t);
            // Evaluated afresh so that starts are compared by the objective Powell will minimise,
            // which may be the stage's scalar one.
            const double f = ObjectiveAt(t);
            if (f < best) {
                best = f;
                y = t;
                found = true;
            }
        };
        if (m_Stage.solverStarts.empty()) tryFrom(values);
        for (const auto& adjust : m_Stage.solverStarts) {
            // Each adjustment works on a fresh copy, so the starts do not build on one another.
            // Changes to held parameters have no effect, as Coordinates reads the free ones.
            std::vector<double> start = values;
            adjust(start);
            tryFrom(start);
        }
        return found;
    }

    // Powell from y, with the stage's restarts; f is the value at y.
    bool Powell(std::vector<double>& y, double& f, std::string& message) {
        Optimizer optimizer;
        optimizer.m_Tolerance = m_Fit.m_Tolerance;
        const ObjectiveFunction objective = [this](const std::vector<double>& t) { return ObjectiveAt(t); };
        if (!optimizer.Minimise(objective, y, f, message)) return false;
        for (int restart = 0; restart < m_Stage.powellRestarts; ++restart) {
            Normalise(y);
            double next = 0.0;
            if (!optimizer.Minimise(objective, y, next, message)) {
                f = next;
                return false;
            }
            // Relative test on the gain. With tolerance 1e-4 and f = 10, a next of 9.9996 settles
            // (0.0008 against about 0.002), while 9.99 does not (0.02) and leads to another
            // restart if any remain.
            const bool settled = 2.0 * std::abs(f - next) <= m_Fit.m_Tolerance * (std::abs(f) + std::abs(next)) + 1e-300;
            f = next;
            if (settled) break;
        }
        return true;
    }

private:
    StagedFit& m_Fit;
    const FitStage& m_Stage;
    std::vector<int> m_Free;
    std::vector<double> m_Point;
    std::vector<double> m_Residuals;
};

// The sizes come from m_Parameters, not from the argument, which has been moved from by then; this
// relies on m_Parameters being declared first. All flags start at 1, so every parameter is free by
// default.
StagedFit::StagedFit(std::vector<FitParameter> parameters)
    : m_Parameters(std::move(parameters)), m_Starts(m_Parameters.size(), 0.0), m_StartGiven(m_Parameters.size(), 0.0),
      m_FitFlags(m_Parameters.size(), 1.0), m_StageFlags(m_Parameters.size(), 1.0), m_Values(m_Parameters.size()) {
    ApplyStarts();
}

// Takes effect on the current values at the next ApplyStarts, not here.
void StagedFit::SetStart(int k, double value) {
    m_Starts[k] = value;
    m_StartGiven[k] = 1.0;
}

void StagedFit::ClearStarts() { std::fill(m_StartGiven.begin(), m_StartGiven.end(), 0.0); }

void StagedFit::SetStageFlags(const std::vector<int>& parameters) {
    std::fill(m_StageFlags.begin(), m_StageFlags.end(), 0.0);
    for (const int k : parameters) m_StageFlags[k] = 1.0;
}

void StagedFit::ApplyStarts() {
    for (int k = 0; k < Size(); ++k) m_Values[k] = Start(k);
}

std::vector<int> StagedFit::FreeParameters(const FitStage& stage) const {
    std::vector<int> free;
    if (!stage.parameters.empty()) {
        // A listed stage ignores stage flags and places, but a parameter whose fit flag is 0 still
        // stays held.
        for (const int k : stage.parameters)
            if (m_FitFlags[k] != 0.0) free.push_back(k);
        return free;
    }
    for (int k = 0; k < Size(); ++k)
        if (m_FitFlags[k] != 0.0 && m_StageFlags[k] != 0.0) free.push_back(k);
    // The sort is stable, so parameters that share a place keep the law's order.
    std::stable_sort(free.begin(), free.end(),
                     [this](int a, int b) { return m_Parameters[a].place < m_Parameters[b].place; });
    return free;
}

double StagedFit::Objective(const FitStage& stage) {
    StageRun run(*this, stage);
    // Evaluates at the values themselves, without a round trip through the coordinates, and counts
    // as one evaluation.
    return run.Evaluate();
}

bool StagedFit::RunStage(const FitStage& stage, double& objective, std::string& err) {
    StageRun run(*this, stage);
    const std::vector<double> start = run.Coordinates(m_Values);
    const double startObjective = run.ObjectiveAt(start);
    std::vector<double> y = start;
    double f = startObjective;
    std::string message;
    // At round-off level a search that ran out of passes has nothing left to find.
    const auto found = [&](bool ok) {
        // The first condition matters: with a penalised start the threshold would be 1e30 * 1e-20
        // = 1e10, and almost any failed search would pass. From a start of 50 the limit is 5e-19.
        return ok || (startObjective < kPenalty && std::isfinite(f) && f <= kRoundOff * startObjective);
    };
    if (run.Free().empty()) {
        objective = startObjective;
        return true;
    }
    bool ok = false;
    // found reads f by reference, after Powell has updated it.
    if (stage.residualCount > 0 && run.BestSolverPoint(m_Values, y)) ok = found(run.Powell(y, f, message));
    if (!ok) {
        // The failed search has moved y, so the fallback must begin again from the saved start.
        y = start;
        ok = found(run.Powell(y, f, message));
    }
    if (!ok) {
        // The fallback has run by now, so this is the point reached from the stage's own start,
        // not from the solver's.
        if (stage.keepLastPoint) m_Values = run.ValuesAt(y);
        err = stage.failure + message;
        return false;
    }
    const std::vector<double> fitted = run.ValuesAt(y);
    // Finite coordinates can still overflow when squared, hence the check on the values. The
    // negated comparison also catches a NaN objective.
    if (!AllFinite(fitted) || !(f < kPenalty)) {
        err = stage.failure + "non-finite result";
        return false;
    }
    m_Values = fitted;
    objective = f;
    return true;
}
