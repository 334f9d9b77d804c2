#include "mortality/constant_force.h"

#include <cmath>
#include <limits>

#include "numeric/constant_rate.h"
#include "numeric/interpolation.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

const bool kRegistered = RegisterMortBuildMethod<ConstantForceMortBuildMethod>("CONSTANT_FORCE");

// A constant force applied over t years from a node holding l = s: the
// survival at the end and the years lived on the way.
void Segment(double force, double t, double s, double& sf, double& years) {
    // t = 0 stays exact also under an infinite force (a node where l drops to 0).
    if (t == 0.0) {
        sf = s;
        years = 0.0;
        return;
    }
    sf = s * std::exp(-force * t);
    // (1 - exp(-force t)) / force, formed without cancellation for small force t.
    years = s * (force == 0.0 ? t : -std::expm1(-force * t) / force);
}

// Beyond a last finite node the last force goes on: without deaths there
// the years lived beyond would be infinite.
bool CheckClosedTail(const std::vector<double>& xend, const std::vector<double>& force,
                     const std::vector<double>& sf, std::string& err) {
    const std::size_t n = xend.size();
    if (n == 0 || IsPositiveInfinity(xend[n - 1]) || force[n - 1] != 0.0) return true;
    return CheckClosedCurveFalls(xend[n - 1], sf[n - 1], sf[n - 1], err);
}

}  // namespace

bool ConstantForceMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    if (!CheckOpenRate(data, err) || !CheckClosedLastRow(data, err)) return false;
    // Built aside and kept only when every row is accepted, so that a
    // refused build leaves the curve as it was.
    std::vector<double> force(data.n, 0.0), sf(data.n, 0.0), ssf(data.n, 0.0);
    double prevEnd = 0.0, prevSF = 1.0, prevSSF = 0.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // A row may start after the previous end (its rate covers the gap), never before it.
        if (prevEnd > data.x[i]) {
            err = "Overlapping age intervals not allowed";
            return false;
        }
        force[i] = data.value[i];
        double years = 0.0;
        Segment(force[i], data.xend[i] - prevEnd, prevSF, sf[i], years);
        ssf[i] = prevSSF + years;
        prevEnd = data.xend[i];
        prevSF = sf[i];
        prevSSF = ssf[i];
    }
    m_Xend = data.xend;
    m_Force = std::move(force);
    m_SF = std::move(sf);
    m_SSF = std::move(ssf);
    return true;
}

bool ConstantForceMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                               double openYears, std::string& err) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in ConstantForceMortBuildMethod::BuildFromSF.";
        return false;
    }
    const std::size_t n = xend.size();
    std::vector<double> force(n, 0.0), ssf(n, 0.0);
    double prevEnd = 0.0, prevSF = 1.0, prevSSF = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsPositiveInfinity(xend[i])) {
            if (openYears == 0.0) {
                err = "Zero person years lived in open age interval";
                return false;
            }
            if (!(openYears > 0.0)) {
                err = "Err: Person years lived in open age interval must be positive, not " +
                      FormatNumber(openYears) + ".";
                return false;
            }
            if (sf[i] != 0.0) {
                err = "Non-zero survival factory at infinite age";
                return false;
            }
            force[i] = prevSF / openYears;
            ssf[i] = prevSSF + openYears;
        } else if (prevSF == 0.0) {
            // Nobody is left: l stays 0 under an infinite force and nothing
            // more is lived (the ratio of the two nodes would be 0 / 0).
            force[i] = std::numeric_limits<double>::infinity();
            ssf[i] = prevSSF;
        } else {
            const double length = xend[i] - prevEnd;
            force[i] = -std::log(sf[i] / prevSF) / length;
            ssf[i] = prevSSF + YearsAtConstantRate(prevSF, sf[i], force[i], length);
        }
        prevEnd = xend[i];
        prevSF = sf[i];
        prevSSF = ssf[i];
    }
    if (!CheckClosedTail(xend, force, sf, err)) return false;
    m_Xend = xend;
    m_SF = sf;
    m_Force = std::move(force);
    m_SSF = std::move(ssf);
    return true;
}

bool ConstantForceMortBuildMethod::IsBuilt() const { return !m_Xend.empty(); }

std::string ConstantForceMortBuildMethod::NotBuiltMessage() const {
    return "ConsantForceMortBuildMethod::SF: m_Xend has zero size.";
}

inline void ConstantForceMortBuildMethod::SFInInterval(int j, double x, double& sf, double& cumYears) const {
    const int n = static_cast<int>(m_Xend.size());
    // At +infinity with an infinite last node, evaluate the open interval
    // from the node before it (from age 0 when it is the only node).
    if (j == n - 1 && IsPositiveInfinity(m_Xend[n - 1])) j = n - 2;
    if (j < 0) {
        Segment(m_Force[0], x, 1.0, sf, cumYears);
        return;
    }
    const double force = j < n - 1 ? m_Force[j + 1] : m_Force[n - 1];
    double years = 0.0;
    Segment(force, x - m_Xend[j], m_SF[j], sf, years);
    cumYears = m_SSF[j] + years;
}

bool ConstantForceMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& /*err*/) const {
    int j = -1;
    LocateIndex(m_Xend, x, j);
    SFInInterval(j, x, sf, cumYears);
    return true;
}

bool ConstantForceMortBuildMethod::DoSFPair(double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1,
                                            std::string& err) const {
    if (m_Xend.empty()) return CheckBuilt(err);
    int j = -1;
    LocateIndex(m_Xend, x0, j);
    SFInInterval(j, x0, at0.sf, at0.cumYears);
    // The second age is searched from the first one's interval; a guess of
    // the last interval is not used, since the hunt keeps it for an age on
    // the last node, where the plain search answers the interval before.
    if (j == static_cast<int>(m_Xend.size()) - 1) j = -1;
    HuntIndex(m_Xend, x1, j);
    SFInInterval(j, x1, at1.sf, at1.cumYears);
    return true;
}

bool ConstantForceMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("Xend"), m_Xend);
    FromDoubleVector(table.At("Force"), m_Force);
    FromDoubleVector(table.At("SF"), m_SF);
    FromDoubleVector(table.At("SSF"), m_SSF);
    return true;
}

// A node where survival drops to 0 has an infinite force; the open
// interval's node is +infinity.
bool ConstantForceMortBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<std::vector<double>> v;
    if (!ReadParameterRows(table,
                           {{"Xend", ParameterValues::EndAges},
                            {"Force", ParameterValues::NonNegativeOrInfinite},
                            {"SF", ParameterValues::Fraction},
                            {"SSF", ParameterValues::Cumulative}},
                           {.method = "CONSTANT_FORCE", .missingEnd = ".", .sizes = "Xend, Force, SF, and SSF must have same size"},
                           v, err)) {
        return false;
    }
    m_Xend = std::move(v[0]);
    m_Force = std::move(v[1]);
    m_SF = std::move(v[2]);
    m_SSF = std::move(v[3]);
    return true;
}

bool ConstantForceMortBuildMethod::GetSFNodes(std::vector<double>& xend, std::vector<double>& sf,
                                              std::string& /*err*/) const {
    xend = m_Xend;
    sf = m_SF;
    return true;
}

bool ConstantForce::Fit(const std::vector<double>& xend, const std::vector<double>& sf, std::string& err,
                        double openYears) {
    if (xend.empty()) {
        err = "SurvFrac data empty";
        return false;
    }
    if (xend.size() != sf.size()) {
        err = "Err: ConstantForce: node ages and survival fractions must have the same size";
        return false;
    }
    const std::size_t n = xend.size();
    if (n < 2) {
        err = "ConstantForce: Need at least two points to extrapolate";
        return false;
    }
    if (IsPositiveInfinity(xend[n - 1])) {
        m_X0 = xend[n - 2];
        m_S0 = sf[n - 2];
        m_Mu = m_S0 / openYears;
    } else {
        m_X0 = xend[n - 1];
        m_S0 = sf[n - 1];
        m_Mu = std::log(sf[n - 2] / sf[n - 1]) / (xend[n - 1] - xend[n - 2]);
    }
    return true;
}

bool ConstantForce::CheckTail(const std::vector<double>& xend, const std::vector<double>& /*sf*/, std::string& err,
                              double /*openYears*/) const {
    if (xend.size() < 2) {
        err = "ConstantForce: need at least two points to extrapolate";
        return false;
    }
    return true;
}

bool ConstantForce::SurvFrac(double x, double& result, std::string& /*err*/) const {
    result = m_S0 * std::exp(-m_Mu * (x - m_X0));
    return true;
}

bool ConstantForce::SurvFracDeriv(double x, double& result, std::string& /*err*/) const {
    result = -m_Mu * m_S0 * std::exp(-m_Mu * (x - m_X0));
    return true;
}

bool ConstantForce::IntSurvFrac(double a, double b, double& result, std::string& /*err*/) const {
    result = m_Mu == 0.0 ? (b - a) * m_S0
                         : m_S0 * (std::exp(-m_Mu * (a - m_X0)) - std::exp(-m_Mu * (b - m_X0))) / m_Mu;
    return true;
}
