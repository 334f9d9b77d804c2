/*
 * Solves dense and banded linear systems with factorisations that mostly work in place: a
 * decomposition overwrites its matrix with the factors, and a separate substitution routine then
 * applies them to a right-hand side. The dense Solve and LSQSolve families chain these pairs after
 * checking shapes, with LSQSolve reaching Cholesky through the normal equations. The SVD runs in
 * fixed stages, bidiagonalisation, accumulation of both orthogonal factors, then QR sweeps, each
 * reading what the one before left in the matrix and in rv1. SolveSymmetric instead takes its
 * eigenvectors from Eigen. Dense routines report failure by returning false with a message, and a
 * matrix passed for overwriting may then be half transformed; the banded LDLT routines carry no
 * message.
 */
#include "numeric/linear_algebra.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <Eigen/Eigenvalues>

namespace {

using Matrix = std::vector<std::vector<double>>;

// The value that stands in for an exactly zero LU pivot.
constexpr double kTinyPivot = 1.0e-20;
// Double-precision machine epsilon: the negligibility scale of svdcmp.
constexpr double kEpsilon = 2.220446049250313e-16;
// Passes allowed for each singular value. The last one only tests for convergence, so at most 29
// QR sweeps are made before Diagonalise gives up.
constexpr int kSvdMaxPasses = 30;

// Compares each row with the number of rows, so a ragged matrix is refused too. An empty matrix
// passes, which is why CheckSystem tests for emptiness first.
bool IsSquare(const Matrix& a) {
    for (const std::vector<double>& row : a) {
        if (row.size() != a.size()) return false;
    }
    return true;
}

// Every row as long as row 0 (an empty matrix counts as rectangular).
bool IsRectangular(const Matrix& a) {
    for (const std::vector<double>& row : a) {
        if (row.size() != a.front().size()) return false;
    }
    return true;
}

// Reads row 0 only, so the result describes the whole matrix only once IsRectangular has accepted
// it.
std::size_t ColumnCount(const Matrix& a) { return a.empty() ? 0 : a.front().size(); }

// Householder reduction of a to bidiagonal form: the diagonal goes to w, the
// superdiagonal to rv1. Returns anorm, the largest |w[i]| + |rv1[i]|.
double Bidiagonalise(Matrix& a, std::vector<double>& w, std::vector<double>& rv1) {
    const std::size_t m = a.size();
    const std::size_t n = w.size();
    double g = 0.0, scale = 0.0, anorm = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t l = i + 1;
        // The superdiagonal element comes from the row step of the previous column, so it is
        // stored one turn late. On the first turn both factors are 0, which leaves rv1[0] at 0.
        rv1[i] = scale * g;
        g = scale = 0.0;
        double s = 0.0;
        // With fewer rows than columns, the columns from m on have nothing left to eliminate:
        // scale and g stay 0, and so does w[i].
        if (i < m) {
            // Dividing the column by the sum of its magnitudes keeps the squares below from
            // overflowing or underflowing. A column that is already zero needs no reflection.
            for (std::size_t k = i; k < m; ++k) scale += std::abs(a[k][i]);
            if (scale != 0.0) {
                for (std::size_t k = i; k < m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const double f = a[i][i];
                // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits.
                // For the column (3, 4), scale is 7, g is -5/7, the leading element becomes 8/7
                // and w[i] becomes -5.
                g = -std::copysign(std::sqrt(s), f);
                // As s equals g * g, h is g (f - g). Both accumulation routines rebuild it from
                // the stored leading element and w or rv1, so it need not be kept.
                const double h = f * g - s;
                a[i][i] = f - g;
                for (std::size_t j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (std::size_t k = i; k < m; ++k) sum += a[k][i] * a[k][j];
                    const double factor = sum / h;
                    for (std::size_t k = i; k < m; ++k) a[k][j] += factor * a[k][i];
                }
                // Undoes the scaling so that the stored vector matches w[i], which is scaled back
                // as well; AccumulateLeft divides by both.
                for (std::size_t k = i; k < m; ++k) a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = scale = s = 0.0;
        // The same reflection for row i, right of the superdiagonal. The last column has no
        // superdiagonal element, so it is left out.
        if (i < m && i + 1 != n) {
            for (std::size_t k = l; k < n; ++k) scale += std::abs(a[i][k]);
            if (scale != 0.0) {
                for (std::size_t k = l; k < n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -std::copysign(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // rv1 from l on serves as scratch space here. Each of these entries is given its
                // real value when its own turn of the outer loop begins.
                for (std::size_t k = l; k < n; ++k) rv1[k] = a[i][k] / h;
                for (std::size_t j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (std::size_t k = l; k < n; ++k) sum += a[j][k] * a[i][k];
                    for (std::size_t k = l; k < n; ++k) a[j][k] += sum * rv1[k];
                }
                for (std::size_t k = l; k < n; ++k) a[i][k] *= scale;
            }
        }
        // anorm sets the size below which Diagonalise treats an element as zero, so that test
        // follows the scale of the matrix.
        anorm = std::max(anorm, std::abs(w[i]) + std::abs(rv1[i]));
    }
    return anorm;
}

// Accumulates the right-hand Householder transformations into v.
void AccumulateRight(const Matrix& a, const std::vector<double>& rv1, Matrix& v) {
    const std::size_t n = rv1.size();
    double g = 0.0;
    std::size_t l = n;
    // Works from the last column back, so each reflection touches only the trailing block built so
    // far. Here g is rv1[i + 1] and l is i + 1, both left by the previous turn.
    for (std::size_t i = n; i-- > 0;) {
        if (i + 1 < n) {
            // A zero g means no reflection was made for this row. It also guards the access to
            // a[i]: for i >= m the superdiagonal element is 0, so rows that do not exist are never
            // read.
            if (g != 0.0) {
                // Double division avoids a possible underflow.
                for (std::size_t j = l; j < n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (std::size_t j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (std::size_t k = l; k < n; ++k) sum += a[i][k] * v[k][j];
                    for (std::size_t k = l; k < n; ++k) v[k][j] += sum * v[k][i];
                }
            }
            for (std::size_t j = l; j < n; ++j) v[i][j] = v[j][i] = 0.0;
        }
        v[i][i] = 1.0;
        g = rv1[i];
        l = i;
    }
}

// Accumulates the left-hand Householder transformations into a, which becomes U.
void AccumulateLeft(Matrix& a, const std::vector<double>& w) {
    const std::size_t m = a.size();
    const std::size_t n = w.size();
    // Only min(m, n) column reflections exist. This must run after AccumulateRight, because
    // clearing a[i][j] to the right of the diagonal destroys the row vectors that routine reads.
    for (std::size_t i = std::min(m, n); i-- > 0;) {
        const std::size_t l = i + 1;
        double g = w[i];
        for (std::size_t j = l; j < n; ++j) a[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (std::size_t j = l; j < n; ++j) {
                double sum = 0.0;
                // The sum may start at l instead of i, since a[i][j] was set to 0 just above.
                for (std::size_t k = l; k < m; ++k) sum += a[k][i] * a[k][j];
                const double f = (sum / a[i][i]) * g;
                for (std::size_t k = i; k < m; ++k) a[k][j] += f * a[k][i];
            }
            // Turns the stored reflection vector into column i of U; the 1 added to the diagonal
            // below completes it. Without a reflection the column becomes a plain unit column.
            for (std::size_t j = i; j < m; ++j) a[j][i] *= g;
        } else {
            for (std::size_t j = i; j < m; ++j) a[j][i] = 0.0;
        }
        a[i][i] += 1.0;
    }
}

// Applies the plane rotation (c, s) to columns p and q of every row of x.
void RotateColumns(Matrix& x, std::size_t p, std::size_t q, double c, double s) {
    for (std::vector<double>& row : x) {
        const double y = row[p];
        const double z = row[q];
        row[p] = y * c + z * s;
        row[q] = z * c - y * s;
    }
}

// Diagonalises the bidiagonal form (w, rv1) by implicitly shifted QR sweeps,
// updating U (in a) and v.
bool Diagonalise(Matrix& a, std::vector<double>& w, std::vector<double>& rv1, Matrix& v,
                 double anorm, std::string& error) {
    const std::size_t n = w.size();
    const double negligible = kEpsilon * anorm;
    // Singular values are settled from the last to the first. Once w[k] has split off, later turns
    // work only on the columns before it.
    for (std::size_t k = n; k-- > 0;) {
        for (int pass = 0; pass < kSvdMaxPasses; ++pass) {
            // Find l: rv1[l] negligible (always so at 0), or w[l-1] negligible
            // and rv1[l] to be cancelled first.
            bool cancel = true;
            std::size_t l = k;
            for (;; --l) {
                if (l == 0 || std::abs(rv1[l]) <= negligible) {
                    cancel = false;
                    break;
                }
                // l is at least 1 here because the test above stops at 0, so l - 1 cannot wrap
                // round.
                if (std::abs(w[l - 1]) <= negligible) break;
            }
            // A negligible w[l - 1] lets rv1[l] be rotated away. With c = 0 and s = 1 the first
            // turn moves the whole of rv1[l] into f, and the rotations push it along the row until
            // it is negligible or k is passed. U takes the same rotations so that the product
            // stays the same.
            if (cancel) {
                const std::size_t nm = l - 1;
                double c = 0.0, s = 1.0;
                for (std::size_t i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::abs(f) <= negligible) break;
                    const double g = w[i];
                    double h = pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    RotateColumns(a, nm, i, c, s);
                }
            }
            const double z = w[k];
            // Nothing couples w[k] to its neighbours any more, so it has converged. A negative
            // value is made positive by flipping its column of v, which leaves the product
            // unchanged. The values are not sorted.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (std::vector<double>& row : v) row[k] = -row[k];
                }
                break;
            }
            if (pass == kSvdMaxPasses - 1) {
                error = "no convergence in 30 svdcmp iterations";
                return false;
            }
            // Shift from the trailing 2-by-2 block.
            double x = w[l];
            const std::size_t nm = k - 1;
            double y = w[nm];
            double g = rv1[nm];
            double h = rv1[k];
            // Computes the shift from the last two diagonal and superdiagonal elements. Writing
            // differences of squares as products loses fewer digits and avoids squaring large
            // values directly.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + std::copysign(g, f))) - h)) / x;
            double c = 1.0, s = 1.0;
            // Each turn applies one rotation from the right, recorded in v, and one from the left,
            // recorded in a. Together they chase the unwanted element one place down until it
            // drops out at k.
            for (std::size_t j = l; j <= nm; ++j) {
                const std::size_t i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                double zz = pythag(f, h);
                rv1[j] = zz;
                c = f / zz;
                s = h / zz;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(v, j, i, c, s);
                zz = pythag(f, h);
                w[j] = zz;
                // When the length is 0 any rotation will do, so the previous c and s are kept
                // instead of dividing by zero.
                if (zz != 0.0) {
                    zz = 1.0 / zz;
                    c = f * zz;
                    s = h * zz;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(a, j, i, c, s);
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return true;
}

// Singular values below threshold times the largest become zero.
void ZeroSmallSingularValues(std::vector<double>& w, double threshold) {
    double wmax = 0.0;
    for (double value : w) wmax = std::max(wmax, value);
    const double cutoff = threshold * wmax;
    for (double& value : w) {
        if (value < cutoff) value = 0.0;
    }
}

// With kAny the row lengths are not examined at all, so callers that pass it must check them
// separately.
enum class Shape { kAny, kSquare };

// A system with rows (square when asked) and a right-hand side of one value
// per row; the messages are headed by who.
bool CheckSystem(const Matrix& a, const std::vector<double>& b, Shape shape, const std::string& who,
                 std::string& error) {
    if (a.empty()) {
        error = who + ": Matrix has zero size";
        return false;
    }
    if (shape == Shape::kSquare && !IsSquare(a)) {
        error = who + ": Matrix is not square";
        return false;
    }
    if (b.size() != a.size()) {
        error = who + ": Matrix and RHS must have same number of rows";
        return false;
    }
    return true;
}

}  // namespace

// For callers that do not need the row scale factors.
bool ludcmp(Matrix& a, std::vector<int>& indx, double& d, std::string& error) {
    std::vector<double> scale;
    return ludcmp(a, indx, d, scale, error);
}

// Factors a into L and U in one array, column by column, with the unit diagonal of L left out.
// indx[j] is the row exchanged with row j at step j, a list of successive swaps and not a
// permutation. d ends as 1 or -1 for an even or odd number of swaps, so d times the product of the
// diagonal gives the determinant.
bool ludcmp(Matrix& a, std::vector<int>& indx, double& d, std::vector<double>& scale,
            std::string& error) {
    if (!IsSquare(a)) {
        error = "Err: ludcmp: Matrix is not square";
        return false;
    }
    const std::size_t n = a.size();
    scale.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        double big = 0.0;
        for (double value : a[i]) big = std::max(big, std::abs(value));
        if (big == 0.0) {
            error = "Singular matrix in routine ludcmp";
            return false;
        }
        // Pivots are judged relative to the largest element of their row. For the rows (1, 1000)
        // and (1, 1) the first column's merits are 0.001 and 1, so the second row is chosen
        // although the elements are equal.
        scale[i] = 1.0 / big;
    }
    indx.assign(n, 0);
    d = 1.0;
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (std::size_t k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        std::size_t pivotRow = j;
        for (std::size_t i = j; i < n; ++i) {
            double sum = a[i][j];
            for (std::size_t k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double merit = scale[i] * std::abs(sum);
            if (merit >= big) {  // ties: the last candidate wins
                big = merit;
                pivotRow = i;
            }
        }
        if (pivotRow != j) {
            // Whole rows are exchanged, so the multipliers of L already stored move with them.
            // Only scale[pivotRow] needs updating, since later columns look for pivots below row
            // j.
            std::swap(a[pivotRow], a[j]);
            d = -d;
            scale[pivotRow] = scale[j];
        }
        indx[j] = static_cast<int>(pivotRow);
        // An exactly zero pivot (a singular matrix) is replaced rather than
        // rejected, so elimination goes on and consistent systems still solve.
        if (a[j][j] == 0.0) a[j][j] = kTinyPivot;
        if (j + 1 < n) {
            const double inverse = 1.0 / a[j][j];
            for (std::size_t i = j + 1; i < n; ++i) a[i][j] *= inverse;
        }
    }
    return true;
}

// Overwrites b with the solution, using factors and indx exactly as ludcmp leaves them.
bool LuBackSubstitute(const Matrix& lu, const std::vector<int>& indx, std::vector<double>& b,
                      std::string& error) {
    const std::size_t n = lu.size();
    if (indx.size() != n || b.size() != n || !IsSquare(lu)) {
        error = "Err: LuBackSubstitute: factors and right-hand side differ in size";
        return false;
    }
    // Forward substitution; products start at the first non-zero element of
    // the permuted right side, the earlier ones being known zeros.
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        // A negative index becomes a huge unsigned number, so the single comparison below catches
        // it as well. By then b may already be partly rearranged.
        const std::size_t ip = static_cast<std::size_t>(indx[i]);
        if (ip >= n) {
            error = "Err: LuBackSubstitute: pivot index out of range";
            return false;
        }
        // Replays the row swaps while substituting. With indx = (1, 1) and b = (3, 5), the first
        // turn takes 5 and moves 3 into b[1], where the second turn picks it up.
        double sum = b[ip];
        b[ip] = b[i];
        if (first < n) {
            for (std::size_t j = first; j < i; ++j) sum -= lu[i][j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t j = i + 1; j < n; ++j) sum -= lu[i][j] * b[j];
        b[i] = sum / lu[i][i];
    }
    return true;
}

// Solves for the error of x from the residual a x - b and subtracts it. a must be the matrix as it
// was before ludcmp, and b the untouched right-hand side; the size of lu is checked by
// LuBackSubstitute.
bool LuImprove(const Matrix& a, const Matrix& lu, const std::vector<int>& indx,
               const std::vector<double>& b, std::vector<double>& x, std::string& error) {
    const std::size_t n = a.size();
    if (!IsSquare(a) || b.size() != n || x.size() != n) {
        error = "Err: LuImprove: matrix, right-hand side and solution differ in size";
        return false;
    }
    // The residual is accumulated in extended precision: its accuracy is
    // what the improvement gains.
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        long double sum = -static_cast<long double>(b[i]);
        for (std::size_t j = 0; j < n; ++j) {
            sum += static_cast<long double>(a[i][j]) * static_cast<long double>(x[j]);
        }
        r[i] = static_cast<double>(sum);
    }
    if (!LuBackSubstitute(lu, indx, r, error)) return false;
    for (std::size_t i = 0; i < n; ++i) x[i] -= r[i];
    return true;
}

// Decomposes a into U diag(w) V^T: a becomes U, and v holds V itself, not its transpose. The order
// of the three calls before Diagonalise matters, since AccumulateLeft erases what AccumulateRight
// needs.
bool svdcmp(Matrix& a, std::vector<double>& w, Matrix& v, std::string& error) {
    if (!IsRectangular(a)) {
        error = "Err: svdcmp: rows of the matrix differ in length";
        return false;
    }
    const std::size_t n = ColumnCount(a);
    w.assign(n, 0.0);
    v.assign(n, std::vector<double>(n, 0.0));
    std::vector<double> rv1(n, 0.0);
    const double anorm = Bidiagonalise(a, w, rv1);
    AccumulateRight(a, rv1, v);
    AccumulateLeft(a, w);
    return Diagonalise(a, w, rv1, v, anorm, error);
}

bool SvdBackSubstitute(const Matrix& u, const std::vector<double>& w, const Matrix& v,
                       const std::vector<double>& b, std::vector<double>& x,
                       std::string& error) {
    const std::size_t m = u.size();
    const std::size_t n = ColumnCount(u);
    if (!IsRectangular(u) || b.size() != m || w.size() != n || v.size() != n ||
        !IsSquare(v)) {
        error = "Err: SvdBackSubstitute: factors and right-hand side differ in size";
        return false;
    }
    // tmp is complete before x is written, so b and x may be the same vector.
    std::vector<double> tmp(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        // A zero singular value contributes nothing instead of an infinite term. This gives the
        // least-squares solution of smallest length when the system is singular or has more
        // unknowns than equations.
        if (w[j] == 0.0) continue;
        double sum = 0.0;
        for (std::size_t i = 0; i < m; ++i) sum += u[i][j] * b[i];
        tmp[j] = sum / w[j];
    }
    x.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0; k < n; ++k) sum += v[j][k] * tmp[k];
        x[j] = sum;
    }
    return true;
}

// Reads only the diagonal and upper triangle of a, and writes L below the diagonal with its
// diagonal in p. For ((4, 2), (2, 5)), p[0] is 2, a[1][0] becomes 1 and p[1] is sqrt(5 - 1) = 2.
// The original upper triangle survives.
bool CholeskyDecompose(Matrix& a, std::vector<double>& p, std::string& error) {
    if (!IsSquare(a)) {
        error = "Err: CholeskyDecompose: Matrix is not square";
        return false;
    }
    const std::size_t n = a.size();
    p.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            double sum = a[i][j];
            for (std::size_t k = 0; k < i; ++k) sum -= a[i][k] * a[j][k];
            if (i == j) {
                if (!(sum > 0.0)) {  // also refuses a NaN pivot
                    error = "Cholesky decomposition failed";
                    return false;
                }
                p[i] = std::sqrt(sum);
            } else {
                a[j][i] = sum / p[i];
            }
        }
    }
    return true;
}

bool CholeskyBackSubstitute(const Matrix& a, const std::vector<double>& p,
                            const std::vector<double>& b, std::vector<double>& x,
                            std::string& error) {
    const std::size_t n = a.size();
    if (!IsSquare(a) || p.size() != n || b.size() != n) {
        error = "Err: CholeskyBackSubstitute: factor and right-hand side differ in size";
        return false;
    }
    x.resize(n);
    // Solves L y = b and then L^T x = y, with y held in x. Each b[i] is read before x[i] is
    // written. The second loop reads a[k][i], the lower triangle by columns, because the upper one
    // still holds the original matrix.
    for (std::size_t i = 0; i < n; ++i) {
        double sum = b[i];
        for (std::size_t k = 0; k < i; ++k) sum -= a[i][k] * x[k];
        x[i] = sum / p[i];
    }
    for (std::size_t i = n; i-- > 0;) {
        double sum = x[i];
        for (std::size_t k = i + 1; k < n; ++k) sum -= a[k][i] * x[k];
        x[i] = sum / p[i];
    }
    return true;
}

// Gauss-Jordan elimination with full pivoting: a becomes its inverse and the columns of b become
// the solutions. An empty b just inverts a.
bool gaussj(Matrix& a, Matrix& b, std::string& error) {
    const std::size_t n = a.size();
    const std::size_t m = ColumnCount(b);
    if (!IsSquare(a) || (!b.empty() && (b.size() != n || !IsRectangular(b)))) {
        error = "Err: gaussj: Matrix is not square or right-hand sides differ in size";
        return false;
    }
    std::vector<std::size_t> indxr(n), indxc(n);
    std::vector<int> used(n, 0);  // 1 once the row/column has held a pivot
    for (std::size_t step = 0; step < n; ++step) {
        double big = 0.0;
        bool found = false;
        std::size_t irow = 0, icol = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (used[j]) continue;
            for (std::size_t k = 0; k < n; ++k) {
                if (used[k]) continue;
                if (std::abs(a[j][k]) >= big) {  // ties: the last one met wins
                    big = std::abs(a[j][k]);
                    irow = j;
                    icol = k;
                    found = true;
                }
            }
        }
        // No candidate at all happens only when every one is NaN.
        if (!found || a[irow][icol] == 0.0) {
            error = "gaussj: Singular Matrix";
            return false;
        }
        used[icol] = 1;
        // Moves the pivot onto the diagonal, which is why one used flag can stand for both its row
        // and its column.
        if (irow != icol) {
            std::swap(a[irow], a[icol]);
            if (m > 0) std::swap(b[irow], b[icol]);
        }
        indxr[step] = irow;
        indxc[step] = icol;
        const double pivinv = 1.0 / a[icol][icol];
        // The column of the identity that this step would produce is built in the place of the
        // eliminated one. Setting the pivot to 1 before scaling leaves its reciprocal there: for a
        // 1-by-1 matrix holding 4, the result is 1 * 0.25. The 0 stored in the other rows serves
        // the same purpose.
        a[icol][icol] = 1.0;
        for (double& value : a[icol]) value *= pivinv;
        for (std::size_t l = 0; l < m; ++l) b[icol][l] *= pivinv;
        for (std::size_t ll = 0; ll < n; ++ll) {
            if (ll == icol) continue;
            const double factor = a[ll][icol];
            a[ll][icol] = 0.0;
            for (std::size_t l = 0; l < n; ++l) a[ll][l] -= a[icol][l] * factor;
            for (std::size_t l = 0; l < m; ++l) b[ll][l] -= b[icol][l] * factor;
        }
    }
    // Row swaps made on the way in appear as column swaps in the inverse, so they are undone last
    // to first. b needs no such step, as its rows already stand in the order of the unknowns.
    for (std::size_t l = n; l-- > 0;) {
        if (indxr[l] == indxc[l]) continue;
        for (std::vector<double>& row : a) std::swap(row[indxr[l]], row[indxc[l]]);
    }
    return true;
}

// x must arrive with one entry per equation. a is overwritten below its diagonal by the Cholesky
// factor, and only a positive definite matrix is accepted.
bool CHLSolve(Matrix& a, const std::vector<double>& b, std::vector<double>& x,
              std::string& error) {
    if (!CheckSystem(a, b, Shape::kSquare, "CHLSolve", error)) return false;
    if (x.size() != b.size()) {
        error = "CHLSolve: x and RHS must have same number of rows";
        return false;
    }
    std::vector<double> p;
    return CholeskyDecompose(a, p, error) && CholeskyBackSubstitute(a, p, b, x, error);
}

// Leaves the solution in b and the LU factors in a.
bool Solve(Matrix& a, std::vector<double>& b, std::string& error, int improvePasses) {
    if (!CheckSystem(a, b, Shape::kSquare, "Solve", error)) return false;
    Matrix original;
    std::vector<double> rhs;
    // Refinement needs the original system, which the factorisation and substitution overwrite, so
    // it is copied only when passes are asked for. A zero or negative count skips both the copy
    // and the passes.
    if (improvePasses > 0) {
        original = a;
        rhs = b;
    }
    std::vector<int> indx;
    double d = 1.0;
    if (!ludcmp(a, indx, d, error)) return false;
    if (!LuBackSubstitute(a, indx, b, error)) return false;
    for (int pass = 0; pass < improvePasses; ++pass) {
        if (!LuImprove(original, a, indx, rhs, b, error)) return false;
    }
    return true;
}

bool SolveSvd(Matrix& a, std::vector<double>& b, double threshold, std::string& error) {
    if (!CheckSystem(a, b, Shape::kSquare, "Solve", error)) return false;
    std::vector<double> w;
    Matrix v;
    if (!svdcmp(a, w, v, error)) return false;
    ZeroSmallSingularValues(w, threshold);
    // b is both right-hand side and result, which SvdBackSubstitute allows. a now holds U.
    return SvdBackSubstitute(a, w, v, b, b, error);
}

// Handles any rectangular system. On success x holds the solution, ainv the n-by-m pseudo-inverse,
// a the factor U, and b the residual a x - b computed with the original matrix.
bool SolveSvdGeneral(Matrix& a, std::vector<double>& b, double threshold,
                     std::vector<double>& x, Matrix& ainv, std::string& error) {
    if (!CheckSystem(a, b, Shape::kAny, "Solve", error)) return false;
    if (!IsRectangular(a)) {
        error = "Err: SolveSvdGeneral: rows of the matrix differ in length";
        return false;
    }
    const std::size_t m = a.size();
    const std::size_t n = ColumnCount(a);
    // Works on copies, and writes the caller's arguments only after the last step that can fail;
    // until then a failure changes nothing but error.
    Matrix u = a;
    std::vector<double> w;
    Matrix v;
    if (!svdcmp(u, w, v, error)) return false;
    ZeroSmallSingularValues(w, threshold);
    std::vector<double> solution;
    if (!SvdBackSubstitute(u, w, v, b, solution, error)) return false;

    std::vector<double> residual(m);
    for (std::size_t i = 0; i < m; ++i) {
        double sum = -b[i];
        for (std::size_t j = 0; j < n; ++j) sum += a[i][j] * solution[j];
        residual[i] = sum;
    }
    ainv.assign(n, std::vector<double>(m, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                if (w[k] != 0.0) sum += v[i][k] * u[j][k] / w[k];
            }
            ainv[i][j] = sum;
        }
    }
    x = std::move(solution);
    a = std::move(u);
    b = std::move(residual);
    return true;
}

bool SolveSymmetric(const Matrix& a, const std::vector<double>& b, double threshold, std::vector<double>& x,
                    Matrix& ainv, std::string& error) {
    if (!CheckSystem(a, b, Shape::kAny, "Solve", error)) return false;
    const std::size_t n = a.size();
    Eigen::MatrixXd m(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i].size() != n) {
            error = "Err: SolveSymmetric: the matrix must be square";
            return false;
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (!std::isfinite(a[i][j])) {
                error = "Err: SolveSymmetric: the matrix holds a value that is not a finite number";
                return false;
            }
            m(i, j) = a[i][j];
        }
    }
    // Eigen reads only the lower triangle of m, so a is taken to be symmetric without a check.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(m);
    if (solver.info() != Eigen::Success) {
        error = "Err: SolveSymmetric: the eigen-decomposition did not converge";
        return false;
    }
    const Eigen::VectorXd& e = solver.eigenvalues();
    const Eigen::MatrixXd& v = solver.eigenvectors();
    // Eigenvalues may be negative, so size is judged by magnitude. CheckSystem has refused an
    // empty matrix, so there is a largest element to take.
    const double cutoff = threshold * e.cwiseAbs().maxCoeff();
    Eigen::VectorXd inverse(n);
    // For eigenvalues (-5, 0.001, 2) and a threshold of 0.001 the cutoff is 0.005, giving inverses
    // (-0.2, 0, 0.5). The separate test for zero matters when the cutoff itself is 0, because 0 <
    // 0 is false.
    for (Eigen::Index k = 0; k < e.size(); ++k) inverse(k) = std::abs(e(k)) < cutoff || e(k) == 0.0 ? 0.0 : 1.0 / e(k);
    const Eigen::MatrixXd h = v * inverse.asDiagonal() * v.transpose();
    const Eigen::VectorXd solution = h * Eigen::Map<const Eigen::VectorXd>(b.data(), static_cast<Eigen::Index>(n));
    x.assign(solution.data(), solution.data() + n);
    ainv.assign(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) ainv[i][j] = h(i, j);
    }
    return true;
}

// Forms the normal equations A^T A x = A^T b and solves them by Cholesky. x must already have one
// entry per column, since CHLSolve checks its size. Linearly dependent columns leave no positive
// pivot, apart from rounding, and the decomposition then fails.
bool LSQSolve(const Matrix& a, const std::vector<double>& b, std::vector<double>& x,
              std::string& error) {
    if (a.empty()) {
        error = "LSQSolve: Matrix has zero size";
        return false;
    }
    if (b.size() != a.size()) {
        error = "LSQSolve: rows(b) != rows(A)";
        return false;
    }
    if (!IsRectangular(a)) {
        error = "Err: LSQSolve: rows of the matrix differ in length";
        return false;
    }
    const std::size_t m = a.size();
    const std::size_t n = ColumnCount(a);
    // Upper triangle only: the Cholesky decomposition reads no more.
    Matrix normal(n, std::vector<double>(n, 0.0));
    std::vector<double> rhs(n, 0.0);
    for (std::size_t k = 0; k < m; ++k) {
        const std::vector<double>& row = a[k];
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j < n; ++j) normal[i][j] += row[i] * row[j];
            rhs[i] += row[i] * b[k];
        }
    }
    return CHLSolve(normal, rhs, x, error);
}

// Looks only below the diagonal, so the matrix is taken to be symmetric. A non-zero element at row
// 3, column 1 gives 2; a diagonal matrix gives 0.
int HalfBandwidth(const Matrix& a) {
    int band = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (a[i][j] != 0.0) band = std::max(band, static_cast<int>(i - j));
        }
    }
    return band;
}

// Replaces the lower band of a symmetric matrix by L, with D on the diagonal in place of L's ones.
// For ((4, 2), (2, 5)), l_10 is 2 / 4 = 0.5 and d_1 is 5 - 0.25 * 4 = 4. No fill appears outside
// the band, so the storage suffices.
bool BandLdlt(BandMatrix& a) {
    for (int i = 0; i < a.n; ++i) {
        const int first = std::max(0, i - a.b);
        // Row i of L: l_ij = (a_ij - sum_k l_ik d_k l_jk) / d_j for j < i.
        for (int j = first; j < i; ++j) {
            double sum = a(i, j);
            for (int k = std::max(first, j - a.b); k < j; ++k) sum -= a(i, k) * a(k, k) * a(j, k);
            a(i, j) = sum / a(j, j);
        }
        double pivot = a(i, i);
        for (int k = first; k < i; ++k) pivot -= a(i, k) * a(i, k) * a(k, k);
        // Written so that a NaN pivot is refused too. Rows before i are then already factored, so
        // a holds neither the matrix nor complete factors.
        if (!(pivot > 0.0)) return false;
        a(i, i) = pivot;
    }
    return true;
}

// Solves with L, D and L^T in turn, x holding the right-hand side on entry and the solution on
// return. It needs factors from a BandLdlt that returned true and at least n entries in x; neither
// is checked here.
void BandLdltSolve(const BandMatrix& factors, std::vector<double>& x) {
    const int n = factors.n, b = factors.b;
    for (int i = 0; i < n; ++i)
        for (int k = std::max(0, i - b); k < i; ++k) x[i] -= factors(i, k) * x[k];
    for (int i = 0; i < n; ++i) x[i] /= factors(i, i);
    for (int i = n - 1; i >= 0; --i)
        for (int k = i + 1; k <= std::min(n - 1, i + b); ++k) x[i] -= factors(k, i) * x[k];
}

// Computes only those elements of the inverse that lie within the band, without forming the rest.
// For the factors l_10 = 0.5 and d = (4, 4), z_11 is 0.25, z_01 is -0.5 * 0.25 = -0.125 and z_00
// is 0.25 + 0.5 * 0.125 = 0.3125.
void BandInverseWithinBand(const BandMatrix& factors, BandMatrix& inverse) {
    const int n = factors.n, b = factors.b;
    // inverse must be a different object from factors, which this assignment would otherwise
    // replace.
    inverse = BandMatrix(n, b);
    // z(i, j) for j >= i stands at inverse(j, i).
    for (int i = n - 1; i >= 0; --i) {
        const int last = std::min(n - 1, i + b);
        // j runs down so that the diagonal element comes last: it needs the z_ik just found in
        // this row, while the others need only rows below i.
        for (int j = last; j >= i; --j) {
            // z_ij = [i = j] / d_i - sum over k in (i, i + b] of l_ki z_kj,
            // where z_kj stands at inverse(j, k) up to k = j and at
            // inverse(k, j) after it.
            double sum = i == j ? 1.0 / factors(i, i) : 0.0;
            for (int k = i + 1; k <= j; ++k) sum -= factors(k, i) * inverse(j, k);
            for (int k = j + 1; k <= last; ++k) sum -= factors(k, i) * inverse(k, j);
            inverse(j, i) = sum;
        }
    }
}

// Computes sqrt(a * a + b * b) by factoring out the larger magnitude, so the squares cannot
// overflow when the result itself fits. For 3 and 4 the ratio is 0.75 and the result 4 * 1.25 = 5.
double pythag(double a, double b) {
    const double absA = std::abs(a);
    const double absB = std::abs(b);
    if (absB < absA) {
        const double ratio = absB / absA;
        return absA * std::sqrt(1.0 + ratio * ratio);
    }
    // Reached with both arguments zero, where the ratio below would be 0 / 0.
    if (absB == 0.0) return 0.0;
    const double ratio = absA / absB;
    return absB * std::sqrt(1.0 + ratio * ratio);
}
