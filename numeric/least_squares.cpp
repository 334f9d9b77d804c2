/*
 * Runs Eigen's Levenberg-Marquardt solver on residual and Jacobian callbacks. The functor stands
 * between them: it counts calls, checks that the numbers are finite, and records why it stopped
 * the solver, since the solver's status alone says only that the user asked for it. The solving
 * function validates its input, steps the solver until its status is final, and translates that
 * status into a result or a message.
 */
#include "numeric/least_squares.h"

#include <cmath>
#include <limits>

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>

#include "numeric/search_budget.h"

namespace {

// Why the functor stopped the solver.
enum class Stop { kNone, kUndefined, kNonFinite, kJacobianUndefined, kJacobianNonFinite };

// The solver's view of the caller's functions. Its storage is sized once,
// so the evaluations allocate nothing.
class Functor {
public:
    // The two callbacks are held by reference, so they must outlive the functor; inside
    // SolveLeastSquares they are its own parameters.
    Functor(int m, int n, const ResidualFunction& residuals, const ResidualJacobian& jacobian)
        : m_M(m), m_N(n), m_Residuals(residuals), m_Jacobian(jacobian), m_Shifted(n), m_ShiftedResiduals(m) {}

    int values() const { return m_M; }
    int inputs() const { return m_N; }

    // A negative return makes the solver end with UserAsked, and m_Stop keeps the reason for
    // StopMessage. The count rises before the call, so a failed evaluation is counted too.
    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& r) {
        ++m_Evaluations;
        if (!m_Residuals(std::span<const double>(x.data(), m_N), std::span<double>(r.data(), m_M))) {
            m_Stop = Stop::kUndefined;
            return -1;
        }
        if (!r.allFinite()) {
            m_Stop = Stop::kNonFinite;
            return -1;
        }
        return 0;
    }

    // Returns the residual evaluations it made (0 for the analytic Jacobian),
    // as the solver counts them.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) {
        if (m_Jacobian) {
            ++m_Jacobians;
            // The matrix is column major with m_M rows, which is the layout LeastSquaresJacobian
            // indexes, so the callback writes straight into the solver's storage.
            if (!m_Jacobian(std::span<const double>(x.data(), m_N), LeastSquaresJacobian(jacobian.data(), m_M, m_N))) {
                m_Stop = Stop::kJacobianUndefined;
                return -1;
            }
            if (!jacobian.allFinite()) {
                m_Stop = Stop::kJacobianNonFinite;
                return -1;
            }
            return 0;
        }
        return ForwardDifferences(x, jacobian);
    }

    // The residuals at the solver's current point, which the forward
    // differences start from.
    void SetCurrent(const Eigen::VectorXd* current) { m_Current = current; }
    int Evaluations() const { return m_Evaluations; }
    int Jacobians() const { return m_Jacobians; }
    Stop Stopped() const { return m_Stop; }

private:
    // Column j from r(x + h e_j), h = sqrt(eps) |x_j| (sqrt(eps) at x_j = 0).
    int ForwardDifferences(const Eigen::VectorXd& x, Eigen::MatrixXd& jacobian) {
        // About 1.5e-8, so x_j = 4 is shifted by about 6e-8.
        const double root = std::sqrt(std::numeric_limits<double>::epsilon());
        m_Shifted = x;
        for (int j = 0; j < m_N; ++j) {
            const double h = x[j] == 0.0 ? root : root * std::abs(x[j]);
            m_Shifted[j] = x[j] + h;
            // Going through operator() counts the evaluation and applies the same checks, so one
            // undefined or non-finite shifted point stops the search.
            if ((*this)(m_Shifted, m_ShiftedResiduals) < 0) return -1;
            // Dividing by the shift actually made, not by h, removes the rounding error of x_j + h
            // from the quotient. The difference is right only if *m_Current holds the residuals at
            // x.
            jacobian.col(j) = (m_ShiftedResiduals - *m_Current) / (m_Shifted[j] - x[j]);
            // Restores the coordinate so that the next column moves only its own.
            m_Shifted[j] = x[j];
        }
        // One evaluation per column; the solver adds a positive return to its own count, which it
        // holds against maxfev.
        return m_N;
    }

    int m_M;
    int m_N;
    const ResidualFunction& m_Residuals;
    const ResidualJacobian& m_Jacobian;
    // Points at the solver's own residual vector, not a copy, so it follows each accepted step.
    const Eigen::VectorXd* m_Current = nullptr;
    Eigen::VectorXd m_Shifted;
    Eigen::VectorXd m_ShiftedResiduals;
    int m_Evaluations = 0;
    int m_Jacobians = 0;
    Stop m_Stop = Stop::kNone;
};

const char* StopMessage(Stop stop) {
    switch (stop) {
        case Stop::kUndefined: return "Err: Least squares: the residuals are not defined at a trial point.";
        case Stop::kNonFinite: return "Err: Least squares: a residual is not a finite number at a trial point.";
        case Stop::kJacobianUndefined: return "Err: Least squares: the Jacobian is not defined at a trial point.";
        case Stop::kJacobianNonFinite:
            return "Err: Least squares: an element of the Jacobian is not a finite number at a trial point.";
        default: return "Err: Least squares: the search was stopped.";
    }
}

}  // namespace

bool SolveLeastSquares(int residualCount, const ResidualFunction& residuals, const ResidualJacobian& jacobian,
                       std::vector<double>& x, const LeastSquaresOptions& options, LeastSquaresResult& result,
                       std::string& err) {
    result = LeastSquaresResult{};
    const int n = static_cast<int>(x.size());
    // With fewer residuals than parameters the minimiser is not determined, so n may be at most
    // residualCount.
    if (!residuals || n < 1 || residualCount < n) {
        err = "Err: Least squares: needs a residual function and 1 to " + std::to_string(residualCount) +
              " parameters, not " + std::to_string(n) + ".";
        return false;
    }
    // Written as negated comparisons so that a NaN tolerance or step bound is refused as well.
    if (!(options.tolerance > 0.0) || options.maxEvaluations < 1 || !(options.stepBound > 0.0)) {
        err = "Err: Least squares: the tolerance, the evaluation limit and the step bound must be positive.";
        return false;
    }
    Functor functor(residualCount, n, residuals, jacobian);
    Eigen::LevenbergMarquardt<Functor> solver(functor);
    solver.parameters.ftol = options.tolerance;
    solver.parameters.xtol = options.tolerance;
    // The limit may differ from the option, so the message on failure quotes this value.
    const int limit = SearchBudget::Limit(options.maxEvaluations);
    solver.parameters.maxfev = limit;
    solver.parameters.factor = options.stepBound;
    if (!options.scaleByJacobian) {
        // With unit scales the first step bound is stepBound times the plain norm of the start.
        solver.useExternalScaling = true;
        solver.diag = Eigen::VectorXd::Ones(n);
    }
    // Must come before the first step, because forward differences read through this pointer. The
    // address stays valid when the solver resizes the vector.
    functor.SetCurrent(&solver.fvec);
    Eigen::VectorXd point = Eigen::Map<const Eigen::VectorXd>(x.data(), n);
    namespace lm = Eigen::LevenbergMarquardtSpace;
    // minimize() would go on from a start whose residuals failed: step by hand.
    lm::Status status = solver.minimizeInit(point);
    while (status == lm::NotStarted || status == lm::Running) status = solver.minimizeOneStep(point);
    result.evaluations = functor.Evaluations();
    // Evaluations are charged to the budget whether the search succeeded or not.
    SearchBudget::Spend(result.evaluations);
    result.jacobians = functor.Jacobians();
    // Copied back before the status is examined, so the caller gets the last accepted point after
    // a failure too.
    for (int j = 0; j < n; ++j) x[j] = point[j];
    switch (status) {
        case lm::RelativeReductionTooSmall:
        case lm::RelativeErrorTooSmall:
        case lm::RelativeErrorAndReductionTooSmall:
        case lm::CosinusTooSmall:
        // The tolerance can no longer be met in double precision: no further
        // step reduces the sum, which is a minimum as well as it can be found.
        case lm::FtolTooSmall:
        case lm::XtolTooSmall:
        case lm::GtolTooSmall:
            result.sumOfSquares = solver.fvec.squaredNorm();
            return true;
        case lm::TooManyFunctionEvaluation:
            result.sumOfSquares = solver.fvec.squaredNorm();
            result.atLimit = true;
            err = "Err: Least squares: no convergence within " + std::to_string(limit) +
                  " evaluations.";
            return false;
        // Reached when a functor call returned a negative value, at the start or at a later point.
        case lm::UserAsked:
            err = StopMessage(functor.Stopped());
            return false;
        default:
            err = "Err: Least squares: the solver refused its input.";
            return false;
    }
}
