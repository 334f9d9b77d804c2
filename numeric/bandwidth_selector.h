// Bandwidth selectors: each chooses one global bandwidth of the local
// polynomial smoother from the data, the degree and the kernel.
//
// Fourteen methods are registered by name in BandwidthSelectorFactory:
//   "CV"      leave-one-out cross-validation
//   "FG_ROT"  Fan-Gijbels rule of thumb (global polynomial pilot)
//   "IROT"    iterated rule of thumb (local polynomial pilots)
//   "RSW_ROT", "DPI", "STE"  Ruppert-Sheather-Wand rule of thumb, direct
//             plug-in and solve-the-equation (local linear only)
//   "ROT"     rule of thumb from blocked polynomial pilots (the smoother's default)
//   "GCV", "SHI", "AIC", "FPE", "T"  penalised average squared error
//   "RSC"     residual squares criterion of Fan and Gijbels
//   "MSE"     minimum estimated mean squared error
// Create one with CreateBandwidthSelector (numeric/lpoly.h); the caller owns
// it. A selector keeps no reference to the data once Select returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "numeric/window_moments.h"
#include "store/method_family.h"

class KernelFunction;

// The largest polynomial degree a selector or the smoother accepts; the
// pilots of the iterated rule of thumb fit degree p + 9.
constexpr int kMaxLocalDegree = 50;

// A degree from 0 to kMaxLocalDegree; fails with "Degree must be
// non-negative" or "Err: Degree must be at most 50".
bool CheckLocalDegree(int degree, std::string& error);

class BandwidthSelector {
public:
    virtual ~BandwidthSelector() = default;

    // Computes and keeps the bandwidth for these data, degree and kernel.
    // Checks first, for every method: the degree (0 to kMaxLocalDegree, and
    // the method's own test), then that x and y have one length, are not
    // empty, hold only finite numbers and that not all x are equal; a
    // selected bandwidth that is not finite and positive is refused. These
    // failures read "Err: Cannot select a bandwidth: " and the cause. On
    // failure the kept bandwidth is unchanged.
    bool Select(const std::vector<double>& x, const std::vector<double>& y, int degree,
                const KernelFunction& kernel, std::string& error);
    // The kept bandwidth (1.0 before a successful Select) at any x0.
    virtual bool GetBandwidth(double x0, double& h, std::string& error) const;

protected:
    // The method's test of the degree; the base accepts 0 .. kMaxLocalDegree
    // ("Degree must be non-negative" below).
    virtual bool CheckDegree(int degree, std::string& error) const;
    // The method itself, on data that passed the checks of Select.
    virtual bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                          const KernelFunction& kernel, double& h, std::string& error) const = 0;

private:
    double m_Bandwidth = 1.0;
};

// The family registry: upper-case name to creator, created on first use.
using BandwidthSelectorFamily = MethodFamily<BandwidthSelector>;
inline NameRegistry<BandwidthSelector>& BandwidthSelectorFactory() { return BandwidthSelectorFamily::Registry(); }

template <class Derived>
bool RegisterBandwidthSelector(const char* name,
                               const SourceSite& where = SourceSite::current()) {
    return BandwidthSelectorFamily::Register<Derived>(name, where);
}

// The data checks of Select, for the methods that can also be called
// directly: one length, not empty, finite, not all x equal.
bool CheckSelectionData(const std::vector<double>& x, const std::vector<double>& y,
                        std::string& error);

// The smallest and the largest x (x not empty).
void DataRange(const std::vector<double>& x, double& xmin, double& xmax);

// The bandwidth minimising criterion by golden-section search from lower,
// the midpoint of lower and upper, and upper, to the relative tolerance tol
// (SearchInterval, numeric/line_search.h). A failed fit inside the criterion
// makes its value NaN and the search goes on, shrinking towards lower.
double SearchBandwidth(const std::function<double(double)>& criterion, double lower,
                       double upper, double tol);

// The sorted observations strictly more than 5 per cent of the range inside
// both ends, x_min + W/20 < x < x_max - W/20: first .. last - 1 (x not
// empty), the points the penalised and cross-validation criteria sum over.
void InsideMargins(const SortedSample& sample, std::size_t& first, std::size_t& last);

// k equally spaced points from the smallest to the largest x, k being the
// number of distinct x values (one point xmin when k = 1).
std::vector<double> EvaluationGrid(const std::vector<double>& x);

// Copies of x and y without observation i; fails with "Dataset too small to
// leave one out" for fewer than 2 observations.
bool LeaveOneOut(const std::vector<double>& x, const std::vector<double>& y, std::size_t i,
                 std::vector<double>& xOut, std::vector<double>& yOut, std::string& error);

// Penalised average squared error: GCV (index 0), SHI (1), AIC (2), FPE (3)
// and T (4); the criterion sums Penalty(hat value) (y_i - m(x_i))^2 over the
// observations more than 5 per cent of the range inside both ends and
// divides by all n.
class ASEBandwidthSelector : public BandwidthSelector {
public:
    // Any index is accepted; one outside 0 .. 4 gives the GCV penalty.
    bool SetCriterion(int index, std::string& error);
    // The penalty of a hat value u: 1/(1-u)^2, 1 + 2u, exp(2u),
    // (1+u)/(1-u), 1/(1-2u).
    static double Penalty(int index, double u);

protected:
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string& error) const override;

private:
    int m_Criterion = 0;
};

// The residual squares criterion: the bandwidth minimising the sum of
// RSCAtPoint over the evaluation grid, times RSCAdjustment.
class RSCBandwidthSelector : public BandwidthSelector {
public:
    // The bandwidth of degree p for the v-th derivative on this grid.
    static bool SelectForDerivative(const std::vector<double>& x, const std::vector<double>& y,
                                    const KernelFunction& kernel, int p, int v,
                                    const std::vector<double>& grid, double& h,
                                    std::string& error);

protected:
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string& error) const override;
};

// The bandwidth minimising the estimated mean squared error of the v-th
// local coefficient summed over the evaluation grid, with bias and variance
// from residual-squares pilots of degree p + a (derivative 0, a = 2).
class MSEBandwidthSelector : public BandwidthSelector {
public:
    static bool SelectForDerivative(const std::vector<double>& x, const std::vector<double>& y,
                                    const KernelFunction& kernel, int p, int v, int a,
                                    const std::vector<double>& grid, double& h,
                                    std::string& error);

protected:
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string& error) const override;
};

// Fan and Gijbels' rule of thumb with a global polynomial pilot of degree
// p' + 3 (p' the odd degree p or p + 1).
class FanGijbelsROTBandwidthSelector : public BandwidthSelector {
public:
    // Least squares of y on the polynomial of degree q in (x - x0);
    // sigma2 = RSS / (n - q - 1).
    static bool GlobalPolyFit(const std::vector<double>& x, const std::vector<double>& y, int q,
                              double x0, std::vector<double>& beta, double& sigma2,
                              std::string& error);
    // The same fit by SVD, zeroing singular values below threshold times
    // the largest.
    static bool GlobalPolyFitSvd(const std::vector<double>& x, const std::vector<double>& y,
                                 double threshold, int q, double x0, std::vector<double>& beta,
                                 double& sigma2, std::string& error);

protected:
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string& error) const override;
};

// p' = p for odd p and p + 1 for even p: the rules of thumb always work with
// an odd degree.
inline int OddDegree(int p) { return p % 2 != 0 ? p : p + 1; }
