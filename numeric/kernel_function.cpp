/*
 * Screens moment orders before a kernel's own closed form is used, and supplies the defaults a
 * kernel inherits when it overrides nothing. Optional integrals fail with a message, while the
 * shape queries return values that claim no special structure.
 */
#include "numeric/kernel_function.h"

#include <limits>

bool KernelFunction::IntK(int j, double& out, std::string& error) const {
    if (j < 0) {
        error = "Err: IntK(j) needs j >= 0, not " + std::to_string(j);
        return false;
    }
    // Settled here by symmetry, so an odd order succeeds even for a kernel without its own
    // EvenIntK.
    if (j % 2 != 0) {
        out = 0.0;
        return true;
    }
    return EvenIntK(j, out, error);
}

bool KernelFunction::IntK2(int j, double& out, std::string& error) const {
    if (j < 0) {
        error = "Err: IntK2(j) needs j >= 0, not " + std::to_string(j);
        return false;
    }
    if (j % 2 != 0) {
        out = 0.0;
        return true;
    }
    return EvenIntK2(j, out, error);
}

bool KernelFunction::IntKConv2(double& /*out*/, std::string& error) const {
    error = "IntKConv2 not implemented for this kernel";
    return false;
}

double KernelFunction::Reach() const { return std::numeric_limits<double>::infinity(); }

std::vector<KernelPiece> KernelFunction::PolynomialPieces() const { return {}; }

bool KernelFunction::IsStandardNormal() const { return false; }

bool KernelFunction::EvenIntK(int /*j*/, double& /*out*/, std::string& error) const {
    error = "IntK(j) not implemented for this kernel";
    return false;
}

bool KernelFunction::EvenIntK2(int /*j*/, double& /*out*/, std::string& error) const {
    error = "IntK2(j) not implemented for this kernel";
    return false;
}

namespace KernelMath {
double IntegerPower(double base, int exponent) {
    double result = 1.0;
    // Walks the bits of exponent from the lowest: for 2^5 the result takes 2, skips 4, then takes
    // 16, giving 32. Exponent 0 leaves 1.
    for (double square = base; exponent > 0; exponent /= 2, square *= square)
        if (exponent % 2 != 0) result *= square;
    return result;
}
}  // namespace KernelMath
