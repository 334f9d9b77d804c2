#include "population/hybrid_exponential.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/root_finding.h"
#include "numeric/special_functions.h"
#include "store/numbers.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSqrtPi = 1.7724538509055160273;
constexpr double kHalfSqrtPi = 0.886226925452758;

// The closed form needs the error functions to double precision (the group
// totals and the tests ask for 1e-9), so they are computed here to that
// accuracy: std::erf and std::erfc, and the two below.

// e^(x^2) erfc(x) for x >= 0. Below 5 from erfc itself (e^(x^2) loses at most
// 25 ulp there); from 5 on by the continued fraction
// erfc(x) = e^(-x^2)/sqrt(pi) / (x + (1/2)/(x + 1/(x + (3/2)/(x + ...)))),
// whose 50 terms are exact to rounding for x >= 5.
double ScaledErfc(double x) {
    if (x < 5.0) return std::exp(x * x) * std::erfc(x);
    double tail = 0.0;
    for (int k = 50; k >= 1; --k) tail = 0.5 * k / (x + tail);
    return 1.0 / (kSqrtPi * (x + tail));
}

// Dawson's integral F(x) = e^(-x^2) times the integral of e^(t^2) over [0, x]
// (odd). Up to |x| = 7 the series e^(-x^2) sum x^(2n+1) / (n! (2n+1)), whose
// terms are all positive, so nothing cancels; beyond, the asymptotic series
// sum (2k-1)!! / (2^(k+1) x^(2k+1)), cut at its smallest term (below
// e^(-49) relative there).
double Dawson(double x) {
    const double z = std::abs(x);
    const double z2 = z * z;
    double value = 0.0;
    if (z <= 7.0) {
        double power = z;  // z^(2n+1) / n!
        double sum = z;
        for (int n = 1; n < 1000; ++n) {
            power *= z2 / n;
            const double term = power / (2 * n + 1);
            sum += term;
            if (n > z2 && term < 1e-17 * sum) break;
        }
        value = std::exp(-z2) * sum;
    } else {
        double term = 0.5 / z;
        double sum = term;
        for (int k = 0; k < 1000; ++k) {
            const double next = term * (2 * k + 1) / (2.0 * z2);
            if (next >= term || next < 1e-17 * sum) break;
            term = next;
            sum += term;
        }
        value = sum;
    }
    return x < 0.0 ? -value : value;
}

// The content of an interval falls steadily from +infinity to 0 as C runs
// from -infinity to +infinity, so a root always exists; the first bracket
// comes from asymptotic estimates that strongly heaped groups (a small group
// between two large ones) can overshoot. Then the far end moves away from 0,
// doubling, until the bracket holds the root (at most 60 times; a bracket
// that still fails goes to the bisection, which reports it).
template <class Content>
void WidenBracket(const Content& content, double target, bool positive, double& low, double& high) {
    const auto residual = [&](double c) { return content(c) - target; };
    if (residual(low) * residual(high) < 0.0) return;
    if (positive) {
        low = 0.0;
        high = std::max(high, 1e-6);
        for (int k = 0; k < 60 && residual(high) > 0.0; ++k) high *= 2.0;
    } else {
        high = 0.0;
        low = std::min(low, -1e-6);
        for (int k = 0; k < 60 && residual(low) < 0.0; ++k) low *= 2.0;
    }
}

}  // namespace

double IntegrateHybridExponential(double A, double B, double C, double x0, double x1, double x) {
    const double h = x1 - x0;
    const double m = B - A;
    // v^2 - w^2 (C > 0) and p^2 - q^2 (C < 0) both equal the exponent of the
    // integrand at x less its value at x0. Written out it keeps its digits;
    // as a difference of two large squares it would not when C is small.
    const double rise = -m * (x - x0) / h + 0.5 * C * (x - x0) * (x - x1);
    if (C == 0.0) {
        if (m == 0.0) return std::exp(-A) * (x - x0);
        return std::exp(-A) * h * -std::expm1(-m * (x - x0) / h) / m;
    }
    if (C > 0.0) {
        const double s = 0.5 * std::sqrt(C / 2.0);
        const double u = m / (h * std::sqrt(2.0 * C));
        const double w = u + s * h;
        const double v = s * (2.0 * x - x0 - x1) - u;
        return std::exp(-A) * std::sqrt(2.0 / C) * (Dawson(w) + std::exp(rise) * Dawson(v));
    }
    const double c = -C;
    const double s = 0.5 * std::sqrt(c / 2.0);
    const double u = m / (h * std::sqrt(2.0 * c));
    const double p = s * h - u;
    const double q = s * (2.0 * x - x0 - x1) + u;
    const double scale = kHalfSqrtPi * std::sqrt(2.0 / c);
    if (std::abs(p) > 2.0 && std::abs(q) > 2.0 && p * q < 0.0) {
        // e^(p^2) (erfc|q| - erfc|p|) with e^(p^2) folded into the scaled
        // functions: as C nears 0, e^(p^2) overflows while the difference
        // underflows, and their product would be NaN.
        const double sigma = q >= 0.0 ? -1.0 : 1.0;
        const double e = std::exp(rise) * ScaledErfc(std::abs(q)) - ScaledErfc(std::abs(p));
        return scale * std::exp(-A) * sigma * e;
    }
    return scale * std::exp(-A + p * p) * (std::erf(p) + std::erf(q));
}

bool HybridExponentialPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    if (!SetNodes(data, err)) return false;
    SetLevels();
    const int last = static_cast<int>(m_X.size()) - 2;  // the last closed interval
    for (int j = 1; j < last; ++j) {
        if (!SolveCurvature(j, err)) return false;
    }
    return m_Tail.Start(m_AD.back(), err);
}

bool HybridExponentialPCurveBuildMethod::SetNodes(const PCurveData& data, std::string& err) {
    std::vector<double> start;
    std::vector<double> end;
    std::vector<double> number;
    for (int i = 0; i < data.m_N; ++i) {
        if (!(data.m_Number[i] > 0.0)) continue;
        start.push_back(data.m_X[i]);
        end.push_back(data.m_Xend[i]);
        number.push_back(data.m_Number[i]);
    }
    if (number.empty()) {
        err = "Empty pcurve";
        return false;
    }
    const int kept = static_cast<int>(number.size());
    m_Tail = OpenTail{};
    m_Tail.open = end.back() == kInfinity;
    m_Tail.age = m_Tail.open ? start.back() : 0.0;
    m_Tail.number = m_Tail.open ? number.back() : 0.0;
    const int nodes = m_Tail.open ? kept : kept + 1;
    if (nodes < 2) {
        err = "Only one point in PCurveData";
        return false;
    }
    // Interval j runs from X_j to the end of kept row j, so a kept row after
    // a dropped one takes in the gap.
    m_X.assign(nodes, 0.0);
    m_Num.assign(nodes, 0.0);
    m_X[0] = start[0];
    for (int j = 0; j + 1 < nodes; ++j) {
        m_X[j + 1] = end[j];
        m_Num[j + 1] = m_Num[j] + number[j];
    }
    m_n0 = (m_Num[1] - m_Num[0]) / (m_X[1] - m_X[0]);
    if (!(m_n0 > 0.0)) {
        err = "n0 <= 0";
        return false;
    }
    return true;
}

void HybridExponentialPCurveBuildMethod::SetLevels() {
    const int nodes = static_cast<int>(m_X.size());
    const int intervals = nodes - 1;
    // Mean log levels per interval, then node levels interpolated linearly
    // between the interval midpoints.
    std::vector<double> mean(intervals, 0.0);
    for (int j = 1; j < intervals; ++j) {
        const double h = m_X[j + 1] - m_X[j];
        mean[j] = -std::log((m_Num[j + 1] - m_Num[j]) / h / m_n0);
    }
    m_Lambda.assign(nodes, 0.0);
    for (int j = 1; j < intervals; ++j) {
        const double hPrevious = m_X[j] - m_X[j - 1];
        const double h = m_X[j + 1] - m_X[j];
        m_Lambda[j] = (h * mean[j - 1] + hPrevious * mean[j]) / (hPrevious + h);
    }
    // The first and the last closed interval are log-linear and hold their
    // numbers exactly: (1 - e^(-m))/m = v fixes the slope m of the log level.
    // With one interval both steps act on it and give the uniform density n0.
    m_C.assign(intervals, 0.0);
    m_Lambda[0] = m_Lambda[1] + InvertExpRatio(std::exp(m_Lambda[1]));
    const int last = intervals - 1;
    const double lastMean = (m_Num[last + 1] - m_Num[last]) / (m_X[last + 1] - m_X[last]);
    m_Lambda[last + 1] = m_Lambda[last] + InvertExpRatio(std::exp(m_Lambda[last]) * lastMean / m_n0);
    m_AD.assign(nodes, 0.0);
    for (int j = 0; j < nodes; ++j) m_AD[j] = m_n0 * std::exp(-m_Lambda[j]);
}

bool HybridExponentialPCurveBuildMethod::SolveCurvature(int j, std::string& err) {
    const double x0 = m_X[j];
    const double x1 = m_X[j + 1];
    const double h = x1 - x0;
    const double a = m_Lambda[j];
    const double b = m_Lambda[j + 1];
    const double number = m_Num[j + 1] - m_Num[j];
    const double dLambda = b - a;
    const auto content = [&](double c) { return IntegrateHybridExponential(a, b, c, x0, x1, x1); };
    const double target = number / m_n0;
    // The side of 0 on which the curvature lies, from the content at C = 0
    // itself: the same figure as n0 h e^(-L_j) (1 - e^(-dL))/dL, but with the
    // rounding of the content the bisection compares, so that a flat run of
    // equal groups, where the two agree but for the last bit, still brackets.
    const double atZero = content(0.0) - target;
    if (atZero == 0.0) {
        m_C[j] = 0.0;
        return true;
    }
    const bool positive = atZero > 0.0;
    double low = 0.0;
    double high = 0.0;
    if (positive) {
        // A positive curvature lowers the middle of the interval.
        high = 2.0 * std::abs(dLambda) / (h * h) + 4.0 * m_n0 * std::max(std::exp(-a), std::exp(-b)) / (h * number);
    } else {
        const double c1 = -8.0 / (h * h);
        if (target < content(c1)) {
            low = c1;
        } else {
            low = (-9.80319738848451 / (h * h)) *
                  std::log(1.5 * number / (m_n0 * h * std::min(std::exp(-a), std::exp(-b))));
            high = c1;
        }
    }
    WidenBracket(content, target, positive, low, high);
    BisectionSolver solver;
    return solver.Solve(content, target, low, high, m_C[j], err);
}

bool HybridExponentialPCurveBuildMethod::DoGetNumber(double x, double& density, double& cumulative,
                                                     std::string& err) const {
    double d = 0.0;
    double n = 0.0;
    int j = -1;
    if (!m_Tail.Answer(x, m_Num.back(), d, n) && !AnswerOutsideNodes(m_X, m_Num, x, d, n, j)) {
        const double x0 = m_X[j];
        const double x1 = m_X[j + 1];
        const double a = m_Lambda[j];
        const double b = m_Lambda[j + 1];
        d = m_n0 * std::exp(-(a + (b - a) * (x - x0) / (x1 - x0)) + 0.5 * m_C[j] * (x - x0) * (x - x1));
        n = m_Num[j] + m_n0 * IntegrateHybridExponential(a, b, m_C[j], x0, x1, x);
    }
    // Groups whose numbers lie many orders of magnitude apart overflow the
    // closed form of an interval's content, and the level at the last node
    // that the open interval's tail starts from.
    if (!std::isfinite(d) || !std::isfinite(n)) {
        err = "Err: HYBRID_EXPONENTIAL: the population curve is not a finite number at age " + FormatNumber(x) +
              " (neighbouring groups too far apart).";
        return false;
    }
    density = d;
    cumulative = n;
    return true;
}

bool HybridExponentialPCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string&) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("AD"), m_AD);
    FromDoubleVector(table.At("LAMBDA"), m_Lambda);
    FromDoubleVector(table.At("NUM"), m_Num);
    FromDoubleVector(table.At("C"), m_C);
    FromDoubleVector(table.At("n0"), {m_n0});
    return true;
}

bool HybridExponentialPCurveBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not implemented yet";
    return false;
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<HybridExponentialPCurveBuildMethod>("HYBRID_EXPONENTIAL");
}  // namespace
