#include "fertility/hfd_fert.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "store/extra_info.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<QuadraticFertBuildMethod>("HFD");

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kCurve = "the cumulative-rate curve";

// The logit of s / total, clamped to [low, high]: low for s <= 0 and high
// for s >= total. An inner proportion within about e^-12 of 1 (or e^-20 of
// 0) has a logit beyond the end nodes' and is clamped too, so that the
// logits never fall.
double ClampedLogit(double s, double total, double low, double high) {
    if (s >= total) return high;
    if (s <= 0.0) return low;
    const double p = s / total;
    return std::clamp(std::log(p / (1.0 - p)), low, high);
}

// f = F (1 - sigma) y' with F <= total and 0 < 1 - sigma < 1, and on a
// cubic Hermite piece with end slopes d_i, d_i+1 and chord slope delta_i,
// |y'| <= |d_i| + |d_i+1| + 1.5 |delta_i|: every f is finite when the total
// times the largest of these bounds is. The slope at an interval's start
// is NaN when the piece's coefficients are not finite (0 times infinity),
// which only nodes too close together give: that interval is named.
bool FiniteRates(const HermiteSpline& spline, const std::vector<double>& X, const std::vector<double>& Y,
                 double total, const FertData& rows, std::string& err) {
    std::vector<double> d(X.size(), 0.0);
    for (std::size_t i = 0; i < X.size(); ++i) {
        double y = 0.0;
        if (!spline.Value(X[i], y, d[i], err)) return false;
    }
    double steepest = 0.0;
    for (std::size_t i = 0; i + 1 < X.size(); ++i) {
        const double chord = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]);
        const double bound = std::abs(d[i]) + std::abs(d[i + 1]) + 1.5 * std::abs(chord);
        if (!std::isfinite(bound)) {
            err = FertRowsTooNarrowMessage(X[i], X[i + 1], kCurve);
            return false;
        }
        steepest = std::max(steepest, bound);
    }
    if (std::isfinite(total * steepest)) return true;
    err = FertRateTooLargeMessage(rows, kCurve);
    return false;
}

}  // namespace

bool QuadraticFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    double yMin = -20.0, yMax = 12.0;
    if (!ExtraInfoReader()
             .Key("YMIN", Number(yMin, {}, ThenValue("Problem converting YMIN ", " to a number")))
             .Key("YMAX", Number(yMax, {}, ThenValue("Problem converting YMAX ", " to a number")))
             .Read(GetExtraInfo(), err)) {
        return false;
    }
    FertData d;
    if (!PrepareBuildRows(data, d, "Empty fertility curve", err)) return false;
    const auto first = std::find_if(d.fr.begin(), d.fr.end(), [](double r) { return r != 0.0; });
    if (first == d.fr.end()) {
        err = "No non-zero fertility rates";
        return false;
    }
    // Nodes at the first rated row's start and at the end of every row with a
    // positive rate; a row without one joins the next node interval.
    std::vector<double> X = {d.x[first - d.fr.begin()]}, SFR = {0.0};
    double s = 0.0;
    for (std::size_t i = first - d.fr.begin(); i < d.fr.size(); ++i) {
        if (!(d.fr[i] > 0.0)) continue;
        s += d.fr[i] * (d.xend[i] - d.x[i]);
        X.push_back(d.xend[i]);
        SFR.push_back(s);
    }
    if (X.size() < 2) {
        err = "Empty rates grid";
        return false;
    }
    std::vector<double> Y;
    for (const double cumulative : SFR) Y.push_back(ClampedLogit(cumulative, s, yMin, yMax));
    HermiteSpline spline;
    if (!spline.SetMonotoneData(X, Y, err)) return false;
    if (!std::isfinite(s)) {
        err = FertRateTooLargeMessage(d, kCurve);
        return false;
    }
    if (!FiniteRates(spline, X, Y, s, d, err)) return false;
    m_YMin = yMin;
    m_YMax = yMax;
    m_X = std::move(X);
    m_SFR = std::move(SFR);
    m_SFRMax = s;
    m_Y = std::move(Y);
    m_Spline = std::move(spline);
    m_MinAge = m_X.front();
    m_MaxAge = m_X.back();
    return true;
}

bool QuadraticFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    if (x == kInf) {
        f = 0.0;
        F = m_SFRMax;
        return true;
    }
    double y = 0.0, slope = 0.0;
    if (!m_Spline.Value(std::clamp(x, m_X.front(), m_X.back()), y, slope, err)) return false;
    const double sigma = 1.0 / (1.0 + std::exp(-y));
    F = m_SFRMax * sigma;
    // Outside the nodes F is flat, so its derivative is 0.
    f = x < m_X.front() || x > m_X.back() ? 0.0 : F * (1.0 - sigma) * slope;
    return true;
}

bool QuadraticFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    table.At("SFRMAX") = {PropertyValue(m_SFRMax)};
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("Y"), m_Y);
    return true;
}

bool QuadraticFertBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not yet implemented";
    return false;
}
