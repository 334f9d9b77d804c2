#include "numeric/local_poly_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <Eigen/LU>

#include "numeric/kernel_function.h"
#include "numeric/linear_algebra.h"

namespace LPolyUtils {
namespace {

// 1 - L_ii below this leaves e_i / (1 - L_ii) with too few digits (L_ii
// carries the rounding of the local solve); the point is then refitted
// without observation i.
constexpr double kSmallLeverageGap = 1e-3;

// The powers (x - x0)^0 .. (x - x0)^p, each from the previous one.
void PowerRow(double d, int p, Vector& row) {
    row.resize(p + 1);
    row[0] = 1.0;
    for (int j = 1; j <= p; ++j) row[j] = row[j - 1] * d;
}

bool CheckLocalInput(const Vector& x, const Vector& y, double h, int p, std::string& error) {
    if (x.size() != y.size()) {
        error = "Err: LPolyUtils: x and y must have same size";
        return false;
    }
    if (p < 0) {
        error = "Err: LPolyUtils: the degree must be non-negative";
        return false;
    }
    if (!(h > 0.0) || !std::isfinite(h)) {
        error = "Err: LPolyUtils: the bandwidth must be finite and positive";
        return false;
    }
    return true;
}

bool CheckPointInput(const Vector& x, const Vector& y, double h, int p, const char* name,
                     std::string& error) {
    if (!CheckLocalInput(x, y, h, p, error)) return false;
    if (x.empty()) {
        error = SelectionFailure(std::string(name) + ": no observations");
        return false;
    }
    return true;
}

const char* const kSingular = "Singular matrix in routine ludcmp";

MomentOrders FitOrders(int p, bool squares) { return {2 * p, squares ? 2 * p : -1, p}; }

// Local fits of degree p at ascending points x0, each from the observations
// within the kernel's reach: the coefficients of (x - x0)^j, the hat value
// K(0)/h z_0 of an observation at x0 (z = N^-1 e_0, N the normal matrix)
// and, where asked for, the sum of the squared level weights z' S* z.
class PointFits {
public:
    virtual ~PointFits() = default;
    // False when fewer than p + 1 different x carry weight, which leaves the
    // normal matrix singular whatever rounding puts on its diagonal.
    virtual bool At(double x0) = 0;

    const Vector& Beta() const { return m_Beta; }
    double Hat() const { return m_Hat; }
    double LevelSquares() const { return m_Squares; }
    // The observations within reach of the last point, and how many
    // different x among them carry weight.
    std::size_t First() const { return m_First; }
    std::size_t Last() const { return m_Last; }
    int Distinct() const { return m_Distinct; }

protected:
    Vector m_Beta;
    double m_Hat = 0.0, m_Squares = 0.0;
    std::size_t m_First = 0, m_Last = 0;
    int m_Distinct = 0;
};

// Fits from the sums of a moment sweep, in units of h: the normal matrix
// N[j][k] = s[j+k], factorised with partial pivoting in storage sized once
// (of fixed size N = p + 1 for the low degrees, Eigen::Dynamic otherwise);
// beta_j is the coefficient of u^j over h^j.
template <int N>
class SweptFits final : public PointFits {
    using Square = Eigen::Matrix<double, N, N>;
    using Column = Eigen::Matrix<double, N, 1>;

public:
    SweptFits(std::unique_ptr<MomentSweep> sweep, const KernelFunction& kernel, double h, int p,
              bool squares)
        : m_Sweep(std::move(sweep)), m_H(h), m_Size(p + 1), m_Squared(squares),
          m_Peak(kernel.Value(0.0) / h), m_Normal(p + 1, p + 1), m_Lu(p + 1), m_Right(p + 1),
          m_Solution(p + 1), m_Level(p + 1), m_Unit(Column::Unit(p + 1, 0)) {
        m_Beta.resize(static_cast<std::size_t>(p + 1));
    }

    bool At(double x0) override {
        m_Sweep->At(x0, m_Moments);
        m_First = m_Moments.first;
        m_Last = m_Moments.last;
        m_Distinct = m_Moments.distinct;
        if (m_Distinct < m_Size) return false;
        for (int j = 0; j < m_Size; ++j)
            for (int k = 0; k < m_Size; ++k) m_Normal(j, k) = m_Moments.s[j + k];
        m_Lu.compute(m_Normal);
        for (int j = 0; j < m_Size; ++j) m_Right(j) = m_Moments.b[j];
        m_Solution = m_Lu.solve(m_Right);
        m_Level = m_Lu.solve(m_Unit);
        double scale = 1.0;
        for (int j = 0; j < m_Size; ++j, scale *= m_H) m_Beta[j] = m_Solution(j) / scale;
        m_Hat = m_Peak * m_Level(0);
        if (m_Squared) {
            m_Squares = 0.0;
            for (int j = 0; j < m_Size; ++j)
                for (int k = 0; k < m_Size; ++k)
                    m_Squares += m_Level(j) * m_Moments.t[j + k] * m_Level(k);
        }
        return true;
    }

private:
    std::unique_ptr<MomentSweep> m_Sweep;
    double m_H;
    int m_Size;
    bool m_Squared;
    double m_Peak;
    WindowMoments m_Moments;
    Square m_Normal;
    Eigen::PartialPivLU<Square> m_Lu;
    Column m_Right, m_Solution, m_Level, m_Unit;
};

// Fits from the weights themselves, as a fit over every observation sums
// them: the normal matrix A[j][k] = sum w (x - x0)^(j+k) from the products of
// the powers, factorised by ludcmp, the level weights w z'X one by one.
class WeightedFits final : public PointFits {
public:
    WeightedFits(const KernelFunction& kernel, const SortedSample& sample, double h, int p,
                 bool squares)
        : m_Kernel(kernel), m_Sample(sample), m_H(h), m_P(p), m_Squared(squares),
          m_Lu(p + 1, Vector(p + 1)), m_Level(p + 1), m_Row(p + 1),
          m_Normal(static_cast<std::size_t>((p + 1) * (p + 1))) {}

    bool At(double x0) override { return Fit(x0, m_Sample.Size()); }

    // The fit at x0 without observation skip (any index past the data leaves
    // none out).
    bool Fit(double x0, std::size_t skip) {
        ReachWindow(m_Kernel, m_Sample, m_H, x0, m_First, m_Last);
        const int m = m_P + 1;
        // The products are summed in a flat array, (w x^j) x^k and (y w) x^j
        // as a fit over all observations sums them.
        std::fill(m_Normal.begin(), m_Normal.end(), 0.0);
        m_Beta.assign(static_cast<std::size_t>(m), 0.0);
        m_Distinct = 0;
        double counted = 0.0;
        m_Weights.resize(m_Last - m_First);
        double* const row = m_Row.data();
        double* const normal = m_Normal.data();
        for (std::size_t i = m_First; i < m_Last; ++i) {
            const double d = m_Sample.x[i] - x0;
            const double w = i == skip ? 0.0 : m_Kernel.ScaledValue(m_H, d);
            m_Weights[i - m_First] = w;
            if (w == 0.0) continue;
            if (w > 0.0 && (m_Distinct == 0 || m_Sample.x[i] != counted)) {
                ++m_Distinct;
                counted = m_Sample.x[i];
            }
            row[0] = 1.0;
            for (int j = 1; j < m; ++j) row[j] = row[j - 1] * d;
            const double yw = m_Sample.y[i] * w;
            for (int j = 0; j < m; ++j) {
                const double wr = w * row[j];
                for (int k = 0; k <= j; ++k) normal[j * m + k] += wr * row[k];
                m_Beta[j] += yw * row[j];
            }
        }
        if (m_Distinct < m) return false;
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < m; ++k) m_Lu[j][k] = k <= j ? normal[j * m + k] : normal[k * m + j];
        double parity = 1.0;
        std::string unused;  // neither fails once a weight is positive
        ludcmp(m_Lu, m_Index, parity, m_Scale, unused);
        LuBackSubstitute(m_Lu, m_Index, m_Beta, unused);
        std::fill(m_Level.begin(), m_Level.end(), 0.0);
        m_Level[0] = 1.0;
        LuBackSubstitute(m_Lu, m_Index, m_Level, unused);
        m_Hat = m_Kernel.ScaledValue(m_H, 0.0) * m_Level[0];
        if (m_Squared) m_Squares = SumOfSquaredLevels(x0);
        return true;
    }

    // L[j][i] for the input order of x: the weight of y_i in beta_j, from one
    // back substitution per observation (rows = p + 1) or, for the level
    // alone (rows = 1), w_i z'X_i.
    void EquivalentWeights(const Vector& x, double x0, int rows, Matrix& L) {
        L.assign(static_cast<std::size_t>(rows), Vector(x.size(), 0.0));
        std::string unused;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double d = x[i] - x0;
            const double w = m_Kernel.ScaledValue(m_H, d);
            if (w == 0.0) continue;  // a zero right side solves to zero
            PowerRow(d, m_P, m_Row);
            if (rows == 1) {
                double sum = 0.0;
                for (int j = 0; j <= m_P; ++j) sum += m_Level[j] * m_Row[j];
                L[0][i] = w * sum;
                continue;
            }
            for (double& value : m_Row) value *= w;
            LuBackSubstitute(m_Lu, m_Index, m_Row, unused);
            for (int j = 0; j < rows; ++j) L[j][i] = m_Row[j];
        }
    }

private:
    // The sum of (w z'X)^2 over the window, with the weights of the fit.
    double SumOfSquaredLevels(double x0) const {
        double squares = 0.0;
        for (std::size_t i = m_First; i < m_Last; ++i) {
            const double w = m_Weights[i - m_First];
            if (w == 0.0) continue;
            const double d = m_Sample.x[i] - x0;
            double power = 1.0, sum = 0.0;
            for (int j = 0; j <= m_P; ++j, power *= d) sum += m_Level[j] * power;
            squares += (w * sum) * (w * sum);
        }
        return squares;
    }

    const KernelFunction& m_Kernel;
    const SortedSample& m_Sample;
    double m_H;
    int m_P;
    bool m_Squared;
    Matrix m_Lu;
    std::vector<int> m_Index;
    Vector m_Scale, m_Level, m_Row;
    Vector m_Normal;   // the lower triangle of A, by rows of p + 1
    Vector m_Weights;  // of the window's observations in the last fit
};

// Fits from the sums of this sweep (of fixed size for the low degrees).
std::unique_ptr<PointFits> MakeSweptFits(std::unique_ptr<MomentSweep> sweep,
                                         const KernelFunction& kernel, double h, int p,
                                         bool squares) {
    switch (p) {
        case 0: return std::make_unique<SweptFits<1>>(std::move(sweep), kernel, h, p, squares);
        case 1: return std::make_unique<SweptFits<2>>(std::move(sweep), kernel, h, p, squares);
        case 2: return std::make_unique<SweptFits<3>>(std::move(sweep), kernel, h, p, squares);
        case 3: return std::make_unique<SweptFits<4>>(std::move(sweep), kernel, h, p, squares);
        default:
            return std::make_unique<SweptFits<Eigen::Dynamic>>(std::move(sweep), kernel, h, p,
                                                               squares);
    }
}

// The fits of degree p at about `points` ascending points: from a moment
// sweep where one pays, else from the weights.
std::unique_ptr<PointFits> MakePointFits(const KernelFunction& kernel, const SortedSample& sample,
                                         double h, int p, bool squares, std::size_t points) {
    auto sweep = MakeMomentSweep(kernel, sample, h, FitOrders(p, squares), points);
    if (!sweep) return std::make_unique<WeightedFits>(kernel, sample, h, p, squares);
    return MakeSweptFits(std::move(sweep), kernel, h, p, squares);
}

// A table read as a sweep (any order is then allowed).
class TableSweep final : public MomentSweep {
public:
    explicit TableSweep(const MomentTable& table) : m_Table(table) {}
    void At(double x0, WindowMoments& m) override { m_Table.At(x0, m); }

private:
    const MomentTable& m_Table;
};

// The sums of a single point from the observations within reach.
void PointMoments(const SortedSample& sample, const KernelFunction& kernel, double h, double x0,
                  MomentOrders orders, WindowMoments& m) {
    std::size_t first = 0, last = 0;
    ReachWindow(kernel, sample, h, x0, first, last);
    DirectMoments(kernel, sample, h, x0, orders, first, last, last, m);
}

// The fit at x0 with the equivalent-kernel weights L (rows of input order).
bool FitWithWeights(const Vector& x, const Vector& y, const KernelFunction& kernel, double h,
                    int p, double x0, int rows, Vector& beta, Matrix& L, std::string& error) {
    if (!CheckLocalInput(x, y, h, p, error)) return false;
    const SortedSample sample = SortSample(x, y);
    WeightedFits fit(kernel, sample, h, p, false);
    if (!fit.At(x0)) {
        error = kSingular;
        return false;
    }
    beta = fit.Beta();
    fit.EquivalentWeights(x, x0, rows, L);
    return true;
}

// The data in ascending order of x (stable, so sorted data keep their order).
void SortByX(const Vector& x, const Vector& y, Vector& xs, Vector& ys) {
    SortedSample sample = SortSample(x, y);
    xs = std::move(sample.x);
    ys = std::move(sample.y);
}

int MaxBlocks(std::size_t n) {
    return static_cast<int>(std::clamp<std::size_t>(n / 20, 1, 5));
}

// The sizes of N consecutive blocks of n observations: each block takes the
// integer part of the remaining count over the remaining blocks, so the last
// ones take the remainder.
std::vector<std::size_t> BlockSizes(std::size_t n, int blocks) {
    std::vector<std::size_t> sizes;
    std::size_t remaining = n;
    for (int left = blocks; left > 0; --left) {
        sizes.push_back(remaining / left);
        remaining -= sizes.back();
    }
    return sizes;
}

// Least-squares coefficients of the polynomial of degree q in x on
// [begin, end), from the normal equations summed as LSQSolve sums them and
// solved by CHLSolve; when that fails and svdFallback is set, the SVD
// solution with threshold 1e-10 (given copies, as it overwrites them).
bool FitBlock(const Vector& xs, const Vector& ys, std::size_t begin, std::size_t end, int q,
              bool svdFallback, Vector& coef, std::string& error) {
    const std::size_t m = static_cast<std::size_t>(q + 1);
    Matrix normal(m, Vector(m, 0.0));
    Vector rhs(m, 0.0), row;
    for (std::size_t k = begin; k < end; ++k) {
        PowerRow(xs[k], q, row);
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = i; j < m; ++j) normal[i][j] += row[i] * row[j];
            rhs[i] += row[i] * ys[k];
        }
    }
    coef.assign(m, 0.0);
    if (CHLSolve(normal, rhs, coef, error)) return true;
    if (!svdFallback) return false;
    const Vector xb(xs.begin() + begin, xs.begin() + end);
    Matrix a = DesignMatrix(xb, q, 0.0);
    Vector b(ys.begin() + begin, ys.begin() + end);
    Matrix pseudoInverse;
    return SolveSvdGeneral(a, b, 1e-10, coef, pseudoInverse, error);
}

// Mallows' Cp choice of the block count from the residual sums rss[N-1]:
// Cp(N) = RSS_N (n - params Nmax) / RSS_Nmax - (n - 2 params N), the first
// strict minimum. When Nmax blocks fit exactly (RSS_Nmax = 0) Cp is
// undefined; its limit as RSS_Nmax falls to 0 picks the smallest N that fits
// exactly too.
int ChooseBlocks(const Vector& rss, double n, int params) {
    const int nMax = static_cast<int>(rss.size());
    const double last = rss[nMax - 1];
    if (!(last > 0.0)) {
        int blocks = 1;
        while (rss[blocks - 1] > 0.0) ++blocks;
        return blocks;
    }
    int best = 1;
    double bestCp = 0.0;
    for (int blocks = 1; blocks <= nMax; ++blocks) {
        const double cp = rss[blocks - 1] * (n - params * nMax) / last - (n - 2.0 * params * blocks);
        if (blocks == 1 || cp < bestCp) {
            best = blocks;
            bestCp = cp;
        }
    }
    return best;
}

// Residual sum and the sums of d[r1] d[r2] of the blocked fits with N blocks,
// d being the derivatives of each block's polynomial at its observations.
struct BlockSums {
    double rss = 0.0, cross = 0.0, mixed = 0.0;
};

// The coefficients of the r-th derivative of c_0 + c_1 t + ... + c_q t^q
// (empty past the degree).
void DerivativeCoefficients(const Vector& c, int r, Vector& out) {
    out.clear();
    for (std::size_t k = static_cast<std::size_t>(r); k < c.size(); ++k) {
        double factor = 1.0;
        for (std::size_t j = k - static_cast<std::size_t>(r) + 1; j <= k; ++j)
            factor *= static_cast<double>(j);
        out.push_back(c[k] * factor);
    }
}

double Horner(const Vector& c, double t) {
    double value = 0.0;
    for (std::size_t k = c.size(); k-- > 0;) value = value * t + c[k];
    return value;
}

bool SumBlocks(const Vector& xs, const Vector& ys, int blocks, int q, int r, int r2,
               bool svdFallback, BlockSums& sums, std::string& error) {
    sums = BlockSums();
    std::size_t begin = 0;
    Vector coef, dr, dr2;
    for (const std::size_t size : BlockSizes(xs.size(), blocks)) {
        if (!FitBlock(xs, ys, begin, begin + size, q, svdFallback, coef, error)) return false;
        DerivativeCoefficients(coef, r, dr);
        DerivativeCoefficients(coef, r2, dr2);
        for (std::size_t i = begin; i < begin + size; ++i) {
            const double fitted = Horner(coef, xs[i]);
            const double vr = Horner(dr, xs[i]);
            const double vr2 = Horner(dr2, xs[i]);
            sums.rss += (ys[i] - fitted) * (ys[i] - fitted);
            sums.cross += vr * vr;
            sums.mixed += vr * vr2;
        }
        begin += size;
    }
    return true;
}

// The blocked fits for N = 1 .. Nmax of the sorted data and the chosen N's sums.
bool ChooseBlockedFit(const Vector& xs, const Vector& ys, int q, int r, int r2, bool svdFallback,
                      const char* name, int& chosen, BlockSums& result, std::string& error) {
    if (xs.size() != ys.size()) {
        error = std::string("Err: ") + name + ": x and y must have same size";
        return false;
    }
    if (xs.empty()) {
        error = SelectionFailure(std::string(name) + ": no observations");
        return false;
    }
    const int nMax = MaxBlocks(xs.size());
    std::vector<BlockSums> all(nMax);
    Vector rss(nMax);
    for (int blocks = 1; blocks <= nMax; ++blocks) {
        if (!SumBlocks(xs, ys, blocks, q, r, r2, svdFallback, all[blocks - 1], error)) return false;
        rss[blocks - 1] = all[blocks - 1].rss;
    }
    chosen = ChooseBlocks(rss, static_cast<double>(xs.size()), q + 1);
    result = all[chosen - 1];
    return true;
}

// A denominator must exceed tolerance: 0 for counts, and for sums of n
// rounded terms a small multiple of their scale, so that an interpolating fit
// (whose exact denominator is 0) does not divide by rounding noise.
bool CheckPositive(double denominator, double tolerance, const std::string& what,
                   std::string& error) {
    if (denominator > tolerance) return true;
    error = SelectionFailure(what + " is not positive");
    return false;
}

// Sums in units of x: s_j = sum w (x - x0)^j = h^j s~_j, and alike for t, b.
struct UnitMoments {
    Vector s, t, b;
};

void ToUnitsOfX(const WindowMoments& m, double h, UnitMoments& out) {
    const auto scale = [h](const Vector& from, Vector& to) {
        to.resize(from.size());
        double power = 1.0;
        for (std::size_t j = 0; j < from.size(); ++j, power *= h) to[j] = from[j] * power;
    };
    scale(m.s, out.s);
    scale(m.t, out.t);
    scale(m.b, out.b);
}

Matrix Hankel(const Vector& moments, int p) {
    Matrix a(p + 1, Vector(p + 1));
    for (int j = 0; j <= p; ++j)
        for (int k = 0; k <= p; ++k) a[j][k] = moments[j + k];
    return a;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix c(a.size(), Vector(b[0].size(), 0.0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < b.size(); ++k)
            for (std::size_t j = 0; j < b[0].size(); ++j) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// beta and S^-1 of the local system S beta = b by SVD (threshold 1e-10).
bool SolveMomentSystem(const UnitMoments& m, int p, Vector& beta, Matrix& sInverse,
                       std::string& error) {
    Matrix s = Hankel(m.s, p);
    Vector b = m.b;
    return SolveSvdGeneral(s, b, 1e-10, beta, sInverse, error);
}

// MSESolve from the sums at x0 (orders 2p + a, 2p and p).
bool MseFromMoments(const WindowMoments& window, double h, int p, int a, const Vector& abeta,
                    double sigma2, Vector& mse, Vector& beta, std::string& error) {
    UnitMoments m;
    ToUnitsOfX(window, h, m);
    Matrix sInverse;
    if (!SolveMomentSystem(m, p, beta, sInverse, error)) return false;
    if (abeta.size() != static_cast<std::size_t>(p + a + 1)) {
        error = "MSESolve: Size(abeta) != p+a+1";
        return false;
    }
    Vector biasRight(p + 1, 0.0);
    for (int k = 0; k <= p; ++k)
        for (int l = 1; l <= a; ++l) biasRight[k] += m.s[p + k + l] * abeta[p + l];
    const Matrix sandwich = Multiply(Multiply(sInverse, Hankel(m.t, p)), sInverse);
    mse.assign(p + 1, 0.0);
    for (int k = 0; k <= p; ++k) {
        double bias = 0.0;
        for (int j = 0; j <= p; ++j) bias += sInverse[k][j] * biasRight[j];
        mse[k] = bias * bias + sigma2 * sandwich[k][k];
    }
    return true;
}

}  // namespace

std::string SelectionFailure(const std::string& cause) {
    return "Err: Cannot select a bandwidth: " + cause;
}

Matrix DesignMatrix(const Vector& x, int p, double x0) {
    Matrix design(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) PowerRow(x[i] - x0, std::max(p, 0), design[i]);
    return design;
}

LocalFitter::LocalFitter(const KernelFunction& kernel, const SortedSample& sample, double h, int p,
                         std::size_t points)
    : m_Kernel(kernel), m_Sample(sample), m_H(h), m_P(p),
      m_Table(p >= 0 && h > 0.0 && std::isfinite(h)
                  ? MakeMomentTable(kernel, sample, h, FitOrders(p, false), points)
                  : nullptr) {}

LocalFitter::~LocalFitter() = default;

bool LocalFitter::Fit(double x0, Vector& beta, std::string& error) const {
    if (!m_Table) return LocalFit(m_Sample, m_Kernel, m_H, m_P, x0, beta, error);
    const auto fits = MakeSweptFits(std::make_unique<TableSweep>(*m_Table), m_Kernel, m_H, m_P, false);
    if (!fits->At(x0)) {
        error = kSingular;
        return false;
    }
    beta = fits->Beta();
    return true;
}

bool LocalFit(const Vector& x, const Vector& y, const KernelFunction& kernel, double h, int p,
              double x0, Vector& beta, std::string& error) {
    if (!CheckLocalInput(x, y, h, p, error)) return false;
    return LocalFit(SortSample(x, y), kernel, h, p, x0, beta, error);
}

bool LocalFit(const SortedSample& sample, const KernelFunction& kernel, double h, int p, double x0,
              Vector& beta, std::string& error) {
    if (!CheckLocalInput(sample.x, sample.y, h, p, error)) return false;
    WeightedFits fit(kernel, sample, h, p, false);
    if (!fit.At(x0)) {
        error = kSingular;
        return false;
    }
    beta = fit.Beta();
    return true;
}

bool LocalFitWithHat(const Vector& x, const Vector& y, const KernelFunction& kernel, double h,
                     int p, double x0, Vector& beta, Matrix& L, std::string& error) {
    return FitWithWeights(x, y, kernel, h, p, x0, p + 1, beta, L, error);
}

bool LocalFitWithLevelWeights(const Vector& x, const Vector& y, const KernelFunction& kernel,
                              double h, int p, double x0, Vector& beta, Vector& level,
                              std::string& error) {
    Matrix L;
    if (!FitWithWeights(x, y, kernel, h, p, x0, 1, beta, L, error)) return false;
    level = std::move(L[0]);
    return true;
}

bool GetDerivative(const Vector& beta, int v, double& value, std::string& error) {
    if (beta.empty()) {
        error = "LPolyUtils: Empty beta";
        return false;
    }
    if (v < 0) {
        error = "LPolyUtils: negative v";
        return false;
    }
    if (static_cast<std::size_t>(v) >= beta.size()) {
        value = 0.0;
        return true;
    }
    double factorial = 1.0;
    for (int k = 2; k <= v; ++k) factorial *= k;
    value = factorial * beta[v];
    return true;
}

Vector PolyDerivatives(const Vector& c, double t) {
    if (c.empty()) return {};
    Vector d(c.size());
    PolyDerivatives(c, t, d);
    return d;
}

void PolyDerivatives(const Vector& c, double t, Vector& d) {
    const int m = static_cast<int>(c.size()) - 1;
    std::fill(d.begin(), d.begin() + m + 1, 0.0);
    d[0] = c[m];
    for (int i = m - 1; i >= 0; --i) {
        for (int k = m - i; k >= 1; --k) d[k] = t * d[k] + d[k - 1];
        d[0] = t * d[0] + c[i];
    }
    double factorial = 1.0;
    for (int k = 2; k <= m; ++k) {
        factorial *= k;
        d[k] *= factorial;
    }
}

bool LocalDerivativesAndVariance(const KernelFunction& kernel, const Vector& x, const Vector& y,
                                 int p, int v, double h, Vector& d, double& sigma2,
                                 std::string& error) {
    if (!CheckPointInput(x, y, h, p, "LocalDerivativesAndVariance", error)) return false;
    const SortedSample sample = SortSample(x, y);
    Vector sorted;
    if (!LocalDerivativesAndVariance(kernel, sample, p, v, h, sorted, sigma2, error)) return false;
    d.assign(x.size(), 0.0);
    for (std::size_t i = 0; i < sorted.size(); ++i) d[sample.order[i]] = sorted[i];
    return true;
}

bool LocalDerivativesAndVariance(const KernelFunction& kernel, const SortedSample& sample, int p,
                                 int v, double h, Vector& d, double& sigma2, std::string& error) {
    if (!CheckPointInput(sample.x, sample.y, h, p, "LocalDerivativesAndVariance", error))
        return false;
    const std::size_t n = sample.Size();
    const auto fits = MakePointFits(kernel, sample, h, p, true, n);
    d.assign(n, 0.0);
    double rss = 0.0;
    double denominator = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!fits->At(sample.x[i])) {
            error = kSingular;
            return false;
        }
        const Vector& beta = fits->Beta();
        if (!GetDerivative(beta, v, d[i], error)) return false;
        rss += (sample.y[i] - beta[0]) * (sample.y[i] - beta[0]);
        denominator += fits->LevelSquares() - 2.0 * fits->Hat();
    }
    if (!CheckPositive(denominator, 1e-10 * static_cast<double>(n),
                       "LocalDerivativesAndVariance: the variance denominator n - 2 tr(S) + tr(S S')",
                       error))
        return false;
    sigma2 = rss / denominator;
    return true;
}

bool LocalDerivativesSimple(const KernelFunction& kernel, const Vector& x, const Vector& y, int p,
                            int v, double h, Vector& d, double& sigma2, std::string& error) {
    if (!CheckPointInput(x, y, h, p, "LocalDerivativesSimple", error)) return false;
    const SortedSample sample = SortSample(x, y);
    const std::size_t n = sample.Size();
    const auto fits = MakePointFits(kernel, sample, h, p, false, n);
    d.assign(n, 0.0);
    double rss = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!fits->At(sample.x[i])) {
            error = kSingular;
            return false;
        }
        const Vector& beta = fits->Beta();
        if (!GetDerivative(beta, v, d[sample.order[i]], error)) return false;
        rss += (sample.y[i] - beta[0]) * (sample.y[i] - beta[0]);
    }
    const double denominator = static_cast<double>(n) - p - 1.0;
    if (!CheckPositive(denominator, 0.0, "LocalDerivativesSimple: n - p - 1", error)) return false;
    sigma2 = rss / denominator;
    return true;
}

bool HatResiduals(const KernelFunction& kernel, const SortedSample& sample, int p, double h,
                  std::size_t first, std::size_t last, Vector& residuals, Vector& hats) {
    residuals.clear();
    hats.clear();
    if (first >= last) return true;
    const auto fits = MakePointFits(kernel, sample, h, p, false, last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (!fits->At(sample.x[i])) return false;
        residuals.push_back(sample.y[i] - fits->Beta()[0]);
        hats.push_back(fits->Hat());
    }
    return true;
}

bool LeaveOneOutErrors(const KernelFunction& kernel, const SortedSample& sample, int p, double h,
                       std::size_t first, std::size_t last, Vector& errors) {
    errors.clear();
    if (first >= last) return true;
    const auto fits = MakePointFits(kernel, sample, h, p, false, last - first);
    WeightedFits without(kernel, sample, h, p, false);
    for (std::size_t i = first; i < last; ++i) {
        // Without i its x leaves the support, unless another observation
        // shares it; a singular full fit is singular without i too.
        if (!fits->At(sample.x[i]) || fits->Distinct() - (sample.Unique(i) ? 1 : 0) < p + 1)
            return false;
        const double gap = 1.0 - fits->Hat();
        if (gap > kSmallLeverageGap) {
            errors.push_back((sample.y[i] - fits->Beta()[0]) / gap);
        } else {
            if (!without.Fit(sample.x[i], i)) return false;
            errors.push_back(sample.y[i] - without.Beta()[0]);
        }
    }
    return true;
}

bool ThetaEstimator(const Vector& X, const Vector& dmr, const Vector& dms, double a, double b,
                    double c, double& theta, std::string& error) {
    if (dmr.size() != X.size() || dms.size() != X.size()) {
        error = "ThetaEstimator: X, dmr, and dms must have same size";
        return false;
    }
    if (X.empty()) {
        error = SelectionFailure("ThetaEstimator: no observations");
        return false;
    }
    const double lo = a + (b - a) * c;
    const double hi = b - (b - a) * c;
    double sum = 0.0;
    for (std::size_t i = 0; i < X.size(); ++i)
        if (lo < X[i] && X[i] < hi) sum += dmr[i] * dms[i];
    theta = sum / static_cast<double>(X.size());
    return true;
}

bool BlockedQuarticFit(const Vector& x, const Vector& y, double& theta22, double& theta24,
                       double& sigma2, std::string& error) {
    if (x.size() != y.size()) {
        error = "Err: BlockedQuarticFit: x and y must have same size";
        return false;
    }
    return BlockedQuarticFit(SortSample(x, y), theta22, theta24, sigma2, error);
}

bool BlockedQuarticFit(const SortedSample& sample, double& theta22, double& theta24,
                       double& sigma2, std::string& error) {
    int blocks = 1;
    BlockSums sums;
    if (!ChooseBlockedFit(sample.x, sample.y, 4, 2, 4, false, "BlockedQuarticFit", blocks, sums,
                          error))
        return false;
    const double n = static_cast<double>(sample.Size());
    if (!CheckPositive(n - 5.0 * blocks, 0.0, "BlockedQuarticFit: n - 5N", error)) return false;
    sigma2 = sums.rss / (n - 5.0 * blocks);
    theta22 = sums.cross / n;
    theta24 = sums.mixed / n;
    return true;
}

bool BlockedPolyFit(const Vector& x, const Vector& y, int q, int r, double& theta, double& sigma2,
                    std::string& error) {
    if (q < 0 || r < 0) {
        error = "Err: BlockedPolyFit: the degree and the derivative order must be non-negative";
        return false;
    }
    if (x.size() != y.size()) {
        error = "Err: BlockedPolyFit: x and y must have same size";
        return false;
    }
    Vector xs, ys;
    SortByX(x, y, xs, ys);
    int blocks = 1;
    BlockSums sums;
    if (!ChooseBlockedFit(xs, ys, q, r, r, true, "BlockedPolyFit", blocks, sums, error)) return false;
    const double n = static_cast<double>(x.size());
    const double denominator = n - blocks * (q + 1.0);
    if (!CheckPositive(denominator, 0.0, "BlockedPolyFit: n - N(q + 1)", error)) return false;
    sigma2 = sums.rss / denominator;
    theta = sums.cross / n;
    return true;
}

bool RSCAtPoint(const Vector& x, const Vector& y, const KernelFunction& kernel, int p, double x0,
                double h, double& rsc, Vector& beta, double& sigma2, std::string& error) {
    if (!CheckPointInput(x, y, h, p, "RSCAtPoint", error)) return false;
    return RSCAtPoint(SortSample(x, y), kernel, p, x0, h, rsc, beta, sigma2, error);
}

bool RSCAtPoint(const SortedSample& sample, const KernelFunction& kernel, int p, double x0,
                double h, double& rsc, Vector& beta, double& sigma2, std::string& error) {
    if (!CheckPointInput(sample.x, sample.y, h, p, "RSCAtPoint", error)) return false;
    WindowMoments window;
    PointMoments(sample, kernel, h, x0, FitOrders(p, true), window);
    UnitMoments m;
    ToUnitsOfX(window, h, m);
    Matrix sInverse;
    if (!SolveMomentSystem(m, p, beta, sInverse, error)) return false;
    double wrss = 0.0;
    for (std::size_t i = window.first; i < window.last; ++i) {
        const double d = sample.x[i] - x0;
        const double w = kernel.ScaledValue(h, d);
        if (w == 0.0) continue;
        double fitted = 0.0, power = 1.0;
        for (int j = 0; j <= p; ++j, power *= d) fitted += beta[j] * power;
        wrss += w * (sample.y[i] - fitted) * (sample.y[i] - fitted);
    }
    const double weightSum = m.s[0];
    const Matrix product = Multiply(sInverse, Hankel(m.t, p));
    double trace = 0.0;
    for (int j = 0; j <= p; ++j) trace += product[j][j];
    if (!CheckPositive(weightSum - trace, 1e-10 * weightSum,
                       "RSCAtPoint: the sum of weights less tr(S^-1 S*) at x0 = " +
                           std::to_string(x0),
                       error))
        return false;
    sigma2 = wrss / (weightSum - trace);
    const Matrix sandwich = Multiply(product, sInverse);
    rsc = sigma2 * (1.0 + (p + 1.0) * sandwich[0][0]);
    return true;
}

bool MSESolve(const Vector& x, const Vector& y, const KernelFunction& kernel, int p, double x0,
              double h, int a, const Vector& abeta, double sigma2, Vector& mse, Vector& beta,
              std::string& error) {
    if (!CheckPointInput(x, y, h, p, "MSESolve", error)) return false;
    if (a < 0) {
        error = "Err: MSESolve: the extra order must be non-negative";
        return false;
    }
    const SortedSample sample = SortSample(x, y);
    WindowMoments m;
    PointMoments(sample, kernel, h, x0, {2 * p + a, 2 * p, p}, m);
    return MseFromMoments(m, h, p, a, abeta, sigma2, mse, beta, error);
}

bool MSEOnGrid(const SortedSample& sample, const KernelFunction& kernel, int p, int v, double h,
               int a, const Vector& grid, const Matrix& abeta, const Vector& sigma2,
               double& total) {
    if (sample.Size() == 0 || p < 0 || a < 0 || v < 0 || v > p || !(h > 0.0) || !std::isfinite(h))
        return false;
    const MomentOrders orders{2 * p + a, 2 * p, p};
    const auto sweep = MakeMomentSweep(kernel, sample, h, orders, grid.size());
    WindowMoments m;
    Vector mse, beta;
    std::string ignored;
    total = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (sweep)
            sweep->At(grid[i], m);
        else
            PointMoments(sample, kernel, h, grid[i], orders, m);
        if (!MseFromMoments(m, h, p, a, abeta[i], sigma2[i], mse, beta, ignored)) return false;
        total += mse[v];
    }
    return true;
}

}  // namespace LPolyUtils
