/*
 * Evaluates gamma, beta and error functions, Dawson's integral, exponential integrals, the
 * integrals I_n(x) of (1 - t^2)^n e^(xt) over -1..1, and the inverse of (1 - e^(-m))/m. Several
 * functions choose by range between a series, a continued fraction and an asymptotic form, because
 * each works well only in its own range. The scalar functions report refused arguments or failed
 * convergence as NaN, while the I_n routines that can fail return false with a message. The
 * chi-square functions rest on the incomplete gammas, and these and the incomplete beta on
 * LogGamma.
 */
#include "numeric/special_functions.h"

#include <array>
#include <cmath>
#include <limits>

#include "numeric/quadrature.h"

namespace {

constexpr double kEps = 2.220446049250313e-16;
// Smallest normal double divided by kEps, and largest double times kEps.
constexpr double kFpMin = 1.0020841800044864e-292;
constexpr double kBig = 3.991680619069439e+292;
constexpr double kEuler = 0.577215664901533;
// Loops that reach this bound without converging return NaN; the asymptotic sum of Ei alone ends
// with what it has.
constexpr int kMaxIterations = 100;
// Above -ln(kEps) the asymptotic series of Ei is the better one.
constexpr double kEiSeriesLimit = 36.04365338911715;
// Longest vector the I_n recurrences will build.
constexpr int kIfuncMaxOrder = 100000;

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

// poly(t) of the Chebyshev fit erfc(z) = t exp(-z^2 + poly(t)), t = 1/(1 + z/2).
double ErfcPoly(double t) {
    // At z = 0, t is 1 and the coefficients add up to 3e-8, so Erfc(0) is 1.00000003 and Erf(0)
    // about -3e-8: expect some seven digits, not full double precision.
    return -1.26551223 +
           t * (1.00002368 +
                t * (0.37409196 +
                     t * (0.09678418 +
                          t * (-0.18628806 +
                               t * (0.27886807 +
                                    t * (-1.13520398 +
                                         t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
}

// The continued fraction of E_n(x) for x > 1 without its factor e^(-x).
double ExpIntEnFraction(int n, double x) {
    const int nm1 = n - 1;
    double b = x + n;
    // A huge c makes a / c vanish in the first step. For x > 1 the denominators stay at least n +
    // i, so no guard against zero is needed.
    double c = kBig;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxIterations; ++i) {
        const double a = -static_cast<double>(i) * (nm1 + i);
        b += 2.0;
        d = 1.0 / (a * d + b);
        c = b + a / c;
        const double del = c * d;
        h *= del;
        if (std::abs(del - 1.0) <= kEps) return h;
    }
    return NaN();
}

// The power series of E_n(x) for 0 < x <= 1.
double ExpIntEnSeries(int n, double x) {
    const int nm1 = n - 1;
    double ans = nm1 != 0 ? 1.0 / nm1 : -std::log(x) - kEuler;
    double fact = 1.0;
    for (int i = 1; i <= kMaxIterations; ++i) {
        fact *= -x / i;
        double del = 0.0;
        // The term i = n - 1 would divide by zero; a logarithmic term with the digamma value
        // psi(n) takes its place. For n = 2, x = 0.5 the sum runs 1, 0.442, 0.317, 0.327 toward
        // 0.3266.
        if (i != nm1) {
            del = -fact / (i - nm1);
        } else {
            double psi = -kEuler;
            for (int k = 1; k <= nm1; ++k) psi += 1.0 / k;
            del = fact * (-std::log(x) + psi);
        }
        ans += del;
        if (std::abs(del) < std::abs(ans) * kEps) return ans;
    }
    return NaN();
}

// The power series sum of Ei(x) - ln x - Euler for x up to -ln(kEps).
double ExpIntEiSeriesSum(double x) {
    double sum = 0.0;
    double fact = 1.0;
    for (int k = 1; k <= kMaxIterations; ++k) {
        fact *= x / k;
        const double term = fact / k;
        sum += term;
        if (term < kEps * sum) return sum;
    }
    return NaN();
}

// The asymptotic series sum with Ei(x) = e^x (1 + sum) / x, stopped at its
// smallest term.
double ExpIntEiAsymptoticSum(double x) {
    double sum = 0.0;
    double term = 1.0;
    for (int k = 1; k <= kMaxIterations; ++k) {
        const double prev = term;
        term *= k / x;
        if (term < kEps) break;
        // The terms k!/x^k fall until k reaches x. With x = 37 the factor is 1 at k = 37, so the
        // term of k = 36, already added, is taken off again and the sum ends.
        if (term < prev) {
            sum += term;
        } else {
            sum -= prev;
            break;
        }
    }
    return sum;
}

// c[i] = exp(-((2i + 1) h)^2), h = 0.4: the samples of Dawson's series.
const std::array<double, 6>& DawsonTable() {
    static const std::array<double, 6> table = [] {
        std::array<double, 6> c{};
        for (int i = 0; i < 6; ++i) {
            const double u = (2 * i + 1) * 0.4;
            c[i] = std::exp(-u * u);
        }
        return c;
    }();
    return table;
}

bool CheckOrder(int nmax, const char* negativeMessage, const char* routine,
                std::string& message) {
    if (nmax < 0) {
        message = negativeMessage;
        return false;
    }
    if (nmax > kIfuncMaxOrder) {
        message = std::string("Err: nmax above 100000 in ") + routine;
        return false;
    }
    return true;
}

}  // namespace

// Lanczos approximation of ln Gamma(x) for x > 0. The sum yields Gamma(x + 1); dividing by x steps
// down to Gamma(x).
double LogGamma(double x) {
    static constexpr double kCoefficients[6] = {76.18009172947146,     -86.50532032941678,
                                                24.01409824083091,     -1.231739572450155,
                                                0.001208650973866179, -5.395239384953e-6};
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    for (int j = 0; j < 6; ++j) ser += kCoefficients[j] / (x + j + 1);
    return -tmp + std::log(2.5066282746310007 * ser / x);
}

// Lower incomplete gamma, not divided by Gamma(a): x^a e^(-x) times the sum of x^n / (a (a + 1)
// ... (a + n)). With x < a + 1 each factor x / ap is below 1. For a = 1 the value is 1 - e^(-x).
void IncompleteGammaSeries(double& value, double a, double x) {
    if (x == 0.0) {
        value = 0.0;
        return;
    }
    if (!(x > 0.0)) {
        value = NaN();
        return;
    }
    double ap = a;
    double del = 1.0 / a;
    double sum = del;
    for (int n = 1; n <= kMaxIterations; ++n) {
        ap += 1.0;
        del *= x / ap;
        sum += del;
        if (std::abs(del) < std::abs(sum) * kEps) {
            value = sum * std::exp(-x + a * std::log(x));
            return;
        }
    }
    value = NaN();
}

void IncompleteGammaFraction(double& value, double a, double x) {
    // Modified Lentz evaluation.
    double b = x + 1.0 - a;
    // IncompleteGammaP and IncompleteGammaQ come here with x >= a + 1, so b starts at 2 or more
    // and 1.0 / b needs no guard.
    double c = 1.0 / kFpMin;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxIterations; ++i) {
        // For a whole a the numerator becomes 0 at i = a and the fraction ends exactly: a = 1
        // gives h = 1/x and the value e^(-x).
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::abs(d) < kFpMin) d = kFpMin;
        c = b + an / c;
        if (std::abs(c) < kFpMin) c = kFpMin;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::abs(del - 1.0) <= kEps) {
            value = std::exp(-x + a * std::log(x)) * h;
            return;
        }
    }
    value = NaN();
}

// The result is unnormalised: it tends to Gamma(a), not 1, as x grows, and ChiSquareCdf divides
// that out. The negated comparisons also catch NaN.
double IncompleteGammaP(double a, double x) {
    if (!(x >= 0.0) || !(a > 0.0)) return NaN();
    double value = 0.0;
    if (x < a + 1.0) {
        IncompleteGammaSeries(value, a, x);
        return value;
    }
    IncompleteGammaFraction(value, a, x);
    return std::exp(LogGamma(a)) - value;
}

double IncompleteGammaQ(double a, double x) {
    if (!(x >= 0.0) || !(a > 0.0)) return NaN();
    double value = 0.0;
    if (x < a + 1.0) {
        IncompleteGammaSeries(value, a, x);
        return std::exp(LogGamma(a)) - value;
    }
    IncompleteGammaFraction(value, a, x);
    return value;
}

double ChiSquareCdf(double x, double df) {
    return IncompleteGammaP(0.5 * df, 0.5 * x) * std::exp(-LogGamma(0.5 * df));
}

// Taking the tail directly keeps its digits where the distribution function rounds to 1: df = 2, x
// = 100 gives e^(-50), about 2e-22, which 1 - ChiSquareCdf would lose.
double ChiSquareTail(double x, double df) {
    return IncompleteGammaQ(0.5 * df, 0.5 * x) * std::exp(-LogGamma(0.5 * df));
}

// Modified Lentz evaluation with two coefficients per pass; convergence is judged only after both.
double IncompleteBetaFraction(double a, double b, double x) {
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::abs(d) < kFpMin) d = kFpMin;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= kMaxIterations; ++m) {
        const int m2 = 2 * m;
        // Even step.
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::abs(d) < kFpMin) d = kFpMin;
        c = 1.0 + aa / c;
        if (std::abs(c) < kFpMin) c = kFpMin;
        d = 1.0 / d;
        h *= d * c;
        // Odd step.
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::abs(d) < kFpMin) d = kFpMin;
        c = 1.0 + aa / c;
        if (std::abs(c) < kFpMin) c = kFpMin;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::abs(del - 1.0) <= kEps) return h;
    }
    return NaN();
}

double IncompleteBeta(double a, double b, double x) {
    if (!(x >= 0.0 && x <= 1.0) || !(a > 0.0) || !(b > 0.0)) return NaN();
    const double bt = (x == 0.0 || x == 1.0)
                          ? 0.0
                          : std::exp(LogGamma(a + b) - LogGamma(a) - LogGamma(b) +
                                     a * std::log(x) + b * std::log(1.0 - x));
    // The fraction converges fast below (a + 1)/(a + b + 2); use symmetry above.
    if (x < (a + 1.0) / (a + b + 2.0)) return bt * IncompleteBetaFraction(a, b, x) / a;
    // Uses I_x(a, b) = 1 - I_(1-x)(b, a). With a = b = 1 and x = 0.8, past the cut at 0.5, bt is
    // 0.16 and the fraction 1.25, giving 1 - 0.2 = 0.8.
    return 1.0 - bt * IncompleteBetaFraction(b, a, 1.0 - x) / b;
}

double Erfc(double x) {
    const double z = std::abs(x);
    const double t = 1.0 / (1.0 + 0.5 * z);
    const double ans = t * std::exp(-z * z + ErfcPoly(t));
    return x >= 0.0 ? ans : 2.0 - ans;
}

double Erf(double x) { return 1.0 - Erfc(x); }

// e^(x^2) erfc(x), with exp(-z * z) left out rather than multiplied back, so large positive x does
// not underflow. Below about x = -26.6 the value exceeds the range of double and comes out
// infinite.
double ErfcScaled(double x) {
    const double z = std::abs(x);
    const double t = 1.0 / (1.0 + 0.5 * z);
    const double ans = t * std::exp(ErfcPoly(t));
    return x >= 0.0 ? ans : 2.0 * std::exp(z * z) - ans;
}

double XErfcScaled(double x) {
    const double z = std::abs(x);
    const double t = 1.0 / (1.0 + 0.5 * z);
    // x t, written so that it stays finite (2) as x goes to infinity.
    const double m = z < 1.0 ? x * t : 1.0 / (1.0 / x + (x >= 0.0 ? 0.5 : -0.5));
    // As x grows, m tends to 2 and the exponential to e^(-1.26551223), so the result tends to
    // 1/sqrt(pi), about 0.5642.
    const double ans = m * std::exp(ErfcPoly(t));
    return x >= 0.0 ? ans : 2.0 * x * std::exp(z * z) - ans;
}

double DawsonIntegral(double x) {
    constexpr double kH = 0.4;
    const double xx = std::abs(x);
    if (xx < 0.2) {
        const double x2 = x * x;
        return x * (1.0 - (2.0 / 3.0) * x2 * (1.0 - 0.4 * x2 * (1.0 - (2.0 / 7.0) * x2)));
    }
    // Far out the sampled series loses the offset xp to rounding; there
    // F(x) = 1/(2x) (1 + 1/(2x^2) + ...) is exact to working precision.
    if (xx > 1e8) return 0.5 / x * (1.0 + 0.5 / (x * x));
    const std::array<double, 6>& c = DawsonTable();
    // An even k keeps d1 and d2 odd through their steps of 2, so neither divisor can be 0. For x =
    // 1, k is 2 and xp 0.2; the loop pairs samples outward from k and reaches F(1) = 0.5381.
    const double k = 2.0 * std::trunc(0.5 * xx / kH + 0.5);  // nearest even sample
    const double xp = xx - k * kH;
    double e1 = std::exp(2.0 * xp * kH);
    const double e2 = e1 * e1;
    double d1 = k + 1.0;
    double d2 = d1 - 2.0;
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) {
        sum += c[i] * (e1 / d1 + 1.0 / (d2 * e1));
        d1 += 2.0;
        d2 -= 2.0;
        e1 *= e2;
    }
    const double value = 0.5641895835 * std::exp(-xp * xp) * sum;  // 1/sqrt(pi)
    return x < 0.0 ? -value : value;
}

// The order of the tests matters: E_0 and E_1 are infinite at 0 and refused first, so at the later
// x == 0 test n is at least 2 and n - 1 is not 0.
double ExpIntEn(int n, double x) {
    if (n < 0 || x < 0.0 || (x == 0.0 && (n == 0 || n == 1))) return NaN();
    if (n == 0) return std::exp(-x) / x;
    if (x == 0.0) return 1.0 / (n - 1);
    if (x > 1.0) return ExpIntEnFraction(n, x) * std::exp(-x);
    return ExpIntEnSeries(n, x);
}

double ExpIntEnScaled(int n, double x) {
    if (n < 0 || x < 0.0 || (x == 0.0 && (n == 0 || n == 1))) return NaN();
    if (n == 0) return 1.0 / x;
    if (x == 0.0) return 1.0 / (n - 1);
    // The fraction already lacks e^(-x), so this stays nonzero where e^(-x) would underflow.
    if (x > 1.0) return ExpIntEnFraction(n, x);
    return std::exp(x) * ExpIntEnSeries(n, x);
}

double ExpIntEi(double x) {
    if (!(x > 0.0)) return NaN();
    // For smaller x, kEps * sum could round to 0 and the stopping test of the series would then
    // not be met; x itself is negligible beside its logarithm.
    if (x < kFpMin) return std::log(x) + kEuler;
    if (x <= kEiSeriesLimit) return ExpIntEiSeriesSum(x) + std::log(x) + kEuler;
    return std::exp(x) * (1.0 + ExpIntEiAsymptoticSum(x)) / x;
}

double ExpIntEiScaled(double x) {
    if (!(x > 0.0)) return NaN();
    if (x < kFpMin) return std::log(x) + kEuler;
    if (x <= kEiSeriesLimit) return std::exp(-x) * (ExpIntEiSeriesSum(x) + std::log(x) + kEuler);
    return (1.0 + ExpIntEiAsymptoticSum(x)) / x;
}

double ifunc0(double x) { return x == 0.0 ? 2.0 : 2.0 * std::sinh(x) / x; }

double ifunc1(double x) {
    if (x == 0.0) return 1.3333333333333333;
    // Near 0 the closed form cancels (x cosh x - sinh x is about x^3/3); the
    // series sum of 4 x^(2m) / ((2m)! (2m + 1)(2m + 3)) is exact to rounding
    // for |x| < 0.1 with five terms.
    if (std::abs(x) < 0.1) {
        const double x2 = x * x;
        return 4.0 / 3.0 + x2 * (2.0 / 15.0 + x2 * (1.0 / 210.0 + x2 * (1.0 / 11340.0 + x2 / 997920.0)));
    }
    return 4.0 * (x * std::cosh(x) - std::sinh(x)) / (x * x * x);
}

double ifunc_integrand(int n, double x, double t) {
    // (1 - t^2)^|n| by repeated squaring.
    double base = 1.0 - t * t;
    double power = 1.0;
    // Negating as unsigned gives |n| even for INT_MIN, where signed negation would overflow. n =
    // 5, binary 101, multiplies in base and base^4.
    for (unsigned k = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n); k != 0;
         k >>= 1) {
        if (k & 1u) power *= base;
        base *= base;
    }
    if (n < 0) power = 1.0 / power;
    return power * std::exp(x * t);
}

bool ifunc_asym(int n, double x, double& out, std::string& message) {
    if (n < 0) {
        message = "n<0 in ifunc_asym";
        return false;
    }
    if (n == 0) {
        message = "Err: n must be positive in ifunc_asym";
        return false;
    }
    // Laplace's method at the maximum t* = x/(n + s) of n ln(1 - t^2) + x t.
    const double s = std::sqrt(static_cast<double>(n) * n + x * x);
    // 2n/(s + n) is 1 - t*^2 and x^2/(s + n) is x t*, so the exponential is the integrand at its
    // peak and the root its width from the curvature. At x = 0 this gives sqrt(pi/n).
    out = std::sqrt(6.28318530717958 / (x * x / n + s + n)) *
          std::exp(n * std::log(2.0 * n / (s + n)) + x * x / (s + n));
    return true;
}

bool ifunc_int(int n, double x, double& out, std::string& message) {
    if (n < 0) {
        message = "n<0 in ifunc_int";
        return false;
    }
    Integrator integrator;
    integrator.m_Function = [n, x](double t) { return ifunc_integrand(n, x, t); };
    return integrator.Integrate(-1.0, 1.0, out, message);
}

bool rfunc_cf(int n, double x, double& out, std::string& message) {
    if (n < 0) {
        message = "n < 0 in rfunc_cf";
        return false;
    }
    // I_(n+1)/I_n = 1/(b_1 + a_2/(b_2 + a_3/(b_3 + ...))) with
    // b_i = 1 + 0.5/(n + i), a_i = (x^2/4)/((n + i - 1)(n + i)), a_1 = 1.
    constexpr double kTiny = 1e-30;
    const double quarterX2 = 0.25 * x * x;
    // The tiny start stands for a leading term of 0, and the first step turns it into 1/b_1. At x
    // = 0 the later a are 0 and the ratio is (2n + 2)/(2n + 3), so 2/3 for n = 0.
    double f = kTiny;
    double c = kTiny;
    double d = 0.0;
    for (int i = 1; i <= 20; ++i) {
        const double ni = static_cast<double>(n) + i;
        const double b = 1.0 + 0.5 / ni;
        const double a = i == 1 ? 1.0 : quarterX2 / ((ni - 1.0) * ni);
        d = b + a * d;
        if (d == 0.0) d = kTiny;
        c = b + a / c;
        if (c == 0.0) c = kTiny;
        d = 1.0 / d;
        f *= c * d;
        if (std::abs(c * d - 1.0) < 1e-9) {
            out = f;
            return true;
        }
    }
    message = "MAXITS exceeded in rfunc_cf";
    return false;
}

bool ifunc_recu(int nmax, double x, std::vector<double>& out, std::string& message) {
    if (!CheckOrder(nmax, "nmax < 0 in ifunc_recu", "ifunc_recu", message)) return false;
    out.assign(static_cast<std::size_t>(nmax) + 1, 0.0);
    out[0] = ifunc0(x);
    if (nmax >= 1) out[1] = ifunc1(x);
    const double x2 = x * x;
    // Each upward step subtracts close numbers and divides by x^2, so digits are lost when |x| is
    // small against k, and x must not be 0 once nmax is 2 or more.
    for (int k = 2; k <= nmax; ++k) {
        out[k] = 4.0 * k * (k - 1) * (out[k - 2] - (1.0 + 0.5 / (k - 1)) * out[k - 1]) / x2;
    }
    return true;
}

bool ifunc_recd(int nmax, double x, std::vector<double>& out, std::string& message) {
    if (!CheckOrder(nmax, "nmax < 0 in ifunc_recd", "ifunc_recd", message)) return false;
    std::vector<double> values(static_cast<std::size_t>(nmax) + 1, 0.0);
    values[0] = ifunc0(x);
    if (nmax == 1) values[1] = ifunc1(x);
    if (nmax >= 2) {
        if (!rfunc_cf(nmax - 1, x, values[nmax], message)) return false;
        // The fraction gives only I_nmax relative to I_(nmax-1), so the recurrence starts from an
        // arbitrary 1 and the closed form of I_0 sets the scale at the end. Its terms are not
        // negative, so nothing cancels, and x = 0 works: nmax = 2 gives 0.8, 1, 1.5 going down,
        // scaled by 4/3 to 16/15, 4/3, 2.
        values[nmax - 1] = 1.0;
        const double quarterX2 = 0.25 * x * x;
        for (int k = nmax - 2; k >= 0; --k) {
            values[k] = (1.0 + 0.5 / (k + 1)) * values[k + 1] +
                        quarterX2 / ((k + 2.0) * (k + 1.0)) * values[k + 2];
        }
        const double scale = ifunc0(x) / values[0];
        for (double& value : values) value *= scale;
    }
    // Filled only now, so a failure of rfunc_cf leaves out as it was.
    out = std::move(values);
    return true;
}

bool ifunc(int n, double x, std::vector<double>& out, std::string& message) {
    if (n < 0) {
        message = "n < 0 in ifunc";
        return false;
    }
    return ifunc_recd(n, x, out, message);
}

// Newton-like steps for y m + e^(-m) = 1, with (1 - e)/m standing for y in the slope; the two
// agree at the root. The start 1/y lies above the root: y = 0.5 runs 2, 1.544, 1.593 toward
// 1.5936.
double InvertExpRatioBelow(double y, int iterations) {
    double m = 1.0 / y;
    for (int i = 0; i < iterations; ++i) {
        const double e = std::exp(-m);
        m -= (y * m + e - 1.0) / ((1.0 - e) / m - e);
    }
    return m;
}

// Newton steps on ln(1 - y m) + m = 0, whose root is negative for y > 1. The start lies below the
// root, because (e^u - 1)/u is at least 1 + u/2 for u = -m, so c stays above 1. y = 1.2 goes from
// -0.4 to about -0.354.
double InvertExpRatioAbove(double y, int iterations) {
    double m = 2.0 * (1.0 - y);
    for (int i = 0; i < iterations; ++i) {
        const double c = 1.0 - y * m;
        m -= (std::log(c) + m) / (1.0 - y / c);
    }
    return m;
}

double InvertExpRatioSeries(double y, int iterations, int terms) {
    // 1 - y = (m/2) S(m) with S(m) = sum of 2 (-m)^j / (j + 2)!.
    const double c = 2.0 * (1.0 - y);
    double m = c;
    // Repeats m = c / S(m), which settles quickly while m is small: y = 0.95 gives 0.1, 0.1034,
    // 0.1035. y = 1 gives 0 at once, where the slopes used by the two Newton forms vanish.
    for (int i = 0; i < iterations; ++i) {
        double term = 1.0;
        double sum = 1.0;
        for (int j = 1; j <= terms; ++j) {
            term *= -m / (j + 2);
            sum += term;
        }
        m = c / sum;
    }
    return m;
}

// The ratio (1 - e^(-m))/m falls from infinity through 1 at m = 0 toward 0, so y = 0 means an
// infinite m and a negative y has no solution.
double InvertExpRatio(double y) {
    if (!(y >= 0.0)) return NaN();
    if (y == 0.0) return std::numeric_limits<double>::infinity();
    if (y < 0.9) return InvertExpRatioBelow(y, 10);
    if (y <= 1.1) return InvertExpRatioSeries(y, 10, 7);
    return InvertExpRatioAbove(y, 10);
}
