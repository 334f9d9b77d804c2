/*
 * Turns a sample and its settings into estimates by delegation: the families create the kernel and
 * the selector by name, and LPolyUtils solves the local fits. The setters store settings, SetData
 * builds the objects that depend on the data, and Evaluate chooses between the prepared fitter and
 * a direct LocalFit. Failures travel up as a false or null result with the reason in error.
 */
#include "numeric/lpoly.h"

#include <cmath>

#include "numeric/local_poly_fit.h"
#include "store/text.h"

namespace {
// The evaluations a build method makes (ages 0 to 100): the count for which
// SetData prepares the fits.
constexpr std::size_t kExpectedEvaluations = 101;
}  // namespace

std::unique_ptr<KernelFunction> CreateKernelFunction(const std::string& name,
                                                     std::string& error) {
    return KernelFunctionFamily::Create(name, "Unknown Kernel: ", error);
}

std::unique_ptr<BandwidthSelector> CreateBandwidthSelector(const std::string& name,
                                                           std::string& error) {
    return BandwidthSelectorFamily::Create(name, "Unknown BandwidthSelector: ", error);
}

bool LPoly::SetDegree(int degree, std::string& error) {
    if (!CheckLocalDegree(degree, error)) return false;
    m_Degree = degree;
    return true;
}

bool LPoly::SetKernel(const std::string& name) {
    m_KernelName = name;
    return true;
}

bool LPoly::SetBandwidth(double h, std::string& error) {
    // The negated test catches NaN as well; with h <= 0.0, NaN would pass on to the finite check
    // and get the other message.
    if (!(h > 0.0)) {
        error = "Negative bandwidth";
        return false;
    }
    if (!std::isfinite(h)) {
        error = "Err: The bandwidth must be finite";
        return false;
    }
    m_Bandwidth = h;
    m_AutoBandwidth = false;
    return true;
}

bool LPoly::SetBandwidthText(const std::string& text, std::string& error) {
    double h = 0.0;
    // A numeric text is settled here even when it is refused: "-0.25" fails and does not become a
    // selector name. An unknown name goes unnoticed until SetData tries to create the selector.
    if (ParseDouble(text, h)) return SetBandwidth(h, error);
    m_SelectorName = text;
    m_AutoBandwidth = true;
    return true;
}

bool LPoly::CheckData(const std::vector<double>& x, const std::vector<double>& y,
                      std::string& error) const {
    if (x.size() != y.size()) {
        error = "Err: LPoly: x and y must have same size (" + std::to_string(x.size()) + " and " +
                std::to_string(y.size()) + ")";
        return false;
    }
    if (x.empty()) {
        error = "Err: LPoly: no data";
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            error = "Err: LPoly: x and y must be finite numbers (point " + std::to_string(i) + ")";
            return false;
        }
    }
    // The constructor stores its degree unchecked, so LPoly(-2) is stopped here.
    return CheckLocalDegree(m_Degree, error);
}

bool LPoly::SetData(const std::vector<double>& x, const std::vector<double>& y,
                    std::string& error) {
    // Whatever happens below, the object needs a successful SetData before
    // the next Evaluate.
    m_HasData = false;
    // The fitter works over the sample and the kernel, so it must go before either is replaced.
    m_Fitter.reset();
    m_Selector.reset();
    m_Kernel.reset();
    if (!CheckData(x, y, error)) return false;
    m_Sample = std::make_unique<SortedSample>(SortSample(x, y));
    m_Kernel = CreateKernelFunction(m_KernelName, error);
    if (!m_Kernel) return false;
    double h = m_Bandwidth;
    if (m_AutoBandwidth) {
        m_Selector = CreateBandwidthSelector(m_SelectorName, error);
        // Select gets the data in the caller's order, not sorted. The bandwidth at the smallest x
        // only prepares the fitter, since Evaluate asks the selector again for its own x0.
        // x.front() exists because CheckData refused empty data.
        if (!m_Selector || !m_Selector->Select(x, y, m_Degree, *m_Kernel, error) ||
            !m_Selector->GetBandwidth(m_Sample->x.front(), h, error)) {
            m_Selector.reset();
            return false;
        }
    }
    m_Fitter = std::make_unique<LPolyUtils::LocalFitter>(*m_Kernel, *m_Sample, h, m_Degree,
                                                         kExpectedEvaluations);
    // Set last, so that each early return above leaves Evaluate refusing.
    m_HasData = true;
    return true;
}

bool LPoly::Evaluate(double x0, double& value, std::string& error) const {
    if (!m_HasData) {
        error = "Err: LPoly: no data; a successful SetData must come before Evaluate";
        return false;
    }
    if (!std::isfinite(x0)) {
        error = "Err: LPoly: the evaluation point must be a finite number";
        return false;
    }
    double h = m_Bandwidth;
    if (m_AutoBandwidth) {
        if (!m_Selector) {
            error = "Err: LPoly: no bandwidth selected; call SetData after choosing a selector";
            return false;
        }
        if (!m_Selector->GetBandwidth(x0, h, error)) return false;
    }
    std::vector<double> beta;
    // Exact comparison is enough, because an unchanged setting gives back the same double. When h
    // differs, the fit is made directly from the sample and kernel of the last SetData.
    const bool fitted = m_Fitter && m_Fitter->Bandwidth() == h
                            ? m_Fitter->Fit(x0, beta, error)
                            : LPolyUtils::LocalFit(*m_Sample, *m_Kernel, h, m_Degree, x0, beta, error);
    return fitted &&
           LPolyUtils::GetDerivative(beta, 0, value, error);
}
