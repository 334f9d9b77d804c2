/*
 * Runs a build as a chain from input rows to five-year groups, smoothed groups, single years and
 * finally the curve that answers queries; the first step that fails ends it.
 */
#include "population/five_year_groups.h"
#include "population/graduation.h"

bool GraduatedPCurveBuildMethod::DoGetNumber(double x, double& density, double& cumulative,
                                             std::string& err) const {
    return m_Curve.GetNumber(x, density, cumulative, err);
}

bool GraduatedPCurveBuildMethod::BuildCurve(const PCurveData& singles, std::string& err) {
    HybridExponentialPCurveBuildMethod curve;
    if (!curve.BuildFromNumbers(singles, err)) return false;
    m_Curve = std::move(curve);
    return true;
}

bool FiveYearPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    std::vector<double> groups;
    double openNumber = 0.0;
    double total = 0.0;
    if (!AbridgeFiveYears(data, groups, openNumber, total, err)) return false;
    // Starts as a copy so that a null smoothing step passes the groups to the split unchanged.
    std::vector<double> smoothed = groups;
    if (m_Smoothing != nullptr && !m_Smoothing(groups, smoothed, err)) return false;
    PCurveData singles;
    // The open remainder bypasses smoothing and joins only here; a failed split leaves the held
    // curve untouched.
    return SplitFiveYears(smoothed, openNumber, singles, err, m_SplitCode) && BuildCurve(singles, err);
}
