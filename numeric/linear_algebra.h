// Dense linear algebra on vectors of doubles and matrices stored as rows:
// LU, singular value and Cholesky decompositions with their back
// substitutions, Gauss-Jordan inversion, and five checked solvers.
//
// Element (i, j) of a matrix is row i, column j; the column count is the
// length of row 0. Every routine returns true on success; on failure it
// replaces the caller's error text with the message and returns false. A
// failed size check changes nothing; a failed factorisation leaves its in/out
// arguments partly transformed (treat them as undefined). All routines are
// free functions without state.
#pragma once

#include <string>
#include <vector>

// Crout LU decomposition with implicit partial pivoting, in place: L (unit
// diagonal implied) below the diagonal, U on and above it, of a row
// permutation of a. indx[i] is the row swapped with row i at step i and d is
// +1 or -1 for an even or odd number of interchanges. Among equally good pivot
// candidates the last row wins. A row of zeros fails ("Singular matrix in
// routine ludcmp"); an exactly zero pivot met later is replaced by 1e-20 and
// the decomposition goes on. indx is resized to n.
bool ludcmp(std::vector<std::vector<double>>& a, std::vector<int>& indx, double& d,
            std::string& error);
// The same with the caller's storage for the row scales (resized to n), so
// that repeated decompositions of one size allocate nothing.
bool ludcmp(std::vector<std::vector<double>>& a, std::vector<int>& indx, double& d,
            std::vector<double>& scale, std::string& error);

// Replaces b by the solution of A x = b, given the factors of ludcmp.
bool LuBackSubstitute(const std::vector<std::vector<double>>& lu, const std::vector<int>& indx,
                      std::vector<double>& b, std::string& error);

// One pass of iterative improvement of x, a solution of a x = b, using the
// unfactored a, its factors lu and indx and the unchanged right-hand side b.
bool LuImprove(const std::vector<std::vector<double>>& a,
               const std::vector<std::vector<double>>& lu, const std::vector<int>& indx,
               const std::vector<double>& b, std::vector<double>& x, std::string& error);

// Singular value decomposition (Golub-Reinsch) of the m-by-n matrix a: a is
// replaced by U (orthonormal columns), w receives the n singular values (not
// sorted, all >= 0) and v the right singular vectors (not transposed), so that
// a = U diag(w) v'. w and v are resized to n and n-by-n. Fails with "no
// convergence in 30 svdcmp iterations".
bool svdcmp(std::vector<std::vector<double>>& a, std::vector<double>& w,
            std::vector<std::vector<double>>& v, std::string& error);

// x = v diag(1/w) u' b, where a zero w[j] contributes nothing. b and x may be
// the same vector. x is resized to the column count of u.
bool SvdBackSubstitute(const std::vector<std::vector<double>>& u, const std::vector<double>& w,
                       const std::vector<std::vector<double>>& v, const std::vector<double>& b,
                       std::vector<double>& x, std::string& error);

// Cholesky factor L of a symmetric positive definite a (a = L L'): the part
// below the diagonal goes into the lower triangle of a, the diagonal into p
// (resized to n). Reads only the diagonal and upper triangle, which are kept.
// A pivot that is not positive fails with "Cholesky decomposition failed".
bool CholeskyDecompose(std::vector<std::vector<double>>& a, std::vector<double>& p,
                       std::string& error);

// Solves L L' x = b with the factor of CholeskyDecompose; x is resized to n.
bool CholeskyBackSubstitute(const std::vector<std::vector<double>>& a,
                            const std::vector<double>& p, const std::vector<double>& b,
                            std::vector<double>& x, std::string& error);

// Gauss-Jordan elimination with full pivoting: a (n by n) becomes its inverse
// and b (n rows of m, or no rows at all) the solutions of a X = b. A zero
// pivot fails with "gaussj: Singular Matrix".
bool gaussj(std::vector<std::vector<double>>& a, std::vector<std::vector<double>>& b,
            std::string& error);

// Cholesky solution of the symmetric positive definite system a x = b. x must
// already hold n elements. Overwrites the lower triangle of a.
bool CHLSolve(std::vector<std::vector<double>>& a, const std::vector<double>& b,
              std::vector<double>& x, std::string& error);

// LU solution of the square system a x = b: b receives x and a its LU
// decomposition; then improvePasses passes of iterative improvement (callers
// use 0 or 2). Only a row of zeros fails ("Singular matrix in routine
// ludcmp"); any other singular matrix gets ludcmp's 1e-20 pivot and succeeds,
// which solves a consistent system and gives values near 1e20 otherwise.
bool Solve(std::vector<std::vector<double>>& a, std::vector<double>& b, std::string& error,
           int improvePasses);

// SVD solution of the square system a x = b: singular values below
// threshold times the largest are set to zero, so a singular system gets its
// least-norm solution. b receives x and a the factor U.
bool SolveSvd(std::vector<std::vector<double>>& a, std::vector<double>& b, double threshold,
              std::string& error);

// Least-squares (or least-norm) solution of the m-by-n system a x = b by SVD,
// zeroing singular values below threshold times the largest. On success x
// holds the n-element solution, ainv the n-by-m pseudo-inverse
// V diag(1/w) U', a is replaced by U and b by the residual vector a x - b
// (computed with the unchanged a).
bool SolveSvdGeneral(std::vector<std::vector<double>>& a, std::vector<double>& b,
                     double threshold, std::vector<double>& x,
                     std::vector<std::vector<double>>& ainv, std::string& error);

// The symmetric n-by-n system a x = b by the eigen-decomposition
// a = V diag(e) V' (Eigen's self-adjoint solver; only the lower triangle of a
// is read). Eigenvalues whose magnitude is below threshold times the largest
// are dropped, and x = V diag(1/e) V' b, ainv = V diag(1/e) V'. The
// magnitudes of the eigenvalues are a's singular values, so this is
// SolveSvdGeneral's solution and pseudo-inverse, at a fraction of its cost;
// a and b are not changed. Sizes fail as in SolveSvdGeneral, a matrix that
// is not square or holds a value that is not finite with a message of its own.
bool SolveSymmetric(const std::vector<std::vector<double>>& a, const std::vector<double>& b, double threshold,
                    std::vector<double>& x, std::vector<std::vector<double>>& ainv, std::string& error);

// Least-squares solution of a x = b through the normal equations
// (a' a) x = a' b solved by CHLSolve; a and b are not changed. x must already
// hold n elements. A rank-deficient a fails with "Cholesky decomposition
// failed".
bool LSQSolve(const std::vector<std::vector<double>>& a, const std::vector<double>& b,
              std::vector<double>& x, std::string& error);

// A symmetric band matrix of order n whose elements (i, j) are 0 for
// |i - j| > b (the half-bandwidth), stored by the rows of its lower band:
// (i, j) for i - b <= j <= i at values[i * (b + 1) + j - i + b].
struct BandMatrix {
    int n = 0, b = 0;
    std::vector<double> values;

    BandMatrix() = default;
    BandMatrix(int order, int halfBandwidth)
        : n(order), b(halfBandwidth),
          values(static_cast<std::size_t>(order) * static_cast<std::size_t>(halfBandwidth + 1), 0.0) {}
    // Element (i, j) of the lower band, i - b <= j <= i.
    double& operator()(int i, int j) { return values[Index(i, j)]; }
    double operator()(int i, int j) const { return values[Index(i, j)]; }

private:
    std::size_t Index(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(b + 1) +
               static_cast<std::size_t>(j - i + b);
    }
};

// The half-bandwidth of a square matrix: the largest i - j with a non-zero
// element (i, j) below the diagonal (0 for a diagonal matrix); the upper
// triangle is not read.
int HalfBandwidth(const std::vector<std::vector<double>>& a);

// A = L D L' in place, L unit lower triangular with A's band (below the
// diagonal) and D on the diagonal, in O(n b^2). False when a pivot is not
// positive: A is not positive definite (to rounding); a is then undefined.
bool BandLdlt(BandMatrix& a);
// x = A^-1 x with the factors of BandLdlt.
void BandLdltSolve(const BandMatrix& factors, std::vector<double>& x);
// The elements of A^-1 within A's band, from the factors of BandLdlt
// (Hutchinson and de Hoog's recursion, O(n b^2)): Z = D^-1 L^-1 + (I - L')Z
// read from the last row up, each element needing only others within the
// band. Their sum with B'B's band gives trace(A^-1 B'B), the effective
// dimension of a penalised fit, without A^-1 itself.
void BandInverseWithinBand(const BandMatrix& factors, BandMatrix& inverse);

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double pythag(double a, double b);
