#include "numeric/window_moments.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numeric/kernel_function.h"

namespace {

using Vector = std::vector<double>;

constexpr double kInverseSqrtTwoPi = 0.3989422804014327;

// The highest raw power a prefix-sum sweep may use: each power of u is a
// difference of two prefix sums about a centre within half the kernel's
// reach, and the pieces of K^2 cancel near the support bound, so the
// relative accuracy falls with the power (to about 1e-10 at 12 for the
// Parzen kernel's squared weights, against 1e-15 for the plain sums).
constexpr int kMaxPrefixPower = 12;
// The highest moment order the series of the normal kernel serve (accurate
// to about 3e-12 at 8).
constexpr int kMaxSeriesOrder = 8;

// Terms of the normal kernel's series. A box of sources spans one bandwidth
// (|sigma| <= 1/2 about its centre) and so does a block of points (|tau| <=
// 1/2): kSourceTerms for exp(-r^2/2) r^q about the box centre, kPointTerms
// for exp(r tau), more for the narrower squared weight exp(-r^2). Measured
// against the weights themselves, fewer terms (20, 18, 28, 24) start to
// lose digits; these keep every sum to 1e-14 of its scale up to order 4.
// Sources farther than kBoxReach boxes from a point's box are beyond the
// kernel's reach.
constexpr int kSourceTerms = 24;
constexpr int kPointTerms = 20;
constexpr int kSquareSourceTerms = 32;
constexpr int kSquarePointTerms = 28;
constexpr int kBoxReach = 9;
// The most boxes a table of series holds (a few hundred values each).
constexpr double kMaxTableBoxes = 1e4;
// Multiply-adds per observation for its box's power sums.
constexpr double kPowersPerSource = 2.0 * (kSquareSourceTerms + 1);

void ZeroSums(const MomentOrders& orders, WindowMoments& m) {
    m.s.assign(static_cast<std::size_t>(orders.s + 1), 0.0);
    m.t.assign(static_cast<std::size_t>(std::max(orders.t + 1, 0)), 0.0);
    m.b.assign(static_cast<std::size_t>(std::max(orders.b + 1, 0)), 0.0);
}

// Pascal's triangle to row n: binomial[q][l] = C(q, l).
std::vector<Vector> Binomials(int n) {
    std::vector<Vector> c(static_cast<std::size_t>(n + 1));
    for (int q = 0; q <= n; ++q) {
        c[q].assign(static_cast<std::size_t>(q + 1), 1.0);
        for (int l = 1; l < q; ++l) c[q][l] = c[q - 1][l - 1] + c[q - 1][l];
    }
    return c;
}

// power[k] = v^k for k = 0 .. count - 1.
void Powers(double v, Vector& power) {
    double p = 1.0;
    for (double& value : power) {
        value = p;
        p *= v;
    }
}

// Sums of (r - tau)^q from sums of r^l (l <= q): the binomial expansion, with
// minusTau[k] = (-tau)^k.
void Shift(const Vector& sums, const Vector& minusTau, const std::vector<Vector>& binomial,
           int top, Vector& shifted) {
    for (int q = 0; q <= top; ++q) {
        double total = 0.0;
        for (int l = 0; l <= q; ++l) total += binomial[q][l] * minusTau[q - l] * sums[l];
        shifted[q] = total;
    }
}

// The observations with u = (x_i - x0)/h inside [-reach, reach], kept by
// two indices that only move forward as x0 rises.
class ReachPointers {
public:
    ReachPointers(const SortedSample& sample, double h, double reach)
        : m_Sample(sample), m_X(sample.x), m_H(h), m_Reach(reach) {}
    const SortedSample& Sample() const { return m_Sample; }
    void Advance(double x0, std::size_t& first, std::size_t& last) {
        const std::size_t n = m_X.size();
        while (m_First < n && (m_X[m_First] - x0) / m_H < -m_Reach) ++m_First;
        m_Last = std::max(m_Last, m_First);
        while (m_Last < n && (m_X[m_Last] - x0) / m_H <= m_Reach) ++m_Last;
        first = m_First;
        last = m_Last;
    }

private:
    const SortedSample& m_Sample;
    const Vector& m_X;
    double m_H, m_Reach;
    std::size_t m_First = 0, m_Last = 0;
};

// A kernel of polynomial pieces in |u|. Each piece and side of x0 holds a
// run of consecutive observations, whose sums of u^q follow from prefix sums
// of r^q, r = (x - c)/h about a centre c near x0: points are taken in blocks
// of half the reach, and a block's prefix sums cover every observation any
// of its points can reach, so |r| stays below 1.25 times the reach.
class PolynomialSweep final : public MomentSweep {
public:
    PolynomialSweep(const KernelFunction& kernel, const SortedSample& sample, double h,
                    MomentOrders orders)
        : m_Sample(sample), m_H(h), m_Orders(orders), m_Width(0.5 * kernel.Reach()) {
        for (const KernelPiece& piece : kernel.PolynomialPieces()) {
            Piece p{piece.upper, piece.closed, piece.coefficients, Square(piece.coefficients)};
            for (std::size_t k = 1; k < p.c.size(); k += 2)
                if (p.c[k] != 0.0) m_Symmetric = false;
            m_Degree = std::max(m_Degree, static_cast<int>(p.c.size()) - 1);
            m_Pieces.push_back(std::move(p));
        }
        m_Powers = std::max(orders.s + m_Degree, orders.t >= 0 ? orders.t + 2 * m_Degree : 0);
        m_YPowers = orders.b >= 0 ? orders.b + m_Degree : -1;
        m_Binomial = Binomials(m_Powers);
        m_Left.assign(m_Pieces.size(), 0);
        m_Right.assign(m_Pieces.size(), 0);
        const std::size_t width = static_cast<std::size_t>(m_Powers + 1);
        m_Sums.resize(width);
        m_Shifted.resize(width);
        m_YSums.resize(static_cast<std::size_t>(m_YPowers + 1));
        m_YShifted.resize(static_cast<std::size_t>(m_YPowers + 1));
        m_MinusTau.resize(std::max(width, m_YSums.size()));
    }

    // Worst-case raw power of u the sweep sums.
    static int PowerNeeded(const KernelFunction& kernel, MomentOrders orders) {
        int degree = 0;
        for (const KernelPiece& piece : kernel.PolynomialPieces())
            degree = std::max(degree, static_cast<int>(piece.coefficients.size()) - 1);
        return std::max({orders.s + degree, orders.t >= 0 ? orders.t + 2 * degree : 0,
                         orders.b >= 0 ? orders.b + degree : 0});
    }

    void At(double x0, WindowMoments& m) override {
        AdvanceBoundaries(x0);
        if (!m_HasBlock || x0 > m_BlockEnd) StartBlock(x0);
        Powers(-(x0 - m_Centre) / m_H, m_MinusTau);
        ZeroSums(m_Orders, m);
        for (std::size_t r = 0; r < m_Pieces.size(); ++r) {
            const Piece& piece = m_Pieces[r];
            const std::size_t innerLeft = r == 0 ? m_Middle : m_Left[r - 1];
            const std::size_t innerRight = r == 0 ? m_Middle : m_Right[r - 1];
            if (m_Symmetric && r == 0) {
                AddRegion(piece, m_Left[r], m_Right[r], 1.0, m);
            } else {
                AddRegion(piece, m_Left[r], innerLeft, m_Symmetric ? 1.0 : -1.0, m);
                AddRegion(piece, innerRight, m_Right[r], 1.0, m);
            }
        }
        m.first = m_Left.back();
        m.last = m_Right.back();
        m.distinct = m_Sample.Distinct(m.first, m.last);
    }

private:
    struct Piece {
        double upper;
        bool closed;
        Vector c, c2;  // K and K^2 on the piece, coefficients of |u|^k
    };

    static Vector Square(const Vector& c) {
        Vector c2(2 * c.size() - 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i)
            for (std::size_t j = 0; j < c.size(); ++j) c2[i + j] += c[i] * c[j];
        return c2;
    }
    // The comparisons of the kernel's Value on u < 0 and u > 0.
    static bool InsideOnLeft(const Piece& p, double u) {
        return p.closed ? u >= -p.upper : u > -p.upper;
    }
    static bool BeyondOnRight(const Piece& p, double u) {
        return p.closed ? u > p.upper : u >= p.upper;
    }

    // m_Left[r]: the first observation on the left inside pieces 0 .. r;
    // m_Middle: the first with u >= 0; m_Right[r]: the first beyond piece r.
    void AdvanceBoundaries(double x0) {
        const Vector& x = m_Sample.x;
        const std::size_t n = x.size();
        for (std::size_t r = 0; r < m_Pieces.size(); ++r) {
            std::size_t& j = m_Left[r];
            while (j < n && !InsideOnLeft(m_Pieces[r], (x[j] - x0) / m_H)) ++j;
        }
        while (m_Middle < n && (x[m_Middle] - x0) / m_H < 0.0) ++m_Middle;
        for (std::size_t r = 0; r < m_Pieces.size(); ++r) {
            std::size_t& j = m_Right[r];
            while (j < n && !BeyondOnRight(m_Pieces[r], (x[j] - x0) / m_H)) ++j;
        }
    }

    // Prefix sums for the points x0 .. x0 + width h; every observation such a
    // point can reach lies in [m_Left.back() at x0, m_RangeEnd).
    void StartBlock(double x0) {
        const Vector& x = m_Sample.x;
        const Vector& y = m_Sample.y;
        const std::size_t n = x.size();
        m_HasBlock = true;
        m_Centre = x0 + 0.5 * m_Width * m_H;
        m_BlockEnd = x0 + m_Width * m_H;
        m_RangeFirst = m_Left.back();
        m_RangeEnd = std::max(m_RangeEnd, m_RangeFirst);
        while (m_RangeEnd < n && !BeyondOnRight(m_Pieces.back(), (x[m_RangeEnd] - m_BlockEnd) / m_H))
            ++m_RangeEnd;
        const std::size_t rows = m_RangeEnd - m_RangeFirst + 1;
        const std::size_t width = static_cast<std::size_t>(m_Powers + 1);
        const std::size_t yWidth = static_cast<std::size_t>(m_YPowers + 1);
        m_Prefix.assign(rows * width, 0.0);
        m_YPrefix.assign(rows * yWidth, 0.0);
        for (std::size_t k = 1; k < rows; ++k) {
            const std::size_t j = m_RangeFirst + k - 1;
            const double r = (x[j] - m_Centre) / m_H;
            double power = 1.0;
            for (std::size_t q = 0; q < width; ++q, power *= r) {
                m_Prefix[k * width + q] = m_Prefix[(k - 1) * width + q] + power;
                if (q < yWidth)
                    m_YPrefix[k * yWidth + q] = m_YPrefix[(k - 1) * yWidth + q] + y[j] * power;
            }
        }
    }

    // Adds the observations first .. last - 1, all on one side of x0 and in
    // one piece, with |u|^k = sign^k u^k.
    void AddRegion(const Piece& piece, std::size_t first, std::size_t last, double sign,
                   WindowMoments& m) {
        if (first >= last) return;
        const std::size_t width = static_cast<std::size_t>(m_Powers + 1);
        const std::size_t yWidth = static_cast<std::size_t>(m_YPowers + 1);
        const std::size_t a = first - m_RangeFirst, b = last - m_RangeFirst;
        for (std::size_t q = 0; q < width; ++q)
            m_Sums[q] = m_Prefix[b * width + q] - m_Prefix[a * width + q];
        Shift(m_Sums, m_MinusTau, m_Binomial, m_Powers, m_Shifted);
        for (std::size_t q = 0; q < yWidth; ++q)
            m_YSums[q] = m_YPrefix[b * yWidth + q] - m_YPrefix[a * yWidth + q];
        Shift(m_YSums, m_MinusTau, m_Binomial, m_YPowers, m_YShifted);
        Combine(piece.c, sign, m_Shifted, 1.0 / m_H, m.s);
        Combine(piece.c2, sign, m_Shifted, 1.0 / (m_H * m_H), m.t);
        Combine(piece.c, sign, m_YShifted, 1.0 / m_H, m.b);
    }

    // out[j] += scale sum_k c_k sign^k raw[k + j].
    static void Combine(const Vector& c, double sign, const Vector& raw, double scale, Vector& out) {
        for (std::size_t j = 0; j < out.size(); ++j) {
            double total = 0.0, factor = 1.0;
            for (std::size_t k = 0; k < c.size(); ++k, factor *= sign) total += c[k] * factor * raw[k + j];
            out[j] += scale * total;
        }
    }

    const SortedSample& m_Sample;
    double m_H;
    MomentOrders m_Orders;
    double m_Width;
    std::vector<Piece> m_Pieces;
    bool m_Symmetric = true;
    int m_Degree = 0;
    int m_Powers = 0, m_YPowers = 0;
    std::vector<Vector> m_Binomial;
    std::vector<std::size_t> m_Left, m_Right;
    std::size_t m_Middle = 0;
    bool m_HasBlock = false;
    double m_Centre = 0.0, m_BlockEnd = 0.0;
    std::size_t m_RangeFirst = 0, m_RangeEnd = 0;
    Vector m_Prefix, m_YPrefix;
    Vector m_Sums, m_Shifted, m_YSums, m_YShifted, m_MinusTau;
};

// The highest powers of r in the box series: the point series' terms plus
// the highest order served.
constexpr int kTopG = kPointTerms + kMaxSeriesOrder;
constexpr int kTopG2 = kSquarePointTerms + kMaxSeriesOrder;

// Row(D, i)[q]: the coefficient of sigma^i in the Taylor series of
// (D + sigma)^q exp(-a (D + sigma)^2 / 2) about sigma = 0, for the integer
// distances |D| <= kBoxReach between boxes, a = 1 (the weight) or 2 (its
// square). Constants of the series, the same for every bandwidth.
class TaylorTable {
public:
    TaylorTable(double a, int top, int terms)
        : m_Top(top), m_Terms(terms),
          m_Values(static_cast<std::size_t>((2 * kBoxReach + 1) * (terms + 1) * (top + 1)), 0.0) {
        for (int d = -kBoxReach; d <= kBoxReach; ++d) {
            // g' = -a (D + sigma) g gives (i + 1) g_(i+1) = -a (D g_i + g_(i-1)).
            Vector g(static_cast<std::size_t>(terms + 1), 0.0);
            g[0] = std::exp(-0.5 * a * d * d);
            for (int i = 0; i < terms; ++i)
                g[i + 1] = -a * (d * g[i] + (i > 0 ? g[i - 1] : 0.0)) / (i + 1.0);
            // Multiplying by (D + sigma) raises q by one.
            for (int i = 0; i <= terms; ++i) At(d, i, 0) = g[i];
            for (int q = 1; q <= top; ++q)
                for (int i = 0; i <= terms; ++i)
                    At(d, i, q) = d * At(d, i, q - 1) + (i > 0 ? At(d, i - 1, q - 1) : 0.0);
        }
    }
    const double* Row(int d, int i) const {
        return &m_Values[Index(d, i, 0)];
    }

private:
    std::size_t Index(int d, int i, int q) const {
        return (static_cast<std::size_t>(d + kBoxReach) * (m_Terms + 1) + i) * (m_Top + 1) + q;
    }
    double& At(int d, int i, int q) { return m_Values[Index(d, i, q)]; }

    int m_Top, m_Terms;
    Vector m_Values;
};

// Built on first use and never changed (constants, not state).
const TaylorTable& WeightTaylor() {
    static const TaylorTable table(1.0, kTopG, kSourceTerms);
    return table;
}
const TaylorTable& SquareTaylor() {
    static const TaylorTable table(2.0, kTopG2, kSquareSourceTerms);
    return table;
}

// The normal kernel. Sources and points fall in boxes one bandwidth wide,
// box k centred at c_k = x_min + (k + 1/2) h. A box keeps power sums of
// sigma = (x - c_k)/h; for the box T of a point, G_q = sum over sources of
// exp(-r^2/2) r^q, r = (x - c_T)/h, follows from the Taylor series of
// exp(-r^2/2) r^q about the integer distance D = k - T between the boxes,
// and the point's sums from the series of exp(r tau), tau = (x0 - c_T)/h:
//   sum w u^m = exp(-tau^2/2)/(h sqrt(2 pi)) sum_l C(m,l) (-tau)^(m-l) E_l,
//   E_l = sum_k tau^k / k! G_(k+l);
// the squared weight is the same with exp(-r^2) and 2 tau. Nothing changes
// once built, so the sums at one point do not depend on the others.
class NormalSeries {
public:
    // The coefficients of the E_l of one box as polynomials in tau.
    struct BoxSeries {
        Vector s, b, t;
    };

    NormalSeries(const KernelFunction& kernel, const SortedSample& sample, double h,
                 MomentOrders orders, std::size_t boxes)
        : m_Kernel(kernel), m_Sample(sample), m_H(h), m_Orders(orders), m_Boxes(boxes),
          m_XMin(sample.x.front()) {
        m_TopG = kPointTerms + std::max(orders.s, orders.b);
        m_TopG2 = orders.t >= 0 ? kSquarePointTerms + orders.t : -1;
        m_Binomial = Binomials(std::max({orders.s, orders.t, orders.b, 0}));
        BoxSums();
    }

    std::size_t Boxes() const { return m_Boxes; }
    // The box of x0 (any integer; those of the data are 0 .. Boxes() - 1).
    double Box(double x0) const { return std::floor((x0 - m_XMin) / m_H); }

    // The series of box T from the boxes within reach, the sums over q
    // innermost so that they run side by side.
    void Series(double box, BoxSeries& out) const {
        const TaylorTable& taylor = WeightTaylor();
        const TaylorTable& taylor2 = SquareTaylor();
        double g[kTopG + 1] = {}, gy[kTopG + 1] = {}, g2[kTopG2 + 1] = {};
        for (int d = -kBoxReach; d <= kBoxReach; ++d) {
            const double k = box + d;
            if (k < 0.0 || k >= static_cast<double>(m_Boxes)) continue;
            const std::size_t at = static_cast<std::size_t>(k) * kPowers;
            const double* power = &m_Power[at];
            const double* yPower = &m_YPower[at];
            for (int i = 0; i <= kSourceTerms; ++i) {
                const double* row = taylor.Row(d, i);
                for (int q = 0; q <= m_TopG; ++q) {
                    g[q] += row[q] * power[i];
                    gy[q] += row[q] * yPower[i];
                }
            }
            if (m_TopG2 < 0) continue;
            for (int i = 0; i <= kSquareSourceTerms; ++i) {
                const double* row = taylor2.Row(d, i);
                for (int q = 0; q <= m_TopG2; ++q) g2[q] += row[q] * power[i];
            }
        }
        SeriesTable(g, 1.0, kPointTerms, Count(m_Orders.s), out.s);
        SeriesTable(gy, 1.0, kPointTerms, Count(m_Orders.b), out.b);
        SeriesTable(g2, 2.0, kSquarePointTerms, Count(m_Orders.t), out.t);
    }

    // The sums at x0 in box `box` with that box's series; the window and
    // its distinct count are left to the caller.
    void Sums(const BoxSeries& series, double box, double x0, WindowMoments& m) const {
        const double tau = (x0 - (m_XMin + (box + 0.5) * m_H)) / m_H;
        double minusTau[kMaxSeriesOrder + 1];
        minusTau[0] = 1.0;
        for (std::size_t k = 1; k < m_Binomial.size(); ++k) minusTau[k] = -minusTau[k - 1] * tau;
        double tauPower[kSquarePointTerms + 1];
        tauPower[0] = 1.0;
        for (int k = 1; k <= kSquarePointTerms; ++k) tauPower[k] = tauPower[k - 1] * tau;
        ZeroSums(m_Orders, m);
        const double scale = kInverseSqrtTwoPi * std::exp(-0.5 * tau * tau) / m_H;
        PointSums(series.s, kPointTerms, tauPower, minusTau, scale, m.s);
        PointSums(series.b, kPointTerms, tauPower, minusTau, scale, m.b);
        // The squared weight carries exp(-tau^2), the square of scale's factor.
        PointSums(series.t, kSquarePointTerms, tauPower, minusTau, scale * scale, m.t);
    }

    // The observations within reach of x0, by bisection.
    void Window(double x0, WindowMoments& m) const {
        ReachWindow(m_Kernel, m_Sample, m_H, x0, m.first, m.last);
        m.distinct = m_Sample.Distinct(m.first, m.last);
    }

private:
    // Powers 0 .. kPowers - 1 of sigma in each box.
    static constexpr std::size_t kPowers = std::max(kSourceTerms, kSquareSourceTerms) + 1;

    static std::size_t Count(int order) { return static_cast<std::size_t>(std::max(order + 1, 0)); }

    void BoxSums() {
        const Vector& x = m_Sample.x;
        const Vector& y = m_Sample.y;
        m_Power.assign(m_Boxes * kPowers, 0.0);
        m_YPower.assign(m_Boxes * kPowers, 0.0);
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double at = std::floor((x[j] - m_XMin) / m_H);
            const std::size_t k = std::min(m_Boxes - 1, static_cast<std::size_t>(std::max(at, 0.0)));
            const double sigma = (x[j] - (m_XMin + (static_cast<double>(k) + 0.5) * m_H)) / m_H;
            // Even and odd powers in two chains of multiplications, which
            // the processor runs side by side.
            const double square = sigma * sigma;
            double even = 1.0, odd = sigma;
            double* power = &m_Power[k * kPowers];
            double* yPower = &m_YPower[k * kPowers];
            for (std::size_t i = 0; i < kPowers; i += 2, even *= square, odd *= square) {
                power[i] += even;
                yPower[i] += y[j] * even;
                if (i + 1 < kPowers) {
                    power[i + 1] += odd;
                    yPower[i + 1] += y[j] * odd;
                }
            }
        }
    }

    // table[l * (terms + 1) + k] = a^k / k! g[k + l] for l < count and k <=
    // terms: the coefficients of E_l(tau) = sum_k (a tau)^k / k! g[k + l]
    // (a = 1 for the weight, 2 for its square) as polynomials in tau.
    static void SeriesTable(const double* g, double a, int terms, std::size_t count,
                            Vector& table) {
        const std::size_t width = static_cast<std::size_t>(terms + 1);
        table.assign(width * count, 0.0);
        double factor = 1.0;
        for (int k = 0; k <= terms; ++k) {
            for (std::size_t l = 0; l < count; ++l) table[l * width + k] = factor * g[k + l];
            factor *= a / (k + 1.0);
        }
    }

    // out[m] = scale sum_l C(m,l) (-tau)^(m-l) E_l(tau), each E_l the dot
    // product of its coefficients with tauPower (tau^k), in four partial sums
    // that run side by side.
    void PointSums(const Vector& table, int terms, const double* tauPower, const double* minusTau,
                   double scale, Vector& out) const {
        const std::size_t count = out.size();
        const std::size_t width = static_cast<std::size_t>(terms + 1);
        double e[kMaxSeriesOrder + 1];
        for (std::size_t l = 0; l < count; ++l) {
            const double* c = &table[l * width];
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            std::size_t k = 0;
            for (; k + 4 <= width; k += 4) {
                s0 += c[k] * tauPower[k];
                s1 += c[k + 1] * tauPower[k + 1];
                s2 += c[k + 2] * tauPower[k + 2];
                s3 += c[k + 3] * tauPower[k + 3];
            }
            for (; k < width; ++k) s0 += c[k] * tauPower[k];
            e[l] = (s0 + s1) + (s2 + s3);
        }
        for (std::size_t j = 0; j < count; ++j) {
            double sum = 0.0;
            for (std::size_t l = 0; l <= j; ++l) sum += m_Binomial[j][l] * minusTau[j - l] * e[l];
            out[j] = scale * sum;
        }
    }

    const KernelFunction& m_Kernel;
    const SortedSample& m_Sample;
    double m_H;
    MomentOrders m_Orders;
    std::size_t m_Boxes;
    double m_XMin;
    int m_TopG = 0, m_TopG2 = -1;
    std::vector<Vector> m_Binomial;
    Vector m_Power, m_YPower;
};

// The normal kernel's sums at ascending points: the series of the current
// box kept until a point falls in another, the window by two indices.
class NormalSeriesSweep final : public MomentSweep {
public:
    NormalSeriesSweep(const KernelFunction& kernel, const SortedSample& sample, double h,
                      MomentOrders orders, std::size_t boxes)
        : m_Series(kernel, sample, h, orders, boxes), m_Window(sample, h, kernel.Reach()) {}

    void At(double x0, WindowMoments& m) override {
        const double box = m_Series.Box(x0);
        if (!m_HasBox || box != m_Box) {
            m_HasBox = true;
            m_Box = box;
            m_Series.Series(box, m_Current);
        }
        m_Series.Sums(m_Current, box, x0, m);
        m_Window.Advance(x0, m.first, m.last);
        m.distinct = m_Sample.Distinct(m.first, m.last);
    }

private:
    NormalSeries m_Series;
    ReachPointers m_Window;
    const SortedSample& m_Sample = m_Window.Sample();
    bool m_HasBox = false;
    double m_Box = 0.0;
    NormalSeries::BoxSeries m_Current;
};

// The normal kernel's sums at any points, from the series of every box of
// the data made at construction (points beyond the data get theirs on the
// way).
class NormalSeriesTable final : public MomentTable {
public:
    NormalSeriesTable(const KernelFunction& kernel, const SortedSample& sample, double h,
                      MomentOrders orders, std::size_t boxes)
        : m_Series(kernel, sample, h, orders, boxes), m_Boxes(boxes) {
        for (std::size_t k = 0; k < boxes; ++k) m_Series.Series(static_cast<double>(k), m_Boxes[k]);
    }

    void At(double x0, WindowMoments& m) const override {
        const double box = m_Series.Box(x0);
        if (box >= 0.0 && box < static_cast<double>(m_Boxes.size())) {
            m_Series.Sums(m_Boxes[static_cast<std::size_t>(box)], box, x0, m);
        } else {
            NormalSeries::BoxSeries beyond;
            m_Series.Series(box, beyond);
            m_Series.Sums(beyond, box, x0, m);
        }
        m_Series.Window(x0, m);
    }

private:
    NormalSeries m_Series;
    std::vector<NormalSeries::BoxSeries> m_Boxes;
};

// The work of the ways to the normal kernel's sums at `points` points, in
// multiply-adds weighted by their measured cost: each pair of a point and
// an observation within reach (an exponential and the powers), against
// every pair of boxes within reach and the series at each point.
bool NormalSeriesPays(const KernelFunction& kernel, const SortedSample& sample, double h,
                      MomentOrders orders, std::size_t points, double& boxes) {
    const std::size_t n = sample.Size();
    const int top = std::max({orders.s, orders.t, orders.b});
    if (n == 0 || !kernel.IsStandardNormal() || top > kMaxSeriesOrder) return false;
    const double range = sample.x.back() - sample.x.front();
    if (!(range / h < 1e6)) return false;
    boxes = std::floor(range / h) + 1.0;
    const double window = std::min(static_cast<double>(n),
                                   2.0 * kernel.Reach() * h * static_cast<double>(n) / range);
    const double direct = static_cast<double>(points) * window * 5.0 * (top + 4.0);
    const double series = boxes * (2.0 * kBoxReach + 1.0) *
                              ((kPointTerms + top) * kSourceTerms * 2.0 +
                               (orders.t >= 0 ? (kSquarePointTerms + top) * kSquareSourceTerms : 0.0)) +
                          static_cast<double>(n) * kPowersPerSource +
                          static_cast<double>(points) * (kSquarePointTerms + top) * (top + 1.0) * 3.0;
    return series < direct;
}

}  // namespace

int SortedSample::Distinct(std::size_t first, std::size_t last) const {
    if (first >= last) return 0;
    // distinctBefore counts a value at its first occurrence; a run that
    // starts inside a group of equal x still has that value.
    const int counted = distinctBefore[last] - distinctBefore[first];
    return first > 0 && x[first] == x[first - 1] ? counted + 1 : counted;
}

bool SortedSample::Unique(std::size_t i) const {
    return (i == 0 || x[i - 1] != x[i]) && (i + 1 >= x.size() || x[i + 1] != x[i]);
}

SortedSample SortSample(const std::vector<double>& x, const std::vector<double>& y) {
    SortedSample s;
    const std::size_t n = x.size();
    s.order.resize(n);
    std::iota(s.order.begin(), s.order.end(), std::size_t{0});
    std::stable_sort(s.order.begin(), s.order.end(),
                     [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    s.x.resize(n);
    s.y.resize(n);
    s.distinctBefore.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        s.x[i] = x[s.order[i]];
        s.y[i] = y[s.order[i]];
        const bool fresh = i == 0 || s.x[i] != s.x[i - 1];
        s.distinctBefore[i + 1] = s.distinctBefore[i] + (fresh ? 1 : 0);
    }
    return s;
}

void DirectMoments(const KernelFunction& kernel, const SortedSample& sample, double h, double x0,
                   MomentOrders orders, std::size_t first, std::size_t last, std::size_t skip,
                   WindowMoments& m) {
    ZeroSums(orders, m);
    m.first = first;
    m.last = last;
    m.distinct = 0;
    const int top = std::max({orders.s, orders.t, orders.b});
    double counted = 0.0;
    for (std::size_t j = first; j < last; ++j) {
        if (j == skip) continue;
        const double u = (sample.x[j] - x0) / h;
        const double w = kernel.Value(u) / h;
        if (w == 0.0) continue;
        if (w > 0.0 && (m.distinct == 0 || sample.x[j] != counted)) {
            ++m.distinct;
            counted = sample.x[j];
        }
        double power = w;
        for (int k = 0; k <= top; ++k, power *= u) {
            if (k <= orders.s) m.s[k] += power;
            if (k <= orders.t) m.t[k] += w * power;
            if (k <= orders.b) m.b[k] += sample.y[j] * power;
        }
    }
}

void ReachWindow(const KernelFunction& kernel, const SortedSample& sample, double h, double x0,
                 std::size_t& first, std::size_t& last) {
    const double reach = kernel.Reach();
    const auto begin = sample.x.begin();
    first = static_cast<std::size_t>(
        std::partition_point(begin, sample.x.end(),
                             [&](double xi) { return (xi - x0) / h < -reach; }) - begin);
    last = static_cast<std::size_t>(
        std::partition_point(begin + static_cast<std::ptrdiff_t>(first), sample.x.end(),
                             [&](double xi) { return (xi - x0) / h <= reach; }) - begin);
}

std::unique_ptr<MomentSweep> MakeMomentSweep(const KernelFunction& kernel,
                                             const SortedSample& sample, double h,
                                             MomentOrders orders, std::size_t points) {
    if (sample.Size() > 0 && !kernel.PolynomialPieces().empty() &&
        PolynomialSweep::PowerNeeded(kernel, orders) <= kMaxPrefixPower)
        return std::make_unique<PolynomialSweep>(kernel, sample, h, orders);
    double boxes = 0.0;
    if (NormalSeriesPays(kernel, sample, h, orders, points, boxes))
        return std::make_unique<NormalSeriesSweep>(kernel, sample, h, orders,
                                                   static_cast<std::size_t>(boxes));
    return nullptr;
}

std::unique_ptr<MomentTable> MakeMomentTable(const KernelFunction& kernel,
                                             const SortedSample& sample, double h,
                                             MomentOrders orders, std::size_t points) {
    double boxes = 0.0;
    if (NormalSeriesPays(kernel, sample, h, orders, points, boxes) && boxes <= kMaxTableBoxes)
        return std::make_unique<NormalSeriesTable>(kernel, sample, h, orders,
                                                   static_cast<std::size_t>(boxes));
    return nullptr;
}
