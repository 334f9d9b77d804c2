// The rule of thumb from blocked polynomial pilots: the smoother's default.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_constants.h"
#include "numeric/local_poly_fit.h"

namespace {

class ModFanGijbelsROTBandwidthSelector final : public BandwidthSelector {
protected:
    // h = C_(0,p') [ W sigma2 / (n theta) ]^(1/(2p'+3)), theta the mean squared
    // (p'+1)-th derivative of blocked polynomials of degree p'+3; no trimming.
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int degree,
                  const KernelFunction& kernel, double& h, std::string& error) const override {
        const int p = OddDegree(degree);
        double xmin = 0.0, xmax = 0.0, theta = 0.0, sigma2 = 0.0, C0 = 0.0;
        DataRange(x, xmin, xmax);
        if (!LPolyUtils::BlockedPolyFit(x, y, p + 3, p + 1, theta, sigma2, error) ||
            !LPolyUtils::LevelConstant(kernel, p, C0, error))
            return false;
        if (!(theta > 0.0)) {
            error = LPolyUtils::SelectionFailure(
                "the blocked pilot estimate of the squared derivative is 0");
            return false;
        }
        const double n = static_cast<double>(x.size());
        h = C0 * std::pow((xmax - xmin) * sigma2 / (n * theta), 1.0 / (2.0 * p + 3.0));
        return true;
    }
};

const bool kRegistered = RegisterBandwidthSelector<ModFanGijbelsROTBandwidthSelector>("ROT");

}  // namespace
