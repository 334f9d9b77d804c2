// Fan and Gijbels' rule of thumb with a global polynomial pilot.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_constants.h"
#include "numeric/linear_algebra.h"
#include "numeric/local_poly_fit.h"

namespace {

// Both global fits call this before they build anything. With q + 1 coefficients, n observations
// leave n - q - 1 degrees of freedom, the divisor of sigma2, so n = 5 with q = 4 is refused and n
// = 6 passes.
bool CheckGlobalFit(const std::vector<double>& x, const std::vector<double>& y, int q,
                    std::string& error) {
    if (x.size() != y.size()) {
        error = "Err: GlobalPolyFit: x and y must have same size";
        return false;
    }
    if (q < 0) {
        error = "Err: GlobalPolyFit: the degree must be non-negative";
        return false;
    }
    // Converting n to double first lets a short sample go negative: n = 3 and q = 4 give -2, where
    // unsigned arithmetic would wrap to a huge positive count and pass the test.
    const double denominator = static_cast<double>(x.size()) - q - 1.0;
    if (!(denominator > 0.0)) {
        error = LPolyUtils::SelectionFailure("GlobalPolyFit: n - q - 1 is not positive");
        return false;
    }
    return true;
}

// The product is kept in double because 13! no longer fits a 32-bit int; a k of 0 or 1 skips the
// loop and gives 1.
double Factorial(int k) {
    double f = 1.0;
    for (int i = 2; i <= k; ++i) f *= i;
    return f;
}

}  // namespace

// beta[j] belongs to (x - x0)^j. beta is reset before the solve, so a failed solve can leave it
// changed while sigma2 keeps its old value.
bool FanGijbelsROTBandwidthSelector::GlobalPolyFit(const std::vector<double>& x,
                                                   const std::vector<double>& y, int q, double x0,
                                                   std::vector<double>& beta, double& sigma2,
                                                   std::string& error) {
    if (!CheckGlobalFit(x, y, q, error)) return false;
    const auto design = LPolyUtils::DesignMatrix(x, q, x0);
    beta.assign(q + 1, 0.0);
    if (!LSQSolve(design, y, beta, error)) return false;
    double rss = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double fitted = 0.0;
        for (int j = 0; j <= q; ++j) fitted += beta[j] * design[i][j];
        rss += (y[i] - fitted) * (y[i] - fitted);
    }
    sigma2 = rss / (static_cast<double>(x.size()) - q - 1.0);
    return true;
}

bool FanGijbelsROTBandwidthSelector::GlobalPolyFitSvd(const std::vector<double>& x,
                                                      const std::vector<double>& y,
                                                      double threshold, int q, double x0,
                                                      std::vector<double>& beta, double& sigma2,
                                                      std::string& error) {
    if (!CheckGlobalFit(x, y, q, error)) return false;
    auto design = LPolyUtils::DesignMatrix(x, q, x0);
    // y is const, so the solver works on a copy and hands it back as the residuals; no fitted
    // values are needed below.
    std::vector<double> residuals = y;
    std::vector<std::vector<double>> pseudoInverse;
    if (!SolveSvdGeneral(design, residuals, threshold, beta, pseudoInverse, error)) return false;
    double rss = 0.0;
    for (const double r : residuals) rss += r * r;
    sigma2 = rss / (static_cast<double>(x.size()) - q - 1.0);
    return true;
}

// A global polynomial of degree p' + 3 in x gives sigma2 and the (p'+1)-th
// derivative at each x_i, which the rule-of-thumb formula turns into h.
bool FanGijbelsROTBandwidthSelector::DoSelect(const std::vector<double>& x,
                                              const std::vector<double>& y, int degree,
                                              const KernelFunction& kernel, double& h,
                                              std::string& error) const {
    const int p = OddDegree(degree);
    std::vector<double> b;
    double sigma2 = 0.0;
    // Centring at 0 makes b the coefficients of plain powers of x, which the derivative below
    // relies on.
    if (!GlobalPolyFit(x, y, p + 3, 0.0, b, sigma2, error)) return false;
    std::vector<double> d(x.size());
    // After p + 1 differentiations the terms below x^(p+1) vanish and three remain. For p = 1 the
    // quartic gives 2 b[2] + 6 b[3] x + 12 b[4] x^2.
    for (std::size_t i = 0; i < x.size(); ++i)
        d[i] = Factorial(p + 1) * b[p + 1] + Factorial(p + 2) * b[p + 2] * x[i] +
               Factorial(p + 3) / 2.0 * b[p + 3] * x[i] * x[i];
    return LPolyUtils::ROTBandwidth(0, p, x, d, sigma2, kernel, h, error);
}

namespace {
const bool kRegistered = RegisterBandwidthSelector<FanGijbelsROTBandwidthSelector>("FG_ROT");
}  // namespace
