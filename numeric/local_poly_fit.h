// Weighted local polynomial regression: the fit at one point, derivative
// estimates, error-variance estimates, the blocked polynomial pilot fits of
// the plug-in bandwidth rules and the pointwise criteria of the
// residual-squares and MSE bandwidth selectors.
//
// Data are x and y of one length n, in any order (the fits sort a copy, or
// take a SortedSample made once). The weight of observation i at x0 is
// w_i = K((x_i - x0)/h)/h; only the observations within the kernel's reach
// of x0 enter a fit, and results in input order stay in input order. Local coefficients beta
// (p+1 values) multiply (t - x0)^j, so beta_0 estimates m(x0) and v! beta_v
// its v-th derivative. Equivalent-kernel weights L are p+1 rows of n: beta_j
// is the sum over i of L[j][i] y_i, and L[0][i] of a fit at x_i is the hat
// value of observation i.
//
// Every function but DesignMatrix and PolyDerivatives returns true on
// success; on failure it writes its message into the caller's text and its
// outputs are undefined. Messages of the solvers pass through unchanged. The
// pilot estimates (variances, blocked fits, RSCAtPoint) serve bandwidth
// selection only, so a denominator that is not positive fails with
// SelectionFailure(cause). No function keeps state.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "numeric/window_moments.h"

class KernelFunction;

namespace LPolyUtils {

using Vector = std::vector<double>;
using Matrix = std::vector<std::vector<double>>;

// "Err: Cannot select a bandwidth: " followed by cause.
std::string SelectionFailure(const std::string& cause);

// n rows of p+1: X[i][j] = (x_i - x0)^j.
Matrix DesignMatrix(const Vector& x, int p, double x0);

// beta of the kernel-weighted least-squares polynomial of degree p at x0,
// from the normal equations (an LU decomposition with partial pivoting, in
// units of h). h must be finite and positive. Fewer than p+1 distinct x
// with a positive weight leave the normal matrix singular and fail with
// "Singular matrix in routine ludcmp".
bool LocalFit(const Vector& x, const Vector& y, const KernelFunction& kernel, double h, int p,
              double x0, Vector& beta, std::string& error);
// The same fit on data sorted once.
bool LocalFit(const SortedSample& sample, const KernelFunction& kernel, double h, int p, double x0,
              Vector& beta, std::string& error);
// LocalFit and the equivalent-kernel weights L.
bool LocalFitWithHat(const Vector& x, const Vector& y, const KernelFunction& kernel, double h,
                     int p, double x0, Vector& beta, Matrix& L, std::string& error);
// LocalFit and the row L[0] alone (the weights of beta_0), from one solve
// with the symmetric normal matrix instead of one per observation.
bool LocalFitWithLevelWeights(const Vector& x, const Vector& y, const KernelFunction& kernel,
                              double h, int p, double x0, Vector& beta, Vector& level,
                              std::string& error);

// Local fits of degree p with bandwidth h at any points, in any order, for
// a smoother that evaluates many: from tables of the normal kernel's series
// made once where its windows are wide (about `points` evaluations
// expected), otherwise from the weights within reach at each point. Keeps
// references to the kernel and the sample, which must outlive it.
class LocalFitter {
public:
    LocalFitter(const KernelFunction& kernel, const SortedSample& sample, double h, int p,
                std::size_t points);
    ~LocalFitter();
    double Bandwidth() const { return m_H; }
    // LocalFit at x0.
    bool Fit(double x0, Vector& beta, std::string& error) const;

private:
    const KernelFunction& m_Kernel;
    const SortedSample& m_Sample;
    double m_H;
    int m_P;
    std::unique_ptr<MomentTable> m_Table;
};

// v! beta_v; 0 when v is past the last coefficient. Fails with "LPolyUtils:
// Empty beta" or "LPolyUtils: negative v".
bool GetDerivative(const Vector& beta, int v, double& value, std::string& error);

// d[k], the k-th derivative of c_0 + c_1 t + ... + c_m t^m at t, for k = 0
// .. m (synthetic division). c must not be empty.
Vector PolyDerivatives(const Vector& c, double t);

// The same derivatives into a buffer of at least m+1 values (no allocation).
void PolyDerivatives(const Vector& c, double t, Vector& d);

// d_i = the v-th derivative estimate of a local fit of degree p at each x_i,
// and sigma2 = RSS / (n - 2 tr(S) + tr(S S')), S the smoother matrix.
bool LocalDerivativesAndVariance(const KernelFunction& kernel, const Vector& x, const Vector& y,
                                 int p, int v, double h, Vector& d, double& sigma2,
                                 std::string& error);
// The same on data sorted once; d follows the sorted order.
bool LocalDerivativesAndVariance(const KernelFunction& kernel, const SortedSample& sample, int p,
                                 int v, double h, Vector& d, double& sigma2, std::string& error);
// The same derivatives with sigma2 = RSS / (n - p - 1).
bool LocalDerivativesSimple(const KernelFunction& kernel, const Vector& x, const Vector& y, int p,
                            int v, double h, Vector& d, double& sigma2, std::string& error);

// The fits of degree p at the sorted observations first .. last - 1 (one
// full-data fit each, false when one is singular): the residual y_i - m(x_i)
// and the hat value L_ii, the weight of y_i in its own fitted value.
bool HatResiduals(const KernelFunction& kernel, const SortedSample& sample, int p, double h,
                  std::size_t first, std::size_t last, Vector& residuals, Vector& hats);
// The leave-one-out prediction errors y_i - m_(-i)(x_i) at the same points,
// m_(-i) being the fit without observation i: exactly e_i / (1 - L_ii) from
// the full-data fit, or (where 1 - L_ii is too small for that quotient to
// keep its digits) the fit without i itself. False when a fit without i is
// singular.
bool LeaveOneOutErrors(const KernelFunction& kernel, const SortedSample& sample, int p, double h,
                       std::size_t first, std::size_t last, Vector& errors);

// theta = (sum of dmr_i dms_i over the X_i strictly inside (a + (b-a)c,
// b - (b-a)c)) / n, n counting every X. Fails with "ThetaEstimator: X, dmr,
// and dms must have same size".
bool ThetaEstimator(const Vector& X, const Vector& dmr, const Vector& dms, double a, double b,
                    double c, double& theta, std::string& error);

// Blocked least-squares pilots (Ruppert, Sheather and Wand): the data, taken
// in ascending order of x (a stable sort of a copy, so sorted input keeps its
// order), are cut into N = 1 .. Nmax consecutive blocks, Nmax = n/20 held to
// [1, 5]; each block is fitted by a polynomial in x itself, and N is chosen
// by Mallows' Cp (ties keep the smaller N).
//
// Quartic blocks: theta22 and theta24 are the means of m''^2 and m'' m''''
// and sigma2 = RSS / (n - 5N), for the chosen N.
bool BlockedQuarticFit(const Vector& x, const Vector& y, double& theta22, double& theta24,
                       double& sigma2, std::string& error);
bool BlockedQuarticFit(const SortedSample& sample, double& theta22, double& theta24,
                       double& sigma2, std::string& error);
// Blocks of degree q (least squares, else SVD with threshold 1e-10): theta is
// the mean of the squared r-th derivative and sigma2 = RSS / (n - N(q+1)).
bool BlockedPolyFit(const Vector& x, const Vector& y, int q, int r, double& theta, double& sigma2,
                    std::string& error);

// The residual squares criterion of Fan and Gijbels at x0:
// rsc = sigma2 (1 + (p+1) V) with the local variance sigma2 = WRSS / (sum of
// w - tr(S^-1 S*)) and V = (S^-1 S* S^-1)[0][0]; beta is the local fit.
// The moments and the solution are taken in units of x (as the threshold
// of the SVD is relative), from the observations within reach.
bool RSCAtPoint(const Vector& x, const Vector& y, const KernelFunction& kernel, int p, double x0,
                double h, double& rsc, Vector& beta, double& sigma2, std::string& error);
bool RSCAtPoint(const SortedSample& sample, const KernelFunction& kernel, int p, double x0,
                double h, double& rsc, Vector& beta, double& sigma2, std::string& error);

// Estimated mean squared error of each local coefficient at x0: the bias
// from the coefficients abeta (p + a + 1 values) of a pilot of degree p + a,
// the variance from sigma2. Fails with "MSESolve: Size(abeta) != p+a+1".
bool MSESolve(const Vector& x, const Vector& y, const KernelFunction& kernel, int p, double x0,
              double h, int a, const Vector& abeta, double sigma2, Vector& mse, Vector& beta,
              std::string& error);
// The sum over the ascending grid of element v of MSESolve's mse, the pilot
// coefficients and variance of each grid point given; false when a fit
// fails.
bool MSEOnGrid(const SortedSample& sample, const KernelFunction& kernel, int p, int v, double h,
               int a, const Vector& grid, const Matrix& abeta, const Vector& sigma2,
               double& total);

}  // namespace LPolyUtils
