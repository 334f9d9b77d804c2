// The iterated rule of thumb: two local polynomial pilots in place of the
// global one of Fan and Gijbels.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_constants.h"
#include "numeric/kernel_function.h"
#include "numeric/local_poly_fit.h"

namespace {

class IROTBandwidthSelector final : public BandwidthSelector {
protected:
    // g0 = W / sqrt(mu2) gives a degree p'+8 pilot of derivative p'+5, whose
    // rule-of-thumb bandwidth g1 (derivative p'+1, degree p'+4) gives the
    // pilot of derivative p'+1 that the final rule of thumb uses.
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string& error) const override {
        const int p = OddDegree(degree);
        double mu2 = 0.0;
        if (!kernel.IntK(2, mu2, error)) return false;
        const SortedSample sample = SortSample(x, y);
        const double g0 = (sample.x.back() - sample.x.front()) / std::sqrt(mu2);
        std::vector<double> d;
        double sigma2 = 0.0, g1 = 0.0;
        return LPolyUtils::LocalDerivativesAndVariance(kernel, sample, p + 8, p + 5, g0, d, sigma2,
                                                       error) &&
               LPolyUtils::ROTBandwidth(p + 1, p + 4, sample.x, d, sigma2, kernel, g1, error) &&
               LPolyUtils::LocalDerivativesAndVariance(kernel, sample, p + 4, p + 1, g1, d,
                                                       sigma2, error) &&
               LPolyUtils::ROTBandwidth(0, p, sample.x, d, sigma2, kernel, h, error);
    }
};

const bool kRegistered = RegisterBandwidthSelector<IROTBandwidthSelector>("IROT");

}  // namespace
