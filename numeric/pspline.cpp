#include "numeric/pspline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "numeric/difference_penalty.h"
#include "numeric/line_search.h"
#include "numeric/linear_algebra.h"

namespace {

using Vector = std::vector<double>;
using Matrix = std::vector<std::vector<double>>;

// Limits of the penalty search: an expanding bracket whose criterion still
// falls after this many steps (lambda beyond about 1e20) has no minimum to
// find, and 200 golden-section steps shrink any bracket by 0.618^200, about
// 1e-42, far below any tolerance (on a flat criterion the search would
// otherwise shrink towards 0 until the numbers underflow).
constexpr int kMaxBracketSteps = 100;
constexpr int kMaxGoldenSteps = 200;
// A residual sum of squares at most this fraction of y'y counts as 0: the
// fit reproduces the data to rounding and ln(RSS/n) is noise. Fewer than
// this fraction of n degrees of freedom left (n - ED) counts as none, since
// ED is a trace computed with rounding.
constexpr double kZeroRss = 1e-20;
constexpr double kZeroDof = 1e-9;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Beyond this bound on the condition number of B'B + lambda D'D (the
// largest row sum of |A| times trace(A^-1), which is at least the largest
// eigenvalue over the smallest) the banded solution may differ from the
// SVD's by more than 1e-6, and the SVD decides.
constexpr double kMaxBandCondition = 1e10;

// Downhill bracketing of the criterion's minimum from the penalties 0 and 1:
// 1 is halved up to 20 times while the criterion rises from 0; if it still
// does, the bracket is 0, 0, 0.
bool BracketPenalty(const LineFunction& criterion, double& a, double& b, double& c,
                    std::string& message) {
    LineBracket bracket;
    bracket.a = 0.0;
    bracket.b = 1.0;
    if (!criterion(bracket.a, bracket.fa, message) || !criterion(bracket.b, bracket.fb, message))
        return false;
    for (int halvings = 0; halvings < 20 && bracket.fa < bracket.fb; ++halvings) {
        bracket.b /= 2.0;
        if (!criterion(bracket.b, bracket.fb, message)) return false;
    }
    if (bracket.fa < bracket.fb) {
        // The criterion rises from 0 on: the penalty is 0.
        a = b = c = bracket.a;
        return true;
    }
    BracketEnd end = BracketEnd::kClosed;
    if (!ExtendBracket(criterion, kMaxBracketSteps, bracket, end, message)) return false;
    if (end != BracketEnd::kClosed) {
        message = "Err: PSpline: the criterion still falls at penalty " + Number(bracket.c) +
                  "; no minimum found in " + std::to_string(kMaxBracketSteps) +
                  " bracketing steps";
        return false;
    }
    if (bracket.a < 0.0) {
        message = "PSpline: bracketing failed";
        return false;
    }
    a = bracket.a;
    b = bracket.b;
    c = bracket.c;
    return true;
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
    // Each row of B: its run from the first to the last non-zero value.
    std::vector<int> first(x.size(), 0), last(x.size(), -1);
    Matrix b(x.size(), Vector(count, 0.0));
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!m_Basis.Evaluate(x[i], b[i], message)) return false;
        for (int j = 0; j < count; ++j) {
            if (b[i][j] == 0.0) continue;
            if (last[i] < 0) first[i] = j;
            last[i] = j;
        }
    }
    if (m_DiffOrder < 0 || count - m_DiffOrder < 1) {
        message = "Difference order exceeds BSpline basis number";
        return false;
    }
    Matrix btb(count, Vector(count, 0.0));
    Vector bty(count, 0.0);
    int width = 1;
    for (std::size_t p = 0; p < x.size(); ++p) {
        width = std::max(width, last[p] - first[p] + 1);
        for (int i = 0; i < count; ++i) {
            if (b[p][i] == 0.0) continue;
            bty[i] += b[p][i] * y[p];
            for (int j = 0; j < count; ++j) btb[i][j] += b[p][i] * b[p][j];
        }
    }
    m_RowWidth = std::min(width, count);
    m_RowStart.assign(x.size(), 0);
    m_BRows.assign(x.size() * static_cast<std::size_t>(m_RowWidth), 0.0);
    for (std::size_t p = 0; p < x.size(); ++p) {
        m_RowStart[p] = std::min(first[p], count - m_RowWidth);
        for (int k = 0; k < m_RowWidth; ++k)
            m_BRows[p * static_cast<std::size_t>(m_RowWidth) + k] = b[p][m_RowStart[p] + k];
    }
    m_N = static_cast<int>(x.size());
    m_Y = y;
    m_BtB = std::move(btb);
    m_Bty = std::move(bty);
    m_DtD = DifferencePenalty(count, m_DiffOrder);
    m_Band = std::max(HalfBandwidth(m_BtB), HalfBandwidth(m_DtD));
    return true;
}

double PSpline::ResidualSquares(const std::vector<double>& coef) const {
    // The residual sum of squares of the data (not of the normal equations,
    // whose residual is zero up to rounding and would make every criterion
    // meaningless).
    double rss = 0.0;
    const std::size_t width = static_cast<std::size_t>(m_RowWidth);
    for (std::size_t p = 0; p < m_Y.size(); ++p) {
        double fitted = 0.0;
        const double* row = &m_BRows[p * width];
        for (std::size_t k = 0; k < width; ++k) fitted += row[k] * coef[m_RowStart[p] + k];
        rss += (m_Y[p] - fitted) * (m_Y[p] - fitted);
    }
    return rss;
}

void PSpline::SetFit(double lambda, std::vector<double> coef, double ed) {
    const double rss = ResidualSquares(coef);
    const double n = m_N;
    m_Coef = std::move(coef);
    m_Lambda = lambda;
    m_EffectiveDimension = ed;
    m_Rss = rss;
    m_Gcv = rss / ((n - ed) * (n - ed));
    m_Aic = n * std::log(rss / n) + 2.0 * ed;
    m_Bic = n * std::log(rss / n) + ed * std::log(n);
}

bool PSpline::BandedFit(double lambda) {
    const int count = static_cast<int>(m_BtB.size());
    const int band = m_Band;
    BandMatrix a(count, band);
    double largestRow = 0.0;
    for (int i = 0; i < count; ++i) {
        double row = 0.0;
        for (int j = std::max(0, i - band); j <= std::min(count - 1, i + band); ++j) {
            const double value = m_BtB[i][j] + lambda * m_DtD[i][j];
            if (j <= i) a(i, j) = value;
            row += std::abs(value);
        }
        largestRow = std::max(largestRow, row);
    }
    if (!BandLdlt(a)) return false;
    BandMatrix inverse;
    BandInverseWithinBand(a, inverse);
    double trace = 0.0, ed = 0.0;
    for (int i = 0; i < count; ++i) {
        trace += inverse(i, i);
        // trace(A^-1 B'B) over the band, where B'B lives.
        for (int j = std::max(0, i - band); j <= i; ++j)
            ed += (j == i ? 1.0 : 2.0) * inverse(i, j) * m_BtB[j][i];
    }
    if (!(largestRow * trace <= kMaxBandCondition)) return false;
    Vector coef = m_Bty;
    BandLdltSolve(a, coef);
    SetFit(lambda, std::move(coef), ed);
    return true;
}

bool PSpline::TrialFit(double lambda, std::string& message) {
    return BandedFit(lambda) || Fit(lambda, message);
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
    SetFit(lambda, std::move(coef), ed);
    return true;
}

bool PSpline::CriteriaDefined(std::string& message) const {
    double yty = 0.0;
    for (double value : m_Y) yty += value * value;
    const double n = m_N;
    if (n - m_EffectiveDimension <= kZeroDof * n) {
        message = "Err: PSpline: the information criterion is undefined at penalty " +
                  Number(m_Lambda) + ": no degrees of freedom left (" + Number(n) +
                  " points, effective dimension " + Number(m_EffectiveDimension) + ")";
        return false;
    }
    if (m_Rss <= kZeroRss * yty) {
        message = "Err: PSpline: the information criterion is undefined at penalty " +
                  Number(m_Lambda) + ": the fit leaves a residual sum of squares of 0";
        return false;
    }
    return true;
}

bool PSpline::Criterion(double lambda, double& value, std::string& message) {
    if (!TrialFit(lambda, message) || !CriteriaDefined(message)) return false;
    switch (m_InfoType) {
        case 0: value = m_Bic; break;
        case 1: value = m_Aic; break;
        default: value = m_Gcv; break;
    }
    return true;
}

bool PSpline::SearchPenalty(std::string& message) {
    const LineFunction criterion = [this](double lambda, double& value, std::string& error) {
        return Criterion(lambda, value, error);
    };
    double a = 0.0, b = 0.0, c = 0.0;
    if (!BracketPenalty(criterion, a, b, c, message)) return false;
    LineMinimum minimum;
    if (!GoldenSearch(criterion, a, b, c, m_MinTol, kMaxGoldenSteps, minimum, message))
        return false;
    return Fit(minimum.x, message);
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
