// Local polynomial regression: the kernel smoother of the kernel-regression
// build methods. It holds data (x, y), a kernel chosen by name, a degree and
// either a fixed bandwidth or the name of a bandwidth selector, and gives the
// local polynomial estimate of the regression function at any point.
//
// Calling order: construct, SetDegree, SetKernel, SetBandwidthText, SetData,
// then Evaluate at each point. A new kernel or selector name takes effect at
// the next SetData; Evaluate needs a successful SetData (in automatic mode
// one made in automatic mode, so that a selector holds the bandwidth).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "numeric/bandwidth_selector.h"
#include "numeric/kernel_function.h"
#include "numeric/local_poly_fit.h"

// A new kernel registered under name (exact, case-sensitive), or null with
// "Unknown Kernel: " followed by the name. The caller owns it.
std::unique_ptr<KernelFunction> CreateKernelFunction(const std::string& name, std::string& error);
// A new selector registered under name, or null with "Unknown
// BandwidthSelector: " followed by the name.
std::unique_ptr<BandwidthSelector> CreateBandwidthSelector(const std::string& name,
                                                           std::string& error);

// The defaults of a new smoother.
inline constexpr const char* kDefaultKernelName = "EPANECHNIKOV";
inline constexpr const char* kDefaultSelectorName = "ROT";

class LPoly {
public:
    LPoly() = default;
    // The degree is checked by SetData, not here.
    explicit LPoly(int degree) : m_Degree(degree) {}

    // 0 .. kMaxLocalDegree; a negative degree fails with "Degree must be
    // non-negative". A failing setter changes nothing.
    bool SetDegree(int degree, std::string& error);
    // Stores the name; always true.
    bool SetKernel(const std::string& name);
    // A fixed bandwidth h > 0; h <= 0 (or NaN) fails with "Negative
    // bandwidth", an infinite h with its own message.
    bool SetBandwidth(double h, std::string& error);
    // A text that reads whole as a number is a fixed bandwidth, as by
    // SetBandwidth; any other text (the empty one included) becomes the
    // selector name and makes the bandwidth automatic.
    bool SetBandwidthText(const std::string& text, std::string& error);

    // Copies the data, creates the kernel and, in automatic mode, the
    // selector, which then selects the bandwidth for the data, degree and
    // kernel. x and y must be of one length, not empty and finite.
    bool SetData(const std::vector<double>& x, const std::vector<double>& y, std::string& error);
    // beta_0 of the local fit of the set degree at x0.
    bool Evaluate(double x0, double& value, std::string& error) const;

private:
    bool CheckData(const std::vector<double>& x, const std::vector<double>& y,
                   std::string& error) const;

    std::string m_KernelName = kDefaultKernelName;
    bool m_AutoBandwidth = true;
    double m_Bandwidth = 0.0;  // read only when m_AutoBandwidth is false
    std::string m_SelectorName = kDefaultSelectorName;
    int m_Degree = 0;
    // The data of the last SetData, sorted by x once for the windowed fits.
    std::unique_ptr<SortedSample> m_Sample;
    // Made by the last successful SetData; the selector only in automatic mode.
    // Declared kernel first so that the selector is destroyed first.
    std::unique_ptr<KernelFunction> m_Kernel;
    std::unique_ptr<BandwidthSelector> m_Selector;
    // The fits at the bandwidth of that SetData, over m_Sample and m_Kernel
    // (declared after them, so destroyed first); a later SetBandwidth makes
    // Evaluate fit from the weights instead.
    std::unique_ptr<LPolyUtils::LocalFitter> m_Fitter;
    bool m_HasData = false;
};
