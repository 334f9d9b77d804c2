/*
 * Builds and evaluates a survival curve from intensities that are constant between end ages. Both
 * builders walk the intervals in age order, carrying the last age, S and SSF on from 0, 1 and 0:
 * BuildFromSF derives each intensity from the survival fractions, BuildFromMR takes it from the
 * rates. The results are four parallel vectors, one entry per end age, which DoSF and the
 * parameter table read. Whatever fills them works on locals and stores these at the very end, so a
 * failure leaves the earlier curve in place.
 */
#include "migration/constant_intensity.h"

#include <array>
#include <cmath>
#include <limits>

#include "numeric/constant_rate.h"
#include "numeric/interpolation.h"
#include "store/numbers.h"
#include "store/parameter_table.h"

namespace {

// S and SSF at dx years past a point with survival fraction s0 and
// integrated survival fraction t0, under the constant intensity mu.
void Advance(double s0, double t0, double mu, double dx, double& S, double& SSF) {
    S = s0 * std::exp(-mu * dx);
    // The area under the exponential is s0 (1 - exp(-mu dx)) / mu; expm1 keeps its digits when mu
    // dx is tiny. At mu = 0 the quotient would be 0 / 0, so the limit s0 dx is used: 0.9 over 2
    // years adds 1.8.
    SSF = t0 + (mu == 0.0 ? s0 * dx : s0 * -std::expm1(-mu * dx) / mu);
}

}  // namespace

bool ConstantIntensityMigrationBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                        double openPersonYears, std::string& err) {
    if (xend.size() != sf.size()) {
        err = "Err: xend and sf must be same size in ConstantIntensityMigrationBuildMethod::BuildFromSF.";
        return false;
    }
    if (!CheckSFNodes(xend, sf, "ConstantIntensityMigrationBuildMethod::BuildFromSF", err)) return false;
    const std::size_t n = xend.size();
    std::vector<double> intensity(n), ssf(n);
    double prevX = 0.0, prevS = 1.0, prevT = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsPositiveInfinity(xend[i])) {
            // openPersonYears matters only for an open last interval; with finite ends its value
            // is ignored.
            if (openPersonYears == 0.0) {
                err = "Zero person years lived in open age interval";
                return false;
            }
            if (sf[i] != 0.0) {
                err = "Non-zero survival factory at infinite age";
                return false;
            }
            // The negated comparison also catches NaN, which would pass a test for <= 0.
            if (!(openPersonYears > 0.0) || !std::isfinite(openPersonYears)) {
                err = "Err: Person years lived in the open age interval must be a positive number, not " +
                      PropertyValue(openPersonYears).ToString() + ".";
                return false;
            }
            // An exponential starting at prevS has the area prevS / mu up to infinity; setting
            // that equal to the given years yields mu, as in 0.9 / 5 = 0.18.
            intensity[i] = prevS / openPersonYears;
        } else {
            // From 0.9 to 0.81 over one year this is -ln 0.9, about 0.105.
            intensity[i] = -std::log(sf[i] / prevS) / (xend[i] - prevX);
        }
        ssf[i] = prevT + YearsAtConstantRate(prevS, sf[i], intensity[i], xend[i] - prevX);
        prevX = xend[i];
        prevS = sf[i];
        prevT = ssf[i];
    }
    m_Xend = xend;
    m_SF = sf;
    m_Intensity = std::move(intensity);
    m_SSF = std::move(ssf);
    return true;
}

bool ConstantIntensityMigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    if (!CheckMigrationRateData(data, "ConstantIntensityMigrationBuildMethod::BuildFromMR", err)) return false;
    const std::size_t n = data.n;
    std::vector<double> xend(n), intensity(n), sf(n), ssf(n);
    double prevX = 0.0, prevS = 1.0, prevT = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        xend[i] = data.xend[i];
        // A row starting after prevX leaves a gap, which its own rate fills because the width
        // below is taken from prevX and not from the row's start.
        if (prevX > data.x[i]) {
            err = "Overlapping age intervals not allowed";
            return false;
        }
        intensity[i] = data.value[i];
        if (IsPositiveInfinity(xend[i])) {
            sf[i] = 0.0;
            // Nobody is left at infinity, and the open interval adds prevS / rate: 0.905 at a rate
            // of 0.25 adds about 3.62.
            ssf[i] = prevT + prevS / intensity[i];
        } else {
            Advance(prevS, prevT, intensity[i], xend[i] - prevX, sf[i], ssf[i]);
        }
        prevX = xend[i];
        prevS = sf[i];
        prevT = ssf[i];
    }
    m_Xend = std::move(xend);
    m_Intensity = std::move(intensity);
    m_SF = std::move(sf);
    m_SSF = std::move(ssf);
    return true;
}

// The curve must not be empty, since the last entries are read without a test.
bool ConstantIntensityMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    const int n = static_cast<int>(m_Xend.size());
    if (IsPositiveInfinity(x)) {
        // The whole area: to the open end, or on at the last intensity.
        double area = m_SSF[n - 1];
        // With an infinite last end the stored SSF already holds the whole area. Otherwise the
        // tail S / mu is added, which is finite only for a positive intensity.
        if (!IsPositiveInfinity(m_Xend[n - 1])) {
            const double mu = m_Intensity[n - 1];
            area = mu > 0.0 ? area + m_SF[n - 1] / mu : std::numeric_limits<double>::infinity();
        }
        if (!std::isfinite(area)) {
            err = "Err: ConstantIntensityMigrationBuildMethod::SF: the intensity beyond the last age " +
                  PropertyValue(m_Xend[n - 1]).ToString() + " is not positive, so the person-years to +infinity "
                  "are infinite.";
            return false;
        }
        S = 0.0;
        SSF = area;
        return true;
    }
    // Signed, because j is -1 before the first end and n - 2 is -1 for a single node, which sends
    // j = 0 to the last branch.
    int j = -1;
    LocateIndex(m_Xend, x, j);
    if (j < 0) {
        Advance(1.0, 0.0, m_Intensity[0], x, S, SSF);
    } else if (j <= n - 2) {
        // Interval j + 1 begins at node j, hence the intensity one index ahead of S and SSF.
        Advance(m_SF[j], m_SSF[j], m_Intensity[j + 1], x - m_Xend[j], S, SSF);
    } else {
        Advance(m_SF[n - 1], m_SSF[n - 1], m_Intensity[n - 1], x - m_Xend[n - 1], S, SSF);
    }
    return true;
}

bool ConstantIntensityMigrationBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("Xend"), m_Xend);
    FromDoubleVector(table.At("Intensity"), m_Intensity);
    FromDoubleVector(table.At("SF"), m_SF);
    FromDoubleVector(table.At("SSF"), m_SSF);
    return true;
}

// The curve locates ages in Xend and extrapolates from its last entry; a
// node where survival drops to 0 has an infinite intensity.
bool ConstantIntensityMigrationBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<std::vector<double>> v;
    if (!ReadParameterRows(
            table,
            {{"Xend", ParameterValues::EndAges},
             {"Intensity", ParameterValues::NonNegativeOrInfinite},
             {"SF", ParameterValues::Fraction},
             {"SSF", ParameterValues::Cumulative}},
            {.method = "CONSTANT_INTENSITY",
             .missingEnd = ".",
             .sizes = "Xend, Intensity, SF, and SSF must have same size",
             .ages = "Err: Xend must be above 0, strictly ascending and finite (only the last may be +infinity) in "
                     "the parameter table of CONSTANT_INTENSITY."},
            v, err)) {
        return false;
    }
    // v follows the order of the column list above; a change to one needs the same change in the
    // other.
    m_Xend = std::move(v[0]);
    m_Intensity = std::move(v[1]);
    m_SF = std::move(v[2]);
    m_SSF = std::move(v[3]);
    return true;
}

namespace {
// The constant exists for its initializer, which registers the method under its name before the
// program looks it up.
const bool kRegistered = RegisterMigrationBuildMethod<ConstantIntensityMigrationBuildMethod>("CONSTANT_INTENSITY");
}  // namespace
