/*
 * Turns kernel moments into bandwidth constants, and the constants into a rule-of-thumb bandwidth.
 * Moments fill the matrices S and S*, S is inverted, and the variance and bias constants V and B
 * are read off row and column v of the products. The public constants combine V and B under a root
 * whose order follows from the degree p. Each step returns false at the first failure and leaves
 * the message of that step in error, so callers chain the calls with || and must not use the
 * outputs after a failure.
 */
#include "numeric/kernel_constants.h"

#include <algorithm>
#include <cmath>

#include "numeric/kernel_function.h"
#include "numeric/linear_algebra.h"
#include "numeric/local_poly_fit.h"

namespace LPolyUtils {
namespace {

using Matrix = std::vector<std::vector<double>>;

// The orders must be checked before any matrix is built, since v indexes a row of a (p+1) by (p+1)
// matrix and p sets its size. The caller's name goes into the message.
bool CheckOrders(int p, int v, const char* name, std::string& error) {
    if (p < 0 || v < 0 || v > p) {
        error = std::string("Err: ") + name + ": needs 0 <= v <= p, not v = " + std::to_string(v) +
                " and p = " + std::to_string(p);
        return false;
    }
    return true;
}

// Fails when the bias constant vanishes: for a symmetric kernel exactly when
// p - v is even (an even degree for the level), where the optimal bandwidth
// has no finite value.
bool CheckBias(double B, int p, int v, const char* name, std::string& error) {
    // Parity is tested as well as B itself, because rounding in the inverse can leave a tiny
    // nonzero B where the exact value is 0, and dividing by its square would give a huge
    // bandwidth.
    if ((p - v) % 2 != 0 && B != 0.0 && std::isfinite(B)) return true;
    error = SelectionFailure(std::string(name) + ": the bias constant B(" + std::to_string(v) + "," +
                             std::to_string(p) + ") is 0 (p - v is even)");
    return false;
}

// Gives 1 for k = 0 and k = 1, where the loop does not run; the product is kept in double, so it
// does not overflow an int.
double Factorial(int k) {
    double f = 1.0;
    for (int i = 2; i <= k; ++i) f *= i;
    return f;
}

// (S^-1 c_p) row v and c_p itself.
bool BiasParts(const KernelFunction& kernel, int p, Matrix& Sinv, std::vector<double>& c,
               std::string& error) {
    // The range p+1 .. 2p+1 has p+1 entries, one for each column of Sinv.
    return InverseMomentMatrix(kernel, p, Sinv, error) && Svec(kernel, p + 1, 2 * p + 1, c, error);
}

}  // namespace

bool Svec(const KernelFunction& kernel, int jlo, int jhi, std::vector<double>& out,
          std::string& error) {
    // A length of exactly 0 passes and yields an empty vector; only a negative length is refused,
    // before it could be converted to a huge unsigned size.
    if (jhi - jlo + 1 < 0) {
        error = "Svec: JLO > JHI";
        return false;
    }
    out.assign(jhi - jlo + 1, 0.0);
    for (int i = 0; i <= jhi - jlo; ++i)
        if (!kernel.IntK(jlo + i, out[i], error)) return false;
    return true;
}

bool KernelMomentMatrix(const KernelFunction& kernel, int p, Matrix& S, std::string& error) {
    // The matrix is resized and cleared here, so a caller may pass one left over from another
    // degree.
    S.assign(p + 1, std::vector<double>(p + 1, 0.0));
    for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= p; ++j)
            if (!kernel.IntK(i + j, S[i][j], error)) return false;
    return true;
}

bool KernelSquareMomentMatrix(const KernelFunction& kernel, int p, Matrix& Sstar,
                              std::string& error) {
    Sstar.assign(p + 1, std::vector<double>(p + 1, 0.0));
    for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= p; ++j)
            if (!kernel.IntK2(i + j, Sstar[i][j], error)) return false;
    return true;
}

bool InverseMomentMatrix(const KernelFunction& kernel, int p, Matrix& Sinv, std::string& error) {
    // Sinv first receives S and is then inverted in place, so after a failure it may hold moments
    // and not an inverse.
    if (!KernelMomentMatrix(kernel, p, Sinv, error)) return false;
    // No right-hand sides are solved for; only the inverse is wanted.
    Matrix none;
    return gaussj(Sinv, none, error);
}

bool EquivalentKernelVariance(const KernelFunction& kernel, int p, int v, double& V,
                              std::string& error) {
    if (!CheckOrders(p, v, "EquivalentKernelVariance", error)) return false;
    Matrix Sinv, Sstar;
    if (!InverseMomentMatrix(kernel, p, Sinv, error) ||
        !KernelSquareMomentMatrix(kernel, p, Sstar, error))
        return false;
    V = 0.0;
    // This is the [v][v] entry of S^-1 S* S^-1, summed directly without forming the product. For
    // the Gaussian with p = 1 and v = 0, S is the identity and V is just nu_0 = 0.2821.
    for (int a = 0; a <= p; ++a)
        for (int b = 0; b <= p; ++b) V += Sinv[v][a] * Sstar[a][b] * Sinv[b][v];
    return true;
}

bool EquivalentKernelBias(const KernelFunction& kernel, int p, int v, double& B,
                          std::string& error) {
    if (!CheckOrders(p, v, "EquivalentKernelBias", error)) return false;
    Matrix Sinv;
    std::vector<double> c;
    if (!BiasParts(kernel, p, Sinv, c, error)) return false;
    B = 0.0;
    for (int k = 0; k <= p; ++k) B += Sinv[v][k] * c[k];
    return true;
}

bool AsymptoticConstant(const KernelFunction& kernel, int p, int v, double& C,
                        std::string& error) {
    double V = 0.0, B = 0.0;
    // The variance comes first, so bad orders are reported under the name
    // EquivalentKernelVariance. CheckBias has to follow the bias call because it reads B, and has
    // to precede the division by B * B.
    if (!EquivalentKernelVariance(kernel, p, v, V, error) ||
        !EquivalentKernelBias(kernel, p, v, B, error) ||
        !CheckBias(B, p, v, "AsymptoticConstant", error))
        return false;
    const double F = Factorial(p + 1);
    // For the Gaussian with p = 1 and v = 0: F = 2, so 1 * (4 / 2) / 2 * 0.2821 / 1 = 0.2821, and
    // its fifth root is C = 0.7764.
    const double base = (2.0 * v + 1.0) * (F * F / 2.0) / (p + 1.0 - v) * V / (B * B);
    C = std::pow(base, 1.0 / (2.0 * p + 3.0));
    return true;
}

bool LevelConstant(const KernelFunction& kernel, int p, double& C, std::string& error) {
    return AsymptoticConstant(kernel, p, 0, C, error);
}

bool LocalLinearConstant(const KernelFunction& kernel, double& C, std::string& error) {
    return AsymptoticConstant(kernel, 1, 0, C, error);
}

bool CurvaturePilotConstant(const KernelFunction& kernel, double theta24, double& C2,
                            std::string& error) {
    double V = 0.0, B = 0.0;
    if (!EquivalentKernelVariance(kernel, 3, 2, V, error) ||
        !EquivalentKernelBias(kernel, 3, 2, B, error) ||
        !CheckBias(B, 3, 2, "CurvaturePilotConstant", error))
        return false;
    // A theta24 of exactly 0 takes the 30 branch.
    const double k = theta24 < 0.0 ? 12.0 : 30.0;
    C2 = std::pow(4.0 * V * k / (2.0 * B), 1.0 / 7.0);
    return true;
}

bool VariancePilotConstant(const KernelFunction& kernel, double& C3, std::string& error) {
    double kappa = 0.0, B = 0.0;
    // The kernel must supply IntKConv2 here in addition to its moments, unlike the constants
    // above.
    if (!kernel.IntKConv2(kappa, error) || !EquivalentKernelBias(kernel, 1, 0, B, error) ||
        !CheckBias(B, 1, 0, "VariancePilotConstant", error))
        return false;
    C3 = std::pow(4.0 * kappa / ((B * B) * (B * B)), 1.0 / 9.0);
    return true;
}

bool RSCAdjustment(const KernelFunction& kernel, int p, int v, double& factor,
                   std::string& error) {
    double V0 = 0.0, Vv = 0.0, Bv = 0.0, mu2p2 = 0.0, mu0 = 0.0;
    Matrix Sinv;
    std::vector<double> c;
    // V0 is the variance constant of the level fit, so the ratio Vv / V0 is 1 when v = 0.
    // BiasParts is called again, although the bias call used it, because Q needs the whole inverse
    // and c.
    if (!EquivalentKernelVariance(kernel, p, 0, V0, error) ||
        !EquivalentKernelVariance(kernel, p, v, Vv, error) ||
        !EquivalentKernelBias(kernel, p, v, Bv, error) || !BiasParts(kernel, p, Sinv, c, error) ||
        !kernel.IntK(2 * p + 2, mu2p2, error) || !kernel.IntK(0, mu0, error) ||
        !CheckBias(Bv, p, v, "RSCAdjustment", error))
        return false;
    // Q = c' S^-1 c, so mu2p2 - Q is the kernel-weighted squared remainder of u^(p+1) after its
    // best fit by a polynomial of degree p. For the Gaussian with p = 1 it is 3 - 1 = 2.
    double Q = 0.0;
    for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= p; ++j) Q += c[i] * Sinv[i][j] * c[j];
    const double base =
        (2.0 * v + 1.0) / (p + 1.0 - v) * Vv / V0 * (mu2p2 - Q) / mu0 / (Bv * Bv);
    factor = std::pow(base, 1.0 / (2.0 * p + 3.0));
    return true;
}

bool ROTBandwidth(int v, int p, const std::vector<double>& x, const std::vector<double>& d,
                  double sigma2, const KernelFunction& kernel, double& h, std::string& error) {
    if (x.empty()) {
        error = SelectionFailure("ROTBandwidth: no observations");
        return false;
    }
    if (d.size() != x.size()) {
        error = "Err: ROTBandwidth: x and d must have same size";
        return false;
    }
    // The extremes are searched for because x need not be sorted.
    double xmin = x[0], xmax = x[0];
    for (const double value : x) {
        xmin = std::min(xmin, value);
        xmax = std::max(xmax, value);
    }
    const double g = 0.05 * (xmax - xmin);
    const double lo = xmin + g, hi = xmax - g;
    double C = 0.0;
    if (!AsymptoticConstant(kernel, p, v, C, error)) return false;
    double T = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (lo <= x[i] && x[i] <= hi) T += d[i] * d[i];
    // Written as a negation so that a NaN sum is refused along with 0; T is the divisor below.
    if (!(T > 0.0)) {
        error = SelectionFailure("ROTBandwidth: the pilot derivative estimates are all 0");
        return false;
    }
    h = C * std::pow((hi - lo) * sigma2 / T, 1.0 / (2.0 * p + 3.0));
    return true;
}

}  // namespace LPolyUtils
