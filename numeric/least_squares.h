// Nonlinear least squares: the x that minimises the sum of squares of m
// residuals r_i(x), i = 0 .. m-1, over n <= m parameters, by Levenberg-
// Marquardt (MINPACK's lmder with its trust region and column scaling, as
// Eigen carries it).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

// The m by n matrix of partial derivatives J(i, j) = dr_i / dx_j, a view of
// storage the solver owns (column major), valid during one call.
class LeastSquaresJacobian {
public:
    LeastSquaresJacobian(double* data, int rows, int columns) : m_Data(data), m_Rows(rows), m_Columns(columns) {}
    double& operator()(int i, int j) const { return m_Data[i + static_cast<std::ptrdiff_t>(j) * m_Rows]; }
    int Rows() const { return m_Rows; }
    int Columns() const { return m_Columns; }

private:
    double* m_Data;
    int m_Rows;
    int m_Columns;
};

// Fills r (m values) at x (n values); returns false where the residuals are
// not defined. Called with storage of the solver's: it must not keep the spans.
using ResidualFunction = std::function<bool(std::span<const double> x, std::span<double> r)>;
// Fills every element of the Jacobian at x; returns false where it is not defined.
using ResidualJacobian = std::function<bool(std::span<const double> x, const LeastSquaresJacobian& jacobian)>;

struct LeastSquaresOptions {
    // Relative tolerance of the sum of squares and of the step (MINPACK's
    // ftol and xtol).
    double tolerance = 1e-10;
    // Residual evaluations at most, finite-difference columns included.
    int maxEvaluations = 2000;
    // MINPACK's factor: the first step is bounded by stepBound times the
    // scaled norm of the start (or stepBound itself at a start of 0).
    double stepBound = 100.0;
    // MINPACK's scaling of the parameters by the norms of the Jacobian's
    // columns; false leaves them as they are (for coordinates already scaled).
    bool scaleByJacobian = true;
};

struct LeastSquaresResult {
    double sumOfSquares = 0.0;  // at the x returned
    int evaluations = 0;        // residual evaluations, finite-difference columns included
    int jacobians = 0;          // analytic Jacobians
    bool atLimit = false;       // the evaluation limit ended the search (x the best point so far)
};

// Minimises the sum of squares of residualCount residuals from the start x;
// on success x holds the minimiser. Without a Jacobian (an empty function)
// the solver uses forward differences. A residual or Jacobian element that
// is not finite, a false from either function, and the evaluation limit end
// the search as a failure ("Err: ..." in err) with x left at the last point
// accepted. Needs 1 <= x.size() <= residualCount.
bool SolveLeastSquares(int residualCount, const ResidualFunction& residuals, const ResidualJacobian& jacobian,
                       std::vector<double>& x, const LeastSquaresOptions& options, LeastSquaresResult& result,
                       std::string& err);
