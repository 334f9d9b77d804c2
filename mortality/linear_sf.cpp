#include "mortality/linear_sf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/interpolation.h"
#include "store/numbers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const bool kLinearRegistered = RegisterMortBuildMethod<LinearSurvFracMortBuildMethod>("LINEAR_SF");
const bool kInvRegistered = RegisterMortBuildMethod<LinearInvSurvFracMortBuildMethod>("LINEAR_INVSF");

// The node data both classes accept: equal sizes, finite ascending ages
// after 0, l in [0, 1] never rising; an infinite last node needs positive
// finite open years.
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                const char* who, std::string& err) {
    if (xend.size() != sf.size()) {
        err = std::string("Err: ") + who + ": xend and sf must have the same size.";
        return false;
    }
    const bool open = !xend.empty() && !std::isfinite(xend.back());
    const std::size_t k = open ? xend.size() - 1 : xend.size();
    if (k == 0) {
        err = std::string("Err: ") + who + ": no finite survival node.";
        return false;
    }
    double age = 0.0, l = 1.0;
    for (std::size_t i = 0; i < k; ++i) {
        if (!(xend[i] > age) || !std::isfinite(xend[i]) || !(sf[i] >= 0.0 && sf[i] <= l)) {
            err = std::string("Err: ") + who + ": survival node " + std::to_string(i) +
                  " does not follow the one before (ages must ascend, survival fractions must not rise).";
            return false;
        }
        age = xend[i];
        l = sf[i];
    }
    if (open && (!(openYears > 0.0) || !std::isfinite(openYears))) {
        err = std::string("Err: ") + who + ": the person-years lived in the open interval must be positive.";
        return false;
    }
    return true;
}

// The force -ln(S1/S0)/d of an interval; 0 for equal fractions. Where S1 is
// more than half S0 the logarithm goes through log1p of the fall (exact
// there), which keeps its digits where S1 is within rounding of S0; a larger
// fall takes the logarithm of the ratio, as a fall within rounding of the
// whole of S0 would round to -1 and give an infinite force.
double ConstantForce(double s0, double s1, double d) {
    if (s0 == s1) return 0.0;
    const double ratio = s1 / s0;
    return -(ratio > 0.5 ? std::log1p((s1 - s0) / s0) : std::log(ratio)) / d;
}

// Person-years from a node holding l = s over t years at force f (f may be
// 0 or +infinity), and the survival at the end. At t = 0, or where nobody is
// left (an l that underflowed to 0), nothing more is lived, whatever the
// force: f t or s t would be infinity x 0 there.
void TailSegment(double s, double f, double t, double& sf, double& years) {
    if (t == 0.0 || s == 0.0) {
        sf = s;
        years = 0.0;
        return;
    }
    if (f == 0.0) {
        sf = s;
        years = s * t;  // +infinity at t = +infinity
        return;
    }
    if (!std::isfinite(t)) {
        sf = 0.0;
        years = s / f;
        return;
    }
    sf = s * std::exp(-f * t);
    // s (1 - exp(-f t)) / f by expm1: s - sf would cancel where f t is tiny
    // and could live more than t s.
    years = -s * std::expm1(-f * t) / f;
}

// The years lived per year of an interval from l = s0 to l = s1 > 0 with 1/l
// linear: s0 ln(1 + r) / r, r = S0/S1 - 1, at most s0. Where S1 is within
// rounding of S0 the quotient of the logarithm of S0/S1 by the difference of
// the reciprocals would lose the digits of both, and may exceed s0; log1p of
// the exact fall keeps them. A far fall (r >= 1) takes the two logarithms,
// which stay finite where S0/S1 would overflow.
double InverseLinearYearsFactor(double s0, double s1) {
    if (s0 == s1) return s0;
    const double fall = s0 - s1;
    const double r = fall / s1;
    return r < 1.0 ? s0 * std::log1p(r) / r : s0 * s1 * (std::log(s0) - std::log(s1)) / fall;
}

// l and the years at an age x > 0 of a built curve: interval answers inside
// the nodes, the open force beyond the last.
template <class Curve>
bool Query(const std::vector<double>& X, const std::vector<double>& S, const std::vector<double>& SSF,
           double openForce, double x, double& sf, double& cumYears, Curve interval) {
    int j = 0;
    LocateIndex(X, x, j);
    const std::size_t last = X.size() - 1;
    if (!std::isfinite(x) || static_cast<std::size_t>(j) >= last) {
        double years = 0.0;
        TailSegment(S[last], openForce, x - X[last], sf, years);
        cumYears = SSF[last] + years;
        return true;
    }
    const std::size_t i = static_cast<std::size_t>(j);
    double years = 0.0;
    interval(i, x, sf, years);
    cumYears = SSF[i] + years;
    return true;
}

}  // namespace

bool LinearSurvFracMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    // Each build from rates decides its own switch row: a method rebuilt
    // many times (TOPALS) must not keep the row of an earlier build.
    m_SwitchRow = -1;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        if (1.9 / (data.xend[i] - data.x[i]) <= data.value[i]) {
            m_SwitchRow = static_cast<int>(i);
            break;
        }
    }
    return BootstrapFromDR(data, err);
}

bool LinearSurvFracMortBuildMethod::BuildFromOneYearRates(const std::vector<double>& rates, std::string& err) {
    std::vector<double> xend(rates.size()), sf(rates.size());
    int switchRow = -1;
    double l = 1.0;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const double m = rates[i];
        if (!(m >= 0.0) || !std::isfinite(m)) {
            err = "Err: LinearSurvFracMortBuildMethod: one-year death rate " + FormatNumber(m) + " at age " +
                  std::to_string(i) + " must be finite and not negative.";
            return false;
        }
        if (switchRow < 0 && m >= 1.9) switchRow = static_cast<int>(i);
        l *= switchRow >= 0 ? std::exp(-m) : (2.0 - m) / (2.0 + m);
        xend[i] = static_cast<double>(i + 1);
        sf[i] = l;
    }
    const int previous = m_SwitchRow;
    m_SwitchRow = switchRow;
    if (BuildFromSF(xend, sf, 0.0, err)) return true;
    m_SwitchRow = previous;
    return false;
}

bool LinearSurvFracMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                double openYears, std::string& err) {
    if (xend.empty()) {
        err = "Empty survival curve";
        return false;
    }
    if (!CheckNodes(xend, sf, openYears, "LinearSurvFracMortBuildMethod", err)) return false;
    const bool open = !std::isfinite(xend.back());
    const std::size_t k = open ? xend.size() - 1 : xend.size();
    m_X.assign(1, 0.0);
    m_SF.assign(1, 1.0);
    m_SSF.assign(1, 0.0);
    for (std::size_t i = 0; i < k; ++i) {
        const double d = xend[i] - m_X.back();
        const double s0 = m_SF.back(), s1 = sf[i];
        double years = d * (s0 + s1) / 2.0;
        if (Exponential(i)) {
            const double mu = ConstantForce(s0, s1, d);
            years = mu == 0.0 ? d * s0 : (s0 - s1) / mu;
        }
        m_X.push_back(xend[i]);
        m_SF.push_back(s1);
        m_SSF.push_back(m_SSF.back() + years);
    }
    const std::size_t n = m_X.size();
    const double d = m_X[n - 1] - m_X[n - 2];
    const double s0 = m_SF[n - 2], s1 = m_SF[n - 1];
    if (!open && !CheckClosedCurveFalls(m_X[n - 1], s0, s1, err)) return false;
    if (open) {
        m_OpenForce = s1 / openYears;
    } else if (Exponential(n - 2)) {
        m_OpenForce = ConstantForce(s0, s1, d);
    } else {
        m_OpenForce = s1 > 0.0 ? -((s1 - s0) / d) / s1 : kInf;
    }
    return true;
}

bool LinearSurvFracMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& /*err*/) const {
    return Query(m_X, m_SF, m_SSF, m_OpenForce, x, sf, cumYears,
                 [&](std::size_t j, double age, double& s, double& years) {
                     const double t = age - m_X[j];
                     const double d = m_X[j + 1] - m_X[j];
                     const double s0 = m_SF[j], s1 = m_SF[j + 1];
                     if (Exponential(j)) {
                         const double mu = ConstantForce(s0, s1, d);
                         TailSegment(s0, mu, t, s, years);
                         return;
                     }
                     // l falls from s0 by the share t / d of the fall, which
                     // never rises with age and stays s0 exactly where nobody
                     // dies: weighting the two nodes, (1 - v) s1 + v s0, can
                     // land a unit in the last place above the l of an earlier
                     // age. Rounding may take the end one unit below s1.
                     const double fall = s0 - s1;
                     s = s0 - fall * (t / d);
                     if (fall > 0.0) s = std::max(s, s1);
                     years = t * (s + s0) / 2.0;
                 });
}

bool LinearInvSurvFracMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                   double openYears, std::string& err) {
    if (!CheckNodes(xend, sf, openYears, "LinearInvSurvFracMortBuildMethod", err)) return false;
    const bool open = !std::isfinite(xend.back());
    const std::size_t k = open ? xend.size() - 1 : xend.size();
    for (std::size_t i = 0; i < k; ++i) {
        // 1/l is linear: l = 0 at a finite age has no such line.
        if (!(sf[i] > 0.0)) {
            err = "Err: LinearInvSurvFracMortBuildMethod: survival fraction 0 at a finite age.";
            return false;
        }
    }
    m_X.assign(1, 0.0);
    m_SF.assign(1, 1.0);
    m_SSF.assign(1, 0.0);
    for (std::size_t i = 0; i < k; ++i) {
        const double d = xend[i] - m_X.back();
        const double s0 = m_SF.back(), s1 = sf[i];
        const double years = d * InverseLinearYearsFactor(s0, s1);
        m_X.push_back(xend[i]);
        m_SF.push_back(s1);
        m_SSF.push_back(m_SSF.back() + years);
    }
    const std::size_t n = m_X.size();
    const double s0 = m_SF[n - 2], s1 = m_SF[n - 1];
    if (!open && !CheckClosedCurveFalls(m_X[n - 1], s0, s1, err)) return false;
    // Closed: the force -l'/l at the last node, (S0 - S1) / (S0 d).
    m_OpenForce = open ? s1 / openYears : (s0 - s1) / s0 / (m_X[n - 1] - m_X[n - 2]);
    return true;
}

bool LinearInvSurvFracMortBuildMethod::DoSF(double x, double& sf, double& cumYears,
                                            std::string& /*err*/) const {
    return Query(m_X, m_SF, m_SSF, m_OpenForce, x, sf, cumYears,
                 [&](std::size_t j, double age, double& s, double& years) {
                     const double t = age - m_X[j];
                     const double g = 1.0 / m_SF[j];
                     const double h = (1.0 / m_SF[j + 1] - g) / (m_X[j + 1] - m_X[j]);
                     s = 1.0 / (g + h * t);
                     years = h == 0.0 ? t * m_SF[j] : std::log1p(h * t / g) / h;
                 });
}
