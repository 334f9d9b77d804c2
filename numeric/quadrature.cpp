#include "numeric/quadrature.h"

#include <cmath>

namespace {

constexpr int kMaxStages = 20;
constexpr int kFirstTestedStage = 7;
// Stages beyond this would need more than 2^38 evaluations.
constexpr int kLargestStage = 40;

}  // namespace

bool Integrator::Integrate(double a, double b, double& result, std::string& error) const {
    return qsimp(a, b, result, error);
}

bool Integrator::qsimp(double a, double b, double& result, std::string& error) const {
    if (!m_Function) {
        error = "Function has not be set in Integrator";
        return false;
    }
    double estimate = 0.0;
    double ost = 0.0;
    double os = 0.0;
    for (int stage = 1; stage <= kMaxStages; ++stage) {
        const double st = Trapezoid(m_Function, a, b, stage, estimate);
        // A running estimate that is not finite stays so in every later
        // stage, and no test below can pass: the answer is already known.
        if (!std::isfinite(st)) break;
        // Simpson's rule from two successive trapezoid stages.
        const double s = (4.0 * st - ost) / 3.0;
        if (stage >= kFirstTestedStage &&
            (std::abs(s - os) < m_Tolerance * std::abs(os) || (s == 0.0 && os == 0.0))) {
            result = s;
            return true;
        }
        os = s;
        ost = st;
    }
    error = "Too many steps in routine Integrator::qsimp";
    return false;
}

double Integrator::Trapezoid(const Function& function, double a, double b, int n,
                             double& estimate) {
    if (n < 1 || n > kLargestStage) {
        estimate = std::nan("");
        return estimate;
    }
    if (n == 1) {
        estimate = 0.5 * (b - a) * (function(a) + function(b));
        return estimate;
    }
    const long points = 1L << (n - 2);
    const double spacing = (b - a) / static_cast<double>(points);
    double sum = 0.0;
    for (long j = 0; j < points; ++j) sum += function(a + (static_cast<double>(j) + 0.5) * spacing);
    estimate = 0.5 * (estimate + (b - a) * sum / static_cast<double>(points));
    return estimate;
}
