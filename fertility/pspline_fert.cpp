/*
 * Smooths fertility rates with a penalised spline and hands the smoothed values on to build the
 * curve. BuildFromFR reads the options first, because the smoother is constructed from the degree
 * and order they set, then keeps the usable rows, places breakpoints over their start ages, fits,
 * and evaluates the spline at those same ages.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "fertility/smoothed_fert.h"
#include "mortality/topals.h"
#include "numeric/pspline.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<PSplineFertBuildMethod>("SMOOTHED_ASFR");

// Tolerance of the smoother's search for the penalty.
constexpr double kPenaltyTolerance = 0.001;

}  // namespace

bool PSplineFertBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements, std::string& err) {
    // The flag is raised only after the list parses. KNOTSPACING lowers it again, so whichever of
    // the two keys is read last decides how Breakpoints works.
    const auto knots = [this](const std::string& value, std::string& e) {
        if (!ParseKnotList(value, m_Knots, e)) return false;
        m_KnotsGiven = true;
        return true;
    };
    return ExtraInfoReader()
        .Key("KNOTS", Text(knots))
        .Key("DEGREE", WholeNumber(m_Degree,
                                   {AtLeast(0.0, ThenValue("BSpline degree less than zero: ")),
                                    AtMost(kMaxDegree, ThenValue("Err: BSpline degree above 20: "))},
                                   ValueNotANumber("Degree")))
        .Key("ORDER", WholeNumber(m_Order, {Above(0.0, ThenValue("Penalty order non-positive: "))}, ValueNotANumber("Order")))
        .Key("PENALTY", Number(m_Penalty, {}, ValueNotANumber("Penalty")))
        .Key("KNOTSPACING", AndThen(Number(m_KnotSpacing, {Above(0.0, ThenValue("Non-positive knot spacing: "))},
                                           ValueNotANumber("KnotSpacing")),
                                    [this] { m_KnotsGiven = false; }))
        .Read(elements, err);
}

// Equidistant breakpoints a + (b - a) k / count, count the whole part of
// (b - a) / spacing, so their spacing is the knot spacing or a little more.
// The last is b itself: rounded below b, the spline would be 0 at the last
// start age.
bool PSplineFertBuildMethod::Breakpoints(double a, double b, std::vector<double>& breakpoints,
                                         std::string& err) const {
    if (m_KnotsGiven) {
        if (!CheckBasisCount("SMOOTHED_ASFR", static_cast<double>(m_Knots.size()), m_Degree, kMaxBasis, err)) {
            return false;
        }
        breakpoints = m_Knots;
        return true;
    }
    // Start ages 15 to 49 with spacing 5 give trunc(6.8) = 6 intervals of about 5.67 years, hence
    // 7 breakpoints.
    const double count = std::trunc((b - a) / m_KnotSpacing);
    // Written as a negation so that a count that is not a number fails too.
    if (!(count >= 1.0)) {
        err = "SMOOTHED_ASFR: start ages span less than one knot spacing";
        return false;
    }
    // The size is checked while count is still a double, before the cast to int and the loop that
    // depends on it.
    if (!CheckBasisCount("SMOOTHED_ASFR", count + 1.0, m_Degree, kMaxBasis, err)) return false;
    breakpoints.clear();
    const int n = static_cast<int>(count);
    for (int k = 0; k <= n; ++k) breakpoints.push_back(k == n ? b : a + (b - a) * k / count);
    return true;
}

// The smoothed value of each kept row is the spline at its start age.
bool PSplineFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData kept;
    // The infinite limit means no maximum age is applied to the rows here.
    if (!SetExtraInfo(GetExtraInfo(), err) ||
        !KeptRows(data, std::numeric_limits<double>::infinity(), kept, err)) {
        return false;
    }
    // Must come before the search for the extreme ages, whose iterators could not be dereferenced
    // for an empty range.
    if (kept.n == 0) {
        err = "Empty fert rate curve";
        return false;
    }
    const auto [lowest, highest] = std::minmax_element(kept.x.begin(), kept.x.end());
    std::vector<double> breakpoints;
    PSpline smoother(m_Degree, m_Order);
    // The steps run left to right and stop at the first failure, so SetKnots sees breakpoints only
    // once they are complete.
    if (!smoother.SetMinTol(kPenaltyTolerance, err) || !Breakpoints(*lowest, *highest, breakpoints, err) ||
        !smoother.SetKnots(breakpoints, err)) {
        return false;
    }
    // A negative penalty asks the smoother to choose one itself; zero counts as a fixed penalty.
    const bool fitted = m_Penalty < 0.0 ? smoother.FitAuto(kept.x, kept.fr, err)
                                        : smoother.FitFixed(kept.x, kept.fr, m_Penalty, err);
    if (!fitted) return false;
    std::vector<double> smoothed(kept.x.size());
    for (std::size_t i = 0; i < kept.x.size(); ++i) {
        if (!smoother.Value(kept.x[i], smoothed[i], err)) return false;
    }
    // The kept rows are given away here, so every smoothed value has to be computed before this
    // call.
    return BuildSmoothed(std::move(kept), smoothed, err);
}
