/*
 * Turns spline coefficients into death rates and average forces, with the analytic derivatives a
 * fit needs. Survival, DeathRate and ForceXY each start from Compute, which fills the yearly
 * tables. DeathRate and ForceXY then take their intervals in order, check the ages before using
 * them as indexes, and form each value together with g, its derivatives with respect to the yearly
 * forces. ChainToCoefficients carries g on to theta. Both stop at the first interval they refuse,
 * with err set and the rows before it already filled.
 */
#include "mortality/calibrated_spline_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "store/numbers.h"

namespace {

// The rate of a first interval whose own rate is undefined.
constexpr double kFallbackRate = 0.6;

}  // namespace

CalibratedSplineModel::CalibratedSplineModel(const CalibrationData& data, double firstSF)
    : m_Data(data), m_FirstSF(firstSF) {}

CalibratedSplineModel::Tables CalibratedSplineModel::Compute(const std::vector<double>& theta) const {
    const std::size_t years = m_Data.gridBasis.size();
    Tables tables;
    tables.mu.resize(years);
    for (std::size_t j = 0; j < years; ++j) {
        double eta = 0.0;
        for (std::size_t k = 0; k < theta.size(); ++k) eta += m_Data.gridBasis[j][k] * theta[k];
        // The exponential keeps the force from going negative whatever the coefficients, so l
        // cannot rise with age.
        tables.mu[j] = std::exp(eta);
    }
    // Forces belong to years, the other tables to the ages that bound them, hence one more entry:
    // 99 years give ages 1 to 100.
    tables.l.resize(years + 1);
    tables.t.resize(years + 1);
    tables.sumL.resize(years + 1);
    tables.l[0] = m_FirstSF;
    tables.t[0] = (1.0 + m_FirstSF) / 2.0;
    tables.sumL[0] = m_FirstSF;
    for (std::size_t a = 1; a <= years; ++a) {
        tables.l[a] = tables.l[a - 1] * std::exp(-tables.mu[a - 1]);
        tables.t[a] = tables.t[a - 1] + (tables.l[a - 1] + tables.l[a]) / 2.0;
        // The running sum lets DYears take a stretch of l with one subtraction.
        tables.sumL[a] = tables.sumL[a - 1] + tables.l[a];
    }
    return tables;
}

std::vector<double> CalibratedSplineModel::Survival(const std::vector<double>& theta) const {
    return Compute(theta).l;
}

void CalibratedSplineModel::ChainToCoefficients(const Tables& tables, const std::vector<double>& g,
                                                std::vector<double>& row) const {
    row.assign(static_cast<std::size_t>(m_Data.basis.GetCount()), 0.0);
    for (std::size_t c = 0; c < g.size(); ++c) {
        // The skip also keeps an overflowed force out of a row it does not affect: 0 times
        // infinity would be NaN.
        if (g[c] == 0.0) continue;
        // The force is an exponential, so dmu[c]/dtheta[k] = mu[c] B[c][k].
        const double scale = g[c] * tables.mu[c];
        const std::vector<double>& basis = m_Data.gridBasis[c];
        for (std::size_t k = 0; k < row.size(); ++k) row[k] += scale * basis[k];
    }
}

namespace {

// dl[a]/dmu[c] = -l[a] for c < a: year c lies below age a + 1.
double DSurvival(const std::vector<double>& l, std::size_t a, std::size_t c) { return c < a ? -l[a] : 0.0; }

// dT[a]/dmu[c]: the trapezoid steps from age c + 1 on carry -l, the step
// into age c + 2 only its upper half, so -(l[c+1] + ... + l[a] - l[a] / 2)
// for c < a, else 0.
double DYears(const std::vector<double>& l, const std::vector<double>& sumL, std::size_t a, std::size_t c) {
    // For a = 3 and c = 1, sumL[3] - sumL[1] - l[3] / 2 = l[2] + l[3] / 2: l[2] takes a half from
    // each of two steps, l[3] from one.
    return c < a ? -(sumL[a] - sumL[c] - l[a] / 2.0) : 0.0;
}

}  // namespace

bool CalibratedSplineModel::DeathRate(const std::vector<double>& theta, const MortData& intervals,
                                      std::vector<double>& rates, Matrix& jacobian, std::string& err) const {
    const Tables tables = Compute(theta);
    const double omega = m_Data.omega;
    const std::size_t years = tables.mu.size();
    rates.assign(intervals.n, 0.0);
    jacobian.assign(intervals.n, {});
    std::vector<double> g(years);
    for (std::uint32_t i = 0; i < intervals.n; ++i) {
        const double x = intervals.x[i];
        if (x >= omega) {
            err = "DeathRate: Xbeg >= Omega";
            return false;
        }
        // Below age 1 the tables have no row (only overlapping data reach here).
        if (!(x >= 1.0)) {
            err = "Err: DeathRate: the interval from age " + FormatNumber(x) +
                  " starts below age 1, where the calibrated-spline model begins.";
            return false;
        }
        const double xe = std::min(intervals.xend[i], omega);
        // The negated test also refuses a NaN age, before the casts below. Equal ages pass and end
        // up with y = 0.
        if (!(xe >= x)) {
            err = "Err: DeathRate: the interval from age " + FormatNumber(x) + " ends at age " +
                  FormatNumber(intervals.xend[i]) + ", before it starts.";
            return false;
        }
        // From age 5 to 10 the indexes are 4 and 9. As ix cannot exceed ie, the check on ie covers
        // both.
        const std::size_t ix = static_cast<std::size_t>(x) - 1;
        const std::size_t ie = static_cast<std::size_t>(xe) - 1;
        // Only a grid that does not run 1, 2, ..., Omega leaves years out.
        if (ie > years) {
            err = "Err: DeathRate: age " + FormatNumber(xe) + " lies beyond the model's tables.";
            return false;
        }
        const double lx = tables.l[ix], le = tables.l[ie];
        const double y = tables.t[ie] - tables.t[ix];
        if (lx > 0.0 && le > 0.0 && le <= lx && y > 0.0) {
            rates[i] = (lx - le) / y;
        } else {
            // The previous rate may itself have been taken over, so a run of such intervals
            // repeats one rate.
            rates[i] = i == 0 ? kFallbackRate : rates[i - 1];
        }
        for (std::size_t c = 0; c < years; ++c) {
            // Ages within one whole year, such as 5.2 to 5.8, give ix = ie and y = 0; the row is
            // then zeros instead of a division by 0.
            if (!(y > 0.0)) {
                g[c] = 0.0;
                continue;
            }
            // Quotient rule on deaths over years. A year before the interval scales both alike,
            // dDeaths = -(lx - le) and dYears = -y, so its g cancels to 0 up to rounding; a year
            // from ie on changes neither.
            const double dDeaths = DSurvival(tables.l, ix, c) - DSurvival(tables.l, ie, c);
            const double dYears = DYears(tables.l, tables.sumL, ie, c) - DYears(tables.l, tables.sumL, ix, c);
            g[c] = dDeaths / y - (lx - le) / (y * y) * dYears;
        }
        ChainToCoefficients(tables, g, jacobian[i]);
    }
    return true;
}

bool CalibratedSplineModel::ForceXY(const std::vector<double>& theta, const std::vector<double>& ends,
                                    std::vector<double>& forces, Matrix& jacobian, std::string& err) const {
    const Tables tables = Compute(theta);
    const double omega = m_Data.omega;
    const std::size_t years = tables.mu.size();
    forces.assign(ends.size(), 0.0);
    jacobian.assign(ends.size(), {});
    std::vector<double> g(years);
    double x = 1.0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (x >= omega) {
            err = "ForceXY: Xbeg >= Omega";
            return false;
        }
        const double xe = std::min(ends[i], omega);
        if (!(xe > x)) {
            err = "Err: ForceXY: node age " + FormatNumber(ends[i]) + " does not exceed the age " + FormatNumber(x) +
                  " before it.";
            return false;
        }
        const std::size_t i0 = static_cast<std::size_t>(x) - 1;
        const std::size_t i1 = static_cast<std::size_t>(xe) - 1;
        if (i1 > years) {
            err = "ForceXY: iy out of bounds";
            return false;
        }
        const double length = xe - x;
        double sum = 0.0;
        // The loop below writes only this interval's years, so the entries of the previous
        // interval must be cleared first.
        std::fill(g.begin(), g.end(), 0.0);
        for (std::size_t c = i0; c < i1; ++c) {
            sum += tables.mu[c];
            g[c] = 1.0 / length;
        }
        forces[i] = sum / length;
        ChainToCoefficients(tables, g, jacobian[i]);
        // The exact age is kept, so that the next length counts the fraction that the indexes
        // drop.
        x = ends[i];
    }
    return true;
}

// Works in place, by d ln(v) = dv / v. It needs nonzero values and a jacobian row for each of
// them.
void ToRelativeDerivatives(const std::vector<double>& values, CalibratedSplineModel::Matrix& jacobian) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (double& d : jacobian[i]) d /= values[i];
    }
}
