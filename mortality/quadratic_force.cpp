#include "mortality/quadratic_force.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/interpolation.h"
#include "numeric/open_tail.h"
#include "numeric/quadrature.h"
#include "numeric/special_functions.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSqrtPi = 1.77245385090552;

const bool kRegistered = RegisterMortBuildMethod<QuadraticForceMortBuildMethod>("QUADRATIC_FORCE");
const bool kModRegistered = RegisterMortBuildMethod<ModQuadraticForceMortBuildMethod>("MOD_QUADRATIC_FORCE");

// Finite ages ascending from above 0 and survival fractions in (0, 1] (H is
// -ln l, so l = 0 at a finite age has none).
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, std::size_t finite,
                const std::string& who, std::string& err) {
    double age = 0.0;
    for (std::size_t i = 0; i < finite; ++i) {
        if (!(xend[i] > age) || !std::isfinite(xend[i]) || !(sf[i] > 0.0 && sf[i] <= 1.0)) {
            err = "Err: " + who + ": survival node " + std::to_string(i) +
                  " needs an age above the one before and a survival fraction in (0, 1].";
            return false;
        }
        age = xend[i];
    }
    return true;
}

bool CheckInput(const std::vector<double>& xend, const std::vector<double>& sf, const std::string& who,
                std::size_t& finite, bool& open, std::string& err) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in " + who + "::BuildFromSF.";
        return false;
    }
    if (xend.empty()) {
        err = who + "::BuildFromSF: xend has zero size.";
        return false;
    }
    open = !std::isfinite(xend.back());
    finite = open ? xend.size() - 1 : xend.size();
    if (finite == 0) {
        err = "Err: " + who + "::BuildFromSF: no finite age.";
        return false;
    }
    return CheckNodes(xend, sf, finite, who, err);
}

bool OpenRate(bool open, double lastSF, double openYears, double& m, std::string& err) {
    if (!open) return true;
    if (openYears == 0.0) {
        err = "Zero person years lived in open interval";
        return false;
    }
    if (!(openYears > 0.0) || !std::isfinite(openYears)) {
        err = "Err: The person-years lived in the open interval must be positive and finite.";
        return false;
    }
    m = lastSF / openYears;
    return true;
}

}  // namespace

// H(x) = A H[i] + B H[i+1] + ((A^3 - A) H''[i] + (B^3 - B) H''[i+1]) h^2 / 6
// inside the nodes (A H[i] + B H[i+1] in a constant-force interval); beyond
// the last node the force continues linearly with slope H''[N-1], or
// constant with the constant-tail flag.
double QuadraticForceSpline::IntForce(std::size_t i, double x) const {
    const std::size_t n = m_X.size();
    if (i + 1 >= n) {
        const double t = x - m_X[n - 1];
        if (m_ConstantTail) return m_H[n - 1] + t * m_TailForce;
        return m_H[n - 1] + t * LastForce() + m_D2[n - 1] * t * t / 2.0;
    }
    const double h = m_X[i + 1] - m_X[i];
    const double a = (m_X[i + 1] - x) / h, b = (x - m_X[i]) / h;
    if (m_ConstantForce[i]) return a * m_H[i] + b * m_H[i + 1];
    return a * m_H[i] + b * m_H[i + 1] + ((a * a * a - a) * m_D2[i] + (b * b * b - b) * m_D2[i + 1]) * h * h / 6.0;
}

// H'(x) = (H[i+1] - H[i]) / h + h ((3B^2 - 1) H''[i+1] - (3A^2 - 1) H''[i]) / 6
// is quadratic in B = (x - X[i]) / h; its slope h (A H''[i] + B H''[i+1])
// vanishes inside the interval at a least force only when H''[i] < 0 <
// H''[i+1]. Otherwise the least force is at an end.
double QuadraticForceSpline::LeastForce(std::size_t i) const {
    const double h = m_X[i + 1] - m_X[i];
    const double chord = (m_H[i + 1] - m_H[i]) / h;
    const double di = m_D2[i], dj = m_D2[i + 1];
    const auto force = [&](double b) {
        const double a = 1.0 - b;
        return chord + h * ((3.0 * b * b - 1.0) * dj - (3.0 * a * a - 1.0) * di) / 6.0;
    };
    double least = std::min(force(0.0), force(1.0));
    if (di < 0.0 && dj > 0.0) least = std::min(least, force(di / (di - dj)));
    return least;
}

void QuadraticForceSpline::MarkConstantForceIntervals() {
    const std::size_t n = m_X.size();
    m_ConstantForce.assign(n - 1, false);
    for (std::size_t i = 0; i + 1 < n; ++i) m_ConstantForce[i] = LeastForce(i) < 0.0;
}

double QuadraticForceSpline::LastForce() const {
    const std::size_t n = m_X.size();
    const double h = m_X[n - 1] - m_X[n - 2];
    return (m_H[n - 1] - m_H[n - 2]) / h + h * m_D2[n - 2] / 6.0 + h * m_D2[n - 1] / 3.0;
}

// Years from X[N-1] to x at force d + s t; the erfc form uses the scaled
// function, e^(w^2) erfc(z) = e^(w^2 - z^2) ErfcScaled(z), so that a large
// w = d / sqrt(2 s) does not overflow.
bool QuadraticForceSpline::TailYears(double x, double& years, std::string& err) const {
    const std::size_t n = m_X.size();
    const double t = x - m_X[n - 1];
    const auto constant = [&](double f) {
        if (f == 0.0) return t;  // no deaths: the years are the time (infinite at infinity)
        return std::isfinite(t) ? -std::expm1(-f * t) / f : 1.0 / f;
    };
    double perUnit = 0.0;
    if (m_ConstantTail) {
        // The force at the last node of a closed fit may be negative: l
        // would then grow without bound beyond it.
        if (m_TailForce < 0.0) {
            err = std::string(m_Who) + ": Force is negative in the tail";
            return false;
        }
        perUnit = constant(m_TailForce);
    } else {
        const double d = LastForce();
        const double s = m_D2[n - 1];
        if (s < 0.0) {
            err = std::string(m_Who) + ": Force has negative slope in the tail";
            return false;
        }
        if (s == 0.0) {
            if (d < 0.0) {
                err = std::string(m_Who) + ": Force is negative in the tail";
                return false;
            }
            perUnit = constant(d);
        } else {
            const double g = std::sqrt(2.0 * s);
            const double w = d / g;
            perUnit = ErfcScaled(w);
            if (std::isfinite(t)) {
                const double z = w + g * t / 2.0;
                perUnit -= std::exp(-(g * t / 2.0) * (w + z)) * ErfcScaled(z);
            }
            perUnit *= kSqrtPi / g;
        }
    }
    // At a tail force of 0 (an l that does not fall over the last interval,
    // as a death probability too small to move l in double precision leaves
    // it) or one whose reciprocal overflows, nobody would ever die.
    if (!std::isfinite(perUnit)) {
        err = "Err: " + std::string(m_Who) + ": the survival fraction does not fall beyond the last node, at age " +
              FormatNumber(m_X[n - 1]) + ": the person years lived beyond it would be infinite.";
        return false;
    }
    years = perUnit * std::exp(-m_H[n - 1]);
    return true;
}

bool QuadraticForceSpline::IntSurvFrac(std::size_t i, double x, double& years, std::string& err) const {
    if (x > m_X.back()) return TailYears(x, years, err);
    if (m_ConstantForce[i]) {
        // l(X[i]) (1 - e^(-c t)) / c at the constant force c, t years on.
        const double t = x - m_X[i];
        const double c = (m_H[i + 1] - m_H[i]) / (m_X[i + 1] - m_X[i]);
        years = std::exp(-m_H[i]) * (c == 0.0 ? t : -std::expm1(-c * t) / c);
        return true;
    }
    Integrator integrator;
    integrator.m_Function = [this, i](double age) { return std::exp(-IntForce(i, age)); };
    return integrator.Integrate(m_X[i], x, years, err);
}

// Forward elimination H''[j] = g[j] - b[j] H''[j+1]: the left end gives b[0]
// and g[0] (H''[0] = H''[1] is b[0] = -1, g[0] = 0; a fixed force the clamped
// row), rows 1 .. N-2 the spline's continuity of slope.
bool QuadraticForceSpline::SolveSecondDerivatives(bool open, double m, LeftEnd left, bool openFallback,
                                                  std::string& err) {
    const std::size_t n = m_X.size();
    std::vector<double> b(n, 0.0), g(n, 0.0), h(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) h[k] = m_X[k + 1] - m_X[k];
    if (left.clamped) {
        b[0] = 0.5;
        g[0] = (3.0 / h[0]) * ((m_H[1] - m_H[0]) / h[0] - left.force);
    } else {
        b[0] = -1.0;
        g[0] = 0.0;
    }
    for (std::size_t j = 1; j + 1 < n; ++j) {
        const double d = (m_X[j + 1] - m_X[j - 1]) / 3.0 - (h[j - 1] / 6.0) * b[j - 1];
        b[j] = (h[j] / 6.0) / d;
        g[j] = ((m_H[j + 1] - m_H[j]) / h[j] - (m_H[j] - m_H[j - 1]) / h[j - 1] - (h[j - 1] / 6.0) * g[j - 1]) / d;
    }
    m_D2.assign(n, 0.0);
    m_ConstantTail = false;
    if (open) {
        const double hl = h[n - 2];
        const double a = (m_H[n - 1] - m_H[n - 2]) / hl + hl * g[n - 2] / 6.0;
        const double bb = hl / 3.0 - hl * b[n - 2] / 6.0;
        double force = 0.0, slope = 0.0;
        if (SolveOpenForceSlope(a, bb, m, force, slope, err)) {
            m_D2[n - 1] = slope;
        } else if (openFallback) {
            m_ConstantTail = true;
            m_TailForce = m;
        } else {
            return false;
        }
    } else {
        // H''[N-1] = H''[N-2]; two nodes with H''[0] = H''[1] as well leave
        // the spline linear.
        const double denom = 1.0 + b[n - 2];
        m_D2[n - 1] = denom == 0.0 ? 0.0 : g[n - 2] / denom;
    }
    for (std::size_t j = n - 1; j-- > 0;) m_D2[j] = g[j] - b[j] * m_D2[j + 1];
    if (!open && m_D2[n - 1] < 0.0) {
        m_ConstantTail = true;
        m_TailForce = LastForce();
    }
    return true;
}

bool QuadraticForceSpline::Build(const std::vector<double>& x, const std::vector<double>& h, bool open, double m,
                                 LeftEnd left, bool openFallback, double startYears, const char* who,
                                 std::string& err) {
    m_Who = who;
    m_X = x;
    m_H = h;
    m_S.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) m_S[i] = std::exp(-h[i]);
    if (!SolveSecondDerivatives(open, m, left, openFallback, err)) return false;
    MarkConstantForceIntervals();
    m_SSF.assign(x.size(), startYears);
    for (std::size_t i = 1; i < x.size(); ++i) {
        double years = 0.0;
        if (!IntSurvFrac(i - 1, m_X[i], years, err)) return false;
        m_SSF[i] = m_SSF[i - 1] + years;
    }
    // The person-years to +infinity must be defined before the curve is used.
    double total = 0.0;
    return TailYears(kInf, total, err);
}

bool QuadraticForceSpline::Restore(const std::vector<double>& x, const std::vector<double>& h,
                                   const std::vector<double>& d2, const std::vector<double>& sf,
                                   const std::vector<double>& ssf, std::string& err) {
    if (x.size() < 2) {
        err = "Err: QuadraticForceMortBuildMethod: the parameter table needs at least two nodes.";
        return false;
    }
    m_X = x;
    m_H = h;
    m_D2 = d2;
    m_S = sf;
    m_SSF = ssf;
    // A negative last second derivative is what a closed fit leaves when it
    // goes on at the force of its last node: the same rule restores that tail
    // (a linear force of that slope would fall without bound).
    m_ConstantTail = m_D2.back() < 0.0;
    if (m_ConstantTail) m_TailForce = LastForce();
    MarkConstantForceIntervals();
    return true;
}

bool QuadraticForceSpline::Eval(double x, double& sf, double& cumYears, std::string& err) const {
    const std::size_t n = m_X.size();
    if (!std::isfinite(x)) {
        double years = 0.0;
        if (!TailYears(kInf, years, err)) return false;
        sf = 0.0;
        cumYears = m_SSF[n - 1] + years;
        return true;
    }
    int j = 0;
    LocateIndex(m_X, x, j);
    const std::size_t i = j < 0 ? 0 : static_cast<std::size_t>(j);
    double years = 0.0;
    if (!IntSurvFrac(i, x, years, err)) return false;
    sf = std::exp(-IntForce(i, x));
    cumYears = m_SSF[i] + years;
    return true;
}

bool QuadraticForceMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                double openYears, std::string& err) {
    std::size_t finite = 0;
    bool open = false;
    double m = 0.0;
    if (!CheckInput(xend, sf, "QuadraticForceMortBuildMethod", finite, open, err) ||
        !OpenRate(open, sf[finite - 1], openYears, m, err)) {
        return false;
    }
    std::vector<double> x = {0.0}, h = {0.0};
    for (std::size_t i = 0; i < finite; ++i) {
        x.push_back(xend[i]);
        h.push_back(-std::log(sf[i]));
    }
    QuadraticForceSpline spline;
    if (!spline.Build(x, h, open, m, {}, false, 0.0, "QuadraticForceMBM", err)) return false;
    m_Spline = spline;
    return true;
}

bool QuadraticForceMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Spline.Eval(x, sf, cumYears, err);
}

bool QuadraticForceMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table = PropertyTable{};
    const auto put = [&](const char* key, const std::vector<double>& values) {
        PropertyVector v;
        FromDoubleVector(v, values);
        table.At(key) = v;
    };
    put("X", m_Spline.X());
    put("IntForce", m_Spline.H());
    put("dForce", m_Spline.D2());
    put("SF", m_Spline.S());
    put("SSF", m_Spline.SSF());
    return true;
}

bool QuadraticForceMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<std::vector<double>> v;
    if (!ReadParameterRows(table,
                           {{"X", ParameterValues::AgesFromZero},
                            {"IntForce", ParameterValues::Cumulative},
                            {"dForce"},
                            {"SF", ParameterValues::Fraction},
                            {"SSF", ParameterValues::Cumulative}},
                           {.method = "QUADRATIC_FORCE",
                            .missingEnd = ".",
                            .sizes = "X, IntForce, dForce, SF, and SSF must have same size",
                            .ages = "Err: QuadraticForceMortBuildMethod: the X row must start at 0 and ascend."},
                           v, err)) {
        return false;
    }
    QuadraticForceSpline spline;
    if (!spline.Restore(v[0], v[1], v[2], v[3], v[4], err)) return false;
    m_Spline = spline;
    return true;
}

bool ModQuadraticForceMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                   double openYears, std::string& err) {
    std::size_t finite = 0;
    bool open = false;
    double m = 0.0;
    if (!CheckInput(xend, sf, "ModQuadraticForceMortBuildMethod", finite, open, err) ||
        !OpenRate(open, sf[finite - 1], openYears, m, err)) {
        return false;
    }
    std::string ignored;
    if (m_FitChildhood && finite >= 2 && !m_Childhood.CheckData(xend, sf, ignored)) m_FitChildhood = false;
    // The spline from the join age needs two nodes: with fewer than three
    // finite ages this build goes without the childhood part.
    const bool childhood = m_FitChildhood && finite >= 3;
    NidiChildhood child = m_Childhood;
    std::vector<double> x, h;
    QuadraticForceSpline::LeftEnd left;
    double startYears = 0.0;
    if (childhood) {
        if (!child.Fit(xend, sf, err)) return false;
        double force = 0.0;
        child.Force(xend[1], force, err);
        child.IntSurvFrac(0.0, xend[1], startYears, err);
        left = {true, force};
        for (std::size_t i = 1; i < finite; ++i) {
            x.push_back(xend[i]);
            h.push_back(-std::log(sf[i]));
        }
    } else {
        x = {0.0};
        h = {0.0};
        for (std::size_t i = 0; i < finite; ++i) {
            x.push_back(xend[i]);
            h.push_back(-std::log(sf[i]));
        }
    }
    QuadraticForceSpline spline;
    if (!spline.Build(x, h, open, m, left, true, startYears, "ModQuadraticForceMBM", err)) return false;
    m_Spline = spline;
    m_Childhood = child;
    m_ChildhoodOn = childhood;
    m_JoinAge = childhood ? xend[1] : 0.0;
    return true;
}

bool ModQuadraticForceMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    if (m_ChildhoodOn && x < m_JoinAge) {
        return m_Childhood.SurvFrac(x, sf, err) && m_Childhood.IntSurvFrac(0.0, x, cumYears, err);
    }
    return m_Spline.Eval(x, sf, cumYears, err);
}
