#include "numeric/pspline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "numeric/linear_algebra.h"

namespace {

using Vector = std::vector<double>;
using Matrix = std::vector<std::vector<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGold = 1.618034;
// Limits of the penalty search: an expanding bracket whose criterion still
// falls after this many steps (lambda beyond about 1e20) has no minimum to
// find, and 200 golden-section steps shrink any bracket far below the
// tolerance (a minimum at 0 would otherwise be chased down to underflow).
constexpr int kMaxBracketSteps = 100;
constexpr int kMaxGoldenSteps = 200;

// Coefficients of the d-th difference: start from (1) and d times replace c
// by (0, c) - (c, 0).
Vector DifferenceCoefficients(int d) {
    Vector c = {1.0};
    for (int step = 0; step < d; ++step) {
        Vector next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            next[i + 1] += c[i];
            next[i] -= c[i];
        }
        c = std::move(next);
    }
    return c;
}

// D'D for the (count - d) x count difference matrix D whose row r holds the
// coefficients in columns r .. r + d.
Matrix PenaltyMatrix(int count, int d) {
    const Vector c = DifferenceCoefficients(d);
    Matrix dtd(count, Vector(count, 0.0));
    for (int r = 0; r + d < count; ++r) {
        for (int i = 0; i <= d; ++i) {
            for (int j = 0; j <= d; ++j) dtd[r + i][r + j] += c[i] * c[j];
        }
    }
    return dtd;
}

}  // namespace

PSpline::PSpline() : PSpline(3, 2) {}

PSpline::PSpline(int degree, int diffOrder)
    : m_Degree(degree), m_DiffOrder(diffOrder), m_Basis(degree, 0, degree, 0) {}

bool PSpline::SetKnots(const std::vector<double>& breakpoints, std::string& message) {
    const bool ok = m_Basis.SetKnots(breakpoints, message);
    m_Coef.assign(m_Basis.GetCount(), 0.0);
    return ok;
}

bool PSpline::SetUniformKnots(double a, double b, int count, std::string& message) {
    if (count < 1) {
        message = "BSplines: less than 2 knots";
        return false;
    }
    Vector breakpoints(count + 1);
    for (int i = 0; i <= count; ++i) breakpoints[i] = a + i * (b - a) / count;
    return SetKnots(breakpoints, message);
}

bool PSpline::SetMinTol(double tol, std::string& message) {
    if (!(tol > 0.0)) {
        message = "MinTol <= 0.0";
        return false;
    }
    m_MinTol = tol;
    return true;
}

bool PSpline::SetInfoType(int type, std::string& message) {
    if (type < 0 || type > 2) {
        message = "Unsupported InfoType: " + std::to_string(type);
        return false;
    }
    m_InfoType = type;
    return true;
}

bool PSpline::Prepare(const std::vector<double>& x, const std::vector<double>& y,
                      std::string& message) {
    if (x.size() != y.size()) {
        message = "X and Y must have same size";
        return false;
    }
    if (x.empty()) {
        message = "Empty data";
        return false;
    }
    const int count = m_Basis.GetCount();
    if (count == 0) {
        message = "Empty spline basis";
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            message = "Err: PSpline: data must be finite numbers";
            return false;
        }
    }
    Matrix b(x.size(), Vector(count, 0.0));
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!m_Basis.Evaluate(x[i], b[i], message)) return false;
    }
    if (m_DiffOrder < 0 || count - m_DiffOrder < 1) {
        message = "Difference order exceeds BSpline basis number";
        return false;
    }
    Matrix btb(count, Vector(count, 0.0));
    Vector bty(count, 0.0);
    for (std::size_t p = 0; p < x.size(); ++p) {
        for (int i = 0; i < count; ++i) {
            if (b[p][i] == 0.0) continue;
            bty[i] += b[p][i] * y[p];
            for (int j = 0; j < count; ++j) btb[i][j] += b[p][i] * b[p][j];
        }
    }
    m_N = static_cast<int>(x.size());
    m_B = std::move(b);
    m_Y = y;
    m_BtB = std::move(btb);
    m_Bty = std::move(bty);
    m_DtD = PenaltyMatrix(count, m_DiffOrder);
    return true;
}

bool PSpline::Fit(double lambda, std::string& message) {
    const std::size_t count = m_BtB.size();
    Matrix a = m_BtB;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) a[i][j] += lambda * m_DtD[i][j];
    }
    Vector rhs = m_Bty;
    Vector coef;
    Matrix inverse;
    if (!SolveSvdGeneral(a, rhs, 1e-12, coef, inverse, message)) return false;

    double ed = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) ed += inverse[i][j] * m_BtB[j][i];
    }
    // The residual sum of squares of the data (not of the normal equations,
    // whose residual is zero up to rounding and would make every criterion
    // meaningless).
    double rss = 0.0;
    for (std::size_t p = 0; p < m_B.size(); ++p) {
        double fitted = 0.0;
        for (std::size_t j = 0; j < count; ++j) fitted += m_B[p][j] * coef[j];
        rss += (m_Y[p] - fitted) * (m_Y[p] - fitted);
    }
    const double n = m_N;
    m_Coef = std::move(coef);
    m_Lambda = lambda;
    m_EffectiveDimension = ed;
    m_Gcv = rss / ((n - ed) * (n - ed));
    m_Aic = n * std::log(rss / n) + 2.0 * ed;
    m_Bic = n * std::log(rss / n) + ed * std::log(n);
    return true;
}

double PSpline::Criterion(double lambda) {
    std::string ignored;
    if (!Fit(lambda, ignored)) return kNaN;
    switch (m_InfoType) {
        case 0: return m_Bic;
        case 1: return m_Aic;
        default: return m_Gcv;
    }
}

bool PSpline::Bracket(double& a, double& b, double& c, std::string& message) {
    a = 0.0;
    b = 1.0;
    double fa = Criterion(a);
    double fb = Criterion(b);
    for (int halvings = 0; halvings < 20 && !(fa >= fb); ++halvings) {
        b /= 2.0;
        fb = Criterion(b);
    }
    if (!(fa >= fb)) {
        // The criterion rises from 0 on: the penalty is 0.
        b = c = a;
        return true;
    }
    c = b + kGold * (b - a);
    double fc = Criterion(c);
    for (int step = 0; fc < fb; ++step) {
        if (step == kMaxBracketSteps || !std::isfinite(c)) {
            message = "PSpline: bracketing failed";
            return false;
        }
        const double r = (b - a) * (fb - fc);
        const double q = (b - c) * (fb - fa);
        const double s = std::copysign(std::max(std::abs(q - r), 1e-20), q - r);
        double u = b - ((b - c) * q - (b - a) * r) / (2.0 * s);
        const double ulim = b + 100.0 * (c - b);
        double fu = 0.0;
        if ((b - u) * (u - c) > 0.0) {
            fu = Criterion(u);
            if (fu < fc) {
                a = b;
                b = u;
                break;
            }
            if (fu > fb) {
                c = u;
                break;
            }
            u = c + kGold * (c - b);
            fu = Criterion(u);
        } else if ((c - u) * (u - ulim) > 0.0) {
            fu = Criterion(u);
            if (fu < fc) {
                b = c;
                c = u;
                u = c + kGold * (c - b);
                fb = fc;
                fc = fu;
                fu = Criterion(u);
            }
        } else if ((u - ulim) * (ulim - c) >= 0.0) {
            u = ulim;
            fu = Criterion(u);
        } else {
            u = c + kGold * (c - b);
            fu = Criterion(u);
        }
        a = b;
        b = c;
        c = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
    if (a < 0.0) {
        message = "PSpline: bracketing failed";
        return false;
    }
    return true;
}

double PSpline::GoldenSearch(double a, double b, double c, double tol) {
    const double r = 0.61803399;
    const double g = 0.38196601;
    double x0 = a, x1 = 0.0, x2 = 0.0, x3 = c;
    if (std::abs(c - b) > std::abs(b - a)) {
        x1 = b;
        x2 = b + g * (c - b);
    } else {
        x2 = b;
        x1 = b - g * (b - a);
    }
    double f1 = Criterion(x1);
    double f2 = Criterion(x2);
    for (int step = 0; step < kMaxGoldenSteps && std::abs(x3 - x0) > tol * (std::abs(x1) + std::abs(x2));
         ++step) {
        if (f2 < f1) {
            x0 = x1;
            x1 = x2;
            x2 = r * x2 + g * x3;
            f1 = f2;
            f2 = Criterion(x2);
        } else {
            x3 = x2;
            x2 = x1;
            x1 = r * x1 + g * x0;
            f2 = f1;
            f1 = Criterion(x1);
        }
    }
    return f1 < f2 ? x1 : x2;
}

bool PSpline::SearchPenalty(std::string& message) {
    double a = 0.0, b = 0.0, c = 0.0;
    if (!Bracket(a, b, c, message)) return false;
    const double lambda = GoldenSearch(a, b, c, m_MinTol);
    return Fit(lambda, message);
}

bool PSpline::FitFixed(const std::vector<double>& x, const std::vector<double>& y, double lambda,
                       std::string& message) {
    if (!std::isfinite(lambda)) {
        message = "Err: PSpline: penalty must be a finite number";
        return false;
    }
    if (!Prepare(x, y, message)) return false;
    return Fit(lambda, message);
}

bool PSpline::FitAuto(const std::vector<double>& x, const std::vector<double>& y,
                      std::string& message) {
    if (!Prepare(x, y, message)) return false;
    return SearchPenalty(message);
}

bool PSpline::Value(double x, double& value, std::string& message) const {
    Vector basis(m_Coef.size(), 0.0);
    if (!m_Basis.Evaluate(x, basis, message)) return false;
    double sum = 0.0;
    for (std::size_t j = 0; j < m_Coef.size(); ++j) sum += m_Coef[j] * basis[j];
    value = sum;
    return true;
}

bool PSpline::ValueStub(double /*x*/, double& /*value*/, std::string& message) const {
    message = "Value not yet implemented";
    return false;
}
