#include "numeric/linear_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Matrix = std::vector<std::vector<double>>;
using Vector = std::vector<double>;

Vector Multiply(const Matrix& a, const Vector& x) {
    Vector y(a.size(), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < x.size(); ++j) y[i] += a[i][j] * x[j];
    }
    return y;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix c(a.size(), Vector(b.front().size(), 0.0));
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t k = 0; k < b.size(); ++k) {
            for (std::size_t j = 0; j < b.front().size(); ++j) c[i][j] += a[i][k] * b[k][j];
        }
    }
    return c;
}

Matrix Transpose(const Matrix& a) {
    Matrix t(a.front().size(), Vector(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < a[i].size(); ++j) t[j][i] = a[i][j];
    }
    return t;
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "row " << i;
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "(" << i << ", " << j << ")";
        }
    }
}

void ExpectVectorNear(const Vector& actual, const Vector& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

Matrix RandomMatrix(std::size_t rows, std::size_t cols, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Matrix a(rows, Vector(cols));
    for (Vector& row : a) {
        for (double& value : row) value = uniform(engine);
    }
    return a;
}

Matrix Hilbert(std::size_t n) {
    Matrix h(n, Vector(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) h[i][j] = 1.0 / static_cast<double>(i + j + 1);
    }
    return h;
}

// A symmetric positive definite 3-by-3 system with the solution (1, 2, 3):
// b = A (1, 2, 3) = (4 - 4 + 3, -2 + 8 - 6, 1 - 4 + 12) = (3, 0, 9); det A = 36.
const Matrix kSpd = {{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}};
const Vector kSpdRhs = {3, 0, 9};
const Vector kSpdSolution = {1, 2, 3};

TEST(Solve, OneByOne) {
    Matrix a = {{2}};
    Vector b = {4};
    std::string error;
    ASSERT_TRUE(Solve(a, b, error, 0)) << error;
    EXPECT_EQ(b, Vector{2});
}

TEST(Solve, SolvesWithAndWithoutImprovement) {
    for (int passes : {0, 2}) {
        SCOPED_TRACE(passes);
        Matrix a = kSpd;
        Vector b = kSpdRhs;
        std::string error;
        ASSERT_TRUE(Solve(a, b, error, passes)) << error;
        ExpectVectorNear(b, kSpdSolution, 1e-14);
    }
}

// The 5-by-5 Hilbert matrix (condition about 4.8e5) with b = H (1, ..., 1):
// the error of x stays near condition times epsilon.
TEST(Solve, HilbertSystemWithImprovement) {
    Matrix a = Hilbert(5);
    Vector b = Multiply(a, Vector(5, 1.0));
    std::string error;
    ASSERT_TRUE(Solve(a, b, error, 2)) << error;
    ExpectVectorNear(b, Vector(5, 1.0), 1e-9);
}

TEST(Solve, SizeChecksChangeNothing) {
    struct Case { Matrix a; Vector b; const char* message; };
    const Case cases[] = {
        {{}, {}, "Solve: Matrix has zero size"},
        {{{1, 2, 3}, {4, 5, 6}}, {1, 2}, "Solve: Matrix is not square"},
        {{{1, 2}, {3}}, {1, 2}, "Solve: Matrix is not square"},
        {{{1, 2}, {3, 4}}, {1, 2, 3}, "Solve: Matrix and RHS must have same number of rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Matrix a = c.a;
        Vector b = c.b;
        std::string error = "old";
        EXPECT_FALSE(Solve(a, b, error, 2));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        a = c.a;
        b = c.b;
        EXPECT_FALSE(SolveSvd(a, b, 1e-12, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(Solve, ZeroRowIsSingular) {
    Matrix a = {{1, 2}, {0, 0}};
    Vector b = {1, 1};
    std::string error;
    EXPECT_FALSE(Solve(a, b, error, 0));
    EXPECT_EQ(error, "Singular matrix in routine ludcmp");
}

// [[1, 2], [1, 2]]: ludcmp swaps the equal rows (the last candidate wins),
// meets an exactly zero second pivot and puts 1e-20 in its place; Solve
// reports success. By hand, L = [[1, 0], [1, 1]], U = [[1, 2], [0, 1e-20]]:
// b = (3, 3) permutes to (3, 3), forward gives (3, 0), back gives x = (3, 0),
// a true solution (the residual is 0, so improvement keeps it). b = (3, 4)
// permutes to (4, 3), forward gives (4, -1), back gives x2 = -1e20 and
// x1 = 4 + 2e20 = 2e20: finite, but no solution.
TEST(Solve, ExactlyZeroPivotIsReplacedAndSucceeds) {
    Matrix lu = {{1, 2}, {1, 2}};
    std::vector<int> indx;
    double d = 0.0;
    std::string error;
    ASSERT_TRUE(ludcmp(lu, indx, d, error)) << error;
    EXPECT_EQ(indx, (std::vector<int>{1, 1}));
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(lu[1][1], 1e-20);

    struct Case { Vector b; int passes; Vector x; };
    const Case cases[] = {
        {{3, 3}, 0, {3, 0}},
        {{3, 3}, 2, {3, 0}},
        {{3, 4}, 0, {2e20, -1e20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        Matrix a = {{1, 2}, {1, 2}};
        Vector b = c.b;
        error = "untouched";
        ASSERT_TRUE(Solve(a, b, error, c.passes)) << error;
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(b, c.x);
    }
}

// The 5-by-5 Hilbert matrix (condition 4.8e5) through all four solvers with
// b = H (1, ..., 1); its inverse has the integer entries below (the closed
// form (-1)^(i+j) (i+j-1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2,
// 1-based). Errors of condition times epsilon, about 1e-10, are allowed.
const Matrix kInverseHilbert5 = {
    {25, -300, 1050, -1400, 630},
    {-300, 4800, -18900, 26880, -12600},
    {1050, -18900, 79380, -117600, 56700},
    {-1400, 26880, -117600, 179200, -88200},
    {630, -12600, 56700, -88200, 44100},
};

TEST(Hilbert, EverySolverSolvesTheFiveByFiveSystem) {
    const Matrix h = Hilbert(5);
    const Vector ones(5, 1.0);
    const Vector b = Multiply(h, ones);
    std::string error;

    Matrix a = h;
    Vector x = b;
    ASSERT_TRUE(SolveSvd(a, x, 1e-12, error)) << error;
    ExpectVectorNear(x, ones, 1e-9);

    a = h;
    x.assign(5, 0.0);
    ASSERT_TRUE(CHLSolve(a, b, x, error)) << error;
    ExpectVectorNear(x, ones, 1e-9);

    a = h;
    Matrix rhs(5, Vector(1));
    for (std::size_t i = 0; i < 5; ++i) rhs[i][0] = b[i];
    ASSERT_TRUE(gaussj(a, rhs, error)) << error;
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(rhs[i][0], 1.0, 1e-9) << i;
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = 0; j < 5; ++j) {
            EXPECT_NEAR(a[i][j], kInverseHilbert5[i][j], 1e-9 * std::abs(kInverseHilbert5[i][j]))
                << "(" << i << ", " << j << ")";
        }
    }

    // LU solves of H x = e_j give column j of the inverse.
    for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        a = h;
        Vector e(5, 0.0);
        e[j] = 1.0;
        ASSERT_TRUE(Solve(a, e, error, 2)) << error;
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(e[i], kInverseHilbert5[i][j], 1e-9 * 179200) << i;
        }
    }
}

// Exactly representable singular systems, each with its factorisation's own
// outcome: LU replaces the zero pivot and succeeds (see ExactlyZeroPivot...),
// SVD zeroes the null direction and gives the least-norm solution, Cholesky
// meets a zero pivot (1 - 1*1 = 0) and fails, Gauss-Jordan meets a zero
// pivot after one elimination and fails.
TEST(Singular, EachSolverGivesItsOwnOutcome) {
    const Matrix ones = {{1, 1}, {1, 1}};
    std::string error;

    Matrix a = ones;
    Vector b = {2, 2};
    ASSERT_TRUE(Solve(a, b, error, 0)) << error;
    ExpectVectorNear(b, {2, 0}, 0.0);  // pivots 1 and 1e-20; the consistent b gives x2 = 0

    a = ones;
    b = {2, 2};
    ASSERT_TRUE(SolveSvd(a, b, 1e-12, error)) << error;
    ExpectVectorNear(b, {1, 1}, 1e-15);

    a = ones;
    Vector x(2, 0.0);
    EXPECT_FALSE(CHLSolve(a, {2, 2}, x, error));
    EXPECT_EQ(error, "Cholesky decomposition failed");

    a = ones;
    Matrix rhs = {{2}, {2}};
    EXPECT_FALSE(gaussj(a, rhs, error));
    EXPECT_EQ(error, "gaussj: Singular Matrix");
}

// det A = d times the product of U's diagonal; for kSpd it is 36.
TEST(Ludcmp, DeterminantFromFactors) {
    Matrix a = kSpd;
    std::vector<int> indx;
    double d = 0.0;
    std::string error;
    ASSERT_TRUE(ludcmp(a, indx, d, error)) << error;
    double det = d;
    for (std::size_t i = 0; i < a.size(); ++i) det *= a[i][i];
    EXPECT_NEAR(det, 36.0, 1e-12);
}

// The permuted product L U reproduces A for a random 6-by-6 matrix.
TEST(Ludcmp, FactorsReproduceMatrix) {
    const Matrix a = RandomMatrix(6, 6, 7);
    Matrix lu = a;
    std::vector<int> indx;
    double d = 0.0;
    std::string error;
    ASSERT_TRUE(ludcmp(lu, indx, d, error)) << error;
    const std::size_t n = a.size();
    Matrix l(n, Vector(n, 0.0)), u(n, Vector(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) (j < i ? l[i][j] : u[i][j]) = lu[i][j];
        l[i][i] = 1.0;
    }
    Matrix permuted = a;
    for (std::size_t i = 0; i < n; ++i) std::swap(permuted[i], permuted[indx[i]]);
    ExpectMatrixNear(Multiply(l, u), permuted, 1e-14);
}

TEST(Cholesky, FactorAndSolve) {
    Matrix a = kSpd;
    Vector x(3, 0.0);
    std::string error;
    ASSERT_TRUE(CHLSolve(a, kSpdRhs, x, error)) << error;
    ExpectVectorNear(x, kSpdSolution, 1e-14);
    // The upper triangle and diagonal are kept.
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i; j < 3; ++j) EXPECT_EQ(a[i][j], kSpd[i][j]);
    }
}

// L L' = A, with L from the lower triangle of A and the diagonal p.
TEST(Cholesky, FactorReproducesMatrix) {
    Matrix a = kSpd;
    Vector p;
    std::string error;
    ASSERT_TRUE(CholeskyDecompose(a, p, error)) << error;
    Matrix l(3, Vector(3, 0.0));
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < i; ++j) l[i][j] = a[i][j];
        l[i][i] = p[i];
    }
    EXPECT_NEAR(p[0], 2.0, 1e-15);  // sqrt(4)
    ExpectMatrixNear(Multiply(l, Transpose(l)), kSpd, 1e-14);
}

TEST(Cholesky, Messages) {
    struct Case { Matrix a; Vector b; std::size_t xSize; const char* message; };
    const Case cases[] = {
        {{}, {}, 0, "CHLSolve: Matrix has zero size"},
        {{{1, 0, 0}, {0, 1, 0}}, {1, 1}, 2, "CHLSolve: Matrix is not square"},
        {{{1, 0}, {0, 1}}, {1}, 2, "CHLSolve: Matrix and RHS must have same number of rows"},
        {{{1, 0}, {0, 1}}, {1, 1}, 3, "CHLSolve: x and RHS must have same number of rows"},
        {{{1, 2}, {2, 1}}, {1, 1}, 2, "Cholesky decomposition failed"},  // eigenvalue -1
        {{{0, 0}, {0, 1}}, {1, 1}, 2, "Cholesky decomposition failed"},
        {{{NAN, 0}, {0, 1}}, {1, 1}, 2, "Cholesky decomposition failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Matrix a = c.a;
        Vector x(c.xSize, 0.0);
        std::string error;
        EXPECT_FALSE(CHLSolve(a, c.b, x, error));
        EXPECT_EQ(error, c.message);
    }
}

// A = [[3, 0], [4, 5]]: A'A = [[25, 20], [20, 25]] has eigenvalues 45 and 5,
// so the singular values are sqrt(45) and sqrt(5). The second and third
// matrices have a zero on the bidiagonal (the cancellation path) and
// singular values (1, 0) and (1, 1, 0).
TEST(Svdcmp, SingularValuesAndFactors) {
    struct Case { const char* name; Matrix a; Vector singularValues; };
    const Case cases[] = {
        {"3 0 / 4 5", {{3, 0}, {4, 5}}, {std::sqrt(45.0), std::sqrt(5.0)}},
        {"nilpotent 2", {{0, 1}, {0, 0}}, {1, 0}},
        {"shift 3", {{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {1, 1, 0}},
        {"rank one", {{1, 2}, {2, 4}}, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix u = c.a;
        Vector w;
        Matrix v;
        std::string error;
        ASSERT_TRUE(svdcmp(u, w, v, error)) << error;
        Vector sorted = w;
        std::sort(sorted.rbegin(), sorted.rend());
        ExpectVectorNear(sorted, c.singularValues, 1e-14);
        Matrix uw = u;
        for (Vector& row : uw) {
            for (std::size_t j = 0; j < w.size(); ++j) row[j] *= w[j];
        }
        ExpectMatrixNear(Multiply(uw, Transpose(v)), c.a, 1e-14);
    }
}

// Random tall, square and wide matrices: U'U = I (tall and square),
// V'V = I, all w >= 0, and U diag(w) V' = A.
TEST(Svdcmp, RandomShapes) {
    struct Case { std::size_t rows, cols; };
    const Case cases[] = {{8, 5}, {6, 6}, {1, 4}, {3, 5}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " by " << c.cols);
        const Matrix a = RandomMatrix(c.rows, c.cols, 11 + static_cast<unsigned>(c.cols));
        Matrix u = a;
        Vector w;
        Matrix v;
        std::string error;
        ASSERT_TRUE(svdcmp(u, w, v, error)) << error;
        ASSERT_EQ(w.size(), c.cols);
        for (double value : w) EXPECT_GE(value, 0.0);
        Matrix identity(c.cols, Vector(c.cols, 0.0));
        for (std::size_t i = 0; i < c.cols; ++i) identity[i][i] = 1.0;
        ExpectMatrixNear(Multiply(Transpose(v), v), identity, 1e-13);
        if (c.rows >= c.cols) ExpectMatrixNear(Multiply(Transpose(u), u), identity, 1e-13);
        Matrix uw = u;
        for (Vector& row : uw) {
            for (std::size_t j = 0; j < w.size(); ++j) row[j] *= w[j];
        }
        ExpectMatrixNear(Multiply(uw, Transpose(v)), a, 1e-13);
    }
}

TEST(Svdcmp, NaNDoesNotConverge) {
    Matrix a = {{NAN, 1}, {1, 1}};
    Vector w;
    Matrix v;
    std::string error;
    EXPECT_FALSE(svdcmp(a, w, v, error));
    EXPECT_EQ(error, "no convergence in 30 svdcmp iterations");
}

TEST(SolveSvd, SquareSystems) {
    // Regular: the solution of kSpd.
    Matrix a = kSpd;
    Vector b = kSpdRhs;
    std::string error;
    ASSERT_TRUE(SolveSvd(a, b, 1e-12, error)) << error;
    ExpectVectorNear(b, kSpdSolution, 1e-14);
    // Singular [[1, 1], [1, 1]] x = (2, 2): the least-norm solution (1, 1).
    a = {{1, 1}, {1, 1}};
    b = {2, 2};
    ASSERT_TRUE(SolveSvd(a, b, 1e-12, error)) << error;
    ExpectVectorNear(b, {1, 1}, 1e-14);
}

// Over-determined and consistent: A = [[1, 0], [0, 1], [1, 1]], x = (2, 3).
// Pseudo-inverse (A'A)^-1 A' = 1/3 [[2, -1, 1], [-1, 2, 1]].
TEST(SolveSvdGeneral, ConsistentOverdetermined) {
    const Matrix original = {{1, 0}, {0, 1}, {1, 1}};
    Matrix a = original;
    Vector b = {2, 3, 5};
    Vector x;
    Matrix ainv;
    std::string error;
    ASSERT_TRUE(SolveSvdGeneral(a, b, 1e-12, x, ainv, error)) << error;
    ExpectVectorNear(x, {2, 3}, 1e-14);
    ExpectVectorNear(b, {0, 0, 0}, 1e-14);  // b now holds the residual
    ExpectMatrixNear(ainv, {{2.0 / 3, -1.0 / 3, 1.0 / 3}, {-1.0 / 3, 2.0 / 3, 1.0 / 3}}, 1e-14);
    // a now holds U: orthonormal columns.
    ExpectMatrixNear(Multiply(Transpose(a), a), {{1, 0}, {0, 1}}, 1e-14);
}

// The least-squares line through (0, 0), (1, 1), (2, 1): normal equations
// [[3, 3], [3, 5]] x = (2, 3) give x = (1/6, 1/2); residuals A x - b =
// (1/6, -1/3, 1/6).
TEST(SolveSvdGeneral, LeastSquaresResidual) {
    const Matrix original = {{1, 0}, {1, 1}, {1, 2}};
    const Vector rhs = {0, 1, 1};
    Matrix a = original;
    Vector b = rhs;
    Vector x;
    Matrix ainv;
    std::string error;
    ASSERT_TRUE(SolveSvdGeneral(a, b, 1e-10, x, ainv, error)) << error;
    ExpectVectorNear(x, {1.0 / 6, 0.5}, 1e-14);
    ExpectVectorNear(b, {1.0 / 6, -1.0 / 3, 1.0 / 6}, 1e-14);

    Vector lsq(2, 0.0);
    ASSERT_TRUE(LSQSolve(original, rhs, lsq, error)) << error;
    ExpectVectorNear(lsq, {1.0 / 6, 0.5}, 1e-14);
}

// Under-determined x1 + x2 + x3 = 3: least-norm solution (1, 1, 1) and
// pseudo-inverse (1/3, 1/3, 1/3)'.
TEST(SolveSvdGeneral, LeastNormUnderdetermined) {
    Matrix a = {{1, 1, 1}};
    Vector b = {3};
    Vector x;
    Matrix ainv;
    std::string error;
    ASSERT_TRUE(SolveSvdGeneral(a, b, 1e-12, x, ainv, error)) << error;
    ExpectVectorNear(x, {1, 1, 1}, 1e-14);
    ExpectMatrixNear(ainv, {{1.0 / 3}, {1.0 / 3}, {1.0 / 3}}, 1e-14);
    ExpectVectorNear(b, {0}, 1e-14);
}

// Moore-Penrose conditions A H A = A and H A H = H for a random 7-by-4 matrix
// of rank 3 (its last column is the sum of the first two).
TEST(SolveSvdGeneral, PseudoInverseOfRankDeficientMatrix) {
    Matrix original = RandomMatrix(7, 4, 3);
    for (Vector& row : original) row[3] = row[0] + row[1];
    Matrix a = original;
    Vector b(7, 1.0);
    Vector x;
    Matrix h;
    std::string error;
    ASSERT_TRUE(SolveSvdGeneral(a, b, 1e-12, x, h, error)) << error;
    ExpectMatrixNear(Multiply(Multiply(original, h), original), original, 1e-13);
    ExpectMatrixNear(Multiply(Multiply(h, original), h), h, 1e-13);
    // x = H b.
    ExpectVectorNear(x, Multiply(h, Vector(7, 1.0)), 1e-13);
}

TEST(SolveSvdGeneral, Messages) {
    struct Case { Matrix a; Vector b; const char* message; };
    const Case cases[] = {
        {{}, {}, "Solve: Matrix has zero size"},
        {{{1, 2}, {3, 4}}, {1}, "Solve: Matrix and RHS must have same number of rows"},
        {{{1, 2}, {3}}, {1, 2}, "Err: SolveSvdGeneral: rows of the matrix differ in length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Matrix a = c.a;
        Vector b = c.b;
        Vector x;
        Matrix h;
        std::string error;
        EXPECT_FALSE(SolveSvdGeneral(a, b, 1e-12, x, h, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

// On symmetric matrices, positive definite (kSpd, a Gram matrix) or
// positive semi-definite of rank 3 in 5 (a Gram matrix of dependent rows),
// the eigen-decomposition gives SolveSvdGeneral's solution and
// pseudo-inverse.
TEST(SolveSymmetric, AgreesWithTheSvdOnSymmetricMatrices) {
    Matrix rows = RandomMatrix(3, 5, 11);
    const Matrix rankThree = Multiply(Transpose(rows), rows);
    const Matrix gram = Multiply(Transpose(RandomMatrix(9, 6, 5)), RandomMatrix(9, 6, 5));
    for (const Matrix& a : {kSpd, gram, rankThree}) {
        SCOPED_TRACE(a.size());
        const Vector b(a.size(), 1.0);
        Vector x, xSvd;
        Matrix h, hSvd;
        std::string error;
        ASSERT_TRUE(SolveSymmetric(a, b, 1e-10, x, h, error)) << error;
        Matrix u = a;
        Vector rhs = b;
        ASSERT_TRUE(SolveSvdGeneral(u, rhs, 1e-10, xSvd, hSvd, error)) << error;
        ExpectVectorNear(x, xSvd, 1e-10);
        ExpectMatrixNear(h, hSvd, 1e-10);
    }
    Vector x;
    Matrix h;
    std::string error;
    ASSERT_TRUE(SolveSymmetric(kSpd, kSpdRhs, 1e-12, x, h, error)) << error;
    ExpectVectorNear(x, {1, 2, 3}, 1e-14);
    // The zero matrix has the zero pseudo-inverse.
    ASSERT_TRUE(SolveSymmetric({{0, 0}, {0, 0}}, {1, 1}, 1e-10, x, h, error)) << error;
    ExpectMatrixNear(h, {{0, 0}, {0, 0}}, 0);
}

TEST(SolveSymmetric, Messages) {
    struct Case { Matrix a; Vector b; const char* message; };
    const Case cases[] = {
        {{}, {}, "Solve: Matrix has zero size"},
        {{{1, 2}, {2, 4}}, {1}, "Solve: Matrix and RHS must have same number of rows"},
        {{{1, 2}, {3}}, {1, 2}, "Err: SolveSymmetric: the matrix must be square"},
        {{{1, 0}, {0, std::nan("")}}, {1, 2}, "Err: SolveSymmetric: the matrix holds a value that is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Vector x;
        Matrix h;
        std::string error;
        EXPECT_FALSE(SolveSymmetric(c.a, c.b, 1e-12, x, h, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(LSQSolve, Messages) {
    struct Case { Matrix a; Vector b; std::size_t xSize; const char* message; };
    const Case cases[] = {
        {{}, {}, 2, "LSQSolve: Matrix has zero size"},
        {{{1, 0}, {0, 1}}, {1}, 2, "LSQSolve: rows(b) != rows(A)"},
        {{{1, 0}, {0, 1}}, {1, 1}, 3, "CHLSolve: x and RHS must have same number of rows"},
        {{{1, 0}, {2, 0}, {3, 0}}, {1, 1, 1}, 2, "Cholesky decomposition failed"},
        {{{1, 0}, {2}}, {1, 1}, 2, "Err: LSQSolve: rows of the matrix differ in length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Vector x(c.xSize, 0.0);
        std::string error;
        EXPECT_FALSE(LSQSolve(c.a, c.b, x, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(Gaussj, InvertsAndSolves) {
    Matrix a = kSpd;
    Matrix b = {{3}, {0}, {9}};
    std::string error;
    ASSERT_TRUE(gaussj(a, b, error)) << error;
    ExpectMatrixNear(b, {{1}, {2}, {3}}, 1e-14);
    ExpectMatrixNear(Multiply(a, kSpd), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1e-14);

    // Zero diagonal: full pivoting inverts the exchange matrix (its own inverse).
    Matrix exchange = {{0, 1}, {1, 0}};
    Matrix none;
    ASSERT_TRUE(gaussj(exchange, none, error)) << error;
    ExpectMatrixNear(exchange, {{0, 1}, {1, 0}}, 0.0);
    EXPECT_TRUE(none.empty());
}

TEST(Gaussj, SingularMatrix) {
    const Matrix cases[] = {{{1, 2}, {2, 4}}, {{0, 0}, {0, 0}}, {{NAN, NAN}, {NAN, NAN}}};
    for (const Matrix& c : cases) {
        Matrix a = c;
        Matrix b;
        std::string error;
        EXPECT_FALSE(gaussj(a, b, error));
        EXPECT_EQ(error, "gaussj: Singular Matrix");
    }
}

// A random symmetric positive definite matrix of half-bandwidth b: a band
// of random values made dominant on the diagonal.
Matrix RandomBand(int n, int b, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix a(n, Vector(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - b); j < i; ++j) a[i][j] = a[j][i] = u(rng);
    for (int i = 0; i < n; ++i) a[i][i] = 2.0 * b + 1.0 + u(rng);
    return a;
}

BandMatrix ToBand(const Matrix& a, int b) {
    BandMatrix band(static_cast<int>(a.size()), b);
    for (int i = 0; i < band.n; ++i)
        for (int j = std::max(0, i - b); j <= i; ++j) band(i, j) = a[i][j];
    return band;
}

// The random band matrices have exactly their half-bandwidth; the upper
// triangle is not read, and a lone element at (3, 0) sets the band to 3.
TEST(HalfBandwidth, LargestDistanceBelowTheDiagonal) {
    for (const int b : {0, 1, 3, 5}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(HalfBandwidth(RandomBand(9, b, 11u + b)), b);
    }
    Matrix upper(4, Vector(4, 0.0));
    upper[0][3] = 1.0;
    EXPECT_EQ(HalfBandwidth(upper), 0);
    Matrix corner(4, Vector(4, 0.0));
    corner[3][0] = -2.0;
    EXPECT_EQ(HalfBandwidth(corner), 3);
    EXPECT_EQ(HalfBandwidth(Matrix{}), 0);
}

TEST(BandLdlt, SolvesAndInvertsWithinTheBandAsTheDenseInverse) {
    for (const int b : {0, 1, 3, 5}) {
        SCOPED_TRACE(b);
        const int n = 14;
        const Matrix a = RandomBand(n, b, 7u + b);
        Matrix inverse = a, none;
        std::string message;
        ASSERT_TRUE(gaussj(inverse, none, message)) << message;
        BandMatrix factors = ToBand(a, b);
        ASSERT_TRUE(BandLdlt(factors));
        Vector x(n);
        for (int i = 0; i < n; ++i) x[i] = std::sin(1.0 + i);
        const Vector rhs = x;
        BandLdltSolve(factors, x);
        const Vector back = Multiply(a, x);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], rhs[i], 1e-13) << i;
        BandMatrix within;
        BandInverseWithinBand(factors, within);
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - b); j <= i; ++j)
                EXPECT_NEAR(within(i, j), inverse[i][j], 1e-14) << i << "," << j;
    }
}

TEST(BandLdlt, RefusesAMatrixThatIsNotPositiveDefinite) {
    // [[1, 2], [2, 1]] has the eigenvalues 3 and -1: the second pivot is -3.
    BandMatrix indefinite(2, 1);
    indefinite(0, 0) = 1.0;
    indefinite(1, 0) = 2.0;
    indefinite(1, 1) = 1.0;
    EXPECT_FALSE(BandLdlt(indefinite));
    // A zero row (a basis function without data): the pivot is 0.
    BandMatrix singular(3, 1);
    singular(0, 0) = 2.0;
    singular(2, 2) = 1.0;
    EXPECT_FALSE(BandLdlt(singular));
}

TEST(Pythag, NoOverflowOrUnderflow) {
    struct Case { double a, b, expected; };
    const Case cases[] = {
        {3, 4, 5},
        {-3, 4, 5},
        {0, 0, 0},
        {0, -2, 2},
        {1e200, 1e200, 1e200 * std::sqrt(2.0)},
        {1e-200, 1e-200, 1e-200 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_DOUBLE_EQ(pythag(c.a, c.b), c.expected);
    }
}

TEST(BuildingBlocks, WrongSizesFailInsteadOfReadingOutOfRange) {
    std::string error;
    Matrix ragged = {{1, 2}, {3}};
    std::vector<int> indx;
    double d = 0.0;
    EXPECT_FALSE(ludcmp(ragged, indx, d, error));
    Vector b = {1, 2, 3};
    EXPECT_FALSE(LuBackSubstitute({{1, 0}, {0, 1}}, {0, 1}, b, error));
    Vector x;
    EXPECT_FALSE(SvdBackSubstitute({{1, 0}, {0, 1}}, {1, 1}, {{1, 0}, {0, 1}}, b, x, error));
    Vector w;
    Matrix v;
    EXPECT_FALSE(svdcmp(ragged, w, v, error));
    Matrix rhs = {{1}};
    Matrix square = {{1, 0}, {0, 1}};
    EXPECT_FALSE(gaussj(square, rhs, error));
}

}  // namespace
