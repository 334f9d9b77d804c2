// Kernel functions of the local polynomial smoother: symmetric probability
// densities K(u) on the real line with their distribution tails and moments.
//
// The eight kernels are registered by name in KernelFunctionFactory:
// "GAUSSIAN", "EPANECHNIKOV" (variance 1, support |u| < sqrt 5), "BIWEIGHT",
// "COSINE" (support |u| <= 1/2), "EPAN2", "PARZEN", "RECTANGLE", "TRIANGLE".
// Create one with CreateKernelFunction (numeric/lpoly.h); the caller owns it.
// Kernels carry no data, so any number of them may exist.
#pragma once

#include <string>
#include <vector>

#include "store/method_family.h"

// One piece of a kernel that is a polynomial in |u|: K(u) = sum over k of
// coefficients[k] |u|^k for |u| above the previous piece's bound (0 for the
// first) and up to upper, upper itself included when closed.
struct KernelPiece {
    double upper = 0.0;
    bool closed = false;
    std::vector<double> coefficients;
};

class KernelFunction {
public:
    virtual ~KernelFunction() = default;

    // K(x/h)/h: the kernel scaled to bandwidth h (h > 0; not checked here,
    // since this is evaluated once per observation in every local fit).
    double ScaledValue(double h, double x) const { return Value(x / h) / h; }
    // K(u); 0 outside the support.
    virtual double Value(double u) const = 0;

    // TailMasses at u = x/h.
    void ScaledTailMasses(double h, double x, double& below, double& above) const {
        TailMasses(x / h, below, above);
    }
    // below = F(u), the mass below u, and above = 1 - F(u). The smaller tail
    // is computed directly and the other as 1 minus it, so a far tail keeps
    // its relative accuracy; outside the support they are exactly 0 and 1.
    virtual void TailMasses(double u, double& below, double& above) const = 0;

    // The j-th moment, the integral of u^j K(u) du (j >= 0). Odd moments are
    // 0, as every kernel of the family is symmetric.
    bool IntK(int j, double& out, std::string& error) const;
    // The integral of u^j K(u)^2 du (j >= 0); 0 for odd j.
    bool IntK2(int j, double& out, std::string& error) const;
    // The convolution constant: the integral of (2 K(u) - (K*K)(u))^2 du,
    // K*K being the convolution of K with itself. It enters the pilot
    // bandwidth of the variance estimate of the direct plug-in rule.
    virtual bool IntKConv2(double& out, std::string& error) const;

    // The |u| beyond which K(u) is 0, or below 1e-16 K(0) for a kernel
    // without bounded support: the local fits leave out observations
    // farther than h times this from the point of the fit. The base gives
    // infinity, so that every observation counts.
    virtual double Reach() const;
    // K as consecutive polynomial pieces in |u| ending at the support bound,
    // the same comparisons as Value; empty when K is not of that form. The
    // local fits then sum the kernel's weights from prefix sums of powers.
    virtual std::vector<KernelPiece> PolynomialPieces() const;
    // True for exp(-u^2/2)/sqrt(2 pi), whose weighted sums the local fits
    // expand in series about a few centres.
    virtual bool IsStandardNormal() const;

protected:
    // The moments for an even j >= 0; IntK and IntK2 handle odd and negative
    // orders before calling these. The base versions fail with "IntK(j) not
    // implemented for this kernel" and "IntK2(j) not implemented for this
    // kernel".
    virtual bool EvenIntK(int j, double& out, std::string& error) const;
    virtual bool EvenIntK2(int j, double& out, std::string& error) const;
};

// The family registry: upper-case name to creator, created on first use.
using KernelFunctionFamily = MethodFamily<KernelFunction>;
inline NameRegistry<KernelFunction>& KernelFunctionFactory() { return KernelFunctionFamily::Registry(); }

// Registers Derived under name; initialises a namespace-scope constant in
// the kernel's own source file.
template <class Derived>
bool RegisterKernelFunction(const char* name, const SourceSite& where = SourceSite::current()) {
    return KernelFunctionFamily::Register<Derived>(name, where);
}

namespace KernelMath {
// b^e for an integer e >= 0 by repeated squaring.
double IntegerPower(double base, int exponent);
}  // namespace KernelMath
