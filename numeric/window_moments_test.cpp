#include "numeric/window_moments.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernel_function.h"
#include "numeric/lpoly.h"
#include "numeric/numeric_testing.h"

namespace {

using Vector = std::vector<double>;
using numeric_testing::MakeKernel;

const char* const kKernels[] = {"GAUSSIAN", "EPANECHNIKOV", "BIWEIGHT", "COSINE",
                                "EPAN2",    "PARZEN",       "RECTANGLE", "TRIANGLE"};

// n points of a noisy sine on (0, 1), in an order that is not sorted and
// with every third x repeated, so that the sort and the ties are exercised.
SortedSample Fixture(int n) {
    Vector x, y;
    for (int i = 0; i < n; ++i) {
        const int k = (i * 7919) % n;
        const double u = (k - k % 3 + 0.5 + 0.3 * std::sin(7.3 * k)) / n;
        x.push_back(u);
        y.push_back(std::sin(6.283185307179586 * u) + 0.3 * std::sin(0.7 * k * k + 1.3 * k));
    }
    return SortSample(x, y);
}

// Sum of |w u^j| (or |w^2 u^j|, |w y u^j|), plus the same for one
// observation of full weight K(0)/h at |u| = 1: the scale of each sum,
// against which the rounding of a sweep is judged. (A kernel's polynomial
// pieces cancel near the support bound, so a window holding only
// observations there is summed to the accuracy of one full weight.)
struct Scales {
    Vector s, t, b;
};
Scales AbsoluteSums(const KernelFunction& kernel, const SortedSample& d, double h, double x0,
                    MomentOrders o, std::size_t first, std::size_t last) {
    const double peak = kernel.Value(0.0) / h;
    Scales a{Vector(o.s + 1, peak), Vector(o.t + 1, peak * peak), Vector(o.b + 1, peak)};
    for (std::size_t i = first; i < last; ++i) {
        const double u = (d.x[i] - x0) / h;
        const double w = kernel.Value(u) / h;
        double power = std::abs(w);
        for (int j = 0; j <= o.s; ++j, power *= std::abs(u)) {
            a.s[j] += power;
            if (j <= o.t) a.t[j] += std::abs(w) * power;
            if (j <= o.b) a.b[j] += std::abs(d.y[i]) * power;
        }
    }
    return a;
}

void ExpectClose(const Vector& got, const Vector& want, const Vector& scale, double tolerance,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t j = 0; j < got.size(); ++j)
        EXPECT_NEAR(got[j], want[j], tolerance * scale[j]) << what << "[" << j << "]";
}

TEST(MomentSweep, AgreesWithTheWeightsThemselves) {
    // Large enough that the prefix sums and the normal kernel's series are
    // the chosen ways at the wider bandwidths; the points run over the data
    // and beyond both ends.
    const SortedSample d = Fixture(3000);
    Vector points;
    for (int i = -20; i <= 1020; i += 7) points.push_back(i / 1000.0);
    int swept = 0;
    for (const char* name : kKernels) {
        const auto kernel = MakeKernel(name);
        ASSERT_TRUE(kernel);
        for (const double h : {0.003, 0.04, 0.3}) {
            for (const int p : {0, 1, 3}) {
                SCOPED_TRACE(std::string(name) + " h=" + std::to_string(h) + " p=" + std::to_string(p));
                const MomentOrders o{2 * p, 2 * p, p};
                auto sweep = MakeMomentSweep(*kernel, d, h, o, d.Size());
                if (!sweep) continue;  // the fits sum the weights themselves
                ++swept;
                WindowMoments fast, direct;
                for (const double x0 : points) {
                    sweep->At(x0, fast);
                    std::size_t first = 0, last = 0;
                    ReachWindow(*kernel, d, h, x0, first, last);
                    DirectMoments(*kernel, d, h, x0, o, first, last, last, direct);
                    const Scales a = AbsoluteSums(*kernel, d, h, x0, o, first, last);
                    SCOPED_TRACE(x0);
                    // Measured worst cases: 2e-11 for s and b, 1e-9 for t
                    // (the Parzen kernel's squared pieces at the highest power).
                    ExpectClose(fast.s, direct.s, a.s, 1e-10, "s");
                    ExpectClose(fast.t, direct.t, a.t, 5e-9, "t");
                    ExpectClose(fast.b, direct.b, a.b, 1e-10, "b");
                    EXPECT_EQ(fast.first, first);
                    EXPECT_EQ(fast.last, last);
                    EXPECT_EQ(fast.distinct, direct.distinct);
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
    // At least the six polynomial kernels at three bandwidths and the normal
    // kernel at the two wider ones, each for the three degrees, but for the
    // biweight kernel's cubic (its squared weight needs u^14).
    EXPECT_GE(swept, 6 * 3 * 3 - 3 + 2 * 3);
}

TEST(MomentSweep, NoneWhereTheWeightsThemselvesAreCheaperOrSafer) {
    const SortedSample d = Fixture(3000);
    const auto cosine = MakeKernel("COSINE");
    const auto normal = MakeKernel("GAUSSIAN");
    const auto epan = MakeKernel("EPANECHNIKOV");
    ASSERT_TRUE(cosine && normal && epan);
    EXPECT_FALSE(MakeMomentSweep(*cosine, d, 0.3, {2, 2, 1}, d.Size()));
    // A window of a few observations: the series would cost more.
    EXPECT_FALSE(MakeMomentSweep(*normal, d, 0.0005, {2, 2, 1}, d.Size()));
    // Orders beyond those whose sums keep their digits.
    EXPECT_FALSE(MakeMomentSweep(*normal, d, 0.3, {10, 10, 5}, d.Size()));
    EXPECT_FALSE(MakeMomentSweep(*epan, d, 0.3, {10, 10, 5}, d.Size()));
    EXPECT_TRUE(MakeMomentSweep(*epan, d, 0.3, {6, 6, 3}, d.Size()));
}

TEST(SortedSample, SortsStablyAndCountsDistinctValues) {
    const SortedSample s = SortSample({3.0, 1.0, 2.0, 1.0, 3.0}, {30.0, 10.0, 20.0, 11.0, 31.0});
    EXPECT_EQ(s.x, (Vector{1.0, 1.0, 2.0, 3.0, 3.0}));
    EXPECT_EQ(s.y, (Vector{10.0, 11.0, 20.0, 30.0, 31.0}));  // ties keep their order
    EXPECT_EQ(s.order, (std::vector<std::size_t>{1, 3, 2, 0, 4}));
    EXPECT_EQ(s.Distinct(0, 5), 3);
    EXPECT_EQ(s.Distinct(1, 4), 3);  // starts inside the pair at 1
    EXPECT_EQ(s.Distinct(1, 2), 1);
    EXPECT_EQ(s.Distinct(2, 2), 0);
    EXPECT_FALSE(s.Unique(0));
    EXPECT_TRUE(s.Unique(2));
    EXPECT_FALSE(s.Unique(4));
}

}  // namespace
