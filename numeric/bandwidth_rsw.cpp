// The Ruppert-Sheather-Wand bandwidths of local linear regression: rule of
// thumb, direct plug-in and solve-the-equation. All three start from blocked
// quartic pilots of sigma^2, theta22 = mean m''^2 and theta24 = mean m'' m''''.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_constants.h"
#include "numeric/local_poly_fit.h"

namespace {

using LPolyUtils::SelectionFailure;

// The data sorted once, their summaries and the quartic pilots shared by
// the three methods.
struct QuarticPilots {
    SortedSample sample;
    double xmin = 0.0, xmax = 0.0, width = 0.0, n = 0.0;
    double theta22 = 0.0, theta24 = 0.0, sigma2 = 0.0;
};

bool FitQuarticPilots(const std::vector<double>& x, const std::vector<double>& y,
                      QuarticPilots& q, std::string& error) {
    q.sample = SortSample(x, y);
    q.xmin = q.sample.x.front();
    q.xmax = q.sample.x.back();
    q.width = q.xmax - q.xmin;
    q.n = static_cast<double>(x.size());
    return LPolyUtils::BlockedQuarticFit(q.sample, q.theta22, q.theta24, q.sigma2, error);
}

// A pilot that must be positive before it divides or serves as a bandwidth.
bool CheckPilot(double value, const char* what, std::string& error) {
    if (value > 0.0 && std::isfinite(value)) return true;
    error = SelectionFailure(std::string("the pilot ") + what + " " + std::to_string(value) +
                             " is not positive");
    return false;
}

// C1 [ W sigma2 / (n theta22) ]^(1/5): the optimal local linear bandwidth.
bool LocalLinearRule(const KernelFunction& kernel, const QuarticPilots& q, double sigma2,
                     double theta22, double& h, std::string& error) {
    double C1 = 0.0;
    if (!CheckPilot(theta22, "estimate of theta22", error) ||
        !LPolyUtils::LocalLinearConstant(kernel, C1, error))
        return false;
    h = C1 * std::pow(q.width * sigma2 / (q.n * theta22), 0.2);
    return true;
}

// theta22 from a local cubic estimate of m'' with pilot bandwidth g, trimmed
// by the fraction trim of the range at each end.
bool CurvatureEstimate(const KernelFunction& kernel, const QuarticPilots& q, double g,
                       double trim, double& theta22, std::string& error) {
    std::vector<double> d;
    double unused = 0.0;
    return CheckPilot(g, "curvature bandwidth", error) &&
           LPolyUtils::LocalDerivativesAndVariance(kernel, q.sample, 3, 2, g, d, unused, error) &&
           LPolyUtils::ThetaEstimator(q.sample.x, d, d, q.xmin, q.xmax, trim, theta22, error);
}

// The direct plug-in: theta22 from a local cubic with the curvature pilot,
// sigma2 from a local linear fit with the variance pilot.
struct PlugIn {
    double h = 0.0, sigma2 = 0.0, C1 = 0.0, C2 = 0.0;
};

bool DirectPlugIn(const KernelFunction& kernel, const QuarticPilots& q, PlugIn& result,
                  std::string& error) {
    if (!LPolyUtils::CurvaturePilotConstant(kernel, q.theta24, result.C2, error)) return false;
    if (q.theta24 == 0.0) {
        error = SelectionFailure("the pilot estimate of theta24 is 0");
        return false;
    }
    const double g =
        result.C2 * std::pow(q.width * q.sigma2 / (q.n * std::abs(q.theta24)), 1.0 / 7.0);
    double theta22 = 0.0, C3 = 0.0;
    if (!CurvatureEstimate(kernel, q, g, 0.05, theta22, error) ||
        !CheckPilot(theta22, "estimate of theta22", error) ||
        !LPolyUtils::VariancePilotConstant(kernel, C3, error))
        return false;
    const double nTheta = q.n * theta22;
    const double lambda =
        C3 * std::pow(q.sigma2 * q.sigma2 * q.width / (nTheta * nTheta), 1.0 / 9.0);
    std::vector<double> unused;
    if (!CheckPilot(lambda, "variance bandwidth", error) ||
        !LPolyUtils::LocalDerivativesAndVariance(kernel, q.sample, 1, 0, lambda, unused,
                                                 result.sigma2, error) ||
        !LPolyUtils::LocalLinearConstant(kernel, result.C1, error))
        return false;
    return LocalLinearRule(kernel, q, result.sigma2, theta22, result.h, error);
}

// The three methods apply to local linear fits only: p' = 1, so p is 0 or 1.
class RswBandwidthSelector : public BandwidthSelector {
protected:
    explicit RswBandwidthSelector(const char* method) : m_Method(method) {}

    bool CheckDegree(int degree, std::string& error) const override {
        if (!BandwidthSelector::CheckDegree(degree, error)) return false;
        if (OddDegree(degree) == 1) return true;
        error = std::string("Ruppert-Sheather-Wand ") + m_Method +
                " method only applies to local linear least squares (p=1)";
        return false;
    }

private:
    const char* m_Method;
};

class RuppertSheatherWandROTBandwidthSelector final : public RswBandwidthSelector {
public:
    RuppertSheatherWandROTBandwidthSelector() : RswBandwidthSelector("ROT") {}

protected:
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int,
                  const KernelFunction& kernel, double& h, std::string& error) const override {
        QuarticPilots q;
        return FitQuarticPilots(x, y, q, error) &&
               LocalLinearRule(kernel, q, q.sigma2, q.theta22, h, error);
    }
};

class RuppertSheatherWandDPIBandwidthSelector final : public RswBandwidthSelector {
public:
    RuppertSheatherWandDPIBandwidthSelector() : RswBandwidthSelector("DPI") {}

protected:
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int,
                  const KernelFunction& kernel, double& h, std::string& error) const override {
        QuarticPilots q;
        PlugIn plugIn;
        if (!FitQuarticPilots(x, y, q, error) || !DirectPlugIn(kernel, q, plugIn, error))
            return false;
        h = plugIn.h;
        return true;
    }
};

class RuppertSheatherWandSTEBandwidthSelector final : public RswBandwidthSelector {
public:
    RuppertSheatherWandSTEBandwidthSelector() : RswBandwidthSelector("STE") {}

protected:
    // From the plug-in bandwidth, 11 passes of h <- rule(theta22(g(h))) with
    // g = K h^(5/7), the curvature pilot expressed through h; no trimming.
    bool DoSelect(const std::vector<double>& x, const std::vector<double>& y, int,
                  const KernelFunction& kernel, double& h, std::string& error) const override {
        QuarticPilots q;
        PlugIn plugIn;
        if (!FitQuarticPilots(x, y, q, error) || !DirectPlugIn(kernel, q, plugIn, error) ||
            !CheckPilot(q.theta22, "estimate of theta22", error))
            return false;
        const double t = std::pow(q.theta22 / std::abs(q.theta24), 1.0 / 7.0);
        const double K = plugIn.C2 * std::pow(plugIn.C1, -5.0 / 7.0) * t;
        h = plugIn.h;
        for (int pass = 0; pass < 11; ++pass) {
            double theta22 = 0.0;
            if (!CurvatureEstimate(kernel, q, K * std::pow(h, 5.0 / 7.0), 0.0, theta22, error) ||
                !LocalLinearRule(kernel, q, plugIn.sigma2, theta22, h, error))
                return false;
        }
        return true;
    }
};

const bool kRot = RegisterBandwidthSelector<RuppertSheatherWandROTBandwidthSelector>("RSW_ROT");
const bool kDpi = RegisterBandwidthSelector<RuppertSheatherWandDPIBandwidthSelector>("DPI");
const bool kSte = RegisterBandwidthSelector<RuppertSheatherWandSTEBandwidthSelector>("STE");

}  // namespace
