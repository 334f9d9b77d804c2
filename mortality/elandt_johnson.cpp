#include "mortality/elandt_johnson.h"

#include <cmath>

#include "numeric/interpolation.h"
#include "numeric/quadrature.h"
#include "numeric/special_functions.h"
#include "store/numbers.h"

namespace {

const bool kRegisteredPieces = RegisterMortBuildMethod<ElandtJohnson2MortBuildMethod>("ELANDT_JOHNSON");
const bool kRegisteredSampled = RegisterMortBuildMethod<ElandtJohnsonMortBuildMethod>("OLD_ELANDT_JOHNSON");

constexpr double kLastSampledAge = 110.0;
constexpr double kMaxSampledAge = 1000.0;

std::size_t FiniteCount(const std::vector<double>& xend) {
    return !xend.empty() && std::isinf(xend.back()) ? xend.size() - 1 : xend.size();
}

// Shared checks of the nodes: at least one, one survival fraction per age, finite ages
// above 0 that ascend strictly (only the last may be +infinity), survival
// fractions in (0, 1] at finite ages, and finite non-negative open years.
bool CheckNodes(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                std::string& err) {
    if (xend.empty()) {
        err = "Empty survival fraction curve";
        return false;
    }
    if (xend.size() != sf.size()) {
        err = "Err: ElandtJohnson: node ages and survival fractions must have the same size";
        return false;
    }
    const std::size_t nFinite = FiniteCount(xend);
    for (std::size_t i = 0; i < nFinite; ++i) {
        const double previous = i == 0 ? 0.0 : xend[i - 1];
        if (!std::isfinite(xend[i]) || !(xend[i] > previous)) {
            err = "Err: ElandtJohnson: node ages must be finite, above 0 and ascending; node " +
                  std::to_string(i) + " is at " + FormatNumber(xend[i]);
            return false;
        }
        if (!(sf[i] > 0.0 && sf[i] <= 1.0)) {
            err = "Err: ElandtJohnson: survival fraction " + FormatNumber(sf[i]) + " at age " +
                  FormatNumber(xend[i]) + " is not in (0, 1]";
            return false;
        }
    }
    if (nFinite < xend.size() && !(std::isfinite(openYears) && openYears > 0.0)) {
        err = "Err: ElandtJohnson: person-years lived in the open interval must be positive, not " +
              FormatNumber(openYears);
        return false;
    }
    return true;
}

// The quintic through the six points at x (polint's error estimate unused).
bool Quintic(const QuinticPoints& points, double x, double& y, std::string& err) {
    double dy = 0.0;
    return polint(points.x, points.s, x, y, dy, err);
}

// The Gompertz law S(d) = S(a) exp(-(cumulative force from a to d)) with
// force B e^(c (d - x0)); c = 0 is a constant force.
struct Law {
    double B = 0.0, c = 0.0, x0 = 0.0;

    double CumForce(double a, double d) const {
        if (c == 0.0) return B * (d - a);
        return B / c * (std::exp(c * (d - x0)) - std::exp(c * (a - x0)));
    }
    double Force(double d) const { return B * std::exp(c * (d - x0)); }
};

// The law through three nodes (the three-point fit of the Gompertz tail,
// which takes a constant force where the data show one).
bool SolveGompertzParam(const double x[3], const double s[3], Law& law, std::string& err) {
    double G = 0.0, L = 0.0, x0 = 0.0, S0 = 0.0;
    if (!SolveParam(x, s, G, L, law.B, law.c, x0, S0, err)) {
        if (err == "SolveParam: MAXITS exceeded") err = "SolveGompertzParam: MAXITS exceeded";
        return false;
    }
    law.x0 = x0;
    return true;
}

// Keeps the law's scale G (ln G = B / (c e^(c x0))) and finds c so that
// the years beyond xn, sn e^u E1(u) / c with u = ln G e^(c xn), are years.
bool SolveOpenGompertzParam(double xn, double sn, double years, Law& law, std::string& err) {
    if (law.c <= 0.0) {
        // No finite G to keep: the open interval gets the constant force that
        // gives its years.
        law = Law{sn / years, 0.0, xn};
        return true;
    }
    // ln G = (B / c) e^(-c x0): the law's scale referred to age 0.
    const double lnG0 = law.B / law.c * std::exp(-law.c * law.x0);
    const double target = years / sn;
    double c = law.c;
    for (int step = 0; step < 20; ++step) {
        const double u = lnG0 * std::exp(c * xn);
        const double scaled = ExpIntEnScaled(1, u);
        const double f = scaled / c - target;
        const double df = (scaled - 1.0 / u) * u * xn / c - scaled / (c * c);
        const double delta = f / df;
        c -= delta;
        if (!std::isfinite(c) || c <= 0.0) break;
        if (std::abs(delta) <= 1e-6 * std::abs(c)) {
            law = Law{c * lnG0 * std::exp(c * xn), c, xn};
            return true;
        }
    }
    err = "SolveOpenGompertzParam: MAXITS exceeded";
    return false;
}

// Appends the whole-year ages in (a, b]: b - c, ..., b with c = ceil(b - a - 1).
std::vector<double> WholeYears(double a, double b) {
    std::vector<double> ages;
    const double c = std::ceil(b - a - 1.0);
    for (double d = b - c; d <= b; d += 1.0) {
        if (d > a) ages.push_back(d);
    }
    return ages;
}

}  // namespace

bool QuinticNodes(const std::vector<double>& xend, const std::vector<double>& sf, std::size_t nFinite,
                  std::size_t i, bool useOrigin, const std::string& prefix, QuinticPoints& points,
                  std::string& err) {
    if (nFinite < 6) {
        err = prefix + ": Not enough points for quintic interpolation";
        return false;
    }
    points.x.clear();
    points.s.clear();
    std::size_t first = 0;
    if (i < 3) {
        if (useOrigin) {
            points.x.push_back(0.0);
            points.s.push_back(1.0);
        }
    } else if (i < nFinite - 3) {
        first = i - 3;
    } else {
        first = nFinite - 6;
    }
    for (std::size_t j = first; points.x.size() < 6; ++j) {
        points.x.push_back(xend[j]);
        points.s.push_back(sf[j]);
    }
    return true;
}

bool ElandtJohnson2MortBuildMethod::PolySurvFracInt(const QuinticPoints& points, double a, double b,
                                                    double& years, std::string& err) const {
    if (a == b) {
        years = 0.0;
        return true;
    }
    Integrator integrator;
    integrator.m_Tolerance = 1e-7;
    integrator.m_Function = [&points](double x) {
        double y = 0.0, dy = 0.0;
        std::string ignored;
        return polint(points.x, points.s, x, y, dy, ignored) ? y : std::nan("");
    };
    std::string message;
    if (!integrator.Integrate(a, b, years, message)) {
        err = "ElandtJohnson: PolySurvFracInt. " + message;
        return false;
    }
    return true;
}

bool ElandtJohnson2MortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                double openYears, std::string& err) {
    if (!CheckNodes(xend, sf, openYears, err)) return false;
    const std::size_t nFinite = FiniteCount(xend);
    if (nFinite < 6) {
        err = "QuinticNodes: Not enough points for quintic interpolation";
        return false;
    }
    // k: one past the last node below 75 among nodes 0 .. nFinite - 2.
    std::size_t k = 0;
    for (std::size_t j = nFinite - 1; j-- > 0;) {
        if (xend[j] < kElandtJohnsonOldAge) {
            k = j + 1;
            break;
        }
    }
    // The first old-age tail is fitted through the node before node k.
    if (k == 0) {
        err = "Err: ElandtJohnson: the first node (age " + FormatNumber(xend[0]) +
              ") is already in the old ages; a node below age 75 is needed";
        return false;
    }

    std::vector<double> starts{0.0};
    std::vector<Middle> middle(k + 1);
    double years = 0.0;
    for (std::size_t s = 0; s <= k; ++s) {
        const bool useOrigin = xend[0] > 1.0 || s == 0;
        if (!QuinticNodes(xend, sf, nFinite, s, useOrigin, "QuinticNodes", middle[s].points, err)) return false;
        middle[s].years = years;
        double piece = 0.0;
        if (!PolySurvFracInt(middle[s].points, starts.back(), xend[s], piece, err)) return false;
        years += piece;
        starts.push_back(xend[s]);
    }

    std::vector<double> oldStarts;
    std::vector<Old> old(nFinite - k);
    for (std::size_t t = 0; t < old.size(); ++t) {
        const std::size_t j = k + t;
        const std::size_t first = j + 1 < xend.size() ? j - 1 : j - 2;
        const std::vector<double> x(xend.begin() + first, xend.begin() + first + 3);
        const std::vector<double> s(sf.begin() + first, sf.begin() + first + 3);
        Gompertz& tail = old[t].tail;
        tail.SetOpenCap(t + 1 == old.size());
        if (!tail.CheckTail(x, s, err) || !tail.Fit(x, s, err, openYears)) return false;
        // Nodes far apart (a last row thousands of years on) can leave the
        // fitted tail without a number at its own nodes.
        for (const double age : x) {
            double at = 0.0;
            std::string ignored;
            if (!tail.SurvFrac(age, at, ignored) || !std::isfinite(at)) {
                err = "Err: ElandtJohnson: the old-age tail through ages " + FormatNumber(x[0]) + ", " +
                      FormatNumber(x[1]) + " and " + FormatNumber(x[2]) + " is not a number at age " +
                      FormatNumber(age) + "; its nodes are too far apart.";
                return false;
            }
        }
        oldStarts.push_back(xend[j]);
        if (t > 0) {
            double piece = 0.0;
            if (!old[t - 1].tail.IntSurvFrac(oldStarts[t - 1], oldStarts[t], piece, err)) return false;
            years = old[t - 1].years + piece;
        }
        old[t].years = years;
    }

    m_Starts = std::move(starts);
    m_Middle = std::move(middle);
    m_OldStart = xend[k];
    m_OldStarts = std::move(oldStarts);
    m_Old = std::move(old);
    return true;
}

bool ElandtJohnson2MortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    if (x < m_OldStart) {
        int j = -1;
        LocateIndex(m_Starts, x, j);
        if (j < 0 || static_cast<std::size_t>(j) + 1 >= m_Starts.size()) {
            err = "ElandtJohnson: x out of range in middle years";
            return false;
        }
        const Middle& segment = m_Middle[j];
        double piece = 0.0;
        if (!Quintic(segment.points, x, sf, err) || !PolySurvFracInt(segment.points, m_Starts[j], x, piece, err)) {
            return false;
        }
        cumYears = segment.years + piece;
        return true;
    }
    int j = -1;
    LocateIndex(m_OldStarts, x, j);
    if (j < 0 || static_cast<std::size_t>(j) >= m_Old.size()) {
        err = "ElandtJohnson: x out of range in advanced years";
        return false;
    }
    const Old& segment = m_Old[j];
    double piece = 0.0;
    if (!segment.tail.SurvFrac(x, sf, err) || !segment.tail.IntSurvFrac(m_OldStarts[j], x, piece, err)) {
        return false;
    }
    cumYears = segment.years + piece;
    return true;
}

bool ElandtJohnson2MortBuildMethod::InitSFFromDR(const MortData& data, std::vector<double>& xend,
                                                 std::vector<double>& sf, double& openYears, std::string& err) {
    HybridForceMortBuildMethod curve;
    std::string inner;
    if (!curve.BuildFromDR(data, inner)) {
        err = "ElandtJohnsonMortBuildMethod: failed to initialize SF";
        return false;
    }
    xend.assign(data.n, 0.0);
    sf.assign(data.n, 0.0);
    openYears = 0.0;
    double previousYears = 0.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        double years = 0.0;
        xend[i] = data.xend[i];
        if (!curve.SF(xend[i], sf[i], years, err)) return false;
        if (std::isinf(xend[i])) openYears = years - previousYears;
        previousYears = years;
    }
    return true;
}

bool ElandtJohnsonMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                               double openYears, std::string& err) {
    if (!CheckNodes(xend, sf, openYears, err)) return false;
    const std::size_t nFinite = FiniteCount(xend);
    const bool open = nFinite < xend.size();
    if (xend[0] > 1.0 && nFinite < 5) {
        err = "ElandtJohnson: need at least five finite ages";
        return false;
    }
    if (xend[0] <= 1.0 && nFinite < 6) {
        err = "ElandtJohnson: need at least six finite ages";
        return false;
    }
    // Every whole year up to the last node becomes a node of the curve.
    if (xend[nFinite - 1] > kMaxSampledAge) {
        err = "Err: ElandtJohnson: node age " + FormatNumber(xend[nFinite - 1]) + " is beyond the last age " +
              FormatNumber(kMaxSampledAge) + " that is sampled by whole years";
        return false;
    }

    std::vector<double> ages, values;
    for (std::size_t i = 0; i < nFinite; ++i) {
        const double a = i == 0 ? 0.0 : xend[i - 1];
        const double b = xend[i];
        const std::vector<double> steps = WholeYears(a, b);
        if (b < kElandtJohnsonOldAge) {
            QuinticPoints points;
            if (!QuinticNodes(xend, sf, nFinite, i, xend[0] > 1.0, "QuinticInt", points, err)) return false;
            for (double d : steps) {
                double s = 0.0;
                if (!Quintic(points, d, s, err)) return false;
                ages.push_back(d);
                values.push_back(s);
            }
            continue;
        }
        // Three nodes about node i: the origin and nodes 0, 1 at the start
        // when the first node is beyond 1, the last three at the end.
        double x[3], s[3];
        if (i == 0 && xend[0] > 1.0) {
            x[0] = 0.0, s[0] = 1.0, x[1] = xend[0], s[1] = sf[0], x[2] = xend[1], s[2] = sf[1];
        } else {
            const std::size_t first = i == 0 ? 0 : (i + 1 == nFinite ? nFinite - 3 : i - 1);
            for (int m = 0; m < 3; ++m) x[m] = xend[first + m], s[m] = sf[first + m];
        }
        Law law;
        if (!SolveGompertzParam(x, s, law, err)) return false;
        for (double d : steps) {
            ages.push_back(d);
            values.push_back(sf[i] * std::exp(-law.CumForce(b, d)));
        }
    }

    // The tail beyond the last finite node: the law of the last three nodes,
    // refitted to the open years when there are any, sampled to 110.
    const double xn = xend[nFinite - 1];
    const double sn = sf[nFinite - 1];
    double x[3], s[3];
    for (int m = 0; m < 3; ++m) x[m] = xend[nFinite - 3 + m], s[m] = sf[nFinite - 3 + m];
    Law law;
    if (!SolveGompertzParam(x, s, law, err)) return false;
    if (open && !SolveOpenGompertzParam(xn, sn, openYears, law, err)) return false;
    double tailYears = openYears;
    if (xn < kLastSampledAge) {
        for (double d : WholeYears(xn, kLastSampledAge)) {
            ages.push_back(d);
            values.push_back(sn * std::exp(-law.CumForce(xn, d)));
        }
        // Years beyond 110: sn e^u E1(u) / c for a rising force (u the
        // cumulative-force scale at 110); a force that does not rise is held
        // at its value at 110, which needs it positive.
        const double s110 = values.back();
        if (law.c > 0.0) {
            const double u = law.Force(kLastSampledAge) / law.c;
            tailYears = s110 * ExpIntEnScaled(1, u) / law.c;
        } else {
            const double force = law.Force(kLastSampledAge);
            if (!(force > 0.0)) {
                err = "Err: ElandtJohnson: the survival fractions do not fall at the old ages, so the years "
                      "lived beyond age 110 are not finite";
                return false;
            }
            tailYears = s110 / force;
        }
    }
    if (!std::isfinite(tailYears)) {
        err = "Err: ElandtJohnson: the years lived beyond age 110 are not finite";
        return false;
    }
    for (double v : values) {
        if (!std::isfinite(v)) {
            err = "Err: ElandtJohnson: the interpolated survival fractions are not finite";
            return false;
        }
    }
    if (open) {
        ages.push_back(xend.back());
        values.push_back(0.0);
    }
    if (!m_Curve) m_Curve = std::make_unique<HybridForceMortBuildMethod>();
    return m_Curve->BuildFromSF(ages, values, tailYears, err);
}

bool ElandtJohnsonMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve->SF(x, sf, cumYears, err);
}
