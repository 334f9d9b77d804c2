// Kernel-weighted power sums of data sorted by x, at ascending points: the
// moments from which the local polynomial fits of the bandwidth selectors
// are solved, each from the observations within the kernel's reach, at a
// cost per point that does not grow with the number of observations.
//
// At a point x0 with bandwidth h, u_i = (x_i - x0)/h and w_i = K(u_i)/h.
// The sums are in units of h: s[j] = sum w_i u_i^j, t[j] = sum w_i^2 u_i^j
// and b[j] = sum w_i y_i u_i^j, so a local coefficient beta_j of (x - x0)^j
// is the one of u^j divided by h^j.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class KernelFunction;

// Data in ascending order of x, from a stable sort (sorted input keeps its
// order). order[i] is the input index of x[i]; distinctBefore[i] counts the
// different values among x[0] .. x[i-1] (n + 1 entries).
struct SortedSample {
    std::vector<double> x, y;
    std::vector<std::size_t> order;
    std::vector<int> distinctBefore;

    std::size_t Size() const { return x.size(); }
    // The number of different x among observations first .. last - 1.
    int Distinct(std::size_t first, std::size_t last) const;
    // True when no other observation has the x of observation i.
    bool Unique(std::size_t i) const;
};

// x and y of one length.
SortedSample SortSample(const std::vector<double>& x, const std::vector<double>& y);

// The highest power of each sum; -1 leaves a sum out.
struct MomentOrders {
    int s = 0, t = -1, b = 0;
};

// The sums at one point; [first, last) are the observations within the
// kernel's reach and distinct the number of different x among them (for a
// bounded kernel, those of positive weight).
struct WindowMoments {
    std::vector<double> s, t, b;
    std::size_t first = 0, last = 0;
    int distinct = 0;
};

// The sums at a run of ascending points. A sweep keeps references to the
// kernel and the sample, which must outlive it.
class MomentSweep {
public:
    virtual ~MomentSweep() = default;
    // The sums at x0 (finite), which must not be below the previous point.
    virtual void At(double x0, WindowMoments& m) = 0;
};

// The sums at any points, in any order, from tables made once.
class MomentTable {
public:
    virtual ~MomentTable() = default;
    virtual void At(double x0, WindowMoments& m) const = 0;
};

// A sweep that is cheaper than the weights themselves for this kernel,
// bandwidth (finite, positive) and these orders, over about `points`
// ascending points: prefix sums of powers for a kernel made of polynomial
// pieces, series about a few centres for the normal kernel where the
// windows are wide. Null where neither applies or pays: other kernels, high
// orders (where the sums would lose digits) and narrow windows; the caller
// then sums the weights of the observations within reach.
std::unique_ptr<MomentSweep> MakeMomentSweep(const KernelFunction& kernel,
                                             const SortedSample& sample, double h,
                                             MomentOrders orders, std::size_t points);

// A table for about `points` points where that is cheaper than the weights
// themselves: the normal kernel's series where its windows are wide (at
// most 10^4 bandwidths across the data); null otherwise.
std::unique_ptr<MomentTable> MakeMomentTable(const KernelFunction& kernel,
                                             const SortedSample& sample, double h,
                                             MomentOrders orders, std::size_t points);

// The sums at x0 from the weights themselves over observations first ..
// last - 1, leaving out observation skip (any index out of that range leaves
// none out); m.first, m.last and m.distinct describe the observations used.
void DirectMoments(const KernelFunction& kernel, const SortedSample& sample, double h, double x0,
                   MomentOrders orders, std::size_t first, std::size_t last, std::size_t skip,
                   WindowMoments& m);

// The observations within the kernel's reach of x0, |x_i - x0| <= h Reach(),
// found by bisection.
void ReachWindow(const KernelFunction& kernel, const SortedSample& sample, double h, double x0,
                 std::size_t& first, std::size_t& last);
