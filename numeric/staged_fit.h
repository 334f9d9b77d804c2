// The staged fit of a parametric law (mortality, fertility and migration
// schedules): the law names its parameters once and fits them in stages,
// each over some of the parameters and with an objective of its own.
//
// How a law declares its parameters and stages:
//   - one FitParameter per parameter, in the law's own order (the order of
//     Values() and of every parameter vector the stage functions get): its
//     default start, its transform from an unconstrained coordinate y
//     (Square(scale): p = scale y^2, Linear(scale): p = scale y, Bounded():
//     p = y^2 / (1 + y^2)) and its place in the optimisation vector;
//   - the law's setters pass start values and fit flags on (SetStart,
//     SetFitFlag); a fit begins with ApplyStarts;
//   - a stage sets the stage flags of its parameters (SetStageFlags), or
//     lists its parameters in an order of its own, and gives either
//     residuals r (a sum-of-squares stage, objective sum r_i^2; with an
//     analytic Jacobian dr/dp where the law has one) or a scalar objective.
// RunStage fits the stage's free parameters (fit flag and stage flag set):
// a sum-of-squares stage by Levenberg-Marquardt and then by Powell's method
// started from the solver's point, so that Powell's stopping rule decides
// where the stage ends; where the solver or that search fails, by Powell
// from the stage's start, as a fit without the solver would. Other stages
// use Powell alone.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "numeric/least_squares.h"

// A parameter as a function of its optimisation coordinate y.
class FitTransform {
public:
    // p = scale y^2: p stays non-negative.
    static FitTransform Square(double scale) { return FitTransform(Kind::kSquare, scale); }
    // p = floor + scale y^2: p stays at floor or above.
    static FitTransform SquareAbove(double floor, double scale) { return FitTransform(Kind::kSquare, scale, floor); }
    // p = scale y: p takes either sign.
    static FitTransform Linear(double scale) { return FitTransform(Kind::kLinear, scale); }
    // p = y^2 / (1 + y^2): p stays in [0, 1).
    static FitTransform Bounded() { return FitTransform(Kind::kBounded, 1.0); }

    double Value(double y) const;
    // The coordinate of a value in range (y >= 0 for Square and Bounded).
    double Coordinate(double value) const;
    // dp / dy.
    double Derivative(double y) const;

private:
    enum class Kind { kSquare, kLinear, kBounded };
    FitTransform(Kind kind, double scale, double floor = 0.0) : m_Kind(kind), m_Scale(scale), m_Floor(floor) {}

    Kind m_Kind;
    double m_Scale;
    double m_Floor;
};

struct FitParameter {
    double defaultStart;
    FitTransform transform;
    // Free parameters enter the optimisation vector in ascending place.
    int place;
};

// The functions of a stage get every parameter, in the law's order, and
// storage of the helper's that they must not keep.
using StageResiduals = std::function<void(std::span<const double> p, std::span<double> r)>;
// Fills dr_i / dp_k in column k for the parameters r depends on; the other
// columns are 0 on entry.
using StageJacobian = std::function<void(std::span<const double> p, const LeastSquaresJacobian& jacobian)>;
using StageObjective = std::function<double(std::span<const double> p)>;

struct FitStage {
    // Heads the stage's failure messages.
    std::string failure;
    // When not empty, the stage's parameters in the order of the
    // optimisation vector, instead of the stage flags and places.
    std::vector<int> parameters;
    // A sum-of-squares stage has residualCount > 0 residuals ...
    int residualCount = 0;
    StageResiduals residuals;
    StageJacobian jacobian;  // may be empty: forward differences
    // The objective of any other stage. A sum-of-squares stage may give one
    // too, for Powell's searches (the law's own treatment of values that are
    // not finite); without it Powell minimises the sum of squared residuals.
    StageObjective objective;
    // Starts of the solver, each a change of the stage's start values (a
    // free parameter where its derivative vanishes, such as 0 under Square,
    // or a region where a parameter no longer matters); the solver runs from
    // each and Powell goes on from the lowest point reached. Without any the
    // solver starts where Powell would; Powell's own start never changes.
    std::vector<std::function<void(std::span<double> p)>> solverStarts;
    // The solver's settings; a maxEvaluations of 0 stands for 200 (n + 1)
    // with n free parameters. A search that ends at the evaluation limit
    // hands Powell the best point it reached.
    LeastSquaresOptions solver{.maxEvaluations = 0};
    // Powell restarts from fresh unit directions at the point reached, until
    // one gains less than the tolerance, at most this many.
    int powellRestarts = 0;
    // A failing stage still leaves the parameters at its last point.
    bool keepLastPoint = false;
};

class StagedFit {
public:
    // The value that stands for an objective that is not a finite number
    // (or above it), so that the line searches turn back.
    static constexpr double kPenalty = 1e30;
    // A search that runs out of passes with its objective at or below this
    // fraction of the objective at the stage's start has reached round-off
    // level, and succeeds.
    static constexpr double kRoundOff = 1e-20;

    explicit StagedFit(std::vector<FitParameter> parameters);

    int Size() const { return static_cast<int>(m_Parameters.size()); }
    void SetStart(int k, double value);
    void ClearStarts();
    bool StartGiven(int k) const { return m_StartGiven[k] != 0.0; }
    // The given start, else the default.
    double Start(int k) const { return StartGiven(k) ? m_Starts[k] : m_Parameters[k].defaultStart; }
    // Flags are 0.0 or 1.0: any value other than 0 stores 1.0.
    void SetFitFlag(int k, double flag) { m_FitFlags[k] = flag != 0.0 ? 1.0 : 0.0; }
    double FitFlag(int k) const { return m_FitFlags[k]; }
    void SetStageFlag(int k, double flag) { m_StageFlags[k] = flag != 0.0 ? 1.0 : 0.0; }
    double StageFlag(int k) const { return m_StageFlags[k]; }
    // Stage flags 1 for these parameters and 0 for the others.
    void SetStageFlags(const std::vector<int>& parameters);
    // Powell's fractional tolerance; positive.
    void SetTolerance(double tolerance) { m_Tolerance = tolerance; }

    // The current values take the starts.
    void ApplyStarts();
    const std::vector<double>& Values() const { return m_Values; }
    void SetValue(int k, double value) { m_Values[k] = value; }

    // Fits the stage from the current values; on success they hold its
    // result and objective its objective value. A failure ("prefix +
    // message") leaves them unchanged unless the stage keeps its last
    // point. Final parameters or objective that are not finite (the
    // objective at kPenalty) fail with the prefix + "non-finite result".
    bool RunStage(const FitStage& stage, double& objective, std::string& err);
    // The stage's objective at the current values (kPenalty where not finite).
    double Objective(const FitStage& stage);
    // The stage's free parameters, in the order of the optimisation vector.
    std::vector<int> FreeParameters(const FitStage& stage) const;

    // Objective and residual evaluations, finite-difference columns
    // included, and analytic Jacobians, since construction.
    int Evaluations() const { return m_Evaluations; }
    int Jacobians() const { return m_Jacobians; }

private:
    class StageRun;

    std::vector<FitParameter> m_Parameters;
    std::vector<double> m_Starts;
    std::vector<double> m_StartGiven;
    std::vector<double> m_FitFlags;
    std::vector<double> m_StageFlags;
    std::vector<double> m_Values;
    double m_Tolerance = 1e-4;
    int m_Evaluations = 0;
    int m_Jacobians = 0;
};
