// The penalised average-squared-error selectors GCV, SHI, AIC, FPE and T.
#include <cmath>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_function.h"
#include "numeric/local_poly_fit.h"

namespace {

// Penalty(hat) (y_i - m(x_i))^2 summed over the observations strictly more
// than 5 per cent of the range inside both ends ([first, last) of the
// sorted data), divided by all n. A failed fit makes the value NaN, and the
// search goes on.
double AseCriterion(const SortedSample& sample, int degree, const KernelFunction& kernel,
                    int index, std::size_t first, std::size_t last, double h,
                    std::vector<double>& residuals, std::vector<double>& hats) {
    if (!LPolyUtils::HatResiduals(kernel, sample, degree, h, first, last, residuals, hats))
        return std::nan("");
    double total = 0.0;
    for (std::size_t i = 0; i < residuals.size(); ++i)
        total += ASEBandwidthSelector::Penalty(index, hats[i]) * residuals[i] * residuals[i];
    return total / static_cast<double>(sample.Size());
}

}  // namespace

bool ASEBandwidthSelector::SetCriterion(int index, std::string& /*error*/) {
    m_Criterion = index;
    return true;
}

double ASEBandwidthSelector::Penalty(int index, double u) {
    switch (index) {
        case 1: return 1.0 + 2.0 * u;                 // Shibata
        case 2: return std::exp(2.0 * u);             // Akaike
        case 3: return (1.0 + u) / (1.0 - u);         // finite prediction error
        case 4: return 1.0 / (1.0 - 2.0 * u);         // Rice's T
        default: return 1.0 / ((1.0 - u) * (1.0 - u));  // generalised cross-validation
    }
}

// The search runs from L = W / (n s), s the kernel's standard deviation
// (about the smallest bandwidth that still covers neighbours), to W / 2.
bool ASEBandwidthSelector::DoSelect(const std::vector<double>& x, const std::vector<double>& y,
                                    int degree, const KernelFunction& kernel, double& h,
                                    std::string& error) const {
    double mu1 = 0.0, mu2 = 0.0;
    if (!kernel.IntK(1, mu1, error) || !kernel.IntK(2, mu2, error)) return false;
    const SortedSample sample = SortSample(x, y);
    std::size_t first = 0, last = 0;
    InsideMargins(sample, first, last);
    const double s = std::sqrt(mu2 - mu1 * mu1);
    const double width = sample.x.back() - sample.x.front();
    const double lower = width / (static_cast<double>(x.size()) * s);
    const int index = m_Criterion;
    std::vector<double> residuals, hats;
    const auto criterion = [&](double bandwidth) {
        return AseCriterion(sample, degree, kernel, index, first, last, bandwidth, residuals, hats);
    };
    h = SearchBandwidth(criterion, lower, 0.5 * width, 0.001);
    return true;
}

namespace {

class GCVBandwidthSelector final : public ASEBandwidthSelector {
public:
    GCVBandwidthSelector() { std::string unused; SetCriterion(0, unused); }
};
class SHIBandwidthSelector final : public ASEBandwidthSelector {
public:
    SHIBandwidthSelector() { std::string unused; SetCriterion(1, unused); }
};
class AICBandwidthSelector final : public ASEBandwidthSelector {
public:
    AICBandwidthSelector() { std::string unused; SetCriterion(2, unused); }
};
class FPEBandwidthSelector final : public ASEBandwidthSelector {
public:
    FPEBandwidthSelector() { std::string unused; SetCriterion(3, unused); }
};
class TBandwidthSelector final : public ASEBandwidthSelector {
public:
    TBandwidthSelector() { std::string unused; SetCriterion(4, unused); }
};

const bool kGCV = RegisterBandwidthSelector<GCVBandwidthSelector>("GCV");
const bool kSHI = RegisterBandwidthSelector<SHIBandwidthSelector>("SHI");
const bool kAIC = RegisterBandwidthSelector<AICBandwidthSelector>("AIC");
const bool kFPE = RegisterBandwidthSelector<FPEBandwidthSelector>("FPE");
const bool kT = RegisterBandwidthSelector<TBandwidthSelector>("T");

}  // namespace
