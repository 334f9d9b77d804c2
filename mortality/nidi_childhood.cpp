/*
 * Solves for a hyperbolic force from two survival fractions and evaluates it in closed form. Fit
 * screens the data through CheckData, finds m_C by Newton's method on the ratio of the two log
 * survivals, where m_A cancels, then takes m_A from the first point. The evaluators read just
 * these two members, which a failed Fit leaves unchanged.
 */
#include "mortality/nidi_childhood.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kMaxIts = 20;

// f(c) = ln(1 + x0/c) / ln(1 + x1/c) - l and its derivative in c.
double ChildF(double c, double x0, double x1, double l) {
    return std::log1p(x0 / c) / std::log1p(x1 / c) - l;
}
double ChildDF(double c, double x0, double x1) {
    const double a = std::log1p(x0 / c), b = std::log1p(x1 / c);
    const double da = -x0 / (c * (c + x0)), db = -x1 / (c * (c + x1));
    return (da * b - a * db) / (b * b);
}

}  // namespace

bool NidiChildhood::CheckData(const std::vector<double>& x, const std::vector<double>& s, std::string& err) const {
    const double r = std::log(s[0]) / std::log(s[1]);
    // Both fractions 1 (no deaths) give 0/0: no childhood force to fit.
    if (!std::isfinite(r)) {
        err = "Err: NidiChildhood: the survival fractions at the first two ages give no ratio of forces.";
        return false;
    }
    if (r > 1.0) {
        err = "NidiChildhood: Increasing survival fraction";
        return false;
    }
    // As c grows from 0 to infinity the model's ratio falls from 1 to x[0] / x[1], so a root needs
    // r strictly between them.
    if (r <= x[0] / x[1]) {
        err = "NidiChildhood: Non-decreasing force";
        return false;
    }
    return true;
}

bool NidiChildhood::Fit(const std::vector<double>& x, const std::vector<double>& s, std::string& err) {
    if (x.size() < 2 || s.size() < 2 || !std::isfinite(x[1])) {
        err = "Need at least two points to build NidiChildhood model";
        return false;
    }
    if (!CheckData(x, s, err)) return false;
    const double l = std::log(s[0]) / std::log(s[1]);
    // Start value: (c + x1) / (c + x0) is taken as x1 / x0, close for small c, which makes u = c /
    // (c + x0). For ages 1 and 5 and a true c of 0.1, l = 0.610, u = 0.081 and c starts at 0.088.
    const double u = std::pow(x[0] / x[1], l / (1.0 - l));
    double c = u * x[0] / (1.0 - u);
    bool converged = false;
    for (int its = 0; its < kMaxIts && !converged; ++its) {
        const double step = ChildF(c, x[0], x[1], l) / ChildDF(c, x[0], x[1]);
        // The absolute value brings a step that overshoots below 0 back to positive c, where the
        // logarithms are defined.
        c = std::abs(c - step);
        converged = std::abs(step) < 1e-6 * std::abs(c);
    }
    if (!converged || !(c > 0.0) || !std::isfinite(c)) {
        err = "NidiChildhood: MAXITS exceeded";
        return false;
    }
    m_C = c;
    m_A = std::log(s[0]) / std::log(c / (c + x[0]));
    return true;
}

bool NidiChildhood::Force(double x, double& mu, std::string& /*err*/) const {
    mu = m_A / (m_C + x);
    return true;
}

bool NidiChildhood::SurvFrac(double x, double& sf, std::string& /*err*/) const {
    sf = std::exp(m_A * std::log(m_C / (x + m_C)));
    return true;
}

bool NidiChildhood::SurvFracDeriv(double x, double& dsf, std::string& err) const {
    double sf = 0.0;
    SurvFrac(x, sf, err);
    dsf = -sf * m_A / (x + m_C);
    return true;
}

bool NidiChildhood::IntSurvFrac(double a1, double b1, double& years, std::string& /*err*/) const {
    if (m_A == 1.0) {
        years = m_C * std::log((b1 + m_C) / (m_C + a1));
        return true;
    }
    // The power form divides by 1 - a, hence the logarithm above for a = 1. With b1 infinite its
    // first power is 0 for a > 1, and the years are infinite for a < 1.
    const double p = 1.0 - m_A;
    years = (m_C / p) * (std::pow(b1 / m_C + 1.0, p) - std::pow(a1 / m_C + 1.0, p));
    return true;
}
