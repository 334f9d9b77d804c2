#include "mortality/gompertz_tail.h"

#include <cmath>

#include "numeric/special_functions.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMaxIts = 20;
constexpr double kRelStep = 1e-6;
// A growth rate this small over the fitted ages is zero growth within the
// rounding of the survival fractions: below it the Newton solve sees 0/0.
constexpr double kZeroGrowth = 1e-9;

// f(L) = (1 - L^-h1) / (L^h2 - 1) - v and its derivative in L.
double ParamF(double L, double h1, double h2, double v) {
    return (1.0 - std::pow(L, -h1)) / (std::pow(L, h2) - 1.0) - v;
}
double ParamDF(double L, double h1, double h2) {
    const double lh1 = std::pow(L, -h1);
    const double lh2 = std::pow(L, h2);
    const double d = 1.0 - lh2;
    return (-h1 * lh1 * d + (lh1 - 1.0) * h2 * lh2) / (L * d * d);
}

// u = g / (1 - e^(-c h)), the ratio B/c of the law that loses g of
// integrated force over the h years before x0.
double OpenU(double c, double g, double h) { return g / -std::expm1(-c * h); }

}  // namespace

bool SolveParam(const double x[3], const double s[3], double& G, double& L, double& B, double& c, double& x0,
                double& S0, std::string& err) {
    x0 = x[2];
    S0 = s[2];
    if (s[0] == s[1] && s[1] == s[2]) {
        G = 1.0;
        L = 1.0;
        B = 0.0;
        c = 0.0;
        return true;
    }
    if (!(s[1] < s[0] && s[2] < s[1] && s[2] > 0.0)) {
        err = "No solution to Gompertz equations";
        return false;
    }
    const double g1 = std::log(s[0] / s[1]);
    const double g2 = std::log(s[1] / s[2]);
    const double v = g1 / g2;
    const double h1 = x[1] - x[0];
    const double h2 = x[2] - x[1];
    // One constant force over both steps: v = h1 / h2, where f is 0/0 at the
    // start L = 1. That is the c = 0 law.
    const auto constantForce = [&]() {
        G = kInf;
        L = 1.0;
        c = 0.0;
        B = (g1 + g2) / (x[2] - x[0]);
        return true;
    };
    if (std::abs(v * h2 - h1) <= kZeroGrowth * h1) return constantForce();
    const double denom = (v * h2 * (h2 - 1.0) + h1 * (h1 + 1.0)) / 2.0;
    if (denom != 0.0) {
        L = 1.0 - (v * h2 - h1) / denom;
    } else {
        double n = 0.0;
        for (int pass = 0; pass < 3; ++pass) {
            L = std::pow(1.0 + (1.0 - n) / v, 1.0 / h2);
            n = std::pow(L, -h1);
        }
    }
    bool converged = false;
    for (int its = 0; its < kMaxIts && !converged; ++its) {
        const double step = ParamF(L, h1, h2, v) / ParamDF(L, h1, h2);
        L -= step;
        converged = std::abs(step) <= kRelStep * std::abs(L);
    }
    if (!converged || !(L > 0.0) || !std::isfinite(L)) {
        err = "SolveParam: MAXITS exceeded";
        return false;
    }
    c = std::log(L);
    if (std::abs(c) * (x[2] - x[0]) < kZeroGrowth) return constantForce();
    // B/c = ln G; kept as a ratio so that a small c does not overflow G.
    const double bOverC = g1 / (std::pow(L, x[1] - x[2]) - std::pow(L, x[0] - x[2]));
    G = std::exp(bOverC);
    B = c * bOverC;
    return true;
}

bool SolveOpenParam(const double x[2], const double s[2], double openYears, double& G, double& L, double& B,
                    double& c, double& x0, double& S0, std::string& err) {
    x0 = x[1];
    S0 = s[1];
    const double h = x[1] - x[0];
    if (!(s[1] < s[0] && s[1] > 0.0 && h > 0.0)) {
        err = "No solution to Gompertz equations";
        return false;
    }
    if (!(openYears > 0.0) || !std::isfinite(openYears)) {
        err = "Err: Gompertz: person-years lived in the open interval must be positive and finite.";
        return false;
    }
    const double g = std::log(s[0] / s[1]);
    const double e = openYears / s[1];
    if (h / (g * e) <= 1.0) {
        B = 1.0 / e;
        c = 0.0;
        L = 1.0;
        G = kInf;
        return true;
    }
    c = (1.0 / e - g / h) / (g / h) / h;
    for (int pass = 0; pass < 5; ++pass) c = ExpIntEnScaled(1, OpenU(c, g, h)) / e;
    bool converged = false;
    for (int its = 0; its < kMaxIts && !converged; ++its) {
        const double u = OpenU(c, g, h);
        const double eE = ExpIntEnScaled(1, u);
        const double f = eE / c - e;
        const double du = -u * h * std::exp(-c * h) / -std::expm1(-c * h);
        const double df = (c * (eE - 1.0 / u) * du - eE) / (c * c);
        const double step = f / df;
        c -= step;
        converged = std::abs(step) < kRelStep * std::abs(c);
    }
    if (!converged || !(c > 0.0) || !std::isfinite(c)) {
        err = "SolveOpenParam: MAXITS exceeded";
        return false;
    }
    // u of the final c, so that the law loses exactly g over the last interval.
    const double u = OpenU(c, g, h);
    G = std::exp(u);
    L = std::exp(c);
    B = c * u;
    return true;
}

bool Gompertz::CheckTail(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err) const {
    const std::size_t n = xend.size();
    if (n == 0) {
        err = "SurvFrac data empty";
        return false;
    }
    if (n < 3 || sf.size() != n) {
        err = "Need at least three points to extrapolate";
        return false;
    }
    if (std::isfinite(xend[n - 1])) {
        if (!(sf[n - 2] < sf[n - 3] && sf[n - 1] < sf[n - 2])) {
            err = "Non-decreasing survival fractions";
            return false;
        }
    } else if (!(sf[n - 2] < sf[n - 3])) {
        err = "Non-decreasing survival fraction";
        return false;
    }
    return true;
}

bool Gompertz::Fit(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                   double openYears) {
    const std::size_t n = xend.size();
    if (n == 0) {
        err = "SurvFrac data empty";
        return false;
    }
    if (n < 3 || sf.size() != n) {
        err = "Gompertz: Need at least three points to extrapolate";
        return false;
    }
    if (!std::isfinite(xend[n - 1])) {
        const double x[2] = {xend[n - 3], xend[n - 2]};
        const double s[2] = {sf[n - 3], sf[n - 2]};
        if (!SolveOpenParam(x, s, openYears, m_G, m_L, m_B, m_C, m_X0, m_S0, err)) return false;
        m_CapAge = kInf;
        m_CapSF = 0.0;
        m_CapForce = kInf;
        return true;
    }
    const double x[3] = {xend[n - 3], xend[n - 2], xend[n - 1]};
    const double s[3] = {sf[n - 3], sf[n - 2], sf[n - 1]};
    if (!SolveParam(x, s, m_G, m_L, m_B, m_C, m_X0, m_S0, err)) return false;
    m_CapAge = xend[n - 1];
    m_CapSF = sf[n - 1];
    m_CapForce = Force(m_CapAge);
    return true;
}

double Gompertz::Force(double x) const {
    if (Capped(x)) return m_CapForce;
    return m_C == 0.0 ? m_B : m_B * std::exp(m_C * (x - m_X0));
}

bool Gompertz::SurvFrac(double x, double& sf, std::string& /*err*/) const {
    if (Capped(x)) {
        sf = m_CapSF * std::exp(-m_CapForce * (x - m_CapAge));
        return true;
    }
    const double t = x - m_X0;
    if (m_B == 0.0) {
        sf = m_S0;
    } else if (m_C == 0.0) {
        sf = m_S0 * std::exp(-m_B * t);
    } else {
        // expm1 keeps (e^(ct) - 1) / c exact for a small growth rate.
        sf = m_S0 * std::exp(-(m_B / m_C) * std::expm1(m_C * t));
    }
    return true;
}

bool Gompertz::SurvFracDeriv(double x, double& dsf, std::string& err) const {
    double sf = 0.0;
    SurvFrac(x, sf, err);
    const double force = Force(x);
    // An infinite force meets l = 0 only at +infinity, where the slope is 0.
    dsf = sf == 0.0 ? 0.0 : -force * sf;
    return true;
}

// The integrals combine e^(B/c) with the exponential integrals as l(x)/S0
// times their scaled forms (e^u E1(u), e^-v Ei(v)), so that neither G nor
// the integrals overflow:
//   c > 0: integral = (l(a) e^u(a) E1(u(a)) - l(b) e^u(b) E1(u(b))) / c, u = (B/c) e^(c(x-x0));
//   c < 0: integral = (l(b) e^-v(b) Ei(v(b)) - l(a) e^-v(a) Ei(v(a))) / c, v = (B/|c|) e^(c(x-x0)).
double Gompertz::LawYears(double a, double b) const {
    if (!(b > a)) return 0.0;
    std::string unused;
    double sa = 0.0, sb = 0.0;
    SurvFrac(a, sa, unused);
    if (m_B <= 0.0) return m_S0 * (b - a);
    if (m_C == 0.0) {
        SurvFrac(b, sb, unused);
        return (sa - sb) / m_B;
    }
    const double ratio = m_B / std::abs(m_C);
    const auto scale = [&](double x) { return ratio * std::exp(m_C * (x - m_X0)); };
    if (m_C > 0.0) {
        double years = sa * ExpIntEnScaled(1, scale(a));
        if (std::isfinite(b)) {
            SurvFrac(b, sb, unused);
            const double ub = scale(b);
            if (sb > 0.0 && std::isfinite(ub)) years -= sb * ExpIntEnScaled(1, ub);
        }
        return years / m_C;
    }
    // A falling force leaves l above S0 e^(B/c) > 0 for ever.
    if (!std::isfinite(b)) return kInf;
    SurvFrac(b, sb, unused);
    return (sb * ExpIntEiScaled(scale(b)) - sa * ExpIntEiScaled(scale(a))) / m_C;
}

bool Gompertz::IntSurvFrac(double a, double b, double& years, std::string& /*err*/) const {
    if (m_OpenCap && m_C < 0.0 && b > m_CapAge) {
        const double f = m_CapForce;
        const auto capYears = [&](double from) {
            const double start = m_CapSF * std::exp(-f * (from - m_CapAge));
            const double end = std::isfinite(b) ? m_CapSF * std::exp(-f * (b - m_CapAge)) : 0.0;
            return (start - end) / f;
        };
        if (a >= m_CapAge) {
            years = capYears(a);
            return true;
        }
        years = capYears(m_CapAge) + LawYears(a, m_CapAge);
        return true;
    }
    years = LawYears(a, b);
    return true;
}
